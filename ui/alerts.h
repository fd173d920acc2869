// The alert manager: what the core calls.
#pragma once
#include <cstdint>

void InitAlerts();
// One evaluation step (every 16384 ticks).
void UpdateAlerts();

// The sounding alert's slot, -1 when none.
extern int32_t G_currentAlert;
// No alert sounding (tests).
void ResetAlertState();
// Ends the sounding alert: kind 1 its condition has gone, 2 acknowledged by the pilot.
void AckAlert(int32_t kind);
// Writes the sounding alert's name into softkey label 1.
void SetAlertLabel();

// The alert table's slots (0..100).
constexpr int32_t kAlertSlots = 101;
// Clears a slot's raised flag, value, onset and sound-start ticks.
void ClearAlertSlot(int32_t slot);
// Raises a slot with its alert value and sound.
void ArmAlert(int32_t slot, int32_t value, int32_t sound);
