// cockpit with the three other navigation devices on pseudo-terminals held by
// the test and flying one leg (the models of tools/nav_emu): an aviation-format
// GPS on port 1 (kind 22), an SL30 on port 3 (kind 4) and an ARINC adapter on
// port 4 (kind 5). The log names the sources GNAV1, GPS2 and NAV2; the display
// sends aviation-format blocks back on port 1 and adapter frames on port 4;
// with GNAV1 on the course its pointer turns from magenta to green when the
// navigator reports its NAV part; with NAV2 on the course a course set by the
// knob reaches the SL30 as its OBS.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"
#include "tools/nav_emu_model.h"
#include "tools/pty_link.h"

using cockpitrun::Child;
using cockpitrun::HeadlessEnv;
using cockpitrun::ProcessTestLock;
using cockpitrun::WaitForPath;
using cockpitrun::WaitForText;
using testsupport::LogText;
using testsupport::ReadFile;
using testsupport::RunProcess;
using testsupport::TempRoot;
using testsupport::WriteFile;

namespace {

const std::string kTools = std::string(COCKPIT_BUILD_DIR) + "/tools/";
constexpr int kBoundMs = 120000;

// The leg from Seattle toward Olympia, half a mile right of course; the VOR
// at its end.
navemu::Options LegOptions() {
    navemu::Options o;
    o.leg.from = {47.45, -122.31};
    o.leg.to = {46.97, -122.90};
    o.leg.speed = 120;
    o.leg.offset = 0.5;
    o.leg.alt = 3500;
    o.fromId = "KSEA";
    o.toId = "OLM";
    return o;
}

// The three devices, each on the pty linked at its port's path, run by a
// thread every 50 ms from the moment the display has opened the port.
class Devices {
public:
    explicit Devices(const TempRoot& root) {
        std::filesystem::create_directories(root.root() + "/dev");
        const navemu::Options o = LegOptions();
        avtn = std::make_unique<navemu::AvtnDevice>(o);
        sl30 = std::make_unique<navemu::Sl30Device>(o);
        arinc = std::make_unique<navemu::ArincDevice>(o);
        ports_.push_back({std::make_unique<PtyLink>(root.root() + "/dev/ttyS1"), avtn.get()});
        ports_.push_back({std::make_unique<PtyLink>(root.root() + "/dev/ttyS0"), sl30.get()});
        ports_.push_back({std::make_unique<PtyLink>(root.root() + "/dev/ttySPI1"), arinc.get()});
        thread_ = std::thread([this] { Run(); });
    }
    ~Devices() {
        stop_ = true;
        thread_.join();
    }
    bool ok() const {
        for (const Port& p : ports_)
            if (!p.pty->ok()) return false;
        return true;
    }
    // Runs f under the lock of the pump.
    template <class F>
    auto With(F f) {
        std::lock_guard<std::mutex> l(mutex_);
        return f();
    }
    // Waits (bounded) until the condition, checked under the lock, holds.
    bool WaitFor(const std::function<bool()>& cond, int ms = kBoundMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            if (With(cond)) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    std::unique_ptr<navemu::AvtnDevice> avtn;
    std::unique_ptr<navemu::Sl30Device> sl30;
    std::unique_ptr<navemu::ArincDevice> arinc;

private:
    struct Port {
        std::unique_ptr<PtyLink> pty;
        navemu::Device* dev;
        bool open = false;
        std::chrono::steady_clock::time_point start{};
    };
    void Run() {
        std::vector<std::string> lines;
        while (!stop_) {
            {
                std::lock_guard<std::mutex> l(mutex_);
                for (Port& p : ports_) {
                    if (!p.pty->ok()) continue;
                    // Bytes written before the display sets the line raw would be
                    // dropped by its open.
                    if (!p.open && p.pty->SlaveIsRaw()) {
                        p.open = true;
                        p.start = std::chrono::steady_clock::now();
                    }
                    if (!p.open) continue;
                    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - p.start).count();
                    const std::string out = p.dev->Output(t);
                    if (!out.empty()) WriteAll(p.pty->master(), out.data(), out.size(), 1000);
                    char buf[4096];
                    ssize_t n;
                    while ((n = read(p.pty->master(), buf, sizeof buf)) > 0) {
                        lines.clear();
                        p.dev->Input(buf, static_cast<size_t>(n), &lines);
                    }
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    std::vector<Port> ports_;
    std::mutex mutex_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The saved frame: magenta and green pixels over the compass of the tape
// screen (the course pointer and its deviation bar).
struct Shot {
    std::vector<uint8_t> rgba = std::vector<uint8_t>(640 * 480 * 4);
    bool Read(const std::string& path) { return testsupport::ReadScreenshot(path, rgba.data()); }
    int Count(bool green) const {
        int n = 0;
        for (int y = 30; y < 300; ++y)
            for (int x = 160; x < 480; ++x) {
                const uint8_t* p = &rgba[(static_cast<size_t>(y) * 640 + static_cast<size_t>(x)) * 4];
                if (green ? (p[1] > 150 && p[0] < 100 && p[2] < 100) : (p[0] > 180 && p[1] < 90 && p[2] > 180)) ++n;
            }
        return n;
    }
};

// A root with the three devices' port kinds and the settings given.
void PrepareRoot(const TempRoot& root, const std::vector<std::string>& settings) {
    std::filesystem::create_directories(root.Path("cfg"));
    ASSERT_TRUE(WriteFile(root.Path("cfg/SYSTEM.QXD"),
                          "SERIAL1_FUNC, 22\nSERIAL2_FUNC, 0\nSERIAL3_FUNC, 4\nSERIAL4_FUNC, 5\n"));
    const std::string nv1 = root.Path("qxsnvram1"), nv2 = root.Path("qxsnvram2");
    ASSERT_EQ(RunProcess({kTools + "nvram_tool", "init", nv1, nv2}, {}, root.home(), 30000).exitCode, 0);
    std::vector<std::string> set = {kTools + "nvram_tool", "set", nv1, nv2};
    set.insert(set.end(), settings.begin(), settings.end());
    ASSERT_EQ(RunProcess(set, {}, root.home(), 30000).exitCode, 0);
}

bool LogHas(const TempRoot& root, const std::string& text, int ms = kBoundMs) {
    return WaitForText(root.Path("logs/SYSLOG.QLS"), text, ms);
}

}  // namespace

// GPS INSTRUMENTS; GNAV1 (record 0) on the course, NAV2 (record 2) on the
// bearing pointer: navSel = 0 << 1 | 2 << 4.
TEST(CockpitNavDevices, GnavCoursePointerTurnsGreenWhenTheNavigatorSwitchesToNav) {
    if (access((kTools + "nvram_tool").c_str(), X_OK) != 0) GTEST_SKIP() << "tools/nvram_tool is not built";
    ProcessTestLock lock;
    TempRoot root;
    PrepareRoot(root, {"systemMode=3", "navSel=32"});
    Devices devices(root);
    ASSERT_TRUE(devices.ok());
    Child c;
    ASSERT_TRUE(c.Start({COCKPIT_BIN, "--root=" + root.root(), "1"}, HeadlessEnv({"COCKPIT_SCREENSHOT_SECONDS=1"}),
                        root.home()));
    EXPECT_TRUE(LogHas(root, "NAV: Src1: GNAV1, Port: 4\n")) << LogText(root);
    EXPECT_TRUE(LogHas(root, "NAV: Src2: GPS2, Port: 1\n", 5000)) << LogText(root);
    EXPECT_TRUE(LogHas(root, "NAV: Src3: NAV2, Port: 3\n", 5000)) << LogText(root);
    // The adapter's version message, sent every 5 s.
    ASSERT_TRUE(LogHas(root, "INFO: ARINC Version: V1.23\n")) << LogText(root);

    // Aviation-format blocks come back on port 1, carrying the position flown.
    EXPECT_TRUE(devices.WaitFor([&] {
        for (const std::string& item : devices.avtn->lastItems())
            if (item.rfind("AN 47 ", 0) == 0) return true;
        return false;
    })) << devices.With([&] { return devices.avtn->blocksReceived(); }) << " blocks";
    // Adapter frames come back on port 4: with the GPS part of the CDI
    // source shown, the first word is the selected course (label 100).
    ASSERT_TRUE(devices.WaitFor([&] {
        const auto& w = devices.arinc->lastWords();
        return devices.arinc->framesReceived() >= 5 && !w.empty() && (w[0] & 0xFF) == 0100 && (w[0] & 0x4000) != 0;
    })) << devices.With([&] { return devices.arinc->framesReceived(); }) << " frames";
    EXPECT_EQ(devices.With([&] { return devices.arinc->badFrames(); }), 0);

    // The saved frame shows the magenta course pointer...
    const std::string shot = root.Path("screenshots/latest.png");
    auto waitShot = [&](const std::function<bool(const Shot&)>& cond, int* magenta, int* green) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
        while (std::chrono::steady_clock::now() < end) {
            Shot s;
            if (s.Read(shot)) {
                *magenta = s.Count(false);
                *green = s.Count(true);
                if (cond(s)) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        return false;
    };
    int magenta = 0, green = 0;
    ASSERT_TRUE(waitShot([](const Shot& s) { return s.Count(false) > 150; }, &magenta, &green))
        << "magenta " << magenta << ", green " << green;
    const int greenGps = green, magentaGps = magenta;
    // ...and, once label 100 reports the NAV part, the green one (the magenta
    // track pointer on the arc stays).
    devices.With([&] {
        devices.arinc->SetNav(true);
        return 0;
    });
    EXPECT_TRUE(waitShot(
        [&](const Shot& s) { return s.Count(false) < magentaGps / 4 && s.Count(true) > greenGps + 150; }, &magenta,
        &green))
        << "magenta " << magenta << ", green " << green << " (GPS part: magenta " << magentaGps << ", green "
        << greenGps << ")";
    // The course word goes quiet: the NAV part's course is the receiver's own.
    EXPECT_TRUE(devices.WaitFor([&] {
        const auto& w = devices.arinc->lastWords();
        return !w.empty() && w[0] == 0;
    }));
    c.Signal(SIGINT);
    EXPECT_TRUE(c.Wait(60000));
    const std::string log = LogText(root);
    EXPECT_EQ(log.find("ARINC CRC"), std::string::npos) << log;
    EXPECT_EQ(log.find("MSG_ERR"), std::string::npos) << log;
}

// NAV2 (record 2) on the course and the bearing pointer (navSel = 2 << 1 |
// 2 << 4), the main knob on CRS (knobFuncs low four bits 3, the left knob's
// HDG kept): five detents set the course, which reaches the SL30 as
// "$PMRRV34nnn" with its sum, and the receiver takes it as its OBS.
TEST(CockpitNavDevices, CourseSetByKnobReachesTheSl30) {
    for (const char* tool : {"nvram_tool", "iop_sim"})
        if (access((kTools + tool).c_str(), X_OK) != 0) GTEST_SKIP() << "tools/" << tool << " is not built";
    ProcessTestLock lock;
    TempRoot root;
    PrepareRoot(root, {"navSel=36", "knobFuncs=67"});
    const int offset = cockpitrun::FreeLinkOffset(41);
    ASSERT_GT(offset, 0) << "no free port offset";
    const std::vector<std::string> env = {"COCKPIT_PORT_OFFSET=" + std::to_string(offset)};
    Devices devices(root);
    ASSERT_TRUE(devices.ok());
    Child sim;
    ASSERT_TRUE(sim.Start({kTools + "iop_sim", "--root=" + root.root(), "--quiet"}, env, root.home()));
    ASSERT_TRUE(WaitForPath(root.Path("/dev/qx4spi1.0"), 60000));
    Child c;
    ASSERT_TRUE(c.Start({COCKPIT_BIN, "--root=" + root.root(), "1"}, HeadlessEnv(env), root.home()));
    EXPECT_TRUE(LogHas(root, "NAV: Src3: NAV2, Port: 3\n")) << LogText(root);
    ASSERT_TRUE(LogHas(root, "INFO: Serial Data Recvd on Port:3 switch to SERIAL")) << LogText(root);
    const int obs = devices.With([&] { return devices.sl30->obs(); });
    const int want = (obs + 5) % 360;
    EXPECT_EQ(RunProcess({kTools + "iop_sim", "--root=" + root.root(), "--send", "turn 0 5"}, env, root.home(), 20000)
                  .exitCode,
              0);
    EXPECT_TRUE(devices.WaitFor([&] {
        const auto& got = devices.sl30->coursesReceived();
        return !got.empty() && got.back() == want;
    })) << devices.With([&] {
        std::string s;
        for (int v : devices.sl30->coursesReceived()) s += std::to_string(v) + " ";
        return s;
    }) << "wanted " << want;
    EXPECT_EQ(devices.With([&] { return devices.sl30->badSentences(); }), 0);
    EXPECT_EQ(devices.With([&] { return devices.sl30->obs(); }), want);
    c.Signal(SIGINT);
    EXPECT_TRUE(c.Wait(60000));
    sim.Signal(SIGTERM);
    sim.Wait(10000);
    EXPECT_EQ(LogText(root).find("MSG_ERR"), std::string::npos) << LogText(root);
}
