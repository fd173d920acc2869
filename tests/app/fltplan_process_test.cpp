// The flight-plan page as processes. Two displays (units 175 and 176) in the
// simulation mode: 175 flies a direct-to KBML, 176 receives the internal plan,
// a knob edit of KBML's altitude on 176's flight-plan page goes to 175 as
// event 34, 175 keeps it in its waypoint history and its next plan item 32
// carries it. One display: INSERT, the identifier dialled with the knob and
// SAVE rewrite the internal route (item 17).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/netlink.h"
#include "devices/navdata.h"
#include "mapdata/flight_plans.h"
#include "tests/app/link_fixture.h"
#include "tests/support/cockpit_run.h"
#include "tests/support/saved_frame.h"
#include "tests/support/test_support.h"
#include "tools/mapdb/mapwriter.h"

using cockpitrun::LinkItemWatch;
using cockpitrun::ProcessTestLock;
using cockpitrun::WaitForText;
using testsupport::Exists;
using testsupport::LogText;
using testsupport::ReadFile;

namespace {

using namespace linkfixture;

constexpr int kMapPort = 50007;  // the map module's socket: items 17 and 32
constexpr int kAltBug = 5500;

// KBML with its runway and KLEB, near the start position.
bool InstallMap(const TempRoot& root) {
    mapdb::Input in;
    in.name = "MAPUS test";
    in.effective = "01/01/2026";
    in.expiry = "02/01/2026";
    for (const auto& [ident, lat, lon] : {std::tuple{"KBML", 44.5754, -71.1759}, std::tuple{"KLEB", 43.6261, -72.3042}}) {
        mapdb::Airport a;
        std::memcpy(a.rec.ident, ident, 4);
        a.rec.lat = static_cast<int32_t>(lat * 262144);
        a.rec.lon = static_cast<int32_t>(lon * 262144);
        a.rec.elevation = 1161;
        MAP_RUNWAY r{};
        r.nameIndex = 1;
        r.length = 5200;
        a.runways.push_back(r);
        in.airports.push_back(a);
    }
    in.runwayNames = {"", "18/36"};
    mapdb::Stats stats;
    const std::string folder = root.Path("map");
    return mkdir(folder.c_str(), 0755) == 0 && mapdb::SaveUsSet(folder, mapdb::WriteMap(in, &stats));
}

// The settings of a display on the tapes-and-map page near KBML.
std::vector<std::string> Settings() {
    return {"systemMode=4", "screenConfig=5", "lastLatitude=44.4", "lastLongitude=-71.4", "mapView=40",
            "altBug=" + std::to_string(kAltBug)};
}

// The waypoint of a plan item (492 bytes) named ident; false when absent.
bool PlanWaypoint(const std::vector<uint8_t>& item, const char* ident, FLT_PLAN_WP* out) {
    if (item.size() < static_cast<size_t>(kFltPlanBlockSize)) return false;
    int32_t count;
    std::memcpy(&count, item.data() + 8, 4);
    for (int i = 0; i < count && i < kFltPlanWpts; ++i) {
        FLT_PLAN_WP wp{};
        std::memcpy(&wp, item.data() + 12 + i * kFltPlanWireWpt, kFltPlanWireWpt);
        if (std::strncmp(wp.ident, ident, 8) == 0) {
            *out = wp;
            return true;
        }
    }
    return false;
}

// The route records of an INTFP record (item 17) as identifiers.
std::string RouteIdents(const std::vector<uint8_t>& item) {
    if (item.size() < sizeof(NAV_SOURCE)) return "";
    NAV_SOURCE s;
    std::memcpy(&s, item.data(), sizeof s);
    std::string out;
    for (int i = 0; i < s.routeCount && i < 15; ++i) out += std::string(s.route[i].id, strnlen(s.route[i].id, 6)) + " ";
    return out;
}

// The history file's entry of ident; false when absent.
bool HistoryEntry(const TempRoot& root, const char* ident, FLT_HIST_ENTRY* out) {
    const std::string bytes = ReadFile(root.Path("map/fphist"));
    if (bytes.size() < sizeof(FLT_HIST)) return false;
    FLT_HIST h;
    std::memcpy(&h, bytes.data(), sizeof h);
    for (const FLT_HIST_ENTRY& e : h.entries)
        if (std::strncmp(e.ident, ident, 8) == 0) {
            *out = e;
            return true;
        }
    return false;
}

template <typename Pred>
bool WaitUntil(Pred pred, int ms = kBoundMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return pred();
}

// Keys to a display two seconds apart (a loaded machine draws slowly).
void Keys(const Display& d, const std::vector<std::string>& commands) {
    for (const std::string& c : commands) {
        d.Send(c);
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    }
}

// Direct to KBML, the airport the map selects once it has listed the nearest
// ones.
void DirectToKbml(const Display& d) {
    const auto send = [&](const std::string& command) {
        d.Send(command);
        return true;
    };
    ASSERT_EQ(savedframe::DirectToSelected(d.root.Path("/home/root/screenshots/latest.png"), d.log(), send), "")
        << LogText(d.root);
    ASSERT_TRUE(WaitForText(d.log(), "DEBUG: Map Start Route <KBML>", kBoundMs)) << LogText(d.root);
}

bool ToolsBuilt() { return Exists(kSimBin) && Exists(kNvTool); }

}  // namespace

TEST(FltPlanProcess, AnEditOnTheOtherDisplayReachesThePlansBuilder) {
    if (!ToolsBuilt()) GTEST_SKIP() << "tools/iop_sim or tools/nvram_tool is not built";
    ProcessTestLock lock;
    const int offset = FreeOffset();
    ASSERT_GT(offset, 0) << "no free port offset";
    const std::vector<std::string> env = {"COCKPIT_PORT_OFFSET=" + std::to_string(offset),
                                          "COCKPIT_SCREENSHOT_SECONDS=1"};
    LinkWatch watch(offset);
    ASSERT_TRUE(watch.ok());
    LinkItemWatch plans(kMapPort + offset);
    ASSERT_TRUE(plans.ok());

    Display d175(175, 176, NET_TXD, Settings());
    Display d176(176, 175, NET_RCV, Settings());
    ASSERT_TRUE(InstallMap(d175.root));
    ASSERT_TRUE(InstallMap(d176.root));
    ASSERT_TRUE(d175.Start(env, {}, "1"));
    ASSERT_TRUE(d176.Start(env, {}, "1"));
    for (const Display* d : {&d175, &d176})
        ASSERT_TRUE(WaitForText(d->log(), "PAGE: InitScreenConfig(5)", kBoundMs)) << LogText(d->root);

    // 175 flies the direct-to; its plan 3 goes out as item 32.
    DirectToKbml(d175);
    FLT_PLAN_WP kbml{};
    ASSERT_TRUE(WaitUntil([&] { return PlanWaypoint(plans.Last(32), "KBML", &kbml); }));
    EXPECT_EQ(kbml.alt, kAltBug);

    // 176: CHECK, FLT PLAN (the course source became INTFP with 175's
    // direct-to), EDIT on KBML, the cursor five fields on to the altitude, a
    // push to change it and one detent up.
    Keys(d176, {"press 5 0.3", "press 3 0.3", "press 5 0.3"});
    Keys(d176, {"turn 0 1", "turn 0 1", "turn 0 1", "turn 0 1", "turn 0 1", "push 0 0.3", "turn 0 1"});
    ASSERT_TRUE(watch.WaitFor([&] { return watch.events(176, NET_EV_FPL_WAYPOINT) > 0; }))
        << LogText(d176.root);
    const NET_EVENT_MSG m = watch.lastEvent(176, NET_EV_FPL_WAYPOINT);
    EXPECT_EQ(m.arg[0], 3);
    EXPECT_EQ(m.arg[1], 1);
    EXPECT_EQ(m.arg[2], kAltBug + 100);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&m.arg[5]), 4), "KBML");

    // 175 keeps it and sends it back in its plan.
    FLT_HIST_ENTRY e{};
    EXPECT_TRUE(WaitUntil([&] { return HistoryEntry(d175.root, "KBML", &e) && e.alt == kAltBug + 100; }))
        << e.alt;
    EXPECT_TRUE(WaitUntil([&] { return PlanWaypoint(plans.Last(32), "KBML", &kbml) && kbml.alt == kAltBug + 100; }))
        << kbml.alt;
    d176.Stop();
    d175.Stop();
}

TEST(FltPlanProcess, AnInsertedWaypointRewritesTheInternalRoute) {
    if (!ToolsBuilt()) GTEST_SKIP() << "tools/iop_sim or tools/nvram_tool is not built";
    ProcessTestLock lock;
    const int offset = FreeOffset();
    ASSERT_GT(offset, 0) << "no free port offset";
    const std::vector<std::string> env = {"COCKPIT_PORT_OFFSET=" + std::to_string(offset),
                                          "COCKPIT_SCREENSHOT_SECONDS=1"};
    LinkItemWatch items(kMapPort + offset);
    ASSERT_TRUE(items.ok());
    Display d(175, 176, NET_TXD, Settings());
    ASSERT_TRUE(InstallMap(d.root));
    ASSERT_TRUE(d.Start(env, {}, "1"));
    ASSERT_TRUE(WaitForText(d.log(), "PAGE: InitScreenConfig(5)", kBoundMs)) << LogText(d.root);
    DirectToKbml(d);
    ASSERT_TRUE(WaitUntil([&] { return RouteIdents(items.Last(17)) == "PPOS KBML "; })) << RouteIdents(items.Last(17));

    // RETURN, CHECK, FLT PLAN, EDIT, INSERT after KBML; "K" dialled to KLEB
    // (a push moves to the next character and takes the first identifier
    // there: KB, a detent: KL, two more pushes: KLE, KLEB); SAVE.
    Keys(d, {"press 1 0.3", "press 5 0.3", "press 3 0.3", "press 5 0.3", "press 4 0.3"});
    Keys(d, {"push 0 0.3", "turn 0 1", "push 0 0.3", "push 0 0.3", "press 4 0.3"});
    EXPECT_TRUE(WaitUntil([&] { return RouteIdents(items.Last(17)) == "PPOS KBML KLEB "; }))
        << RouteIdents(items.Last(17)) << LogText(d.root);
    d.Stop();
}
