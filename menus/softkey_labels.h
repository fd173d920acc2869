// The softkey and knob labels of the pages that follow the menu tree and of
// the CHECK screens. UpdateSoftkeys (ui/softkeys.h) hands those pages on to
// UpdateMenuLabels through G_uiHooks.menuLabels. Main loop only.
#pragma once
#include <cstdint>

// Labels 1..7 of page (a page of the menu tree or a CHECK screen): by page, by
// G_menuPath and by the state each label shows.
void UpdateMenuLabels(int32_t page);
// Labels 6 and 7 from the knobs' functions.
void UpdateKnobLabels();
