// Placeholders for the serial devices and navigation sources until they are built.
#include "devices/navdata.h"
#include "devices/serial.h"

// The port table's initial contents (device kind, baud index per port).
SERIAL_PORT G_Serial[kSerialPortCount] = {
    {0, 1, 5},  {1, 14, 6}, {2, 3, 5}, {3, 4, 5},  {4, 5, 1},
    {5, 0, 5},  {6, 5, 5},  {7, 14, 5}, {8, 4, 5},
};

NAV_DATA G_Nav;
