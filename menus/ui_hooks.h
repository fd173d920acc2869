// Ties the screen toolkit to the menus above it.
#pragma once

// The menus' part of G_uiHooks (ui/toolkit_hooks.h): the labels of the pages
// that follow the menu tree. Run from the hook list (app/hook_list.h).
void InstallMenusHooks();
