// Angle of attack: the wing (AOA port) pressure against the pitot pressure,
// normalised and compared with the five calibrated points of the set in use,
// gives the indicator segment 0..31 and the angle. Also the settings file
// cfg/AOA.QXC, the installation check at start and the in-flight capture of
// the points from the softkeys. Every value of the file or the link may be any
// int32, so the arithmetic is done in 64 bits or double and clamped.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <strings.h>

#include "attitude/ahrs_drivers.h"
#include "attitude/airdata_sampling.h"
#include "core/cfgfile.h"
#include "core/netlink.h"
#include "core/syslog.h"
#include "engine/calibration.h"
#include "engine/engine.h"
#include "panel/discrete.h"
#include "panel/iop.h"
#include "ui/messages.h"
#include "records/menu.h"

float G_aoaSpeedNorm = 0.0f;

namespace {

// The keys of cfg/AOA.QXC in the file's order, with their fields.
struct AoaKey {
    const char* name;
    int32_t AOA_CFG::*field;
};
constexpr AoaKey kAoaKeys[16] = {
    {"ZERO_LIFT_CRUISE", &AOA_CFG::ZERO_LIFT_CRUISE},
    {"PERFORMANCE_CRUISE", &AOA_CFG::PERFORMANCE_CRUISE},
    {"APPROACH_CRUISE", &AOA_CFG::APPROACH_CRUISE},
    {"WARNING_CRUISE", &AOA_CFG::WARNING_CRUISE},
    {"CRITICAL_ANGLE_CRUISE", &AOA_CFG::CRITICAL_ANGLE_CRUISE},
    {"ZERO_LIFT_LANDING", &AOA_CFG::ZERO_LIFT_LANDING},
    {"PERFORMANCE_LANDING", &AOA_CFG::PERFORMANCE_LANDING},
    {"APPROACH_LANDING", &AOA_CFG::APPROACH_LANDING},
    {"WARNING_LANDING", &AOA_CFG::WARNING_LANDING},
    {"CRITICAL_ANGLE_LANDING", &AOA_CFG::CRITICAL_ANGLE_LANDING},
    {"AOA_AUDIO", &AOA_CFG::AOA_AUDIO},
    {"AOA_ENABLE", &AOA_CFG::AOA_ENABLE},
    {"LANDING_OVERRIDE", &AOA_CFG::LANDING_OVERRIDE},
    {"USE_FLAP_ANGLE_SENSOR", &AOA_CFG::USE_FLAP_ANGLE_SENSOR},
    {"CRITICAL_AOA", &AOA_CFG::CRITICAL_AOA},
    {"DECLUTTER_SEGMENT", &AOA_CFG::DECLUTTER_SEGMENT},
};

// The five points of a set: zero lift, performance, approach, warning, critical.
struct AoaSet {
    int32_t AOA_CFG::*Z, AOA_CFG::*P, AOA_CFG::*A, AOA_CFG::*W, AOA_CFG::*K;
};
constexpr AoaSet kCruise = {&AOA_CFG::ZERO_LIFT_CRUISE, &AOA_CFG::PERFORMANCE_CRUISE, &AOA_CFG::APPROACH_CRUISE,
                            &AOA_CFG::WARNING_CRUISE, &AOA_CFG::CRITICAL_ANGLE_CRUISE};
constexpr AoaSet kLanding = {&AOA_CFG::ZERO_LIFT_LANDING, &AOA_CFG::PERFORMANCE_LANDING, &AOA_CFG::APPROACH_LANDING,
                             &AOA_CFG::WARNING_LANDING, &AOA_CFG::CRITICAL_ANGLE_LANDING};
const AoaSet& SetInUse() { return G_AoaState.aoaLanding != 0 ? kLanding : kCruise; }

int32_t Clamp32(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}
// The nearest integer, halves away from zero, clamped to int32; no number gives 0.
int32_t RoundClamp(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(std::lround(v));
}

// The channel's reading less the A/D value of its curve's first point.
int64_t FromFirstPoint(int32_t inst) {
    return static_cast<int64_t>(GetAnalogValue(inst)) - G_instCal[inst].points[0].AD_VALUE;
}

// 1024 x Dw / (Da x G_aoaSpeedNorm): the numerator formed in double and held in
// single precision, the divisor in single precision. 0 when the divisor is 0
// or no number (equal airspeed points make the norm infinite).
int32_t PressureRatio(int64_t dw, int64_t da) {
    if (!std::isfinite(G_aoaSpeedNorm)) return 0;
    const float num = static_cast<float>(1024.0 * static_cast<double>(dw));
    const float div = static_cast<float>(da) * G_aoaSpeedNorm;
    if (div == 0.0f || !std::isfinite(div)) return 0;
    return RoundClamp(static_cast<double>(num / div));
}

// base + round((ratio - lo) x n / (hi - lo)) in single precision; the caller
// has lo <= ratio < hi, so the fraction lies in 0..1.
int32_t Interpolate(int32_t base, int32_t n, int32_t ratio, int32_t lo, int32_t hi) {
    const float span = static_cast<float>(static_cast<int64_t>(hi) - lo);
    const float part = static_cast<float>(static_cast<int64_t>(ratio) - lo);
    const float step = std::round(part * static_cast<float>(n) / span);
    const float top = static_cast<float>(n);
    return base + static_cast<int32_t>(step < 0.0f ? 0.0f : step > top ? top : step);
}

int32_t Segment(int32_t ratio) {
    const AOA_CFG& c = G_AoaCfg;
    const AoaSet& s = SetInUse();
    const int32_t Z = c.*s.Z, P = c.*s.P, A = c.*s.A, W = c.*s.W, K = c.*s.K;
    if (ratio >= K) return 31;
    if (ratio >= W) return K != W ? Interpolate(23, 8, ratio, W, K) : 0;
    if (ratio >= A) return W != A ? Interpolate(16, 7, ratio, A, W) : 0;
    if (ratio >= P) return A != P ? Interpolate(12, 4, ratio, P, A) : 0;
    if (ratio >= Z) return P != Z ? Interpolate(0, 12, ratio, Z, P) : 0;
    return 0;
}

// A point n/23 of the way from Z to W (the segments 12, 16 and 31 of the
// 23 from zero lift to warning), truncated toward zero.
int32_t Derived(int32_t Z, int32_t W, int32_t n) {
    return Clamp32(Z + n * (static_cast<int64_t>(W) - Z) / 23);
}

}  // namespace

int32_t WingPressureValue(int32_t raw) {
    SelectCalSegment(WINGPRES, raw, 1);
    const double v = static_cast<double>(raw) * G_instGauge[WINGPRES].slope + G_instGauge[WINGPRES].offset;
    return RoundClamp(static_cast<double>(static_cast<float>(v)));
}

void SampleAoa() {
    UpdateAnalogRef(WINGPRES);
    const int32_t raw = GetAnalogValue(WINGPRES);
    AOA_STATE& s = G_AoaState;
    if (G_AoaCfg.USE_FLAP_ANGLE_SENSOR != 0)
        s.aoaLanding = G_instValue[FLAP_ANG].value > 300 ? 1 : 0;
    else
        s.aoaLanding = (G_inputBits >> 2) & 1;
    INST_VALUE& iv = G_instValue[WINGPRES];
    if (AirDataFilesRefused()) {
        // The wing-pressure and airspeed curves are those of a refused AIRDATA
        // file: no pressure and no angle from them, as without air data.
        iv.value = 0;
        iv.sensorValid = 0;
        G_AirData.wingPres = 0;
        s.aoaSegment = 0;
        s.aoa = 0;
        return;
    }
    const int32_t wing = WingPressureValue(raw);
    iv.value = wing;
    const ANALOG_CHANNEL& ch = G_analogChannels[WINGPRES];
    iv.sensorValid = (ch.lowLimit <= raw && raw <= ch.highLimit) ? 1 : 0;
    G_AirData.wingPres = wing;

    const int32_t ratio = PressureRatio(FromFirstPoint(WINGPRES), FromFirstPoint(AIRSPEED));
    s.aoaSegment = Segment(ratio);
    const double angle = static_cast<double>(G_AoaCfg.CRITICAL_AOA) * s.aoaSegment * (1.0 / 31.0);
    s.aoa = Clamp32(static_cast<int64_t>(std::trunc(angle)));
    if (G_AirData.ias < 300 && wing < 30) {
        s.aoaSegment = 0;
        s.aoa = 0;
    }
}

int32_t AoaLiveRatio() {
    const int64_t da = FromFirstPoint(AIRSPEED);
    if (da == 0 || !std::isfinite(G_aoaSpeedNorm)) return 0;
    const float num = static_cast<float>(1024.0 * static_cast<double>(FromFirstPoint(WINGPRES)));
    const float quotient = num / (static_cast<float>(da) * G_aoaSpeedNorm);
    // A zero or vanishing divisor leaves no number: shown as 0, never converted.
    if (!std::isfinite(quotient)) return 0;
    return RoundClamp(static_cast<double>(quotient));
}

void InitAoa() {
    G_AoaState.aoa = 0;
    G_AoaState.aoaCapture = 0;
    MODULE_CFG& m = G_modules[MOD_AOA];
    const MODULE_CFG& air = G_modules[MOD_AIR];
    m.hwMode = OFFLINE;
    m.netState = -1;
    m.netMode = NET_OFF;
    if (m.present == 1) {
        if (air.netMode == NET_RCV) {
            m.hwMode = EXTERNAL;
            m.netState = 2;
        } else {
            m.hwMode = INTERNAL;
            m.netState = 0;
        }
        m.netMode = air.netMode;
    } else {
        G_instLimits[WINGPRES].ENABLE = 0;
        G_instLimits[WINGPRES].AUDIO = 0;
    }
    const INST_CAL& as = G_instCal[AIRSPEED];
    const int64_t span = static_cast<int64_t>(as.points[2].AD_VALUE) - as.points[0].AD_VALUE;
    G_aoaSpeedNorm = span != 0 ? 745.0f / static_cast<float>(span) : std::numeric_limits<float>::infinity();
    SysLog("INFO: AOA Installed:%d, AOA.QXC:%d, Sensor:%d, NetRecv:%d\n", static_cast<int>(m.hwMode),
           static_cast<int>(m.present), static_cast<int>(GetAnalogValue(WINGPRES)), m.netMode == NET_RCV ? 1 : 0);
}

// ---- cfg/AOA.QXC ----

namespace {
// AOA.QXC: the value of each key of ours a whole number, and all sixteen of
// them, as WriteAoaCal always writes them: a file with only some was cut short
// (or put together by hand in a way the unit never leaves it), and one with
// none is no AOA file. Keys of other versions are passed over.
int32_t CheckAoaCal(char* why, size_t whySize) {
    constexpr int kKeys = sizeof kAoaKeys / sizeof kAoaKeys[0];
    bool staged[kKeys] = {};
    for (int i = 0; i < G_cfgNumPairs && i < kCfgMaxPairs; ++i) {
        int k = 0;
        while (k < kKeys && strcasecmp(G_cfgKeys[i], kAoaKeys[k].name) != 0) ++k;
        if (k == kKeys) continue;
        staged[k] = true;
        long long v = 0;
        if (CfgPairCut(i, true)) {
            snprintf(why, whySize, "cut short");
            return G_cfgPairLine[i];
        }
        if (CfgWholeNumber(G_cfgValues[i], &v)) continue;
        snprintf(why, whySize, "%s is no number", G_cfgKeys[i]);
        return G_cfgPairLine[i];
    }
    int found = 0;
    for (bool s : staged) found += s ? 1 : 0;
    if (found == 0) {
        snprintf(why, whySize, "no AOA key");
        return G_cfgPairLine[0];
    }
    for (int k = 0; k < kKeys; ++k) {
        if (staged[k]) continue;
        snprintf(why, whySize, "%s missing", kAoaKeys[k].name);
        return CfgLineAfterPairs();
    }
    return 0;
}
}  // namespace

void ApplyAoaCal() {
    G_AoaCfg = {};
    for (int i = 0; i < G_cfgNumPairs && i < kCfgMaxPairs; ++i) {
        for (const AoaKey& k : kAoaKeys) {
            if (strcasecmp(G_cfgKeys[i], k.name) != 0) continue;
            errno = 0;
            G_AoaCfg.*k.field = Clamp32(strtol(G_cfgValues[i], nullptr, 10));
            break;
        }
    }
    G_instLimits[WINGPRES].ENABLE = G_AoaCfg.AOA_ENABLE;
    G_instLimits[WINGPRES].AUDIO = G_AoaCfg.AOA_AUDIO;
}

int32_t* AoaCfgWord(const char* key) {
    for (const AoaKey& k : kAoaKeys)
        if (strcasecmp(key, k.name) == 0) return &(G_AoaCfg.*k.field);
    return nullptr;
}

void LoadAoaCal() {
    const int read = readdatabyline(CFG_AOA, CFG_EXT_QXC);
    // A refused file is not applied and leaves the module as with no file.
    const bool whole = CfgReadWhole("AOA.QXC", CheckAoaCal);
    G_airFiles.aoaRefused = whole ? 0 : 1;
    if (!read || !whole) return;
    ApplyAoaCal();
    G_modules[MOD_AOA].present = 1;
}

bool WriteAoaCal() {
    ClearCfgPairs();
    int n = 0;
    for (const AoaKey& k : kAoaKeys) StageCfgPair(n++, k.name, "%d", static_cast<int>(G_AoaCfg.*k.field));
    const bool ok = writedatabyline(n, CFG_AOA, CFG_EXT_QXC) > 0;
    if (ok)
        ShowMessage(6, 320, 240, 32768, "Writing %s.%s ... DONE", "AOA", "QXC");
    else
        ShowMessage(2, 320, 240, 32768, "Writing %s.%s ... ERROR", "AOA", "QXC");
    return ok;
}

// ---- Calibration capture ----

void CaptureAoaCal(int32_t event) {
    AOA_STATE& s = G_AoaState;
    if (event == 2) {
        switch (s.aoaCapture) {
            case 0: s.aoaCapture = 1; break;
            case 1: s.aoaCapture = 2; break;
            case 2: s.aoaCapture = 3; break;
            case 3: s.aoaCapture = 4; break;
            case 4: s.aoaCapture = 6; break;
            case 6: s.aoaCapture = 1; break;
            default: break;
        }
        return;
    }
    if (event != 3) return;
    const int32_t step = s.aoaCapture;
    if (step == 6) {
        WriteAoaCal();
        s.aoaCapture = 0;
        G_menuPath = kMenuAoa;
        return;
    }
    if (step < 1 || step > 4) return;

    const int64_t dw = FromFirstPoint(WINGPRES), da = FromFirstPoint(AIRSPEED);
    const int32_t ratio = (G_aoaSpeedNorm == 0.0f || da == 0) ? 0 : PressureRatio(dw, da);
    AOA_CFG& c = G_AoaCfg;
    const AoaSet& set = SetInUse();
    const char* tag = "";
    switch (step) {
        case 1:
        case 2:
            if (step == 1) c.*set.Z = ratio;
            else c.*set.W = ratio;
            c.*set.P = Derived(c.*set.Z, c.*set.W, 12);
            c.*set.A = Derived(c.*set.Z, c.*set.W, 16);
            c.*set.K = Derived(c.*set.Z, c.*set.W, 31);
            tag = step == 1 ? "0L" : "AA";
            s.aoaCapture = step + 1;
            break;
        case 3:
            c.*set.A = ratio;
            tag = "AP";
            s.aoaCapture = 4;
            break;
        default:
            c.*set.P = ratio;
            tag = "PF";
            s.aoaCapture = 6;
            break;
    }
    const int32_t g = G_Ahrs.loadFactor;
    SysLog("AOACAL: %d%s:%d, IAS:%d, WP(a/d):%d, AS(a/d):%d, G:%d.%02d\n", static_cast<int>(s.aoaLanding), tag,
           static_cast<int>(ratio), static_cast<int>(RoundClamp(G_AirData.ias * 0.1)), static_cast<int>(Clamp32(dw)),
           static_cast<int>(Clamp32(da)), static_cast<int>(g / 100), static_cast<int>(g % 100));
}
