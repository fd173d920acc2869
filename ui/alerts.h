// The alert manager: what the core calls.
#pragma once

void InitAlerts();
// One evaluation step (every 16384 ticks).
void UpdateAlerts();

// The sounding alert's slot, -1 when none.
extern int32_t G_currentAlert;
// Writes the sounding alert's name into softkey label 1.
void SetAlertLabel();
