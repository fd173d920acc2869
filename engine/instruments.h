// Instrument records shared by the engine monitor, the alert manager, the data
// logger, the display link and the unit conversions: every quantity is one
// instrument, numbered 0..47.
#pragma once
#include <cstdint>

enum InstNum : int32_t {
    ALTITUDE = 0, SENSORTEMP, WINGPRES, AIRSPEED, BATVOLTS, VOLTS, OAT, BACKVOLTS,
    VERTSPEED, FUEL_COMP, RPM, MANIFOLD, FUEL_PSI, FUEL_FLOW, AMPS_SHUNT, AMPS_HALL,
    OIL_PSI, OIL_TEMP, CARB_TEMP, TANK_1, TANK_2, TANK_3, TANK_4, ELEV_TRIM,
    AIL_TRIM, FLAP_ANG, EGT_1, EGT_2, EGT_3, EGT_4, EGT_5, EGT_6,
    TIT_1, TIT_2, CHT_1, CHT_2, CHT_3, CHT_4, CHT_5, CHT_6,
    HP, HOBBS_TIME, TACH_TIME, TODAY_TIME, THRMCPL_TEMP, CLOCK, FLIGHT_TIME, COOL_TEMP,
    INST_COUNT
};

#pragma pack(push, 1)
// Live value of one instrument; the flight recorder stores the whole array.
struct INST_VALUE {
    int32_t value;
    int32_t auxValue;
    int8_t sensorValid;
    int32_t percent;
    uint8_t reserved[4];
    int32_t alarmColor;
    char text[8];
};
#pragma pack(pop)
static_assert(sizeof(INST_VALUE) == 29, "INST_VALUE is 29 bytes");

// Limits and options of one instrument: 14 words in the order of the field keys.
struct INST_LIMITS {
    int32_t MAX, RED_HIGH, YELLOW_HIGH, YELLOW_LOW, RED_LOW, MIN, SHIFT_ADJ, SCALE_FCTR,
        SCALE_APPLY, UNITS, ENABLE, AUDIO, GAUGE_TYPE, PART_NUM;
};
static_assert(sizeof(INST_LIMITS) == 14 * 4, "INST_LIMITS is 14 words");

extern INST_VALUE G_instValue[INST_COUNT];
extern INST_LIMITS G_instLimits[INST_COUNT];

// Engine configuration (from ENGINE.QXD).
enum : int32_t { ENGINE_ROTAX = 6, ENGINE_M14_9EGT = 8, ENGINE_M14_9CHT = 9 };
struct ENGINE_CFG {
    int32_t engineType;
    int32_t egtCount;  // EGT channels
    // Instrument numbers of the hottest and coldest EGT and CHT channels.
    int32_t hottestEgt, coldestEgt, hottestCht, coldestCht;
};
extern ENGINE_CFG G_engineCfg;

// Calibration of an instrument's A/D input: the temperature compensation words
// (slopes in hundredths of an A/D count per A/D count of the reference channel).
struct INST_CAL {
    int32_t pointCount;
    int32_t TEMP_CAL_AD_VALUE;  // A/D value at the reference temperature
    int32_t HI_TEMP_SLOPE;      // used when TEMP_CAL_AD_VALUE is below the reference value
    int32_t LOW_TEMP_SLOPE;     // used otherwise
    struct {
        int32_t displayValue;  // the instrument's value at this point
        int32_t adValue;       // the A/D value that gives it
    } points[24];
};
extern INST_CAL G_instCal[INST_COUNT];

// Fuel-flow computation state. The I/O processor link keeps the reference
// pulse count and stamp of the fuel-flow pulse record and adds to the two
// accumulators; the flow computation turns them into a flow and clears them.
// Clearing the whole record (InitFuelFlow) makes the link take a new reference.
struct FUEL_FLOW_STATE {
    int32_t refValid;         // 1 once refCount and refStamp hold a reference
    uint32_t refCount;        // pulse count of the last record
    uint32_t refStamp;        // processor stamp of the last record
    double fuelSinceCalc;     // fuel units since the last flow computation
    uint32_t ticksSinceCalc;  // time since then, 1/32768 s
};
extern FUEL_FLOW_STATE G_fuelFlow;

// Start-up, in this order, when the engine module is on.
void LoadEngineCfgFile();
void LoadEngineCalFile();
void LoadTankCalFile();
void LoadEgtChtCalFile();
void LoadHorsepowerFile();
void InitEngineType();
void InitRpmPulse();
void InitFuelFlow();
void RefreshFuelComputer();

// The engine task's steps.
int UpdateInstruments();
void UpdateInstrument(int32_t inst);
void UpdateFuelEndurance();
void UpdateFuelRange();
int32_t GetHottestEgt();
int32_t GetColdestEgt();
int32_t GetHottestCht();
int32_t GetColdestCht();
void ClearEngineValues();
// Freshness counts, reloaded to 40 by each arrival of data.
extern int32_t G_engDataFresh;
// Engine-task passes since the engine started; above 4 the engine counts as
// running for the alert sounds.
extern int32_t G_engineRunCount;
struct FADEC_STATE {
    int32_t dataFresh;
    int32_t linkKind;  // device kind of the FADEC port in use, 0 none
};
extern FADEC_STATE G_fadec;
// The FADEC serial framer and parser (device kinds 9 and 10).
void FadecFrameRx(int32_t port);
void FadecParseMsg(uint8_t* msg, int32_t length, int32_t port);
// The port of the engine data lines (device kind 13, -1 none) and their builder.
extern int32_t G_EngOutPort;
void InitEngineDataOutput();
// Once a second.
void UpdateEngineTimers();
void LogEngineStartStop();
extern int32_t G_trimFlapShow;

// Serial outputs: the fuel message to an aviation-format navigator, the EFIS
// data packet, the engine data lines.
extern uint8_t G_fuelOutMsg[13];
struct EFIS_OUT {
    int32_t sendToggle;
    uint32_t sendTick;
    uint8_t packet[73];
};
extern EFIS_OUT G_EfisOut;
extern int32_t G_cheltonPort;
void BuildEfisPacket();
void SendEngineDataLines();

// Per-frame drawing of the engine page.
void DrawEnginePage();

// The ENG region: its builder, and the trim and flap gauges placed in the free
// lower left corner of page 5.
void BuildEngineRegion();
void PlaceTrimGauges();
void PlaceFlapGauge();
// EGT peak detection: on/off, and the cylinders (0-based) in the order they peaked.
extern int32_t G_egtPeakDetect;
struct EGT_PEAK {
    int32_t reference;  // 9999 when detection starts
    int32_t count;      // cylinders peaked so far
    int32_t order[6];
};
static_assert(sizeof(EGT_PEAK) == 32);
extern EGT_PEAK G_egtPeak;
// The peak-detection state of each cylinder (link event 15 carries it).
constexpr int kEgtPeakCylSize = 144;
extern uint8_t G_egtPeakCyl[kEgtPeakCylSize];
// Every instrument table, the engine configuration and the engine monitor's
// state back to zero, as at load (tests).
void ResetEngineState();
// Capacity in gallons of tanks 1 and 2 together, and of tanks 3 and 4 (the
// MAX limits of the TANK instruments).
int32_t GetMainTanksSize();
int32_t GetAuxTanksSize();
