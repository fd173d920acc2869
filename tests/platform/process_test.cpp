#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <string>

#include "platform/paths.h"
#include "platform/process.h"
#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"

using cockpitrun::Child;
using cockpitrun::WaitForText;
using testsupport::TempRoot;

namespace {
// The fixture program runs under the XM server's process name.
constexpr const char* kServer = "satwxd.QXE";

bool Running(const Child& c, int timeoutMs) {
    return WaitForText("/proc/" + std::to_string(c.pid()) + "/stat", std::string("(") + kServer + ")", timeoutMs);
}
}  // namespace

// Two sandboxes on one PC: the server working in another root's home is not
// this root's. Neither a start's stop of stale servers nor the supervision's
// look-up may touch it; a server in this root's home is found and stopped. The
// board's root ("/") owns every process.
TEST(Processes, AServerOfAnotherRootIsNeitherFoundNorStopped) {
    cockpitrun::ProcessTestLock lock;  // cockpit of older builds stops every server of the name
    TempRoot root;
    const std::string otherHome = root.root() + "/other/home/root";
    std::filesystem::create_directories(otherHome);
    Child theirs;
    ASSERT_TRUE(theirs.Start({COCKPIT_STALE_SERVER_BIN, "60"}, {}, otherHome));
    ASSERT_TRUE(Running(theirs, 60000));

    EXPECT_EQ(FindProcess(kServer), 0);
    EXPECT_EQ(StopProcessByName(kServer, kStopLimits, nullptr), 1);
    EXPECT_TRUE(ProcessAlive(theirs.pid())) << "another root's server was stopped";

    Child ours;
    ASSERT_TRUE(ours.Start({COCKPIT_STALE_SERVER_BIN, "60"}, {}, root.home()));
    ASSERT_TRUE(Running(ours, 60000));
    EXPECT_EQ(FindProcess(kServer), ours.pid());
    EXPECT_EQ(StopProcessByName(kServer, kStopLimits, nullptr), 1);
    ASSERT_TRUE(ours.Wait(30000));
    EXPECT_EQ(ours.TermSignal(), SIGTERM);
    EXPECT_TRUE(ProcessAlive(theirs.pid()));

    // The board's root: any process of the name (other tests' may run too).
    PlatformSetRoot("/");
    EXPECT_NE(FindProcess(kServer), 0);
    PlatformSetRoot(root.root().c_str());
}
