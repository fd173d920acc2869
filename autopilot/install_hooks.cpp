// The autopilot's hooks into the layers below it.
#include "autopilot/ap_control.h"
#include "ui/messages.h"
#include "ui/toolkit_hooks.h"

void InstallAutopilotHooks() {
    RegisterAutopilotSerialKinds();
    G_uiHooks.promptYes[PROMPT_AP_MODES] = SetApModesAction;
}
