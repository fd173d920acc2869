// The VP-X controller as a process: cockpit with port 3 set up for the VP-X
// and tools/vpx_box on the port's pty, commanded through a FIFO. The link
// comes online, a faulted output raises its named alert, a burst of frames
// with bad check bytes is logged at most nine times while the good frames keep
// the link, silence takes it offline and talk brings it back. With two
// displays, the one without the wire shows the same alert through item 24.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/vpx_emulator.h"
#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"

using cockpitrun::ProcessTestLock;
using cockpitrun::WaitForText;
using testsupport::Count;
using testsupport::Exists;
using testsupport::LogText;
using testsupport::ReadFile;
using vpxrun::Box;
using vpxrun::Display;
using vpxrun::kBoundMs;
using vpxrun::kBoxBin;
using vpxrun::kNvramBin;
using vpxrun::kSimBin;

TEST(CockpitVpx, AlertsCheckFailuresAndSilenceWithTheEmulator) {
    for (const std::string& bin : {kSimBin, kNvramBin, kBoxBin})
        if (!Exists(bin)) GTEST_SKIP() << bin << " is not built";
    ProcessTestLock lock;
    const int offset = cockpitrun::FreeLinkOffset(53);
    ASSERT_GT(offset, 0) << "no free port offset";
    Display d(175, 176, true);
    Box box;
    ASSERT_TRUE(box.Start(d.root)) << ReadFile(box.out);
    ASSERT_TRUE(d.Start({"COCKPIT_PORT_OFFSET=" + std::to_string(offset)}));
    const std::string log = d.log();
    ASSERT_TRUE(WaitForText(log, "INFO: Serial Port:3, 57600 bps", kBoundMs)) << LogText(d.root);
    ASSERT_TRUE(WaitForText(box.out, "vpx_box: rx 10/01", kBoundMs)) << ReadFile(box.out);
    ASSERT_TRUE(WaitForText(log, "INFO: VPX ONLINE @", kBoundMs)) << LogText(d.root);
    // The query cycle and the EFIS data reach the controller.
    EXPECT_TRUE(WaitForText(box.out, "vpx_box: rx 11/05", kBoundMs)) << ReadFile(box.out);
    EXPECT_TRUE(WaitForText(box.out, "vpx_box: rx 15/00 dest 64 len 13", kBoundMs)) << ReadFile(box.out);
    ASSERT_TRUE(box.WaitForCycle()) << ReadFile(box.out);

    box.Command("fault 9 8");
    EXPECT_TRUE(WaitForText(log, "ALERT: VP-X AVIONICS -- Playing", kBoundMs)) << LogText(d.root);

    box.Command("unknown");
    EXPECT_TRUE(WaitForText(log, "Unknown packet type. Major: 0x16", kBoundMs)) << LogText(d.root);
    // 30 frames with a bad check byte (a few seconds of the controller's
    // traffic); the good frames around them keep the link online.
    box.Command("bad-check 30");
    EXPECT_TRUE(WaitForText(log, "WARNING: VPX_CheckCrc crc Fail", kBoundMs)) << LogText(d.root);
    EXPECT_TRUE(WaitForText(box.out, "command: bad-check 30", kBoundMs));

    box.Command("silence 8");
    EXPECT_TRUE(WaitForText(log, "WARNING: VPX OFFLINE @", kBoundMs)) << LogText(d.root);
    const auto online = [&] { return Count(ReadFile(log), "INFO: VPX ONLINE @") >= 2; };
    for (int i = 0; i < kBoundMs / 100 && !online(); ++i) usleep(100000);
    EXPECT_TRUE(online()) << LogText(d.root);

    d.Stop();
    box.Stop();
    const std::string text = LogText(d.root);
    EXPECT_GE(Count(text, "WARNING: VPX_CheckCrc"), 1u);
    EXPECT_LE(Count(text, "WARNING: VPX_CheckCrc") + Count(text, "INFO: VPX CRC Not Valid"), 18u) << text;
    EXPECT_LE(Count(text, "WARNING: VPX_CheckCrc"), 9u) << text;
    EXPECT_EQ(Count(text, "WARNING: VPX OFFLINE @"), 1u) << text;
}

TEST(CockpitVpx, BothDisplaysShowTheCircuitAlert) {
    for (const std::string& bin : {kSimBin, kNvramBin, kBoxBin})
        if (!Exists(bin)) GTEST_SKIP() << bin << " is not built";
    ProcessTestLock lock;
    const int offset = cockpitrun::FreeLinkOffset(59);
    ASSERT_GT(offset, 0) << "no free port offset";
    const std::vector<std::string> env = {"COCKPIT_PORT_OFFSET=" + std::to_string(offset)};
    Display d175(175, 176, true);
    Display d176(176, 175, false);
    Box box;
    ASSERT_TRUE(box.Start(d175.root)) << ReadFile(box.out);
    ASSERT_TRUE(d175.Start(env));
    ASSERT_TRUE(d176.Start(env));
    ASSERT_TRUE(WaitForText(d175.log(), "INFO: VPX ONLINE @", kBoundMs)) << LogText(d175.root);
    ASSERT_TRUE(WaitForText(d176.log(), "INFO: VPX ONLINE @", kBoundMs)) << LogText(d176.root);
    ASSERT_TRUE(box.WaitForCycle()) << ReadFile(box.out);
    box.Command("fault 9 8");
    EXPECT_TRUE(WaitForText(d175.log(), "ALERT: VP-X AVIONICS -- Playing", kBoundMs)) << LogText(d175.root);
    EXPECT_TRUE(WaitForText(d176.log(), "ALERT: VP-X AVIONICS -- Playing", kBoundMs)) << LogText(d176.root);
    // The second display's own queries reach the controller through the first.
    d176.Stop();
    d175.Stop();
    box.Stop();
    EXPECT_EQ(Count(LogText(d175.root), "not sent to the VP-X"), 0u) << LogText(d175.root);
}
