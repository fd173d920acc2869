// The CO and blood-oxygen monitor: what the main loop calls.
#pragma once

// Pop-up alerts on rising alarm bits (every frame).
void CheckBioAlerts();
// Remote hold count-down and local broadcast (every 6554 ticks).
void UpdateBioTimeouts();
#include <cstddef>
#include <cstdint>

#include "records/bio.h"

// The framer and parser of a monitor on a serial port (device kind 24).
void FrameBioMsg(int32_t port);
void ParseBioMsg(uint8_t* msg, int32_t length, int32_t port);
// Marks the monitor present on a port and raises its alert slot.
void BioPortSetup();
// Sentences of no known kind (too short, not "$PCOG", or an unknown "452" kind).
extern int32_t G_bioBadSentences;
// The record, hold, counter, pop-up and framer states back to their start.
void ResetBioState();
// The engine page's hook: returns its argument.
int32_t BioPageHook(int32_t value);

// The monitor's pop-up: whether one is up, since when and for how long, and the
// last reported state of the CO, CP and check-data alarms (a rise reports once).
struct BIO_POPUP {
    int32_t active;
    uint32_t startTick;
    uint32_t duration;
    uint8_t reported;  // kBioAlarmCo, kBioAlarmCp, kBioAlarmCheck
};
extern BIO_POPUP G_bioPopup;
