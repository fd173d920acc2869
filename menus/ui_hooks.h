// Ties the screen toolkit and the display link to the menus above them.
#pragma once

// The menus' part of G_uiHooks (ui/toolkit_hooks.h): the labels of the pages
// that follow the menu tree; and the display link's receive handlers, item
// records and send-time blocks (InstallLinkHooks, menus/link_setup.h). Run
// from the hook list (app/hook_list.h).
void InstallMenusHooks();
