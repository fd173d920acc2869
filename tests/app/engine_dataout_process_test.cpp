// cockpit's engine outputs as their peers read them on pseudo-terminals at the
// ports' board paths: the engine data lines of kind 13 (port 3) and the fuel
// message of kind 8 (port 4).
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"
#include "tools/pty_link.h"

using cockpitrun::Child;
using cockpitrun::HeadlessEnv;
using cockpitrun::ProcessTestLock;
using testsupport::LogText;
using testsupport::TempRoot;
using testsupport::WriteFile;

namespace {

constexpr int kBoundMs = 120000;

// The line closed by its byte sum, as a receiver computes it.
std::string Checked(const std::string& head) {
    unsigned sum = 0;
    for (unsigned char c : head) sum += c;
    char tail[8];
    snprintf(tail, sizeof tail, "%04X\r\n", sum & 0xFFFF);
    return head + tail;
}

// The whole lines (through CR LF) of a stream.
std::vector<std::string> Lines(const std::string& s) {
    std::vector<std::string> out;
    for (size_t at = 0, end; (end = s.find("\r\n", at)) != std::string::npos; at = end + 2)
        out.push_back(s.substr(at, end + 2 - at));
    return out;
}

size_t Count(const std::vector<std::string>& lines, const char* head) {
    size_t n = 0;
    for (const std::string& l : lines) n += l.rfind(head, 0) == 0 ? 1 : 0;
    return n;
}

// A fuel message: STX, the unit letter, four digits of the remaining fuel
// (least significant first) and their check digit, four of the flow and
// theirs, ETX.
bool FuelMessageValid(const std::string& m) {
    if (m.size() != 13 || m[0] != '\x02' || m[12] != '\x03' || (m[1] != 'G' && m[1] != 'L')) return false;
    for (size_t at : {2u, 7u}) {
        int sum = 0;
        for (size_t i = at; i < at + 5; ++i)
            if (m[i] < '0' || m[i] > '9') return false;
        for (size_t i = at; i < at + 4; ++i) sum += m[i] - '0';
        if (m[at + 4] - '0' != sum % 10) return false;
    }
    return true;
}

// What the display wrote to ports 3 and 4, read from the pty masters.
class Peers {
public:
    explicit Peers(const TempRoot& root) {
        mkdir(root.Path("/dev").c_str(), 0755);
        for (int p = 3; p <= 4; ++p) pty_[p] = std::make_unique<PtyLink>(root.Path(PtyLink::PortPath(p)));
    }
    bool ok() const { return pty_[3]->ok() && pty_[4]->ok(); }
    // Reads what arrives until pred() holds (bounded); stops as soon as it does.
    bool WaitFor(const std::function<bool()>& pred) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end) return false;
            pollfd fds[2] = {{pty_[3]->master(), POLLIN, 0}, {pty_[4]->master(), POLLIN, 0}};
            if (poll(fds, 2, 100) <= 0) continue;
            for (int p = 3; p <= 4; ++p) {
                if (!(fds[p - 3].revents & POLLIN)) continue;
                char buf[4096];
                const ssize_t n = read(pty_[p]->master(), buf, sizeof buf);
                if (n > 0) out_[p].append(buf, static_cast<size_t>(n));
            }
        }
        return true;
    }
    const std::string& out(int port) const { return out_[port]; }

private:
    std::unique_ptr<PtyLink> pty_[5];
    std::string out_[5];
};

}  // namespace

TEST(CockpitEngineOutputs, DataLinesAndFuelMessageReachTheirPeers) {
    ProcessTestLock lock;
    TempRoot root;
    ASSERT_EQ(mkdir(root.Path("cfg").c_str(), 0755), 0);
    ASSERT_TRUE(WriteFile(root.Path("cfg/SYSTEM.QXD"),
                          "SERIAL1_FUNC, 0\nSERIAL2_FUNC, 0\nSERIAL3_FUNC, 13\nSERIAL4_FUNC, 8\n"));
    Peers peers(root);
    ASSERT_TRUE(peers.ok());
    const auto start = std::chrono::steady_clock::now();
    Child c;
    ASSERT_TRUE(c.Start({COCKPIT_BIN, "--root=" + root.root(), "0"}, HeadlessEnv(), root.home()));

    // Three headers and the data lines of two cycles after the first; three
    // fuel messages.
    auto linesDone = [&] {
        const std::vector<std::string> l = Lines(peers.out(3));
        return Count(l, "HDR,") >= 3 && l.size() >= 2 * 17 + 2;
    };
    EXPECT_TRUE(peers.WaitFor(linesDone)) << peers.out(3) << LogText(root);
    EXPECT_TRUE(peers.WaitFor([&] { return peers.out(4).size() >= 3 * 13; })) << peers.out(4).size();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    c.Signal(SIGINT);
    EXPECT_TRUE(c.Wait(60000)) << LogText(root);
    const std::string log = LogText(root);
    EXPECT_NE(log.find("INFO: Serial Port:3, 19200 bps  OP TECH \n"), std::string::npos) << log;
    EXPECT_NE(log.find("INFO: Serial Port:4, 9600 bps  AVTN/ARNAV \n"), std::string::npos) << log;

    // Kind 13: the configuration line first, then for each cycle (all within
    // the first 16) CFG, HDR and 15 data lines, every line with its check.
    const std::string cfg = "CFG,8,8,35,8,8,0320\r\n";
    const std::string hdr = Checked(
        "HDR,AMP1,C1,C2,C3,C4,C5,C6,E1,E2,E3,E4,E5,E6,FF,FQRL,FQRR,FP,MAP,MBUS,OILP,OILT,RPM,TIT,IAT,OAT,");
    const std::vector<std::string> lines = Lines(peers.out(3));
    ASSERT_GE(lines.size(), 36u);
    EXPECT_EQ(peers.out(3).rfind(cfg, 0), 0u) << peers.out(3).substr(0, 200);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        switch (i % 17) {
            case 0: EXPECT_EQ(l, cfg) << "line " << i; break;
            case 1: EXPECT_EQ(l, hdr) << "line " << i; break;
            default:
                ASSERT_EQ(l.size(), 136u) << "line " << i << ": " << l;
                EXPECT_EQ(l.rfind("DATA,", 0), 0u) << l;
                EXPECT_EQ(Checked(l.substr(0, 130)), l) << "line " << i;
        }
    }

    // Kind 8: whole 13-byte messages, never more than one a second.
    const std::string& fuel = peers.out(4);
    EXPECT_EQ(fuel.size() % 13, 0u) << fuel.size();
    EXPECT_LE(static_cast<double>(fuel.size() / 13), seconds + 1.0) << fuel.size() << " bytes in " << seconds << " s";
    // Every message framed, with both fields' check digits.
    EXPECT_GE(fuel.size(), 13u);
    for (size_t at = 0; at + 13 <= fuel.size(); at += 13)
        EXPECT_TRUE(FuelMessageValid(fuel.substr(at, 13))) << "message " << at / 13;
}
