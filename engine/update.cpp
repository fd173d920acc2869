// The value update of the engine instruments: the I/O processor's A/D counts
// and pulse rates become the values of instruments 10..47, 20 times a second;
// the demonstration modes show fixed values; stale values are cleared.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/clock.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "engine/calibration.h"
#include "engine/cfgread.h"
#include "engine/fuel.h"
#include "engine/engine.h"
#include "engine/tanks.h"
#include "panel/iop.h"
#include "records/airdata.h"
#include "records/vpx_mirror.h"

RPM_PULSE G_rpmPulse = {};

namespace {
constexpr int32_t kFreshCount = 40;
constexpr int32_t kAutoHideSeconds = 30;
constexpr int32_t kTankWindow = 100;
constexpr int32_t kTankSettleSeconds = 10;
constexpr int32_t kAdMax = 4095;
constexpr int32_t kThermocoupleMinValid = 1000;  // 100.0 degrees: an open probe reads below
constexpr int32_t kRpmMinShown = 179;            // rpm at or below reads 0

// v rounded half away from zero (the addition in double precision), held to
// the int32 range; no number gives 0.
int32_t RoundSat(double v) {
    if (std::isnan(v)) return 0;
    v = v >= 0 ? v + 0.5 : v - 0.5;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

int32_t Sat(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v));
}

bool InputInRange(int32_t inst) {
    const ANALOG_CHANNEL& c = G_analogChannels[inst];
    return c.value >= c.lowLimit && c.value <= c.highLimit;
}

bool Local(int32_t netState) { return netState == 0 || netState == 1; }

// The calibrated value of raw through the instrument's curve, with SHIFT_ADJ.
int32_t Calibrated(int32_t inst, int32_t raw) {
    SelectCalSegment(inst, raw, 1);
    const INST_GAUGE& g = G_instGauge[inst];
    const float v = static_cast<float>(G_instLimits[inst].SHIFT_ADJ) + g.offset + static_cast<float>(raw) * g.slope;
    return RoundSat(v);
}

void UpdateCalibrated(int32_t inst) {
    G_instValue[inst].value = Calibrated(inst, GetAnalogValue(inst));
    G_instValue[inst].sensorValid = InputInRange(inst) ? 1 : 0;
}

bool FadecCurrent() { return G_fadec.freshCount > 0; }

bool FadecSbc100() { return G_fadec.kind == kFadecSbc100; }

void UpdateRpm() {
    const int32_t p = G_instLimits[RPM].SHIFT_ADJ;  // PULSES_PER_2REVS
    const float pf = p > 8 ? static_cast<float>(p) * 0.5f : static_cast<float>(p);
    int32_t rpm = 0;
    if (pf != 0.0f) {
        const int32_t c = GetAnalogValue(RPM);
        rpm = RoundSat(static_cast<double>(static_cast<float>(c * 120.0)) / (static_cast<double>(pf) * 100.0));
    }
    const int32_t m = RoundSat(static_cast<double>(G_instLimits[RPM].MAX) * 0.1);
    if (rpm > m) rpm = m;
    if (rpm <= kRpmMinShown) rpm = 0;

    const ANALOG_CHANNEL& ch = G_analogChannels[RPM];
    const int s = ch.accShift < 0 ? 0 : (ch.accShift > 20 ? 20 : ch.accShift);
    const int f = ch.filterShift < 0 ? 0 : (ch.filterShift > 31 ? 31 : ch.filterShift);
    const int64_t target = int64_t{rpm} * (int64_t{1} << s);
    const int64_t acc = G_rpmPulse.acc + ((target - G_rpmPulse.acc) >> f);
    G_rpmPulse.acc = Sat(acc);
    // Rounded: the floor steps of the filter stop up to 2^f - 1 below a steady
    // input approached from below, which truncation would show one RPM short.
    const int64_t half = s > 0 ? int64_t{1} << (s - 1) : 0;
    G_rpmPulse.smoothed = Sat((int64_t{G_rpmPulse.acc} + half) >> s);
    G_instValue[RPM].value = Sat(int64_t{G_rpmPulse.smoothed} * 10);
    G_instValue[RPM].sensorValid = 1;
}

void UpdateTank(int32_t inst) {
    MEAN_FILTER& mf = G_tankCal[inst - TANK_1].inputFilter;
    // Held to the converter's range: the filter sums 100 readings in 32 bits.
    int32_t raw = GetAnalogValue(inst);
    raw = raw < 0 ? 0 : (raw > kAdMax ? kAdMax : raw);
    if (G_upTime <= kTankSettleSeconds) MeanFilterInit(&mf, raw, kTankWindow);
    const int32_t mean = MeanFilterAdd(&mf, raw);
    INST_VALUE& v = G_instValue[inst];
    if (InputInRange(inst) && !EngineValueRefused(inst)) {  // a refused table reads as no input
        v.sensorValid = 1;
        v.auxValue = SelectTankSegment(inst, mean);
        const INST_GAUGE& g = G_instGauge[inst];
        v.value = RoundSat(g.offset + static_cast<float>(mean) * g.slope);
    } else {
        v.value = G_instLimits[inst].MIN;
        v.auxValue = 0;
        v.sensorValid = 0;
    }
}

void UpdateTrim(int32_t inst) {
    const int32_t raw = GetAnalogValue(inst);
    SelectCalSegment(inst, raw, 1);
    INST_GAUGE& g = G_instGauge[inst];
    INST_VALUE& v = G_instValue[inst];
    v.value = RoundSat(g.offset + static_cast<float>(raw) * g.slope);
    if (std::llabs(int64_t{v.value} - g.lastShown) >= 2) {
        g.lastShown = v.value;
        v.auxValue = kAutoHideSeconds;
    }
    v.sensorValid = 1;
}

bool VpxInstrumentOn(int32_t inst) {
    if (G_modules[MOD_VPX].hwMode == OFFLINE) return false;
    int32_t position = 0;
    return VPX_TrimFlapPosition(inst, &position) != 0;
}

// Below YELLOW_HIGH in the demonstration modes, tenths of a degree.
struct DemoSpread {
    int32_t inst;
    int32_t below;
};
constexpr DemoSpread kDemoSpreads[] = {
    {CHT_1, 500},  {CHT_2, 560},  {CHT_3, 520},  {CHT_4, 595},  {CHT_5, 515},  {CHT_6, 530},
    {EGT_1, 1450}, {EGT_2, 1490}, {EGT_3, 1480}, {EGT_4, 1410}, {EGT_5, 1495}, {EGT_6, 1460},
};

bool KeptByTimers(int32_t inst) {
    return inst == HOBBS_TIME || inst == TACH_TIME || inst == TODAY_TIME || inst == CLOCK || inst == FLIGHT_TIME;
}

void DemoValue(int32_t inst) {
    const INST_LIMITS& l = G_instLimits[inst];
    INST_VALUE& v = G_instValue[inst];
    if (inst == RPM || inst == FUEL_FLOW)
        v.value = 0;
    else if (inst >= TANK_1 && inst <= TANK_4)
        v.value = l.MAX;
    else
        v.value = Sat(int64_t{l.YELLOW_LOW} + (int64_t{l.YELLOW_HIGH} - l.YELLOW_LOW) / 2);
    v.sensorValid = 1;
}
}  // namespace

void UpdateInstrument(int32_t inst) {
    if (inst < RPM || inst >= INST_COUNT) return;
    const int32_t netState = G_modules[MOD_ENG].netState;
    INST_VALUE& v = G_instValue[inst];
    switch (inst) {
        case RPM:
            if (netState == 0) UpdateRpm();
            break;
        case MANIFOLD:
        case FUEL_PSI:
        case OIL_PSI:
        case OIL_TEMP:
        case CARB_TEMP:
            // With a FADEC the analog sensor overrides it while it reads in range.
            if (netState == 0 || (netState == 1 && (!FadecCurrent() || InputInRange(inst)))) UpdateCalibrated(inst);
            break;
        case FUEL_FLOW:
            if (netState == 0 || (netState == 1 && FadecSbc100())) UpdateFuelFlow();
            break;
        case AMPS_SHUNT:
        case THRMCPL_TEMP:
        case COOL_TEMP:
            if (Local(netState)) UpdateCalibrated(inst);
            break;
        case AMPS_HALL:
            if (Local(netState)) {
                v.value = Calibrated(inst, Sat(int64_t{kAdMax} - GetAnalogValue(inst)));
                v.sensorValid = InputInRange(inst) ? 1 : 0;
            }
            break;
        case TANK_1:
        case TANK_2:
        case TANK_3:
        case TANK_4:
            if (Local(netState)) UpdateTank(inst);
            break;
        case ELEV_TRIM:
        case AIL_TRIM:
        case FLAP_ANG:
            if (Local(netState) || VpxInstrumentOn(inst)) UpdateTrim(inst);
            break;
        case HP:
            if (netState == 0) {
                ComputeHorsepower();
                v.value = G_hp.percentTenths;
                v.auxValue = G_hp.hpTenths;
                v.sensorValid = G_hp.valid != 0 ? 1 : 0;
            }
            break;
        default:
            if (IsThermocouple(inst) && netState == 0) {
                UpdateAnalogRef(inst);
                UpdateCalibrated(inst);
                if (v.value <= kThermocoupleMinValid) v.sensorValid = 0;
            }
            break;
    }
    if (G_instLimits[inst].ENABLE == 0 || EngineValueRefused(inst)) v.sensorValid = 0;
}

int UpdateInstruments() {
    const uint8_t mode = G_NVRam.systemMode;
    const bool demo = mode == SYSMODE_GPS_INSTRUMENTS || mode == SYSMODE_SIMULATION;
    for (int32_t inst = RPM; inst < INST_COUNT; ++inst) {
        if (mode == SYSMODE_NORMAL || mode == SYSMODE_RECORD)
            UpdateInstrument(inst);
        else if (demo && !KeptByTimers(inst))
            DemoValue(inst);
    }
    if (demo) {
        for (const DemoSpread& d : kDemoSpreads)
            G_instValue[d.inst].value = Sat(int64_t{G_instLimits[d.inst].YELLOW_HIGH} - d.below);
        for (int32_t inst = EGT_1; inst <= CHT_6; ++inst) G_instValue[inst].sensorValid = 1;
    }
    G_engDataFresh = kFreshCount;
    return 1;
}

void ClearEngineValues() {
    if (G_fadec.inUse == 0) {
        memset(&G_instValue[FUEL_COMP], 0, sizeof(INST_VALUE) * (HP - FUEL_COMP + 1));
        // The coolant temperature also reaches the other display (event 33):
        // a stale value would stay there as valid.
        memset(&G_instValue[COOL_TEMP], 0, sizeof(INST_VALUE));
        // The fuel totals are the settings' own, not a sensor's: shown as
        // stored, never as 0 (which the fuel computer would then store).
        FuelCompFromTotals();
        return;
    }
    for (int32_t inst = RPM; inst <= HP; ++inst) {
        const bool measuredHere = inst == FUEL_FLOW || inst == AMPS_SHUNT || inst == AMPS_HALL ||
                                  (inst >= TANK_1 && inst <= TANK_4) || inst == ELEV_TRIM || inst == AIL_TRIM ||
                                  inst == FLAP_ANG;
        if (!measuredHere) memset(&G_instValue[inst], 0, sizeof(INST_VALUE));
    }
    // The frame-derived fields, hsa to checkWord.
    FADEC_STATE& f = G_fadec;
    memset(f.frameWords, 0, sizeof f.frameWords);
    f.hsa = f.engMode = f.mixCalMode = 0;
    f.ctrlStatus = 0;
    memset(f.faultWords, 0, sizeof f.faultWords);
    memset(f.faultBytes, 0, sizeof f.faultBytes);
    f.checkWord = 0;
    // flowTick and flowTimerOn stay: the first frame after the gap integrates
    // the whole gap at its flow, so the fuel burned meanwhile is counted.
}

void StartEngineMonitor() {
    memset(G_instValue, 0, sizeof(INST_VALUE) * INST_COUNT);
    memset(G_netEngValues, 0, sizeof G_netEngValues);
    LoadEngineCfgFile();
    LoadEngineCalFile();
    LoadTankCalFile();
    LoadEgtChtCalFile();
    LoadHorsepowerFile();
    InitEngineType();
    InitRpmPulse();
    InitFuelFlow();
    FuelCompFromTotals();
    RefreshFuelComputer();
}

void InitRpmPulse() {
    if (G_instLimits[RPM].SHIFT_ADJ == 0) G_instLimits[RPM].SHIFT_ADJ = 2;
    G_rpmPulse = {};
}
