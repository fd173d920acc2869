// Ties the screen toolkit to the menus and pages above it.
#pragma once

// Fills G_uiHooks (ui/toolkit_hooks.h) and the page builders of G_regionBuilders
// (ui/screen.h; the start-up screen's slot is the program top's): the menu
// labels of the menus, and what each layer below installs itself (the
// navigation prompts' actions, the card's map restart, the trim and flap
// gauges, the pages' regions).
// Called at start by InstallServiceHooks (app/startup.cpp), by the subsystems'
// tests and by the tools and benchmarks that draw pages.
void InstallUiHooks();
