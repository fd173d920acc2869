// Air-data sampling: the pitot, static and temperature inputs of the I/O
// processor through their calibration curves into G_AirData, the derived
// values (true airspeed, density altitude, vertical speed, baro correction)
// and the baro setting restored at start. Main loop only; nothing allocates.
#include "attitude/airdata_sampling.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <cstring>

#include "core/netlink.h"
#include "core/numeric.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "engine/calibration.h"
#include "engine/engine.h"
#include "records/engine_values.h"
#include "panel/iop.h"
#include "records/flightdata.h"


namespace {

constexpr int32_t kVsWindow = 90;
constexpr int32_t kVsLimit = 3850;
constexpr int32_t kBaroStd = 29921, kBaroMin = 27500, kBaroMax = 31500;
constexpr int32_t kOatDemo = 720;  // 72.0 F in the demonstration modes

SAMPLE_RING g_vsRing;
MEAN_FILTER g_vsMean;
bool g_vsRestart = false;  // the next altitude starts the history again
LOW_PASS g_simAirspeed;

bool DemoMode() {
    return G_NVRam.systemMode == SYSMODE_GPS_INSTRUMENTS || G_NVRam.systemMode == SYSMODE_SIMULATION;
}

// Inside the channel's input limits, both ends included.
int8_t InLimits(int32_t channel, int32_t raw) {
    const ANALOG_CHANNEL& c = G_analogChannels[channel];
    return (c.lowLimit <= raw && raw <= c.highLimit) ? 1 : 0;
}

// r x slope + offset on the instrument's curve piece for the raw value.
float Calibrated(int32_t inst, int32_t raw) {
    SelectCalSegment(inst, raw, 1);
    return static_cast<float>(raw) * G_instGauge[inst].slope + G_instGauge[inst].offset;
}

int8_t GpsValidFlag() { return G_FlightData.gpsValid != 0 ? 1 : 0; }

// The value of a pressure instrument (ALTITUDE, AIRSPEED) and of a
// temperature (SENSORTEMP, OAT) for a reading, through the curve in memory
// with the instrument's shift.
int32_t PressureValue(int32_t inst, int32_t raw) {
    return RoundSafe(static_cast<double>(RoundSafe(Calibrated(inst, raw))) + G_instLimits[inst].SHIFT_ADJ);
}
int32_t TemperatureValue(int32_t inst, int32_t raw) {
    return RoundSafe(G_instLimits[inst].SHIFT_ADJ + static_cast<double>(Calibrated(inst, raw)));
}

// While this display measures from a refused AIRDATA file its curves are not
// the installation's: the sampling puts no number of theirs into a record.
// The instruments hold what they hold on a display without air data (0, not
// valid), so that a reader that does not ask for the validity takes nothing.
void Withhold(int32_t inst) {
    G_instValue[inst].value = 0;
    G_instValue[inst].sensorValid = 0;
}

void SampleTemperature(int32_t inst) {
    const int32_t raw = GetAnalogValue(inst);
    INST_VALUE& iv = G_instValue[inst];
    if (AirDataFilesRefused()) {
        Withhold(inst);
        if (inst == OAT) {
            G_AirData.oat = 0;
            G_AirData.oatValid = 0;
        }
        return;
    }
    iv.value = TemperatureValue(inst, raw);
    iv.sensorValid = InLimits(inst, raw);
    if (inst != OAT) return;
    if (DemoMode()) {
        iv.value = kOatDemo;
        iv.sensorValid = 1;
    }
    G_AirData.oat = iv.value;
    G_AirData.oatValid = static_cast<uint8_t>(iv.sensorValid);
}

}  // namespace

// ---- Sampling ----

void SampleAltitude() {
    UpdateAnalogRef(ALTITUDE);
    const int32_t raw = GetAnalogValue(ALTITUDE);
    AIR_DATA& a = G_AirData;
    INST_VALUE& iv = G_instValue[ALTITUDE];
    if (AirDataFilesRefused()) {
        // Nor anything derived from the altitude. The vertical-speed history
        // is dropped: curves accepted again start it from their first
        // altitude, never across the gap.
        Withhold(ALTITUDE);
        Withhold(VERTSPEED);
        a.pressAlt = a.altitude = a.densAlt = a.vs = a.vsMean = 0;
        ClearVsHistory();
        return;
    }
    if (DemoMode()) {
        const float gpsAlt = G_FlightData.gpsAlt;
        if (gpsAlt != kNoGpsAltitude && std::isfinite(gpsAlt)) {
            G_analogChannels[ALTITUDE].lastTick = GetNowTicks();
            a.pressAlt = TruncSafe(static_cast<double>(gpsAlt) - a.baroCorr);
        }
        iv.sensorValid = GpsValidFlag();
    } else {
        a.pressAlt = PressureValue(ALTITUDE, raw);
        iv.sensorValid = InLimits(ALTITUDE, raw);
    }
    a.altitude = RoundSafe(static_cast<double>(a.pressAlt) + a.baroCorr);  // baroCorr may come from the link
    iv.value = a.pressAlt;
    if (g_vsRestart) {
        SampleRingInit(&g_vsRing, kVsWindow, a.pressAlt, G_analogChannels[ALTITUDE].lastTick);
        g_vsRestart = false;
    }
    SampleRingAdd(&g_vsRing, a.pressAlt, G_analogChannels[ALTITUDE].lastTick);
    CalcVertSpeed();
    CalcDensityAlt();
}

void SampleAirspeed() {
    UpdateAnalogRef(AIRSPEED);
    const int32_t raw = GetAnalogValue(AIRSPEED);
    INST_VALUE& iv = G_instValue[AIRSPEED];
    if (AirDataFilesRefused()) {
        Withhold(AIRSPEED);
        G_AirData.ias = G_AirData.tas = 0;
        return;
    }
    if (G_NVRam.systemMode == SYSMODE_GPS_INSTRUMENTS) {
        // The speed bug, less what the pitch costs: hundredths of a knot.
        const double s = G_Nav.spdBug;
        const double p = G_FlightData.pitch;
        const float knots = static_cast<float>(s + std::tan(-p * 0.017453292519943295) * s);
        const int32_t target = RoundSafe(static_cast<double>(knots) * 100.0);
        if (g_simAirspeed.valid != 0)
            LowPassUpdate(&g_simAirspeed, target);
        else
            LowPassInit(&g_simAirspeed, 8, 5, 0);
        iv.value = RoundSafe(g_simAirspeed.output * 0.1);
        iv.sensorValid = GpsValidFlag();
    } else if (G_NVRam.systemMode == SYSMODE_SIMULATION) {
        iv.value = 0;
        iv.sensorValid = 1;
    } else {
        iv.value = PressureValue(AIRSPEED, raw);
        iv.sensorValid = InLimits(AIRSPEED, raw);
    }
    G_AirData.ias = iv.value;
}

void SampleAirdataChannel(int32_t inst) {
    switch (inst) {
        case ALTITUDE:
            SampleAltitude();
            break;
        case SENSORTEMP:
        case OAT:
            SampleTemperature(inst);
            break;
        case WINGPRES:
            SampleAoa();
            break;
        case AIRSPEED:
            SampleAirspeed();
            if (!AirDataFilesRefused()) CalcTrueAirspeed();
            break;
        default:
            return;
    }
}

int32_t AirLiveValue(int32_t inst) {
    if (inst < 0 || inst >= INST_COUNT) return 0;
    if (!AirDataFilesRefused()) return G_instValue[inst].value;
    const int32_t raw = GetAnalogValue(inst);
    switch (inst) {
        case ALTITUDE:
        case AIRSPEED:
            return PressureValue(inst, raw);
        case SENSORTEMP:
        case OAT:
            return TemperatureValue(inst, raw);
        case WINGPRES:
            return WingPressureValue(raw);
        default:
            return G_instValue[inst].value;
    }
}

void SampleAirData() {
    // From a refused air-data file the air data are not valid for any reader.
    if (G_modules[MOD_AIR].netMode != NET_RCV) G_AirData.validCount = AirDataFilesRefused() ? 0 : 40;
    for (int32_t inst : {ALTITUDE, SENSORTEMP, WINGPRES, AIRSPEED, OAT}) SampleAirdataChannel(inst);
}

void ClearVsHistory() {
    SampleRingInit(&g_vsRing, kVsWindow, 0, 0);
    MeanFilterInit(&g_vsMean, 0, kVsWindow);
    g_vsRestart = true;
}

void PrimeAirData() {
    for (int i = 0; i < 100; ++i) GetAnalogValue(SENSORTEMP);
    for (int round = 0; round < 40; ++round)
        for (int32_t inst = 0; inst <= 7; ++inst) SampleAirdataChannel(inst);
    SampleRingInit(&g_vsRing, kVsWindow, G_AirData.pressAlt, GetNowTicks());
    MeanFilterInit(&g_vsMean, 0, kVsWindow);
    g_vsRestart = false;
}

void InitAirdataScaling() {
    INST_GAUGE& g = G_instGauge[OAT];
    const INST_POS& pos = G_instPosTable[G_engLayout == 1 ? 1 : 0][OAT];
    g.x = pos.x;
    g.y = pos.y;
    BuildCalCurve(OAT);
    // The raw inputs at the ends of the scale (0 where the piece is flat).
    auto rawAt = [](int32_t display) {
        SelectCalSegment(OAT, display, 0);
        const INST_GAUGE& s = G_instGauge[OAT];
        return s.slope == 0.0f ? 0 : RoundSafe((static_cast<double>(display) - s.offset) / s.slope);
    };
    g.rawMin = rawAt(G_instLimits[OAT].MIN);
    g.rawMax = rawAt(G_instLimits[OAT].MAX);
    g.rawSpan = g.rawMax - g.rawMin;  // both within +-10^9
    G_instLimits[OAT].UNITS = G_NVRam.oatUnits;
}

void InitAirData() {
    ClearVsHistory();
    InitAirdataScaling();
    if (G_modules[MOD_AIR].netMode != NET_RCV) PrimeAirData();
    InitAoa();
}

// ---- Derived values ----

void CalcTrueAirspeed() {
    AIR_DATA& a = G_AirData;
    const float d = static_cast<float>(a.densAlt);
    const float f = static_cast<float>(std::pow(1.0 + d * -6.8755856e-6, 2.12794));
    if (f == 0.0f) {
        a.tas = 0;
    } else {
        const float ias = static_cast<float>(a.ias) * 0.1f;
        const float t = ias / f;
        // Above about 145,000 ft the base is negative and t no number: 0.
        a.tas = RoundSafe(static_cast<double>(t) * 10.0);
    }
    if (a.tas < 0 || G_NVRam.systemMode == SYSMODE_SIMULATION) a.tas = 0;
}

void CalcDensityAlt() {
    AIR_DATA& a = G_AirData;
    const float p = static_cast<float>(a.pressAlt);
    const float c = static_cast<float>((static_cast<double>(static_cast<float>(a.oat)) * 0.1 - 32.0) * 0.5555555555555556);
    const double d = p + ((c - 15.0) + p * 0.0019812) * 118.6;
    a.densAlt = RoundSafe(static_cast<float>(d));
}

void CalcVertSpeed() {
    AIR_DATA& a = G_AirData;
    const float rate = static_cast<float>(SampleRingRate(&g_vsRing));
    int32_t v = RoundSafe(rate * 1966080.0f);
    if (v > kVsLimit) v = kVsLimit;
    if (v < -kVsLimit) v = -kVsLimit;
    a.vs = v;
    G_instValue[VERTSPEED].value = v;
    a.vsMean = MeanFilterAdd(&g_vsMean, v);
    if (G_NVRam.systemMode == SYSMODE_SIMULATION) a.vs = 0;
}

namespace {
int64_t RoundTo10(double v) { return static_cast<int64_t>(RoundSafe(v / 10.0)) * 10; }
}  // namespace

int32_t CalcBaroFromFieldAlt(int32_t fieldAlt) {
    const int32_t p = G_AirData.pressAlt;
    double s = kBaroStd;
    if (fieldAlt != p)
        s = kBaroStd * std::pow(1.0 + (static_cast<double>(p) - fieldAlt) * -6.875583565155092e-6, 5.255937895837822);
    // An extreme field altitude gives no number at all: the standard setting.
    if (!(s >= kBaroMin && s <= kBaroMax)) s = kBaroStd;
    const int32_t m = static_cast<int32_t>(s);
    SysLog("BARO: StdAlt=%d, FieldAlt=%d, Delta=%d, Calc Baro=%d.%03d\n", static_cast<int>(p),
           static_cast<int>(fieldAlt), static_cast<int>(static_cast<int64_t>(fieldAlt) - p), static_cast<int>(m / 1000),
           static_cast<int>(m % 1000));
    const int64_t target = RoundTo10(fieldAlt);
    const int32_t base = m / 10 * 10;
    const int32_t candidates[3] = {base - 9, base + 1, base + 11};
    int32_t best = candidates[0];
    int64_t bestDist = -1;
    for (int32_t c : candidates) {
        const int64_t alt = RoundTo10(static_cast<double>(p) + CalcBaroCorrection(c));
        if (alt == target) return c;
        const int64_t dist = std::llabs(alt - target);
        if (bestDist < 0 || dist <= bestDist) {  // a tie goes to the later candidate
            best = c;
            bestDist = dist;
        }
    }
    return best;
}

void InitBaro() {
    AIR_DATA& a = G_AirData;
    if (a.baro < kBaroMin || a.baro > kBaroMax) {
        SysLog("ReadNV: Baro:%d in inHg out-of-range\n", static_cast<int>(a.baro));
        a.baro = kBaroStd;
        G_NVRam.baro = static_cast<int16_t>(kBaroStd);
    }
    a.baroCorr = CalcBaroCorrection(a.baro);
    if (G_modules[MOD_AIR].netMode == NET_RCV) {
        SysLog("BARO: Init No sensors using Baro:%d.%02d\n", static_cast<int>(a.baro / 1000),
               static_cast<int>(a.baro % 1000));
        return;
    }
    const int32_t field = G_NVRam.savedAltitude;
    if (field == 32767) {
        SysLog("BARO: Init No Alt Saved using Baro:%d.%02d\n", static_cast<int>(a.baro / 1000),
               static_cast<int>(a.baro % 1000));
        return;
    }
    G_NVRam.savedAltitude = 32767;
    if (!AirDataValid()) {
        // The altitude is not measured through the installation's curves: no
        // baro setting is derived from it (and none saved).
        SysLog("BARO: Init No Air Data, Last Alt:%d not used, using Baro:%d.%02d\n", static_cast<int>(field),
               static_cast<int>(a.baro / 1000), static_cast<int>(a.baro % 1000));
        return;
    }
    if (field < -1000 || field > 15000) {
        SysLog("BARO: Init Last Alt:%d Out-of-Range using Baro:%d.%02d", static_cast<int>(field),
               static_cast<int>(a.baro / 1000), static_cast<int>(a.baro % 1000));
        return;
    }
    for (int i = 0; i < 40; ++i) SampleAltitude();
    a.baro = CalcBaroFromFieldAlt(field);
    a.baroCorr = CalcBaroCorrection(a.baro);
    SampleAltitude();
    SysLog("BARO: Field Adjusted, Alt=%d, Baro=%d\n", static_cast<int>(a.altitude), static_cast<int>(a.baro));
    G_NVRam.baro = static_cast<int16_t>(a.baro);
    WriteNVRam(1);
}

void ResetAirDataState() {
    G_AirData = {};
    G_airFiles = {};
    G_airDataScale = {};
    G_AoaCfg = {};
    G_AoaState = {};
    g_vsRing = {};
    g_vsMean = {};
    g_simAirspeed = {};
}
