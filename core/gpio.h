// GPIO outputs of the board. SetGpio is the one writer; it keeps the value last
// written to each pin.
#pragma once
#include <cstdint>

// The value last written to each pin, 255 where none was written (set at start).
extern uint8_t G_gpioValues[192];
// Writes value (0 or 1) to "/sys/class/gpio/gpio<pin>/value". The board's
// output pins (58, 89, 90, 91, 92, 133, 159, 161, 179, 180) are written twice,
// so that a failed first write is retried once, and the result is that of the
// second; pin 181 (the external alert output) is written once. Any other pin
// writes nothing, marks the pin's cache entry 255 and returns 0.
int SetGpio(int pin, int value);
