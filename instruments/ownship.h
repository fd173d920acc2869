// The own-ship airplane symbol of the map pages and the synthetic-vision page.
#pragma once
#include <cstdint>

// The own-ship heading, tenths of a degree true: the AHRS heading while slow
// (ground speed at most 4.9 kt) and valid, else the GPS track of the map source.
int32_t MapOwnShipHeading();
// The own-ship airplane at (x, y); turned to the true heading or track when
// northUp is not 0.
void DrawAirplane(int32_t northUp, int32_t x, int32_t y);
