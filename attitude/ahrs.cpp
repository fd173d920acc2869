// The attitude record, its mounting offsets, the 20 Hz status evaluation with
// its annunciations, the AHRS power switch and the heading watch during
// initialisation. Main loop only.
#include "attitude/ahrs_drivers.h"

#include <cstring>

#include "attitude/airdata_sampling.h"
#include "attitude/vectornav.h"
#include "core/clock.h"
#include "core/gpio.h"
#include "core/netlink.h"
#include "core/numeric.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/serial.h"
#include "grl2/grl2_prims.h"
#include "grl2/lists.h"
#include "records/angles.h"
#include "records/flightdata.h"
#include "ui/messages.h"
#include "records/menu.h"
#include "ui/screen.h"

// Turns the attitude record and its status word into what the pilot sees. UpdateAhrsStatus ages
// the local and remote records, picks one annunciation and colour into G_AhrsStatus, and
// DrawAhrsAnnunciation later renders that choice. While the sensor is still initialising, the
// evaluation also runs CheckAhrsHdgDrift, which may reset the sensor or call DisableAhrsPower;
// that invalidates G_Ahrs and starts a standby period which the next evaluations honour. Timers,
// log limits and the heading reference live in g_eval, shared by these functions. ApplyAhrsOffsets
// stands apart and corrects a record with a settings block.
AHRS_DATA G_AhrsRemote;
uint8_t G_AhrsRemoteCfg[kAhrsCfgBlockSize];
int32_t G_AhrsModel = 0;
int32_t G_AhrsPort = 0;
int32_t G_MagAlignStep = 0;

// Indexed by the annunciation code, so entries must stay in the order of the AHRS_ANN_ constants.
// Repeated texts belong to separate codes that DrawAhrsAnnunciation treats differently.
const char* const G_ahrsAnnTexts[11] = {
    "",
    "AHRS OFFLINE",
    "!!AHRS HARD FAILURE!!",
    "ATTITUDE INDETERMINATE",
    "AHRS MISMATCH",
    "MAGNETOMETER FAILURE",
    "AHRS MISMATCH",
    "REMOTE AHRS FAILURE",
    "REMOTE AHRS FAILURE",
    "HEADING MISMATCH",
    "AHRS COMM ERROR",
};
// Second line for the same index. The standby entry is drawn with the alignment counter behind it,
// for example "PLEASE STANDBY: 12".
const char* const G_ahrsAnnLine2[11] = {"", "", "REBOOT REQUIRED", "PLEASE STANDBY", "", "", "", "", "", "", ""};

namespace {

constexpr uint32_t kTicksCount = 820;           // one step of a validity count
constexpr uint32_t kTicksStandby = 327680;      // 10 s of "PLEASE STANDBY" after a power cycle
constexpr uint32_t kTicksAidingReport = 983040; // 30 s between aiding reports
constexpr uint32_t kTicksHdgRun = 32768;        // the heading watch restarts after 1 s without a call
constexpr uint32_t kTicksHdgAction = 491520;    // 15 s between recovery actions
constexpr int32_t kMenuMagAlign = 42224;
constexpr int32_t kPageNoAnnunciation = 14;  // a CHECK screen without the annunciation
constexpr int32_t kColorRed = 2, kColorOrange = 22, kColorWhite = 31;

// All zero is the valid starting state. The bool beside a tick stamp tells "never happened" from a
// stamp of 0, which is an ordinary tick value.
struct EvalState {
    uint32_t ownTick, remoteTick;
    bool wasOffline;
    bool standby;          // power switched off: not offline for 10 s
    uint32_t standbyTick;
    int hardFailLogs, magErrLogs, aidingReports;
    bool aidingReported;
    uint32_t aidingTick;
    bool magAlignLogged;
    // Heading watch.
    bool hdgRan;
    uint32_t hdgRunTick;
    int32_t hdgRef;
    int hdgEvents;
    bool hdgActed;
    uint32_t hdgActionTick;
};
EvalState g_eval;

// The % operator truncates toward zero, so a negative remainder is lifted by n: -10 with n 3600
// gives 3590. n must be positive.
int64_t FloorMod(int64_t a, int64_t n) {
    const int64_t r = a % n;
    return r < 0 ? r + n : r;
}

void SetAnn(int32_t color, uint8_t ann) {
    G_AhrsStatus.annColor = color;
    G_AhrsStatus.annunciation = ann;
}

}  // namespace

AHRS_CFG GetAhrsCfg() {
    AHRS_CFG cfg;
    std::memcpy(&cfg, reinterpret_cast<const uint8_t*>(&G_NVRam) + kNVAhrsBlockOffset, sizeof cfg);
    return cfg;
}

// Replaces the whole block in G_NVRam, so start from a fresh GetAhrsCfg copy and change only the
// wanted fields; anything else in the copy overwrites the current settings.
void PutAhrsCfg(const AHRS_CFG& cfg) {
    std::memcpy(reinterpret_cast<uint8_t*>(&G_NVRam) + kNVAhrsBlockOffset, &cfg, sizeof cfg);
}
// Both copies above use the struct's size. If it outgrew the block, PutAhrsCfg would write over
// the settings that follow.
static_assert(sizeof(AHRS_CFG) == kNVAhrsBlockSize);

// The count is 16 bits wide and wraps from 65535 to 0. DrawAhrsAnnunciation shows it during
// initialisation, and DisableAhrsPower restarts it.
void AhrsAlignSecond() {
    if (G_modules[MOD_AHRS].netMode != NET_RCV) G_Ahrs.alignProgress = static_cast<uint16_t>(G_Ahrs.alignProgress + 1);
}

// Corrects the record in place, so it must run once per freshly decoded record; a second call
// would add the offsets again. The block is copied out first, so cfgBlock needs no particular
// alignment.
void ApplyAhrsOffsets(AHRS_DATA* rec, const uint8_t* cfgBlock) {
    AHRS_CFG cfg;
    std::memcpy(&cfg, cfgBlock, sizeof cfg);
    // 64-bit sums: a received record and offsets may hold any int32.
    const int64_t roll = FloorMod(static_cast<int64_t>(rec->roll) + cfg.ROLL_ADJ + 1800, 3600) - 1800;
    // Pitch is held in hundredths of a degree and its offset in tenths, hence the factor 10. Pitch
    // is clamped at 90 degrees instead of wrapping.
    int64_t pitch = static_cast<int64_t>(rec->pitch) + 10 * static_cast<int64_t>(cfg.PITCH_ADJ);
    if (pitch > 9000) pitch = 9000;
    if (pitch < -9000) pitch = -9000;
    // Wraps into 0..3599: 3590 with offset 20 gives 10.
    const int64_t heading = FloorMod(static_cast<int64_t>(rec->heading) + cfg.HEADING_ADJ, 3600);
    rec->roll = static_cast<int32_t>(roll);
    rec->pitch = static_cast<int32_t>(pitch);
    rec->heading = static_cast<int32_t>(heading);
}

int CheckAhrsAidingReport() {
    if (G_upTime <= 30) return 0;
    if (G_Ahrs.kind != 0 && G_Ahrs.kind != 2) return 0;
    // GPIO 180 is the pin DisableAhrsPower drives to 0, so nothing is reported for a sensor
    // without power.
    if (GetGpioValue(180) != 1) return 0;
    if (G_AhrsStatus.aidingOn == 0) return 0;
    // This reads the code chosen by the latest evaluation. UpdateAhrsStatus therefore calls here
    // only after its annunciation step.
    const uint8_t a = G_AhrsStatus.annunciation;
    return (a == AHRS_ANN_NONE || a == AHRS_ANN_MISMATCH || a > AHRS_ANN_MAG_FAILURE) ? 1 : 0;
}

void UpdateAhrsStatus() {
    EvalState& e = g_eval;
    const uint32_t now = GetNowTicks();
    AHRS_STATUS& st = G_AhrsStatus;

    // 1. Own countdown. After a power cycle the record is invalid at once but
    // counts as initialising, not offline, for 10 s or until a message comes.
    if (e.standby && (G_Ahrs.validCount > 0 || TicksSince(now, e.standbyTick) >= kTicksStandby)) e.standby = false;
    // Taken before the countdown below, so a count that falls from 1 to 0 in this call is
    // annunciated as offline in the next one.
    const bool offline = G_Ahrs.validCount <= 0 && !e.standby;
    // At most one step is taken per call, however late the call is, and the stamp moves to now, so
    // missed time is not caught up. Calls 1638 ticks apart each take one step.
    if (G_Ahrs.validCount > 0 && TicksSince(now, e.ownTick) >= kTicksCount) {
        G_Ahrs.validCount = G_Ahrs.validCount - 1;
        e.ownTick = now;
    }
    // 2. The other display's record.
    if (G_AhrsRemote.validCount > 0 && TicksSince(now, e.remoteTick) >= kTicksCount) {
        G_AhrsRemote.validCount = G_AhrsRemote.validCount - 1;
        e.remoteTick = now;
    }
    // 3. The alignment page shows its own state.
    if (G_menuPath == kMenuMagAlign) {
        SetAnn(kColorWhite, AHRS_ANN_NONE);
        return;
    }
    // 4. Annunciation, first match wins.
    const int32_t status = G_Ahrs.status;
    if (offline) {
        SetAnn(kColorRed, AHRS_ANN_OFFLINE);
        if (!e.wasOffline) SysLog("ERROR: AHRS Offline Data Timeout @%s\n", GetTimeString(4));
    } else if ((status & AHRS_BIT_HARD_FAILURE) != 0 && G_Ahrs.kind != 0) {
        SetAnn(kColorRed, AHRS_ANN_HARD_FAILURE);
        if (e.hardFailLogs < 5) {
            ++e.hardFailLogs;
            SysLog("ERROR: AHRS Stat:0x%04X, Hard Failure Reported @%s\n", static_cast<unsigned>(status & 0xFFFF),
                   GetTimeString(4));
        }
    } else if ((status & AHRS_BIT_ALGORITHM) != 0) {
        SetAnn(kColorRed, AHRS_ANN_INDETERMINATE);
        // The heading is watched only at low speed, where it should hold still; in flight a normal
        // turn would look like drift.
        if (AirDataIas() < 250 && G_FlightData.groundSpeed < 25.0f) CheckAhrsHdgDrift();
    } else if ((status & AHRS_BIT_MAG_ERROR) != 0) {
        SetAnn(kColorRed, AHRS_ANN_MAG_FAILURE);
    } else if ((status & AHRS_BIT_COMM_ERROR) != 0) {
        SetAnn(kColorRed, AHRS_ANN_COMM_ERROR);
    } else if (st.xcheckOn != 0) {
        const int32_t r = CrossCheckAhrs();
        if ((r & 1) != 0) {
            uint8_t ann = AHRS_ANN_MISMATCH;
            // Of the top three result bits only 0x80 may be set for a heading mismatch: 0x81
            // qualifies, while 0xA1 stays a general mismatch. This test comes before the one for
            // bit 8, so 0x89 is a heading mismatch too.
            if ((r & 0xE0) == 0x80) ann = AHRS_ANN_HEADING_MISMATCH;
            else if ((r & 8) != 0) ann = AHRS_ANN_MISMATCH_LONG;
            SetAnn(kColorOrange, ann);
        } else if ((r & 2) != 0) {
            SetAnn(kColorOrange, (r & 8) != 0 ? AHRS_ANN_REMOTE_FAILURE_LONG : AHRS_ANN_REMOTE_FAILURE);
        } else {
            SetAnn(kColorWhite, AHRS_ANN_NONE);
        }
    } else {
        SetAnn(kColorWhite, AHRS_ANN_NONE);
    }
    // 5. Aiding disabled, reported at most 20 times, 30 s apart.
    if ((status & AHRS_BIT_AIDING_DISABLED) != 0 && CheckAhrsAidingReport() && e.aidingReports < 20 &&
        (!e.aidingReported || TicksSince(now, e.aidingTick) > kTicksAidingReport)) {
        ++e.aidingReports;
        e.aidingReported = true;
        e.aidingTick = now;
        SysLog("INFO: AHRS Stat:0x%04X, Aiding Disabled Reported @%s\n", static_cast<unsigned>(status & 0xFFFF),
               GetTimeString(4));
    }
    // 6. Magnetometer and heading state; an invalid record has no heading.
    if (offline || G_Ahrs.validCount <= 0) {
        st.hdgColor = kColorRed;
        st.magAnn = 0;
    } else if ((status & AHRS_BIT_MAG_ERROR) != 0) {
        st.hdgColor = kColorRed;
        st.magAnn = 2;
        if (G_upTime > 10 && e.magErrLogs < 5) {
            ++e.magErrLogs;
            SysLog("ERROR: AHRS Stat:0x%04X, External Mag Error Reported @%s\n",
                   static_cast<unsigned>(status & 0xFFFF), GetTimeString(4));
        }
    } else if ((status & AHRS_BIT_MAG_ALIGN) != 0) {
        st.hdgColor = kColorWhite;
        st.magAnn = 1;
        if (G_upTime > 10 && !e.magAlignLogged) {
            e.magAlignLogged = true;
            SysLog("WARNING: AHRS Stat:0x%04X, External Mag Align Required\n", static_cast<unsigned>(status & 0xFFFF));
        }
    } else {
        st.hdgColor = kColorWhite;
        st.magAnn = 0;
    }
    // 7.
    e.wasOffline = offline;
}

// Compares the heading with a fixed reference, not with the previous call, so slow drift adds up
// until it reaches 10.0 degrees. The reference then moves to the new heading. Logging stops after
// nine events, but recovery actions continue.
void CheckAhrsHdgDrift() {
    EvalState& e = g_eval;
    const uint32_t now = GetNowTicks();
    const int32_t heading = G_Ahrs.heading;
    if (!e.hdgRan || TicksSince(now, e.hdgRunTick) >= kTicksHdgRun) {
        e.hdgRef = heading;
    } else {
        const int32_t d = AngleDiffTenths(heading, e.hdgRef);
        if (d > 99 || d < -99) {
            if (e.hdgEvents < 9)
                SysLog("AHRS: Heading moved from %.1f to %.1f during initialization\n", e.hdgRef * 0.1, heading * 0.1);
            ++e.hdgEvents;
            e.hdgRef = heading;
            // The first action is immediate and later ones keep their distance, giving the sensor
            // time to restart. Models other than 5 and 2 only get the log line.
            const bool due = !e.hdgActed || TicksSince(now, e.hdgActionTick) > kTicksHdgAction;
            if (due && G_AhrsModel == 5) {
                SendVnReset(G_AhrsPort);
                e.hdgActed = true;
                e.hdgActionTick = now;
            } else if (due && G_AhrsModel == 2) {
                DisableAhrsPower(G_AhrsPort);
                e.hdgActed = true;
                e.hdgActionTick = now;
            }
        }
    }
    // Stamped on every call; otherwise the gap test above would keep restarting the watch and no
    // drift would be found.
    e.hdgRan = true;
    e.hdgRunTick = now;
}

void DisableAhrsPower(int32_t port) {
    SysLog("INFO: Disable AHRS Power\n");
    SetGpio(180, 0);
    const uint32_t now = GetNowTicks();
    G_AhrsStatus.powerOff = 1;
    G_AhrsStatus.powerOffTime = now;
    // Invalid at once: readers that test only the count must not use an
    // unpowered sensor; the evaluation shows the initialisation meanwhile.
    G_Ahrs.validCount = 0;
    // With standby set, the zero count is not treated as offline, and this bit leads the
    // evaluation to the "PLEASE STANDBY" branch. Other status bits are kept, so a hard failure can
    // still take precedence.
    G_Ahrs.status = G_Ahrs.status | AHRS_BIT_ALGORITHM;
    G_Ahrs.alignProgress = 0;
    g_eval.standby = true;
    g_eval.standbyTick = now;
    ResetUuPacketCount();
    // Drops bytes received before the switch-off. A message framed from them could make the count
    // positive again and end the standby early.
    SerialFlushRx(port);
}

void SendAhrsAiding(int32_t port) {
    switch (G_AhrsModel) {
        case 0:
            SendAhrs500Aiding(port);
            break;
        case 2:
            SendUuAiding(port);
            break;
        case 5:
            SendVnAidingStep(port);
            break;
        default:
            break;
    }
}

void DrawAhrsAnnunciation() {
    if (G_pageId == kPageNoAnnunciation) return;
    const AHRS_STATUS& st = G_AhrsStatus;
    const uint8_t ann = st.annunciation;
    // The upper bound also protects the two text tables, which are indexed with this code below.
    if (ann == AHRS_ANN_NONE || ann > AHRS_ANN_COMM_ERROR) return;
    const bool round = G_pageId == kPageSixPack;
    const float cx = static_cast<float>(G_efisRegion.cx), cy = static_cast<float>(G_efisRegion.cy);
    const float d = round ? 60.0f : 100.0f, e = round ? 35.0f : 75.0f;
    const int32_t color = st.annColor;
    constexpr uint32_t kDuration = 8192;
    if (color == kColorRed && !round) {
        // Four x, y points, paired as the two diagonals of a box 200 wide and 100 high around the
        // centre.
        const float cross[8] = {cx - 100, cy - 50, cx + 100, cy + 50, cx - 100, cy + 50, cx + 100, cy - 50};
        GRL2_SetColorIndex(&G_drawList3, kColorRed);
        GRL2_PenWidth(&G_drawList3, 5.0f);
        GRL2_AddPoints(&G_drawList3, cross, 2, 4, 0.0f, 0.0f, 1);
        // The draw list is shared, so the pen width goes back to 1 for whatever is drawn next.
        GRL2_PenWidth(&G_drawList3, 1.0f);
        GRL2_EndColorIndex(&G_drawList3);
    }
    auto show = [&](float y, const char* text) {
        ShowMessage(color, static_cast<int32_t>(cx), static_cast<int32_t>(y), kDuration, " %s ", text);
    };
    // The lower text line sits 57 below the centre normally and 17 below it on the six-pack page.
    const float lower = cy + e - 18.0f;
    switch (ann) {
        case AHRS_ANN_OFFLINE:
            show(cy - d, G_ahrsAnnTexts[ann]);
            break;
        case AHRS_ANN_HARD_FAILURE:
            show(cy - d, G_ahrsAnnTexts[ann]);
            show(cy - e, G_ahrsAnnLine2[ann]);
            break;
        case AHRS_ANN_INDETERMINATE:
            show(cy - d, G_ahrsAnnTexts[ann]);
            ShowMessage(color, static_cast<int32_t>(cx), static_cast<int32_t>(cy - e), kDuration, " %s: %d ",
                        G_ahrsAnnLine2[ann], static_cast<int>(G_Ahrs.alignProgress));
            ShowMessage(color, static_cast<int32_t>(cx), static_cast<int32_t>(lower), kDuration, "%s",
                        AirDataIas() > 250 ? " MAINTAIN STRAIGHT AND LEVEL FLIGHT " : " DO NOT MOVE AIRCRAFT ");
            break;
        case AHRS_ANN_MISMATCH:
        case AHRS_ANN_MISMATCH_LONG:
        case AHRS_ANN_HEADING_MISMATCH:
        case AHRS_ANN_REMOTE_FAILURE:
            show(lower, G_ahrsAnnTexts[ann]);
            break;
        case AHRS_ANN_MAG_FAILURE:
        case AHRS_ANN_COMM_ERROR:
            show(round ? cy + d : cy - d, G_ahrsAnnTexts[ann]);
            break;
        default:  // 8: the long remote failure is not drawn
            break;
    }
}

void ResetAhrsState() {
    ResetAttitudeSubstitutes();
    G_Ahrs = {};
    G_AhrsRemote = {};
    std::memset(G_AhrsRemoteCfg, 0, sizeof G_AhrsRemoteCfg);
    G_AhrsStatus = {};
    G_AhrsModel = 0;
    G_AhrsPort = 0;
    G_MagAlignStep = 0;
    // Also restores the log allowances and forgets any standby period or heading reference.
    g_eval = {};
}
