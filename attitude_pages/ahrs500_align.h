// The AHRS500 magnetometer alignment page (page 17 while the attitude comes
// from an AHRS500); its alignment discrete's pulse is the driver's
// (attitude/ahrs500.h).
#pragma once
#include <cstdint>

// Every frame of the page: the step's lines and its move by the unit's status.
void Ahrs500MagAlignPage();
// The body lines of a step, at most three, each with its row.
constexpr int kAhrs500LineSize = 128;
struct AHRS500_LINE {
    float y;
    char text[kAhrs500LineSize];
};
int Ahrs500MagAlignLines(int32_t step, int32_t status, bool repeat, int32_t timerSecs, AHRS500_LINE lines[3]);
bool Ahrs500AlignRepeat();
// The page's state as at program start (tests; beside ResetAhrs500State).
void ResetAhrs500AlignPage();
