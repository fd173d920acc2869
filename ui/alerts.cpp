#include "ui/alerts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/clock.h"
#include "core/gpio.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/power_state.h"
#include "core/sounds.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "records/airdata.h"
#include "records/bio.h"
#include "records/discretes.h"
#include "records/engine_values.h"
#include "ui/toolkit_hooks.h"
#include "ui/softkeys.h"
#include "records/vpx_mirror.h"

ALERT G_alerts[kAlertSlots];
int32_t G_currentAlert = -1;

const char G_alertNames[kAlertSlots][kAlertNameSize] = {
    "ALTITUDE", "", "AOA", "AIRSPEED", "BAT VOLTS", "MAIN VOLTS", "OAT", "AUX VOLTS", "VERTSPEED", "FUEL_COMP",
    "RPM", "MANIFOLD", "FUEL PSI", "FUEL FLOW", "AMPS", "AMPS", "OIL PSI", "OIL TEMP", "CARB TEMP", "TANK 1",
    "TANK 2", "TANK 3", "TANK 4", "ELEV TRIM", "AIL_TRIM", "FLAP_ANG", "EGT 1", "EGT 2", "EGT 3", "EGT 4",
    "EGT 5", "EGT 6", "TIT 1", "TIT 2", "CHT 1", "CHT 2", "CHT 3", "CHT 4", "CHT 5", "CHT 6",
    "HORSEPOWER", "HOBBS", "TACH", "TODAY", "THRMCPL_TEMP", "CLOCK", "FLIGHT_TIME", "COOLENT", "INPUT 1", "INPUT 2",
    "INPUT 3", "FUEL CHECK", "AHRS_PITCH", "AHRS_ROLL", "AHRS_HEADING", "AHRS_SLIP", "AHRS_GMETER", "AHRS_STATUS",
    "GPS_LAT_UPR", "GPS_LAT_LWR", "GPS_LON_UPR", "GPS_LON_LWR", "GPS_GNDSPD", "GPS_TRACK_T", "GPS_TRACK_M", "BARO",
    "AOA_PSI", "CO LEVEL", "SPARE", "VP-X FLAPS", "VP-X STARTER", "VP-X EFIS", "VP-X FIELD_PRI", "VP-X 5A-1",
    "VP-X 5A-2", "VP-X 5A-3", "VP-X 5A-4", "VP-X 5A-5", "VP-X 5A-6", "VP-X 5A-7", "VP-X 5A-8", "VP-X 5A-9",
    "VP-X 5A-10", "VP-X 5A-11", "VP-X 5A-12", "VP-X 5A-13", "VP-X 10A-1", "VP-X 10A-2", "VP-X 10A-3", "VP-X 10A-4",
    "VP-X 10A-5", "VP-X 10A-6", "VP-X 15A-1", "VP-X 15A-2", "VP-X 15A-3", "VP-X 3A-1", "VP-X 2A-1", "VP-X 2A-2",
    "VP-X ROLL_TRIM", "VP-X PITCH_TRIM", "VP-X",
};

namespace {

enum : int32_t {
    kSlotAoa = 2,
    kSlotInput1 = 48,
    kSlotFuelCheck = 51,
    kSlotCo = 67,
    kSlotVpxFirst = 69,
    kSlotVpxLast = 99,
    kSlotVpx = 100,
};
constexpr int32_t kAlertOutputPin = 181;
constexpr uint32_t kOnset1s = 0x8000;
constexpr uint32_t kOnset30s = 983040;
constexpr uint32_t kSoundGap = 65536;       // 2 s between any two sounds
constexpr uint32_t kRepeat = 983040;        // 30 s between repeats of one alert
constexpr uint32_t kAoaRepeat = 0x8000;     // 1 s
constexpr int32_t kRpmAudio2 = 14999;       // tenths of RPM: audio 2 sounds above
constexpr int32_t kAirspeed40kt = 400;      // tenths of a knot

// Sound ids of the instrument slots 0..47 (0: evaluated, never sounds).
constexpr int8_t kInstSounds[INST_COUNT] = {
    0, 0, 2, 0, 13, 13, 0, 13, 0, 6,   // 0..9
    14, 0, 7, 0, 1, 1, 10, 11, 0, 8,   // 10..19
    8, 8, 8, 0, 0, 14, 5, 5, 5, 5,     // 20..29
    5, 5, 0, 0, 4, 4, 4, 4, 4, 4,      // 30..39
    0, 0, 0, 0, 0, 0, 0, 0,            // 40..47
};

// The alert scan state: next slot, a sound started, tick of the last decision.
struct ALERT_SCAN {
    int32_t next;
    int32_t soundStarted;
    uint32_t tick;
};
ALERT_SCAN g_scan;

uint32_t NowNonZero() {
    uint32_t now = GetNowTicks();
    return now == 0 ? 1 : now;
}

bool IsInstrumentSlot(int32_t slot) { return slot >= 0 && slot < INST_COUNT; }

int32_t InputSound(int32_t usage) {
    switch (usage) {
        case INPUT_GENERIC:
        case INPUT_TANK_TRANSFER:
        case INPUT_FLAPS: return kSoundBeep;
        case INPUT_CANOPY: return 3;
        case INPUT_GEAR: return 18;
        default: return 0;
    }
}

// The audio value a slot returns to when its condition ends on its own.
int32_t ConfiguredAudio(int32_t slot) {
    if (IsInstrumentSlot(slot)) return G_instLimits[slot].AUDIO;
    if (slot == kSlotFuelCheck) return G_instLimits[FUEL_COMP].AUDIO;
    return 0;
}

void RebuildSoftkeys() {
    UpdateSoftkeys();
    G_softkeyRefresh = 1;
}

bool EngineRuns() { return G_engineRunCount > 4; }

bool Eligible(int32_t slot, const ALERT& a) {
    // A slot without a sound is evaluated (and shown while raised) but never
    // becomes the sounding alert: a sound 0 would only be refused as a bad id
    // while the alert output came on with nothing to hear.
    if (a.sound == 0) return false;
    const bool fast = EngineRuns() || AirDataIas() > kAirspeed40kt;
    switch (slot) {
        case kSlotAoa: return false;
        case BATVOLTS: return G_powerState == POWER_BAT_LOW && fast && a.audio == 1;
        case VOLTS:
        case BACKVOLTS: return fast && a.audio == 1;
        case RPM: return a.audio == 1;
        default: break;
    }
    if ((slot >= kSlotInput1 && slot < kSlotInput1 + kInputCount) || slot == kSlotCo ||
        (slot >= kSlotVpxFirst && slot <= kSlotVpx))
        return a.audio > 0;
    return EngineRuns() && (a.audio == 1 || (a.audio == 2 && G_instValue[RPM].value > kRpmAudio2));
}

bool SoundDue(const ALERT& a, uint32_t now, uint32_t repeat) {
    return a.soundTick == 0 || now - a.soundTick > repeat;
}

// ---- conditions ----

void CheckGeneric(int32_t inst) {
    const int32_t v = G_instValue[inst].value;
    const INST_LIMITS& l = G_instLimits[inst];
    if (v >= l.RED_HIGH) StartAlert(inst, kOnset1s);
    else if (v > l.YELLOW_LOW && v < l.YELLOW_HIGH) ClearAlert(inst, l.AUDIO);
    else if (v < l.RED_LOW && l.RED_LOW > l.MIN) StartAlert(inst, kOnset1s);
}

void CheckRpm() {
    const int32_t v = G_instValue[RPM].value;
    const INST_LIMITS& l = G_instLimits[RPM];
    if (v >= l.RED_HIGH) StartAlert(RPM, kOnset1s);
    else if ((v > l.YELLOW_LOW && v < l.YELLOW_HIGH) || v < l.RED_LOW) ClearAlert(RPM, l.AUDIO);
}

void CheckTank(int32_t inst) {
    const int32_t v = G_instValue[inst].value;
    const INST_LIMITS& l = G_instLimits[inst];
    if (v <= l.RED_LOW) StartAlert(inst, kOnset30s);
    else if (v > l.YELLOW_LOW) ClearAlert(inst, l.AUDIO);
}

void CheckFuelComputer() {
    const INST_LIMITS& l = G_instLimits[FUEL_COMP];
    if (G_instValue[FUEL_COMP].value <= l.RED_LOW) StartAlert(FUEL_COMP, kOnset30s);
    else if (G_instValue[FUEL_COMP].auxValue > l.YELLOW_LOW) ClearAlert(FUEL_COMP, l.AUDIO);
}

void CheckFlaps() {
    if (G_instLimits[AIRSPEED].AUDIO == 0) return;
    // Without valid air data there is no speed to compare.
    if (G_instValue[FLAP_ANG].value > 300 && AirDataValid() && G_AirData.ias >= G_instLimits[AIRSPEED].YELLOW_LOW)
        StartAlert(FLAP_ANG, kOnset1s);
    else
        ClearAlert(FLAP_ANG, G_instLimits[AIRSPEED].AUDIO);
}

void CheckAoa() {
    // No alert while a calibration point is being captured; LANDING_OVERRIDE
    // is a wing pressure (tenths of psf), so the pressure is what it limits.
    bool present = G_NVRam.aoaGaugeOn != 0 && G_AoaState.aoaSegment > 21 && G_AoaState.aoaCapture == 0 &&
                   AirDataValid() && G_AirData.wingPres > G_AoaCfg.LANDING_OVERRIDE;
    if (present && G_AoaCfg.AOA_AUDIO != 0) {
        G_alerts[kSlotAoa].raised = 1;
        return;
    }
    ClearAlert(kSlotAoa, G_instLimits[kSlotAoa].AUDIO);
}

void CheckInput(int32_t slot) {
    const int32_t k = slot - kSlotInput1;
    const INPUT_CFG& in = G_inputs[k];
    ALERT& a = G_alerts[slot];
    const bool on = (G_inputBits >> k) & 1;
    const bool longEnough = on && (in.timeout == 0 || in.onTime >= in.timeout);
    const bool air = AirDataValid();  // the speed conditions need valid air data
    const int32_t ias = G_AirData.ias;
    const int32_t yellowLow = G_instLimits[AIRSPEED].YELLOW_LOW;
    if (in.audio == 0 || in.usage == INPUT_NONE || in.usage == INPUT_BUTTON_1 || in.usage == INPUT_BUTTON_5) {
        a.audio = 0;
        a.raised = 0;
        return;
    }
    switch (in.usage) {
        case INPUT_TANK_TRANSFER: {
            if (!on) {
                ClearAlert(slot, in.audio);
            } else if (longEnough) {
                StartAlert(slot, kOnset1s);
            } else if (k < 2) {
                const int32_t tank = k == 0 ? TANK_3 : TANK_4;
                if (G_instValue[tank].value <= G_instLimits[tank].RED_LOW) StartAlert(slot, kOnset1s);
                else ClearAlert(slot, in.audio);
            }
            break;
        }
        case INPUT_CANOPY:
            if (longEnough) {
                if (in.audio == 2 && G_instValue[RPM].value <= kRpmAudio2) ClearAlert(slot, in.audio);
                else StartAlert(slot, kOnset1s);
            } else {
                ClearAlert(slot, in.audio);
            }
            break;
        case INPUT_FLAPS:
            if (longEnough && air && ias >= yellowLow) StartAlert(slot, kOnset1s);
            else ClearAlert(slot, in.audio);
            break;
        case INPUT_GEAR: {
            const bool offLongEnough = !on && (in.timeout == 0 || in.onTime >= in.timeout);
            const bool inRange = air && ias > 10 * G_airDataScale.vs0 && ias < 10 * G_airDataScale.vfe;
            if (G_modules[MOD_AIR].hwMode != OFFLINE && offLongEnough && inRange) StartAlert(slot, kOnset1s);
            else ClearAlert(slot, in.audio);
            break;
        }
        default:  // generic, and any usage above 7
            if (longEnough) StartAlert(slot, kOnset1s);
            else ClearAlert(slot, in.audio);
            break;
    }
}

void CheckFuelTanks() {
    int32_t sum = 0;
    int32_t tolerance = G_instLimits[FUEL_COMP].SHIFT_ADJ;
    for (int32_t t = TANK_1; t <= TANK_4; ++t) {
        if (G_instLimits[t].ENABLE == 0) continue;
        sum += G_instValue[t].value;
        if (G_instValue[t].auxValue == 1) tolerance += std::abs(G_instLimits[t].MAX - G_instValue[t].value);
    }
    if (std::abs(sum - G_instValue[FUEL_COMP].value) > tolerance) StartAlert(kSlotFuelCheck, kOnset30s);
    else ClearAlert(kSlotFuelCheck, G_instLimits[FUEL_COMP].AUDIO);
}

void CheckCo() {
    constexpr uint8_t kCoAlarm = kBioAlarmCoNormal | kBioAlarmCo;  // an alarm of a sensor that works
    if (G_bioPresent != 0 && (G_Bio.bioAlarms & kCoAlarm) == kCoAlarm) StartAlert(kSlotCo, kOnset1s);
    else ClearAlert(kSlotCo, G_bioPresent);
}

void CheckVpx() {
    if (G_modules[MOD_VPX].hwMode == OFFLINE) return;
    const bool offline = G_Vpx.status.totalCurrent == 0;
    for (int32_t slot = kSlotVpxFirst; slot <= kSlotVpxLast; ++slot) {
        if (!offline && VPX_CircuitStatus(slot - kSlotVpxFirst, nullptr) != 0) StartAlert(slot, kOnset1s);
        else ClearAlert(slot, 1);
    }
    if (offline) StartAlert(kSlotVpx, kOnset1s);
    else ClearAlert(kSlotVpx, 1);
}

// The label a slot shows on softkey 1 and in its log lines.
const char* SlotLabel(int32_t slot) {
    if (slot >= kSlotInput1 && slot < kSlotInput1 + kInputCount) return G_inputs[slot - kSlotInput1].label;
    if (slot >= kSlotVpxFirst && slot <= kSlotVpxLast) {
        const char* label = "";
        VPX_CircuitStatus(slot - kSlotVpxFirst, &label);
        return label;
    }
    if (slot == kSlotVpx) return "VP-X";
    return G_alertNames[slot];
}

}  // namespace

void ResetAlertState() {
    for (ALERT& a : G_alerts) a = ALERT{};
    G_currentAlert = -1;
    g_scan = ALERT_SCAN{};
}

void InitAlerts() {
    bool used[kSoundCount + 1] = {};
    for (int32_t slot = 0; slot < kAlertSlots; ++slot) {
        ALERT& a = G_alerts[slot];
        a = ALERT{};
        if (IsInstrumentSlot(slot)) {
            const INST_LIMITS& l = G_instLimits[slot];
            if (l.ENABLE != 0 && l.AUDIO > 0) {
                a.audio = l.AUDIO;
                a.sound = kInstSounds[slot];
            }
        } else if (slot >= kSlotInput1 && slot < kSlotInput1 + kInputCount) {
            const INPUT_CFG& in = G_inputs[slot - kSlotInput1];
            if (in.audio > 0) {
                a.audio = in.audio;
                a.sound = InputSound(in.usage);
                if (in.usage == INPUT_NONE) a.audio = 0;
            }
        } else if (slot == kSlotFuelCheck) {
            if (G_instLimits[FUEL_COMP].AUDIO > 0) {
                a.audio = G_instLimits[FUEL_COMP].AUDIO;
                a.sound = 6;
            }
        } else if (slot == kSlotCo) {
            a.audio = G_bioPresent;
            a.sound = kSoundBeep;
        } else if (slot >= kSlotVpxFirst) {
            a.audio = 1;
            a.sound = kSoundBeep;
        }
        if (a.sound > 0 && a.sound <= kSoundCount) used[a.sound] = true;
    }
    static constexpr int32_t kAlwaysLoaded[] = {14, 15, 16, 17, 19, 20};
    for (int32_t id : kAlwaysLoaded) used[id] = true;
    G_currentAlert = -1;
    g_scan = ALERT_SCAN{};
    for (int32_t id = 1; id <= kSoundCount; ++id)
        if (used[id]) FindSoundFile(id);
    PlaySound(kSoundBeep);
    SetGpio(kAlertOutputPin, 0);
}

void ClearAlertSlot(int32_t slot) {
    if (slot < 0 || slot >= kAlertSlots) return;
    ALERT& a = G_alerts[slot];
    a.raised = 0;
    a.audio = 0;
    a.onsetTick = 0;
    a.soundTick = 0;
}

void ArmAlert(int32_t slot, int32_t value, int32_t sound) {
    if (slot < 0 || slot >= kAlertSlots) return;
    G_alerts[slot].audio = value;
    G_alerts[slot].sound = sound;
}

void StartAlert(int32_t slot, uint32_t delay) {
    ALERT& a = G_alerts[slot];
    if (a.raised) return;
    const uint32_t now = NowNonZero();
    if (a.onsetTick == 0) a.onsetTick = now;
    if (now - a.onsetTick > delay) {
        a.raised = 1;
        a.onsetTick = 0;
    }
}

void ClearAlert(int32_t slot, int32_t value) {
    if (slot == G_currentAlert) {
        AckAlert(1);
        return;
    }
    ALERT& a = G_alerts[slot];
    a.audio = value;
    a.raised = 0;
    a.onsetTick = 0;
}

void CheckAlerts() {
    for (int32_t slot = 0; slot < kAlertSlots; ++slot) {
        if (IsInstrumentSlot(slot)) {
            const INST_LIMITS& l = G_instLimits[slot];
            if (l.ENABLE == 0 || l.AUDIO == 0) continue;
            switch (slot) {
                case BATVOLTS: case VOLTS: case BACKVOLTS: case MANIFOLD: case FUEL_PSI: case FUEL_FLOW:
                case AMPS_SHUNT: case AMPS_HALL: case OIL_PSI: case OIL_TEMP: case CARB_TEMP: case COOL_TEMP:
                    CheckGeneric(slot);
                    break;
                case RPM: CheckRpm(); break;
                case TANK_1: case TANK_2: case TANK_3: case TANK_4: CheckTank(slot); break;
                case FUEL_COMP: CheckFuelComputer(); break;
                case FLAP_ANG: CheckFlaps(); break;
                case kSlotAoa: CheckAoa(); break;
                default:
                    if (slot >= EGT_1 && slot <= CHT_6) CheckGeneric(slot);
                    break;
            }
            continue;
        }
        if (slot >= kSlotInput1 && slot < kSlotInput1 + kInputCount) CheckInput(slot);
    }
    CheckFuelTanks();
    CheckCo();
    CheckVpx();
}

void UpdateAlerts() {
    CheckAlerts();
    if (g_scan.next > kAlertSlots - 1) g_scan.next = 0;
    const uint32_t now = GetNowTicks();
    if (g_scan.soundStarted) {
        if (now - g_scan.tick > kSoundGap) {
            g_scan.soundStarted = 0;
            g_scan.tick = now;
        }
        return;
    }
    ALERT& aoa = G_alerts[kSlotAoa];
    if (aoa.raised && aoa.audio == 1 && SoundDue(aoa, now, kAoaRepeat)) {
        SoundAlert(kSlotAoa);
        g_scan.soundStarted = 1;
    } else {
        for (; g_scan.next < kAlertSlots; ++g_scan.next) {
            const int32_t slot = g_scan.next;
            const ALERT& a = G_alerts[slot];
            if (!a.raised || !Eligible(slot, a) || !SoundDue(a, now, kRepeat)) continue;
            SoundAlert(slot);
            g_scan.soundStarted = 1;
            ++g_scan.next;
            break;
        }
    }
    g_scan.tick = now;
}

void SoundAlert(int32_t slot) {
    ALERT& a = G_alerts[slot];
    a.soundTick = NowNonZero();
    G_currentAlert = slot;
    if (a.played == 0) {
        const char* sound = a.sound >= 0 && a.sound <= kSoundCount ? G_soundNames[a.sound] : "NONE";
        if (slot >= kSlotVpxFirst)
            SysLog("ALERT: VP-X %s -- Playing %s, Vol:%d @%s\n", SlotLabel(slot < kSlotVpx ? slot : kSlotVpx), sound,
                   static_cast<int>(G_NVRam.masterVolume), GetTimeString(4));
        else
            SysLog("ALERT: %s -- Playing %s, Vol:%d @%s\n", G_alertNames[slot], sound,
                   static_cast<int>(G_NVRam.masterVolume), GetTimeString(4));
    }
    a.played++;
    PlaySound(a.sound);
    RebuildSoftkeys();
    SetGpio(kAlertOutputPin, 1);
}

void AckAlert(int32_t kind) {
    const int32_t slot = G_currentAlert;
    if ((kind == 1 || kind == 2) && slot >= 0 && slot < kAlertSlots) {
        ALERT& a = G_alerts[slot];
        a.raised = 0;
        a.audio = kind == 1 ? ConfiguredAudio(slot) : 0;
        a.onsetTick = 0;
        a.soundTick = 0;
        SetGpio(kAlertOutputPin, 0);
        if (a.played != 0 && kind == 1) SysLog("ALERT: %s Cleared On Its Own @%s\n", G_alertNames[slot], GetTimeString(4));
        if (a.played != 0 && kind == 2)
            SysLog("ALERT: %s Acknowledged By User @%s\n", G_alertNames[slot], GetTimeString(4));
        a.played = 0;
        G_currentAlert = -1;
    }
    RebuildSoftkeys();
}

void SetAlertLabel() {
    const int32_t slot = G_currentAlert;
    if (slot < 0 || slot >= kAlertSlots) return;
    FormatSoftkeyLabel(1, "%.16s", SlotLabel(slot));
}
