// arinc_shots: the set-up screen with the ARINC adapter test page, rendered
// headless while the adapter emulator's messages (the model nav_emu runs)
// arrive on port 4, and written as PNG files: <OUTDIR>/arinc-test-vor.png and
// <OUTDIR>/arinc-test-gps.png.
//
//   arinc_shots [OUTDIR]     (default: the current folder)
//
// The adapter is of kind 5 on port 4, navigation source 1 first on port 1;
// the emulator flies from KSEA toward Olympia with its VOR (a localizer on
// 110.35) at the leg's end, the test heading is turned to 123 and the pilot's
// waypoint is KOLM. The program works in a temporary root of its own and
// renders into Mesa's surfaceless pbuffer.
#include <GLES2/gl2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/arinc.h"
#include "devices/navdata.h"
#include "devices/navupdate.h"
#include "devices/protocols.h"
#include "devices/serial.h"
#include "grl2/grl2.h"
#include "panel/buttons.h"
#include "platform/paths.h"
#include "setup/arinc_test_page.h"
#include "setup/calmenu.h"
#include "setup/calpage_table.h"
#include "setup/setup.h"
#include "tools/nav_emu_model.h"
#include "ui/knobs.h"
#include "ui/screen.h"
#include "ui/softkeys.h"

namespace {

constexpr int32_t kPort = 4;

void Feed(const std::string& msg) {
    std::string copy = msg;
    ParseArincMsg(reinterpret_cast<uint8_t*>(copy.data()), static_cast<int32_t>(copy.size()), kPort);
}

// One pass of the set-up screen: the menu without keys, the page of
// G_calPage and the softkey bar.
void Pass() {
    for (GRL2_DRAW_LIST* l : {&G_drawList, &G_drawList2, &G_drawList3, &G_drawList4}) GRL2_ClearDrawList(l);
    for (GRL2_FONT_LIST* l : {&G_fontList, &G_fontList2, &G_fontList3, &G_fontList4}) GRL2_ClearFontList(l);
    GRL2_SetCurFontList(&G_fontList);
    CalibrationMenuPage(0);
    int32_t passes = 1;
    DispatchCalPage(&passes);
    DrawSoftkeySeparator();
    DrawSoftkeyBar();
}

bool Render(const std::string& path) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    for (auto [d, f] : {std::pair{&G_drawList, &G_fontList}, std::pair{&G_drawList2, &G_fontList2},
                        std::pair{&G_drawList3, &G_fontList3}, std::pair{&G_drawList4, &G_fontList4}}) {
        GRL2_PushDrawList(d);
        GRL2_PushFontList(f);
        GRL2_RenderDrawList(d);
        GRL2_RenderFontList(f);
    }
    return GRL2_SaveFramePng(path.c_str()) == 1;
}

bool Shot(int32_t page, const std::string& path) {
    ResetArincState();
    ResetArincTestState();
    ClearNavData();
    G_Nav.srcPort[0] = 1;
    G_calPage = page;
    Pass();  // the first pass: the port found, the adapter woken
    navemu::Options o;
    o.leg.from = {47.4490, -122.3093};
    o.leg.to = {46.9731, -122.9022};
    o.leg.speed = 120;
    o.leg.var = 15.5;
    o.localizer = true;
    o.freq = 110.35;
    o.utcStart = 1798206330;  // 2026-12-25 13:45:30 UTC
    navemu::ArincDevice emu(o);
    const double t = 300.0;
    for (const std::string& m : {emu.A0(), emu.V1(t), emu.G1(t), emu.G2(t), emu.G3(t)}) {
        Feed(m);
        TickAdvanceManual(1080);
        Pass();
    }
    NAV_SOURCE* s = NavSource(0);
    s->gpsFlags = s->gpsFlags | kGpsWptId;
    std::memcpy(s->wptId, "KOLM\0\0\0", 8);
    G_knobRight.detents = 123;
    Pass();
    Pass();
    return Render(path);
}

}  // namespace

int main(int argc, char** argv) {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) return 1;
    std::string out = argc > 1 ? argv[1] : ".";
    if (out[0] != '/') out = std::string(cwd) + "/" + out;
    if (mkdir(out.c_str(), 0755) != 0 && errno != EEXIST) {
        fprintf(stderr, "arinc_shots: cannot make %s: %s\n", out.c_str(), strerror(errno));
        return 1;
    }
    char root[] = "/tmp/arinc-shots-XXXXXX";
    if (mkdtemp(root) == nullptr) return 1;
    char why[256];
    if (!PlatformEnterRoot(root, why, sizeof why)) {
        fprintf(stderr, "arinc_shots: %s\n", why);
        return 1;
    }
    TickUseManualClock(0x10000000);
    InitSysLog();
    GRL2_Init();
    InitPalette();
    std::memset(&G_NVRam, 0, sizeof G_NVRam);
    SetNVRamDefaults();
    G_NVRam.systemType = 2;
    ApplySystemType();
    CalcAvailScreens();
    ResetNavState();
    ResetSerialState();
    for (int p = 0; p < kSerialPortCount; ++p) G_Serial[p].func = 0;
    G_Serial[kPort].func = 5;
    G_Serial[kPort].fpMsgParse = ParseArincMsg;
    G_enterCal = 1;

    int failed = 0;
    for (auto [page, name] : {std::pair{45, "arinc-test-vor"}, std::pair{46, "arinc-test-gps"}}) {
        const std::string path = out + "/" + name + ".png";
        if (Shot(page, path)) {
            printf("%s\n", path.c_str());
        } else {
            fprintf(stderr, "arinc_shots: cannot write %s\n", path.c_str());
            failed = 1;
        }
    }
    const std::string rm = std::string("rm -rf ") + root;
    if (system(rm.c_str()) != 0) failed = 1;
    return failed;
}
