// The command-runner stand-in (tools/cmd_runner) as a process on loopback:
// what it runs, and the ERROR reply for everything else.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/cockpit_run.h"
#include "tests/support/fake_runner.h"
#include "tests/support/test_support.h"

using testsupport::TempRoot;

namespace {

// Starts the built runner as a child process with a temporary directory as its root, sends it one
// command line per TCP connection and judges the text that comes back. SetUp skips the test when
// the binary is absent; otherwise it picks a port, starts the process and puts one playable file
// in place. Ask may run before the process is listening, so it tries again until a connection
// succeeds.
const std::string kRunnerBin = std::string(COCKPIT_BUILD_DIR) + "/tools/cmd_runner";

class CmdRunnerTool : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::Exists(kRunnerBin)) GTEST_SKIP() << "tools/cmd_runner is not built";
        port_ = testsupport::FreeLoopbackPort(SOCK_STREAM);
        // Ask connects to port_, so the offset is that port less the base 31020: port 40000 gives
        // 8980, and a lower port gives a negative offset.
        const std::string offset = "COCKPIT_PORT_OFFSET=" + std::to_string(static_cast<int>(port_) - 31020);
        ASSERT_TRUE(runner_.Start({kRunnerBin, "--root=" + root_.root(), "--no-sound"}, {offset}, root_.home()));
        ASSERT_TRUE(testsupport::WriteFile(root_.Path("BEEP.QSW"), "RIFF"));
    }
    // One connection: the line sent, every reply line until the runner closes.
    std::string Ask(const std::string& line) {
        // 200 tries 50 ms apart allow about ten seconds. Each try takes a new socket, because one
        // whose connect failed can't be relied on for another.
        for (int attempt = 0; attempt < 200; ++attempt) {
            int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(port_);
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                close(fd);
                usleep(50000);  // the runner is still starting
                continue;
            }
            // MSG_NOSIGNAL keeps an early close by the runner from ending the whole test program
            // with SIGPIPE.
            send(fd, line.data(), line.size(), MSG_NOSIGNAL);
            std::string reply;
            char buf[256];
            while (testsupport::WaitReadable(fd, 10000)) {
                ssize_t n = recv(fd, buf, sizeof buf, 0);
                if (n <= 0) break;
                reply.append(buf, static_cast<size_t>(n));
            }
            close(fd);
            return reply;
        }
        return "no connection";
    }
    TempRoot root_;
    uint16_t port_ = 0;
    cockpitrun::Child runner_;
};

TEST_F(CmdRunnerTool, PlaysOnlySoundFilesUnderTheRoot) {
    const std::string played = Ask("QXEXEC 7 /bin/nice nice aplay -q /home/root/BEEP.QSW\n");
    EXPECT_EQ(played.rfind("QXEXEC PID ", 0), 0u) << played;
    EXPECT_NE(played.find("\nQXEXEC EXIT\n"), std::string::npos) << played;
    const std::string mixer = Ask("QXEXEC 7 /bin/amixer amixer -c0 set Master 80%\n");
    EXPECT_EQ(mixer.rfind("QXEXEC PID ", 0), 0u) << mixer;

    // The link's name lies under the root but its target does not, so a check of the name alone
    // would let it through.
    ASSERT_EQ(symlink("/etc/passwd", root_.Path("LINK.QSW").c_str()), 0);
    const std::vector<std::string> refused = {
        "QXEXEC 7 rm -rf /tmp/x\n",
        "QXEXEC 7 aplay -q /home/root/NONE.QSW\n",
        "QXEXEC 7 aplay -q /home/root/../../../etc/passwd\n",
        "QXEXEC 7 aplay -q /home/root/LINK.QSW\n",
        "QXEXEC 7 aplay -q /home/root/BEEP.QSW; rm -rf /tmp/x\n",
        "QXEXEC 7 aplay -q " + std::string(200, 'A') + "\n",
        "hello\n",
    };
    for (const std::string& line : refused) {
        const std::string reply = Ask(line);
        EXPECT_EQ(reply.rfind("QXEXEC ERROR ", 0), 0u) << line << " -> " << reply;
        // An error reply must not mention a process either, which would mean that something was
        // started before the refusal.
        EXPECT_EQ(reply.find("PID"), std::string::npos) << line;
    }
}

}  // namespace
