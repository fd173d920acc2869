// The instruments' hooks into the layers below them.
#include "core/service_hooks.h"
#include "instruments/autopilot/autopilot.h"
#include "instruments/instruments.h"

void InstallInstrumentsHooks() {
    G_serviceHooks.apDefaults = ApSetDefaults;
    InstallAutopilotHooks();
    RegisterAutopilotSerialKinds();
    InstallEfisRegion();
}
