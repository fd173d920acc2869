// The flight-mode main loop: heartbeat, recorder, input routing, the file
// dispatcher, the periodic tasks and the paced frame.
#include "app/mainloop.h"

#include <GLES2/gl2.h>

#include <cstdio>
#include <initializer_list>

#include "attitude/ahrs_drivers.h"
#include "attitude_pages/mag_align.h"
#include "card/card.h"
#include "core/dispatch.h"
#include "core/netlink.h"
#include "core/numeric.h"
#include "core/nvram.h"
#include "core/power_state.h"
#include "core/recorder.h"
#include "core/sdcard.h"
#include "app/splash.h"
#include "app/startup.h"
#include "core/log_sites.h"
#include "core/syslog.h"
#include "app/tasks.h"
#include "core/tick.h"
#include "devices/bio_monitor.h"
#include "engine/engine.h"
#include "autopilot/ap_control.h"
#include "engine_pages/page.h"
#include "instruments/instruments.h"
#include "map/maplayers.h"
#include "map/map_page.h"
#include "panel/iop.h"
#include "platform/devnodes.h"
#include "platform/run_options.h"
#include "platform/window_events.h"
#include "setup/setup.h"
#include "svn/svn.h"
#include "panel/buttons.h"
#include "panel/discrete.h"
#include "grl2/grl2.h"
#include "grl2/grl2_prims.h"
#include "ui/knobs.h"
#include "ui/messages.h"
#include "menus/config_overlays.h"
#include "menus/router.h"
#include "ui/screen.h"
#include "ui/softkeys.h"
#include "weather/wxstate.h"

FRAME_PACING G_framePacing = {};
uint32_t G_passCount = 0;

void ResetMainLoopState() {
    G_framePacing = {};
    G_passCount = 0;
}

namespace {

// The pages that show the round gauges, the tapes, the engine page and the
// discrete inputs' labels.
constexpr std::initializer_list<int32_t> kRoundGaugePages = {kPageSixPack, kPageCheckSixPack, kPagePageConfigSixPack,
                                                             kPageKnobConfigSixPack};
// A page may stand in several of these lists, and DrawPageContent draws a part for each:
// kPageEfisEms gets the tapes, the engine page and the input labels.
constexpr std::initializer_list<int32_t> kTapePages = {
    kPageEfis,      kPageEfisMap,  kPageEfisEms,    kPageEfisMapEms,     kPageEfisEmsUnoffered, kPageCheckEfisEms,
    kPageCheckEfis, kPageMagAlign, kPageListedOnly, kPagePageConfigEfis, kPageKnobConfigEfis};
constexpr std::initializer_list<int32_t> kEnginePages = {
    kPageEms,      kPageEfisEms,     kPageEfisMapEms, kPageMapEngine,  kPageEfisEmsUnoffered, kPageCheckEfisEms,
    kPageCheckEms, kPageCheckMapEms, kPageListedOnly, kPageUnselected, kPagePageConfigEms,    kPageKnobConfigEms};
constexpr std::initializer_list<int32_t> kInputLabelPages = {
    kPageEms,        kPageEfis,             kPageEfisEms,      kPageSixPack,   kPageEfisMap,
    kPageEfisMapEms, kPageEfisEmsUnoffered, kPageCheckEfisEms, kPageCheckEfis, kPageListedOnly};

bool PageIn(int32_t page, std::initializer_list<int32_t> pages) {
    for (int32_t p : pages)
        if (p == page) return true;
    return false;
}

bool MapPage(int32_t page) {
    return PageIn(page, {kPageEfisMap, kPageEfisMapEms, kPageMapEngine, kPageMap, kPageCheckMap, kPageCheckMapEms,
                         kPagePageConfigMap, kPageKnobConfigMap});
}

// Headless frame capture (run.sh on a PC).
uint32_t g_captureInterval = 0;  // ticks, 0 off
uint32_t g_exitAfterFrames = 0;  // frames, 0 never
uint32_t g_lastCapture = 0;

void SaveCapture() {
    char path[512];
    if (PlatformFrameCapturePath(path, sizeof path)) GRL2_SaveFramePng(path);
}

// Runs before the pass looks at the input, so the key set here is handled in the same pass. It
// runs again on later passes for as long as the start-up page stays. The goto item is the last of
// the nearest list, items[2] for a count of 3; a count outside 1 to 8 leaves the selection as it
// was.
void DemoStart() {
    G_keyEvent = 3;
    if (G_mapNearest.count > 0 && G_mapNearest.count <= 8) {
        G_mapSelItem = G_mapNearest.items[G_mapNearest.count - 1];
        G_mapGotoItem = G_mapSelItem;
    }
    const int32_t arg = 0;
    MapStartGoto(&arg, 1);
    SetApLateralMode(2, 1);
    SetApVerticalMode(4, 1);
}

}  // namespace

void InitFrameCapture() {
    int seconds = PlatformFrameCaptureSeconds();
    g_captureInterval = seconds > 0 ? static_cast<uint32_t>(seconds) * kTicksPerSecond : 0;
    // Unsigned arithmetic: the result wraps when the tick count is still smaller than the
    // interval.
    g_lastCapture = GetNowTicks() - g_captureInterval;  // the first frame is captured at once
    g_exitAfterFrames = PlatformExitAfterFrames();
}

// Needs a frame that is rendered but not yet swapped, so it must be called before the swap clears
// pending. It ignores the interval.
void CaptureFrameNow() {
    if (PlatformFrameCaptureSeconds() > 0 && G_framePacing.pending) SaveCapture();
}

bool CaptureFrameDue(uint32_t now) {
    return g_captureInterval != 0 && TicksSince(now, g_lastCapture) >= g_captureInterval;
}

// Uses the frame's end tick, not a new reading of the clock, so a caller that tested
// CaptureFrameDue with that same tick gets the same answer here.
void CaptureFrameIfDue() {
    const uint32_t now = G_framePacing.endTick;
    if (CaptureFrameDue(now)) {
        g_lastCapture = now;
        SaveCapture();
    }
}

bool FrameLimitReached() { return g_exitAfterFrames != 0 && G_framePacing.frames >= g_exitAfterFrames; }

// Must come before CheckSigInt in a pass, so that the request it raises is seen in that pass.
void CheckFrameLimit() {
    if (FrameLimitReached()) G_sigIntPending = 1;
}

int MainLoopPass() {
    // A window on a PC: its key events go to the simulated I/O processor.
    PlatformPumpWindowEvents();

    SendHeartbeat(G_pageId != kPageStartup ? 1 : 0);
    // Read once: a mode changed by the input handling below takes effect for playback, demo and
    // recorder on the next pass.
    const uint8_t mode = G_NVRam.systemMode;
    if (mode == SYSMODE_PLAYBACK) NetPlaybackStep(0);
    if (mode == SYSMODE_GPS_INSTRUMENTS && G_pageId == kPageStartup && G_passCount > 99) DemoStart();
    // One call handles a key and both knobs together, and clearing them afterwards keeps the next
    // pass from handling them twice. A key that arrives later in this pass waits for the next one.
    if (G_keyEvent != 0 || G_knobRight.detents != 0 || G_knobLeft.detents != 0) {
        HandleScreenEvent();
        G_keyEvent = 0;
        G_knobRight.detents = 0;
        G_knobLeft.detents = 0;
    }
    // The keys and detents of every frame read so far are taken.
    PlatformIopInputTaken(G_iopStats.frames);
    if (mode == SYSMODE_RECORD) WriteRecorderIndex();
    // Once set-up has been asked for, the dispatcher is left to the set-up loop, while the tasks
    // and a last frame still run in this pass.
    if (!G_enterCal) {
        int reads = QXS_fileDispatch();
        if (reads > kDispatchReadsLogged && LogSiteDue(kLogSiteDispatchReads)) SysLog("QXS_fileDispatch read %d files\n", reads);
    }
    RunMainLoopTasks();  // the task table (app/tasks.cpp)
    DrawFrame();
    CheckFrameLimit();
    CheckSigInt();
    if (G_enterCal) return 0;
    ++G_passCount;
    return 1;
}

// Lists rendered later lie over earlier ones, so each font list prints over the draw list of its
// number and the fourth pair ends on top.
void RenderPageLists() {
    GRL2_RenderDrawList(&G_drawList);
    GRL2_RenderFontList(&G_fontList);
    GRL2_RenderDrawList(&G_drawList2);
    GRL2_RenderFontList(&G_fontList2);
    GRL2_RenderDrawList(&G_drawList3);
    GRL2_RenderFontList(&G_fontList3);
    GRL2_RenderDrawList(&G_drawList4);
    GRL2_RenderFontList(&G_fontList4);
}

void MainLoop() {
    InitFrameCapture();
    while (MainLoopPass()) {
    }
}

int DrawFrame() {
    FRAME_PACING& fp = G_framePacing;
    uint32_t now = GetNowTicks();
    // Both limits must be met. A frame that took 500 ticks meets the gap at 828 but waits for the
    // interval until 2195; one that took 2000 meets the interval at 2195 but waits for the gap
    // until 2328.
    if (TicksSince(now, fp.endTick) < kFrameGapTicks || TicksSince(now, fp.startTick) <= kFrameIntervalTicks)
        return 0;
    FrameMarkHook(1);
    fp.startTick = now;

    // A frame is rendered in one call and swapped at the start of the next one that draws, so
    // between the two it can still be read back.
    if (fp.pending) {
        fp.pending = 0;
        // The picture is the frame just drawn, read back before the swap that
        // shows it (on the board a grabber reads the framebuffer after it).
        if (G_screenshotReq) {
            // Cleared first, so that one request takes one picture. The mark is set only after the
            // read-back and shows in the frame drawn below, which keeps the notice out of the
            // saved picture.
            G_screenshotReq = 0;
            glFlush();
            BlockingDelay(3277);
            ScreenShot();
            fp.pictureMark = 1;
        }
        GRL2_SwapBuffers();
        // Built after the swap, for the draw below. Until a first build has happened, sceneBuilt
        // keeps SVN_draw from running.
        if (SVN_IsEnabled()) {
            SVN_buildScene();
            fp.sceneBuilt = 1;
        }
    }
    // Colour and depth: the scene's depth tests start from the far plane each frame.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Drawn straight after the clear, so the map and page lists rendered later lie over the scene.
    if (G_efisRegion.active && SVN_IsEnabled() && fp.sceneBuilt) SVN_draw();

    // Only these lists are rebuilt for each frame. G_drawList, G_fontList and G_drawList2 are not
    // cleared here and keep their content from frame to frame.
    GRL2_ClearFontList(&G_fontList2);
    GRL2_ClearDrawList(&G_drawList3);
    GRL2_ClearFontList(&G_fontList3);
    GRL2_ClearDrawList(&G_drawList4);
    GRL2_ClearFontList(&G_fontList4);
    GRL2_SetCurFontList(&G_fontList2);

    SVN_UpdateAglText();  // the height read-out the altitude tape and dial print
    DrawPageContent();

    if (fp.pictureMark) {
        fp.pictureMark = 0;
        GRL2_SetCurFontList(&G_fontList3);
        GRL2_SetColorIndex(&G_drawList3, 0);
        // A full-screen rectangle in list 3 covers what lists 1 and 2 drew; the fourth lists are
        // rendered later and still show.
        GRL2_Rect(&G_drawList3, 0, 0, 640, 480, GRL2_MODE_TRIFAN);
        ShowMessage(6, 320, 240, 32768, "PICTURE TAKEN");
    }

    // The map goes under the page's own lists. With a chart shown its lists are left out
    // altogether.
    if (MapPage(G_pageId) && (G_mapPageFlags & kMapChartShown) == 0) {
        GRL2_RenderFontList(&G_fontListMapTerrain);
        GRL2_RenderDrawList(&G_drawListMap);
        GRL2_RenderFontList(&G_fontListMapSymbols);
        GRL2_RenderFontList(&G_fontListMap);
        GRL2_RenderDrawList(&G_drawListMap2);
        GRL2_RenderFontList(&G_fontListMap2);
        GRL2_RenderDrawList(&G_drawListMap3);
        GRL2_RenderFontList(&G_fontListMap3);
    }
    RenderPageLists();

    // Set before the capture below, which takes its time from endTick; the count feeds the frame
    // limit tested after DrawFrame.
    fp.pending = 1;
    fp.endTick = GetNowTicks();
    ++fp.frames;
    FrameMarkHook(0);

    CaptureFrameIfDue();
    return 1;
}

// A shown chart replaces the page's instruments and map, while the start-up text, the bio alerts
// and the softkey bar are handled in either case. The tests are independent, so a combined page
// passes several of them.
void DrawPageContent() {
    const int32_t page = G_pageId;
    if (page == kPageStartup) DrawSplashInfo();
    if ((G_mapPageFlags & kMapChartShown) != 0) {
        ChartDrawOwnShip();
    } else {
        if (MapPage(page)) MapPageDraw();
        // Whichever screen is built is updated; each instrument gates itself by
        // its module, so no screen freezes for want of one.
        if (PageIn(page, kRoundGaugePages)) DrawRoundGauges();
        if (PageIn(page, kTapePages)) DrawTapePfd();
        // The engine pages need the engine module online; the six-pack pages show the engine part
        // by bit 3 of the display options alone, whatever the module's state.
        if ((G_modules[MOD_ENG].hwMode != OFFLINE && PageIn(page, kEnginePages)) ||
            (PageIn(page, {kPageSixPack, kPageCheckSixPack}) && (G_NVRam.displayOpts & 0x08) != 0))
            DrawEnginePage();
        if (CheckScreenPage(page)) CheckScreenDraw();
        if (page == kPageMagAlign) AhrsMagAlignPage();
        // This test and those for the knob and map pages compare ranges of ids, so a page id
        // inserted within a range joins it.
        if (page >= kPagePageConfigFirst && page <= kPagePageConfigLast) DrawPageConfigPage();
        if (page >= kPageKnobConfigFirst && page <= kPageKnobConfigLast) DrawKnobConfigPage();
        if (G_inputBits != 0 && PageIn(page, kInputLabelPages)) DrawInputLabels();
        if (page >= kPageEfisMap && page <= kPageMap) MapPageHook(0);
    }
    CheckBioAlerts();
    // Before the bar is drawn, so that changed labels appear in this same frame.
    if (G_softkeyRefresh == 1) UpdateSoftkeys();
    DrawSoftkeyBar();
}
