// The instruments' hooks into the layers below them.
#include "instruments/instruments.h"

void InstallInstrumentsHooks() { InstallEfisRegion(); }
