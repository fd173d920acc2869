// A display started in PLAYBACK with a recording pair in its card folder sends
// the recorded datagrams out on the display link, in order and at the recorded
// intervals, as a listener of another display receives them.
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

#include "core/files.h"
#include "core/netlink.h"
#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"

using cockpitrun::Child;
using cockpitrun::HeadlessEnv;
using cockpitrun::ProcessTestLock;
using testsupport::LogText;
using testsupport::TempRoot;
using testsupport::WriteFile;

namespace {

const std::string kNvTool = std::string(COCKPIT_BUILD_DIR) + "/tools/nvram_tool";
constexpr int kDatagrams = 6;
constexpr uint32_t kIntervalTicks = 32768;  // one second apart
constexpr int kSystemSlot = kSlotLinkFirst + 9;  // the system module's socket (events, port 50009)

void Le32(std::string* s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s->push_back(static_cast<char>(v >> (8 * i)));
}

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

int FreeOffset() {
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int offset = 1000 + (static_cast<int>(getpid()) * 11 + attempt * 137) % 14000;
        bool free = true;
        for (int p = 50000; p <= 50021 && free; ++p) {
            int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>(p + offset));
            free = s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            if (s >= 0) close(s);
        }
        if (free) return offset;
    }
    return -1;
}

TEST(PlaybackProcess, ARecordingIsSentAtItsPace) {
    ProcessTestLock lock;
    TempRoot root;
    const int offset = FreeOffset();
    ASSERT_GT(offset, 0);
    ASSERT_EQ(mkdir(root.Path("cfg").c_str(), 0755), 0);
    ASSERT_TRUE(WriteFile(root.Path("cfg/SYSTEM.QXD"), "NET_ENABLE, 1\nNET_IP_ADR_LOCAL, 175\nNET_IP_ADR_OTHER, 176\n"));
    ASSERT_EQ(testsupport::RunProcess({kNvTool, "init", root.Path("qxsnvram1"), root.Path("qxsnvram2")}, {},
                                      root.home(), 30000).exitCode, 0);
    ASSERT_EQ(testsupport::RunProcess({kNvTool, "set", root.Path("qxsnvram1"), root.Path("qxsnvram2"), "systemMode=2"},
                                      {}, root.home(), 30000).exitCode, 0);
    // The pair: one datagram a second, an index entry every 70 ms.
    std::string data, index;
    std::vector<std::string> sent;
    for (int i = 0; i < kDatagrams; ++i) sent.push_back(Datagram(i));
    size_t next = 0;
    for (uint32_t k = 1; k * 2293.76 <= kDatagrams * kIntervalTicks; ++k) {
        while (next < sent.size() && next * kIntervalTicks < k * 2293.76) {
            Le32(&data, static_cast<uint32_t>(next * kIntervalTicks));
            Le32(&data, static_cast<uint32_t>(sent[next].size()));
            Le32(&data, kSystemSlot);
            data += sent[next++];
        }
        Le32(&index, static_cast<uint32_t>(data.size()));
    }
    ASSERT_EQ(mkdir(root.Path("/media").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(root.Path("/media/card").c_str(), 0755), 0);
    ASSERT_TRUE(WriteFile(root.Path("/media/card/QXBLOG00.DAT"), data));
    ASSERT_TRUE(WriteFile(root.Path("/media/card/QXBPLOG00.DAT"), index));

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
    // The first whole pass over the recording, in order: it starts where the
    // datagram 0 first comes.
    size_t first = 0;
    while (first < order.size() && order[first] != 0) ++first;
    ASSERT_LE(first + kDatagrams, order.size());
    for (int i = 0; i < kDatagrams; ++i) EXPECT_EQ(order[first + i], i);
    for (int i = 1; i < kDatagrams; ++i) {
        const double ms =
            std::chrono::duration<double, std::milli>(at[first + i] - at[first + i - 1]).count();
        EXPECT_NEAR(ms, 1000.0, 100.0) << i;
    }
}

}  // namespace
