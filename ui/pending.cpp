// Placeholders for the parts of the user interface that are not built yet.
#include <cstdio>

#include "core/pending_calls.h"
#include "ui/alerts.h"
#include "ui/softkeys.h"

// Alerts: none evaluated yet, so none sounds unless a test sets one.
int32_t G_currentAlert = -1;
void ResetAlertState() { G_currentAlert = -1; }
void InitAlerts() {}
void UpdateAlerts() {}
void SetAlertLabel() { FormatSoftkeyLabel(1, "ALERT %d", static_cast<int>(G_currentAlert)); }
// The sounding alert ends; the labels are rebuilt.
void AckAlert(int32_t kind) {
    NotePendingCall("AckAlert %d", kind);
    G_currentAlert = -1;
    UpdateSoftkeys();
}

// Alert table slots: not built yet; noted for the tests.
void ClearAlertSlot(int32_t slot) { NotePendingCall("ClearAlertSlot %d", slot); }
void ArmAlert(int32_t slot, int32_t value, int32_t sound) { NotePendingCall("ArmAlert %d %d %d", slot, value, sound); }
