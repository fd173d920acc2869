// The round trip of the flight recorder: the recorder records, through the
// real dispatcher on the module sockets, what a peer display at 127.0.0.176
// broadcasts; a display started in PLAYBACK with that pair in its card folder
// sends the recorded datagrams out on the display link, in order and at the
// recorded intervals, as a listener of another display receives them.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "core/dispatch.h"
#include "core/files.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/recorder.h"
#include "core/tick.h"
#include "platform/net.h"
#include "tests/support/cockpit_run.h"
#include "tests/support/fake_runner.h"
#include "tests/support/test_support.h"

using cockpitrun::Child;
using cockpitrun::HeadlessEnv;
using cockpitrun::ProcessTestLock;
using testsupport::LogText;
using testsupport::ReadFile;
using testsupport::TempRoot;
using testsupport::WaitReadable;
using testsupport::WriteFile;

namespace {

const std::string kNvTool = std::string(COCKPIT_BUILD_DIR) + "/tools/nvram_tool";
constexpr int kDatagrams = 6;
constexpr uint32_t kIntervalTicks = 32768;  // one second apart
constexpr int kSystemSlot = kSlotLinkFirst + 9;  // the system module's socket (events, port 50009)

// An event datagram of a code no handler knows, numbered by its argument.
std::string Datagram(int i) {
    std::string d(kNetHeaderSize + 64, '\0');
    NET_HEADER h{6, 3, 1, static_cast<uint8_t>(kNetItemEvent), 64, static_cast<uint32_t>(i + 1), 0};
    memcpy(d.data(), &h, sizeof h);
    const int32_t code = 9999, arg = 1000 + i;
    memcpy(&d[kNetHeaderSize], &code, 4);
    memcpy(&d[kNetHeaderSize + 4], &arg, 4);
    return d;
}

uint32_t Addr(const char* dotted) {
    in_addr a{};
    inet_pton(AF_INET, dotted, &a);
    return a.s_addr;
}

// Records, as the display itself does in RECORD mode, what a peer at
// 127.0.0.176 broadcasts on the system port: the datagrams one second apart on
// the manual clock, main-loop passes every 50 ticks with the dispatcher and the
// index step. The pair is QXBLOG01/QXBPLOG01 on the root's card; every socket
// opened here is closed again.
void RecordFromPeer(const std::vector<std::string>& sent) {
    TickUseManualClock(0x20000000);
    G_fileHooks = FILE_SERVICE_HOOKS{};
    memcpy(G_modules, G_moduleDefaults, sizeof G_modules);
    G_netAddr.ownUnit = 175;
    G_netAddr.srcUnit = 176;
    NetSetAddress();
    ResetRecorderState();
    for (int id = 0; id < MODULE_COUNT; ++id) ASSERT_EQ(NetOpenModuleSocket(id), 1) << id;
    G_NVRam.systemMode = SYSMODE_RECORD;
    int peer = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in pa{};
    pa.sin_family = AF_INET;
    pa.sin_addr.s_addr = Addr("127.0.0.176");
    ASSERT_EQ(bind(peer, reinterpret_cast<sockaddr*>(&pa), sizeof pa), 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(PlatformPort(50009));
    to.sin_addr.s_addr = Addr("127.0.0.175");
    for (const std::string& d : sent) {
        ASSERT_EQ(sendto(peer, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
                  static_cast<ssize_t>(d.size()));
        ASSERT_TRUE(WaitReadable(G_files[kSystemSlot].fd, 10000));
        for (uint32_t t = 0; t < kIntervalTicks; t += 50) {
            TickAdvanceManual(50);
            QXS_fileDispatch();
            WriteRecorderIndex();
        }
    }
    close(peer);
    ToggleRecordMode();  // closes the pair
    G_NVRam.systemMode = SYSMODE_NORMAL;
    for (int s = 0; s < kFileSlotCount; ++s)
        if (G_files[s].flags & (kFileOpen | kFileError)) FileClose(s);
    G_fileHooks = FILE_SERVICE_HOOKS{};
    ResetRecorderState();
}

TEST(PlaybackProcess, ARecordingIsSentAtItsPace) {
    ProcessTestLock lock;
    TempRoot root;
    const int offset = cockpitrun::FreeLinkOffset(11);
    ASSERT_GT(offset, 0);
    ASSERT_EQ(mkdir(root.Path("cfg").c_str(), 0755), 0);
    ASSERT_TRUE(WriteFile(root.Path("cfg/SYSTEM.QXD"), "NET_ENABLE, 1\nNET_IP_ADR_LOCAL, 175\nNET_IP_ADR_OTHER, 176\n"));
    ASSERT_EQ(testsupport::RunProcess({kNvTool, "init", root.Path("qxsnvram1"), root.Path("qxsnvram2")}, {},
                                      root.home(), 30000).exitCode, 0);
    ASSERT_EQ(testsupport::RunProcess({kNvTool, "set", root.Path("qxsnvram1"), root.Path("qxsnvram2"), "systemMode=2"},
                                      {}, root.home(), 30000).exitCode, 0);
    // The pair, made by the recorder itself from a peer's broadcasts.
    std::vector<std::string> sent;
    for (int i = 0; i < kDatagrams; ++i) sent.push_back(Datagram(i));
    ASSERT_EQ(mkdir(root.Path("/media").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(root.Path("/media/card").c_str(), 0755), 0);
    setenv("COCKPIT_PORT_OFFSET", std::to_string(offset).c_str(), 1);
    RecordFromPeer(sent);
    unsetenv("COCKPIT_PORT_OFFSET");
    if (HasFatalFailure()) return;
    const std::string data = ReadFile(root.Path("/media/card/QXBLOG01.DAT"));
    ASSERT_EQ(data.size(), kDatagrams * (12 + sent[0].size()));
    for (int i = 0; i < kDatagrams; ++i)
        EXPECT_EQ(data.substr(i * (12 + sent[0].size()) + 12, sent[0].size()), sent[i]) << i;
    // An index entry about every 70 ms of the recording.
    EXPECT_GE(ReadFile(root.Path("/media/card/QXBPLOG01.DAT")).size(), 4u * 14 * kDatagrams);

    // The listener another display would have on the system port.
    int listener = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(50009 + offset));
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);

    Child cockpit;
    ASSERT_TRUE(cockpit.Start({COCKPIT_BIN, "--root=" + root.root(), "1"},
                              HeadlessEnv({"COCKPIT_PORT_OFFSET=" + std::to_string(offset)}), root.home()));
    // The recording's datagrams among whatever else the display sends on the port.
    std::vector<std::chrono::steady_clock::time_point> at;
    std::vector<int> order;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (static_cast<int>(order.size()) < 2 * kDatagrams && std::chrono::steady_clock::now() < end) {
        pollfd p{listener, POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) continue;
        char buf[2048];
        const ssize_t n = recv(listener, buf, sizeof buf, 0);
        if (n != static_cast<ssize_t>(sent[0].size())) continue;
        const std::string d(buf, static_cast<size_t>(n));
        for (int i = 0; i < kDatagrams; ++i)
            if (d == sent[i]) {
                order.push_back(i);
                at.push_back(std::chrono::steady_clock::now());
            }
    }
    cockpit.Signal(SIGINT);
    EXPECT_TRUE(cockpit.Wait(60000));
    close(listener);
    ASSERT_GE(order.size(), static_cast<size_t>(kDatagrams)) << LogText(root);
    // Whole passes over the recording, in order, each starting where datagram
    // 0 comes. The pace itself is checked on the manual clock in the recorder's
    // tests; here a pass never runs ahead of the recording, and the display
    // keeps sending (a loaded machine may hold a slice back, never for
    // seconds).
    size_t first = 0;
    while (first < order.size() && order[first] != 0) ++first;
    ASSERT_LE(first + kDatagrams, order.size());
    std::string paces;
    bool atPace = true;
    for (; first + kDatagrams <= order.size(); first += kDatagrams) {
        for (int i = 0; i < kDatagrams; ++i) EXPECT_EQ(order[first + i], i);
        double total = 0;
        for (int i = 1; i < kDatagrams; ++i) {
            const double ms =
                std::chrono::duration<double, std::milli>(at[first + i] - at[first + i - 1]).count();
            paces += " " + std::to_string(static_cast<int>(ms));
            atPace = atPace && ms <= 5000.0;
            total += ms;
        }
        atPace = atPace && total >= 900.0 * (kDatagrams - 1);
        paces += " |";
    }
    EXPECT_TRUE(atPace) << "intervals (ms):" << paces;
}

}  // namespace
