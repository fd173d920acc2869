// The starting state of the screen-event router tests: the UI fixture's
// (settings at their defaults, engine, attitude and air data installed, page 1
// at the top level) plus the state the menus and knob functions read: no map
// database, no chart, no alert, no pending confirmation, this display the
// primary one, the call record of the stand-ins cleared.
#pragma once
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "attitude/ahrs_drivers.h"
#include "attitude/airdata_sampling.h"
#include "core/clock.h"
#include "core/files.h"
#include "core/gpio.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/recorder.h"
#include "devices/navdata.h"
#include "devices/serial.h"
#include "engine/engine.h"
#include "engine_pages/page.h"
#include "autopilot/ap_control.h"
#include "instruments/instruments.h"
#include "map/chart.h"
#include "map/mappan.h"
#include "map/map_page.h"
#include "map/map_view_writers.h"
#include "setup/setup.h"
#include "tests/ui/ui_fixture.h"
#include "tools/chartlib.h"
#include "tools/mapdb/mapwriter.h"
#include "panel/buttons.h"
#include "platform/paths.h"
#include "grl2/texture.h"
#include "menus/config_overlays.h"
#include "menus/knob_actions.h"
#include "menus/router.h"
#include "vpx/vpx_link.h"
#include "weather/wxstate.h"

namespace uitest {

// KBML's chart file of `pages` plain pages of 1000 x 640 pixels on the card of
// the test root, opened (page 0 loaded).
inline std::string ChartFilePath() { return std::string(PlatformRoot()) + "/media/card/CHARTS/KBML.QCH"; }
inline void InstallChart(int pages) {
    std::vector<chartlib::Page> list;
    for (int i = 0; i < pages; ++i) list.push_back(chartlib::PlainPage(1000, 640, false, "PAGE"));
    std::filesystem::create_directories(std::string(PlatformRoot()) + "/media/card/CHARTS");
    mapdb::SaveFile(ChartFilePath(), chartlib::WriteChart("KBML.QCH", list));
    MapLoadAirportCharts("KBML");
}
// The open chart's pages can no longer be read: the next page load fails.
inline void LoseChartPages() {
    G_chart.pageLoaded = 0;
    std::filesystem::resize_file(ChartFilePath(), 100);
}

// The control head on a port whose device is a plain file, /dev/head under
// the root: what the display tells the head lands in it.
inline void HeadOn(int32_t port) {
    PlatformMakeDirs("/dev");
    char path[512];
    testsupport::WriteFile(PlatformPath("/dev/head", path, sizeof path), "");
    FileOpen("/dev/head", kSlotSerial0 + port, kFileWrite, nullptr);
    G_Serial[port].func = 27;
    G_qxcuPort = port;
}
// 1 when the head was told exactly one line, beginning with start.
inline int HeadToldOne(const char* start) {
    char path[512];
    const std::string text = testsupport::ReadFile(PlatformPath("/dev/head", path, sizeof path));
    return text.rfind(start, 0) == 0 && text.find("\r\n") == text.size() - 2 ? 1 : 0;
}

// Only these modules installed.
inline void InstallOnly(std::initializer_list<int> modules) {
    for (int m = 0; m < MODULE_COUNT; ++m) G_modules[m].hwMode = OFFLINE;
    for (int m : modules) G_modules[m].hwMode = INTERNAL;
    CalcAvailScreens();
}
// A present navigation source record.
inline void Source(int n, uint8_t nameIdx, uint8_t kind) {
    NAV_SOURCE* s = NavSource(n);
    s->present = 1;
    s->nameIdx = nameIdx;
    s->kind = kind;
    s->activePart = kind == 2 ? 2 : 1;
}

// The link events sent since the last clear, each as
// "event <code> (<arg0>,<arg1>,<arg2>,<arg3>) apply <apply>".
inline std::vector<std::string>& SentEvents() {
    static std::vector<std::string> events;
    return events;
}
inline void ClearSentEvents() { SentEvents().clear(); }
inline int SentEventCount() { return static_cast<int>(SentEvents().size()); }

class RouterTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        testsupport::MakeGpioPins(root_);
        for (int p = 0; p < kSerialPortCount; ++p) savedSerialFuncs_[p] = G_Serial[p].func;
        Fresh();
    }
    void TearDown() override {
        for (int p = 0; p < kSerialUartCount; ++p)
            if (G_files[kSlotSerial0 + p].flags & kFileOpen) FileClose(kSlotSerial0 + p);
        for (int p = 0; p < kSerialPortCount; ++p) G_Serial[p].func = savedSerialFuncs_[p];
        ResetMapState();
        ResetSetupState();
        NetSetSendObserver(nullptr);
        UiTest::TearDown();
    }

    // Everything the router reads back to the starting state (also between the
    // rows of a table).
    void Fresh() {
        ResetUiState();
        ResetButtonState();
        ResetClockState();
        ResetRecorderState();
        ResetEngineState();
        ResetEnginePagesState();
        ResetSetupState();
        ResetAhrsState();
        ResetAirDataState();
        ResetWxState();
        ResetVpxState();
        ResetInstrumentState();
        ResetConfigPageState();
        for (int m = 0; m < MODULE_COUNT; ++m) G_modules[m].netMode = NET_OFF;
        for (int s = 0; s < 5; ++s) NavSource(s)->nameIdx = kNavSrcNameNone;
        G_Nav.crsSel = G_Nav.brgSel = 4;
        G_Nav.flags = 0x70;  // HDG, ALT and SPD bugs on
        for (int p = 0; p < kSerialPortCount; ++p) G_Serial[p].func = 0;
        G_upTime = 100;
        G_AhrsPort = 2;
        G_AirData.baro = 29921;
        G_airDataScale = AIRSPEED_SCALE{"KTS", 200, 150, 100, 60, 50};
        MapZoom = 5;
        G_pictureTex.content = 0;
        ClearSentEvents();
        NetSetSendObserver(NoteEvent);
    }
    // Every event sent is noted with its code, first arguments and apply word.
    static void NoteEvent(const uint8_t* d, int32_t) {
        if (d[3] != kNetItemEvent) return;
        NET_EVENT_MSG m;
        std::memcpy(&m, d + kNetHeaderSize, sizeof m);
        char text[96];
        std::snprintf(text, sizeof text, "event %d (%d,%d,%d,%d) apply %d", m.code, m.arg[0], m.arg[1], m.arg[2],
                      m.arg[3], m.apply);
        SentEvents().push_back(text);
    }

    // Puts the display on a page at a menu path (the page laid out first, as
    // the program does when it changes pages).
    static void At(int32_t page, int32_t path) {
        G_pageId = page;
        G_savedPageId = page >= 1 && page <= 9 ? page : 3;
        G_menuPath = 0;
        InitScreenConfig();
        G_menuPath = path;
        G_NVRam.screenConfig = G_pageId;
        ClearSentEvents();
    }
    static void Key(int32_t event) {
        G_keyEvent = event;
        HandleScreenEvent();
    }
    static void Turn(int32_t knob, int32_t detents) {
        (knob == 0 ? G_knobRight : G_knobLeft).detents = detents;
        HandleScreenEvent();
    }
    static bool Called(const std::string& call) {
        for (const std::string& c : SentEvents())
            if (c == call) return true;
        return false;
    }
    static std::vector<std::string> Calls() { return SentEvents(); }
    static std::string CallsText() {
        std::string t;
        for (const std::string& c : Calls()) t += "[" + c + "] ";
        return t;
    }
    // Both copies of the settings record hold the record as it is now ("save now").
    static bool SavedNow() {
        return std::memcmp(G_NVRamFiles.file[0].image, &G_NVRam, kNVRamCrcSize) == 0 &&
               std::memcmp(G_NVRamFiles.file[1].image, &G_NVRam, kNVRamCrcSize) == 0;
    }
    // At least one copy holds it ("save").
    static bool Saved() {
        return std::memcmp(G_NVRamFiles.file[0].image, &G_NVRam, kNVRamCrcSize) == 0 ||
               std::memcmp(G_NVRamFiles.file[1].image, &G_NVRam, kNVRamCrcSize) == 0;
    }
    int32_t savedSerialFuncs_[kSerialPortCount] = {};
};

}  // namespace uitest
