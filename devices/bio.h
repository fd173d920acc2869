// The CO and blood-oxygen monitor: what the main loop calls.
#pragma once

// Pop-up alerts on rising alarm bits (every frame).
void CheckBioAlerts();
// Remote hold count-down and local broadcast (every 6554 ticks).
void UpdateBioTimeouts();
#include <cstdint>

// A monitor on a serial port (device kind 24): present, its data source (1 the
// port, 2 the display link), its framer and parser.
extern int32_t G_bioPresent;
extern int32_t G_BioSource;
void FrameBioMsg(int32_t port);
void ParseBioMsg(uint8_t* msg, int32_t length, int32_t port);
// Marks the monitor present on a port and raises its alert slot.
void BioPortSetup();

// The CO and blood-oxygen record (link item 23) and where it comes from: 1 a
// local device, 2 the other display. The hold count runs down without data.
#pragma pack(push, 1)
struct BIO_RECORD {
    uint8_t alarmFlags;  // CO alert while 0x01 and 0x04
    uint8_t data[83];
};
#pragma pack(pop)
static_assert(sizeof(BIO_RECORD) == 84);
extern BIO_RECORD G_Bio;
extern int32_t G_BioRemoteHold;
