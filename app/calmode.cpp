// The set-up mode's loop: the whole screen for the set-up menu and the page it
// opened, the system, air-data and engine tasks, the dispatcher and the card
// poll, paced to one pass per 1080 ticks; RETURN on the menu ends it after ten
// passes of "Please Wait...".
#include "app/mainloop.h"
#include "app/startup.h"
#include "app/tasks.h"
#include "core/dispatch.h"
#include "core/power.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "grl2/backend.h"
#include "grl2/lists.h"
#include "panel/buttons.h"
#include "platform/window_events.h"
#include "setup/calmenu.h"
#include "setup/calpage_table.h"
#include "setup/setup.h"
#include "ui/card.h"
#include "ui/knobs.h"
#include "ui/softkeys.h"

namespace {

void ClearLists() {
    GRL2_ClearDrawList(&G_drawList);
    GRL2_ClearDrawList(&G_drawList2);
    GRL2_ClearDrawList(&G_drawList3);
    GRL2_ClearDrawList(&G_drawList4);
    GRL2_ClearFontList(&G_fontList);
    GRL2_ClearFontList(&G_fontList2);
    GRL2_ClearFontList(&G_fontList3);
    GRL2_ClearFontList(&G_fontList4);
    GRL2_ClearFontList(&G_fontListMapSymbols);
}

void RenderLists() {
    GRL2_PushDrawList(&G_drawList);
    GRL2_PushFontList(&G_fontList);
    GRL2_PushDrawList(&G_drawList2);
    GRL2_RenderDrawList(&G_drawList);
    GRL2_RenderFontList(&G_fontList);
    GRL2_RenderDrawList(&G_drawList2);
    GRL2_RenderFontList(&G_fontList2);
    GRL2_RenderDrawList(&G_drawList3);
    GRL2_RenderFontList(&G_fontList3);
    GRL2_RenderDrawList(&G_drawList4);
    GRL2_RenderFontList(&G_fontList4);
    GRL2_RenderFontList(&G_fontListMapSymbols);
}

}  // namespace

uint32_t CalibrationModePass(int32_t* passesLeft) {
    // A window on a PC: its key events go to the simulated I/O processor.
    PlatformPumpWindowEvents();
    SendHeartbeat(1);
    const uint32_t t0 = GetNowTicks();

    ClearLists();
    GRL2_SetCurFontList(&G_fontList);
    CalibrationMenuPage(G_calPage == kCalPageMenu ? 1 : 0);
    DispatchCalPage(passesLeft);
    DrawSoftkeySeparator();
    DrawSoftkeyBar();
    RenderLists();
    // The frame is rendered and not yet shown: the screenshots of a PC run
    // read it now, as the main loop's frames do.
    FRAME_PACING& fp = G_framePacing;
    fp.pending = 1;
    fp.endTick = GetNowTicks();
    ++fp.frames;
    CaptureFrameIfDue();

    QXS_fileDispatch();
    // Only a RETURN that arrived in this pass, with the menu alone, leaves.
    if (G_calPage == kCalPageMenu && G_keyEvent == 1) {
        G_calPage = kCalPageLeaving;
        *passesLeft = kCalLeavingPasses;
    }
    TaskSystem();
    TaskAir();
    TaskEngine();
    PollSDCard();

    CheckFrameLimit();
    if (*passesLeft == 0) CaptureFrameNow();  // the last frame of the run
    CheckSigInt();
    GRL2_SwapBuffers();
    fp.pending = 0;
    return t0;
}

void WaitCalPassEnd(uint32_t t0) {
    for (;;) {
        const uint32_t elapsed = TicksSince(GetNowTicks(), t0);
        if (elapsed > kCalPassTicks) return;
        BlockingDelay(kCalPassTicks + 1 - elapsed);
    }
}

void RunCalibrationMode() {
    G_keyEvent = 0;
    G_knobRight.detents = 0;
    G_knobLeft.detents = 0;
    G_calPage = kCalPageMenu;
    SysLog("Entering Calibration\n");
    int32_t passesLeft = 1;
    while (passesLeft != 0) WaitCalPassEnd(CalibrationModePass(&passesLeft));
    SysLog("Exiting Calibration\n");
}
