// SYSTEM configuration and calibration keys, and the names of the AHRS models.
#include "attitude/syscfg.h"

#include <strings.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "attitude/ahrs_drivers.h"
#include "attitude/airdata_sampling.h"
#include "core/cfgfile.h"
#include "core/datastore.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "devices/navdata.h"
#include "devices/serial.h"
#include "engine/calibration.h"
#include "engine/engine.h"
#include "panel/discrete.h"
#include "ui/messages.h"

namespace {

constexpr int32_t kSysFile = CFG_SYSTEM;
constexpr size_t kLabelSize = sizeof(INPUT_CFG::label);

// Gives the first byte of a source's entry, entries lying 4 bytes apart. The GPSNAV keys are INT8,
// so loading and storing touch that one byte.
void* NavPortByte(int source) {
    return reinterpret_cast<uint8_t*>(&G_Nav) + offsetof(NAV_DATA, srcPort) + 4 * source;
}

}  // namespace

int32_t G_adminCode = kAdminCodeDefault;

// The order follows the model numbers in the switch of DeriveModuleRoles. Model 3 has a name here
// but no case there, so an internal AHRS set to it becomes model 0.
const char* const G_ahrsTypeNames[kAhrsNameCount] = {"58211 XBOW AHRS", "DYNON AHRS", "58212 XBOW AHRS",
                                                      "SBG AHRS",        "LEVIL AHRS", "58210 QXS AHRS"};

// The order of the lines of SYSTEM.QXD.
const CFG_KEY_DESC G_systemKeys[kSystemKeyCount] = {
    {"SYSTEM_TYPE", CFG_TYPE_INT8, 2, &G_NVRam.systemType, kSysFile},
    {"AP_PITCH_MODE", CFG_TYPE_INT8, 2, &G_NVRam.apPitchMode, kSysFile},
    {"EFIS_INSTALLED", CFG_TYPE_INT32, 4, &G_modules[MOD_AHRS].hwMode, kSysFile},
    {"AHRS_TYPE", CFG_TYPE_INT32, 4, &G_AhrsModel, kSysFile},
    {"NET_AHRS_MODE", CFG_TYPE_INT32, 4, &G_modules[MOD_AHRS].netMode, kSysFile},
    {"ENGINE_INSTALLED", CFG_TYPE_INT32, 4, &G_modules[MOD_ENG].hwMode, kSysFile},
    {"NET_ENG_MODE", CFG_TYPE_INT32, 4, &G_modules[MOD_ENG].netMode, kSysFile},
    {"AIR_INSTALLED", CFG_TYPE_INT32, 4, &G_modules[MOD_AIR].hwMode, kSysFile},
    {"NET_AIR_MODE", CFG_TYPE_INT32, 4, &G_modules[MOD_AIR].netMode, kSysFile},
    {"NET_WX_MODE", CFG_TYPE_INT32, 4, &G_modules[MOD_WX].hwMode, kSysFile},
    {"NET_ENABLE", CFG_TYPE_INT32, 4, &G_NetLinkOn, kSysFile},
    {"NET_IP_ADR", CFG_TYPE_INT32, 1, &G_netAddr.ownUnit, kSysFile},
    {"NET_IP_ADR_LOCAL", CFG_TYPE_INT32, 4, &G_netAddr.ownUnit, kSysFile},
    {"NET_IP_ADR_OTHER", CFG_TYPE_INT32, 4, &G_netAddr.srcUnit, kSysFile},
    {"SERIAL1_FUNC", CFG_TYPE_INT32, 4, &G_Serial[1].func, kSysFile},
    {"SERIAL1_BAUD", CFG_TYPE_INT32, 4, &G_Serial[1].baud, kSysFile},
    {"SERIAL2_FUNC", CFG_TYPE_INT32, 4, &G_Serial[2].func, kSysFile},
    {"SERIAL2_BAUD", CFG_TYPE_INT32, 4, &G_Serial[2].baud, kSysFile},
    {"SERIAL3_FUNC", CFG_TYPE_INT32, 4, &G_Serial[3].func, kSysFile},
    {"SERIAL3_BAUD", CFG_TYPE_INT32, 4, &G_Serial[3].baud, kSysFile},
    {"SERIAL4_FUNC", CFG_TYPE_INT32, 4, &G_Serial[4].func, kSysFile},
    {"SERIAL4_BAUD", CFG_TYPE_INT32, 4, &G_Serial[4].baud, kSysFile},
    {"GPSNAV1_PORT", CFG_TYPE_INT8, 2, NavPortByte(0), kSysFile},
    {"GPSNAV2_PORT", CFG_TYPE_INT8, 2, NavPortByte(1), kSysFile},
    {"GPSNAV3_PORT", CFG_TYPE_INT8, 2, NavPortByte(2), kSysFile},
    {"LOG_ENABLE", CFG_TYPE_INT32, 4, &G_logInterval, kSysFile},
    {"BARO_UNITS", CFG_TYPE_SPECIAL, 1, &G_instLimits[ALTITUDE].UNITS, kSysFile},
    {"INPUT_USAGE_1", CFG_TYPE_INT32, 4, &G_inputs[0].usage, kSysFile},
    {"INPUT_USAGE_2", CFG_TYPE_INT32, 4, &G_inputs[1].usage, kSysFile},
    {"INPUT_USAGE_3", CFG_TYPE_INT32, 4, &G_inputs[2].usage, kSysFile},
    {"INPUT_LOGIC_1", CFG_TYPE_INT32, 4, &G_inputs[0].logic, kSysFile},
    {"INPUT_LOGIC_2", CFG_TYPE_INT32, 4, &G_inputs[1].logic, kSysFile},
    {"INPUT_LOGIC_3", CFG_TYPE_INT32, 4, &G_inputs[2].logic, kSysFile},
    {"INPUT_TIMEOUT_1", CFG_TYPE_SPECIAL, 4, &G_inputs[0].timeout, kSysFile},
    {"INPUT_TIMEOUT_2", CFG_TYPE_SPECIAL, 4, &G_inputs[1].timeout, kSysFile},
    {"INPUT_TIMEOUT_3", CFG_TYPE_SPECIAL, 4, &G_inputs[2].timeout, kSysFile},
    {"INPUT_AUDIO_1", CFG_TYPE_INT32, 4, &G_inputs[0].audio, kSysFile},
    {"INPUT_AUDIO_2", CFG_TYPE_INT32, 4, &G_inputs[1].audio, kSysFile},
    {"INPUT_AUDIO_3", CFG_TYPE_INT32, 4, &G_inputs[2].audio, kSysFile},
    {"INPUT_1", CFG_TYPE_SPECIAL, 1, G_inputs[0].label, kSysFile},
    {"INPUT_2", CFG_TYPE_SPECIAL, 1, G_inputs[1].label, kSysFile},
    {"INPUT_3", CFG_TYPE_SPECIAL, 1, G_inputs[2].label, kSysFile},
    {"INPUT_LABEL_1", CFG_TYPE_SPECIAL, 4, G_inputs[0].label, kSysFile},
    {"INPUT_LABEL_2", CFG_TYPE_SPECIAL, 4, G_inputs[1].label, kSysFile},
    {"INPUT_LABEL_3", CFG_TYPE_SPECIAL, 4, G_inputs[2].label, kSysFile},
    {"VPX_INSTALLED", CFG_TYPE_INT32, 4, &G_modules[MOD_VPX].hwMode, 0},
    {"ADMIN_CODE", CFG_TYPE_INT32, 4, &G_adminCode, kSysFile},
    {"", 0, 0, nullptr, 0},
};

namespace {

// The three voltage instruments whose limits live in SYSTEM.QXD.
constexpr int32_t kVoltInsts[] = {BATVOLTS, VOLTS, BACKVOLTS};
// Runs in step with kLimitMembers: index f must mean the same field in both, because reading and
// writing the file pair them by position.
constexpr const char* kLimitFields[14] = {
    "MAX",        "RED_HIGH",   "YELLOW_HIGH", "YELLOW_LOW", "RED_LOW", "MIN",        "SHIFT_ADJ",
    "SCALE_FCTR", "SCALE_APPLY", "UNITS",      "ENABLE",     "AUDIO",   "GAUGE_TYPE", "PART_NUM",
};
// Positions in the two field arrays, which the GREEN_HIGH and GREEN_LOW keys are stored under.
constexpr int kYellowHigh = 2, kYellowLow = 3;

// A decimal value held to the int32 range.
int32_t ParseValue(const char* text) {
    // Text without a leading number gives 0, and anything after the digits is ignored: "12abc"
    // gives 12. strtoll saturates on overflow, so the clamp below still sees the right sign.
    const long long v = std::strtoll(text, nullptr, 10);
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v));
}

const char* SkipBlanks(const char* text) {
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n' || *text == '\v' || *text == '\f')
        ++text;
    return text;
}

// The width comes from the type, not from the size column, and the value is sign-extended: an INT8
// byte 0xFF is staged as -1. memcpy is used because the targets are of different types behind a
// void pointer.
int32_t LoadTarget(const CFG_KEY_DESC& d) {
    switch (d.type) {
        case CFG_TYPE_INT16: {
            int16_t v;
            std::memcpy(&v, d.target, sizeof v);
            return v;
        }
        case CFG_TYPE_INT8: {
            int8_t v;
            std::memcpy(&v, d.target, sizeof v);
            return v;
        }
        default: {
            int32_t v;
            std::memcpy(&v, d.target, sizeof v);
            return v;
        }
    }
}

void StoreTarget(const CFG_KEY_DESC& d, int32_t value) {
    // Must agree with LoadTarget, again by type: SYSTEM_TYPE has size 2 but is one byte wide, and
    // writing more would overrun its neighbour. A value too wide loses its high bytes, so 300
    // stored as INT8 becomes 44.
    const size_t width = d.type == CFG_TYPE_INT16 ? 2 : d.type == CFG_TYPE_INT8 ? 1 : 4;
    std::memcpy(d.target, &value, width);  // the low bytes: little-endian
}

// INPUT_n and INPUT_LABEL_n share the prefix and the SPECIAL type and hold text. INPUT_TIMEOUT_n
// has both as well but holds an integer, so it is excluded by name; the usage, logic and audio
// keys drop out by type.
bool IsLabelKey(const CFG_KEY_DESC& d) { return std::strncmp(d.name, "INPUT_", 6) == 0 && d.type == CFG_TYPE_SPECIAL &&
                                               std::strncmp(d.name, "INPUT_TIMEOUT_", 14) != 0; }

// A label keeps at most 31 characters so that it stays terminated.
void StoreLabel(char* label, const char* value) {
    // Leading blanks are dropped and trailing ones kept. A value that is all blanks clears the
    // label.
    const char* text = SkipBlanks(value);
    const size_t n = strnlen(text, kLabelSize - 1);
    memcpy(label, text, n);
    label[n] = '\0';
}

// Stores one pair from the file in the variable its key names. Keys match without regard to case,
// and an unknown key is ignored, which is how the voltage limit pairs pass through here to be
// picked up by ApplyVoltageLimits.
void ApplySystemPair(const char* key, const char* value) {
    const CFG_KEY_DESC* d = nullptr;
    for (const CFG_KEY_DESC& k : G_systemKeys) {
        // Size 0 marks the closing entry; without this test an empty key would match its empty
        // name and lead to a null target.
        if (k.size != 0 && strcasecmp(k.name, key) == 0) {
            d = &k;
            break;
        }
    }
    if (d == nullptr) return;
    switch (d->type) {
        case CFG_TYPE_INT32:
        case CFG_TYPE_INT16:
        case CFG_TYPE_INT8:
            StoreTarget(*d, ParseValue(value));
            break;
        case CFG_TYPE_STRING: {
            // No key of the table has this type; a string target is a label-sized field.
            char* text = static_cast<char*>(d->target);
            StoreLabel(text, value);
            size_t n = std::strlen(text);
            while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t' || text[n - 1] == '\r' || text[n - 1] == '\n'))
                text[--n] = '\0';
            break;
        }
        case CFG_TYPE_SPECIAL:
            if (std::strcmp(d->name, "BARO_UNITS") == 0) {
                const char* v = SkipBlanks(value);
                // Only the first nonblank character counts, and the bit is only ever set here:
                // other values leave UNITS unchanged.
                if (*v == 'M' || *v == '1') G_instLimits[ALTITUDE].UNITS |= 0x2;  // millibars
            } else if (IsLabelKey(*d)) {
                StoreLabel(static_cast<char*>(d->target), value);
            } else {
                StoreTarget(*d, ParseValue(value));  // INPUT_TIMEOUT_n
            }
            break;
        default:
            break;
    }
}

constexpr int32_t INST_LIMITS::*kLimitMembers[14] = {
    &INST_LIMITS::MAX,        &INST_LIMITS::RED_HIGH,    &INST_LIMITS::YELLOW_HIGH, &INST_LIMITS::YELLOW_LOW,
    &INST_LIMITS::RED_LOW,    &INST_LIMITS::MIN,         &INST_LIMITS::SHIFT_ADJ,   &INST_LIMITS::SCALE_FCTR,
    &INST_LIMITS::SCALE_APPLY, &INST_LIMITS::UNITS,      &INST_LIMITS::ENABLE,      &INST_LIMITS::AUDIO,
    &INST_LIMITS::GAUGE_TYPE, &INST_LIMITS::PART_NUM,
};

// The reference is to the live limits, so ApplyVoltageLimits writes and StageSystemKeys reads
// through the same mapping.
int32_t* LimitField(int32_t inst, int field) { return &(G_instLimits[inst].*kLimitMembers[field]); }

// The first staged pair whose key is exactly "INST.FIELD".
const char* FindInstValue(int32_t inst, const char* field) {
    char key[kCfgTextSize];
    // The comparison below is case-sensitive, unlike the one in ApplySystemPair, so a limit key
    // must be spelled exactly as StageSystemKeys writes it.
    snprintf(key, sizeof key, "%s.%s", G_instKeys[inst], field);
    for (int i = 0; i < G_cfgNumPairs; ++i)
        if (std::strcmp(G_cfgKeys[i], key) == 0) return G_cfgValues[i];
    return nullptr;
}

void ApplyVoltageLimits() {
    for (int32_t inst : kVoltInsts) {
        // Cleared first because StageSystemKeys leaves zero limits out of the file: a key that is
        // absent must read back as 0, not as the old value.
        for (int f = 0; f < 14; ++f) *LimitField(inst, f) = 0;
        for (int f = 0; f < 14; ++f)
            if (const char* v = FindInstValue(inst, kLimitFields[f])) *LimitField(inst, f) = ParseValue(v);
        // The GREEN keys are alternative names for the yellow limits. Being applied after the
        // loop, they win when a file holds both.
        if (const char* v = FindInstValue(inst, "GREEN_HIGH")) *LimitField(inst, kYellowHigh) = ParseValue(v);
        if (const char* v = FindInstValue(inst, "GREEN_LOW")) *LimitField(inst, kYellowLow) = ParseValue(v);
    }
}

bool Message(bool ok, const char* ext) {
    if (ok)
        ShowMessage(6, 320, 240, 32768, "Writing %s.%s ... DONE", "SYSTEM", ext);
    else
        ShowMessage(2, 320, 240, 32768, "Writing %s.%s ... ERROR", "SYSTEM", ext);
    return ok;
}

// The module roles from the loaded modes and the system mode, and the sockets.
void OpenModuleSocket(int32_t id) {
    // The port number is logged only when the open call reports success, so the log line lists the
    // sockets that came up.
    if (NetOpenModuleSocket(id)) SysLog("%d ", static_cast<int>(G_modules[id].port));
}

// Settles hwMode, netMode and netState for every module, changing them in place. The corrected
// modes are the same variables the key table points at, so a later WriteSystemCfg saves them in
// place of what the file held.
void DeriveModuleRoles() {
    const bool playback = G_NVRam.systemMode == SYSMODE_PLAYBACK;
    SysLog("NET: Open Sockets... ");
    for (int32_t id = 0; id < MODULE_COUNT; ++id) {
        MODULE_CFG& m = G_modules[id];
        if (id == MOD_AIR || id == MOD_ENG) {
            m.present = 1;
            // Playback is tested before the hardware mode, so that even a module configured
            // OFFLINE receives from the net and gets its socket.
            if (playback) {
                m.netMode = NET_RCV;
                m.netState = 2;
            } else if (m.hwMode == OFFLINE) {
                m.netMode = NET_OFF;
                // For these two modules netState is -1 when off, 0 for local hardware, 1 for
                // external without receiving and 2 for receiving from the net.
                m.netState = -1;
                // Leaves before the socket call at the end of this branch, so an offline module
                // opens none.
                continue;
            } else if (m.hwMode == EXTERNAL) {
                m.netState = m.netMode == NET_RCV ? 2 : 1;
            } else if (m.hwMode == INTERNAL) {
                // Local hardware and receiving from the net contradict each other; receiving wins
                // and the module becomes EXTERNAL.
                if (m.netMode == NET_RCV) {
                    m.hwMode = EXTERNAL;
                    m.netState = 2;
                } else {
                    m.netState = 0;
                }
            } else {
                // A hardware mode that is none of the three known values is treated as INTERNAL.
                m.hwMode = INTERNAL;
                m.netState = 0;
            }
            OpenModuleSocket(id);
        } else if (id == MOD_AHRS) {
            if (playback) {
                m.netMode = NET_RCV;
            } else if (m.hwMode == OFFLINE) {
                m.netMode = NET_OFF;
            } else if (m.hwMode != EXTERNAL) {
                // Here an unknown hardware mode and INTERNAL share one path: receiving makes the
                // AHRS EXTERNAL, and otherwise it is INTERNAL.
                if (m.netMode == NET_RCV) {
                    m.hwMode = EXTERNAL;
                    m.netState = 2;
                } else {
                    m.hwMode = INTERNAL;
                    m.netState = 0;
                }
            }
            if (m.hwMode != OFFLINE) OpenModuleSocket(id);
            m.present = 1;
            // The AHRS serial port follows the module (left alone in PLAYBACK).
            if (!playback) {
                // Tested after the mode was settled above, so an AHRS just turned EXTERNAL because
                // it receives does not claim the serial port.
                if (m.hwMode == INTERNAL) {
                    G_Ahrs.kind = G_AhrsModel;
                    int32_t kind;
                    switch (G_AhrsModel) {
                        case 0: kind = kSerialKindXbowAhrs58211; break;  // Crossbow-based AHRS
                        case 1: kind = kSerialKindDynonAhrs; break;
                        case 2: kind = kSerialKindXbowAhrs58212; break;  // second Crossbow-based AHRS
                        case 4: kind = kSerialKindLevilAhrs; break;
                        case 5: kind = kSerialKindQxsAhrs58210; break;  // the system's own AHRS
                        default:
                            kind = kSerialKindXbowAhrs58211;
                            // The model itself is reset, not just the port kind, so the
                            // configuration agrees with the driver that will run.
                            G_AhrsModel = 0;
                            break;
                    }
                    G_Serial[0].func = kind;
                } else {
                    // An external or offline AHRS must not leave an earlier function active on
                    // port 0, so the port is disabled.
                    G_Serial[0].func = kSerialKindDisabled;
                }
            }
        } else {
            // The remaining modules open their sockets with their modes taken as loaded.
            OpenModuleSocket(id);
        }
    }
    SysLog("DONE\n");
}

}  // namespace

// Fills the shared pair table with the system settings and returns the number of pairs, which the
// caller passes on to the file writer. For another set it returns 0 and leaves the table
// untouched.
int StageSystemKeys(int32_t set) {
    if (set != CFG_SET_SYSTEM) return 0;
    ClearCfgPairs();
    int n = 0;
    for (const CFG_KEY_DESC& d : G_systemKeys) {
        // Sizes 2 and 4 are the keys that are written. Size 1 marks names that are read but not
        // saved: NET_IP_ADR, for example, loads ownUnit, which is saved as NET_IP_ADR_LOCAL. Size
        // 0 is the closing entry.
        if (d.size != 2 && d.size != 4) continue;
        // Labels must be caught here, since LoadTarget would turn their first four characters into
        // a number. The precision bounds the read to the label field.
        if (d.type == CFG_TYPE_STRING || (d.type == CFG_TYPE_SPECIAL && IsLabelKey(d)))
            StageCfgPair(n++, d.name, "%.*s", static_cast<int>(kLabelSize), static_cast<const char*>(d.target));
        else
            StageCfgPair(n++, d.name, "%d", static_cast<int>(LoadTarget(d)));
    }
    char key[kCfgTextSize];
    for (int32_t inst : kVoltInsts) {
        for (int f = 0; f < 14; ++f) {
            const int32_t v = *LimitField(inst, f);
            // Zero limits are left out; ApplyVoltageLimits clears each field before reading, so
            // they come back as 0.
            if (v == 0) continue;
            snprintf(key, sizeof key, "%s.%s", G_instKeys[inst], kLimitFields[f]);
            StageCfgPair(n++, key, "%d", static_cast<int>(v));
        }
    }
    return n;
}

// Works on the pairs already staged in the shared table, so the matching file must have been read
// just before.
void ApplyCfgKeys(int32_t set) {
    switch (set) {
        case CFG_SET_SYSTEM:
            G_adminCode = kAdminCodeDefault;  // a file without the key keeps the built-in code
            // Pairs are applied in file order, so the last of several writing one target wins:
            // INPUT_1 and INPUT_LABEL_1 fill the same label. FindInstValue instead takes the first
            // match.
            for (int i = 0; i < G_cfgNumPairs; ++i) ApplySystemPair(G_cfgKeys[i], G_cfgValues[i]);
            ApplyVoltageLimits();
            break;
        case CFG_SET_AIRDATA:
            ReadAirdataConfig();
            break;
        case CFG_SET_ENGINE:
            ParseEngineCfg();
            break;
        default:
            break;
    }
}

// The EGT/CHT, tank and AOA sets have parsers of their own and return at once; any other set goes
// on to the curve code after the switch.
void ApplyCalKeys(int32_t set) {
    switch (set) {
        case CFG_SET_EGTCHT:
            ParseEgtChtCal();
            return;
        case CFG_SET_TANKS:
            ParseTankCal();
            return;
        case CFG_SET_AOA:
            ApplyAoaCal();
            return;
        default:
            break;
    }
    // Sets 0, 2 and 3: the instrument curves. Old air-data files still hold
    // the voltage curves: move them.
    if (ApplyCalCurveKeys(set)) {
        SysLog("Rewriting AIRDATA.QXC & SYSTEM.QXC\n");
        SaveAirdataCal();
        WriteSystemCal();
    }
}

// Staging and writing share one pair table, so nothing may stage other pairs between the two
// calls. The result is true when the writer returns a positive value, and the outcome is shown on
// screen either way.
bool WriteSystemCfg() {
    const int n = StageSystemKeys(CFG_SET_SYSTEM);
    return Message(writedatabyline(n, CFG_SYSTEM, CFG_EXT_QXD) > 0, "QXD");
}

bool WriteSystemCal() {
    const int n = StageCalKeys(CFG_SET_SYSTEM);
    return Message(writedatabyline(n, CFG_SYSTEM, CFG_EXT_QXC) > 0, "QXC");
}

// Returns true when the file could not be read and was created, and false after a normal load, so
// true does not mean success.
bool LoadSystemCal() {
    if (readdatabyline(CFG_SYSTEM, CFG_EXT_QXC) == 1) {
        ApplyCalKeys(CFG_SET_SYSTEM);
        return false;
    }
    SysLog("SYSTEM.QXC not present...Creating\n");
    // The air-data calibration is loaded first because an old file of that kind may hold the
    // voltage curves; writing before it would save SYSTEM.QXC without them.
    LoadAirdataCal();
    WriteSystemCal();
    ShowMessage(6, 320, 240, 32768, "Repairing SYSTEM.QXC File");
    return true;
}

// Has to run after the configuration is read: it overrides whatever BATVOLTS limits
// ApplyVoltageLimits took from the file, and the memset clears the fields not set below.
void ApplyBatteryLimits() {
    // The main battery limits are fixed (tenths of a volt).
    INST_LIMITS& bat = G_instLimits[BATVOLTS];
    std::memset(&bat, 0, sizeof bat);
    bat.MAX = 90;
    bat.RED_HIGH = 90;
    bat.YELLOW_HIGH = 78;
    // In volts the low side runs 7.0 yellow, 6.8 red and 6.7 as the end of the scale, and the
    // values must keep that descending order.
    bat.YELLOW_LOW = 70;
    bat.RED_LOW = 68;
    bat.MIN = 67;
    bat.ENABLE = 1;
    bat.AUDIO = 1;
}

// Brings the settings from SYSTEM.QXD into force. The order matters: roles, port fixes and network
// set-up all work from values the file may have changed, and the fixed battery limits must come
// after it.
void ApplySystemConfig() {
    ClearInputBlock();
    // A missing SYSTEM.QXD leaves every setting as it was.
    if (readdatabyline(CFG_SYSTEM, CFG_EXT_QXD) == 1) ApplyCfgKeys(CFG_SET_SYSTEM);
    // Runs even when no file was read, because the modes already in memory still need their roles,
    // sockets and AHRS port.
    DeriveModuleRoles();
    // Serial port 1: a GPS at 4800 baud is plain NMEA; NMEA at 9600 is the own GPS.
    SERIAL_PORT& p1 = G_Serial[1];
    // In these tests baud code 6 stands for 4800 and 5 for 9600. The port's function is corrected
    // to suit its speed, and the speed is left alone.
    if (p1.baud == 6 && (p1.func == kSerialKindNmeaAvtn || p1.func == kSerialKindQxsGps58301))
        p1.func = kSerialKindNmea4800;
    if (p1.baud == 5 && p1.func == kSerialKindNmea4800) p1.func = kSerialKindQxsGps58301;
    // LOG_ENABLE 0 is logging off and stays 0, as does a negative interval; a
    // file without the key keeps the interval the unit had (5 s from start).
    if (G_logInterval < 0) G_logInterval = 0;
    NetSetAddress();
    NetInitItems();
    ApplyBatteryLimits();
    ApplySystemType();
    SysLog("INFO: CFG SYSTEM_TYPE: %s\n", G_systemTypeNames[G_NVRam.systemType]);
    G_AhrsStatus.aidingOn = 1;
}
