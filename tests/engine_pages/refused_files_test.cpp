// The engine's configuration and calibration files damaged on the card: a
// truncated, an empty and a garbage copy of each is refused with a log line
// naming the file and the line, the values it feeds read as failed, the file
// is left as it is, and the good file gives the same values again.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>

#include "core/cfgfile.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "engine/calibration.h"
#include "engine/cfgread.h"
#include "engine/fuel.h"
#include "engine/engine.h"
#include "engine/tanks.h"
#include "engine_pages/page.h"
#include "panel/iop.h"
#include "tests/engine_pages/engine_page_fixture.h"
#include "tests/support/test_support.h"
#include "ui/messages.h"

using testsupport::Count;
using testsupport::ReadFile;
using testsupport::TempRoot;
using testsupport::WriteFile;

namespace {

void LoadEngineFiles() {
    LoadEngineCfgFile();
    LoadEngineCalFile();
    LoadTankCalFile();
    LoadEgtChtCalFile();
    LoadHorsepowerFile();
}

// Inputs within their limits; the analog A/D counts of a running engine.
void InputsInRange() {
    for (int32_t n = 0; n < INST_COUNT; ++n) {
        G_analogChannels[n] = {};
        G_analogChannels[n].value = 2000;
        G_analogChannels[n].lowLimit = 10;
        G_analogChannels[n].highLimit = 4000;
    }
}

// An installation: a four-cylinder engine, every instrument on, calibrated
// tanks, an oil-pressure curve, an EGT curve, the built-in horsepower table.
void Install() {
    for (int32_t n = FUEL_COMP; n < INST_COUNT; ++n)
        G_instLimits[n] = {5000, 4500, 4000, 200, 100, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    for (int32_t t = TANK_1; t <= TANK_4; ++t) G_instLimits[t].MAX = 240;
    G_engineCfg = kEngineCfgInitial;
    for (int t = 0; t < 4; ++t) {
        TANK_CAL& tc = G_tankCal[t];
        tc.numCalPts = 3;
        for (int m = 0; m < 3; ++m) tc.points[m] = {100 * m, 1000 * (m + 1), 1000 * (m + 1) + 50};
    }
    G_instCal[OIL_PSI].NUM_CAL_PTS = 2;
    G_instCal[OIL_PSI].points[0] = {0, 0};
    G_instCal[OIL_PSI].points[1] = {1000, 4000};
    G_instCal[EGT_1].NUM_CAL_PTS = 2;
    G_instCal[EGT_1].points[0] = {0, 0};
    G_instCal[EGT_1].points[1] = {16000, 4000};
    ASSERT_TRUE(WriteEngineCfgFile());
    ASSERT_TRUE(WriteEngineCalFile());
    ASSERT_TRUE(WriteEgtChtCalFile());
    ASSERT_TRUE(WriteTankCalFile());
    LoadHorsepowerFile();  // none yet: the built-in table is written
}

struct FileCase {
    const char* name;  // in cfg/
    int32_t inst;      // an instrument the file feeds
};
constexpr FileCase kFiles[] = {
    {"ENGINE.QXD", OIL_PSI}, {"ENGINE.QXC", OIL_PSI}, {"EGTCHT.QXC", EGT_1},
    {"TANKS.QXC", TANK_1},   {"HORSEPWR.QXD", HP},
};

// The good text cut inside the key of a line about halfway: what is left of
// the line has no comma. (A cut inside the last number of a whole pair reads
// as that number; the start loaders' test covers those.)
std::string Truncated(const std::string& good) {
    const size_t line = good.rfind('\n', good.size() / 2) + 1;
    return good.substr(0, line + 3);
}

std::string Garbage(unsigned seed) {
    std::mt19937 random(seed);
    std::string g(400, '\0');
    for (char& c : g) c = static_cast<char>(random() & 0xFF);
    return g;
}

int32_t LinesStarted(const std::string& text) {
    int32_t n = 1;
    for (char c : text) n += c == '\n' ? 1 : 0;
    return n;
}

class RefusedFiles : public ::testing::Test {
protected:
    void SetUp() override {
        InitSysLog();
        mkdir(root_.Path("cfg").c_str(), 0755);
        std::memcpy(saved_, G_modules, sizeof saved_);
        ResetEngineState();
        ResetEnginePagesState();
        ResetMessageState();
        std::memset(&G_NVRam, 0, sizeof G_NVRam);
        for (int m = 0; m < MODULE_COUNT; ++m) G_modules[m].hwMode = OFFLINE;
        G_modules[MOD_ENG].hwMode = INTERNAL;
        G_modules[MOD_ENG].netState = 0;
        G_upTime = 0;
        InputsInRange();
        Install();
        for (const FileCase& f : kFiles) good_[&f - kFiles] = ReadFile(Path(f.name));
    }
    void TearDown() override {
        std::memcpy(G_modules, saved_, sizeof saved_);
        ResetEngineState();
        ResetEnginePagesState();
        ResetMessageState();
    }
    std::string Path(const char* name) const { return root_.Path(std::string("cfg/") + name); }
    std::string Log() const { return testsupport::LogText(root_); }
    // Every file good, loaded, and one pass of the value update.
    void LoadGood() {
        for (const FileCase& f : kFiles) ASSERT_TRUE(WriteFile(Path(f.name), good_[&f - kFiles]));
        LoadEngineFiles();
        UpdateInstruments();
    }

    TempRoot root_;
    MODULE_CFG saved_[MODULE_COUNT];
    std::string good_[5];
};

TEST_F(RefusedFiles, TruncatedEmptyAndGarbageCopiesAreRefused) {
    for (const FileCase& f : kFiles) {
        const std::string& good = good_[&f - kFiles];
        ASSERT_GT(good.size(), 40u) << f.name;
        LoadGood();
        ASSERT_EQ(G_engFilesRefused, 0u) << f.name;
        const INST_VALUE shown = G_instValue[f.inst];
        ASSERT_EQ(int32_t{shown.sensorValid}, 1) << f.name;

        struct Damage {
            const char* what;
            std::string text;
            int32_t line;  // the line the log names; 0: any
        };
        const std::string cut = Truncated(good);
        const Damage damages[] = {
            {"truncated", cut, LinesStarted(cut)},
            {"empty", "", 1},
            {"garbage", Garbage(static_cast<unsigned>(&f - kFiles) + 1), 0},
        };
        for (const Damage& d : damages) {
            SCOPED_TRACE(std::string(f.name) + " " + d.what);
            ASSERT_TRUE(WriteFile(Path(f.name), d.text));
            const size_t before = Count(Log(), "file refused");
            LoadEngineFiles();
            UpdateInstruments();
            const std::string log = Log();
            EXPECT_EQ(Count(log, "file refused"), before + 1);
            const std::string named = std::string("ERROR: cfg/") + f.name + " line " +
                                      (d.line != 0 ? std::to_string(d.line) + ":" : "");
            EXPECT_NE(log.find(named), std::string::npos) << log;
            if (std::string(f.name) == "HORSEPWR.QXD" && d.text.empty()) {
                // An empty table file is replaced by the built-in table.
                EXPECT_EQ(ReadFile(Path(f.name)), good);
                EXPECT_EQ(int32_t{G_instValue[f.inst].sensorValid}, 1);
                continue;
            }
            EXPECT_EQ(ReadFile(Path(f.name)), d.text) << "never written back";
            EXPECT_EQ(int32_t{G_instValue[f.inst].sensorValid}, 0);
            // The good file again: the same value as before, valid.
            LoadGood();
            EXPECT_EQ(G_engFilesRefused, 0u);
            EXPECT_EQ(int32_t{G_instValue[f.inst].sensorValid}, 1);
            EXPECT_EQ(int32_t{G_instValue[f.inst].value}, int32_t{shown.value});
        }
    }
}

// Damage that leaves whole lines: a table cut between two lines, a key of the
// file without its number, a file of other keys. Absent files are no refusal.
TEST_F(RefusedFiles, WholeLinesThatDoNotMakeTheFile) {
    struct Case {
        const char* file;
        std::string text;
        std::string logged;
        int32_t inst;
    };
    const std::string tanks = good_[3];
    const std::string tanksCut = tanks.substr(0, tanks.find("TANK_2.AD_VALUE_FLT_1"));
    const Case cases[] = {
        {"TANKS.QXC", tanksCut,
         ("ERROR: cfg/TANKS.QXC line " + std::to_string(LinesStarted(tanksCut)) +
          ": TANK_2.AD_VALUE_FLT_1 missing, file refused\n"),
         TANK_2},
        {"ENGINE.QXD", "ENGINE_TYPE, STD_4CYL\nOIL_PSI.MAX, 1000\nOIL_PSI.ENABLE, on\n",
         "ERROR: cfg/ENGINE.QXD line 3: OIL_PSI.ENABLE has no number, file refused\n", OIL_PSI},
        {"EGTCHT.QXC", "EGT.NUM_CAL_PTS, 2\nEGT.DISPLAY_VALUE_1, 0\nEGT.AD_VALUE_1, 0\nEGT.DISPLAY_VALUE_2, 16000\n",
         "ERROR: cfg/EGTCHT.QXC line 5: EGT.AD_VALUE_2 missing, file refused\n", EGT_1},
        {"ENGINE.QXC", "Checklist, before start\nFuel, on\n",
         "ERROR: cfg/ENGINE.QXC line 1: none of the file's keys, file refused\n", OIL_PSI},
        {"HORSEPWR.QXD", "RATED_HP, 180\nENABLE, 1\nRPM_1, 2000\nMAP55_1, 21.6\n",
         "ERROR: cfg/HORSEPWR.QXD line 5: MAP75_1 missing, file refused\n", HP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        LoadGood();
        ASSERT_TRUE(WriteFile(Path(c.file), c.text));
        LoadEngineFiles();
        UpdateInstruments();
        EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
        EXPECT_EQ(int32_t{G_instValue[c.inst].sensorValid}, 0);
        EXPECT_EQ(ReadFile(Path(c.file)), c.text);
    }
    // No files at all: the defaults, as before, and nothing refused.
    LoadGood();
    for (const FileCase& f : kFiles) ASSERT_EQ(unlink(Path(f.name).c_str()), 0);
    LoadEngineFiles();
    UpdateInstruments();
    EXPECT_EQ(G_engFilesRefused, 0u);
    EXPECT_EQ(int32_t{G_instValue[TANK_1].sensorValid}, 1);
    EXPECT_EQ(int32_t{G_instValue[OIL_PSI].sensorValid}, 1);
}

// With a FADEC the readings need the limits of a good ENGINE.QXD too.
TEST_F(RefusedFiles, FadecReadingsFailWithoutTheLimits) {
    G_fadec.inUse = 1;
    G_fadec.kind = kFadecSbc250;
    ASSERT_TRUE(WriteFile(Path("ENGINE.QXD"), Garbage(7)));
    LoadEngineCfgFile();
    uint8_t frame[kFadecFrameSize] = {};
    ParseFadecMsg(frame, kFadecFrameSize, 0);
    EXPECT_EQ(int32_t{G_instValue[RPM].sensorValid}, 0);
    EXPECT_EQ(int32_t{G_instValue[EGT_1].sensorValid}, 0);
    LoadGood();
    ParseFadecMsg(frame, kFadecFrameSize, 0);
    EXPECT_EQ(int32_t{G_instValue[RPM].sensorValid}, 1);
}

}  // namespace

namespace engtest {
namespace {

// The engine page with a garbage TANKS.QXC: the main tanks show no data, not
// an empty table's red "0+".
class RefusedTankFile : public EnginePage {
protected:
    TempRoot root_;
};

TEST_F(RefusedTankFile, TankGaugesShowNoData) {
    mkdir(root_.Path("cfg").c_str(), 0755);
    InputsInRange();
    for (int32_t t = TANK_1; t <= TANK_4; ++t) G_instLimits[t].MAX = 240;
    ASSERT_TRUE(WriteFile(root_.Path("cfg/TANKS.QXC"), Garbage(3)));
    LoadTankCalFile();
    for (int32_t t = TANK_1; t <= TANK_2; ++t) UpdateInstrument(t);
    Show(1);
    Draw();
    EXPECT_EQ(Count(testsupport::LogText(root_), "ERROR: cfg/TANKS.QXC line "), 1u);
    EXPECT_FALSE(HasText("0+"));
    size_t dashes = 0;
    for (const Text& t : Texts()) dashes += t.text == "--" ? 1 : 0;
    EXPECT_GE(dashes, 2u);
    // The same page with no file at all: the empty table reads 0 on its plateau.
    ASSERT_EQ(unlink(root_.Path("cfg/TANKS.QXC").c_str()), 0);
    LoadTankCalFile();
    for (int32_t t = TANK_1; t <= TANK_2; ++t) UpdateInstrument(t);
    Draw();
    EXPECT_TRUE(HasText("0+"));
}

}  // namespace
}  // namespace engtest
