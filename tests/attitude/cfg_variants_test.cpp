// The project's own air-data and engine files through the loaders the start
// calls, in their order: as an installer may copy them from a PC (no newline
// after the last line, a comment first, a last line of blanks, a byte-order
// mark, keys of another version, CR LF line ends), which must read as the
// files themselves; and cut short, which must be refused with one log line
// naming the file and what is missing, and left as they are.
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "attitude/airdata_sampling.h"
#include "core/cfgfile.h"
#include "core/netlink.h"
#include "engine/calibration.h"
#include "engine/cfgread.h"
#include "engine/fuel.h"
#include "engine/engine.h"
#include "engine/tanks.h"
#include "tests/attitude/attitude_fixture.h"

using attitudetest::AttitudeTest;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// The files in the order the start loads them.
constexpr const char* kFiles[] = {"AIRDATA.QXD", "AIRDATA.QXC", "AOA.QXC",    "ENGINE.QXD",
                                  "ENGINE.QXC",  "TANKS.QXC",   "EGTCHT.QXC", "HORSEPWR.QXD"};
constexpr int kFileCount = sizeof kFiles / sizeof kFiles[0];

void LoadAsTheStartDoes() {
    LoadAirdataConfig();
    LoadAirdataCal();
    LoadAoaCal();
    LoadEngineCfgFile();
    LoadEngineCalFile();
    LoadTankCalFile();
    LoadEgtChtCalFile();
    LoadHorsepowerFile();
}

// What the files give: every table they fill, byte for byte.
struct Loaded {
    std::vector<uint8_t> bytes;
    static void Add(std::vector<uint8_t>* v, const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        v->insert(v->end(), b, b + n);
    }
    static Loaded Take() {
        Loaded l;
        Add(&l.bytes, G_instLimits, sizeof G_instLimits);
        Add(&l.bytes, G_instCal, sizeof G_instCal);
        Add(&l.bytes, &G_AoaCfg, sizeof G_AoaCfg);
        Add(&l.bytes, &G_airDataScale, sizeof G_airDataScale);
        Add(&l.bytes, &G_engineCfg, sizeof G_engineCfg);
        Add(&l.bytes, G_tankCal, sizeof G_tankCal);
        Add(&l.bytes, &G_hp, sizeof G_hp);
        for (int m : {MOD_AIR, MOD_AOA, MOD_ENG}) Add(&l.bytes, &G_modules[m].present, sizeof G_modules[m].present);
        return l;
    }
};

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The text up to and including the line that begins with `key`.
std::string Through(const std::string& text, const std::string& key) {
    const size_t at = text.find((text.compare(0, key.size(), key) == 0 ? "" : "\n") + key);
    return text.substr(0, text.find('\n', at + 1) + 1);
}

// The text cut inside the line that begins with `key`, `keep` bytes into it.
std::string Inside(const std::string& text, const std::string& key, size_t keep) {
    return text.substr(0, text.find("\n" + key) + 1 + keep);
}

class StartLoaders : public AttitudeTest {
protected:
    void SetUp() override {
        AttitudeTest::SetUp();
        ASSERT_EQ(mkdir(root.Path("cfg").c_str(), 0755), 0);
        const std::string src = COCKPIT_SOURCE_DIR;
        for (const char* f : {"AIRDATA.QXD", "AIRDATA.QXC", "AOA.QXC", "TANKS.QXC", "EGTCHT.QXC"})
            good_[Index(f)] = ReadFile(src + "/tools/cfg/" + f);
        good_[Index("ENGINE.QXD")] = ReadFile(src + "/scripts/samples/ENGINE.QXD");
        // The two the unit writes itself: the sensor curves and the built-in
        // horsepower table.
        G_instCal[OIL_PSI].NUM_CAL_PTS = 2;
        G_instCal[OIL_PSI].points[1] = {1000, 4000};
        G_instCal[OIL_TEMP].NUM_CAL_PTS = 3;
        G_instCal[OIL_TEMP].TEMP_CAL_AD_VALUE = 2000;
        G_instCal[OIL_TEMP].points[1] = {1500, 2000};
        G_instCal[OIL_TEMP].points[2] = {3000, 4000};
        ASSERT_TRUE(WriteEngineCalFile());
        LoadHorsepowerFile();
        good_[Index("ENGINE.QXC")] = ReadFile(Path("ENGINE.QXC"));
        good_[Index("HORSEPWR.QXD")] = ReadFile(Path("HORSEPWR.QXD"));
        for (const std::string& g : good_) ASSERT_GT(g.size(), 40u);

        Start(-1, "");
        whole_ = Loaded::Take();
        ASSERT_EQ(Refusals(Log()), 0) << Log();
        ASSERT_EQ(G_modules[MOD_AOA].present, 1);
        ASSERT_EQ(G_instLimits[AIRSPEED].ENABLE, 1);
        ASSERT_EQ(G_instLimits[OIL_TEMP].ENABLE, 1);
    }
    static int Index(const std::string& name) {
        for (int i = 0; i < kFileCount; ++i)
            if (name == kFiles[i]) return i;
        ADD_FAILURE() << name;
        return 0;
    }
    std::string Path(const std::string& name) { return root.Path("cfg/" + name); }
    static int Refusals(const std::string& log) {
        return CountOf(log, ", file not used\n") + CountOf(log, ", file refused\n");
    }
    // A fresh start: every file whole but file `which`, which holds `text`.
    void Start(int which, const std::string& text) {
        for (int i = 0; i < kFileCount; ++i) ASSERT_TRUE(WriteFile(Path(kFiles[i]), i == which ? text : good_[i]));
        ResetEngineState();
        ResetAirDataState();
        for (MODULE_CFG& m : G_modules) m.present = 0;
        G_engFilesRefused = 0;
        LoadAsTheStartDoes();
    }
    bool Refused(int which) {
        switch (which) {
            case 0: return G_airFiles.qxdRefused != 0;
            case 1: return G_airFiles.qxcRefused != 0;
            case 2: return G_airFiles.aoaRefused != 0;
            case 3: return EngineFileRefused(ENG_FILE_ENGINE_QXD);
            case 4: return EngineFileRefused(ENG_FILE_ENGINE_QXC);
            case 5: return EngineFileRefused(ENG_FILE_TANKS);
            case 6: return EngineFileRefused(ENG_FILE_EGTCHT);
            default: return EngineFileRefused(ENG_FILE_HORSEPWR);
        }
    }

    std::string good_[kFileCount];
    Loaded whole_;
};

}  // namespace

// Each file in each form a PC may give it reads as the file itself: the same
// tables, nothing refused, nothing logged against it, the file untouched.
TEST_F(StartLoaders, FilesAsAPcMayGiveThemReadAsTheFilesThemselves) {
    struct Variant {
        const char* what;
        std::string (*make)(const std::string& text);
    };
    const Variant variants[] = {
        {"no newline after the last line", [](const std::string& t) { return t.substr(0, t.size() - 1); }},
        {"a comment first", [](const std::string& t) { return "# installed 2024-05-01, J. Smith\n" + t; }},
        {"a last line of blanks", [](const std::string& t) { return t + "  \t "; }},
        {"a blank line and a comment between the lines",
         [](const std::string& t) { return Replace(t, "\n", "\n\n; checked\n"); }},
        {"a UTF-8 byte-order mark", [](const std::string& t) { return "\xEF\xBB\xBF" + t; }},
        {"keys of another version",
         [](const std::string& t) {
             const std::string first = t.substr(0, t.find(','));
             const size_t dot = first.find('.');
             const std::string prefix = dot == std::string::npos ? "" : first.substr(0, dot + 1);
             return "INSTALLED_BY, Hangar 4\n" + t + prefix + "REMARK, 3\n";
         }},
        {"CR LF line ends", [](const std::string& t) { return Replace(t, "\n", "\r\n"); }},
        {"a PC's all at once: mark, comment, CR LF, no newline at the end",
         [](const std::string& t) {
             const std::string crlf = Replace(t.substr(0, t.size() - 1), "\n", "\r\n");
             return "\xEF\xBB\xBF# from the installer\r\n" + crlf;
         }},
    };
    for (int f = 0; f < kFileCount; ++f) {
        for (const Variant& v : variants) {
            SCOPED_TRACE(std::string(kFiles[f]) + ": " + v.what);
            const std::string text = v.make(good_[f]);
            const size_t logFrom = Log().size();
            Start(f, text);
            const std::string log = Log().substr(logFrom);
            EXPECT_EQ(Refusals(log), 0) << log;
            EXPECT_FALSE(Refused(f));
            EXPECT_TRUE(Loaded::Take().bytes == whole_.bytes) << "the tables differ from the file's own";
            EXPECT_EQ(ReadFile(Path(kFiles[f])), text) << "rewritten";
        }
    }
}

// A file cut short is refused with one line naming the file and what is
// missing, is left as it is, and is applied no more than a file of binary
// bytes. A cut falls between two lines (the block the cut ends in
// lacks the keys the unit's writer always gives it) or inside a line (a key
// without its value, a number cut to its sign).
TEST_F(StartLoaders, FilesCutShortAreRefusedWithOneLine) {
    const std::string& qxd = good_[Index("AIRDATA.QXD")];
    const std::string& qxc = good_[Index("AIRDATA.QXC")];
    const std::string& aoa = good_[Index("AOA.QXC")];
    const std::string& eng = good_[Index("ENGINE.QXD")];
    const std::string& cal = good_[Index("ENGINE.QXC")];
    const std::string& tanks = good_[Index("TANKS.QXC")];
    const std::string& egt = good_[Index("EGTCHT.QXC")];
    const std::string& hp = good_[Index("HORSEPWR.QXD")];
    struct Cut {
        const char* file;
        std::string text;
        const char* logged;
    };
    const Cut cuts[] = {
        // Between two lines.
        {"AIRDATA.QXD", Through(qxd, "AIRSPEED.SHIFT_ADJ"),
         "ERROR: cfg/AIRDATA.QXD line 12: AIRSPEED.UNITS missing, file not used\n"},
        {"AIRDATA.QXD", Through(qxd, "AIRSPEED.ENABLE"),
         "ERROR: cfg/AIRDATA.QXD line 14: AIRSPEED.AUDIO missing, file not used\n"},
        {"AIRDATA.QXD", Through(qxd, "ALTITUDE.UNITS"),
         "ERROR: cfg/AIRDATA.QXD line 4: BARO.UNITS missing, file not used\n"},
        {"AIRDATA.QXD", Through(qxd, "OAT.MIN"), "ERROR: cfg/AIRDATA.QXD line 17: OAT.SHIFT_ADJ missing, file not used\n"},
        {"ENGINE.QXD", Through(eng, "OIL_TEMP.RED_HIGH"),
         "ERROR: cfg/ENGINE.QXD line 55: OIL_TEMP.UNITS missing, file refused\n"},
        {"ENGINE.QXD", Through(eng, "FUEL_COMP.AUDIO"),
         "ERROR: cfg/ENGINE.QXD line 6: FUEL_COMP.ENABLE missing, file refused\n"},
        {"ENGINE.QXD", Through(eng, "TIT_2.UNITS"), "ERROR: cfg/ENGINE.QXD line 99: TIT_2.ENABLE missing, file refused\n"},
        {"AOA.QXC", Through(aoa, "APPROACH_LANDING"), "ERROR: cfg/AOA.QXC line 9: WARNING_LANDING missing, file not used\n"},
        {"AOA.QXC", Through(aoa, "CRITICAL_AOA"), "ERROR: cfg/AOA.QXC line 16: DECLUTTER_SEGMENT missing, file not used\n"},
        {"TANKS.QXC", Through(tanks, "TANK_2.DISPLAY_VALUE_1"),
         "ERROR: cfg/TANKS.QXC line 16: TANK_2.AD_VALUE_GND_1 missing, file refused\n"},
        {"HORSEPWR.QXD", Through(hp, "MAP55_2"), "ERROR: cfg/HORSEPWR.QXD line 8: MAP75_2 missing, file refused\n"},
        // Inside a line.
        {"AIRDATA.QXD", Inside(qxd, "AIRSPEED.VNO", 5), "ERROR: cfg/AIRDATA.QXD line 7: cut short, file not used\n"},
        {"AIRDATA.QXD", Inside(qxd, "AIRSPEED.VNO", 13), "ERROR: cfg/AIRDATA.QXD line 7: cut short, file not used\n"},
        {"AIRDATA.QXD", Inside(qxd, "AIRSPEED.VNO", 14), "ERROR: cfg/AIRDATA.QXD line 7: cut short, file not used\n"},
        {"AIRDATA.QXD", Inside(qxd, "OAT.MIN", 10), "ERROR: cfg/AIRDATA.QXD line 16: cut short, file not used\n"},
        {"AIRDATA.QXD", Inside(qxd, "OAT.MIN", 11),
         "ERROR: cfg/AIRDATA.QXD line 17: OAT.SHIFT_ADJ missing, file not used\n"},
        {"AIRDATA.QXD", Inside(qxd, "AIRSPEED.UNITS", 17),
         "ERROR: cfg/AIRDATA.QXD line 13: AIRSPEED.ENABLE missing, file not used\n"},
        {"AIRDATA.QXC", Inside(qxc, "AIRSPEED.DISPLAY_VALUE_2", 20),
         "ERROR: cfg/AIRDATA.QXC line 9: cut short, file not used\n"},
        {"AIRDATA.QXC", Inside(qxc, "AIRSPEED.AD_VALUE_3", 22),
         "ERROR: cfg/AIRDATA.QXC line 6: AIRSPEED.NUM_CAL_PTS 4 but point 4 missing, file not used\n"},
        {"AOA.QXC", Inside(aoa, "CRITICAL_AOA", 15), "ERROR: cfg/AOA.QXC line 16: DECLUTTER_SEGMENT missing, file not used\n"},
        {"AOA.QXC", Inside(aoa, "CRITICAL_AOA", 9), "ERROR: cfg/AOA.QXC line 15: cut short, file not used\n"},
        {"ENGINE.QXD", Inside(eng, "OIL_TEMP.RED_HIGH", 21),
         "ERROR: cfg/ENGINE.QXD line 55: OIL_TEMP.UNITS missing, file refused\n"},
        {"ENGINE.QXD", Inside(eng, "OIL_TEMP.YELLOW_HIGH", 10), "ERROR: cfg/ENGINE.QXD line 55: cut short, file refused\n"},
        {"ENGINE.QXD", Inside(eng, "AMPS_SHUNT.YELLOW_LOW", 24),
         "ERROR: cfg/ENGINE.QXD line 39: cut short, file refused\n"},
        {"ENGINE.QXC", Inside(cal, "OIL_TEMP.AD_VALUE_2", 22),
         "ERROR: cfg/ENGINE.QXC line 19: OIL_TEMP.DISPLAY_VALUE_3 missing, file refused\n"},
        {"TANKS.QXC", Inside(tanks, "TANK_2.AD_VALUE_GND_2", 22), "ERROR: cfg/TANKS.QXC line 19: cut short, file refused\n"},
        {"EGTCHT.QXC", Inside(egt, "CHT.DISPLAY_VALUE_2", 7), "ERROR: cfg/EGTCHT.QXC line 14: cut short, file refused\n"},
        {"HORSEPWR.QXD", Inside(hp, "MAP75_2", 9), "ERROR: cfg/HORSEPWR.QXD line 8: cut short, file refused\n"},
    };
    for (const Cut& c : cuts) {
        const size_t last = c.text.rfind('\n', c.text.size() - 2);
        SCOPED_TRACE(std::string(c.file) + " ending in: " + c.text.substr(last + 1));
        const int f = Index(c.file);
        ASSERT_LT(c.text.size(), good_[f].size());
        // The tables as a file refused for a control byte leaves them.
        Start(f, "REFUSED\x01, 1\n");
        const Loaded refused = Loaded::Take();
        const size_t logFrom = Log().size();
        Start(f, c.text);
        const std::string log = Log().substr(logFrom);
        EXPECT_EQ(Refusals(log), 1) << log;
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        for (int other = 0; other < kFileCount; ++other) EXPECT_EQ(Refused(other), other == f) << kFiles[other];
        EXPECT_EQ(ReadFile(Path(kFiles[f])), c.text) << "written over";
        EXPECT_TRUE(Loaded::Take().bytes == refused.bytes) << "the cut file was applied";
    }
}
