// The alert manager: what the core calls.
#pragma once

void InitAlerts();
// One evaluation step (every 16384 ticks).
void UpdateAlerts();
