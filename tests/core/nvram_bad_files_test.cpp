// Damaged and odd settings files at start: for each input, what is logged and
// what the record holds after the start (load, upgrade, export).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/crc.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "tests/support/test_support.h"

using testsupport::ReadFile;
using testsupport::TempRoot;
using testsupport::WriteFile;

namespace {

const char kVersion[] = "MAJOR_REL, 8\nMINOR_REL, 8\nBUG_FIX, 35\n";

// A copy with a good CRC, made from the factory defaults changed by `change`.
std::string GoodCopy(const std::function<void(NVRAM_RECORD&)>& change, uint32_t writeCount) {
    std::memset(&G_NVRam, 0, sizeof G_NVRam);
    SetNVRamDefaults();
    NVRAM_RECORD r = G_NVRam;
    change(r);
    r.writeCount = writeCount;
    r.crc = CalcCrc32(&r, 969);
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

std::string RandomBytes(size_t n) {
    std::mt19937 rng(14);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

struct BadFileCase {
    const char* what;
    std::string copy1, copy2, monrc;  // empty: no file
    std::string exportText;           // empty: no cfg/NVRAM.QXD
    std::vector<const char*> logged;
    std::vector<const char*> notLogged;
    std::function<bool(const NVRAM_RECORD&)> holds;
};

bool FactoryLike(const NVRAM_RECORD& r) { return r.dimLevel == 1000 && r.masterVolume == 80 && r.screenConfig == 3; }
bool Version8835(const NVRAM_RECORD& r) { return r.majorRel == 8 && r.minorRel == 8 && r.bugFix == 35; }
// A record rebuilt without an export: the factory defaults at the current
// version, no upgrade step applied, the serial number of the old monitor
// settings.
bool RebuiltAtCurrentVersion(const NVRAM_RECORD& r, uint32_t serial) {
    return FactoryLike(r) && r.serialNum == serial && Version8835(r);
}

TEST(NVRamBadFiles, EachInputIsLoggedAndLeavesAUsableRecord) {
    const std::string good = GoodCopy([](NVRAM_RECORD&) {}, 5);
    std::string shortCopy = good.substr(0, 500);
    const BadFileCase cases[] = {
        {"fresh unit", "", "", "", "",
         {"INFO: ReadNVRam() no settings yet, defaults used\n", "NVRAM Version: V8.08.35\n"},
         {"ReadNV:", "Upgrading", "upgrades", "Bad CRCs", "No settings export"},
         [](const NVRAM_RECORD& r) { return RebuiltAtCurrentVersion(r, 61000); }},
        {"fresh unit with its old monitor settings", "", "", "export SERIALNUM 4711\n", "",
         {"INFO: ReadNVRam() no settings yet, defaults used\n"}, {"ReadNV:", "Upgrading", "Bad CRCs"},
         [](const NVRAM_RECORD& r) { return RebuiltAtCurrentVersion(r, 4711); }},
        {"short copies", shortCopy, shortCopy, "", "",
         {"ERROR: ReadNVRam() No settings export, restoring factory defaults\n"}, {"ReadNV:", "Upgrading"},
         [](const NVRAM_RECORD& r) { return RebuiltAtCurrentVersion(r, 61000); }},
        {"export of one pair", "", "", "", "MASTER_VOLUME, 5\n",
         {"ERROR: NVRAM.QXD holds no software version, not a settings export\n",
          "ERROR: ReadNVRam() No settings export, restoring factory defaults\n"},
         {"ReadNV:", "Upgrading"},
         [](const NVRAM_RECORD& r) { return RebuiltAtCurrentVersion(r, 61000); }},
        {"export of 300 KB of random bytes", "", "", "", RandomBytes(300 * 1024),
         {"ERROR: ReadNVRam() No settings export, restoring factory defaults\n"}, {"ReadNV:", "Upgrading"},
         [](const NVRAM_RECORD& r) { return RebuiltAtCurrentVersion(r, 61000); }},
        {"export of the current version", "", "", "",
         std::string("SERIAL_NUM, 4321\n") + kVersion + "MASTER_VOLUME, 40\n",
         {"NVRAM Version: V8.08.35\n"}, {"Upgrading", "factory defaults", "ReadNV:"},
         [](const NVRAM_RECORD& r) {
             return r.serialNum == 4321 && r.masterVolume == 40 && r.dimLevel == 1000 && r.slipSens == 0 &&
                    Version8835(r);
         }},
        {"export of an older version", "", "", "",
         "SERIAL_NUM, 4321\nMAJOR_REL, 8\nMINOR_REL, 8\nBUG_FIX, 19\n",
         {"Upgrading Version from S8.08.19 to 8.08.35\n", "VERSION 8.8.201 upgrades\n"},
         {"VERSION 7.4.17 upgrades\n", "ReadNV:"},
         [](const NVRAM_RECORD& r) { return r.serialNum == 4321 && r.slipSens == 1 && Version8835(r); }},
        {"dim percent overflowing its tenths", "", "", "", std::string(kVersion) + "DIM_PERCENT, 300000000\n",
         {"ERROR: NVRAM.QXD DIM_PERCENT out-of-range: 300000000\n"}, {"ReadNV:"},
         [](const NVRAM_RECORD& r) { return r.dimLevel == 1000; }},
        {"overlong volume", "", "", "", std::string(kVersion) + "MASTER_VOLUME, 123456789012345678901234567890\n",
         {"ERROR: NVRAM.QXD MASTER_VOLUME out-of-range: 123456789012345678901234567890\n"}, {"ReadNV:"},
         [](const NVRAM_RECORD& r) { return r.masterVolume == 80; }},
        {"latitude NaN in the export", "", "", "",
         std::string(kVersion) + "LAST_LATITUDE, nan\nLAST_LONGITUDE, -1e300\n",
         {"ERROR: NVRAM.QXD LAST_LATITUDE out-of-range: nan\n", "ERROR: NVRAM.QXD LAST_LONGITUDE out-of-range"},
         {"ReadNV:"},
         [](const NVRAM_RECORD& r) { return r.lastLatitude == 47.4502f && r.lastLongitude == -122.3088f; }},
        {"copies with good CRCs and a NaN or huge position",
         GoodCopy([](NVRAM_RECORD& r) { r.lastLatitude = std::nanf(""); r.lastLongitude = 3e38f; }, 7),
         GoodCopy([](NVRAM_RECORD& r) { r.lastLatitude = std::nanf(""); r.lastLongitude = 3e38f; }, 8), "", "",
         {"ReadNV: Last Latitude out-of-range\n", "ReadNV: Last Longitude out-of-range\n"}, {"Bad CRCs"},
         [](const NVRAM_RECORD& r) { return r.lastLatitude == 47.4502f && r.lastLongitude == -122.3088f; }},
        {"copies with good CRCs and values beyond every field",
         GoodCopy([](NVRAM_RECORD& r) {
             r.dimLevel = INT32_MAX;
             r.screenEnable = 0xFFFFFFFFu;
             r.screenConfig = INT32_MIN;
             r.galsRem = -INFINITY;
             r.hobbsTime = std::nanf("");
         }, 9),
         "", "", "",
         {"ReadNV: Dim out-of-range\n", "ReadNV: Bad Screen Enable Mask: 0xffffffff Resetting to 0x2FE\n",
          "ReadNV: Screen Config out-of-range:-2147483648\n", "ReadNV: Fuel Remaining out-of-range\n",
          "ReadNV: Hobbs Time out-of-range\n"},
         {"Bad CRCs"},
         [](const NVRAM_RECORD& r) {
             return FactoryLike(r) && r.screenEnable == 0x2FE && r.galsRem == 0 && r.hobbsTime == 0;
         }},
    };
    for (const BadFileCase& c : cases) {
        TempRoot root;
        InitSysLog();
        mkdir(root.Path("cfg").c_str(), 0755);
        // The pilot's flight-plan history, which no rebuilt record may cost.
        mkdir(root.Path("map").c_str(), 0755);
        ASSERT_TRUE(WriteFile(root.Path("map/fphist"), "KSEA\n"));
        const std::pair<const char*, const std::string*> files[] = {
            {"qxsnvram1", &c.copy1}, {"qxsnvram2", &c.copy2}, {"cfg/MONRC", &c.monrc}, {"cfg/NVRAM.QXD", &c.exportText}};
        for (const auto& [path, text] : files) {
            if (!text->empty()) {
                ASSERT_TRUE(WriteFile(root.Path(path), *text)) << path;
            }
        }
        std::memset(&G_NVRam, 0, sizeof G_NVRam);
        std::memset(&G_NVRamFiles, 0, sizeof G_NVRamFiles);

        // The start (load, upgrade, export), then two of the periodic saves.
        ReadNVRam();
        UpgradeSettings();
        ASSERT_GT(ExportNVRam(), 0) << c.what;
        WriteNVRam(0);
        WriteNVRam(0);

        const std::string log = ReadFile(root.Path(kSysLogPath));
        for (const char* line : c.logged) EXPECT_NE(log.find(line), std::string::npos) << c.what << ": " << line << "\n" << log;
        for (const char* text : c.notLogged) EXPECT_EQ(log.find(text), std::string::npos) << c.what << ": " << text << "\n" << log;
        EXPECT_TRUE(c.holds(G_NVRam)) << c.what;
        EXPECT_EQ(ReadFile(root.Path("map/fphist")), "KSEA\n") << c.what;
        // The record as saved is the record in memory, and its export reads back.
        const NVRAM_RECORD inMemory = G_NVRam;
        ReadNVRam();
        EXPECT_TRUE(G_NVRamFiles.file[0].valid && G_NVRamFiles.file[1].valid) << c.what;
        EXPECT_TRUE(c.holds(G_NVRam)) << c.what << " (after a restart)";
        G_NVRam = inMemory;
        EXPECT_GT(LoadNVRamExport(), 0) << c.what;
        EXPECT_EQ(+G_NVRam.lastLatitude, +inMemory.lastLatitude) << c.what;
    }
}

}  // namespace
