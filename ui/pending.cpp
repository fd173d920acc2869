// Placeholders for the parts of the user interface that are not built yet.
#include "ui/knobs.h"
#include "ui/messages.h"
#include "ui/screen.h"
#include "ui/softkeys.h"

// Knobs: the records exist so that the I/O processor link can count detents.
KNOB G_knobRight = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
KNOB G_knobLeft = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
int32_t G_knobSelectMode = 0;

// Softkey bar: the refresh request only.
int32_t G_softkeyRefresh = 0;

// Screen layout: the start-up screen with no region active.
SCREEN_REGION G_efisRegion = {};
SCREEN_REGION G_mapRegion = {};
SCREEN_REGION G_checkRegion = {};
SCREEN_REGION G_engRegion = {};
int32_t G_pageId = 40;

// Messages: nothing is shown yet.
MSG_ENTRY* ShowMessage(int32_t, int32_t, int32_t, uint32_t, const char*, ...) { return nullptr; }
