// GPIO outputs of the board. SetGpio is the one writer; it keeps the value last
// written to each pin.
#pragma once
#include <cstdint>

extern uint8_t G_gpioValues[192];
int SetGpio(int pin, int value);
