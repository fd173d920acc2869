// Settings version upgrade and the application of the stored options at start.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "attitude/airdata_sampling.h"
#include "core/clock.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "devices/navdata.h"
#include "map/map_view_writers.h"
#include "ui/knobs.h"
#include "weather/wxstate.h"
#include "tests/core/settings_fixture.h"
#include "tests/support/test_support.h"

using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::TempRoot;
using testsupport::WriteFile;

namespace {

// Entry s - 1 is the text that step s logs. The tests search the log for these strings, so their
// order must follow the order of the steps. The number in a line is not always the first version
// that skips the step: 7.2.1 skips step 1, but 7.3.23 still gets step 2.
const char* kStepLines[12] = {
    "VERSION 7.2.1 upgrades\n",  "VERSION 7.3.23 upgrades\n", "VERSION 7.4.5 upgrades\n",
    "VERSION 7.4.17 upgrades\n", "VERSION 7.4.25 upgrades\n", "VERSION 7.11.3 upgrades\n",
    "VERSION 7.11.8 upgrades\n", "VERSION 8.1.1 upgrades\n",  "VERSION 8.2.10 upgrades\n",
    "VERSION 8.5.6 upgrades\n",  "VERSION 8.6.1 upgrades\n",  "VERSION 8.8.201 upgrades\n",
};

class UpgradeTest : public SettingsTest {};

TEST_F(UpgradeTest, StepsApplyToEveryOlderVersion) {
    struct Case {
        int major, minor, fix;
        // The lowest step that must run; the later ones must follow it. With 13 no step from 1 to
        // 12 qualifies, so no step line may appear.
        int firstStep;  // 1-based; 13 none
    };
    // Rows sit on both sides of each boundary: 7.4.4 starts at step 3 and 7.4.5 at step 4. The
    // last two are newer than 8.8.35, run no step and are still set to 8.8.35.
    const Case cases[] = {
        {0, 0, 0, 1},   {7, 2, 0, 1},   {7, 2, 1, 2},   {7, 3, 23, 2},  {7, 3, 24, 3},  {7, 4, 4, 3},
        {7, 4, 5, 4},   {7, 4, 16, 4},  {7, 4, 17, 5},  {7, 4, 24, 5},  {7, 4, 25, 6},  {7, 11, 2, 6},
        {7, 11, 3, 7},  {7, 11, 7, 7},  {7, 11, 8, 8},  {8, 1, 0, 8},   {8, 1, 1, 9},   {8, 2, 9, 9},
        {8, 2, 10, 10}, {8, 5, 5, 10},  {8, 5, 6, 11},  {8, 6, 0, 11},  {8, 6, 1, 12},  {8, 8, 19, 12},
        {8, 8, 20, 13}, {8, 8, 34, 13}, {9, 0, 0, 13},  {8, 9, 0, 13},
    };
    for (const Case& c : cases) {
        // Clearing comes before Stored(), as it would otherwise wipe what that call sets.
        std::memset(&G_NVRam, 0, sizeof G_NVRam);
        Stored(c.major, c.minor, c.fix);
        // Removed so that the check at the end of the loop proves that this row wrote the file.
        unlink(root_.Path("cfg/NVRAM.QXD").c_str());
        const uint32_t writes = G_NVRam.writeCount;
        // The log grows over the rows. Only the part added by this row is searched, or the twelve
        // lines from the 0.0.0 row would satisfy each later one.
        const std::string before = Log();
        UpgradeSettings();
        const std::string added = Log().substr(before.size());
        const std::string version = std::to_string(c.major) + "." + std::to_string(c.minor) + "." +
                                    std::to_string(c.fix);
        for (int s = 1; s <= 12; ++s)
            EXPECT_EQ(added.find(kStepLines[s - 1]) != std::string::npos, s >= c.firstStep)
                << version << " step " << s;
        char upgrading[96];
        snprintf(upgrading, sizeof upgrading, "Upgrading Version from S%d.%02d.%02d to 8.08.35\n", c.major,
                 c.minor, c.fix);
        EXPECT_NE(added.find(upgrading), std::string::npos) << version << added;
        EXPECT_NE(added.find("Upgrade Complete... Thank You\n"), std::string::npos) << version;
        // The unary plus passes a promoted copy, so the macro binds no reference to the field
        // itself and a one-byte field prints as a number.
        EXPECT_EQ(+G_NVRam.majorRel, 8);
        EXPECT_EQ(+G_NVRam.minorRel, 8);
        EXPECT_EQ(+G_NVRam.bugFix, 35);
        EXPECT_EQ(+G_NVRam.writeCount, writes + 2) << version;  // saved to both copies
        EXPECT_TRUE(Exists(root_.Path("cfg/NVRAM.QXD"))) << version;
    }
}

TEST_F(UpgradeTest, CurrentVersionIsLeftAlone) {
    Stored(8, 8, 35);
    UpgradeSettings();
    EXPECT_NE(Log().find("NVRAM Version: V8.08.35\n"), std::string::npos);
    EXPECT_EQ(Log().find("Upgrading"), std::string::npos);
    EXPECT_EQ(+G_NVRam.writeCount, 0u);
    EXPECT_FALSE(Exists(root_.Path("qxsnvram1")));
    EXPECT_FALSE(Exists(root_.Path("cfg/NVRAM.QXD")));
}

// Version 7.0.0 lies below the first boundary, so one call runs all twelve steps and their effects
// are checked together.
TEST_F(UpgradeTest, EveryStepDoesItsWork) {
    for (const char* f : {"QXSMAPUS.QXM", "QXSTERUS.QXM", "QXSVECUS.QXM", "map/fphist", "wx/fisb/srv/nexrad03",
                          "wx/fisb/srv/tfr09", "wx/fisb/srv/metarsrv", "wx/fisb/taf", "keep.txt"}) {
        const std::string p = root_.Path(f);
        // Creates each parent directory in turn, for "wx/fisb/taf" first wx, then wx/fisb. Results
        // of mkdir are ignored because a directory may exist from an earlier name; a real failure
        // shows in WriteFile.
        for (size_t i = root_.home().size() + 1; i < p.size(); ++i)
            if (p[i] == '/') mkdir(p.substr(0, i).c_str(), 0755);
        ASSERT_TRUE(WriteFile(p, "x")) << p;
    }
    // The serial number is only in the lower-case file, so the 61234 expected below also proves
    // that the rename comes before the read.
    ASSERT_TRUE(WriteFile(root_.Path("cfg/monrc"), "export X=1\nexport SERIALNUM 61234\n"));
    ASSERT_TRUE(WriteFile(root_.Path("cfg/QXSTIME.QXD"), std::string(1, static_cast<char>(-5))));
    Stored(7, 0, 0);
    // Starting values differ from the expected ones, so a step that does nothing fails the test.
    // In wxOpts the low four bits must survive while 0x40 is added: 0x0F becomes 0x4F.
    G_NVRam.svnFlags = 0;
    G_NVRam.serialCapture = 0x1F;
    G_NVRam.mapView = 0x40;
    G_NVRam.wxOpts = 0x0F;
    G_NVRam.wxOpts2 = 0x01;
    G_NVRam.apGains[ApGainIndex(4, 3)] = 7;
    UpgradeSettings();
    for (const char* f : {"QXSMAPUS.QXM", "QXSTERUS.QXM", "QXSVECUS.QXM", "map/fphist", "wx/fisb/srv/nexrad03",
                          "wx/fisb/srv/tfr09", "wx/fisb/srv/metarsrv", "wx/fisb/taf", "cfg/QXSTIME.QXD",
                          "cfg/monrc"})
        EXPECT_FALSE(Exists(root_.Path(f))) << f;
    EXPECT_TRUE(Exists(root_.Path("keep.txt")));
    EXPECT_TRUE(Exists(root_.Path("cfg/MONRC")));
    EXPECT_NE(Log().find("Fixing monrc not named MONRC\n"), std::string::npos);
    EXPECT_EQ(+G_NVRam.timeZone, -5);
    EXPECT_EQ(G_timeZone, -5);
    EXPECT_EQ(+G_NVRam.serialNum, 61234u);
    EXPECT_EQ(+G_NVRam.apGains[ApGainIndex(4, 3)], 500);
    EXPECT_EQ(+G_NVRam.serialCapture, 0);
    EXPECT_EQ(+G_NVRam.displayOpts & 0x08, 0x08);
    EXPECT_EQ(+G_NVRam.wxOpts, 0x4F);  // XM, from the NEXRAD layer
    EXPECT_EQ(+G_NVRam.wxOpts2, 0);
    EXPECT_EQ(+G_NVRam.svnFlags, 3);
    EXPECT_EQ(+G_NVRam.svnTawsMinSpd, 100);
    EXPECT_EQ(+G_NVRam.slipSens, 1);
}

TEST_F(UpgradeTest, OldFilesThatAreMissingOrOdd) {
    struct Case {
        const char* monrc;  // null: no file
        std::string zone;   // QXSTIME.QXD content; empty: no file
        uint32_t serial;
        int zoneAfter;
    };
    // The zone file is one signed byte: 0xF4 is -12 and accepted. The serial rows end at the edge
    // of 32 bits: 4294967295 is taken, 4294967296 is not.
    const Case cases[] = {
        {nullptr, "", 61000, 3},                          // no MONRC: the default serial number
        {"NOTHING HERE\n", std::string(1, '\x14'), 777, 0},  // no serial line: kept; zone 20 is out of range
        {"A SERIALNUM 42\n", std::string(1, '\xF4'), 42, -12},
        // Numbers no serial number can be leave the stored one.
        {"A SERIALNUM 99999999999999999999\n", "", 777, 3},
        {"A SERIALNUM -5\n", "", 777, 3},
        {"A SERIALNUM 4294967296\n", "", 777, 3},
        {"A SERIALNUM none\n", "", 777, 3},
        {"A SERIALNUM 4294967295\n", "", 4294967295u, 3},
    };
    for (const Case& c : cases) {
        // The null row needs the file gone. QXSTIME.QXD needs no such removal, since the upgrade
        // deletes it, as checked at the end of each row.
        unlink(root_.Path("cfg/MONRC").c_str());
        if (c.monrc) { ASSERT_TRUE(WriteFile(root_.Path("cfg/MONRC"), c.monrc)); }
        if (!c.zone.empty()) { ASSERT_TRUE(WriteFile(root_.Path("cfg/QXSTIME.QXD"), c.zone)); }
        std::memset(&G_NVRam, 0, sizeof G_NVRam);
        // Marker values: 777 or 3 after the upgrade means that the stored value was kept, while
        // 61000 can only be the default.
        G_NVRam.serialNum = 777;
        G_NVRam.timeZone = 3;
        Stored(7, 4, 0);
        UpgradeSettings();
        EXPECT_EQ(+G_NVRam.serialNum, c.serial) << (c.monrc ? c.monrc : "none");
        EXPECT_EQ(+G_NVRam.timeZone, c.zoneAfter);
        EXPECT_FALSE(Exists(root_.Path("cfg/QXSTIME.QXD")));
    }
    EXPECT_NE(Log().find("ERROR: cfg/MONRC SERIALNUM out-of-range: 99999999999999999999\n"), std::string::npos)
        << Log();
}

}  // namespace
