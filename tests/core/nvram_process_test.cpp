// The settings record across real processes: the record tool, and cockpit
// starting twice in the same root.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "core/crc.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"

using testsupport::Exists;
using testsupport::ProcessResult;
using testsupport::ReadFile;
using testsupport::RunProcess;
using testsupport::TempRoot;
using testsupport::WriteFile;

namespace {

const std::string kTool = std::string(COCKPIT_BUILD_DIR) + "/tools/nvram_tool";

// Runs the tool in the root's home folder; its standard output goes to a file.
ProcessResult Tool(const TempRoot& root, std::vector<std::string> args, std::string* out = nullptr) {
    const std::string outPath = root.Path("tool.out");
    std::string cmd = "exec '" + kTool + "'";
    for (const std::string& a : args) cmd += " '" + a + "'";
    cmd += " > '" + outPath + "' 2>&1";
    ProcessResult r = RunProcess({"/bin/sh", "-c", cmd}, {}, root.home(), 60000);
    if (out != nullptr) *out = ReadFile(outPath);
    return r;
}

std::map<std::string, std::string> Fields(const std::string& show) {
    std::map<std::string, std::string> m;
    std::istringstream in(show);
    std::string line;
    while (std::getline(in, line)) {
        size_t eq = line.find(" = ");
        if (eq != std::string::npos) m[line.substr(0, eq)] = line.substr(eq + 3);
    }
    return m;
}

NVRAM_RECORD OnDisk(const std::string& path) {
    NVRAM_RECORD r{};
    std::string bytes = ReadFile(path);
    std::memcpy(&r, bytes.data(), std::min(bytes.size(), sizeof r));
    return r;
}

TEST(NVRamTool, ShowsSetsAndKeepsTheRecordValid) {
    ASSERT_TRUE(Exists(kTool)) << kTool;
    TempRoot root;
    std::string out;
    ASSERT_EQ(Tool(root, {"init", "qxsnvram1", "qxsnvram2"}).exitCode, 0);
    ASSERT_EQ(Tool(root, {"show", "qxsnvram1"}, &out).exitCode, 0);
    auto f = Fields(out);
    EXPECT_EQ(f["masterVolume"], "80");
    EXPECT_EQ(f["screenEnable"], "766");
    EXPECT_EQ(f["apGains[19]"], "500");
    EXPECT_EQ(f["knobFuncMask[1]"], "4294967295");
    EXPECT_EQ(f["systemMode"], "0");
    EXPECT_NE(out.find("crc check = good"), std::string::npos) << out;

    ASSERT_EQ(Tool(root, {"set", "qxsnvram1", "qxsnvram2", "systemMode=3", "timeZone=-5", "lastLatitude=45.5",
                          "galsRem=12.25", "screenEnable=0x1FE"})
                  .exitCode,
              0);
    for (const char* p : {"qxsnvram1", "qxsnvram2"}) {
        NVRAM_RECORD r = OnDisk(root.Path(p));
        EXPECT_EQ(+r.systemMode, 3) << p;
        EXPECT_EQ(+r.timeZone, -5) << p;
        EXPECT_FLOAT_EQ(+r.lastLatitude, 45.5f) << p;
        EXPECT_DOUBLE_EQ(+r.galsRem, 12.25) << p;
        EXPECT_EQ(+r.screenEnable, 0x1FEu) << p;
        EXPECT_EQ(+r.crc, CalcCrc32(&r, 969)) << p;
    }
    ASSERT_EQ(Tool(root, {"get", "qxsnvram2", "systemMode"}, &out).exitCode, 0);
    EXPECT_EQ(out, "3\n");

    // Refusals change nothing.
    const std::string before = ReadFile(root.Path("qxsnvram1"));
    for (auto args : std::vector<std::vector<std::string>>{
             {"set", "qxsnvram1", "systemMode=256"},
             {"set", "qxsnvram1", "noSuchField=1"},
             {"set", "qxsnvram1", "masterVolume=12abc"},
             {"set", "qxsnvram1", "masterVolume=7", "crc=x"},
             {"get", "qxsnvram1", "noSuchField"}}) {
        EXPECT_NE(Tool(root, args, &out).exitCode, 0) << args[2];
    }
    EXPECT_EQ(ReadFile(root.Path("qxsnvram1")), before);
    ASSERT_TRUE(WriteFile(root.Path("short"), "abc"));
    EXPECT_NE(Tool(root, {"show", "short"}, &out).exitCode, 0);
    EXPECT_NE(out.find("3 bytes"), std::string::npos) << out;
    // A damaged record is shown as such.
    std::string bytes = before;
    bytes[100] ^= 1;
    ASSERT_TRUE(WriteFile(root.Path("damaged"), bytes));
    ASSERT_EQ(Tool(root, {"show", "damaged"}, &out).exitCode, 0);
    EXPECT_NE(out.find("crc check = BAD"), std::string::npos);
}

// The record made at the first start is the one the next start reads.
TEST(NVRamTool, SettingsSurviveARestartOfCockpit) {
    cockpitrun::ProcessTestLock lock;  // cockpit stops the stand-in servers of other tests
    ASSERT_TRUE(Exists(kTool)) << kTool;
    TempRoot root;
    // The program ends by itself after a few frames (as on Ctrl-C).
    const std::vector<std::string> env = {"EGL_PLATFORM=surfaceless", "COCKPIT_EXIT_AFTER_FRAMES=3"};
    ProcessResult first = RunProcess({COCKPIT_BIN, "--root=" + root.root(), "1"}, env, root.home(), 60000);
    ASSERT_FALSE(first.timedOut);
    const std::string log1 = testsupport::LogText(root);
    EXPECT_NE(log1.find("INFO: ReadNVRam() no settings yet, defaults used\n"), std::string::npos) << log1;
    EXPECT_EQ(log1.find("Bad CRCs"), std::string::npos) << log1;
    EXPECT_EQ(log1.find("TFS LOAD ERROR: ./cfg/NVRAM.QXD"), std::string::npos) << log1;
    ASSERT_TRUE(Exists(root.Path("qxsnvram1")));
    ASSERT_TRUE(Exists(root.Path("qxsnvram2")));
    // A fresh unit is lit and audible, its defaults pass the checks, its
    // rebuilt record is of the current version (no upgrade step runs, yet it
    // has the values those steps give: slip sensitivity 1, and the serial
    // number of a unit without old monitor settings).
    EXPECT_NE(log1.find("NVRAM Version: V8.08.35\n"), std::string::npos) << log1;
    EXPECT_EQ(log1.find("Upgrading"), std::string::npos) << log1;
    EXPECT_EQ(log1.find("ReadNV:"), std::string::npos) << log1;
    const NVRAM_RECORD fresh = OnDisk(root.Path("qxsnvram2"));
    EXPECT_EQ(+fresh.dimLevel, 1000);
    EXPECT_EQ(+fresh.masterVolume, 80);
    EXPECT_EQ(+fresh.serialNum, 61000u);
    EXPECT_EQ(+fresh.slipSens, 1);
    EXPECT_EQ(+fresh.majorRel, 8);
    EXPECT_EQ(+fresh.minorRel, 8);
    EXPECT_EQ(+fresh.bugFix, 35);
    EXPECT_EQ(+fresh.apGains[ApGainIndex(4, 3)], 500);  // the autopilot's own defaults
    EXPECT_EQ(+fresh.apInitDone, 1);

    // Change settings the way the run script does, then start again.
    ASSERT_EQ(Tool(root, {"set", "qxsnvram1", "qxsnvram2", "systemMode=3", "masterVolume=55"}).exitCode, 0);
    ProcessResult second = RunProcess({COCKPIT_BIN, "--root=" + root.root(), "1"}, env, root.home(), 60000);
    ASSERT_FALSE(second.timedOut);
    const std::string log2 = testsupport::LogText(root).substr(log1.size());
    EXPECT_EQ(log2.find("Bad CRCs"), std::string::npos) << log2;
    // Saved by the recovery and with the autopilot's start-up check (the
    // vertical-speed bug raised to 120, the altitude-hold range replaced); one
    // start with missing copies.
    EXPECT_NE(log2.find("INFO: Reading NVRAM_0 writes:4, errors:1\n"), std::string::npos) << log2;
    EXPECT_NE(log2.find("INFO: System Mode GPS INSTRUMENTS\n"), std::string::npos) << log2;
    EXPECT_EQ(+OnDisk(root.Path("qxsnvram1")).masterVolume, 55);
}

}  // namespace
