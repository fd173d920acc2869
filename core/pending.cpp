// Placeholders for the parts of the core that are not built yet.
#include "core/clock.h"
#include "core/datastore.h"
#include "core/gpio.h"
#include "core/netlink.h"
#include "core/power.h"
#include "core/sdcard.h"

// Power supervision: only the cache of the last values written.
uint8_t G_gpioValues[192];
int SetGpio(int pin, int value) {
    G_gpioValues[(pin < 0 ? -pin : pin) % 192] = static_cast<uint8_t>(value);
    return 1;
}

// Date and time: the clock state that the settings record restores.
int32_t G_timeZone = 0;
int32_t G_clockMode = 10;
int32_t G_clockTextFormat = 0;
int32_t G_upTime = 0;
void UpdateClock() {}

// Display link: the module table starts at its boot values (port, socket slot,
// modes, first task word); no socket is opened and no handler installed yet.
MODULE_CFG G_modules[MODULE_COUNT] = {
    {1, 0, 0, 0, 0, 50000, nullptr, 28, {0, 0, 0, 0, 0}},
    {1, 0, 0, 0, 0, 50001, nullptr, 29, {131, 0, 0, 0, 0}},
    {0, 0, 0, 0, 0, 50002, nullptr, 30, {262, 0, 0, 0, 0}},
    {1, 0, 0, 0, 0, 50003, nullptr, 31, {393, 0, 0, 0, 0}},
    {2, 2, 2, 0, 0, 50004, nullptr, 32, {524, 0, 0, 0, 0}},
    {2, 2, 2, 0, 0, 50005, nullptr, 33, {655, 0, 0, 0, 0}},
    {2, 2, 2, 0, 0, 50006, nullptr, 34, {786, 0, 0, 0, 0}},
    {1, 2, 2, 0, 0, 50007, nullptr, 35, {917, 0, 0, 0, 0}},
    {2, 2, 2, 1, 1, 50008, nullptr, 36, {1048, 0, 0, 0, 0}},
    {1, 0, 0, 0, 0, 50009, nullptr, 37, {1179, 0, 0, 0, 0}},
    {0, 0, 2, 0, 0, 50010, nullptr, 38, {1310, 0, 0, 0, 0}},
    {0, 2, 2, 0, 0, 50011, nullptr, 39, {1441, 0, 0, 0, 0}},
    {2, 2, 2, 0, 0, 50010, nullptr, 83, {1572, 0, 0, 0, 0}},
};
int32_t G_NetLinkOn = 0;
NET_ADDR G_netAddr = {175, 176, "", "", 0, 0};
int NetOpenModuleSocket(int32_t moduleId) { return moduleId >= 0 && moduleId < MODULE_COUNT; }
void NetSetAddress() {}
void NetInitItems() {}

// Power supervision: line power until the monitor runs.
int32_t G_powerState = POWER_LINE;

// Screen shots: the request flag only.
int32_t G_screenshotReq = 0;

// SD card: no card handling yet, so nothing to erase or copy.
void EraseScreenFiles() {}
int CopyWbDefFromSD() { return 0; }

// SD card: no card until the card code runs.
SD_CARD_STATE G_sdCard = {};

// Date and time: zero until the clock runs.
DATE_TIME G_dateTime = {};

// Flight-data store: the logging interval only.
int32_t G_logInterval = 0;
