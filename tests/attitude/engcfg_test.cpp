// The engine configuration files ENGINE.QXD, ENGINE.QXC and EGTCHT.QXC in a
// temporary root.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>

#include "core/cfgfile.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "engine/calibration.h"
#include "engine/engine.h"
#include "attitude/syscfg.h"
#include "tests/support/test_support.h"
#include "ui/messages.h"

using testsupport::ReadFile;
using testsupport::TempRoot;
using testsupport::WriteFile;

namespace {
// Checks how engine limits and calibration curves are written to the configuration files, read
// back, and then repaired or completed. A test fills the global tables or puts a file in the
// temporary root, calls the writer or loader, and compares the globals, the file text or the
// message on screen. The tables, the message ring and G_NVRam are shared by the whole program, so
// SetUp clears them and TearDown puts back the engine module entry saved before the test. The cfg
// folder is made first, since the files are opened inside it.
class EngineFiles : public ::testing::Test {
protected:
    void SetUp() override {
        InitSysLog();
        mkdir(root_.Path("cfg").c_str(), 0755);
        saved_ = G_modules[MOD_ENG];
        ResetEngineState();
        ResetMessageState();
        std::memset(&G_NVRam, 0, sizeof G_NVRam);
    }
    void TearDown() override {
        G_modules[MOD_ENG] = saved_;
        ResetEngineState();
        ResetMessageState();
    }
    // ASSERT_TRUE needs a function returning void and leaves only Put, so a failed write is
    // reported but the calling test runs on.
    void Put(const char* name, const std::string& text) { ASSERT_TRUE(WriteFile(root_.Path(name), text)); }
    std::string File(const char* name) { return ReadFile(root_.Path(name)); }
    // The colour of the message shown with this text, or -1.
    static int32_t Shown(const char* text) {
        // The whole text has to match, and entries no longer in use are skipped, so a message that
        // has been replaced is not found.
        for (const MSG_ENTRY& m : G_msgRing)
            if (m.inUse && std::strcmp(m.text, text) == 0) return m.boxColour;
        return -1;
    }
    TempRoot root_;
    MODULE_CFG saved_;
};

// Gives each word its own value, so one stored under the wrong key shows up on reading back. It is
// instrument x 100 + field, negative for odd fields: field 6 of RPM, which is number 10, holds
// 1006, and field 7 of FUEL_FLOW, number 13, holds -1307.
void FillLimits() {
    for (int32_t inst = FUEL_COMP; inst < INST_COUNT; ++inst)
        for (int f = 0; f < kInstFieldCount; ++f) *LimitWord(G_instLimits[inst], f) = (inst * 100 + f) * (f % 2 ? -1 : 1);
    // Only six words of the fuel computer are kept; TIT_2's ENABLE follows TIT_1's.
    INST_LIMITS& fc = G_instLimits[FUEL_COMP];
    // Clears the pattern from the words that the file does not hold, which would otherwise differ
    // after reading. The key names are not the field names here: YELLOW_LOW is written as
    // GREEN_LOW and SHIFT_ADJ as CROSSCHECK_LIMIT.
    fc = {};
    fc.YELLOW_LOW = 11;
    fc.RED_LOW = 12;
    fc.SHIFT_ADJ = 13;
    fc.AUDIO = 14;
    fc.ENABLE = 15;
    fc.UNITS = 16;
    // The file gives TIT_2 the ENABLE of TIT_1, so the pattern's own value would not come back.
    G_instLimits[TIT_2].ENABLE = G_instLimits[TIT_1].ENABLE;
}
}  // namespace

TEST_F(EngineFiles, WriteThenReadKeepsEveryNonZeroWord) {
    FillLimits();
    G_instLimits[OIL_PSI].SCALE_APPLY = 0;  // a zero word stays zero
    G_engineCfg.engineType = ENGINE_6CYL_2TURBO;
    INST_LIMITS written[INST_COUNT];
    // The copy is needed because the table is wiped before the file is read.
    std::memcpy(written, G_instLimits, sizeof written);
    WriteEngineCfgFile();
    EXPECT_EQ(Shown("Writing ENGINE.QXD ... DONE"), 6);
    const std::string text = File("cfg/ENGINE.QXD");
    // rfind from position 0 can match only at the very start, so this fixes the order too: engine
    // type, the fuel computer's six words, then RPM from its field 0.
    EXPECT_EQ(text.rfind("ENGINE_TYPE, 6CYL_2TURBO\nFUEL_COMP.GREEN_LOW, 11\nFUEL_COMP.RED_LOW, 12\n"
                         "FUEL_COMP.CROSSCHECK_LIMIT, 13\nFUEL_COMP.AUDIO, 14\nFUEL_COMP.ENABLE, 15\n"
                         "FUEL_COMP.UNITS, 16\nRPM.MAX, 1000\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("RPM.PULSES_PER_2REVS, 1006\n"), std::string::npos);
    EXPECT_NE(text.find("FUEL_FLOW.K_FACTOR, 1306\nFUEL_FLOW.INJ_DELAY, -1307\n"), std::string::npos);

    // With the table and type zeroed, what is compared below can only have come from the file.
    std::memset(G_instLimits, 0, sizeof G_instLimits);
    G_engineCfg.engineType = 0;
    // Reading and parsing are called on their own. LoadEngineCfgFile also fills in defaults,
    // copies cylinder 1 to the others and repairs values, which would alter the pattern.
    ASSERT_EQ(readdatabyline(CFG_ENGINE, CFG_EXT_QXD), 1);
    ParseEngineCfg();
    EXPECT_EQ(G_engineCfg.engineType, ENGINE_6CYL_2TURBO);
    for (int32_t inst = FUEL_COMP; inst < INST_COUNT; ++inst)
        for (int f = 0; f < kInstFieldCount; ++f)
            EXPECT_EQ(*LimitWord(G_instLimits[inst], f), *LimitWord(written[inst], f))
                << G_instKeys[inst] << "." << G_instFieldKeys[f];

    // UNITS is written even when 0, for every instrument but RPM.
    for (INST_LIMITS& l : G_instLimits) l = {};
    // RPM gets one non-zero word and no UNITS line, unlike the other instruments, whose words are
    // all zero at this point.
    G_instLimits[RPM].SHIFT_ADJ = 2;
    WriteEngineCfgFile();
    const std::string zeros = File("cfg/ENGINE.QXD");
    for (int32_t inst = FUEL_COMP; inst < INST_COUNT; ++inst) {
        // The leading line feed ties the match to the start of a line, so a key cannot be found as
        // the tail of a longer one.
        const std::string line = std::string("\n") + G_instKeys[inst] + ".UNITS, 0\n";
        EXPECT_EQ(zeros.find(line) != std::string::npos, inst != RPM) << line << zeros;
    }
    EXPECT_NE(zeros.find("\nTIT_2.ENABLE, 0\n"), std::string::npos);
}

TEST_F(EngineFiles, UnwritableFolderShowsErrorAndKeepsMemory) {
    // rmdir works because the folder is still empty. With a plain file named cfg in its place no
    // path below it can be opened, even by a user to whom permission bits do not apply.
    ASSERT_EQ(rmdir(root_.Path("cfg").c_str()), 0);
    Put("cfg", "not a folder\n");
    G_instLimits[OIL_TEMP].RED_HIGH = 2450;
    G_instCal[OIL_TEMP].NUM_CAL_PTS = 2;
    G_instCal[OIL_TEMP].points[1] = {2500, 4000};
    G_instCal[EGT_1].NUM_CAL_PTS = 3;
    G_engineCfg.engineType = ENGINE_ROTAX;
    // One message place: each message replaces the one before.
    WriteEngineCfgFile();
    EXPECT_EQ(Shown("Writing ENGINE.QXD ... ERROR"), 2);
    WriteEngineCalFile();
    EXPECT_EQ(Shown("Writing ENGINE.QXC ... ERROR"), 2);
    WriteEgtChtCalFile();
    EXPECT_EQ(Shown("Writing EGTCHT.QXC ... ERROR"), 2);
    // The writers only report the failure: limits, engine type and curves stay as set above, so
    // the values in memory are not lost with the file.
    EXPECT_EQ(G_instLimits[OIL_TEMP].RED_HIGH, 2450);
    EXPECT_EQ(G_engineCfg.engineType, ENGINE_ROTAX);
    EXPECT_EQ(G_instCal[OIL_TEMP].points[1].AD_VALUE, 4000);
    EXPECT_EQ(G_instCal[EGT_1].NUM_CAL_PTS, 3);
}

// Each instrument a file names comes with the words the unit's writer always
// gives it (its UNITS, the fuel computer's six), or the file is refused.
TEST_F(EngineFiles, LoadEdgeCases) {
    struct Case {
        const char* what;
        const char* file;  // nullptr: no file
        std::function<void()> check;
    };
    // Each text goes through the full load, so a check sees the parsed words after defaults,
    // copies and repairs. An engine type that is absent or not recognised leaves the four-cylinder
    // type 0.
    const Case cases[] = {
        {"key case ignored, old name", "engine_type, ROTAX_914\n",
         [] { EXPECT_EQ(G_engineCfg.engineType, ENGINE_ROTAX); }},
        {"value case kept", "ENGINE_TYPE, rotax\n", [] { EXPECT_EQ(G_engineCfg.engineType, ENGINE_STD_4CYL); }},
        {"CR LF line ends", "ENGINE_TYPE, STD_6CYL\r\n", [] { EXPECT_EQ(G_engineCfg.engineType, ENGINE_STD_6CYL); }},
        {"unknown name", "ENGINE_TYPE, V12\n", [] { EXPECT_EQ(G_engineCfg.engineType, ENGINE_STD_4CYL); }},
        {"ROTAX silences EGT_3, copies EGT_1",
         "ENGINE_TYPE, ROTAX\nEGT_1.ENABLE, 1\nEGT_1.AUDIO, 1\nEGT_1.RED_HIGH, 16500\nEGT_1.UNITS, 0\nEGT_3.ENABLE, 1\n"
         "EGT_3.UNITS, 0\n",
         [] {
             // The file turns EGT_3 on and EGT_1 has audio, yet both words end at 0, because
             // channels beyond the two a ROTAX has are silenced after the copy. The other limits,
             // such as RED_HIGH, are still copied.
             EXPECT_EQ(G_instLimits[EGT_3].ENABLE, 0);
             EXPECT_EQ(G_instLimits[EGT_3].AUDIO, 0);
             EXPECT_EQ(G_instLimits[EGT_3].RED_HIGH, 16500);
             EXPECT_EQ(G_instLimits[EGT_2].ENABLE, 1);
         }},
        {"four cylinders silence 5 and 6", "CHT_1.ENABLE, 1\nCHT_1.MAX, 5000\nCHT_1.UNITS, 0\n",
         [] {
             // CHT_1 is copied to all six channels. Only ENABLE shows whether a cylinder exists,
             // so CHT_5 is off while CHT_6 still carries the MAX of 5000.
             EXPECT_EQ(G_instLimits[CHT_4].ENABLE, 1);
             EXPECT_EQ(G_instLimits[CHT_5].ENABLE, 0);
             EXPECT_EQ(G_instLimits[CHT_6].MAX, 5000);
         }},
        {"SUBARU silences every thermocouple", "ENGINE_TYPE, SUBARU\nTIT_1.UNITS, 0\nTIT_1.ENABLE, 1\nCHT_1.UNITS, 0\nCHT_1.ENABLE, 1\n",
         [] {
             for (int32_t i = EGT_1; i <= CHT_6; ++i) EXPECT_EQ(G_instLimits[i].ENABLE, 0) << i;
         }},
        {"nine EGTs", "ENGINE_TYPE, M14_9EGT\nEGT_1.MAX, 17000\nEGT_1.UNITS, 0\nCHT_1.MAX, 5000\nCHT_1.UNITS, 0\n",
         [] {
             // The nine EGTs are the six EGT channels, both TITs and CHT_6, which therefore take
             // the limits of EGT_1. CHT_1 to CHT_5 keep those of CHT_1.
             EXPECT_EQ(G_instLimits[CHT_6].MAX, 17000);
             EXPECT_EQ(G_instLimits[TIT_2].MAX, 17000);
             EXPECT_EQ(G_instLimits[CHT_5].MAX, 5000);
             EXPECT_EQ(G_engineCfg.numEgt, 9);
             EXPECT_EQ(G_engineCfg.numCht, 5);
         }},
        {"pulses 0 read as 2, K factor and injector delay defaults", "RPM.PULSES_PER_2REVS, 0\nFUEL_FLOW.INJ_DELAY, 5\nFUEL_FLOW.UNITS, 0\n",
         [] {
             // SHIFT_ADJ holds the pulses for RPM and the K factor for FUEL_FLOW. Zero pulses
             // become 2, and the K factor missing from the file becomes 680.
             EXPECT_EQ(G_instLimits[RPM].SHIFT_ADJ, 2);
             EXPECT_EQ(G_instLimits[FUEL_FLOW].SHIFT_ADJ, 680);
             EXPECT_EQ(G_instLimits[FUEL_FLOW].SCALE_FCTR, 1000);
         }},
        {"no file: defaults only", nullptr,
         [] {
             // Defaults are set even with nothing to read, but the module is not marked present. A
             // file that loads marks it, as the tank case shows.
             EXPECT_EQ(G_instLimits[FUEL_FLOW].SHIFT_ADJ, 680);
             EXPECT_EQ(G_instLimits[FLAP_ANG].MAX, 1000);
             EXPECT_EQ(G_instLimits[FUEL_COMP].GAUGE_TYPE, 8);
             EXPECT_EQ(G_modules[MOD_ENG].present, 0);
         }},
        {"tank repair", "TANK_3.MAX, 3500\nTANK_3.UNITS, 0\nTANK_4.MAX, 3500\nTANK_4.UNITS, 0\n"
                         "TANK_1.RED_LOW, -1\nTANK_1.UNITS, 0\n",
         [] {
             // The same MAX of 3500 is cleared for TANK_3 and kept for TANK_4, so the two tanks
             // have different limits. A negative RED_LOW becomes 0.
             EXPECT_EQ(G_instLimits[TANK_3].MAX, 0);
             EXPECT_EQ(G_instLimits[TANK_4].MAX, 3500);
             EXPECT_EQ(G_instLimits[TANK_1].RED_LOW, 0);
             EXPECT_EQ(G_modules[MOD_ENG].present, 1);
         }},
        {"temperature and ammeter repair", "OIL_TEMP.MAX, 5001\nOIL_TEMP.UNITS, 0\nCARB_TEMP.MIN, -1000\nCARB_TEMP.UNITS, 0\n"
         "AMPS_HALL.MIN, -2001\nAMPS_HALL.UNITS, 0\n",
         [] {
             // A value out of range is set to 0, not to the nearest limit. 5001 and -2001 are
             // cleared, while -1000 is still accepted for CARB_TEMP.
             EXPECT_EQ(G_instLimits[OIL_TEMP].MAX, 0);
             EXPECT_EQ(G_instLimits[CARB_TEMP].MIN, -1000);
             EXPECT_EQ(G_instLimits[AMPS_HALL].MIN, 0);
         }},
        {"special keys win", "RPM.YELLOW_LOW, 100\nRPM.YELLOW_MID_TOP, 200\nRPM.YELLOW_MID_BOT, 150\n"
                             "OIL_PSI.GREEN_HIGH, 90\nOIL_PSI.YELLOW_HIGH, 80\nOIL_PSI.UNITS, 0\nFUEL_COMP.GREEN_LOW, 0\n"
                             "FUEL_COMP.RED_LOW, 0\nFUEL_COMP.CROSSCHECK_LIMIT, 0\nFUEL_COMP.ALARM, 1\nFUEL_COMP.AUDIO, 0\n"
                             "FUEL_COMP.ENABLE, 0\nFUEL_COMP.UNITS, 0\n",
         [] {
             // Two keys can name one word. YELLOW_MID_TOP also fills YELLOW_LOW, so 200 replaces
             // 100, and YELLOW_MID_BOT fills RED_LOW. In the same way GREEN_HIGH beats YELLOW_HIGH
             // for OIL_PSI, and ALARM beats AUDIO for the fuel computer.
             EXPECT_EQ(G_instLimits[RPM].YELLOW_LOW, 200);
             EXPECT_EQ(G_instLimits[RPM].RED_LOW, 150);
             EXPECT_EQ(G_instLimits[OIL_PSI].YELLOW_HIGH, 90);
             EXPECT_EQ(G_instLimits[FUEL_COMP].AUDIO, 1);
         }},
        {"first key wins, numbers saturate, text after a number",
         "OIL_PSI.MAX, 99999999999\nOIL_PSI.MAX, 5\nOIL_PSI.MIN, -99999999999\nOIL_PSI.RED_HIGH,  +42 psi\n"
         "OIL_PSI.UNITS, 0\n",
         [] {
             // The first MAX counts, so the later 5 is ignored. Numbers too large for 32 bits stop
             // at the nearest limit, and " +42 psi" is read up to the blank after the digits.
             EXPECT_EQ(G_instLimits[OIL_PSI].MAX, INT32_MAX);
             EXPECT_EQ(G_instLimits[OIL_PSI].MIN, INT32_MIN);
             EXPECT_EQ(G_instLimits[OIL_PSI].RED_HIGH, 42);
         }},
        {"derived words",
         "FUEL_COMP.GREEN_LOW, 0\nFUEL_COMP.RED_LOW, 0\nFUEL_COMP.CROSSCHECK_LIMIT, 0\nFUEL_COMP.AUDIO, 0\n"
         "FUEL_COMP.ENABLE, 0\nFUEL_COMP.UNITS, 0\nFUEL_COMP.GAUGE_TYPE, 3\nFUEL_FLOW.UNITS, 1\nEGT_1.UNITS, 0\n"
         "EGT_1.GAUGE_TYPE, 4\nCHT_1.UNITS, 0\nCHT_1.GAUGE_TYPE, -1\n",
         [] {
             // The GAUGE_TYPE values in the file, 3, 4 and -1, are not kept. The units of
             // FUEL_FLOW are carried over to the fuel computer and the tanks, so one line sets
             // them all.
             EXPECT_EQ(G_instLimits[FUEL_COMP].GAUGE_TYPE, 9);
             for (int32_t i : {FUEL_COMP, TANK_1, TANK_4}) EXPECT_EQ(G_instLimits[i].UNITS, 1);
             EXPECT_EQ(G_instLimits[EGT_4].GAUGE_TYPE, 1);
             EXPECT_EQ(G_instLimits[CHT_1].GAUGE_TYPE, 1);
         }},
        {"ammeters both 1", "AMPS_SHUNT.UNITS, 0\nAMPS_SHUNT.ENABLE, 1\nAMPS_HALL.UNITS, 0\nAMPS_HALL.ENABLE, 1\n",
         [] {
             // Two ammeters on with the same value are settled by that value. With 1 or 7 in both,
             // the shunt ends at 1 and the Hall sensor is switched off. With 2 in both, the shunt
             // becomes 1 and the Hall sensor keeps 2.
             EXPECT_EQ(G_instLimits[AMPS_SHUNT].ENABLE, 1);
             EXPECT_EQ(G_instLimits[AMPS_HALL].ENABLE, 0);
         }},
        {"ammeters both 2", "AMPS_SHUNT.UNITS, 0\nAMPS_SHUNT.ENABLE, 2\nAMPS_HALL.UNITS, 0\nAMPS_HALL.ENABLE, 2\n",
         [] {
             EXPECT_EQ(G_instLimits[AMPS_SHUNT].ENABLE, 1);
             EXPECT_EQ(G_instLimits[AMPS_HALL].ENABLE, 2);
         }},
        {"ammeters both 7", "AMPS_SHUNT.UNITS, 0\nAMPS_SHUNT.ENABLE, 7\nAMPS_HALL.UNITS, 0\nAMPS_HALL.ENABLE, 7\n",
         [] {
             EXPECT_EQ(G_instLimits[AMPS_SHUNT].ENABLE, 1);
             EXPECT_EQ(G_instLimits[AMPS_HALL].ENABLE, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetEngineState();
        // present is cleared by hand, since a file loaded in the case before has set it and the
        // case without a file expects 0.
        G_modules[MOD_ENG].present = 0;
        // The old file is removed before a new one is put, so that a null file really means that
        // there is nothing to load.
        unlink(root_.Path("cfg/ENGINE.QXD").c_str());
        if (c.file != nullptr) Put("cfg/ENGINE.QXD", c.file);
        LoadEngineCfgFile();
        c.check();
    }
}

TEST_F(EngineFiles, EngineTypeSetsTheChannelCounts) {
    struct Case {
        int32_t type;
        // tit1 and tit2 are the ENABLE words left after the call, which need not agree with the
        // TIT count.
        int32_t egt, cht, tit, tit1, tit2, cylMap, gaugeType;
        const char* log;
    };
    // Types 8 and 9 have no TITs, yet both TIT channels stay enabled, as they carry cylinder
    // probes. Only type 8 sets cylMap. The unknown type 42 is handled as type 0.
    const Case cases[] = {
        {0, 4, 4, 0, 0, 0, 0, 1, "INFO: Engine Type: STD_4CYL, 4 EGT, 4 CHT, 0 TIT\n"},
        {1, 4, 4, 1, 1, 0, 0, 0, "INFO: Engine Type: 4CYL_1TURBO, 4 EGT, 4 CHT, 1 TIT\n"},
        {5, 6, 6, 2, 1, 1, 0, 0, "INFO: Engine Type: 6CYL_2TURBO, 6 EGT, 6 CHT, 2 TIT\n"},
        {3, 6, 6, 0, 0, 0, 0, 1, "INFO: Engine Type: STD_6CYL, 6 EGT, 6 CHT, 0 TIT\n"},
        {6, 2, 2, 0, 0, 0, 0, 0, "INFO: Engine Type: ROTAX, 2 EGT, 2 CHT, 0 TIT\n"},
        {7, 0, 0, 0, 0, 0, 0, 1, "INFO: Engine Type: SUBARU, 0 EGT, 0 CHT, 0 TIT\n"},
        {8, 9, 5, 0, 1, 1, 1, 0, "INFO: Engine Type: M14_9EGT, 9 EGT, 5 CHT, 0 TIT\n"},
        {9, 5, 9, 0, 1, 1, 0, 0, "INFO: Engine Type: M14_9CHT, 5 EGT, 9 CHT, 0 TIT\n"},
        {42, 4, 4, 0, 0, 0, 0, 1, "INFO: Engine Type: STD_4CYL, 4 EGT, 4 CHT, 0 TIT\n"},
    };
    for (const Case& c : cases) {
        ResetEngineState();
        G_engineCfg.engineType = c.type;
        // Both TITs and the gauge type start at 1, so that a 0 in the table proves the call
        // cleared it. The gauge type stays 1 for the two standard engines, SUBARU and the unknown
        // type.
        G_instLimits[TIT_1].ENABLE = G_instLimits[TIT_2].ENABLE = 1;
        G_NVRam.cylGaugeType = 1;
        InitEngineType();
        EXPECT_EQ(G_engineCfg.numEgt, c.egt) << c.type;
        EXPECT_EQ(G_engineCfg.numCht, c.cht) << c.type;
        EXPECT_EQ(G_engineCfg.numTit, c.tit) << c.type;
        EXPECT_EQ(G_instLimits[TIT_1].ENABLE, c.tit1) << c.type;
        EXPECT_EQ(G_instLimits[TIT_2].ENABLE, c.tit2) << c.type;
        EXPECT_EQ(G_engineCfg.cylMap, c.cylMap) << c.type;
        EXPECT_EQ(G_NVRam.cylGaugeType, c.gaugeType) << c.type;
        EXPECT_EQ(G_engineCfg.typeLogged, 1);
        EXPECT_NE(testsupport::LogText(root_).find(c.log), std::string::npos) << c.log;
    }
}

TEST_F(EngineFiles, EngineCalibrationRoundTrip) {
    G_instCal[OIL_TEMP].NUM_CAL_PTS = 3;
    // A point is a displayed value followed by its A/D value. The file numbers points from 1, so
    // points[0] is written as DISPLAY_VALUE_1 and AD_VALUE_1.
    G_instCal[OIL_TEMP].points[0] = {320, 100};
    G_instCal[OIL_TEMP].points[1] = {1000, 2000};
    G_instCal[OIL_TEMP].points[2] = {2500, 3900};
    G_instCal[COOL_TEMP].NUM_CAL_PTS = 2;
    G_instCal[COOL_TEMP].TEMP_CAL_AD_VALUE = 512;
    G_instCal[COOL_TEMP].LOW_TEMP_SLOPE = -7;
    WriteEngineCalFile();
    EXPECT_EQ(Shown("Writing ENGINE.QXC ... DONE"), 6);
    const std::string text = File("cfg/ENGINE.QXC");
    EXPECT_NE(text.find("OIL_TEMP.NUM_CAL_PTS, 3\nOIL_TEMP.DISPLAY_VALUE_1, 320\nOIL_TEMP.AD_VALUE_1, 100\n"),
              std::string::npos)
        << text;
    // Wipes the curves, so the values checked next come from the file.
    ResetEngineState();
    LoadEngineCalFile();
    EXPECT_EQ(G_instCal[OIL_TEMP].points[2].AD_VALUE, 3900);
    EXPECT_EQ(G_instCal[COOL_TEMP].LOW_TEMP_SLOPE, -7);
    // Slopes are not in the lines checked above but worked out from neighbouring points: (1000 -
    // 320) / (2000 - 100) = 680 / 1900, about 0.358 per A/D step.
    EXPECT_FLOAT_EQ(G_instCal[OIL_TEMP].segments[0].slope, 680.0f / 1900.0f);
    // Instruments without points read raw values.
    EXPECT_EQ(G_instCal[OIL_PSI].NUM_CAL_PTS, 2);
}

TEST_F(EngineFiles, EgtChtEdgeCases) {
    std::string thirty = "EGT.NUM_CAL_PTS, 30\n";
    // Point k shows k x 100 at an A/D value of k x 10, so any point tells its number: points[23],
    // the 24th and last one kept, shows 2400.
    for (int k = 1; k <= 30; ++k)
        thirty += "EGT.DISPLAY_VALUE_" + std::to_string(k) + ", " + std::to_string(k * 100) + "\nEGT.AD_VALUE_" +
                  std::to_string(k) + ", " + std::to_string(k * 10) + "\n";
    const std::string tit = "TIT.NUM_CAL_PTS, 2\nTIT.DISPLAY_VALUE_1, 0\nTIT.AD_VALUE_1, 0\n"
                            "TIT.DISPLAY_VALUE_2, 20000\nTIT.AD_VALUE_2, 4000\n";
    const std::string egt = "EGT.NUM_CAL_PTS, 2\nEGT.DISPLAY_VALUE_1, 0\nEGT.AD_VALUE_1, 0\n"
                            "EGT.DISPLAY_VALUE_2, 10000\nEGT.AD_VALUE_2, 4000\n";
    struct Case {
        // The EGTCHT file does not carry the engine type, so each case gives it separately.
        const char* what;
        std::string file;
        int32_t type;
        bool viaCalKeys;  // applied as calibration set 5 instead of loaded
        std::function<void()> check;
    };
    const Case cases[] = {
        {"30 points use the first 24", thirty, 0, false,
         [] {
             EXPECT_EQ(G_instCal[EGT_1].NUM_CAL_PTS, 24);
             EXPECT_EQ(G_instCal[EGT_6].points[23].DISPLAY_VALUE, 2400);
             EXPECT_EQ(G_instCal[EGT_6].NUM_CAL_PTS, 24);
         }},
        {"no TIT count gives 8 points", egt, 0, false, [] { EXPECT_EQ(G_instCal[TIT_2].NUM_CAL_PTS, 8); }},
        {"type 8 load: TITs carry the TIT curve", egt + tit, ENGINE_M14_9EGT, false,
         [] {
             // On a normal load the TIT channels keep the file's TIT curve, although this engine
             // uses them for EGTs. CHT_6 stays at 0 because the file has no CHT lines.
             EXPECT_EQ(G_instCal[TIT_1].points[1].DISPLAY_VALUE, 20000);
             EXPECT_EQ(G_instCal[TIT_2].points[1].DISPLAY_VALUE, 20000);
             EXPECT_EQ(G_instCal[CHT_6].points[1].DISPLAY_VALUE, 0);
         }},
        {"type 8 through the calibration keys: TITs carry the EGT curve", egt + tit, ENGINE_M14_9EGT, true,
         [] {
             // The same file through ApplyCalKeys ends differently: all nine EGT channels,
             // including both TITs and CHT_6, take the EGT curve that reaches 10000, and the
             // channel counts are set as well.
             EXPECT_EQ(G_instCal[TIT_1].points[1].DISPLAY_VALUE, 10000);
             EXPECT_EQ(G_instCal[TIT_2].points[1].DISPLAY_VALUE, 10000);
             EXPECT_EQ(G_instCal[CHT_6].points[1].DISPLAY_VALUE, 10000);
             EXPECT_EQ(G_engineCfg.numEgt, 9);
         }},
        {"bad point numbers and counts", "CHT.NUM_CAL_PTS, -4\nCHT.AD_VALUE_0, 5\nCHT.AD_VALUE_01, 6\nCHT.AD_VALUE_25, 7\n"
                                         "CHT.AD_VALUE_2x, 8\nCHT.AD_VALUE_3, 99999999999\n",
         0, false,
         [] {
             // A count of -4 is replaced by 8. The numbers 0, 01, 25 and 2x name no point, so
             // points 1 and 2 stay 0, while the value for point 3 saturates. CHT_3 is checked to
             // show that the result is copied from the first cylinder.
             EXPECT_EQ(G_instCal[CHT_1].NUM_CAL_PTS, 8);
             EXPECT_EQ(G_instCal[CHT_3].points[0].AD_VALUE, 0);
             EXPECT_EQ(G_instCal[CHT_3].points[1].AD_VALUE, 0);
             EXPECT_EQ(G_instCal[CHT_3].points[2].AD_VALUE, INT32_MAX);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetEngineState();
        // The type is set after the reset and before the load, because it decides which channels
        // receive which curve.
        G_engineCfg.engineType = c.type;
        Put("cfg/EGTCHT.QXC", c.file);
        if (c.viaCalKeys) {
            // ApplyCalKeys takes the lines read last, so the file must be read first, and the 1
            // confirms that it was found.
            ASSERT_EQ(readdatabyline(CFG_EGTCHT, CFG_EXT_QXC), 1);
            ApplyCalKeys(CFG_SET_EGTCHT);
        } else {
            LoadEgtChtCalFile();
        }
        c.check();
    }
}

TEST_F(EngineFiles, EgtChtWriteThenLoadKeepsTheCurves) {
    // The file holds one curve per kind, so only the first channel of each kind is filled in.
    const int32_t kinds[] = {EGT_1, TIT_1, CHT_1};
    for (int i = 0; i < 3; ++i) {
        INST_CAL& c = G_instCal[kinds[i]];
        c.NUM_CAL_PTS = 3 + i;
        // Each kind gets its own number of points, 3, 4 and 5, and values offset by i, so curves
        // swapped between kinds would not compare equal.
        for (int p = 0; p < c.NUM_CAL_PTS; ++p) c.points[p] = {p * 1000 + i, p * 700 + 3 * i};
        // TIT is left without a temperature correction, to show that its slope lines are then left
        // out of the file.
        if (i != 1) {
            c.TEMP_CAL_AD_VALUE = 1500 + i;
            c.HI_TEMP_SLOPE = 12;
            c.LOW_TEMP_SLOPE = -9;
        }
    }
    G_instCal[TIT_1].HI_TEMP_SLOPE = 55;  // not written: TEMP_CAL_AD_VALUE is 0
    INST_CAL written[3];
    for (int i = 0; i < 3; ++i) written[i] = G_instCal[kinds[i]];
    WriteEgtChtCalFile();
    EXPECT_EQ(Shown("Writing EGTCHT.QXC ... DONE"), 6);
    const std::string text = File("cfg/EGTCHT.QXC");
    EXPECT_EQ(text.find("TIT.HI_TEMP_SLOPE"), std::string::npos) << text;
    EXPECT_EQ(text.rfind("EGT.NUM_CAL_PTS, 3\nEGT.TEMP_CAL_AD_VALUE, 1500\nEGT.HI_TEMP_SLOPE, 12\n"
                         "EGT.LOW_TEMP_SLOPE, -9\nEGT.DISPLAY_VALUE_1, 0\nEGT.AD_VALUE_1, 0\n",
                         0),
              0u)
        << text;

    // Spoils the first point of every instrument, and the next line the EGT correction. The load
    // has to put both back from the file, since the comparison is with the copies taken before.
    for (INST_CAL& c : G_instCal) c.points[0].DISPLAY_VALUE = -1;
    G_instCal[EGT_1].TEMP_CAL_AD_VALUE = 0;
    LoadEgtChtCalFile();
    for (int i = 0; i < 3; ++i) {
        const INST_CAL& c = G_instCal[kinds[i]];
        EXPECT_EQ(c.NUM_CAL_PTS, written[i].NUM_CAL_PTS);
        EXPECT_EQ(c.TEMP_CAL_AD_VALUE, written[i].TEMP_CAL_AD_VALUE);
        EXPECT_EQ(c.HI_TEMP_SLOPE, written[i].HI_TEMP_SLOPE);
        EXPECT_EQ(c.LOW_TEMP_SLOPE, written[i].LOW_TEMP_SLOPE);
        // Compares the whole array, including the points beyond the count, which have to come back
        // as zeros.
        EXPECT_EQ(std::memcmp(c.points, written[i].points, sizeof c.points), 0) << i;
    }
    // The key is missing from the file, so the load leaves the value in memory as it was.
    EXPECT_EQ(G_instCal[TIT_1].HI_TEMP_SLOPE, 55);
    // The other cylinders are byte-for-byte copies of the first, derived segments included, and
    // not only of its points.
    EXPECT_EQ(std::memcmp(&G_instCal[EGT_6], &G_instCal[EGT_1], sizeof(INST_CAL)), 0);
    EXPECT_EQ(std::memcmp(&G_instCal[CHT_4], &G_instCal[CHT_1], sizeof(INST_CAL)), 0);
}
