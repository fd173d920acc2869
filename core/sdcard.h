// SD card, sounds and screen shots.
#pragma once
#include <cstdint>

// 1 asks the next frame to save a screen shot; the frame clears it.
extern int32_t G_screenshotReq;
