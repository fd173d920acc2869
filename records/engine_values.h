// The engine's shared records: every quantity is one instrument, numbered
// 0..47, with its live value, limits, calibration curve and gauge placement;
// the engine description, the fuel-flow accumulators, the freshness and run
// counts, the FADEC's state, and the conversions of instrument values to the
// units shown. The engine module (engine/) writes them; the I/O processor
// link, the power supervisor, the alert manager, the serial outputs, the air
// data and the pages read them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/numeric.h"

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
static_assert(offsetof(INST_VALUE, auxValue) == 4 && offsetof(INST_VALUE, sensorValid) == 8 &&
              offsetof(INST_VALUE, percent) == 9 && offsetof(INST_VALUE, reserved) == 13 &&
              offsetof(INST_VALUE, alarmColor) == 17 && offsetof(INST_VALUE, text) == 21);

// Limits and options of one instrument: 14 words in the order of the field keys.
struct INST_LIMITS {
    int32_t MAX, RED_HIGH, YELLOW_HIGH, YELLOW_LOW, RED_LOW, MIN, SHIFT_ADJ, SCALE_FCTR,
        SCALE_APPLY, UNITS, ENABLE, AUDIO, GAUGE_TYPE, PART_NUM;
};
static_assert(sizeof(INST_LIMITS) == 14 * 4, "INST_LIMITS is 14 words");
constexpr int kInstFieldCount = 14;
// Field names of INST_LIMITS, in word order.
extern const char G_instFieldKeys[kInstFieldCount][16];
// Word f (0..13, in the order of G_instFieldKeys) of a limit record.
inline int32_t* LimitWord(INST_LIMITS& l, int f) { return &l.MAX + f; }

extern INST_VALUE G_instValue[INST_COUNT];
extern INST_LIMITS G_instLimits[INST_COUNT];

// The values an instrument can take at all, whatever its calibration: what
// another display may hand this one's instrument values (display link). The
// second value's range is given where it carries something; the fuel totals
// of FUEL_COMP are the settings record's own fields and use their range.
struct INST_RANGE {
    int32_t lo, hi;        // value
    int32_t auxLo, auxHi;  // second value
};
extern const INST_RANGE G_instRange[INST_COUNT];

// Thermocouple channels: EGT_1..EGT_6, TIT_1, TIT_2, CHT_1..CHT_6.
constexpr int kThermocoupleCount = 14;
inline bool IsThermocouple(int32_t inst) { return inst >= EGT_1 && inst <= CHT_6; }

// Engine types (ENGINE_CFG.engineType); any other number is read as STD_4CYL.
enum EngineType : int32_t {
    ENGINE_STD_4CYL = 0, ENGINE_4CYL_1TURBO, ENGINE_4CYL_2TURBO, ENGINE_STD_6CYL, ENGINE_6CYL_1TURBO,
    ENGINE_6CYL_2TURBO, ENGINE_ROTAX, ENGINE_SUBARU, ENGINE_M14_9EGT, ENGINE_M14_9CHT, ENGINE_TYPE_COUNT
};
struct ENGINE_TYPE_DESC {
    char name[16];  // the value of ENGINE_TYPE in ENGINE.QXD
    int32_t numEgt, numCht, numTit;
};
extern const ENGINE_TYPE_DESC G_engineTypes[ENGINE_TYPE_COUNT];
// Thermocouple inputs of the nine-cylinder types, in cylinder order: the first
// numEgt entries are the EGT channels, the next numCht the CHT channels.
// Row 0 serves M14_9CHT, row 1 M14_9EGT.
extern const int32_t G_cylMap[2][kThermocoupleCount];

// Engine description (ENGINE.QXD and the engine type).
struct ENGINE_CFG {
    int32_t numEgt;      // EGT channels shown
    int32_t numCht;      // CHT channels shown
    int32_t numTit;      // TIT channels, 0..2
    int32_t hottestEgt;  // InstNum of the hottest and coldest channels, renewed every engine pass
    int32_t coldestEgt;
    int32_t hottestCht;
    int32_t coldestCht;
    int32_t typeLogged;  // 1 once the engine type has been logged
    int32_t engineType;  // EngineType
    int32_t cylMap;      // row of G_cylMap for the nine-cylinder types
};
static_assert(sizeof(ENGINE_CFG) == 10 * 4);
constexpr ENGINE_CFG kEngineCfgInitial = {4, 4, 0, 1, 1, 0, 0, 0, 0, 0};
extern ENGINE_CFG G_engineCfg;

constexpr int kCalMaxPoints = 24;
// One linear piece of a calibration curve: display = offset + raw x slope for
// raw values from start on.
struct CAL_SEGMENT {
    float slope;
    float offset;
    int32_t start;
};
static_assert(sizeof(CAL_SEGMENT) == 12);

// Calibration of an instrument's input: its points and the pieces built from
// them. The temperature compensation words are in hundredths of an A/D count
// per count of the reference channel.
struct INST_CAL {
    int32_t NUM_CAL_PTS;        // points in use, 0..24
    int32_t TEMP_CAL_AD_VALUE;  // reference input reading at calibration; 0: no correction
    int32_t HI_TEMP_SLOPE;      // used when the reference reads above TEMP_CAL_AD_VALUE
    int32_t LOW_TEMP_SLOPE;     // used otherwise
    struct {
        int32_t DISPLAY_VALUE;  // the instrument's value at this point
        int32_t AD_VALUE;       // the raw input that gives it
    } points[kCalMaxPoints];
    CAL_SEGMENT segments[kCalMaxPoints];
};
static_assert(sizeof(INST_CAL) == 16 + 24 * 8 + 24 * 12);
extern INST_CAL G_instCal[INST_COUNT];

// Placement and per-frame state of one instrument's gauge: 203 words.
struct INST_GAUGE {
    int32_t x, y;              // 0, 1: origin on the screen
    int32_t rawMax, rawMin;    // 2, 3: raw inputs at MAX and MIN
    int32_t rawLimits[4];      // 4..7: raw inputs at RED_HIGH, YELLOW_HIGH, YELLOW_LOW, RED_LOW
    int32_t limitPos[4];       // 8..11: their positions on the gauge
    int32_t units;             // 12: UNITS at placement
    float slope, offset;       // 13, 14: the calibration piece chosen last
    int32_t enable;            // 15: ENABLE at placement
    int32_t reserved16;        // 16
    int32_t rawSpan;           // 17
    int32_t valueSpan;         // 18
    int32_t layout[183];       // 19..201: the gauge kind's layout block and list handles
    int32_t lastShown;         // 202: trims and flap: the value at the last change of 2 or more
};
static_assert(sizeof(INST_GAUGE) == 812, "INST_GAUGE is 203 words");
static_assert(offsetof(INST_GAUGE, slope) == 13 * 4 && offsetof(INST_GAUGE, offset) == 14 * 4 &&
              offsetof(INST_GAUGE, layout) == 19 * 4 && offsetof(INST_GAUGE, lastShown) == 202 * 4);
extern INST_GAUGE G_instGauge[INST_COUNT];

// Gauge positions of the engine page by layout (G_engLayout): 0 the engine
// strip beside other instruments, 1 the full engine page.
struct INST_POS {
    int16_t x, y;
};
extern const INST_POS G_instPosTable[2][INST_COUNT];
extern int32_t G_engLayout;

// Fuel-flow computation state. The I/O processor link keeps the pulse count
// and tick of the last fuel-flow pulse record and adds to the two
// accumulators; the flow computation turns them into a flow and clears them.
// Clearing the whole record (InitFuelFlow) makes the link take a new reference.
struct FUEL_FLOW_STATE {
    MEAN_FILTER longFilter;   // flow sensor: mean of 50 samples (10 for injector pulses)
    MEAN_FILTER shortFilter;  // flow sensor: mean of 20 samples (4), used while leaning
    uint32_t lastCount;       // pulse count of the last record
    double volumeAcc;         // tenths of the fuel unit since the last flow computation
    uint32_t ticksAcc;        // time since then, 1/32768 s
    uint32_t lastTick;        // processor stamp of the last record
    FIR_FILTER smoother;      // injector pulses: 8-tap average, valid 0 until first used
    int32_t refValid;         // 1 once lastCount and lastTick hold a reference
};
extern FUEL_FLOW_STATE G_fuelFlow;
// Freshness counts, reloaded to 40 by each arrival of data.
extern int32_t G_engDataFresh;
// Counts up once a second from the engine start, by each of the two timer
// functions that runs (so by 2 where this display measures the engine), and
// is 0 while the engine is stopped; above 4 the engine counts as running for
// the alert sounds.
extern int32_t G_engineRunCount;
// The FADEC link (device kinds 9, SBC-100, and 10, SBC-250): the state of the
// one FADEC, set up by the port set-up and filled by the parser.
constexpr int32_t kFadecSbc100 = 9;
constexpr int32_t kFadecSbc250 = 10;
constexpr int32_t kFadecFrameSize = 98;
struct FADEC_STATE {
    int32_t inUse;           // 1 when a serial port is configured for a FADEC
    int32_t kind;            // that port's device kind, 9 or 10
    int32_t freshCount;      // reloaded to 40 by every good frame, counted down by the engine task
    uint32_t flowTick;       // tick of the previous fuel-flow integration step
    int32_t flowTimerOn;     // 1 once a frame has started the integration timer
    uint16_t frameWords[26]; // the big-endian words of frame bytes 0..51, in host order
    uint8_t hsa;             // SBC-250 byte 83
    uint8_t engMode;         // SBC-250 byte 84, SBC-100 byte 88
    uint8_t mixCalMode;      // SBC-250 byte 85, SBC-100 byte 89
    uint16_t ctrlStatus;     // SBC-250 bytes 86..87
    uint16_t faultWords[4];  // SBC-250 bytes 88..95
    uint8_t faultBytes[6];   // SBC-100 bytes 90..95
    uint16_t checkWord;      // bytes 96..97
};
extern FADEC_STATE G_fadec;
// The port of the engine data lines (device kind 13, -1 none): the port set-up
// chooses it, the engine task sends on it.
extern int32_t G_EngOutPort;
// Trims and flap auto-hide: set by the once-a-second task from their
// countdowns, read by the trim and flap gauges.
extern int32_t G_trimFlapShow;

// Instrument names by instrument number; the first part of every instrument key.
extern const char G_instKeys[INST_COUNT][16];

// Calibration curves (records/engine_curves.cpp). Rebuilds the pieces of an
// instrument's curve from its points; a point count outside 0..24 is
// corrected in the record, fewer than 2 points give the identity (and the
// count 2).
void BuildCalCurve(int32_t inst);
// Chooses the piece for a raw value (mode 1) or a display value (mode 0) and
// stores its slope and offset in G_instGauge[inst]; a zero slope is stored as
// 1.0 and logged.
void SelectCalSegment(int32_t inst, int32_t value, int32_t mode);
// Index of the piece of a table of count pieces whose interval (by start)
// holds value; -1 when count is below 2.
int32_t FindCalSegment(const CAL_SEGMENT* table, int32_t count, int32_t value);
// Lets every instrument log its zero-slope line again (state reset).
void ResetCalSegmentLog();

// Conversion of instrument values between the stored units (knots, feet,
// degrees F, US gallons, inHg, psi) and the units each instrument is set to
// show (records/engine_units.cpp).
int32_t ToDisplayUnits(int inst, int32_t value);
float FromDisplayUnits(int inst, int32_t value);
