/*
 * Checks how the platform layer keeps the program inside a sandbox on a PC: paths move under a
 * chosen root, link addresses become loopback ones and setting the clock changes only the
 * process's own time. The first three tests call the platform functions directly and work on
 * process-wide state, which they put back before they end. The last two run the real program as a
 * child with a root given by option or by environment, then inspect the files it left.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "platform/host.h"
#include "platform/net.h"
#include "platform/paths.h"
#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"

using testsupport::Exists;
using testsupport::ListTree;
using testsupport::ReadFile;
using testsupport::RunProcess;
using testsupport::TempRoot;

TEST(PlatformPath, AbsolutePathsMoveUnderTheRootExceptProc) {
    PlatformSetRoot("/tmp/r");
    struct Case {
        const char* in;
        const char* out;
    };
    // "/procfoo" shows that /proc is matched as a whole path component and not as a bare prefix;
    // the last entry shows that a relative path stays as it is.
    const Case cases[] = {
        {"/home/root/heartbeat", "/tmp/r/home/root/heartbeat"},
        {"/media/card/SS010203.png", "/tmp/r/media/card/SS010203.png"},
        {"/dev/qx4spi1.0", "/tmp/r/dev/qx4spi1.0"},
        {"/proc/1/stat", "/proc/1/stat"},
        {"/procfoo", "/tmp/r/procfoo"},
        {"cfg/SYSTEM.QXD", "cfg/SYSTEM.QXD"},
    };
    char out[256];
    for (const Case& c : cases) EXPECT_STREQ(PlatformPath(c.in, out, sizeof out), c.out) << c.in;
    // The root "/" must not double the slash, and setting it here also drops "/tmp/r" for later
    // tests in this process.
    PlatformSetRoot("/");
    EXPECT_STREQ(PlatformPath("/media/card", out, sizeof out), "/media/card");
}

TEST(PlatformNet, LoopbackAddressingOnAPc) {
    char a[32];
    // The unit number becomes the last octet, here 175.
    EXPECT_STREQ(PlatformLinkAddress(175, a, sizeof a), "127.0.0.175");
    EXPECT_STREQ(PlatformWxBoxAddress(a, sizeof a), "127.0.0.70");
    EXPECT_STREQ(PlatformBroadcastAddress(), "127.255.255.255");
    EXPECT_EQ(PlatformPort(50000), 50000);
    EXPECT_STREQ(PlatformLocalHost(), "127.0.0.1");
    // A second display on the machine names its own local services' address;
    // only a loopback address is taken.
    for (const auto& [set, want] : {std::pair{"127.0.0.176", "127.0.0.176"}, std::pair{"192.168.0.176", "127.0.0.1"},
                                    std::pair{"nonsense", "127.0.0.1"}}) {
        // The variable changes between calls, so the address has to follow the environment each
        // time rather than keep its first answer.
        setenv("COCKPIT_LOCAL_HOST", set, 1);
        EXPECT_STREQ(PlatformLocalHost(), want) << set;
    }
    unsetenv("COCKPIT_LOCAL_HOST");
}

TEST(PlatformHost, ClockIsAnOffsetInsideTheProcess) {
    timeval want{1700000000, 0};
    ASSERT_EQ(PlatformSetSystemClock(want), 1);
    timeval got = PlatformGetTimeOfDay();
    EXPECT_NEAR(static_cast<double>(got.tv_sec), 1700000000.0, 5.0);
    timeval host{};
    gettimeofday(&host, nullptr);
    // The limit lies above the 1700000000 set earlier, so a call that had really changed the
    // machine's clock would fail here.
    EXPECT_GT(host.tv_sec, 1750000000);  // the machine's own clock is untouched
    // Handing back the host's time brings the process clock level with it again for later tests.
    PlatformSetSystemClock(host);
}

TEST(Cockpit, WritesNothingOutsideItsRoot) {
    cockpitrun::ProcessTestLock lock;  // cockpit stops the stand-in servers of other tests
    TempRoot outside;  // the working directory the program is started from
    std::string root = outside.root() + "/sandbox";
    // The program ends by itself after a few frames, as on Ctrl-C.
    auto r = RunProcess({COCKPIT_BIN, "--root=" + root, "1"}, {"COCKPIT_EXIT_AFTER_FRAMES=3"}, outside.home(), 60000);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.signal, SIGINT);
    // The root lies inside the temporary directory, so a stray file beside it shows up in this
    // listing. The rfind call with position 0 is a prefix test, and its slash keeps a name such as
    // "sandbox2" from passing.
    for (const auto& p : ListTree(outside.root())) {
        EXPECT_TRUE(p == "home" || p == "home/root" || p == "sandbox" || p.rfind("sandbox/", 0) == 0) << p;
    }
    EXPECT_TRUE(Exists(root + "/home/root/logs/SYSLOG.QLS"));
    EXPECT_NE(ReadFile(root + "/home/root/logs/SYSLOG.QLS").find("INFO: System Timer Value: "), std::string::npos);
}

TEST(Cockpit, RootFromTheEnvironment) {
    cockpitrun::ProcessTestLock lock;  // cockpit stops the stand-in servers of other tests
    TempRoot outside;
    std::string root = outside.root() + "/envroot";
    // No --root option is given, so the environment alone decides where the log lands.
    auto r = RunProcess({COCKPIT_BIN, "1"}, {"COCKPIT_ROOT=" + root, "COCKPIT_EXIT_AFTER_FRAMES=3"}, outside.home(),
                        60000);
    EXPECT_EQ(r.signal, SIGINT);
    EXPECT_TRUE(Exists(root + "/home/root/logs/SYSLOG.QLS"));
}
