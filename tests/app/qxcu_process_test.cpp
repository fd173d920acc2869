// cockpit with a control head on port 3 (device kind 27): the test holds the
// pseudo-terminal linked at the port's path and is the head. The head gets
// the whole state when the port is set up; "$H,270" is answered "$H,270" and
// the bug reaches the settings file (saved at the orderly end); "$GA" brings the whole state and "$GD";
// three seconds of silence bring the repeats, once a second. And the head
// stand-in of tools/ (with its noise and byte-by-byte faults) against a line
// the test opens as the program would.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"
#include "tools/pty_link.h"

using cockpitrun::Child;
using cockpitrun::HeadlessEnv;
using cockpitrun::ProcessTestLock;
using cockpitrun::WaitForText;
using testsupport::LogText;
using testsupport::ReadFile;
using testsupport::RunProcess;
using testsupport::TempRoot;
using testsupport::WriteFile;

namespace {

const std::string kTools = std::string(COCKPIT_BUILD_DIR) + "/tools/";
constexpr int kBoundMs = 120000;

// What the display sent to the head, read from the master side as it comes.
class HeadLine {
public:
    explicit HeadLine(int fd) : fd_(fd) {}
    // Waits until text appears at or after from (at most ms); true when it did.
    bool WaitFor(const std::string& text, size_t from, int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (got_.find(text, from) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char buf[1024];
            const ssize_t n = read(fd_, buf, sizeof buf);
            if (n > 0) got_.append(buf, static_cast<size_t>(n));
            // EIO while the program has the port closed: poll says so at once.
            if (n < 0) usleep(10000);
        }
        return true;
    }
    // How often text appears at or after from.
    size_t Count(const std::string& text, size_t from) const {
        size_t n = 0;
        for (size_t at = got_.find(text, from); at != std::string::npos; at = got_.find(text, at + 1)) ++n;
        return n;
    }
    bool Send(const std::string& line) { return WriteAll(fd_, line.data(), line.size(), 10000); }
    size_t size() const { return got_.size(); }
    const std::string& text() const { return got_; }

private:
    int fd_;
    std::string got_;
};

std::string Field(const std::string& nv, const std::string& name, const TempRoot& root) {
    const std::string out = root.Path("field.txt");
    RunProcess({kTools + "nvram_tool", "get", nv, name}, {}, root.home(), 30000, out);
    std::string v = ReadFile(out);
    while (!v.empty() && (v.back() == '\n' || v.back() == ' ')) v.pop_back();
    return v;
}

// The lines of the whole state in their order, ending with the course, the
// bugs and the dim level.
bool WholeState(const std::string& text, size_t from) {
    size_t failed = 0;
    return cockpitrun::InOrder(text.substr(from),
                               {"$BUI\r\n", "$B,", "$BSN\r\n", "$FDE\r\n", "$FDA\r\n", "$A", "$VA", "$H", "$LA",
                                "$H,270\r\n", "$C,", "$A,", "$V,", "$D,"},
                               &failed);
}

}  // namespace

TEST(CockpitControlHead, AnswersSetsTheBugSendsTheStateAndRepeatsWhenSilent) {
    if (access((kTools + "nvram_tool").c_str(), X_OK) != 0) GTEST_SKIP() << "tools/nvram_tool is not built";
    ProcessTestLock lock;
    TempRoot root;
    std::filesystem::create_directories(root.Path("cfg"));
    std::filesystem::create_directories(root.Path("/dev"));
    ASSERT_TRUE(WriteFile(root.Path("cfg/SYSTEM.QXD"),
                          "SERIAL1_FUNC, 0\nSERIAL2_FUNC, 0\nSERIAL3_FUNC, 27\nSERIAL3_BAUD, 5\nSERIAL4_FUNC, 0\n"));
    PtyLink pty(root.Path("/dev/ttyS0"));  // port 3
    ASSERT_TRUE(pty.ok()) << pty.error();
    HeadLine head(pty.master());

    Child c;
    ASSERT_TRUE(c.Start({COCKPIT_BIN, "--root=" + root.root(), "0"}, HeadlessEnv(), root.home()));
    ASSERT_TRUE(WaitForText(root.Path("logs/SYSLOG.QLS"), "INFO: Serial Port:3, 9600 bps  QXCU \n", kBoundMs))
        << LogText(root);
    // The state once, at set-up, ending "$GD".
    ASSERT_TRUE(head.WaitFor("$GD\r\n", 0, kBoundMs)) << head.text();
    ASSERT_EQ(head.text().find("$H,270\r\n"), std::string::npos) << "the bug must start elsewhere";

    size_t from = head.size();
    ASSERT_TRUE(head.Send("$H,270\r\n"));
    EXPECT_TRUE(head.WaitFor("$H,270\r\n", from, kBoundMs)) << head.text().substr(from);

    from = head.size();
    ASSERT_TRUE(head.Send("$GA\r\n"));
    ASSERT_TRUE(head.WaitFor("$GD\r\n", from, kBoundMs)) << head.text().substr(from);
    EXPECT_TRUE(WholeState(head.text(), from)) << head.text().substr(from);

    // Silence: the state again, without "$GD", once a second (two of them).
    from = head.size();
    ASSERT_TRUE(head.WaitFor("$D,", from, kBoundMs));
    const size_t first = head.text().find("$FDE\r\n", from);
    ASSERT_NE(first, std::string::npos) << head.text().substr(from);
    ASSERT_TRUE(head.WaitFor("$FDE\r\n", first + 1, kBoundMs)) << head.text().substr(from);
    EXPECT_TRUE(WholeState(head.text(), from)) << head.text().substr(from);
    EXPECT_EQ(head.Count("$GD", from), 0u) << head.text().substr(from);

    // The bug in the settings record: an orderly end saves what changed.
    c.Signal(SIGINT);
    EXPECT_TRUE(c.Wait(60000));
    const std::string nv1 = root.Path("qxsnvram1"), nv2 = root.Path("qxsnvram2");
    const std::string& newest = std::atoi(Field(nv1, "writeCount", root).c_str()) >
                                        std::atoi(Field(nv2, "writeCount", root).c_str())
                                    ? nv1
                                    : nv2;
    EXPECT_EQ(Field(newest, "hdgBug", root), "270") << newest;
}

TEST(CockpitControlHead, StandInSendsItsScriptAndPrintsTheAnswers) {
    const std::string bin = kTools + "qxcu_head";
    if (access(bin.c_str(), X_OK) != 0) GTEST_SKIP() << "tools/qxcu_head is not built";
    TempRoot root;
    const std::string script = root.Path("head.txt");
    ASSERT_TRUE(WriteFile(script, "# a comment\n$H,270\n\nwait 50\n$GA\n"));
    const std::string out = root.Path("head.out");
    Child head;
    ASSERT_TRUE(head.Start({bin, "--root=" + root.root(), "--port=3", script, "--gap=50", "--exit", "--drain=2000",
                            "--noise", "--bytewise=2"}, {},
                           root.home(), false, out));
    ASSERT_TRUE(WaitForText(out, "waiting for the port", 30000)) << ReadFile(out);
    // The program's side: the port opened and set raw.
    const int fd = open(root.Path("/dev/ttyS0").c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    termios t{};
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    cfmakeraw(&t);
    ASSERT_EQ(tcsetattr(fd, TCSANOW, &t), 0);
    HeadLine program(fd);
    ASSERT_TRUE(program.WaitFor("$GA\r\n", 0, 30000)) << program.text();
    EXPECT_EQ(program.text(), "x~\r$H,270\r\nx~\r$GA\r\n");
    ASSERT_TRUE(program.Send("$H,270\r\n$GD\r\n"));
    EXPECT_TRUE(WaitForText(out, "< $GD\n", 30000)) << ReadFile(out);
    EXPECT_TRUE(head.Wait(30000));
    close(fd);
    size_t failed = 0;
    EXPECT_TRUE(cockpitrun::InOrder(ReadFile(out), {"> $H,270\n", "> $GA\n", "< $H,270\n", "< $GD\n", "qxcu_head: done\n"},
                                    &failed))
        << failed << "\n"
        << ReadFile(out);
}
