// End to end: cockpit in set-up mode with the ARINC adapter emulator on port 3
// and a software file on the card, made by objcopy from bytes of our own. By
// keys: the set-up mode, the admin page, its item 21 (the files menu), "3.
// Upgrade ARINC software", START. The emulator's boot loader answers, takes
// the whole file record by record and ends the load; the display restarts the
// adapter, which reports its new version.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "core/syslog.h"
#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"

using cockpitrun::Child;
using cockpitrun::HeadlessEnv;
using cockpitrun::ProcessTestLock;
using cockpitrun::WaitForPath;
using cockpitrun::WaitForText;
using testsupport::ReadFile;
using testsupport::TempRoot;
using testsupport::WriteFile;

namespace {

const std::string kSimBin = std::string(COCKPIT_BUILD_DIR) + "/tools/iop_sim";
const std::string kNvramBin = std::string(COCKPIT_BUILD_DIR) + "/tools/nvram_tool";
const std::string kEmuBin = std::string(COCKPIT_BUILD_DIR) + "/tools/nav_emu";
const std::string kObjcopy = "/usr/bin/objcopy";

std::string Keys() {
    std::string k =
        "waitlog PAGE: InitScreenConfig(40)\n"
        "down 3\n"
        "down 5\n"
        "waitlog INFO: Going to Calibration\n"
        "up 3\n"
        "up 5\n"
        "waitlog Entering Calibration\n"
        "wait 0.5\n"
        "press 4 0.3\n";  // SELECT on item 1: the admin page
    for (int i = 1; i < 21; ++i) k += "press 2 0.3\n";  // NEXT to item 21
    k += "press 4 0.3\n"   // the files menu
         "wait 0.5\n"
         "press 2 0.3\n"   // "2. List SD Files"
         "press 2 0.3\n"   // "3. Upgrade ARINC software"
         "press 4 0.3\n"   // its page
         "waitlog ARINC UPGRADE: port:3\n"
         "wait 0.5\n"
         "press 3 0.3\n";  // START
    return k;
}

}  // namespace

TEST(CockpitArincUpgrade, TheFilesMenuLoadsTheAdaptersSoftwareThroughItsBootLoader) {
    for (const std::string& bin : {kSimBin, kNvramBin, kEmuBin, kObjcopy})
        if (!testsupport::Exists(bin)) GTEST_SKIP() << bin << " is not there";
    ProcessTestLock lock;
    TempRoot root;
    ::mkdir(root.Path("cfg").c_str(), 0755);
    ASSERT_TRUE(WriteFile(root.Path("cfg/SYSTEM.QXD"), "SERIAL3_FUNC, 5\n"));
    ASSERT_TRUE(WriteFile(root.Path("keys.txt"), Keys()));
    const std::string nv = root.Path("qxsnvram1") + " " + root.Path("qxsnvram2");
    ASSERT_EQ(std::system((kNvramBin + " init " + nv + " >/dev/null").c_str()), 0);
    ASSERT_EQ(std::system((kNvramBin + " set " + nv + " adminUser=1 >/dev/null").c_str()), 0);
    // The card, and on it 4 KB of our own bytes as Intel HEX.
    std::error_code ec;
    std::filesystem::create_directories(root.Path("/sys/block/mmcblk0"), ec);
    std::filesystem::create_directories(root.Path("/media/card"), ec);
    ASSERT_FALSE(ec) << ec.message();
    std::string image(4096, '\0');
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    ASSERT_TRUE(WriteFile(root.Path("image.bin"), image));
    const std::string hex = root.Path("/media/card/ARINC.HEX");
    ASSERT_EQ(testsupport::RunProcess({kObjcopy, "-I", "binary", "-O", "ihex", root.Path("image.bin"), hex}, {},
                                      root.home(), 30000)
                  .exitCode,
              0);
    const std::string text = ReadFile(hex);
    ASSERT_GT(text.size(), image.size());

    const std::string emuOut = root.Path("nav_emu.txt");
    Child emu;
    ASSERT_TRUE(emu.Start({kEmuBin, "--device=arinc", "--root=" + root.root(), "--port=3", "--from=47.45,-122.31",
                           "--to=46.97,-122.90", "--speed=120", "--version=V1.23", "--new-version=V2.00", "--quiet"},
                          {}, root.home(), false, emuOut));
    Child sim;
    ASSERT_TRUE(sim.Start({kSimBin, "--root=" + root.root(), "--script=" + root.Path("keys.txt"), "--quiet"}, {},
                          root.home()));
    ASSERT_TRUE(WaitForPath(root.Path("/dev/qx4spi1.0"), 60000));
    Child c;
    ASSERT_TRUE(c.Start({COCKPIT_BIN, "--root=" + root.root(), "0"}, HeadlessEnv(), root.home()));
    const std::string log = root.Path(kSysLogPath);
    ASSERT_TRUE(WaitForText(log, "Starting Transfer\n", 240000)) << ReadFile(log) << ReadFile(emuOut);
    ASSERT_TRUE(WaitForText(emuOut, "boot: end record", 120000)) << ReadFile(emuOut) << ReadFile(log);
    ASSERT_TRUE(WaitForText(emuOut, "boot: restart with the new software", 60000)) << ReadFile(emuOut);
    const std::string logText = ReadFile(log);
    EXPECT_NE(logText.find("ARINC UPGRADE: port:3, src:"), std::string::npos) << logText;
    EXPECT_NE(logText.find("ARINC.HEX file, " + std::to_string(text.size()) + " bytes.\n"), std::string::npos)
        << logText;
    EXPECT_EQ(logText.find("rejected"), std::string::npos) << logText;
    const std::string emuText = ReadFile(emuOut);
    EXPECT_NE(emuText.find("boot: boot loader B1"), std::string::npos) << emuText;
    EXPECT_EQ(emuText.find("stopped"), std::string::npos) << emuText;

    c.Signal(SIGINT);
    EXPECT_TRUE(c.Wait(60000));
    sim.Signal(SIGTERM);
    sim.Wait(10000);
    emu.Signal(SIGTERM);
    EXPECT_TRUE(emu.Wait(10000));
}
