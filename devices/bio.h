// The CO and blood-oxygen monitor: what the main loop calls.
#pragma once

// Pop-up alerts on rising alarm bits (every frame).
void CheckBioAlerts();
// Remote hold count-down and local broadcast (every 6554 ticks).
void UpdateBioTimeouts();
