// The file-transfer server of a running display, on loopback: connections
// from a display address that never ask anything do not hold up a real
// transfer behind them.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/app/link_fixture.h"
#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"

namespace {

using namespace linkfixture;
using cockpitrun::ProcessTestLock;
using cockpitrun::WaitForText;
using testsupport::Exists;

constexpr int kIdle = 8;

TEST(XferProcess, IdleDisplayConnectionsDoNotDelayATransfer) {
    if (!Exists(kSimBin) || !Exists(kNvTool)) GTEST_SKIP() << "tools/iop_sim or tools/nvram_tool is not built";
    ProcessTestLock lock;
    const int offset = FreeOffset();
    ASSERT_GT(offset, 0) << "no free port offset";
    const std::vector<std::string> env = {"COCKPIT_PORT_OFFSET=" + std::to_string(offset)};
    const int port = 31023 + offset;

    Display d175(175, 176, NET_TXD, {});
    std::string product(200000, '\0');
    for (size_t i = 0; i < product.size(); ++i) product[i] = static_cast<char>((i * 7919u) >> 3);
    ASSERT_TRUE(d175.Start(env, {}));
    ASSERT_TRUE(WaitForText(d175.log(), "INFO: Starting File Transfer Server", kBoundMs)) << LogText(d175.root);
    // The server is up once a connection is taken.
    int probe = -1;
    const auto upBy = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
    while ((probe = ConnectFrom("127.0.0.176", "127.0.0.175", port)) < 0 && std::chrono::steady_clock::now() < upBy) usleep(50000);
    ASSERT_GE(probe, 0) << LogText(d175.root);
    close(probe);
    // The product, once the display has set up its weather folders.
    for (const char* dir : {"wx", "wx/xm", "wx/xm/srv"}) mkdir(d175.root.Path(dir).c_str(), 0755);
    ASSERT_TRUE(WriteFile(d175.root.Path("wx/xm/srv/p.bin"), product));

    std::vector<int> idle;
    for (int i = 0; i < kIdle; ++i) {
        const int s = ConnectFrom("127.0.0.177", "127.0.0.175", port);
        ASSERT_GE(s, 0) << i;
        idle.push_back(s);
    }
    const auto start = std::chrono::steady_clock::now();
    const int s = ConnectFrom("127.0.0.176", "127.0.0.175", port);
    ASSERT_GE(s, 0);
    const std::string reply = Transfer(s, "XFER /home/root/wx/xm/srv/p.bin\n");
    close(s);
    const long long ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    std::printf("transfer behind %d idle display connections: %lld ms\n", kIdle, ms);
    ASSERT_EQ(reply.size(), 4 + product.size()) << LogText(d175.root);
    EXPECT_TRUE(reply.compare(4, std::string::npos, product) == 0);
    // Held 3 s each in turn they would take 24 s; the display's own client
    // gives up after 5 s.
    EXPECT_LT(ms, 5000) << LogText(d175.root);
    // Each idle one is closed after its own time, unserved.
    for (int c : idle) {
        pollfd p{c, POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, kBoundMs), 1);
        char b;
        EXPECT_LE(recv(c, &b, 1, 0), 0);
        close(c);
    }
    EXPECT_TRUE(WaitForText(d175.log(), "WARNING: XFER Server no request from client 127.0.0.177", kBoundMs));
    d175.Stop();
}

}  // namespace
