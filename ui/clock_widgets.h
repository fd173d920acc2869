// The clock and timer widgets: two clock boxes behind the field under edit,
// the clock text, and the timer with its direction arrow. The pages that show
// them (the flight screens, the engine page) call them.
#pragma once

void InitClockBoxes();
void DrawClock(int x, int y);
void DrawTimer(int x, int y);
