// cockpit's periodic serial outputs as the peers read them, on pseudo-terminals
// the test holds at the ports' board paths: RMC to the autopilot (port 1, kind
// 31), the altitude encoder sentences of kinds 3 (port 2) and 16 (port 3) from
// the simulated static port, and the EFIS data packet (port 4, kind 6).
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devices/nmea.h"
#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"
#include "tools/pty_link.h"

using cockpitrun::Child;
using cockpitrun::HeadlessEnv;
using cockpitrun::ProcessTestLock;
using cockpitrun::WaitForPath;
using cockpitrun::WaitForText;
using testsupport::LogText;
using testsupport::ReadFile;
using testsupport::TempRoot;
using testsupport::WriteFile;

namespace {

const std::string kSimBin = std::string(COCKPIT_BUILD_DIR) + "/tools/iop_sim";
const std::string kNvTool = std::string(COCKPIT_BUILD_DIR) + "/tools/nvram_tool";
constexpr int kBoundMs = 120000;
const char* const kPortPaths[5] = {"/dev/ttyS2", "/dev/ttyS1", "/dev/ttySPI0", "/dev/ttyS0", "/dev/ttySPI1"};

// What the display wrote to ports 1..4, gathered from the pty masters.
class Peers {
public:
    explicit Peers(const TempRoot& root) {
        mkdir(root.Path("/dev").c_str(), 0755);
        for (int p = 1; p <= 4; ++p) pty_[p] = std::make_unique<PtyLink>(root.Path(kPortPaths[p]));
    }
    bool ok() const {
        for (int p = 1; p <= 4; ++p)
            if (!pty_[p]->ok()) return false;
        return true;
    }
    // Reads what has arrived until pred() holds (bounded).
    bool WaitFor(const std::function<bool()>& pred, int ms = kBoundMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Pump(100);
        }
        return true;
    }
    bool Opened() const {
        for (int p = 1; p <= 4; ++p)
            if (!pty_[p]->SlaveIsRaw()) return false;
        return true;
    }
    const std::string& out(int port) const { return out_[port]; }

private:
    void Pump(int ms) {
        std::vector<pollfd> fds;
        for (int p = 1; p <= 4; ++p) fds.push_back({pty_[p]->master(), POLLIN, 0});
        if (poll(fds.data(), fds.size(), ms) <= 0) return;
        for (int p = 1; p <= 4; ++p) {
            if (!(fds[static_cast<size_t>(p - 1)].revents & POLLIN)) continue;
            char buf[4096];
            const ssize_t n = read(pty_[p]->master(), buf, sizeof buf);
            if (n > 0) out_[p].append(buf, static_cast<size_t>(n));
        }
    }
    std::unique_ptr<PtyLink> pty_[5];
    std::string out_[5];
};

std::string WithSum(const std::string& head) {
    unsigned sum = 0;
    for (unsigned char c : head) sum += c;
    char tail[8];
    snprintf(tail, sizeof tail, "%X%X\r", (sum >> 4) & 0xF, sum & 0xF);
    return head + tail;
}

// The complete sentences ('$' through LF) in text.
std::vector<std::string> Sentences(const std::string& text) {
    std::vector<std::string> out;
    for (size_t at = text.find('$'); at != std::string::npos; at = text.find('$', at + 1)) {
        const size_t end = text.find("\r\n", at);
        if (end == std::string::npos) break;
        out.push_back(text.substr(at, end + 2 - at));
    }
    return out;
}

// The comma-separated fields of a sentence.
std::vector<std::string> Fields(const std::string& s) {
    std::vector<std::string> f;
    for (size_t at = 0, comma; at <= s.size(); at = comma + 1) {
        comma = s.find(',', at);
        if (comma == std::string::npos) comma = s.size();
        f.push_back(s.substr(at, comma - at));
    }
    return f;
}

// The number of whole EFIS packets in the stream whose checksum holds, and
// of those that do not; the stream is cut at each sync.
void EfisPackets(const std::string& s, int* good, int* bad) {
    *good = *bad = 0;
    const std::string sync("\xFE\xFF\xFE", 3);
    for (size_t at = s.find(sync); at != std::string::npos && at + 73 <= s.size(); at = s.find(sync, at + 73)) {
        unsigned sum = 0;
        for (size_t i = 3; i <= 71; ++i) sum += static_cast<uint8_t>(s[at + i]);
        if (static_cast<uint8_t>(~sum) == static_cast<uint8_t>(s[at + 72])) ++*good;
        else ++*bad;
    }
}

}  // namespace

TEST(CockpitSerialOutputs, RmcAltitudeEncodersAndEfisPacketReachTheirPeers) {
    if (!testsupport::Exists(kSimBin) || !testsupport::Exists(kNvTool)) GTEST_SKIP() << "tools not built";
    ProcessTestLock lock;
    const int offset = cockpitrun::FreeLinkOffset(41);
    ASSERT_GT(offset, 0) << "no free port offset";
    TempRoot root;
    ASSERT_EQ(mkdir(root.Path("cfg").c_str(), 0755), 0);
    ASSERT_TRUE(WriteFile(root.Path("cfg/SYSTEM.QXD"),
                          "AIR_INSTALLED, 1\nSERIAL1_FUNC, 31\nSERIAL2_FUNC, 3\nSERIAL3_FUNC, 16\nSERIAL4_FUNC, 6\n"));
    for (const char* f : {"cfg/AIRDATA.QXD", "cfg/AIRDATA.QXC"})
        ASSERT_TRUE(WriteFile(root.Path(f), ReadFile(std::string(COCKPIT_SOURCE_DIR) + "/tools/" + f)));
    const std::string nv1 = root.Path("qxsnvram1"), nv2 = root.Path("qxsnvram2");
    ASSERT_EQ(testsupport::RunProcess({kNvTool, "init", nv1, nv2}, {}, root.home(), 30000).exitCode, 0);
    ASSERT_EQ(testsupport::RunProcess({kNvTool, "set", nv1, nv2, "systemMode=0", "lastLatitude=44.25",
                                       "lastLongitude=-71.5"},
                                      {}, root.home(), 30000)
                  .exitCode,
              0);

    Peers peers(root);
    ASSERT_TRUE(peers.ok());
    const std::vector<std::string> env = {"COCKPIT_PORT_OFFSET=" + std::to_string(offset)};
    Child sim;
    ASSERT_TRUE(sim.Start({kSimBin, "--root=" + root.root(), "--quiet"}, env, root.home()));
    ASSERT_TRUE(WaitForPath(root.Path("/dev/qx4spi1.0"), 60000));
    Child c;
    ASSERT_TRUE(c.Start({COCKPIT_BIN, "--root=" + root.root(), "0"}, HeadlessEnv(env), root.home()));
    ASSERT_TRUE(peers.WaitFor([&] { return peers.Opened(); })) << LogText(root);

    // The static port at 5000 ft.
    EXPECT_EQ(testsupport::RunProcess({kSimBin, "--root=" + root.root(), "--send", "analog 0 20000"}, {}, root.home(),
                                      20000)
                  .exitCode,
              0);
    const std::string alt3 = "ALT 05000\r";
    const std::string alt16 = WithSum("#AL +05000T+25");
    EXPECT_TRUE(peers.WaitFor([&] { return peers.out(2).find(alt3) != std::string::npos; }))
        << peers.out(2) << LogText(root);
    EXPECT_TRUE(peers.WaitFor([&] { return peers.out(3).find(alt16) != std::string::npos; })) << peers.out(3);
    // Every encoder line has its form: "ALT " five characters CR, "#AL " sign
    // five digits "T+25" two digits CR.
    for (size_t at = peers.out(2).find("ALT "); at != std::string::npos; at = peers.out(2).find("ALT ", at + 1))
        EXPECT_EQ(peers.out(2)[at + 9], '\r') << peers.out(2);
    for (size_t at = peers.out(3).find("#AL "); at != std::string::npos; at = peers.out(3).find("#AL ", at + 1)) {
        const std::string line = peers.out(3).substr(at, 17);
        if (line.size() == 17) {
            EXPECT_EQ(WithSum(line.substr(0, 14)), line);
        }
    }

    // The EFIS packets, with good checksums only.
    int good = 0, bad = 0;
    EXPECT_TRUE(peers.WaitFor([&] {
        EfisPackets(peers.out(4), &good, &bad);
        return good >= 16;
    })) << peers.out(4).size();
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(peers.out(4).substr(0, 3), std::string("\xFE\xFF\xFE", 3)) << "the first packet is a built one";

    // RMC to the autopilot: no GPS, so the snapshot has no position, status V
    // and mode N (which our NMEA parser, rightly, takes as no fix).
    EXPECT_TRUE(peers.WaitFor([&] { return Sentences(peers.out(1)).size() >= 10; })) << peers.out(1);
    for (const std::string& s : Sentences(peers.out(1))) {
        EXPECT_EQ(CheckNmeaCrc(s.c_str(), static_cast<int32_t>(s.size())), 1) << s;
        const std::vector<std::string> f = Fields(s);
        ASSERT_EQ(f.size(), 13u) << s;
        EXPECT_EQ(f[0], "$GPRMC");
        EXPECT_EQ(f[1].size(), 9u) << s;  // hhmmss.ss
        EXPECT_EQ(f[2], "V");
        EXPECT_EQ(f[3] + "," + f[4] + "," + f[5] + "," + f[6], "0000.00000,N,00000.00000,E");
        EXPECT_EQ(f[7], "0.0");
        EXPECT_EQ(f[9].size(), 6u) << s;  // ddmmyy
        EXPECT_EQ(f[12].substr(0, 2), "N*") << s;
    }

    c.Signal(SIGINT);
    EXPECT_TRUE(c.Wait(60000)) << LogText(root);
    sim.Signal(SIGTERM);
    sim.Wait(10000);
    const std::string log = LogText(root);
    EXPECT_NE(log.find("INFO: Serial Port:1, 9600 bps QX-PILOT\n"), std::string::npos) << log;
    EXPECT_NE(log.find("INFO: Serial Port:4, 9600 bps  AVTN/CHELTON \n"), std::string::npos) << log;

    // Again in the simulation mode: the simulated GPS stands at the stored
    // position and flies the heading bug; the autopilot reads a good fix.
    ASSERT_EQ(testsupport::RunProcess({kNvTool, "set", nv1, nv2, "systemMode=4", "hdgBug=90"}, {}, root.home(), 30000)
                  .exitCode,
              0);
    Peers sim4(root);
    ASSERT_TRUE(sim4.ok());
    Child sim2;
    ASSERT_TRUE(sim2.Start({kSimBin, "--root=" + root.root(), "--quiet"}, env, root.home()));
    ASSERT_TRUE(WaitForPath(root.Path("/dev/qx4spi1.0"), 60000));
    Child c2;
    ASSERT_TRUE(c2.Start({COCKPIT_BIN, "--root=" + root.root(), "0"}, HeadlessEnv(env), root.home()));
    auto fixed = [](const std::string& s) { return s.find(",A,4415.00000,N,07130.00000,W,") != std::string::npos; };
    EXPECT_TRUE(sim4.WaitFor([&] {
        int n = 0;
        for (const std::string& s : Sentences(sim4.out(1))) n += fixed(s) ? 1 : 0;
        return n >= 5;
    })) << sim4.out(1) << LogText(root);
    for (const std::string& s : Sentences(sim4.out(1))) {
        if (!fixed(s)) continue;
        EXPECT_EQ(CheckNmeaCrc(s.c_str(), static_cast<int32_t>(s.size())), 1) << s;
        NMEA_BLOCK blk{};
        ASSERT_EQ(ParseNmeaRmc(&blk, s.c_str(), static_cast<int32_t>(s.size())), 1) << s;
        EXPECT_EQ(blk.rmc.status, 'A') << s;
        EXPECT_EQ(blk.rmc.mode, 'A') << s;
        EXPECT_NEAR(blk.rmc.lat, 44.25, 1e-6) << s;
        EXPECT_NEAR(blk.rmc.lon, 71.5, 1e-6) << s;
        EXPECT_EQ(blk.rmc.lonHemi, 'W') << s;
        // True track and variation give the magnetic track of the bug.
        const double var = blk.rmc.magVarDir == 'W' ? blk.rmc.magVar : -blk.rmc.magVar;
        EXPECT_NEAR(std::fmod(blk.rmc.track + var + 360.0, 360.0), 90.0, 0.15) << s;
    }
    c2.Signal(SIGINT);
    EXPECT_TRUE(c2.Wait(60000)) << LogText(root);
    sim2.Signal(SIGTERM);
    sim2.Wait(10000);
}
