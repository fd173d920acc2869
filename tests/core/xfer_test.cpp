// File transfer between displays on loopback: the server against a plain
// client, the client against a plain server, the request queue.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/netlink.h"
#include "core/threads.h"
#include "core/tick.h"
#include "core/xfer.h"
#include "platform/net.h"
#include "tests/core/files_fixture.h"
#include "tests/support/test_support.h"

using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {
constexpr int kBoundMs = 30000;

uint32_t Addr(const char* dotted) {
    in_addr a{};
    inet_pton(AF_INET, dotted, &a);
    return a.s_addr;
}

sockaddr_in At(const char* dotted, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = Addr(dotted);
    return a;
}

bool Readable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, ms) == 1;
}

// Everything a socket delivers until its peer closes (bounded).
std::string ReadAll(int fd) {
    std::string out;
    char buf[65536];
    while (Readable(fd, kBoundMs)) {
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

std::string Random(size_t n) {
    std::mt19937 rng(42);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

class XferTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        ASSERT_GT(testsupport::UsePortOffset(), 0) << "no free port offset";
        G_netAddr.ownUnit = 175;
        G_netAddr.srcUnit = 176;
        NetSetAddress();
        for (const char* d : {"wx", "wx/xm", "wx/xm/srv", "wx/fisb", "wx/fisb/srv", "cfg"}) MakeDir(d);
    }
    void TearDown() override {
        XferStop();
        FilesTest::TearDown();
    }
    uint16_t Port() const { return PlatformPort(kXferPort); }
    void StartServer() { ASSERT_EQ(StartThread(THREAD_XFER_SRV, XferServ, &G_netAddr, -1), 0); }
    void StartClient() { ASSERT_EQ(StartThread(THREAD_XFER_REQ, XferReq, &G_netAddr, -1), 0); }
    // A connection to this display's server from a loopback address, once the
    // server listens.
    int Open(const char* from) {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in me = At(from, 0);
        bind(s, reinterpret_cast<sockaddr*>(&me), sizeof me);
        sockaddr_in to = At("127.0.0.175", Port());
        bool up = false;
        for (int i = 0; i < kBoundMs / 50 && !up; ++i) {
            up = connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
            if (!up) {
                close(s);
                usleep(50000);
                s = socket(AF_INET, SOCK_STREAM, 0);
                bind(s, reinterpret_cast<sockaddr*>(&me), sizeof me);
            }
        }
        EXPECT_TRUE(up);
        return s;
    }
    // Asks this display's server for a line from a loopback address; the reply.
    std::string Ask(const char* from, const std::string& line) {
        const int s = Open(from);
        if (!line.empty()) send(s, line.data(), line.size(), MSG_NOSIGNAL);
        std::string reply = ReadAll(s);
        close(s);
        return reply;
    }
    // A transfer as the display's client makes it: the request, the size
    // word, then the file in chunks of 4096 bytes with 10 ms after each (and
    // eachChunk's doing). The reply, and how long it took from the connection
    // on.
    struct Paced {
        std::string reply;
        long long ms;
    };
    Paced AskPaced(const char* from, const std::string& line, const std::function<void()>& eachChunk = {}) {
        const int s = Open(from);
        const auto start = std::chrono::steady_clock::now();
        Paced p{"", 0};
        // Receives until the reply holds n bytes; false when it ended first.
        auto fill = [&](size_t n) {
            char buf[4096];
            while (p.reply.size() < n && Readable(s, kBoundMs)) {
                const ssize_t got = recv(s, buf, std::min(sizeof buf, n - p.reply.size()), 0);
                if (got <= 0) return false;
                p.reply.append(buf, static_cast<size_t>(got));
            }
            return p.reply.size() == n;
        };
        if (send(s, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size()) && fill(4)) {
            uint32_t size;
            memcpy(&size, p.reply.data(), 4);
            while (p.reply.size() < 4 + size && fill(std::min<size_t>(p.reply.size() + 4096, 4 + size))) {
                if (eachChunk) eachChunk();
                usleep(10000);  // after each chunk
            }
        }
        p.ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        close(s);
        return p;
    }
    bool WaitLog(const std::string& text) {
        for (int i = 0; i < kBoundMs / 50; ++i) {
            if (Log().find(text) != std::string::npos) return true;
            usleep(50000);
        }
        return false;
    }
    bool WaitFile(const std::string& path, const std::string& content) {
        for (int i = 0; i < kBoundMs / 50; ++i) {
            if (Exists(root_.Path(path)) && ReadFile(root_.Path(path)) == content) return true;
            usleep(50000);
        }
        return false;
    }
};

TEST_F(XferTest, ServerSendsAProductToADisplayAndNothingElse) {
    const std::string product = Random(100000);
    ASSERT_TRUE(WriteFile(root_.Path("wx/xm/srv/a.bin"), product));
    ASSERT_TRUE(WriteFile(root_.Path("cfg/SYSTEM.QXD"), "NET_ENABLE, 1\n"));
    ASSERT_EQ(symlink(root_.Path("cfg/SYSTEM.QXD").c_str(), root_.Path("wx/xm/srv/link").c_str()), 0);
    StartServer();

    std::string reply = Ask("127.0.0.176", "XFER /home/root/wx/xm/srv/a.bin\n");
    ASSERT_EQ(reply.size(), 4 + product.size());
    uint32_t size;
    memcpy(&size, reply.data(), 4);
    EXPECT_EQ(size, product.size());
    EXPECT_TRUE(reply.substr(4) == product);

    struct Refused {
        const char* from;
        const char* line;
    };
    for (const Refused& r : {Refused{"127.0.0.176", "XFER /home/root/wx/xm/srv/../../../cfg/SYSTEM.QXD\n"},
                             Refused{"127.0.0.176", "XFER /home/root/cfg/SYSTEM.QXD\n"},
                             Refused{"127.0.0.177", "XFER /home/root/wx/xm/srv/link\n"},
                             Refused{"127.0.0.176", "XFER\n"}, Refused{"127.0.0.176", "GET /home/root/wx/xm/srv/a.bin\n"},
                             Refused{"127.0.0.1", "XFER /home/root/wx/xm/srv/a.bin\n"},
                             Refused{"127.0.0.180", "XFER /home/root/wx/xm/srv/a.bin\n"}}) {
        TickAdvanceManual(kTicksPerSecond);  // the asking display's pause after its previous request
        EXPECT_EQ(Ask(r.from, r.line), "") << r.from << " " << r.line;
    }
    // The first five refusals are logged.
    EXPECT_NE(Log().find("WARNING: XFER Server refused </home/root/wx/xm/srv/../../../cfg/SYSTEM.QXD> to 127.0.0.176\n"),
              std::string::npos)
        << Log();
}

// A name longer than the request's name field whose first 79 characters
// name a file: refused, not served as that other file.
TEST_F(XferTest, ServerRefusesANameLongerThanTheField) {
    const std::string dir = "/home/root/wx/xm/srv/";
    const std::string name79 = dir + std::string(79 - dir.size(), 'n');
    ASSERT_TRUE(WriteFile(root_.Path("wx/xm/srv/" + std::string(79 - dir.size(), 'n')), "other file"));
    StartServer();
    EXPECT_EQ(Ask("127.0.0.176", "XFER " + name79 + "\n").size(), 4u + 10u);
    EXPECT_EQ(Ask("127.0.0.176", "XFER " + name79 + "123456789\n"), "");
    EXPECT_TRUE(WaitLog("WARNING: XFER Server name too long from client 127.0.0.176\n")) << Log();
}

// Connections from hosts that are not displays are closed at accept, before
// anything of them is read, so a display's transfer is served while they are
// held open.
TEST_F(XferTest, IdleNonDisplaysDoNotHoldUpADisplay) {
    const std::string product = Random(5000);
    ASSERT_TRUE(WriteFile(root_.Path("wx/xm/srv/a.bin"), product));
    StartServer();
    Ask("127.0.0.176", "XFER /home/root/wx/xm/srv/a.bin\n");  // the server is up
    std::vector<int> idle;
    for (int i = 0; i < 8; ++i) {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in me = At("127.0.0.9", 0);
        ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&me), sizeof me), 0);
        sockaddr_in to = At("127.0.0.175", Port());
        ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
        idle.push_back(s);
    }
    // While they are held open, a display gets its file (once its pause after
    // the first one is over).
    TickAdvanceManual(kTicksPerSecond);
    const std::string reply = Ask("127.0.0.176", "XFER /home/root/wx/xm/srv/a.bin\n");
    EXPECT_EQ(reply.size(), 4 + product.size());
    // Each of them was closed by the server without a byte: end of stream or a
    // reset, and nothing served even for a request sent now.
    for (int s : idle) {
        const std::string line = "XFER /home/root/wx/xm/srv/a.bin\n";
        send(s, line.data(), line.size(), MSG_NOSIGNAL);
        ASSERT_TRUE(Readable(s, kBoundMs));
        char c;
        const ssize_t n = recv(s, &c, 1, 0);
        EXPECT_TRUE(n == 0 || (n < 0 && errno == ECONNRESET)) << n << " " << strerror(errno);
        close(s);
    }
    EXPECT_NE(Log().find("WARNING: XFER Server refused client 127.0.0.9, not a display\n"), std::string::npos) << Log();
}

// Silent clients from a display wait side by side, each with its own time to
// ask: a display's request is answered at once while they are open, more of
// them than the listen backlog are all taken, and each silent one is closed
// when its own time is up.
TEST_F(XferTest, IdleDisplaysDoNotHoldUpAnother) {
    const std::string product = Random(5000);
    ASSERT_TRUE(WriteFile(root_.Path("wx/xm/srv/a.bin"), product));
    StartServer();
    EXPECT_EQ(Ask("127.0.0.176", ""), "");  // the server is up
    std::vector<int> idle;
    for (int i = 0; i < 12; ++i) {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in me = At("127.0.0.177", 0);
        ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&me), sizeof me), 0);
        sockaddr_in to = At("127.0.0.175", Port());
        ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
        idle.push_back(s);
    }
    const auto start = std::chrono::steady_clock::now();
    const std::string reply = Ask("127.0.0.176", "XFER /home/root/wx/xm/srv/a.bin\n");
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(reply.size(), 4 + product.size());
    // Twelve clients held for 3 s in turn would take 36 s.
    EXPECT_LT(ms, 10000) << "transfer behind 12 idle displays took " << ms << " ms";
    std::printf("transfer behind 12 idle display connections: %lld ms\n", static_cast<long long>(ms));
    // Each silent one is closed by the server, about 3 s after it connected,
    // none of them served.
    for (int s : idle) {
        ASSERT_TRUE(Readable(s, kBoundMs));
        char c;
        const ssize_t n = recv(s, &c, 1, 0);
        EXPECT_TRUE(n == 0 || (n < 0 && errno == ECONNRESET)) << n << " " << strerror(errno);
        close(s);
    }
    EXPECT_TRUE(WaitLog("WARNING: XFER Server no request from client 127.0.0.177\n")) << Log();
}

TEST_F(XferTest, ServerClosesAClientThatAsksNothing) {
    StartServer();
    EXPECT_EQ(Ask("127.0.0.176", ""), "");
    EXPECT_TRUE(WaitLog("WARNING: XFER Server no request from client 127.0.0.176\n")) << Log();
}

// The server closed s without sending a byte: end of stream or a reset.
bool ClosedUnserved(int s) {
    if (!Readable(s, kBoundMs)) return false;
    char c;
    const ssize_t n = recv(s, &c, 1, 0);
    return n == 0 || (n < 0 && errno == ECONNRESET);
}

long long MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// Connections from a display that send "XFER " and never end their line are
// no requests: they take no turn and cost no pause, and however many of them
// there are, another display's transfer is served at once. Held in turn
// with the pause after each, 16 of them kept a display waiting 16 s and 40
// had it turned away.
TEST_F(XferTest, HalfSentRequestsDoNotLockADisplayOut) {
    const std::string product = Random(200000);
    ASSERT_TRUE(WriteFile(root_.Path("wx/xm/srv/a.bin"), product));
    StartServer();
    for (int halfSent : {16, 40}) {
        std::vector<int> held;
        for (int i = 0; i < halfSent; ++i) {
            const int s = Open("127.0.0.177");
            ASSERT_EQ(send(s, "XFER ", 5, MSG_NOSIGNAL), 5);
            held.push_back(s);
        }
        TickAdvanceManual(kTicksPerSecond);  // the display's pause after its previous file
        const auto start = std::chrono::steady_clock::now();
        const std::string reply = Ask("127.0.0.176", "XFER /home/root/wx/xm/srv/a.bin\n");
        const long long ms = MsSince(start);
        std::printf("200 KB transfer behind %d half-sent requests: %lld ms\n", halfSent, ms);
        ASSERT_EQ(reply.size(), 4 + product.size()) << halfSent << "\n" << Log();
        EXPECT_TRUE(reply.compare(4, std::string::npos, product) == 0);
        EXPECT_LT(ms, 2000) << halfSent;
        // Each is closed by the server, none of them served.
        for (int s : held) {
            EXPECT_TRUE(ClosedUnserved(s)) << halfSent;
            close(s);
        }
    }
}

// Whole requests of another display's address (127.0.0.177), however many and
// for whatever file, hold back only that address: a display's (127.0.0.176)
// 100,000-byte transfer made as its client makes them is whole within 2 s
// beside 4, 16 or 40 requests for a missing file, or for a 200 KB file that
// is never read. With a pause after every request and 16 places for all
// displays together, they delayed it 3.7 s and 15.8 s, and 40 had it turned
// away.
TEST_F(XferTest, WholeRequestsOfAnotherDisplayDoNotLockADisplayOut) {
    const std::string product = Random(100000);
    ASSERT_TRUE(WriteFile(root_.Path("wx/xm/srv/a.bin"), product));
    ASSERT_TRUE(WriteFile(root_.Path("wx/xm/srv/big.bin"), Random(200000)));
    StartServer();
    struct Load {
        const char* file;
        int count;
    };
    for (const Load& l : {Load{"none.bin", 4}, Load{"none.bin", 16}, Load{"none.bin", 40}, Load{"big.bin", 4},
                          Load{"big.bin", 16}, Load{"big.bin", 40}}) {
        const std::string what = std::to_string(l.count) + " requests for " + l.file;
        std::vector<int> held;
        for (int i = 0; i < l.count; ++i) {
            const int s = Open("127.0.0.177");
            const std::string line = std::string("XFER /home/root/wx/xm/srv/") + l.file + "\n";
            ASSERT_EQ(send(s, line.data(), line.size(), MSG_NOSIGNAL), static_cast<ssize_t>(line.size())) << what;
            held.push_back(s);  // never read
        }
        const Paced p = AskPaced("127.0.0.176", "XFER /home/root/wx/xm/srv/a.bin\n");
        std::printf("100,000-byte transfer beside %s: %lld ms\n", what.c_str(), p.ms);
        ASSERT_EQ(p.reply.size(), 4 + product.size()) << what << "\n" << Log();
        EXPECT_TRUE(p.reply.compare(4, std::string::npos, product) == 0) << what;
        EXPECT_LT(p.ms, 2000) << what;
        for (int s : held) close(s);
        TickAdvanceManual(kTicksPerSecond);  // the display's client after each file
    }
}

// Requests for a missing file from another display's address (127.0.0.177)
// keep coming, one with every chunk a display (127.0.0.176) takes, all held
// open: the display's transfers, one a second as its client makes them, are
// each whole within 2 s. Answered in turn with a pause after each, they had
// the display wait ever longer and then turned it away (0 of 9 transfers in
// 40 s).
TEST_F(XferTest, AStreamOfRequestsOfAnotherDisplayDoesNotLockADisplayOut) {
    const std::string product = Random(100000);
    ASSERT_TRUE(WriteFile(root_.Path("wx/xm/srv/a.bin"), product));
    StartServer();
    EXPECT_EQ(Ask("127.0.0.176", ""), "");  // the server is up
    std::vector<int> held;
    auto another = [&] {
        const int s = Open("127.0.0.177");
        const std::string line = "XFER /home/root/wx/xm/srv/none.bin\n";
        send(s, line.data(), line.size(), MSG_NOSIGNAL);
        held.push_back(s);
    };
    for (int n = 0; n < 5; ++n) {
        const Paced p = AskPaced("127.0.0.176", "XFER /home/root/wx/xm/srv/a.bin\n", another);
        std::printf("transfer %d beside a request with every chunk: %lld ms\n", n, p.ms);
        EXPECT_EQ(p.reply.size(), 4 + product.size()) << n;
        EXPECT_LT(p.ms, 2000) << n;
        TickAdvanceManual(kTicksPerSecond);  // the display's client after each file
    }
    EXPECT_GE(held.size(), 20u);
    for (int s : held) close(s);
}

// What the server has handed to a connection's socket and the connection
// has not read: the server end's send queue (from the kernel's table of TCP
// sockets) and the client end's receive queue. It stops growing once the
// server can put no more into the socket.
uint64_t Held(int client) {
    sockaddr_in mine{}, peer{};
    socklen_t ml = sizeof mine, pl = sizeof peer;
    if (getsockname(client, reinterpret_cast<sockaddr*>(&mine), &ml) != 0 ||
        getpeername(client, reinterpret_cast<sockaddr*>(&peer), &pl) != 0)
        return 0;
    int unread = 0;
    ioctl(client, FIONREAD, &unread);
    // The server end: local address the client's peer, remote the client.
    char local[32], remote[32];
    snprintf(local, sizeof local, "%08X:%04X", peer.sin_addr.s_addr, ntohs(peer.sin_port));
    snprintf(remote, sizeof remote, "%08X:%04X", mine.sin_addr.s_addr, ntohs(mine.sin_port));
    const std::string table = ReadFile("/proc/net/tcp");
    size_t at = 0;
    uint64_t sending = 0;
    while ((at = table.find(local, at)) != std::string::npos) {
        char rem[32] = "";
        unsigned long tx = 0;
        if (sscanf(table.c_str() + at, "%*s %31s %*s %lx", rem, &tx) == 2 && strcmp(rem, remote) == 0) sending = tx;
        at += strlen(local);
    }
    return sending + static_cast<uint64_t>(unread);
}

// A display (127.0.0.176) that stops reading its file keeps its connection
// until 5 s of the tick clock have passed without a byte taken, and holds up
// no other display meanwhile (127.0.0.177, asking once a second); its own
// next request is answered after its pause. Those times are the tick
// clock's. The server fills the sockets in passes of at most 256 KB, and on a
// busy machine it may make few passes between two of the test's steps: the
// 5 s are counted from the last second at which what the sockets hold grew.
TEST_F(XferTest, AClientThatStopsReadingLosesItsConnection) {
    ASSERT_TRUE(WriteFile(root_.Path("wx/xm/srv/huge.bin"), Random(16 * 1024 * 1024)));
    ASSERT_TRUE(WriteFile(root_.Path("wx/xm/srv/a.bin"), "small"));
    StartServer();
    EXPECT_EQ(Ask("127.0.0.177", ""), "");  // the server is up
    const int s = Open("127.0.0.176");
    const std::string line = "XFER /home/root/wx/xm/srv/huge.bin\n";
    ASSERT_EQ(send(s, line.data(), line.size(), MSG_NOSIGNAL), static_cast<ssize_t>(line.size()));
    const std::string stopped = "WARNING: XFER Server client 127.0.0.176 stopped reading /home/root/wx/xm/srv/huge.bin";
    // Each second: the server looks at 176 before it answers 177 in each of
    // its passes, so once 177 has its file, what 176's socket took in that
    // pass is there and a cut due by then has been logged.
    int cutAt = -1, grewAt = 0;
    uint64_t held = 0;
    for (int second = 0; second <= 60 && cutAt < 0; ++second) {
        if (second > 0) TickAdvanceManual(kTicksPerSecond);
        EXPECT_EQ(Ask("127.0.0.177", "XFER /home/root/wx/xm/srv/a.bin\n").size(), 4u + 5u) << second;
        if (Count(Log(), stopped) > 0) {
            cutAt = second;
        } else if (const uint64_t now = Held(s); now > held) {
            held = now;
            grewAt = second;
        }
    }
    std::printf("the sockets held %llu bytes from second %d on, cut at second %d\n",
                static_cast<unsigned long long>(held), grewAt, cutAt);
    ASSERT_GT(held, 0u) << "the file went into the socket";
    EXPECT_LT(held, 16u * 1024 * 1024) << "the sockets took all of it";
    // Growth seen at a second may have come just before the clock reached
    // it: cut 5 s after the last growth, or 4 s after the second it was seen.
    EXPECT_GE(cutAt - grewAt, 4) << Log();
    EXPECT_LE(cutAt - grewAt, 5) << Log();
    EXPECT_EQ(Count(Log(), stopped), 1u);
    TickAdvanceManual(kTicksPerSecond);  // its display's pause
    EXPECT_EQ(Ask("127.0.0.176", "XFER /home/root/wx/xm/srv/a.bin\n").size(), 4u + 5u) << Log();
    close(s);
}

// A display's client opens one connection at a time: a new one from its
// address while the last is still open (its end not yet seen by the server)
// waits for it and is then served; of several new ones the newest waits and
// the older are closed unread.
TEST_F(XferTest, ADisplaysNextConnectionWaitsForItsLastToEnd) {
    const std::string product = Random(30000);
    ASSERT_TRUE(WriteFile(root_.Path("wx/xm/srv/a.bin"), product));
    StartServer();
    const int first = Open("127.0.0.176");  // asks nothing yet
    const int older = Open("127.0.0.176");
    const int next = Open("127.0.0.176");
    const std::string line = "XFER /home/root/wx/xm/srv/a.bin\n";
    ASSERT_EQ(send(next, line.data(), line.size(), MSG_NOSIGNAL), static_cast<ssize_t>(line.size()));
    EXPECT_EQ(ReadAll(older), "") << "an older waiting connection is closed";
    EXPECT_TRUE(WaitLog("WARNING: XFER Server busy, closing client 127.0.0.176\n")) << Log();
    shutdown(first, SHUT_WR);  // the last connection ends without a request
    EXPECT_EQ(ReadAll(first), "");
    const std::string reply = ReadAll(next);
    ASSERT_EQ(reply.size(), 4 + product.size()) << Log();
    EXPECT_TRUE(reply.compare(4, std::string::npos, product) == 0);
    for (const int fd : {first, older, next}) close(fd);
}

// The server's refusals past the first five stay visible: counted, and
// reported in one line at most once a minute (the tick clock's).
TEST_F(XferTest, RefusalsPastTheFirstFiveAreCountedOnceAMinute) {
    ASSERT_TRUE(WriteFile(root_.Path("wx/xm/srv/a.bin"), "small"));
    StartServer();
    const std::string refused = "WARNING: XFER Server refused client 127.0.0.9, not a display\n";
    const std::string report = "more requests refused or failed, not logged one by one\n";
    auto refuse = [&](int n) {
        for (int i = 0; i < n; ++i) EXPECT_EQ(Ask("127.0.0.9", "XFER /home/root/wx/xm/srv/a.bin\n"), "");
    };
    // A served request: the server thread has been round its loop since.
    auto served = [&] { EXPECT_EQ(Ask("127.0.0.176", "XFER /home/root/wx/xm/srv/a.bin\n").size(), 9u); };
    refuse(12);
    served();
    EXPECT_EQ(Count(Log(), refused), 5u);
    TickAdvanceManual(59 * kTicksPerSecond);
    served();
    EXPECT_EQ(Count(Log(), report), 0u) << "within the minute after the fifth line";
    TickAdvanceManual(kTicksPerSecond);
    EXPECT_TRUE(WaitLog("WARNING: XFER Server 7 " + report)) << Log();
    refuse(3);
    TickAdvanceManual(30 * kTicksPerSecond);
    served();
    EXPECT_EQ(Count(Log(), report), 1u) << "within a minute of the last report";
    TickAdvanceManual(30 * kTicksPerSecond);
    EXPECT_TRUE(WaitLog("WARNING: XFER Server 3 " + report)) << Log();
    EXPECT_EQ(Count(Log(), refused), 5u);
}

// A request is one whole line within the request's 128 bytes and the time
// given to ask: a line that arrives in pieces is served; a line not ended in
// time is closed then; what is not a valid whole line is closed at once and
// holds up nobody (no pause after it).
TEST_F(XferTest, RequestIsOneWholeLine) {
    const std::string product = Random(3000);
    ASSERT_TRUE(WriteFile(root_.Path("wx/xm/srv/a.bin"), product));
    StartServer();
    int s = Open("127.0.0.176");
    ASSERT_EQ(send(s, "XFER /home/root/wx/", 19, MSG_NOSIGNAL), 19);
    usleep(200000);  // the rest of the line in a later segment
    ASSERT_EQ(send(s, "xm/srv/a.bin\n", 13, MSG_NOSIGNAL), 13);
    EXPECT_EQ(ReadAll(s).size(), 4 + product.size());
    close(s);

    s = Open("127.0.0.176");
    ASSERT_EQ(send(s, "XFER /home/root/wx/xm/srv/a.bin", 31, MSG_NOSIGNAL), 31);
    EXPECT_TRUE(ClosedUnserved(s));
    close(s);
    EXPECT_TRUE(WaitLog("WARNING: XFER Server unfinished request from client 127.0.0.176\n")) << Log();

    struct NotARequest {
        const char* what;
        std::string line;
        bool halfClose;  // the client ends its side after the bytes
    };
    const NotARequest cases[] = {
        {"another command", "GET /home/root/wx/xm/srv/a.bin\n", false},
        {"no name", "XFER\n", false},
        {"the name on a second line", "XFER\n/home/root/wx/xm/srv/a.bin\n", false},
        {"a name longer than the field", "XFER /home/root/wx/xm/srv/" + std::string(90, 'n') + "\n", false},
        {"128 bytes without a line end", std::string(128, 'A'), false},
        {"a line ended by the end of the stream", "XFER /home/root/wx/xm/srv/a.bin", true},
        {"nothing but the end of the stream", "", true},
    };
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < 3; ++round) {
        for (const NotARequest& c : cases) {
            s = Open("127.0.0.177");
            if (!c.line.empty()) send(s, c.line.data(), c.line.size(), MSG_NOSIGNAL);
            if (c.halfClose) shutdown(s, SHUT_WR);
            EXPECT_TRUE(ClosedUnserved(s)) << c.what;
            close(s);
        }
    }
    TickAdvanceManual(kTicksPerSecond);  // 176's pause after its first file
    EXPECT_EQ(Ask("127.0.0.176", "XFER /home/root/wx/xm/srv/a.bin\n").size(), 4 + product.size());
    // With a second's pause after each that sent bytes it would take 18 s.
    const long long ms = MsSince(start);
    EXPECT_LT(ms, 8000) << Log();
    std::printf("21 malformed requests and a transfer: %lld ms\n", ms);
}

// The client turned away while every pending client has asked is named.
TEST_F(XferTest, BusyServerNamesTheClientItTurnsAway) {
    ASSERT_TRUE(WriteFile(root_.Path("wx/xm/srv/empty.bin"), ""));
    StartServer();
    std::vector<int> clients;
    for (int i = 0; i < 24; ++i) {
        const int s = Open("127.0.0.177");
        const std::string line = "XFER /home/root/wx/xm/srv/empty.bin\n";
        ASSERT_EQ(send(s, line.data(), line.size(), MSG_NOSIGNAL), static_cast<ssize_t>(line.size()));
        clients.push_back(s);
    }
    EXPECT_TRUE(WaitLog("WARNING: XFER Server busy, closing client 127.0.0.177\n")) << Log();
    for (int s : clients) close(s);
}

// One connection accepted elsewhere and served with XferServeClient, by the
// server thread's own steps: a product goes to a display; a host that is not
// a display, a name outside the product folders and another command get
// nothing; a display that stops reading is let go once 5 s of the tick clock
// have passed without a byte taken, well before 5 s of real time.
TEST_F(XferTest, ServeClientServesOneAcceptedConnection) {
    const std::string product = Random(50000);
    ASSERT_TRUE(WriteFile(root_.Path("wx/xm/srv/a.bin"), product));
    ASSERT_TRUE(WriteFile(root_.Path("wx/xm/srv/huge.bin"), Random(16 * 1024 * 1024)));
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in here = At("127.0.0.175", Port());
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&here), sizeof here), 0);
    ASSERT_EQ(listen(listener, 5), 0);
    // A connection from `from` that has sent line, and its accepted end.
    auto connectFrom = [&](const char* from, const std::string& line, int* accepted) {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in me = At(from, 0);
        EXPECT_EQ(bind(s, reinterpret_cast<const sockaddr*>(&me), sizeof me), 0);
        EXPECT_EQ(connect(s, reinterpret_cast<const sockaddr*>(&here), sizeof here), 0);
        EXPECT_EQ(send(s, line.data(), line.size(), MSG_NOSIGNAL), static_cast<ssize_t>(line.size()));
        *accepted = accept(listener, nullptr, nullptr);
        return s;
    };
    struct Case {
        const char* from;
        const char* line;
        size_t reply;
    };
    for (const Case& c : {Case{"127.0.0.176", "XFER /home/root/wx/xm/srv/a.bin\n", 4 + product.size()},
                          Case{"127.0.0.9", "XFER /home/root/wx/xm/srv/a.bin\n", 0},
                          Case{"127.0.0.176", "XFER /home/root/wx/xm/srv/../../../cfg/SYSTEM.QXD\n", 0},
                          Case{"127.0.0.177", "GET /home/root/wx/xm/srv/a.bin\n", 0}}) {
        int accepted = -1;
        const int s = connectFrom(c.from, c.line, &accepted);
        std::thread serve([accepted] { XferServeClient(accepted); });
        const std::string reply = ReadAll(s);
        serve.join();
        EXPECT_EQ(reply.size(), c.reply) << c.from << " " << c.line;
        if (c.reply > 0) {
            EXPECT_TRUE(reply.compare(4, std::string::npos, product) == 0);
        }
        close(s);
    }

    const auto start = std::chrono::steady_clock::now();
    int accepted = -1;
    const int s = connectFrom("127.0.0.178", "XFER /home/root/wx/xm/srv/huge.bin\n", &accepted);
    std::atomic<bool> done{false};
    std::thread serve([&done, accepted] {
        XferServeClient(accepted);
        done.store(true);
    });
    // Once the connection takes no more, 5 s of the tick clock end it.
    pollfd out{accepted, POLLOUT, 0};
    for (int i = 0; i < kBoundMs / 10 && poll(&out, 1, 0) == 1; ++i) usleep(10000);
    TickAdvanceManual(5 * kTicksPerSecond);
    for (int i = 0; i < kBoundMs / 10 && !done.load(); ++i) usleep(10000);
    EXPECT_TRUE(done.load());
    serve.join();
    EXPECT_LT(MsSince(start), 4000) << "the silence was waited out in real time";
    EXPECT_TRUE(WaitLog("WARNING: XFER Server client 127.0.0.178 stopped reading /home/root/wx/xm/srv/huge.bin"))
        << Log();
    close(s);
    close(listener);
}

// A plain server on the other display's address.
class FakeServer {
public:
    explicit FakeServer(uint16_t port) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a = At("127.0.0.176", port);
        ok_ = bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd_, 5) == 0;
    }
    ~FakeServer() { close(fd_); }
    bool ok() const { return ok_; }
    // Accepts one client, checks its request line and answers; the request.
    std::string Serve(const std::string& reply, bool holdOpenMs = false) {
        if (!Readable(fd_, kBoundMs)) return "";
        sockaddr_in peer{};
        socklen_t pl = sizeof peer;
        int c = accept(fd_, reinterpret_cast<sockaddr*>(&peer), &pl);
        peer_ = peer.sin_addr.s_addr;
        std::string request;
        char buf[256];
        if (Readable(c, kBoundMs)) {
            ssize_t n = recv(c, buf, sizeof buf, 0);
            if (n > 0) request.assign(buf, static_cast<size_t>(n));
        }
        send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
        if (holdOpenMs) ReadAll(c);  // until the client gives up
        close(c);
        return request;
    }
    uint32_t peer() const { return peer_; }

private:
    int fd_;
    bool ok_ = false;
    uint32_t peer_ = 0;
};

std::string Sized(const std::string& data, uint32_t size) {
    std::string s(4, '\0');
    memcpy(s.data(), &size, 4);
    return s + data;
}

TEST_F(XferTest, ClientReceivesWholeFilesOnly) {
    FakeServer server(Port());
    ASSERT_TRUE(server.ok());
    StartClient();
    const std::string product = Random(20000);
    const char* kPath = "/home/root/wx/fisb/srv/p.bin";
    ASSERT_EQ(XferRequest(176, kPath), 1);
    EXPECT_EQ(server.Serve(Sized(product, static_cast<uint32_t>(product.size()))), "XFER /home/root/wx/fisb/srv/p.bin\n");
    EXPECT_EQ(server.peer(), Addr("127.0.0.175"));  // from this display's own address
    ASSERT_TRUE(WaitFile(kPath, product));
    struct stat st {};
    ASSERT_EQ(stat(root_.Path(kPath).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    // A server closing early, or falling silent, leaves no file at all.
    const char* kEarly = "/home/root/wx/fisb/srv/early.bin";
    const char* kSilent = "/home/root/wx/fisb/srv/silent.bin";
    ASSERT_EQ(XferRequest(176, kEarly), 1);
    ASSERT_EQ(XferRequest(176, kSilent), 1);
    server.Serve(Sized("0123456789", 1000));
    EXPECT_TRUE(WaitLog("WARNING: XFER Client 127.0.0.176 closed after 10 of 1000 bytes of " + std::string(kEarly)))
        << Log();
    server.Serve(Sized("01", 1000), true);
    EXPECT_TRUE(WaitLog("WARNING: XFER Client 127.0.0.176 silent, " + std::string(kSilent))) << Log();
    // A reply shorter than its size word.
    const char* kShort = "/home/root/wx/fisb/srv/short.bin";
    ASSERT_EQ(XferRequest(176, kShort), 1);
    server.Serve("abc");
    EXPECT_TRUE(WaitLog("ERROR: XFER Client only Received 3 bytes\n")) << Log();
    EXPECT_FALSE(Exists(root_.Path(kEarly)));
    EXPECT_FALSE(Exists(root_.Path(kSilent)));
    EXPECT_FALSE(Exists(root_.Path(kShort)));
    EXPECT_EQ(testsupport::ListTree(root_.Path("wx/fisb/srv")), std::vector<std::string>{"p.bin"});
}

TEST_F(XferTest, ClientGivesUpAnAbsentDisplay) {
    StartClient();
    ASSERT_EQ(XferRequest(178, "/home/root/wx/xm/srv/x"), 1);
    EXPECT_TRUE(WaitLog("WARNING: XFER Client gave up on 127.0.0.178 for /home/root/wx/xm/srv/x\n")) << Log();
    for (int i = 0; i < kBoundMs / 50 && !XferQueueEmpty(); ++i) usleep(50000);
    EXPECT_TRUE(XferQueueEmpty());
}

TEST_F(XferTest, QueueHoldsTwentyFourAndTakesOnlyProductPaths) {
    for (int i = 0; i < 24; ++i) EXPECT_EQ(XferRequest(176, "/home/root/wx/xm/srv/a"), 1) << i;
    EXPECT_TRUE(XferQueueFull());
    EXPECT_EQ(XferRequest(176, "/home/root/wx/xm/srv/a"), 0);
    EXPECT_NE(Log().find("WARNING: Exec Que Full\n"), std::string::npos);
    EXPECT_NE(Log().find("WARNING: File Transfer client thread not running\n"), std::string::npos);
    XferStop();
    for (const char* bad : {"/home/root/cfg/SYSTEM.QXD", "/home/root/wx/xm/srv/../x", "/home/root/wx/xm/srv/",
                            "/home/root/wx/xm/srv/a/b", "/home/root/wx/xm/srv/a b", "wx/xm/srv/a"})
        EXPECT_EQ(XferRequest(176, bad), 0) << bad;
    EXPECT_EQ(XferRequest(170, "/home/root/wx/xm/srv/a"), 0);
    EXPECT_TRUE(XferQueueEmpty());
    EXPECT_EQ(XferRequest(176, nullptr), 0);
}

// An empty product travels as the size word 0 alone and arrives empty; a file
// the server cannot find gets no reply, and the client's request then ends.
TEST_F(XferTest, EmptyAndMissingFiles) {
    ASSERT_TRUE(WriteFile(root_.Path("wx/xm/srv/empty.bin"), ""));
    StartServer();
    EXPECT_EQ(Ask("127.0.0.176", "XFER /home/root/wx/xm/srv/empty.bin\n"), std::string(4, '\0'));
    TickAdvanceManual(kTicksPerSecond);  // the display's pause after its file
    EXPECT_EQ(Ask("127.0.0.176", "XFER /home/root/wx/xm/srv/none.bin\n"), "");
    XferStop();

    FakeServer server(Port());
    ASSERT_TRUE(server.ok());
    StartClient();
    const char* kEmpty = "/home/root/wx/fisb/srv/empty.bin";
    ASSERT_EQ(XferRequest(176, kEmpty), 1);
    server.Serve(Sized("", 0));
    EXPECT_TRUE(WaitFile(kEmpty, ""));
    ASSERT_EQ(XferRequest(176, "/home/root/wx/fisb/srv/none.bin"), 1);
    server.Serve("");
    EXPECT_TRUE(WaitLog("ERROR: XFER Client only Received 0 bytes\n")) << Log();
    for (int i = 0; i < kBoundMs / 50 && !XferQueueEmpty(); ++i) usleep(50000);
    EXPECT_TRUE(XferQueueEmpty());
    EXPECT_FALSE(Exists(root_.Path("/home/root/wx/fisb/srv/none.bin")));
}

TEST(XferParse, RequestLines) {
    char path[80];
    EXPECT_EQ(XferParseRequest("XFER /a/b\n", 10, path, sizeof path), 1);
    EXPECT_STREQ(path, "/a/b");
    EXPECT_EQ(XferParseRequest("XFER\n", 5, path, sizeof path), 0);
    EXPECT_EQ(XferParseRequest("PUT /a\n", 7, path, sizeof path), 0);
    // Only a whole first line is a request.
    EXPECT_EQ(XferParseRequest("XFER /a/b", 9, path, sizeof path), 0);
    EXPECT_EQ(XferParseRequest("XFER /a/b\n", 9, path, sizeof path), 0);
    EXPECT_EQ(XferParseRequest("XFER\n/a/b\n", 10, path, sizeof path), 0);
    EXPECT_EQ(XferParseRequest("XFER /a/b\nXFER /c\n", 18, path, sizeof path), 1);
    EXPECT_STREQ(path, "/a/b");
    // A name of 79 characters fits the name field; a longer one is refused
    // rather than cut to another file's name.
    const std::string fits = "XFER /" + std::string(78, 'x') + "\n";
    EXPECT_EQ(XferParseRequest(fits.data(), static_cast<int>(fits.size()), path, sizeof path), 1);
    EXPECT_EQ(strlen(path), 79u);
    for (size_t n : {79u, 87u, 200u}) {
        const std::string tooLong = "XFER /" + std::string(n, 'x') + "\n";
        EXPECT_EQ(XferParseRequest(tooLong.data(), static_cast<int>(tooLong.size()), path, sizeof path), -1) << n;
        EXPECT_STREQ(path, "") << n;
    }
}
}  // namespace
