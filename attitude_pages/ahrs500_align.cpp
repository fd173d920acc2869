// The AHRS500 magnetometer alignment (page 17 while the attitude comes from an
// AHRS500). The unit runs its own leveling, iron and heading calibrations; the
// page starts each phase by raising the alignment discrete (GPIO 92, from the
// softkey) and follows it through the unit's status bits: BIT9 and BIT11 the
// calibration mode (9 leveling, 11 iron, both heading), BIT10 busy, BIT12 to
// BIT14 what is still invalid. A phase that overruns the step's count-down
// (the clock's timer) is ended with a pulse on the discrete (the driver's,
// attitude/ahrs500_pulse.cpp).
//
// Steps: -1 error, 0 state, 1-2 leveling, 3-8 iron (6-8 repeated while the
// unit reports the iron calibration invalid), 9-11 heading, 12 timed out
// (restartable), 13 needs a power cycle, 15 done.
#include "attitude_pages/ahrs500_align.h"

#include <cstdio>

#include "attitude/ahrs500.h"
#include "attitude/ahrs_drivers.h"
#include "core/clock.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "grl2/drawtext.h"
#include "grl2/lists.h"
#include "ui/softkeys.h"

namespace {

// Advances the alignment one frame at a time: the step is read once, its lines are built and
// drawn, and a switch on the status bits then picks the next step. The step lives in the global
// G_MagAlignStep and the count-down in G_timerSecs; g_page holds only what must last between
// frames. The switch never leaves steps 1, 3 and 9 by itself: that move comes from outside, and
// until then each frame renews the timer and the start stamp for the step that follows.
constexpr uint32_t kTicksWait3 = 98304;  // steps 2 and 4 look from 3 s on
constexpr uint32_t kTicksWait5 = 163840; // step 10 from 5 s on
constexpr int32_t kBit9 = 1 << 9, kBit10 = 1 << 10, kBit11 = 1 << 11, kBit12 = 1 << 12, kBit13 = 1 << 13,
                  kBit14 = 1 << 14, kBit15 = 1 << 15;

// stepStart is the tick of the last frame spent in step 1, 3 or 9, from which steps 2, 4 and 10
// measure their delay. repeat is set when step 8 sends the turn back to step 6 and stays set until
// step 8 finds BIT13 clear or the page is reset. loggedStep starts at -100, which is no step, so
// that the first frame is logged.
struct AlignPage {
    uint32_t stepStart;
    bool repeat;
    int32_t loggedStep;
};
AlignPage g_page = {0, false, -100};

void SetLine(AHRS500_LINE& line, float y, const char* text) {
    line.y = y;
    snprintf(line.text, sizeof line.text, "%s", text);
}

// The count-down is the one loaded by an earlier step: step 2 runs on the 280 of step 1, step 4 on
// the 240 of step 3 and step 10 on the 280 of step 9. A new step that calls this needs the timer
// loaded before it is entered.
bool TimedOut() { return G_timerSecs <= 0; }

}  // namespace

bool Ahrs500AlignRepeat() { return g_page.repeat; }

// Depends on its arguments alone and changes no state, so a step's text can be checked without the
// unit. Only the returned number of entries in lines is filled; the rest stay as the caller left
// them and must not be drawn.
int Ahrs500MagAlignLines(int32_t step, int32_t status, bool repeat, int32_t timerSecs, AHRS500_LINE lines[3]) {
    static constexpr float kRows[3] = {372.0f, 390.0f, 408.0f};
    const char* texts[3] = {};
    int n = 0;
    char wait[64];
    // The shown wait is 200 less than the timer, so a step entered with 280 starts at 80 seconds
    // and one entered with 260 at 60, while TimedOut still looks at the full count.
    snprintf(wait, sizeof wait, "Please wait %d seconds...", static_cast<int>(timerSecs - 200));
    auto add = [&](const char* t) {
        if (n < 3) texts[n++] = t;
    };
    switch (step) {
        case -1:
            add("Mag Align Process Error, Starting Over.");
            add("Press CONTINUE to restart alignment process.");
            break;
        case 0:
            // The order matters, because several bits can be set together: a missing magnetometer
            // hides the busy bit, and busy hides the invalid bits. With BIT15 and BIT12 both set
            // the page asks for the connections, not for a calibration.
            if ((status & kBit15) != 0) {
                add("Remote Mag not connected.  Check your connections.");
            } else if ((status & kBit10) != 0) {
                add("Waiting for Magnetometer to become ready...");
            } else if ((status & (kBit12 | kBit13 | kBit14)) != 0) {
                add("Magnetometer requires calibration.");
                add("Press RETURN to exit. Or press START to begin calibration.");
            } else {
                add("Magnetometer is correctly calibrated.");
                add("Press RETURN to exit. Or press START to redo calibration.");
            }
            break;
        case 1:
            add("Park aircraft on level surface for leveling alignment.");
            add("Press CONTINUE when aircraft is not moving.");
            break;
        case 2:
            add("Leveling in progress.");
            add(wait);
            break;
        case 3:
            add("Leveling calibration sucessful. Prepare to turn aircraft in a circle.");
            add("Press CONTINUE when aircraft is ready (do not move until instructed).");
            break;
        case 4:
            add("Iron calibration initializing - wait...");
            break;
        case 5:
            add("Iron calibration in progress. Do not move aircraft.");
            add(wait);
            break;
        case 6:
            // The extra line takes the first row and pushes the other two down, which uses up all
            // three rows.
            if (repeat) add("Iron calibration requires repeat of last step.");
            add("Please turn airplane in a circle until instructed to stop.");
            add("Please turn at 45-75 seconds per revolution.");
            break;
        case 7:
            add("Stop turning.");
            add(wait);
            break;
        case 9:
            add("Iron calibration finished. Now point airplane to magnetic north.");
            add("Press CONTINUE when ready.");
            break;
        case 10:
            add("Heading calibration in progress.");
            add(wait);
            break;
        case 11:
            add("AHRS re-initializing.");
            add(wait);
            break;
        case 12:
            add("Magnetometer calibration encountered an error and timed out.");
            add("You will need to re-try the calibration.");
            add("Press CONTINUE to go again, Or RETURN to quit calibration.");
            break;
        case 13:
            add("Magnetometer calibration cannot continue.");
            add("EFIS unit requires a power cycle.");
            add("Power cycle unit, or press RETURN to quit calibration.");
            break;
        case 15:
            add("Magnetometer calibration successful!");
            add("Press RETURN to resume normal operation.");
            break;
        default:  // 8, 14 and the rest: the title only
            break;
    }
    // The texts are copied here because one of them may point at the local buffer wait, which is
    // gone after the return.
    for (int i = 0; i < n; ++i) SetLine(lines[i], kRows[i], texts[i]);
    return n;
}

void Ahrs500MagAlignPage() {
    AlignPage& pg = g_page;
    StepAhrs500Pulse();
    // Set again in every frame, so the timer counts down while the page is shown even if it was
    // stopped or counting up before. The page does not put the earlier setting back.
    G_timerRunning = 1;
    G_timerDir = -1;
    // This copy stays fixed for the whole frame, while s below changes the global itself. The text
    // and the log line therefore belong to the step the frame began with, and a new step shows
    // from the next frame on.
    const int32_t step = G_MagAlignStep;
    const int32_t status = G_Ahrs.status;
    const uint32_t now = GetNowTicks();

    GRL2_FONT_LIST* const previous = G_curFontList;
    GRL2_SetCurFontList(&G_fontList3);
    DrawText(14, 27.0f, DT_TEXT_LEFT, 15.0f, 343.0f, "Magnetometer Alignment - Step %d  ", step);
    AHRS500_LINE lines[3];
    const int n = Ahrs500MagAlignLines(step, status, pg.repeat, G_timerSecs, lines);
    for (int i = 0; i < n; ++i) DrawText(31, 17.0f, DT_TEXT_LEFT, 15.0f, lines[i].y, "%s", lines[i].text);
    GRL2_SetCurFontList(previous);
    if (step != pg.loggedStep) {
        pg.loggedStep = step;
        SysLog("AHRS: MagAlign Step: %d\n", step);
    }

    const bool bit9 = (status & kBit9) != 0, bit10 = (status & kBit10) != 0, bit11 = (status & kBit11) != 0;
    const uint32_t since = TicksSince(now, pg.stepStart);
    int32_t& s = G_MagAlignStep;
    switch (step) {
        case -1:
        case 0:
            // Repeated every frame, so the discrete is low whenever the page rests in one of these
            // two steps.
            SetAhrs500AlignPin(0);
            break;
        case 1:
            G_timerSecs = 280;
            pg.stepStart = now;
            break;
        case 2:
            // Until 3 s have passed the status bits are ignored. Without the delay a unit that has
            // not yet switched its mode bits would fail the test below and end in step 13.
            if (since < kTicksWait3) break;
            // Leveling is BIT9 alone: a status of 0x200 passes, while 0xA00, with BIT11 as well,
            // or 0 leads to step 13.
            if (bit11 || !bit9) {
                s = 13;
                break;
            }
            if (TimedOut()) {
                StartAhrs500Pulse(2);
                s = 12;
            }
            // Leveling ends when BIT12 clears; BIT10 is not asked here. The discrete goes low so
            // that the iron phase can raise it again.
            if ((status & kBit12) == 0) {
                SetAhrs500AlignPin(0);
                ++s;
            }
            break;
        case 3:
            G_timerSecs = 240;
            pg.stepStart = now;
            break;
        case 4:
            if (since < kTicksWait3) break;
            // The mirror of step 2: iron calibration is BIT11 without BIT9, so 0x800 passes and
            // 0x200 does not.
            if (!(bit11 && !bit9)) {
                s = 13;
                break;
            }
            if (TimedOut()) {
                StartAhrs500Pulse(1);
                s = 12;
            }
            // From here to step 7 the busy bit paces the sequence: it rises to leave step 4, falls
            // to leave 5, rises to leave 6 and falls to leave 7. Each step waits for the opposite
            // level, so one long busy period cannot carry the page through two steps.
            if (bit10) {
                ++s;
                G_timerSecs = 260;
            }
            break;
        case 5:
            if (TimedOut()) {
                StartAhrs500Pulse(1);
                s = 12;
            }
            if (!bit10) {
                ++s;
                G_timerSecs = 260;
            }
            break;
        case 6:
            if (TimedOut()) {
                StartAhrs500Pulse(1);
                s = 12;
            }
            if (bit10) {
                ++s;
                G_timerSecs = 270;
            }
            break;
        case 7:
            if (!bit10) ++s;
            break;
        case 8:
            // A step of one frame without text, reached once busy has fallen. While BIT13 is set
            // the turn is repeated from step 6 with a fresh 240, and the discrete is left as it
            // is; only a valid iron calibration lowers it.
            if ((status & kBit13) != 0) {
                pg.repeat = true;
                G_timerSecs = 240;
                s = 6;
            } else {
                pg.repeat = false;
                SetAhrs500AlignPin(0);
                s = 9;
            }
            break;
        case 9:
            G_timerSecs = 280;
            pg.stepStart = now;
            break;
        case 10:
            if (since < kTicksWait5) break;
            // Heading calibration needs both mode bits, 0xA00.
            if (!(bit11 && bit9)) {
                s = 13;
                break;
            }
            // Unlike the leveling and iron phases, the heading phase is ended by lowering the
            // discrete directly, without a pulse.
            if (TimedOut()) {
                SetAhrs500AlignPin(0);
                s = 12;
            }
            if (bit10) {
                ++s;
                G_timerSecs = 270;
            }
            break;
        case 11:
            if (TimedOut()) {
                SetAhrs500AlignPin(0);
                s = 12;
            }
            if (!bit10) {
                // A heading calibration still marked invalid by BIT14 returns to step 0, whose
                // text then asks for calibration again; otherwise the page is done.
                s = (status & kBit14) != 0 ? 0 : 15;
                // The configuration is read, changed in one field and put back, so the other
                // settings survive. The heading adjustment is zeroed with either outcome.
                AHRS_CFG cfg = GetAhrsCfg();
                cfg.HEADING_ADJ = 0;
                PutAhrsCfg(cfg);
            }
            break;
        default:
            break;
    }
    // The softkeys are rebuilt only when this frame moved the step, not every frame.
    if (s != step) G_softkeyRefresh = 1;
}

void ResetAhrs500AlignPage() { g_page = {0, false, -100}; }
