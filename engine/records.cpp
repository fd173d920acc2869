// The instrument tables, the engine description and the engine values of the
// display link.
#include <cstring>

#include "engine/calibration.h"
#include "engine/config_pages.h"
#include "engine/fuel.h"
#include "engine/tanks.h"
#include "engine/dataout.h"
#include "engine/instruments.h"
#include "engine/page.h"
#include "devices/efis_out.h"

const char G_instKeys[INST_COUNT][16] = {
    "ALTITUDE",  "SENSORTEMP", "WINGPRES",   "AIRSPEED",   "BATVOLTS",  "VOLTS",      "OAT",
    "BACKVOLTS", "VERTSPEED",  "FUEL_COMP",  "RPM",        "MANIFOLD",  "FUEL_PSI",   "FUEL_FLOW",
    "AMPS_SHUNT", "AMPS_HALL", "OIL_PSI",    "OIL_TEMP",   "CARB_TEMP", "TANK_1",     "TANK_2",
    "TANK_3",    "TANK_4",     "ELEV_TRIM",  "AIL_TRIM",   "FLAP_ANG",  "EGT_1",      "EGT_2",
    "EGT_3",     "EGT_4",      "EGT_5",      "EGT_6",      "TIT_1",     "TIT_2",      "CHT_1",
    "CHT_2",     "CHT_3",      "CHT_4",      "CHT_5",      "CHT_6",     "HP",         "HOBBS_TIME",
    "TACH_TIME", "TODAY_TIME", "THRMCPL_TEMP", "CLOCK",    "FLIGHT_TIME", "COOL_TEMP",
};

const char G_instFieldKeys[kInstFieldCount][16] = {
    "MAX",         "RED_HIGH", "YELLOW_HIGH", "YELLOW_LOW", "RED_LOW", "MIN",        "SHIFT_ADJ",
    "SCALE_FCTR",  "SCALE_APPLY", "UNITS",    "ENABLE",     "AUDIO",   "GAUGE_TYPE", "PART_NUM",
};

const ENGINE_TYPE_DESC G_engineTypes[ENGINE_TYPE_COUNT] = {
    {"STD_4CYL", 4, 4, 0},    {"4CYL_1TURBO", 4, 4, 1}, {"4CYL_2TURBO", 4, 4, 2}, {"STD_6CYL", 6, 6, 0},
    {"6CYL_1TURBO", 6, 6, 1}, {"6CYL_2TURBO", 6, 6, 2}, {"ROTAX", 2, 2, 0},       {"SUBARU", 0, 0, 0},
    {"M14_9EGT", 9, 5, 0},    {"M14_9CHT", 5, 9, 0},
};

const int32_t G_cylMap[2][kThermocoupleCount] = {
    {EGT_1, EGT_2, EGT_3, EGT_4, EGT_5, CHT_1, CHT_2, CHT_3, CHT_4, CHT_5, CHT_6, TIT_1, TIT_2, EGT_6},
    {EGT_1, EGT_2, EGT_3, EGT_4, EGT_5, EGT_6, TIT_1, TIT_2, CHT_6, CHT_1, CHT_2, CHT_3, CHT_4, CHT_5},
};

namespace {
void PutLe32(uint8_t* p, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u >> 16);
    p[3] = static_cast<uint8_t>(u >> 24);
}
int32_t GetLe32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}
}  // namespace

const INST_POS G_instPosTable[2][INST_COUNT] = {
    // layout 0, by InstNum
    {
     {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {377, 360}, {638, 2}, {385, 360},
     {0, 0}, {30, 420}, {536, 343}, {432, 343}, {284, 360}, {254, 360}, {406, 360}, {406, 360},
     {345, 360}, {316, 360}, {122, 360}, {13, 355}, {42, 355}, {4, 355}, {63, 355}, {460, 40},
     {98, 78}, {437, 47}, {76, 339}, {4, 132}, {4, 132}, {4, 132}, {4, 132}, {4, 132},
     {4, 132}, {4, 132}, {4, 132}, {4, 132}, {4, 132}, {4, 132}, {4, 132}, {4, 132},
     {4, 132}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {2, 2}, {0, 0}, {193, 360},
    },
    // layout 1, by InstNum
    {
     {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {540, 315}, {638, 2}, {551, 315},
     {0, 0}, {180, 30}, {443, 30}, {246, 30}, {380, 315}, {330, 315}, {590, 315}, {590, 315},
     {485, 315}, {435, 315}, {112, 315}, {26, 55}, {67, 55}, {13, 55}, {100, 55}, {70, 173},
     {70, 173}, {30, 180}, {5, 295}, {12, 202}, {12, 202}, {12, 202}, {12, 202}, {12, 202},
     {12, 202}, {12, 202}, {12, 202}, {12, 202}, {12, 202}, {12, 202}, {12, 202}, {12, 202},
     {12, 202}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {2, 2}, {0, 0}, {227, 315},
    },
};
int32_t G_engLayout = 0;

INST_VALUE G_instValue[INST_COUNT];
INST_LIMITS G_instLimits[INST_COUNT];
INST_GAUGE G_instGauge[INST_COUNT];
INST_CAL G_instCal[INST_COUNT];
ENGINE_CFG G_engineCfg = kEngineCfgInitial;

void PackEngineLinkValues(uint8_t* out) {
    for (int32_t n = kEngLinkFirst; n <= kEngLinkLast; ++n) {
        uint8_t* e = out + (n - kEngLinkFirst) * kEngLinkEntrySize;
        PutLe32(e, G_instValue[n].value);
        PutLe32(e + 4, G_instValue[n].auxValue);
        e[8] = static_cast<uint8_t>(G_instValue[n].sensorValid);
    }
}

void UnpackEngineLinkValues(const uint8_t* in) {
    for (int32_t n = kEngLinkFirst; n <= kEngLinkLast; ++n) {
        const uint8_t* e = in + (n - kEngLinkFirst) * kEngLinkEntrySize;
        G_instValue[n].value = GetLe32(e);
        G_instValue[n].auxValue = GetLe32(e + 4);
        G_instValue[n].sensorValid = static_cast<int8_t>(e[8]);
    }
    G_engDataFresh = 40;
}

void ResetEngineState() {
    memset(G_instValue, 0, sizeof G_instValue);
    memset(G_instLimits, 0, sizeof G_instLimits);
    memset(G_instGauge, 0, sizeof G_instGauge);
    memset(G_instCal, 0, sizeof G_instCal);
    G_engineCfg = kEngineCfgInitial;
    G_engLayout = 0;
    G_engDataFresh = 0;
    ResetFadecState();
    G_rpmPulse = {};
    G_fuelFlow = {};
    memset(G_tankCal, 0, sizeof G_tankCal);
    ResetTankPageState();
    ResetFuelFlowPageState();
    ResetEngineTimerState();
    ResetInstrumentPagesState();
    ResetFlapPageState();
    G_trimFlapShow = 0;
    ResetCalSegmentLog();
    G_egtPeakDetect = 0;
    G_egtPeak = {};
    memset(G_egtPeakCyl, 0, sizeof G_egtPeakCyl);
    memset(&G_egtGraphRect, 0, sizeof G_egtGraphRect);
    ClearGaugeStates();
    G_engineTextHook = nullptr;
    ResetFuelComputerState();
    ResetHorsepowerState();
    ResetFuelPagesState();
    ResetEfisOutputState();
    ResetEngineDataOutput();
}
