// The FIS-B stand-in server as a process: started as the display starts it,
// in a temporary root, it announces its pid on the display's fifo, takes the
// 704 uplinks of the shared dump978 capture through its pipe as GDL 90 frames,
// writes the products as packed files into wx/fisb/srv (the same bytes the
// decoder library makes of the capture), and broadcasts its status record,
// item 28 of the display link, from 127.0.0.<unit>, naming the files.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <signal.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "core/netlink.h"
#include "core/pack.h"
#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"
#include "tests/tools/uat_sample.h"
#include "tools/gdl90_wire.h"
#include "tools/uat/products.h"
#include "weather/gdl90.h"
#include "weather/xmstatus.h"

namespace {

constexpr int kBoundMs = 60000;

// An uplink as the display hands it on: flag, 7, time of reception, payload,
// CRC low byte first, flag.
std::vector<uint8_t> Frame(const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> m = {7, 0, 0, 0};
    m.insert(m.end(), payload.begin(), payload.end());
    const uint16_t crc = GDL90_Crc(m.data(), static_cast<int32_t>(m.size()));
    m.push_back(static_cast<uint8_t>(crc));
    m.push_back(static_cast<uint8_t>(crc >> 8));
    m.insert(m.begin(), 0x7E);
    m.push_back(0x7E);
    return m;
}

// The product bytes of a packed file.
std::vector<uint8_t> Unpacked(const std::string& path) {
    std::vector<uint8_t> buf(8 << 20);
    const int n = FileUnpack(path.c_str(), 0, buf.data(), static_cast<uint32_t>(buf.size()));
    if (n <= static_cast<int>(kPackHeaderSize)) return {};
    return std::vector<uint8_t>(buf.begin() + kPackHeaderSize, buf.begin() + n);
}

}  // namespace

TEST(UatwxdStub, UplinksThroughThePipeBecomeProductFilesAnnouncedByItsStatus) {
    if (!uatsample::Present()) GTEST_SKIP() << "the shared FIS-B test data is absent (COCKPIT_TESTDATA_DIR)";
    const std::vector<std::vector<uint8_t>> payloads = uatsample::Payloads();
    ASSERT_EQ(payloads.size(), 704u);
    testsupport::TempRoot root;
    ASSERT_EQ(mkdir(root.Path("logs").c_str(), 0777), 0);
    const std::string graphics = root.Path("objects.txt");
    ASSERT_TRUE(testsupport::WriteFile(graphics, "prism msl always - 37.3,-121.9 37.3,-121.9 0 3000 5 5 0\n"));
    const std::string fifo = root.home() + "/fisbfifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    const int announce = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(announce, 0);
    const int offset = cockpitrun::FreeLinkOffset(71);
    ASSERT_GT(offset, 0);
    cockpitrun::LinkItemWatch watch(50010 + offset);
    ASSERT_TRUE(watch.ok());

    cockpitrun::Child stub;
    ASSERT_TRUE(stub.Start({UATWXD_STUB_BIN, std::to_string(getpid()), "0", "--graphics=" + graphics},
                           {"COCKPIT_ROOT=" + root.root(), "COCKPIT_UNIT=176",
                            "COCKPIT_PORT_OFFSET=" + std::to_string(offset)},
                           root.home()));
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        char c[64];
        const ssize_t n = read(announce, c, sizeof c);
        if (n > 0) line.append(c, static_cast<size_t>(n));
        else usleep(10000);
    }
    EXPECT_EQ(line, "uatwxd PID " + std::to_string(stub.pid()) + " 0\n");
    const int pipe = open((root.home() + "/wx/fisb/srv/datapipe").c_str(), O_WRONLY);
    ASSERT_GE(pipe, 0);
    // Noise and a spoiled frame on the way do no harm.
    std::vector<uint8_t> bytes = {0x7E, 0x7E, 1, 2, 3};
    std::vector<uint8_t> spoiled = Frame(payloads[0]);
    spoiled[100] ^= 0x40;
    bytes.insert(bytes.end(), spoiled.begin(), spoiled.end());
    for (const std::vector<uint8_t>& p : payloads) {
        const std::vector<uint8_t> f = Frame(p);
        bytes.insert(bytes.end(), f.begin(), f.end());
    }
    for (size_t at = 0; at < bytes.size();) {
        const ssize_t n = write(pipe, bytes.data() + at, bytes.size() - at);
        ASSERT_GT(n, 0);
        at += static_cast<size_t>(n);
    }
    close(pipe);

    // The graphics product is written at the start, the others once decoded.
    XM_STATUS status{};
    const auto named = [&] {
        const std::vector<uint8_t> d = watch.Last(28);
        if (d.size() != sizeof status) return false;
        std::memcpy(&status, d.data(), sizeof status);
        return std::string(status.names[kUatTaf]).rfind("/home/root/wx/fisb/srv/taf0", 0) == 0;
    };
    for (int i = 0; i < kBoundMs / 20 && !named(); ++i) usleep(20000);
    ASSERT_TRUE(named());
    EXPECT_EQ(watch.LastSender(28), "127.0.0.176");
    EXPECT_EQ(+status.serverUnit, 176);
    EXPECT_EQ(+status.broadcastOpen, 1);
    UatProducts expected;
    for (const std::vector<uint8_t>& p : payloads) {
        UAT_UPLINK u;
        ASSERT_TRUE(UAT_DecodeUplink(p.data(), p.size(), &u));
        expected.AddUplink(u, 0);
    }
    const struct {
        int index;
        std::vector<uint8_t> bytes;
    } products[] = {{kUatNexrad, expected.Nexrad()}, {kUatMetar, expected.Metar()}, {kUatTaf, expected.Taf()}};
    for (const auto& p : products) {
        const std::string name = status.names[p.index];
        ASSERT_EQ(name.rfind("/home/root/wx/fisb/srv/", 0), 0u) << p.index << " " << name;
        EXPECT_GT(+status.stamps[p.index].sec, 0u);
        EXPECT_EQ(Unpacked(name), p.bytes) << name;
    }
    const std::vector<uint8_t> stations = Unpacked(status.names[kUatGndStn]);
    ASSERT_EQ(stations.size(), kUatGroundStationSize);
    EXPECT_EQ(stations[0], 1);
    const std::vector<uint8_t> tfr = Unpacked(status.names[kUatTfr]);
    ASSERT_EQ(tfr.size(), 4 + kUatGraphicRecord);
    EXPECT_EQ(tfr[4 + 46], 7);

    stub.Signal(SIGTERM);
    EXPECT_TRUE(stub.Wait(kBoundMs));
    close(announce);
    const std::string log = testsupport::LogText(root);
    EXPECT_NE(log.find("uatwxd-INFO: uplinks end: 705 frames (704 good, 1 bad CRC, 1 not uplinks), " +
                       std::to_string(bytes.size()) + " bytes; products 8: 64 11: 2 12: 2 13: 71 63: 200 413: 224"),
              std::string::npos)
        << log;
}

// Frames the display wrote before the stand-in stops count in its totals,
// even those it had not read yet: stopped (SIGSTOP) with 20 frames in the
// pipe, then ended, it reads them before its last line.
TEST(UatwxdStub, FramesLeftInThePipeAtItsEndCount) {
    testsupport::TempRoot root;
    ASSERT_EQ(mkdir(root.Path("logs").c_str(), 0777), 0);
    const std::string fifo = root.home() + "/fisbfifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    const int announce = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(announce, 0);
    const int offset = cockpitrun::FreeLinkOffset(73);
    ASSERT_GT(offset, 0);
    cockpitrun::Child stub;
    ASSERT_TRUE(stub.Start({UATWXD_STUB_BIN, std::to_string(getpid()), "0"},
                           {"COCKPIT_ROOT=" + root.root(), "COCKPIT_UNIT=176",
                            "COCKPIT_PORT_OFFSET=" + std::to_string(offset)},
                           root.home()));
    std::string line;
    for (int i = 0; i < kBoundMs / 10 && line.find('\n') == std::string::npos; ++i) {
        char c[64];
        const ssize_t n = read(announce, c, sizeof c);
        if (n > 0) line.append(c, static_cast<size_t>(n));
        else usleep(10000);
    }
    ASSERT_EQ(line, "uatwxd PID " + std::to_string(stub.pid()) + " 0\n");
    const int pipe = open((root.home() + "/wx/fisb/srv/datapipe").c_str(), O_WRONLY);
    ASSERT_GE(pipe, 0);
    stub.Signal(SIGSTOP);
    const auto stopped = [&] {
        const std::string stat = testsupport::ReadFile("/proc/" + std::to_string(stub.pid()) + "/stat");
        const size_t rp = stat.rfind(')');
        return rp != std::string::npos && rp + 2 < stat.size() && stat[rp + 2] == 'T';
    };
    for (int i = 0; i < kBoundMs / 10 && !stopped(); ++i) usleep(10000);
    ASSERT_TRUE(stopped());
    const std::vector<uint8_t> f = Frame(std::vector<uint8_t>(gdl90wire::kUplinkPayload, 0));
    for (int i = 0; i < 20; ++i) ASSERT_EQ(write(pipe, f.data(), f.size()), static_cast<ssize_t>(f.size()));
    stub.Signal(SIGTERM);
    stub.Signal(SIGCONT);
    EXPECT_TRUE(stub.Wait(kBoundMs));
    close(pipe);
    close(announce);
    const std::string log = testsupport::LogText(root);
    EXPECT_NE(log.find("uatwxd-INFO: uplinks end: 20 frames (20 good, 0 bad CRC, 0 not uplinks), 8800 bytes"),
              std::string::npos)
        << log;
}
