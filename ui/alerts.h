// The alert manager: engine and system conditions turned into aural alerts.
// One slot per alert source (0..47 the instruments by InstNum, 48..50 the
// discrete inputs, 51 the fuel check, 67 the CO monitor, 69..99 the VP-X
// circuits, 100 the VP-X itself). A condition that lasts longer than its onset
// delay raises its slot; every half second the periodic step picks the raised
// slots in turn, plays each one's sound, switches the external alert output
// (GPIO 181) on and shows the slot's name on softkey 1.
#pragma once
#include <cstdint>

constexpr int kAlertSlots = 101;
constexpr int kAlertNameSize = 16;

struct ALERT {
    int32_t raised;      // 1 while raised and not yet acknowledged or ended
    int32_t audio;       // 0 silent, 1 sounds when allowed, 2 only above 1499.9 RPM
    uint32_t onsetTick;  // tick the condition was first seen, 0 when none pending
    uint32_t soundTick;  // tick its sound last started, 0 when it has not sounded
    int32_t sound;       // sound id 1..20, 0 none
    int32_t played;      // sounds started since the alert last ended
};
extern ALERT G_alerts[kAlertSlots];
// The sounding alert's slot, -1 when none.
extern int32_t G_currentAlert;

// Slot names (log lines, softkey 1); the sound names are core's (core/sounds.h).
extern const char G_alertNames[kAlertSlots][kAlertNameSize];

// Sets every slot up, loads the sound files in use, beeps once.
void InitAlerts();
// The periodic step (every 16384 ticks): evaluates and sounds.
void UpdateAlerts();
// Evaluates every condition, raising or ending alerts.
void CheckAlerts();
// A condition present: raised once it has lasted more than delay ticks.
void StartAlert(int32_t slot, uint32_t delay);
// A condition gone: the slot's audio setting becomes value.
void ClearAlert(int32_t slot, int32_t value);
// Makes the slot the sounding alert and plays its sound.
void SoundAlert(int32_t slot);
// Ends the sounding alert: kind 1 its condition has gone, 2 acknowledged by
// the pilot; any kind rebuilds the softkeys.
void AckAlert(int32_t kind);
// Writes the sounding alert's name into softkey label 1.
void SetAlertLabel();

// Clears a slot's raised flag, value, onset and sound-start ticks.
void ClearAlertSlot(int32_t slot);
// Arms a slot with its alert value and sound (the CO monitor's, when its data
// first arrive over the link); its condition then raises it.
void ArmAlert(int32_t slot, int32_t value, int32_t sound);
// Every slot idle, no alert sounding, the scan from slot 0 (tests).
void ResetAlertState();
