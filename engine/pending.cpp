// Placeholders for the engine monitor until it is built: the instrument tables
// exist (zeroed) so that the unit conversions and the core can read them.
#include "engine/instruments.h"

INST_VALUE G_instValue[INST_COUNT];
INST_LIMITS G_instLimits[INST_COUNT];

// Engine configuration, calibration and fuel-flow state: cleared until the
// engine monitor loads them.
ENGINE_CFG G_engineCfg;
INST_CAL G_instCal[INST_COUNT];
FUEL_FLOW_STATE G_fuelFlow;
