// The set-up mode's loop: the whole screen for the set-up menu and the page it
// opened, the system, air-data and engine tasks, the dispatcher and the card
// poll, paced to one pass per 1080 ticks; RETURN on the menu ends it after ten
// passes of "Please Wait...".
#include <cstddef>
#include <cstdint>

#include "app/mainloop.h"
#include "app/startup.h"
#include "app/tasks.h"
#include "core/dispatch.h"
#include "core/power_state.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "grl2/backend.h"
#include "grl2/lists.h"
#include "panel/buttons.h"
#include "panel/iop.h"
#include "platform/devnodes.h"
#include "platform/window_events.h"
#include "setup/calmenu.h"
#include "setup/calpage_table.h"
#include "setup/setup.h"
#include "svn/svn.h"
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
    RenderPageLists();
    GRL2_RenderFontList(&G_fontListMapSymbols);
}

// FNV-1a over the lists' commands and vertices: a pass whose lists hold what
// the shown frame was drawn from would draw the same picture again.
uint64_t Mix(uint64_t h, const void* data, size_t n) {
    const auto* b = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    return h;
}

uint64_t ListsDigest() {
    uint64_t h = 14695981039346656037ull;
    for (const GRL2_DRAW_LIST* l : {&G_drawList, &G_drawList2, &G_drawList3, &G_drawList4}) {
        h = Mix(h, &l->numcmds, sizeof l->numcmds);
        h = Mix(h, l->cmds, sizeof l->cmds[0] * l->numcmds);
        h = Mix(h, &l->numverts, sizeof l->numverts);
        if (l->vertaddr != nullptr) h = Mix(h, l->vertaddr, sizeof l->vertaddr[0] * l->numverts);
    }
    for (const GRL2_FONT_LIST* l : {&G_fontList, &G_fontList2, &G_fontList3, &G_fontList4, &G_fontListMapSymbols}) {
        h = Mix(h, &l->numcmds, sizeof l->numcmds);
        h = Mix(h, l->cmds, sizeof l->cmds[0] * l->numcmds);
        h = Mix(h, &l->numverts, sizeof l->numverts);
        if (l->vertaddr != nullptr) h = Mix(h, l->vertaddr, sizeof l->vertaddr[0] * l->numverts);
    }
    return h;
}

// The digest of the frame on the screen; none before the first.
struct SHOWN_FRAME {
    bool valid;
    uint64_t digest;
};
SHOWN_FRAME g_shown = {};

}  // namespace

uint32_t CalibrationModePass(int32_t* passesLeft) {
    // A window on a PC: its key events go to the simulated I/O processor.
    PlatformPumpWindowEvents();
    SendHeartbeat(1);
    const uint32_t t0 = GetNowTicks();

    ClearLists();
    GRL2_SetCurFontList(&G_fontList);
    // The scene builds nothing here, but the about page tells whether its mesh
    // is built: a card brought in since the last pass reloaded the terrain.
    SVN_TakeMapNews();
    CalibrationMenuPage(G_calPage == kCalPageMenu ? 1 : 0);
    DispatchCalPage(passesLeft);
    DrawSoftkeySeparator();
    DrawSoftkeyBar();
    // Every pass counts as a frame for the run options; it is rendered and
    // shown unless the screen already shows what its lists hold, so that a
    // still page costs the rasteriser nothing. A screenshot, the end of a
    // test run and the last pass always take a fresh frame.
    FRAME_PACING& fp = G_framePacing;
    ++fp.frames;
    const uint32_t now = GetNowTicks();
    const uint64_t digest = ListsDigest();
    if (!g_shown.valid || g_shown.digest != digest || CaptureFrameDue(now) || FrameLimitReached() ||
        G_sigIntPending != 0 || *passesLeft == 0) {
        RenderLists();
        fp.pending = 1;
        fp.endTick = now;
        CaptureFrameIfDue();
        g_shown = SHOWN_FRAME{true, digest};
    }

    // The pages have taken the keys and detents of every frame read so far.
    PlatformIopInputTaken(G_iopStats.frames);
    QXS_fileDispatch();
    // Only a RETURN that arrived in this pass, with the menu alone, leaves.
    if (G_calPage == kCalPageMenu && G_keyEvent == 1) {
        G_calPage = kCalPageLeaving;
        *passesLeft = kCalLeavingPasses;
    }
    TaskSystem();
    TaskAir();
    TaskEngine();

    CheckFrameLimit();
    if (*passesLeft == 0) CaptureFrameNow();  // the last frame of the run
    CheckSigInt();
    if (fp.pending != 0) {
        GRL2_SwapBuffers();
        fp.pending = 0;
    }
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
    g_shown = SHOWN_FRAME{};
    SysLog("Entering Calibration\n");
    int32_t passesLeft = 1;
    while (passesLeft != 0) WaitCalPassEnd(CalibrationModePass(&passesLeft));
    SysLog("Exiting Calibration\n");
}
