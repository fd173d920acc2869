// SYSTEM configuration (cfg/SYSTEM.QXD: installed modules, network roles, AHRS
// model, serial port functions, logging, discrete inputs, panel type), the
// SYSTEM.QXC calibration file, and the applying of every calibration file's
// keys.
#pragma once
#include <cstdint>

#include "core/cfgfile.h"

// Key value types.
enum : int32_t {
    CFG_TYPE_INT32 = 1,
    CFG_TYPE_STRING = 2,
    CFG_TYPE_SPECIAL = 3,
    CFG_TYPE_INT16 = 4,
    CFG_TYPE_INT8 = 5,
};

struct CFG_KEY_DESC {
    char name[96];
    int32_t type;
    int32_t size;    // 4 (or 2) written; 1 read only (an alias); 0 empty entry
    void* target;    // the run-time variable the key maps to
    int32_t fileIndex;
};

constexpr int kSystemKeyCount = 48;
// The names of the AHRS models 0..5 (key AHRS_TYPE, G_AhrsModel).
constexpr int kAhrsNameCount = 6;
extern const char* const G_ahrsTypeNames[kAhrsNameCount];
// The administrator and reboot code of the admin page (SYSTEM key ADMIN_CODE,
// 4826 when the file has none). It is never written to the log.
constexpr int32_t kAdminCodeDefault = 4826;
extern int32_t G_adminCode;
extern const CFG_KEY_DESC G_systemKeys[kSystemKeyCount];

// Set 3: stages the SYSTEM keys and the voltage limits; returns the pair count
// (0 for other sets).
int StageSystemKeys(int32_t set);
// Applies the staged pairs of a key set (3 SYSTEM, 2 air data, 0 engine).
void ApplyCfgKeys(int32_t set);
// Applies the staged calibration keys of a set: sets 0, 2 and 3 to the
// instrument curves (ApplyCalCurveKeys, engine/calibration.h; voltage curves
// found in an air-data file are moved to SYSTEM.QXC), 5 the EGT and CHT
// curves, 6 the tanks, 16 the AOA. The staging of sets 0, 2 and 3 is
// StageCalKeys (engine/calibration.h).
void ApplyCalKeys(int32_t set);

// Write SYSTEM.QXD and SYSTEM.QXC with their message on the screen; false
// when the file could not be written (the old one is then left whole).
bool WriteSystemCfg();
bool WriteSystemCal();
// Reads SYSTEM.QXC; when it holds nothing, recreates it after loading
// AIRDATA.QXC (an old one holds the voltage curves) and returns true: the
// start then reads AIRDATA.QXC no more.
bool LoadSystemCal();
// Re-reads SYSTEM.QXD, derives every module's roles, opens the module sockets,
// applies the network address and the system type.
void ApplySystemConfig();
// The fixed limits of the main battery (BATVOLTS), which ApplySystemConfig sets.
void ApplyBatteryLimits();
