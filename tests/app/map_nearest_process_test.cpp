// End to end: cockpit on page 8 (the map near Boston, north-up) with the
// simulated two-knob I/O processor. An arrow key starts the pan cursor at the
// own ship and more arrows move it; a knob push selects the drawn airport
// nearest the cursor and opens its page; an arrow, RETURN and NRST list the
// airports around; a knob turn moves the highlight. Each step is checked on
// the frame the program saves.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/syslog.h"
#include "tests/support/cockpit_run.h"
#include "tests/support/saved_frame.h"
#include "tests/support/test_support.h"
#include "tools/mapdb/mapwriter.h"

using cockpitrun::Child;
using cockpitrun::HeadlessEnv;
using cockpitrun::ProcessTestLock;
using cockpitrun::WaitForPath;
using cockpitrun::WaitForText;
using savedframe::NextShot;
using savedframe::ShotWhere;
using testsupport::ReadFile;
using testsupport::TempRoot;

namespace {

const std::string kSimBin = std::string(COCKPIT_BUILD_DIR) + "/tools/iop_sim";
const std::string kNvramBin = std::string(COCKPIT_BUILD_DIR) + "/tools/nvram_tool";

struct Point {
    int x = -1, y = -1;
};

struct Png : savedframe::Frame {
    bool White(int x, int y) const {
        if (x < 0 || y < 0 || x >= 640 || y >= 480) return false;
        const uint8_t* p = At(x, y);
        return p[0] > 200 && p[1] > 200 && p[2] > 200;
    }
    bool WhiteNear(int x, int y) const {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (White(x + dx, y + dy)) return true;
        return false;
    }
    // White points on a circle of radius r around (x, y), at the twelve angles
    // between the axes (the cursor's ticks lie on the axes).
    int WhiteOffAxes(int x, int y, double r) const {
        int n = 0;
        for (int k = 0; k < 16; ++k) {
            if (k % 4 == 0) continue;
            const double a = k * M_PI / 8;
            n += White(x + static_cast<int>(std::lround(r * std::cos(a))), y + static_cast<int>(std::lround(r * std::sin(a))))
                     ? 1
                     : 0;
        }
        return n;
    }
    // The pan cursor: a thin white ring of radius 12 with the four ticks beyond
    // it, hollow inside and clear outside between the ticks (text such as the
    // NO GPS box or the airplane is not).
    Point Cursor(int x0 = 22, int y0 = 18, int x1 = 618, int y1 = 442) const {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                if (!WhiteNear(x, y - 14) || !WhiteNear(x, y + 14) || !WhiteNear(x - 14, y) || !WhiteNear(x + 14, y))
                    continue;
                if (White(x, y) || WhiteOffAxes(x, y, 7) > 1 || WhiteOffAxes(x, y, 18) > 1) continue;
                int ring = 0;
                for (int k = 0; k < 16; ++k) {
                    const double a = k * M_PI / 8;
                    ring += WhiteNear(x + static_cast<int>(std::lround(12 * std::cos(a))),
                                      y + static_cast<int>(std::lround(12 * std::sin(a))))
                                    ? 1
                                    : 0;
                }
                if (ring >= 14) return Point{x, y};
            }
        return Point{};
    }
    // The highlight bar (palette 6, dark green) of row i of the nearest panel at left.
    int Highlight(int left, int row) const {
        int n = 0;
        const int y0 = 313 + 38 + 13 * row;
        for (int y = y0 + 2; y < y0 + 11; ++y)
            for (int x = left + 2; x < left + 178; ++x) {
                const uint8_t* p = At(x, y);
                n += p[0] < 40 && p[1] > 100 && p[1] < 160 && p[2] < 40 ? 1 : 0;
            }
        return n;
    }
};

// The left edge of the NEAREST AIRPORTS panel (its white frame), or -1.
int PanelLeft(const Png& p) {
    for (int left : {458, 255}) {
        int edge = 0;
        for (int y = 320; y < 450; ++y) edge += p.White(left, y) ? 1 : 0;
        if (edge > 100) return left;
    }
    return -1;
}

// Rows of the panel with identifier text (the APT column).
int ListedRows(const Png& p, int left) {
    int rows = 0;
    for (int i = 0; i < 8; ++i) {
        const int y = 313 + 39 + 13 * i;
        rows += p.Lit(left + 3, y, left + 35, y + 11) > 8 ? 1 : 0;
    }
    return rows;
}

}  // namespace

// A failed step leaves its last frame in /tmp/map_nearest_failed.png.
TEST(CockpitMapNearest, ArrowsPanThePushSelectsAndNrstListsTheAirportsAround) {
    const std::string airports = testsupport::TestDataDir() + "/airports";
    if (testsupport::TestDataDir().empty() || !testsupport::Exists(airports))
        GTEST_SKIP() << "the shared test data is absent (COCKPIT_TESTDATA_DIR)";
    if (!testsupport::Exists(kSimBin) || !testsupport::Exists(kNvramBin)) GTEST_SKIP() << "tools not built";
    ProcessTestLock lock;
    TempRoot root;
    std::filesystem::create_directories(root.Path("cfg"));
    std::filesystem::create_directories(root.Path("map"));
    mapdb::Input in;
    mapdb::Stats st;
    in.name = "MAPUS test";
    ASSERT_TRUE(mapdb::ImportOurAirports(airports, mapdb::Box{38, 48, -77, -66}, &in, &st));
    ASSERT_TRUE(mapdb::SaveUsSet(root.Path("map"), mapdb::WriteMap(in, &st)));

    // Page 8 north-up at zoom 6 over Massachusetts Bay, Boston to the west (the
    // cursor moves over open water, where no label hides it); a two-knob panel with knob 0 on
    // ZOOM (the arrows pan the map only then).
    const std::string nv = root.Path("qxsnvram1") + " " + root.Path("qxsnvram2");
    ASSERT_EQ(std::system((kNvramBin + " init " + nv + " >/dev/null").c_str()), 0);
    ASSERT_EQ(std::system((kNvramBin + " set " + nv +
                           " screenConfig=8 lastLatitude=42.3 lastLongitude=-70.55 mapView=38 systemType=2" +
                           " knobFuncs=0x49 >/dev/null").c_str()),
              0);
    Child sim;
    ASSERT_TRUE(sim.Start({kSimBin, "--root=" + root.root(), "--knobs=2"}, {}, root.home()));
    ASSERT_TRUE(WaitForPath(root.Path("/dev/qx4spi1.0"), 60000));
    Child c;
    ASSERT_TRUE(c.Start({COCKPIT_BIN, "--root=" + root.root(), "1"}, HeadlessEnv({"COCKPIT_SCREENSHOT_SECONDS=1"}),
                        root.home()));
    const std::string log = root.Path(kSysLogPath);
    const std::string shot = root.Path("/home/root/screenshots/latest.png");
    // A failed step leaves its last frame beside the test's output for a look.
    struct KeepLastFrame {
        const std::string& path;
        ~KeepLastFrame() {
            if (::testing::Test::HasFailure() && testsupport::Exists(path)) {
                std::error_code ec;
                std::filesystem::copy_file(path, "/tmp/map_nearest_failed.png",
                                           std::filesystem::copy_options::overwrite_existing, ec);
            }
        }
    } keep{shot};
    ASSERT_TRUE(WaitForText(log, "Airspeed Cal not checked", 120000)) << ReadFile(log);
    timespec seen{};
    Png png;
    ASSERT_TRUE(NextShot(shot, &seen, &png)) << ReadFile(log);
    EXPECT_EQ(png.Cursor().x, -1) << "no cursor before a key";

    // The softkey labels of the bar (the knob labels at its ends left out:
    // they stand whole on the bar, reaching in to about 85 and 555).
    const auto bar = [](const Png& p) {
        std::vector<int> lit;
        for (int x = 96; x < 544; x += 8) lit.push_back(p.Lit(x, 462, x + 8, 480));
        return lit;
    };
    const auto send = [&](const std::string& command) {
        return testsupport::RunProcess({kSimBin, "--root=" + root.root(), "--send", command}, {}, root.home(), 20000)
                   .exitCode == 0;
    };
    // Where the cursor rests once the keys are up: two frames alike (a slow
    // display may still be taking held steps when they agree; they go the
    // way the later moves go, so the checks below hold all the same).
    const auto rest = [&](Point* at, auto moved) {
        *at = Point{};
        return ShotWhere(shot, &seen, &png, [&](const Png& p) {
            const Point now = p.Cursor();
            const bool still = now.x != -1 && moved(now) && now.x == at->x && now.y == at->y;
            *at = now;
            return still;
        }, 12);
    };

    // The right arrow starts the cursor at the own ship and steps it right;
    // then right and up move it on. A key held while the display is busy with
    // a frame is not seen, so each arrow is held long. The cursor goes out
    // 10 s after its last move: a machine too slow to show the moves within
    // that starts them over.
    Point start, selected;
    std::vector<int> listBar;
    bool moved = false;
    for (int attempt = 0; attempt < 3 && !moved; ++attempt) {
        ASSERT_TRUE(send("hold 8 1.0"));
        if (!rest(&start, [](Point p) { return p.x > 330; })) continue;
        listBar = bar(png);
        ASSERT_TRUE(send("hold 8 0.5"));
        if (!ShotWhere(shot, &seen, &png, [&](const Png& p) { return p.Cursor().x != start.x; }, 12) ||
            png.Cursor().x == -1)
            continue;
        ASSERT_TRUE(send("hold 11 0.6"));
        moved = rest(&selected, [&](Point p) { return p.x > start.x && p.y < start.y; });
    }
    ASSERT_TRUE(moved) << "cursor from " << start.x << "," << start.y << " to " << selected.x << "," << selected.y;
    EXPECT_LE(start.y, 230);
    EXPECT_GT(start.y, 200);

    // The push selects the drawn airport nearest the cursor: the information
    // page's softkeys ("METAR", "CHART", "TAF") replace the list's, and the
    // cursor stays where it went (above the panel the page opens). The push
    // is short: the press is timed by the display's clock, and on a loaded
    // machine a long one can outlast the hold time and become another key.
    // One the display missed while busy is pushed again while the cursor is
    // still up.
    bool opened = false;
    for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
        ASSERT_NE(png.Cursor().x, -1) << "the cursor went out before the push was seen";
        ASSERT_TRUE(send("push 0 0.1"));
        opened = ShotWhere(shot, &seen, &png, [&](const Png& p) { return bar(p) != listBar; }, 6);
    }
    ASSERT_TRUE(opened) << ReadFile(log);
    // (Its 10 s may already have run out on a slow machine, the cursor gone.)
    if (png.Cursor().x != -1) {
        selected = png.Cursor();
        EXPECT_GT(selected.x, start.x);
        EXPECT_LT(selected.y, start.y);
    }

    // Back to the map menu, the cursor off: RETURN goes to the list path, and
    // a second RETURN leaves it. The information page drops the cursor when
    // its 10 s run out there (a slow frame rate may let that happen), and
    // then the first RETURN already ends at the map menu: the keys go one at a
    // time, each after the frame shows the last one's effect.
    const auto key = [&](const std::string& command) {
        const std::vector<int> before = bar(png);
        return send(command) && ShotWhere(shot, &seen, &png, [&](const Png& p) { return bar(p) != before; });
    };
    ASSERT_TRUE(key("press 1 0.6")) << "RETURN from the information page";
    if (bar(png) == listBar) {
        ASSERT_TRUE(key("press 1 0.6")) << "RETURN from the list path";
    }

    // NRST: the panel lists eight airports around Boston, the first highlighted.
    ASSERT_TRUE(send("press 2 0.6"));
    int left = -1;
    ASSERT_TRUE(ShotWhere(shot, &seen, &png, [&](const Png& p) {
        left = PanelLeft(p);
        return left != -1 && ListedRows(p, left) == 8;
    })) << ReadFile(log);
    // (Looked for where it stood: the dense labels around Boston can pass
    // for a ring elsewhere.)
    EXPECT_EQ(png.Cursor(selected.x - 4, selected.y - 4, selected.x + 5, selected.y + 5).x, -1)
        << "RETURN switched the cursor off";
    EXPECT_GT(png.Highlight(left, 0), 200);
    EXPECT_EQ(png.Highlight(left, 1), 0);

    // One detent of the NRST knob: the second row is highlighted.
    ASSERT_TRUE(send("turn 0 1"));
    EXPECT_TRUE(ShotWhere(shot, &seen, &png, [&](const Png& p) { return p.Highlight(left, 1) > 200; }));
    EXPECT_EQ(png.Highlight(left, 0), 0);
    EXPECT_EQ(ListedRows(png, left), 8);

    c.Signal(SIGINT);
    EXPECT_TRUE(c.Wait(60000));
    sim.Signal(SIGTERM);
    sim.Wait(10000);
}
