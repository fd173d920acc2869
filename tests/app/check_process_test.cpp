// End to end: cockpit with the example aircraft files that run.sh installs
// and the simulated I/O processor. From a flight page, CHECK, MAINT., NEXT,
// ADMIN, UPDATE and YES sign the second maintenance item off: MAINT.QXD is
// rewritten with today's date and the unit's tach time for that item alone.
// Back on ADMIN, CALIBRATION held opens the set-up mode. Each key is sent once
// the saved frame shows the previous one taken.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "core/syslog.h"
#include "tests/support/cockpit_run.h"
#include "tests/support/saved_frame.h"
#include "tests/support/test_support.h"

using cockpitrun::Child;
using cockpitrun::HeadlessEnv;
using cockpitrun::ProcessTestLock;
using cockpitrun::WaitForText;
using savedframe::Frame;
using savedframe::NextShot;
using savedframe::ShotWhere;
using testsupport::ReadFile;
using testsupport::TempRoot;

namespace {

const std::string kSimBin = std::string(COCKPIT_BUILD_DIR) + "/tools/iop_sim";
const std::string kNvramBin = std::string(COCKPIT_BUILD_DIR) + "/tools/nvram_tool";
const std::string kPicBin = std::string(COCKPIT_BUILD_DIR) + "/tools/aircraft_pic";

// The root as run.sh prepares it: the example files in cfg/, the aircraft
// picture drawn by its tool, the file-system version in /etc.
bool InstallExampleFiles(const TempRoot& root) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(root.Path("cfg"), ec);
    fs::create_directories(root.Path("/etc"), ec);
    for (const auto& entry : fs::directory_iterator(std::string(COCKPIT_SOURCE_DIR) + "/tools/cfg", ec)) {
        if (!entry.is_regular_file()) continue;  // the defaults archive's types
        const std::string name = entry.path().filename().string();
        const std::string to = name == "fsversion" ? root.Path("/etc/fsversion") : root.Path("cfg/" + name);
        if (!fs::copy_file(entry.path(), to, ec)) return false;
    }
    return !ec &&
           testsupport::RunProcess({kPicBin, root.Path("cfg/AIRCRAFT.QXB")}, {}, root.home(), 30000).exitCode == 0;
}

// The value of the key in the item'th block of a cfg file (blocks end at NEXTLINE).
std::string ItemValue(const std::string& text, int item, const std::string& key) {
    int block = 0;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.rfind("NEXTLINE", 0) == 0)
            ++block;
        else if (block == item && line.rfind(key + ", ", 0) == 0)
            return line.substr(key.size() + 2);
    }
    return "";
}

std::string UtcDate(std::time_t t) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[40];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900);
    return text;
}

}  // namespace

TEST(CockpitCheck, MaintenanceSignOffIsWrittenAndCalibrationHeldOpensTheSetupMode) {
    for (const std::string& bin : {kSimBin, kNvramBin, kPicBin})
        if (!testsupport::Exists(bin)) GTEST_SKIP() << bin << " is not built";
    ProcessTestLock lock;
    TempRoot root;
    ASSERT_TRUE(InstallExampleFiles(root));
    const std::string original = ReadFile(root.Path("cfg/MAINT.QXD"));
    ASSERT_EQ(ItemValue(original, 1, "DESC"), "Annual inspection");
    const std::string nv = root.Path("qxsnvram1") + " " + root.Path("qxsnvram2");
    ASSERT_EQ(std::system((kNvramBin + " init " + nv + " >/dev/null").c_str()), 0);
    ASSERT_EQ(std::system((kNvramBin + " set " + nv + " screenConfig=3 tachTime=123.45 >/dev/null").c_str()), 0);

    Child sim;
    ASSERT_TRUE(sim.Start({kSimBin, "--root=" + root.root(), "--quiet"}, {}, root.home()));
    ASSERT_TRUE(cockpitrun::WaitForPath(root.Path("/dev/qx4spi1.0"), 60000));
    Child c;
    ASSERT_TRUE(c.Start({COCKPIT_BIN, "--root=" + root.root(), "1"}, HeadlessEnv({"COCKPIT_SCREENSHOT_SECONDS=1"}),
                        root.home()));
    const std::string log = root.Path(kSysLogPath);
    const std::string shot = root.Path("/home/root/screenshots/latest.png");
    ASSERT_TRUE(WaitForText(log, "PAGE: InitScreenConfig(3)", 120000)) << ReadFile(log);
    timespec seen{};
    Frame frame;
    ASSERT_TRUE(NextShot(shot, &seen, &frame)) << ReadFile(log);
    ASSERT_TRUE(NextShot(shot, &seen, &frame));

    const auto send = [&](const std::string& command) {
        return testsupport::RunProcess({kSimBin, "--root=" + root.root(), "--send", command}, {}, root.home(), 20000)
                   .exitCode == 0;
    };
    // A key whose effect is a new softkey bar.
    const auto menuKey = [&](const std::string& command) {
        const std::vector<int> before = frame.Bar();
        return send(command) && ShotWhere(shot, &seen, &frame, [&](const Frame& f) { return f.Bar() != before; });
    };
    ASSERT_TRUE(menuKey("press 5 0.6")) << "CHECK\n" << ReadFile(log);
    ASSERT_TRUE(menuKey("press 2 0.6")) << "MAINT.\n" << ReadFile(log);
    // NEXT moves the selection bar over the item rows; the bar stays.
    const Frame list = frame;
    ASSERT_TRUE(send("press 5 0.6"));
    ASSERT_TRUE(ShotWhere(shot, &seen, &frame, [&](const Frame& f) { return f.Differing(list, 0, 0, 640, 460) > 200; }))
        << "NEXT";
    ASSERT_TRUE(menuKey("press 3 0.6")) << "ADMIN";
    ASSERT_TRUE(menuKey("press 5 0.6")) << "UPDATE";
    const std::time_t before = std::time(nullptr);
    ASSERT_TRUE(menuKey("press 3 0.6")) << "YES";
    ASSERT_TRUE(WaitForText(log, "INFO: Writing 24 lines into cfg/MAINT.QXD", 60000)) << ReadFile(log);
    const std::time_t after = std::time(nullptr);

    const std::string written = ReadFile(root.Path("cfg/MAINT.QXD"));
    const std::string date = ItemValue(written, 1, "LASTDATE");
    EXPECT_TRUE(date == UtcDate(before) || date == UtcDate(after)) << written;
    EXPECT_EQ(ItemValue(written, 1, "LASTTACH"), "123.45") << written;
    for (int item : {0, 2, 3})
        for (const char* key : {"DESC", "LASTDATE", "LASTTACH", "INTERVAL", "UNITS"})
            EXPECT_EQ(ItemValue(written, item, key), ItemValue(original, item, key)) << item << " " << key;
    EXPECT_EQ(ItemValue(written, 1, "INTERVAL"), "365");

    // ADMIN again, and CALIBRATION (key 4 there) held.
    ASSERT_TRUE(menuKey("press 3 0.6")) << "ADMIN";
    ASSERT_TRUE(send("hold 4 1.5"));
    ASSERT_TRUE(WaitForText(log, "Entering Calibration", 120000)) << ReadFile(log);
    const std::string text = ReadFile(log);
    EXPECT_LT(text.find("INFO: Going to Calibration"), text.find("Entering Calibration"));
    c.Signal(SIGINT);
    EXPECT_TRUE(c.Wait(60000));
    sim.Signal(SIGTERM);
    sim.Wait(10000);
}
