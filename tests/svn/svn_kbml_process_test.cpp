// Synthetic vision in the running display: cockpit in the simulation mode on
// page 3, held at a stored position on the approach to KBML's runway 36 at
// 2000 ft, with a map database (airports and the White Mountains terrain)
// written by mapdb_build from the public data. The saved frame shows the
// runway's dark band where its centreline projects through the scene's own
// view (the renderer's view set up in this process for the same position,
// heading and eye altitude), and not beside the runway.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/nvram.h"
#include "mapdata/mapqueue.h"
#include "svn/svn.h"
#include "svn/svn_build.h"
#include "svn/svn_hgt.h"
#include "svn/svn_state.h"
#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"
#include "tests/svn/svn_scene_util.h"
#include "ui/screen.h"

namespace {

using cockpitrun::Child;
using cockpitrun::HeadlessEnv;
using cockpitrun::ProcessTestLock;
using cockpitrun::WaitForText;
using testsupport::Exists;
using testsupport::LogText;
using testsupport::TempRoot;

const std::string kTools = std::string(COCKPIT_BUILD_DIR) + "/tools/";
constexpr int kBoundMs = 180000;
constexpr double kFt = 0.0003291576676880407;  // scene units per foot

// The stored position and bugs: 1 NM short of runway 36 on its centreline,
// heading 344 (no magnetic model in the root: variation 0, so true), 2000 ft.
constexpr double kLat = 44.5515, kLon = -71.1674;
constexpr int kHeading = 344, kAltitude = 2000;

// Runway 18/36 of KBML in the public data: end 36 (south) and end 18, with
// their elevations in feet.
struct End {
    double lat, lon, elevation;
};
constexpr End kEnd36{44.567501068115234, -71.17369842529297, 1130};
constexpr End kEnd18{44.581298828125, -71.1791000366211, 1158};

int32_t Fix(double degrees) { return static_cast<int32_t>(std::lround(degrees * 262144.0)); }

// Screen pixels of points along the centreline from end 36 (fractions of the
// runway) and feet to the right of it, through the renderer's view of the
// stored position: the terrain tile gives the mesh frame the scene places
// positions in.
class KbmlView {
public:
    bool Set(const std::string& tile) {
        ResetFlightData();
        SVN_ResetBuild();
        if (SVN_LoadHgtGrid(tile.c_str(), Fix(44.5), Fix(-71.5)) != 1) return false;
        SVN_DATA& fd = G_FlightData;
        fd.lat = Fix(kLat);
        fd.lon = Fix(kLon);
        fd.heading = kHeading;
        fd.altMode = 2;
        fd.baroAlt = kAltitude;
        fd.terrainElev = fd.terrainHeight = 0;
        fd.aglBaro = 800;
        const float attitude[3] = {0, 0, static_cast<float>(kHeading)};
        SVN_buildMesh(&G_svn.svn, attitude);
        SVN_BuildDone();  // the frame of the built mesh becomes the view's
        G_NVRam.svnFlags = 1;
        G_efisRegion.variant = kRegionFull;
        SVN_SetupView();
        return true;
    }
    void Pixel(double fraction, double feetRight, int* x, int* y) const {
        const double lat = kEnd36.lat + fraction * (kEnd18.lat - kEnd36.lat);
        const double lon = kEnd36.lon + fraction * (kEnd18.lon - kEnd36.lon);
        const double elevation = kEnd36.elevation + fraction * (kEnd18.elevation - kEnd36.elevation);
        const int32_t pos[2] = {Fix(lat), Fix(lon)};
        // The runway's right-hand side seen from the south: east of the axis
        // turned by its direction (344 degrees).
        const double a = (kHeading + 90.0) * M_PI / 180.0;
        const float p[3] = {SVN_SceneX(&G_svn.svn, pos) + static_cast<float>(feetRight * std::sin(a) * kFt),
                            static_cast<float>(elevation * 1.5 * kFt),
                            SVN_GridRow(&G_svn.svn, pos) - static_cast<float>(feetRight * std::cos(a) * kFt)};
        svntest::ProjectScenePoint(G_svn, p, x, y);
    }
    ~KbmlView() {
        memset(G_terrainGrid, 0, sizeof G_terrainGrid);
        memset(G_terrainFine, 0, sizeof G_terrainFine);
        SVN_ResetBuild();
        ResetFlightData();
        G_NVRam.svnFlags = 0;
    }
};

// Pixels of the runway's dark band (0.1 grey) in the window of `half` around (x, y).
int BandPixels(const std::vector<uint8_t>& rgba, int x, int y, int half) {
    int n = 0;
    for (int py = std::max(0, y - half); py <= std::min(479, y + half); ++py)
        for (int px = std::max(0, x - half); px <= std::min(639, x + half); ++px) {
            const uint8_t* p = &rgba[(static_cast<size_t>(py) * 640 + static_cast<size_t>(px)) * 4];
            n += std::abs(p[0] - 25) <= 14 && std::abs(p[1] - 25) <= 14 && std::abs(p[2] - 25) <= 14;
        }
    return n;
}

}  // namespace

TEST(CockpitSvnKbml, RunwayBandAtItsProjectedPixelOnPage3) {
    const std::string data = testsupport::TestDataDir();
    const std::string tile = data + "/terrain/N44W072.hgt";
    if (data.empty() || !Exists(data + "/airports/us-runways.csv") || !Exists(tile))
        GTEST_SKIP() << "the shared airports or N44W072.hgt are absent (COCKPIT_TESTDATA_DIR)";
    for (const char* tool : {"nvram_tool", "mapdb_build"})
        if (!Exists(kTools + tool)) GTEST_SKIP() << tool << " is not built";

    // Where the band lies on the screen: 0.3, 0.5 and 0.7 of the way along the
    // runway from its south end, and 400 ft right of it for the terrain beside it.
    KbmlView view;
    ASSERT_TRUE(view.Set(tile));
    struct Spot {
        double fraction, feetRight;
        int x, y;
    } spots[] = {{0.3, 0, 0, 0}, {0.5, 0, 0, 0}, {0.7, 0, 0, 0}, {0.5, 400, 0, 0}};
    for (Spot& s : spots) {
        view.Pixel(s.fraction, s.feetRight, &s.x, &s.y);
        ASSERT_TRUE(s.x > 5 && s.x < 634 && s.y > 5 && s.y < 474) << s.x << "," << s.y;
    }

    ProcessTestLock lock;
    TempRoot root;
    ASSERT_EQ(mkdir(root.Path("map").c_str(), 0755), 0);
    ASSERT_EQ(std::system((kTools + "mapdb_build " + data + "/airports " + root.Path("map") +
                           " --box=43,46,-73,-70 --terrain=" + tile + " >/dev/null")
                              .c_str()),
              0);
    const std::string nv = root.Path("qxsnvram1") + " " + root.Path("qxsnvram2");
    ASSERT_EQ(std::system((kTools + "nvram_tool init " + nv + " >/dev/null").c_str()), 0);
    ASSERT_EQ(std::system((kTools + "nvram_tool set " + nv + " systemMode=4 screenConfig=3 lastLatitude=" +
                           std::to_string(kLat) + " lastLongitude=" + std::to_string(kLon) +
                           " hdgBug=" + std::to_string(kHeading) + " altBug=" + std::to_string(kAltitude) +
                           " >/dev/null")
                              .c_str()),
              0);
    const int offset = cockpitrun::FreeLinkOffset(61);
    ASSERT_GT(offset, 0) << "no free port offset";
    Child c;
    ASSERT_TRUE(c.Start({COCKPIT_BIN, "--root=" + root.root(), "1"},
                        HeadlessEnv({"COCKPIT_PORT_OFFSET=" + std::to_string(offset), "COCKPIT_SCREENSHOT_SECONDS=1"}),
                        root.home()));
    const std::string log = root.Path("logs/SYSLOG.QLS");
    ASSERT_TRUE(WaitForText(log, "PAGE: InitScreenConfig(3)", kBoundMs)) << LogText(root);

    // The position holds still in this mode; the band shows once the mesh and
    // the airports ahead are built, a few frames after the page is up.
    const std::string shot = root.Path("screenshots/latest.png");
    std::vector<uint8_t> rgba(640 * 480 * 4);
    std::string where;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
    bool shown = false;
    while (!shown && std::chrono::steady_clock::now() < end) {
        if (testsupport::ReadScreenshot(shot, rgba.data())) {
            where.clear();
            shown = true;
            for (const Spot& s : spots) {
                const int n = BandPixels(rgba, s.x, s.y, 3);
                where += std::to_string(s.x) + "," + std::to_string(s.y) + ": " + std::to_string(n) + "\n";
                shown = shown && (s.feetRight == 0 ? n >= 3 : n == 0);
            }
        }
        if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    EXPECT_TRUE(shown) << where << LogText(root);

    c.Signal(SIGINT);
    EXPECT_TRUE(c.Wait(60000));
}
