// Flight phase and CDI full scale.
#include "records/navphase.h"

int32_t GetCdiFullScale(int32_t phase) { return phase == 1 ? 100 : phase == 2 ? 30 : 200; }

int32_t GetFlightPhase(int32_t distTenths) { return distTenths > 310 ? 0 : distTenths < 21 ? 2 : 1; }
