// The CO monitor's pop-ups, once per frame: the saturation and heart-rate
// text while its alarm holds, and one report per rise of the CO alarm, the
// CP alarm and the oximeter's "check the data". Only the CO sensor's own
// alarms wait for that sensor to report itself normal.
#include "core/sounds.h"
#include "core/tick.h"
#include "devices/bio_monitor.h"
#include "ui/messages.h"

BIO_POPUP G_bioPopup;

namespace {

constexpr int32_t kX = 320, kY = 120;
constexpr int32_t kColourAlarm = 2, kColourNotice = 22;
constexpr uint32_t kSpo2Ticks = 32768;     // 1 s, reposted every frame
constexpr uint32_t kCoTicks = 0x50000;     // 10 s
constexpr uint32_t kCheckTicks = 0x28000;  // 5 s
constexpr int32_t kCheckSound = 14;

void Start(uint32_t now, uint32_t duration) {
    G_bioPopup.active = 1;
    G_bioPopup.startTick = now;
    G_bioPopup.duration = duration;
}

// A rise of the alarm bit not yet reported.
bool Rose(uint8_t bit) { return (G_Bio.bioAlarms & bit) != 0 && (G_bioPopup.reported & bit) == 0; }

}  // namespace

void CheckBioAlerts() {
    if (G_bioPresent == 0) return;
    const uint32_t now = GetNowTicks();
    BIO_POPUP& p = G_bioPopup;
    if (p.active != 0 && now - p.startTick >= p.duration) p.active = 0;
    const uint8_t a = G_Bio.bioAlarms;
    const bool coSensorNormal = (a & kBioAlarmCoNormal) != 0;
    if ((a & kBioAlarmSpo2) != 0 && (G_Bio.bioItems & kBioItemH) != 0) {
        ShowMessage(kColourNotice, kX, kY, kSpo2Ticks, " SPO2: %d %% / HR: %d BPM ", G_Bio.spo2, G_Bio.heartRate);
        Start(now, kSpo2Ticks);
    } else if (coSensorNormal && Rose(kBioAlarmCo)) {
        if (p.active == 0) {
            p.reported |= kBioAlarmCo;
            ShowMessage(kColourAlarm, kX, kY, kCoTicks, " CO LEVEL %d PPM ", G_Bio.coPpm);
            Start(now, kCoTicks);
        }
    } else if (coSensorNormal && Rose(kBioAlarmCp)) {
        if (p.active == 0) {
            p.reported |= kBioAlarmCp;
            Start(now, kCoTicks);
        }
    } else if (Rose(kBioAlarmCheck)) {
        if (p.active == 0) {
            p.reported |= kBioAlarmCheck;
            PlaySound(kCheckSound);
            ShowMessage(kColourNotice, kX, kY, kCheckTicks, " CHECK BIO DATA ");
            Start(now, kCheckTicks);
        }
    }
    p.reported &= static_cast<uint8_t>(a | ~(kBioAlarmCo | kBioAlarmCp | kBioAlarmCheck));
}
