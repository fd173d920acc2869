// The engine's shared records and their fixed tables.
#include "records/engine_values.h"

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

namespace {
constexpr int32_t kNoAux = 0;
constexpr INST_RANGE kTemp = {-10000, 50000, kNoAux, kNoAux};       // tenths of a degree
constexpr INST_RANGE kPress = {-10000, 100000, kNoAux, kNoAux};     // pressures, any scaling
constexpr INST_RANGE kElec = {-100000, 100000, kNoAux, kNoAux};     // volts, amps
constexpr INST_RANGE kTank = {-1000000, 1000000, 0, 1};            // tenths of the fuel unit; on the plateau
constexpr INST_RANGE kTrim = {-1000, 2000, 0, 30};                 // tenths of a per cent; auto-hide countdown
constexpr INST_RANGE kHours = {0, 100000000, kNoAux, kNoAux};      // hundredths of an hour
constexpr INST_RANGE kAny = {-1000000, 1000000, kNoAux, kNoAux};
}  // namespace

const INST_RANGE G_instRange[INST_COUNT] = {
    {-5000, 100000, kNoAux, kNoAux},   // ALTITUDE, feet
    kTemp,                             // SENSORTEMP
    kAny,                              // WINGPRES
    {-1000, 10000, kNoAux, kNoAux},    // AIRSPEED, tenths of a knot
    kElec, kElec,                      // BATVOLTS, VOLTS
    {-2000, 3000, kNoAux, kNoAux},     // OAT, tenths of a degree F
    kElec,                             // BACKVOLTS
    {-20000, 20000, kNoAux, kNoAux},   // VERTSPEED, ft/min
    {0, 0, 0, 0},                      // FUEL_COMP: the settings' fuel totals
    {0, 200000, kNoAux, kNoAux},       // RPM, tenths
    kPress, kPress,                    // MANIFOLD, FUEL_PSI
    {0, 100000, kNoAux, kNoAux},       // FUEL_FLOW, tenths of the fuel unit an hour
    kElec, kElec,                      // AMPS_SHUNT, AMPS_HALL
    kPress,                            // OIL_PSI
    kTemp, kTemp,                      // OIL_TEMP, CARB_TEMP
    kTank, kTank, kTank, kTank,        // TANK_1..TANK_4
    kTrim, kTrim, kTrim,               // ELEV_TRIM, AIL_TRIM, FLAP_ANG
    kTemp, kTemp, kTemp, kTemp, kTemp, kTemp, kTemp, kTemp,  // EGT_1..EGT_6, TIT_1, TIT_2
    kTemp, kTemp, kTemp, kTemp, kTemp, kTemp,                // CHT_1..CHT_6
    {0, 2000, 0, 100000},              // HP: tenths of a per cent; horsepower in tenths
    kHours, kHours, kHours,            // HOBBS_TIME, TACH_TIME, TODAY_TIME
    kTemp,                             // THRMCPL_TEMP
    kAny,                              // CLOCK
    kHours,                            // FLIGHT_TIME
    kTemp,                             // COOL_TEMP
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

FUEL_FLOW_STATE G_fuelFlow;
int32_t G_engDataFresh = 0;
int32_t G_engineRunCount = 0;
FADEC_STATE G_fadec = {};
int32_t G_EngOutPort = -1;
int32_t G_trimFlapShow = 0;
