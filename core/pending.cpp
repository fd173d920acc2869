// Placeholders for the parts of the core that are not built yet.
#include "core/clock.h"
#include "core/gpio.h"
#include "core/power.h"
#include "core/sdcard.h"
#include "core/settings.h"

// Power supervision: only the cache of the last values written.
uint8_t G_gpioValues[192];
int SetGpio(int pin, int value) {
    G_gpioValues[(pin < 0 ? -pin : pin) % 192] = static_cast<uint8_t>(value);
    return 1;
}

// Settings record: nothing stored yet.
uint32_t G_availScreens = 0;
int32_t SettingsOatUnits() { return 0; }

// Power supervision: line power until the monitor runs.
int32_t G_powerState = POWER_LINE;

// Screen shots: the request flag only.
int32_t G_screenshotReq = 0;

// SD card: no card until the card code runs.
SD_CARD_STATE G_sdCard = {};

// Date and time: zero until the clock runs.
DATE_TIME G_dateTime = {};
