// The dispatcher over UDP and TCP slots on loopback, and the socket forms of
// the FILE layer.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/netlink.h"
#include "core/nvram.h"
#include "core/recorder.h"
#include "core/run_mode.h"
#include "platform/net.h"
#include "platform/paths.h"
#include "tests/core/files_fixture.h"
#include "tests/support/fake_runner.h"

using testsupport::FakeCommandRunner;
using testsupport::FreeLoopbackPort;
using testsupport::WaitReadable;

namespace {
constexpr uint32_t kLinkOptions = kFileNonblock | kFileUdp | kFileBroadcast;  // 0x6002

// Arrivals per slot, recorded by one callback per slot number.
std::map<int, std::vector<std::string>> g_arrivals;
template <int Slot>
void Arrive(const uint8_t* data, int length) {
    g_arrivals[Slot].emplace_back(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
}

// A plain UDP sender bound to a chosen loopback address.
struct Sender {
    int fd;
    explicit Sender(const char* from = "127.0.0.1") {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, from, &a.sin_addr);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    ~Sender() { close(fd); }
    void Send(const char* to, uint16_t port, const std::string& data) const {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        inet_pton(AF_INET, to, &a.sin_addr);
        sendto(fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
};

uint32_t Address(const char* dotted) {
    in_addr a{};
    inet_pton(AF_INET, dotted, &a);
    return a.s_addr;
}

}  // namespace

// This display's own address is the display link's (G_netAddr), the mode the
// settings record's; a datagram recorded goes into the recorder's data file.
class DispatchTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        g_arrivals.clear();
        G_enterCal = 0;
        savedAddr_ = G_netAddr;
        savedMode_ = G_NVRam.systemMode;
        G_netAddr.ownIp = 0;
        G_NVRam.systemMode = SYSMODE_NORMAL;
        ResetRecorderState();
        unsetenv("COCKPIT_PORT_OFFSET");
    }
    void TearDown() override {
        unsetenv("COCKPIT_PORT_OFFSET");
        ResetRecorderState();
        G_enterCal = 0;
        G_netAddr = savedAddr_;
        G_NVRam.systemMode = savedMode_;
        FilesTest::TearDown();
    }
    // The records of the recorder's data file so far: (slot, datagram).
    std::vector<std::pair<int, std::string>> Recorded() const {
        std::vector<std::pair<int, std::string>> out;
        if (G_recorder.data == nullptr) return out;
        fflush(G_recorder.data);
        const std::string d = testsupport::ReadFile(root_.Path(G_recorder.dataPath));
        for (size_t at = 0; at + kRecorderHeaderSize <= d.size();) {
            uint32_t length = 0, slot = 0;
            memcpy(&length, d.data() + at + 4, 4);
            memcpy(&slot, d.data() + at + 8, 4);
            at += kRecorderHeaderSize;
            out.emplace_back(static_cast<int>(slot), d.substr(at, length));
            at += length;
        }
        return out;
    }
    NET_ADDR savedAddr_{};
    uint8_t savedMode_ = 0;
};

TEST_F(DispatchTest, BroadcastReachesTwoSocketsOnTheLoopbackBroadcastAddress) {
    EXPECT_STREQ(PlatformBroadcastAddress(), "127.255.255.255");
    uint16_t port = FreeLoopbackPort(SOCK_DGRAM);
    ASSERT_EQ(FileOpenSocket("rx1", port, 30, kLinkOptions, Arrive<30>), 1);
    ASSERT_EQ(FileOpenSocket("rx2", port, 31, kLinkOptions, Arrive<31>), 1);
    EXPECT_EQ(G_files[30].port, port);
    EXPECT_EQ(G_files[30].flags, kLinkOptions | kFileRead | kFileWrite | kFileOpen);
    ASSERT_EQ(FileBroadcast(30, "ITEM", 4), 4);
    ASSERT_TRUE(WaitReadable(FileGetFd(31), 2000));
    EXPECT_EQ(DispatchDue(), 2);
    EXPECT_EQ(g_arrivals[30], std::vector<std::string>{"ITEM"});
    EXPECT_EQ(g_arrivals[31], std::vector<std::string>{"ITEM"});
    EXPECT_EQ(G_files[31].peer.sin_addr.s_addr, Address("127.0.0.1"));
}

TEST_F(DispatchTest, EachArrivalReachesItsCallbackOnceAndSlotsRearmAfter819Ticks) {
    uint16_t port[3];
    for (int i = 0; i < 3; ++i) port[i] = FreeLoopbackPort(SOCK_DGRAM);
    ASSERT_EQ(FileOpenSocket("a", port[0], 40, kFileNonblock | kFileUdp | kFileLoopback, Arrive<40>), 1);
    ASSERT_EQ(FileOpenSocket("b", port[1], 41, kFileNonblock | kFileUdp | kFileLoopback, Arrive<41>), 1);
    // Without the non-blocking option the dispatcher never reads a slot.
    ASSERT_EQ(FileOpenSocket("c", port[2], 42, kFileUdp | kFileLoopback, Arrive<42>), 1);
    Sender tx;
    tx.Send("127.0.0.1", port[0], "one");
    tx.Send("127.0.0.1", port[0], "two");
    tx.Send("127.0.0.1", port[1], "three");
    tx.Send("127.0.0.1", port[2], "never");
    ASSERT_TRUE(WaitReadable(FileGetFd(41), 2000));

    EXPECT_EQ(DispatchDue(), 3);
    EXPECT_EQ(g_arrivals[40], (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(g_arrivals[41], std::vector<std::string>{"three"});
    EXPECT_TRUE(g_arrivals[42].empty());

    // Data waiting again: not read until more than 819 ticks have passed.
    tx.Send("127.0.0.1", port[0], "four");
    ASSERT_TRUE(WaitReadable(FileGetFd(40), 2000));
    TickAdvanceManual(kDispatchRearmTicks);
    EXPECT_EQ(QXS_fileDispatch(), 0);
    EXPECT_EQ(g_arrivals[40].size(), 2u);
    TickAdvanceManual(1);
    EXPECT_EQ(QXS_fileDispatch(), 1);
    EXPECT_EQ(g_arrivals[40].back(), "four");
    EXPECT_TRUE(g_arrivals[42].empty());
    // Nothing waiting: the call returns within its select time-out with 0.
    EXPECT_EQ(DispatchDue(), 0);
}

TEST_F(DispatchTest, OwnDatagramsAreDroppedExceptOnTheAdsbPortOrInPlayback) {
    uint16_t linkPort = FreeLoopbackPort(SOCK_DGRAM);
    uint16_t adsbPort = FreeLoopbackPort(SOCK_DGRAM);
    // PlatformPort(50010) is the ADS-B module's port on this machine.
    setenv("COCKPIT_PORT_OFFSET", std::to_string(static_cast<long>(adsbPort) - kLinkAdsbPort).c_str(), 1);
    ASSERT_EQ(PlatformPort(kLinkAdsbPort), adsbPort);
    ASSERT_EQ(FileOpenSocket("link", linkPort, 29, kLinkOptions, Arrive<29>), 1);
    ASSERT_EQ(FileOpenSocket("adsb", adsbPort, 83, kLinkOptions, Arrive<83>), 1);
    Sender own("127.0.0.5"), other("127.0.0.6");
    G_netAddr.ownIp = Address("127.0.0.5");

    struct Case {
        int32_t mode;
        bool linkDelivered;
    };
    for (Case c : {Case{SYSMODE_NORMAL, false}, Case{SYSMODE_PLAYBACK, true}}) {
        G_NVRam.systemMode = static_cast<uint8_t>(c.mode);
        g_arrivals.clear();
        own.Send("127.0.0.1", linkPort, "own-link");
        own.Send("127.0.0.1", adsbPort, "own-adsb");
        other.Send("127.0.0.1", linkPort, "other-link");
        ASSERT_TRUE(WaitReadable(FileGetFd(29), 2000));
        ASSERT_TRUE(WaitReadable(FileGetFd(83), 2000));
        EXPECT_EQ(DispatchDue(), 3) << c.mode;
        std::vector<std::string> link = c.linkDelivered ? std::vector<std::string>{"own-link", "other-link"}
                                                        : std::vector<std::string>{"other-link"};
        EXPECT_EQ(g_arrivals[29], link) << c.mode;
        EXPECT_EQ(g_arrivals[83], std::vector<std::string>{"own-adsb"}) << c.mode;
    }
}

TEST_F(DispatchTest, LongDatagramsAreDeliveredWholeAndRecordedWhileRecording) {
    uint16_t port = FreeLoopbackPort(SOCK_DGRAM);
    ASSERT_EQ(FileOpenSocket("link", port, 33, kFileNonblock | kFileUdp | kFileLoopback, Arrive<33>), 1);
    Sender tx;
    ASSERT_TRUE(PlatformMakeDirs("/media/card"));
    G_NVRam.systemMode = SYSMODE_RECORD;
    std::string big(2000, 'B');
    tx.Send("127.0.0.1", port, big);
    ASSERT_TRUE(WaitReadable(FileGetFd(33), 2000));
    EXPECT_EQ(DispatchDue(), 1);
    ASSERT_EQ(g_arrivals[33].size(), 1u);
    EXPECT_EQ(g_arrivals[33][0], big);
    EXPECT_NE(Log().find("WARNING: Truncated packet recvd @2000 bytes\n"), std::string::npos);
    std::vector<std::pair<int, std::string>> recorded = Recorded();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].first, 33);
    EXPECT_EQ(recorded[0].second, big);

    // Not recorded once the set-up mode has been asked for.
    G_enterCal = 1;
    tx.Send("127.0.0.1", port, "small");
    ASSERT_TRUE(WaitReadable(FileGetFd(33), 2000));
    EXPECT_EQ(DispatchDue(), 1);
    EXPECT_EQ(Recorded().size(), 1u);
    EXPECT_EQ(g_arrivals[33].back(), "small");
}

TEST_F(DispatchTest, TcpToTheFakeRunnerAndACallbackThatClosesItsOwnSlot) {
    FakeCommandRunner runner;
    runner.AnswerRaw("QXEXEC PID 77\nQXEXEC EXIT\n");
    static std::string got;
    got.clear();
    FileReadFn closeOnExit = [](const uint8_t* d, int n) {
        got.append(reinterpret_cast<const char*>(d), static_cast<size_t>(n));
        if (got.find("EXIT") != std::string::npos) FileClose(kSlotExec);
    };
    ASSERT_EQ(FileOpenSocket("127.0.0.1", PlatformPort(31020), kSlotExec, kFileTcp | kFileNonblock, closeOnExit), 1);
    EXPECT_EQ(runner.port(), PlatformPort(31020));
    const std::string line = "QXEXEC 1 /bin/true\n";
    EXPECT_EQ(FileSendTo(kSlotExec, "127.0.0.1", line.data(), line.size()), static_cast<int>(line.size()));
    ASSERT_TRUE(runner.WaitForLines(1, 30000));
    EXPECT_EQ(runner.Lines()[0], "QXEXEC 1 /bin/true");
    for (int pass = 0; pass < 50 && FileIsOpen(kSlotExec); ++pass) {
        ASSERT_TRUE(WaitReadable(FileGetFd(kSlotExec), 2000));
        DispatchDue();
    }
    EXPECT_EQ(got, "QXEXEC PID 77\nQXEXEC EXIT\n");
    EXPECT_EQ(FileIsOpen(kSlotExec), 0);
    // The dispatcher left nothing behind that a later pass trips over.
    EXPECT_EQ(DispatchDue(), 0);
    EXPECT_EQ(Log().find("FILE:"), std::string::npos) << Log();
}

TEST_F(DispatchTest, SocketOpenFailuresCloseTheSocketAndSayWhy) {
    uint16_t closedPort = FreeLoopbackPort(SOCK_STREAM);
    EXPECT_EQ(FileOpenSocket("127.0.0.1", closedPort, 85, kFileTcp | kFileNonblock, nullptr), 0);
    EXPECT_EQ(G_files[85].flags, kFileClosed);
    EXPECT_EQ(G_files[85].result, -1);
    EXPECT_EQ(G_files[85].err, ECONNREFUSED);
    EXPECT_EQ(FileOpenSocket("not-an-address", 1234, 86, kFileTcp, nullptr), 0);
    EXPECT_EQ(FileOpenSocket("x", 1, 90, kFileUdp, nullptr), 0);
    std::string log = Log();
    EXPECT_NE(log.find("ERROR: FILE: Connect Socket -- (127.0.0.1) Connection refused\n"), std::string::npos) << log;
    EXPECT_NE(log.find("ERROR: FILE: Bad Address -- (not-an-address)"), std::string::npos);
    EXPECT_NE(log.find("FILE: could not open socket 90, out of range\n"), std::string::npos);
    // A port already held without address reuse by someone else cannot be bound.
    int holder = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    getsockname(holder, reinterpret_cast<sockaddr*>(&a), &len);
    EXPECT_EQ(FileOpenSocket("busy", ntohs(a.sin_port), 87, kFileUdp | kFileLoopback, nullptr), 0);
    EXPECT_NE(Log().find("ERROR: FILE: Bind Socket -- (busy) Address already in use\n"), std::string::npos);
    close(holder);
}
