// A firmware load keyed in the set-up mode: cockpit with the VP-X on port 3,
// tools/vpx_box on the port's pty with a boot-loader unlock value, and a HEX
// file made by objcopy from bytes of our own on the card. Item 36, the system
// page, "4. Update Software", START: the load completes, the emulator's flash
// holds exactly the binary (erased beyond it), and RETURN puts the port back
// to 57600 bps.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"

using cockpitrun::Child;
using cockpitrun::HeadlessEnv;
using cockpitrun::ProcessTestLock;
using cockpitrun::WaitForPath;
using cockpitrun::WaitForText;
using testsupport::Exists;
using testsupport::LogText;
using testsupport::ReadFile;
using testsupport::TempRoot;
using testsupport::WriteFile;

namespace {

const std::string kSimBin = std::string(COCKPIT_BUILD_DIR) + "/tools/iop_sim";
const std::string kNvramBin = std::string(COCKPIT_BUILD_DIR) + "/tools/nvram_tool";
const std::string kBoxBin = std::string(COCKPIT_BUILD_DIR) + "/tools/vpx_box";
constexpr int kBoundMs = 240000;
constexpr size_t kImageSize = 6001;  // an odd last chunk
const char* const kUnlock = "5A3C0F01";  // the tests' stand-in, not the controller's value

// The keys: the set-up mode, item 36 (PREV from item 1), the VP-X menu's
// system page, its fourth item, START there and START on the load page.
const char* const kKeys =
    "waitlog PAGE: InitScreenConfig(40)\n"
    "down 3\n"
    "down 5\n"
    "waitlog INFO: Going to Calibration\n"
    "up 3\n"
    "up 5\n"
    "waitlog Entering Calibration\n"
    "wait 0.5\n"
    "press 3 0.3\n"  // item 36
    "press 4 0.3\n"  // SELECT: the VP-X menu
    "waitlog INFO: VPX ONLINE @\n"
    "wait 3\n"       // the menu's start once the link is up
    "press 2 0.3\n"  // NEXT: the system page's item
    "press 4 0.3\n"  // open it
    "wait 1\n"
    "press 2 0.3\n"
    "press 2 0.3\n"
    "press 2 0.3\n"  // "4. Update Software"
    "press 4 0.3\n"  // START: the load page
    "wait 1\n"
    "press 3 0.3\n"  // START the load
    "waitlog INFO: VPX Software Load Complete\n"
    "wait 1\n"
    "press 1 0.3\n"  // RETURN
    "waitlog INFO: VPX Changing baud rate for normal operation\n";

}  // namespace

TEST(CockpitVpxLoad, AFullLoadKeyedInTheSetupModeWritesTheBinaryToTheFlash) {
    for (const std::string& bin : {kSimBin, kNvramBin, kBoxBin})
        if (!Exists(bin)) GTEST_SKIP() << bin << " is not built";
    if (access("/usr/bin/objcopy", X_OK) != 0) GTEST_SKIP() << "objcopy is not installed";
    ProcessTestLock lock;
    TempRoot root;
    ASSERT_EQ(mkdir(root.Path("cfg").c_str(), 0755), 0);
    ASSERT_TRUE(WriteFile(root.Path("cfg/SYSTEM.QXD"), "VPX_INSTALLED, 1\nSERIAL3_FUNC, 23\n"));
    ASSERT_TRUE(WriteFile(root.Path("cfg/QXSVPX.QXC"), std::string("SYSTEM.BOOT_UNLOCK, ") + kUnlock + "\n"));
    const std::string nv = root.Path("qxsnvram1") + " " + root.Path("qxsnvram2");
    ASSERT_EQ(std::system((kNvramBin + " init " + nv + " >/dev/null").c_str()), 0);

    std::string binary(kImageSize, '\0');
    for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>((i * 131 + 7) ^ (i >> 7));
    ASSERT_TRUE(WriteFile(root.Path("fw.bin"), binary));
    ASSERT_EQ(std::system(("mkdir -p " + root.Path("/media/card")).c_str()), 0);
    const std::string objcopy =
        "objcopy -I binary -O ihex " + root.Path("fw.bin") + " " + root.Path("/media/card/VPXHW01.HEX");
    ASSERT_EQ(std::system(objcopy.c_str()), 0);
    ASSERT_TRUE(WriteFile(root.Path("keys.txt"), kKeys));

    const std::string boxOut = root.Path("vpx_box.out"), flash = root.Path("flash.bin");
    Child box;
    ASSERT_TRUE(box.Start({kBoxBin, "--root=" + root.root(), "--port=3", std::string("--unlock=") + kUnlock,
                           "--flash=" + flash},
                          {}, root.home(), false, boxOut));
    ASSERT_TRUE(WaitForText(boxOut, "waiting for the port to be opened", kBoundMs)) << ReadFile(boxOut);
    Child sim;
    ASSERT_TRUE(sim.Start({kSimBin, "--root=" + root.root(), "--script=" + root.Path("keys.txt"), "--quiet"}, {},
                          root.home()));
    ASSERT_TRUE(WaitForPath(root.Path("/dev/qx4spi1.0"), 60000));
    Child c;
    ASSERT_TRUE(c.Start({COCKPIT_BIN, "--root=" + root.root(), "0"}, HeadlessEnv(), root.home()));

    const std::string log = root.Path("logs/SYSLOG.QLS");
    EXPECT_TRUE(WaitForText(boxOut, "vpx_box: boot loader at 115200 bps", kBoundMs)) << ReadFile(boxOut);
    EXPECT_TRUE(WaitForText(log, "INFO: VPX Software Load Complete", kBoundMs)) << LogText(root);
    EXPECT_TRUE(WaitForText(boxOut, "(image verified)", kBoundMs)) << ReadFile(boxOut);
    EXPECT_TRUE(WaitForText(log, "INFO: VPX Changing baud rate for normal operation", kBoundMs)) << LogText(root);
    EXPECT_TRUE(WaitForText(boxOut, "vpx_box: port back at 57600 bps", kBoundMs)) << ReadFile(boxOut);

    c.Signal(SIGINT);
    EXPECT_TRUE(c.Wait(60000));
    sim.Signal(SIGTERM);
    sim.Wait(10000);
    box.Signal(SIGTERM);
    EXPECT_TRUE(box.Wait(20000));

    const std::string image = ReadFile(flash);
    ASSERT_EQ(image.size(), 262144u);
    EXPECT_EQ(image.substr(0, binary.size()), binary);
    EXPECT_EQ(image.find_first_not_of('\xFF', binary.size()), std::string::npos);
    const std::string text = LogText(root);
    EXPECT_NE(text.find("INFO: VPX Writing 6000 bytes to FLASH"), std::string::npos) << text;
    EXPECT_EQ(text.find("ERROR: VPX"), std::string::npos) << text;
}
