#include "core/sounds.h"

#include <cstdio>

#include "core/cfgfile.h"
#include "core/cmdqueue.h"
#include "core/files.h"
#include "core/nvram.h"
#include "core/syslog.h"

SOUND_FILE G_sounds[kSoundCount + 1];
const char G_soundNames[kSoundCount + 1][16] = {
    "NONE",     "AMPS",    "ANGLE",  "CANOPY", "CHT",      "EGT",      "FUELCOMP",
    "FUELPSI",  "FUELLEV", "MANIFOLD", "OILPSI", "OILTEMP", "RPM",     "VOLTS",
    "BEEP",     "MINIMUMS", "ALTITUDE", "TIMER", "GEAR",   "AP_DISENGAGE", "AP_ENGAGE",
};

namespace {

constexpr int kSoundFileNameBase = 20;  // G_cfgFileNames index of sound id 0
constexpr int kSoundExt = 2;            // "QSW"
int g_badIds = 0;

void BuildPath(int32_t id) {
    SOUND_FILE& s = G_sounds[id];
    s.id = id;
    // The names are short; the precision keeps the path inside the field whatever they are.
    snprintf(s.path, sizeof s.path, "/home/root/sounds/%.24s.%.3s", G_cfgFileNames[kSoundFileNameBase + id],
             G_cfgFileExts[kSoundExt]);
}

}  // namespace

void InitSounds() {
    MakeDir("sounds");
    if (G_NVRam.masterVolume < 0) G_NVRam.masterVolume = 0;
    if (G_NVRam.masterVolume > 100) G_NVRam.masterVolume = 100;
    SysLog("INFO: Init Sound\n");
    static constexpr char kMixerOn[] = "/bin/amixer amixer -c0 set \"Output Mixer HiFi\" on";
    if (ExecRun(kMixerOn, sizeof kMixerOn - 1, 0) == -1) SysLog("ERROR: Starting amixer process\n");
    char line[kExecLineSize];
    int n = snprintf(line, sizeof line, "/bin/amixer amixer -c0 set Master %d%%", static_cast<int>(G_NVRam.masterVolume));
    if (ExecRun(line, n, 0) == -1) SysLog("ERROR: Setting amixer volume\n");
}

int FindSoundFile(int32_t id) {
    if (id < 1 || id > kSoundCount) return 0;
    BuildPath(id);
    SOUND_FILE& s = G_sounds[id];
    s.exists = FileExists(s.path) ? 1 : 0;
    if (!s.exists) SysLog("INFO: Sound File %s Not Found\n", s.path);
    return s.exists;
}

int PlaySound(int32_t id) {
    if (id < 1 || id > kSoundCount) {
        if (g_badIds++ < 9) SysLog("ERROR: PlaySound(%d) -- BAD ID\n", static_cast<int>(id));
        return 0;
    }
    if (G_sounds[id].path[0] == '\0') BuildPath(id);
    if (G_sounds[kSoundBeep].path[0] == '\0') BuildPath(kSoundBeep);
    int32_t play = id;
    if (!FileExists(G_sounds[id].path)) {
        if (!G_sounds[id].announced) {
            G_sounds[id].announced = 1;
            SysLog("INFO: Sound %s Using %s\n", G_soundNames[id], G_soundNames[kSoundBeep]);
        }
        if (!FileExists(G_sounds[kSoundBeep].path)) return 0;
        play = kSoundBeep;
    }
    SysLog("INFO: Playing %s\n", G_soundNames[play]);
    char line[kExecLineSize];
    int n = snprintf(line, sizeof line, "aplay -q %s", G_sounds[play].path);
    if (ExecRun(line, n, 1) == -1) {
        SysLog("ERROR: Cannot play %s\n", G_sounds[play].path);
        return 0;
    }
    return 1;
}
