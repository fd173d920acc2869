// The engine module on the display link.
#pragma once

// Entries 9..40 of the engine-value block from the instrument values (before
// each item 3 is sent).
void NetRefreshEngValues();
