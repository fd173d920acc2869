// A display that measures air data from a refused air-data file, fed the
// simulated I/O processor's start readings (tools/iop_sim_defaults.h) after
// the loads of a start from the files ./run.sh installs: the flight page shows
// the failure pictures whichever of the two files is refused, and every reader
// of the air data takes them as absent (the AGL text, the tanks' column, the
// serial outputs, the alerts, the data log, the heading watch, the field
// altitude at power-down and the baro setting restored from it). The whole
// files, standing and at 100 kt, show the same readers alive.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "app/datastore_hooks.h"
#include "app/tasks.h"
#include "attitude/ahrs_drivers.h"
#include "attitude/airdata_sampling.h"
#include "attitude/syscfg.h"
#include "core/files.h"
#include "core/nvram.h"
#include "devices/efis_out.h"
#include "devices/serial.h"
#include "engine/engine.h"
#include "engine_pages/page.h"
#include "grl2/drawtext.h"
#include "autopilot/ap_control.h"
#include "mapdata/mapqueue.h"
#include "panel/iop.h"
#include "panel/iop_frame.h"
#include "panel/power_supervisor.h"
#include "records/discretes.h"
#include "svn/flightdata_merge.h"
#include "svn/svn.h"
#include "svn/svn_build.h"
#include "svn/svn_state.h"
#include "tests/instruments/efis_fixture.h"
#include "tests/svn/svn_scene_util.h"
#include "tests/weather/traffic_fixture.h"
#include "tools/iop_sim_defaults.h"
#include "ui/alerts.h"
#include "weather/gdl90.h"

namespace efistest {
namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

constexpr int kPort = 2;  // the serial port of the outputs
constexpr int32_t kSlotInput1 = 48;  // the alert slot of discrete input 1

std::string Source(const std::string& path) { return ReadFile(std::string(COCKPIT_SOURCE_DIR) + path); }
// The text cut inside the line that holds `inside`: a file written short.
std::string CutInside(const std::string& text, const std::string& inside) {
    const size_t at = text.find(inside);
    EXPECT_NE(at, std::string::npos) << inside;
    return text.substr(0, at + inside.size() / 2);
}

class RefusedAirData : public EfisTest {
protected:
    void SetUp() override {
        EfisTest::SetUp();
        G_NVRam.systemMode = SYSMODE_NORMAL;
        G_NVRam.svnFlags = static_cast<uint8_t>(G_NVRam.svnFlags | 0x01);  // synthetic vision on, its mesh built
        G_svn.built = 1;
        ASSERT_EQ(mkdir(root.Path("cfg").c_str(), 0755), 0);
        for (const auto& [from, to] : {std::pair{"/scripts/samples/ENGINE.QXD", "cfg/ENGINE.QXD"},
                                       std::pair{"/tools/cfg/EGTCHT.QXC", "cfg/EGTCHT.QXC"},
                                       std::pair{"/tools/cfg/TANKS.QXC", "cfg/TANKS.QXC"}}) {
            const std::string text = Source(from);
            ASSERT_FALSE(text.empty()) << from;
            ASSERT_TRUE(WriteFile(root.Path(to), text));
        }
        qxd = Source("/tools/cfg/AIRDATA.QXD");
        qxc = Source("/tools/cfg/AIRDATA.QXC");
        ASSERT_FALSE(qxd.empty() || qxc.empty());
    }
    void TearDown() override {
        G_svn.built = 0;
        G_NVRam.svnFlags = static_cast<uint8_t>(G_NVRam.svnFlags & ~0x01);
        ResetEngineState();
        ResetEnginePagesState();
        ResetAirDataState();
        ResetAlertState();
        EfisTest::TearDown();
    }

    // The engine and air-data modules started as the program starts them, on
    // these air-data files.
    void StartModules(const std::string& qxdText, const std::string& qxcText) {
        ASSERT_TRUE(WriteFile(root.Path("cfg/AIRDATA.QXD"), qxdText));
        ASSERT_TRUE(WriteFile(root.Path("cfg/AIRDATA.QXC"), qxcText));
        ApplyBatteryLimits();
        StartEngineMonitor();
        LoadAirdataConfig();
        LoadAirdataCal();
        G_AirData.baro = 29921;
        InitAirData();
    }
    // One I/O processor frame's readings: every channel, and the selected
    // inputs from `first` on in turn, as the simulator sends them.
    static void PutReadings(uint8_t* frame, const std::array<int, iopsim::kChannels>& raw, int first) {
        for (int ch = 0; ch < iopsim::kChannels; ++ch) IopPutChannelReading(frame, ch, raw[static_cast<size_t>(ch)]);
        for (int slot = 0; slot < kIopSelectedSlots; ++slot) {
            const int input = (first + slot) % 8;
            IopPutSelectedSlot(frame + kIopSelectedOffset + 8 * slot, input,
                               raw[static_cast<size_t>(kIopSelectedChannels[input])]);
        }
    }

    // A start with these air-data files, then the readings (the pitot channel
    // at `pitot`) and one pass of the air-data, engine and snapshot tasks.
    void Start(const std::string& qxdText, const std::string& qxcText, int pitot) {
        ResetEngineState();
        ResetEnginePagesState();
        ResetAirDataState();
        ResetAlertState();
        ResetIopState();
        InitAnalogChannels();
        ResetFlightData();
        G_upTime = 0;  // the channels and tank filters take the first readings whole
        StartModules(qxdText, qxcText);
        auto raw = iopsim::RawDefaults();
        raw[AIRSPEED] = pitot;
        for (int f = 0; f < 8; ++f) {  // every selected input in turn, as the simulator sends them
            uint8_t frame[kIopFrameSize] = {};
            PutReadings(frame, raw, f);
            ButIO(frame, static_cast<int32_t>(sizeof frame));
        }
        TickAdvanceManual(1638);
        SampleAirData();
        UpdateInstruments();
        if (G_modules[MOD_AIR].hwMode == OFFLINE) SampleAirdataChannel(OAT);  // as the engine task does
        SVN_UpdateAirData();
        SVN_MergeFlightData();
        // No terrain data: the sea at 0 ft, so the height above it is the altitude.
        G_FlightData.aglBaro = G_FlightData.baroAlt;
    }

    std::string qxd, qxc;
};

// ---- the flight page ----

// Lit (white) pixels of `text` drawn alone that the frame does not show white:
// the text is in the frame when none are missing.
int MissingText(const grl2test::Frame& frame, float x, float y, float size, uint32_t flags, const char* text,
                int* lit) {
    GRL2_ClearDrawList(&G_drawList3);
    GRL2_ClearFontList(&G_fontList3);
    GRL2_SetCurFontList(&G_fontList3);
    DrawText(31, size, flags, x, y, "%s", text);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    GRL2_RenderFontList(&G_fontList3);
    grl2test::Frame alone;
    EXPECT_TRUE(alone.Read());
    int missing = 0;
    *lit = 0;
    for (int py = 0; py < 480; ++py)
        for (int px = 0; px < 640; ++px) {
            const grl2test::Rgb a = alone.At(px, py);
            if (a[0] < 200 || a[1] < 200 || a[2] < 200) continue;
            ++*lit;
            const grl2test::Rgb f = frame.At(px, py);
            if (f[0] < 200 || f[1] < 200 || f[2] < 200) ++missing;
        }
    return missing;
}

// Cut inside a line, either file is refused and the tape page shows the same
// failure pictures: the red crosses over both tapes, "OAT --- F" and the AGL
// dashes. Before, a refused AIRDATA.QXD left its instruments off, so nothing
// of them was drawn.
TEST_F(RefusedAirData, EitherRefusedFileShowsTheFailurePictures) {
    const struct {
        const char* what;
        std::string qxd, qxc;
    } cases[] = {
        {"AIRDATA.QXD cut", CutInside(qxd, "AIRSPEED.SHIFT_ADJ"), qxc},
        {"AIRDATA.QXC cut", qxd, CutInside(qxc, "AIRSPEED.AD_VALUE_2")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Start(c.qxd, c.qxc, 1000);
        ASSERT_TRUE(AirDataFilesRefused());
        Layout(2);
        SVN_UpdateAglText();  // as the frame does before the pages draw
        Frame();
        const grl2test::Frame f = Render();
        // The crosses at a tenth of a diagonal: the speed tape's from (22, 42)
        // to (82, 302), the altitude tape's from (558, 38) to (618, 302).
        EXPECT_TRUE(grl2test::Near(f.At(28, 68), grl2test::kRed, 40));
        EXPECT_TRUE(grl2test::Near(f.At(564, 64), grl2test::kRed, 40));
        const SCREEN_REGION& r = G_efisRegion;
        int lit = 0;
        EXPECT_EQ(MissingText(f, static_cast<float>(r.x1 - 2), static_cast<float>(r.y0 + 2), 16.0f, DT_RIGHT,
                              "OAT --- F", &lit),
                  0);
        EXPECT_GT(lit, 40);
        EXPECT_EQ(MissingText(f, static_cast<float>(r.x1 - 82), static_cast<float>(r.y1 - 33), 11.5f, 0x609,
                              "AGL: --- ??", &lit),
                  0);
        EXPECT_GT(lit, 40);
    }
}

// ---- the readers ----

struct Readout {
    std::string agl;        // the AGL text
    int32_t tank1;          // TANK_1, tenths of a gallon: 184 on the ground column, 182 in flight
    int32_t efisIas;        // EFIS packet bytes 33-34, knots
    int32_t efisAlt;        // bytes 35-36, tens of feet
    int32_t efisOat;        // byte 44, the signed byte code (0x80 is 0)
    std::string encoder;    // what the altitude-encoder port received
    int32_t flapAlert;      // the flap-speed alert raised
    int32_t inputAlert;     // the flaps input's alert raised
    int16_t logAlt, logIas, logOat;  // the data log's ALTITUDE, AIRSPEED and OAT columns
    bool logging;           // records written: the aircraft counts as active
    bool headingWatch;      // the heading watch ran on the ground
    int32_t fieldSaved;     // savedAltitude after the power-down's save (32767: none)
    int32_t baroRestored;   // the baro setting at the next start from a field of 500 ft
};

bool operator==(const Readout& a, const Readout& b) {
    return a.agl == b.agl && a.tank1 == b.tank1 && a.efisIas == b.efisIas && a.efisAlt == b.efisAlt &&
           a.efisOat == b.efisOat && a.encoder == b.encoder && a.flapAlert == b.flapAlert &&
           a.inputAlert == b.inputAlert && a.logAlt == b.logAlt && a.logIas == b.logIas && a.logOat == b.logOat &&
           a.logging == b.logging && a.headingWatch == b.headingWatch && a.fieldSaved == b.fieldSaved &&
           a.baroRestored == b.baroRestored;
}
std::ostream& operator<<(std::ostream& o, const Readout& r) {
    return o << "{\"" << r.agl << "\", tank " << r.tank1 << ", efis ias " << r.efisIas << " alt " << r.efisAlt
             << " oat 0x" << std::hex << r.efisOat << std::dec << ", encoder \"" << r.encoder.substr(0, 9)
             << "\", alerts " << r.flapAlert << r.inputAlert << ", log " << r.logAlt << "/" << r.logIas << "/"
             << r.logOat << (r.logging ? " on" : " off") << ", heading watch " << r.headingWatch << ", field "
             << r.fieldSaved << ", baro " << r.baroRestored << "}";
}

class RefusedAirDataReaders : public RefusedAirData {
protected:
    Readout Read() {
        Readout r{};
        char text[40] = "";
        SVN_FormatAglText(text, sizeof text);
        r.agl = text;
        r.tank1 = G_instValue[TANK_1].value;

        // The EFIS packet and the altitude encoder into the port's FILE slot.
        EXPECT_EQ(FileOpen("serial2.out", kSlotSerial0 + kPort, kFileWrite | kFileTrunc, nullptr), 1);
        const int32_t func = G_Serial[kPort].func;
        G_cheltonPort = kPort;
        G_Serial[kPort].func = 6;  // " AVTN/CHELTON ": the EFIS packet
        G_EfisOut.rebuild = 1;
        SendEfisOutput();
        G_Serial[kPort].func = 3;  // " TRFC/ICARUS ": "ALT %05d\r"
        SendAltitudeEncoder(kPort);
        G_Serial[kPort].func = func;
        FileClose(kSlotSerial0 + kPort);
        const std::string out = ReadFile(root.Path("serial2.out"));
        EXPECT_GE(out.size(), static_cast<size_t>(kEfisPacketSize));
        if (out.size() >= static_cast<size_t>(kEfisPacketSize)) {
            auto u8 = [&](size_t i) { return static_cast<int32_t>(static_cast<uint8_t>(out[i])); };
            r.efisIas = u8(33) << 8 | u8(34);
            r.efisAlt = static_cast<int16_t>(u8(35) << 8 | u8(36));
            r.efisOat = u8(44);
            r.encoder = out.substr(kEfisPacketSize);
        }

        // Flaps down at 40 degrees, by the flap sensor and by input 1, with
        // the flap-speed warning on: each alert wants more than VFE.
        G_instLimits[AIRSPEED].AUDIO = 1;
        G_instLimits[FLAP_ANG].ENABLE = G_instLimits[FLAP_ANG].AUDIO = 1;
        G_instValue[FLAP_ANG].value = 400;
        G_inputs[0] = INPUT_CFG{INPUT_FLAPS, 0, 0, 0, 1, "FLAPS"};
        G_inputBits = 1;
        CheckAlerts();
        TickAdvanceManual(40000);  // past the 1 s onset
        CheckAlerts();
        r.flapAlert = G_alerts[FLAP_ANG].raised;
        r.inputAlert = G_alerts[kSlotInput1].raised;
        G_inputs[0] = INPUT_CFG{};
        G_inputBits = 0;

        int16_t column[kLogRecordColumns];
        SampleLogColumns(column);
        r.logAlt = column[LOGCOL_ALTITUDE];
        r.logIas = column[LOGCOL_AIRSPEED];
        r.logOat = column[LOGCOL_OAT];
        r.logging = DatastoreAircraftActive();

        // The attitude not yet determined and its heading turning: the watch
        // runs only while the aircraft stands (no GPS here: by its airspeed).
        const std::string logBefore = Log();
        ResetAhrsState();
        G_AhrsModel = 0;  // a unit the watch only logs for
        for (int i = 0; i < 4; ++i) {
            G_Ahrs.kind = 0;
            G_Ahrs.status = AHRS_BIT_ALGORITHM;
            G_Ahrs.validCount = 40;
            G_Ahrs.heading = 200 * i;
            TickAdvanceManual(1638);
            UpdateAhrsStatus();
        }
        r.headingWatch = Log().substr(logBefore.size()).find("during initialization") != std::string::npos;

        G_NVRam.savedAltitude = 32767;
        SaveFieldAltitude();
        r.fieldSaved = G_NVRam.savedAltitude;

        G_NVRam.savedAltitude = 500;
        G_AirData.baro = G_NVRam.baro = 29921;
        InitBaro();
        r.baroRestored = G_AirData.baro;
        return r;
    }
};

// The simulator's start readings through the example files: 1000 ft, 35 F,
// the pitot at 0 kt (1000) or 100 kt (5000). Through no curves (AIRDATA.QXC
// refused) the counts themselves would read 16000 ft and 20, 100 or 500 kt.
TEST_F(RefusedAirDataReaders, RefusedFilesLeaveEveryReaderWithoutAirData) {
    // What each reader does without air data: the same for every refused file.
    const Readout none{"AGL: --- ??", 184, 0, 0, 0x80, "", 0, 0, 0, 0, 0, false, true, 32767, 29921};
    const struct {
        const char* what;
        std::string qxd, qxc;
        int pitot;
        Readout want;
    } cases[] = {
        {"whole files, standing", qxd, qxc, 1000,
         {"AGL: 1000 ??", 184, 0, 100, 35, "ALT 01000\r", 0, 0, 100, 0, 350, false, true, 1000, 29381}},
        {"whole files, 100 kt", qxd, qxc, 5000,
         {"AGL: 1000 ??", 182, 100, 100, 35, "ALT 01000\r", 1, 1, 100, 1000, 350, true, false, 32767, 29381}},
        {"AIRDATA.QXC cut, pitot 200", qxd, CutInside(qxc, "AIRSPEED.AD_VALUE_2"), 200, none},
        {"AIRDATA.QXC cut, pitot 1000", qxd, CutInside(qxc, "AIRSPEED.AD_VALUE_2"), 1000, none},
        {"AIRDATA.QXC cut, pitot 5000", qxd, CutInside(qxc, "AIRSPEED.AD_VALUE_2"), 5000, none},
        {"AIRDATA.QXD cut, pitot 5000", CutInside(qxd, "AIRSPEED.SHIFT_ADJ"), qxc, 5000, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Start(c.qxd, c.qxc, c.pitot);
        EXPECT_EQ(AirDataFilesRefused(), c.want.agl == none.agl);
        EXPECT_EQ(Read(), c.want);
    }
    EXPECT_NE(Log().find("BARO: No Air Data, Field not saved, Baro=29921\n"), std::string::npos);
    EXPECT_NE(Log().find("BARO: Init No Air Data, Last Alt:500 not used, using Baro:29.921\n"), std::string::npos);
}

// ---- every outlet, whatever the raw counts ----

// The raw readings of the air-data channels in one run.
struct AirCounts {
    int altitude, sensorTemp, wing, pitot, oat;
};
// Through the example curves: 1000 ft, 100 kt, 35 F; and 9000 ft, 40 kt,
// 110 F. Through no curve at all the counts themselves.
constexpr AirCounts kCountsA{16000, 16000, 1000, 5000, 19000};
constexpr AirCounts kCountsB{24000, 20000, 3000, 2600, 22000};

// What leaves the display: the synthetic-vision frame, a data-log record,
// message 251 to the GDL 90 receiver and the relative altitude of a target
// at 3000 ft, the two Crossbow aiding packets, the control head's altitude
// reply and the percent power.
struct Outlets {
    grl2test::Frame scene;
    std::vector<int16_t> log;
    std::string ownship;
    double ownAlt;  // message 251's altitude, ft
    int32_t relAlt;
    std::string aiding500, aidingUu, altitudeReply;
    int32_t power;
    int8_t powerValid;
};

// Pixels that differ between two frames.
int Differing(const grl2test::Frame& a, const grl2test::Frame& b) {
    int n = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (a.At(x, y) != b.At(x, y)) ++n;
    return n;
}

class RefusedAirDataOutlets : public RefusedAirData {
protected:
    static constexpr double kLat = 44.2, kLon = -71.3;
    static constexpr int kPort = 2;
    void SetUp() override {
        RefusedAirData::SetUp();
        region_ = G_efisRegion;
        G_efisRegion.active = 1;
        G_efisRegion.variant = 0;
        // Ground of 167 m (548 ft) all round, under every altitude the runs give.
        std::memset(G_terrainGrid, 10, sizeof G_terrainGrid);
        G_mapQueue = MAP_QUEUE{};
        G_mapQueue.refLat = static_cast<int32_t>(kLat * 262144);
        G_mapQueue.refLon = static_cast<int32_t>(kLon * 262144);
        G_mapQueue.terrainValid = 1;
    }
    void TearDown() override {
        UtcClockSet(nullptr);
        SVN_ResetBuild();
        std::memset(G_terrainGrid, 0, sizeof G_terrainGrid);
        G_mapQueue = MAP_QUEUE{};
        G_efisRegion = region_;
        G_AhrsModel = 0;
        ResetGdl90State();
        ResetTaskState();
        RefusedAirData::TearDown();
    }

    // What `send` writes on the serial port.
    std::string Sent(void (*send)()) {
        EXPECT_EQ(FileOpen("port.out", kSlotSerial0 + kPort, kFileWrite | kFileTrunc, nullptr), 1);
        send();
        FileClose(kSlotSerial0 + kPort);
        return ReadFile(root.Path("port.out"));
    }

    // A start with these air-data files and 3 s of the air-data and engine
    // tasks and the snapshot merge on the I/O processor's frames of these
    // counts, the engine at about 2400 RPM; then the outlets.
    Outlets Run(const std::string& qxcText, const AirCounts& c) {
        TickUseManualClock(1000000);  // every run on the same ticks
        ResetEngineState();
        ResetEnginePagesState();
        ResetAirDataState();
        ResetAlertState();
        ResetIopState();
        ResetTaskState();
        ResetGdl90State();
        UtcClockSet([](int64_t* seconds, int32_t* micro) {  // message 251's time: the same in every run
            *seconds = 1700000000;
            *micro = 250000;
        });
        InitAnalogChannels();
        ResetFlightData();
        SVN_ResetBuild();
        G_upTime = 0;
        for (int m : {MOD_AIR, MOD_ENG}) G_modules[m].netState = 0;
        StartModules(qxd, qxcText);
        // No GPS: the position is the one the map last took.
        G_FlightData.gpsLat = G_mapQueue.refLat;
        G_FlightData.gpsLon = G_mapQueue.refLon;

        auto raw = iopsim::RawDefaults();
        raw[ALTITUDE] = c.altitude;
        raw[SENSORTEMP] = c.sensorTemp;
        raw[WINGPRES] = c.wing;
        raw[AIRSPEED] = c.pitot;
        raw[OAT] = c.oat;
        for (int pass = 0; pass < 60; ++pass) {
            uint8_t frame[kIopFrameSize] = {};
            PutReadings(frame, raw, pass);
            // 40 pulses a second at 2 pulses per two revolutions: 2400 RPM.
            IopPutPulseRecord(frame + kIopRpmPulseOffset, PULSE_RECORD{1, 3276801, 0, 3276800, 4000, 32768});
            ButIO(frame, static_cast<int32_t>(sizeof frame));
            TickAdvanceManual(1639);
            TaskAir();
            TaskEngine();
            SVN_MergeFlightData();
        }

        Outlets o{};
        SVN_buildScene();
        EXPECT_EQ(G_svn.built, 1u);
        o.scene = svntest::DrawScene();
        o.log.resize(kLogRecordColumns);
        SampleLogColumns(o.log.data());
        uint8_t report[32] = {};
        GDL90_Ownship(report, static_cast<int32_t>(sizeof report));  // the receiver's own-ship report
        o.ownship = Sent([] { GDL90_SendOwnship(kPort); });
        o.ownAlt = GDL90_BuildOwnship().altitude;
        const std::vector<uint8_t> target = traffictest::TrafficReport(7, kLat + 0.05, kLon, 3000, 0);
        ADSB_FillTarget(target.data(), GetNowTicks(), 0);
        o.relAlt = G_trafficAdsb.targets[0].relAlt;
        o.aiding500 = Sent([] {
            G_AhrsModel = 0;
            SendAhrsAiding(kPort);
        });
        o.aidingUu = Sent([] {
            G_AhrsModel = 2;
            SendAhrsAiding(kPort);
        });
        o.altitudeReply = Sent([] {
            char line[] = "$YG\r\n";
            QXCU_ParseMsg(reinterpret_cast<uint8_t*>(line), 5, kPort);
        });
        o.power = G_instValue[HP].value;
        o.powerValid = G_instValue[HP].sensorValid;
        const int32_t rpm = G_instValue[RPM].value;
        EXPECT_GT(rpm, 5000) << "the engine runs";
        return o;
    }

    SCREEN_REGION region_{};
};

// Twice with very different raw air-data counts: through a refused
// AIRDATA.QXC every outlet is the same, as on a display without air data
// (ownship altitude invalid as GDL 90 marks it, relative altitudes not
// available, aiding without air data, percent power without an OAT, the
// scene's eye on the ground it would otherwise be below); through the whole
// file every one of them follows the counts. Before, the uncalibrated counts
// reached all of them.
TEST_F(RefusedAirDataOutlets, RefusedCurvesLeaveEveryOutletAsWithoutAirData) {
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "AIRDATA.QXC cut" : "whole files");
        const std::string file = refused ? CutInside(qxc, "AIRSPEED.AD_VALUE_2") : qxc;
        const Outlets a = Run(file, kCountsA);
        ASSERT_EQ(AirDataFilesRefused(), refused);
        const Outlets b = Run(file, kCountsB);
        const int pixels = Differing(a.scene, b.scene);
        if (refused) {
            EXPECT_EQ(pixels, 0);
            EXPECT_EQ(a.log, b.log);
            EXPECT_EQ(a.ownship, b.ownship);
            EXPECT_EQ(a.relAlt, kTrafficNoRelAlt);
            EXPECT_EQ(b.relAlt, kTrafficNoRelAlt);
            EXPECT_EQ(a.aiding500, b.aiding500);
            EXPECT_EQ(a.aidingUu, b.aidingUu);
            EXPECT_EQ(a.altitudeReply, b.altitudeReply);
            EXPECT_EQ(a.altitudeReply, "$Y,0\r\n");
            EXPECT_EQ(a.power, b.power);
            EXPECT_EQ(a.powerValid, b.powerValid);
            // As without air data: GDL 90's invalid altitude (code 0xFFF), the
            // AHRS500's speed 0 and altitude not available (0xFF as every
            // unused field), the 'UU' packet without air data and speed.
            EXPECT_EQ(a.ownAlt, 0xFFF * 25 - 1000);
            ASSERT_EQ(a.aiding500.size(), 32u);
            EXPECT_EQ(a.aiding500.substr(20, 6), std::string("\0\0\xFF\xFF\xFF\xFF", 6));
            ASSERT_EQ(a.aidingUu.size(), 18u);
            EXPECT_EQ(a.aidingUu.substr(5, 3), std::string(3, '\0'));
        } else {
            EXPECT_GT(pixels, 10000);
            EXPECT_NE(a.log, b.log);
            EXPECT_NE(a.ownship, b.ownship);
            EXPECT_EQ(a.ownAlt, 1000.0);
            EXPECT_EQ(b.ownAlt, 9000.0);
            EXPECT_EQ(a.relAlt, 2000);
            EXPECT_NE(a.relAlt, b.relAlt);
            EXPECT_NE(a.aiding500, b.aiding500);
            EXPECT_NE(a.aidingUu, b.aidingUu);
            EXPECT_NE(a.altitudeReply, b.altitudeReply);
            EXPECT_NE(a.power, b.power);
        }
        for (const Outlets* o : {&a, &b}) {
            EXPECT_EQ(o->aiding500.size(), 32u);
            EXPECT_EQ(o->aidingUu.size(), 18u);
            EXPECT_GT(o->ownship.size(), 56u);
            EXPECT_EQ(o->powerValid, 1);
        }
    }
}

// The 'UU' aiding packet sends its true airspeed only under its own flag
// (air data and OAT usable): refused curves, and whole curves with the OAT
// reading out of its limits (shown "---"), give the flag 0 and the speed 0,
// as the AHRS500's message gives speed 0; healthy readings give the flag and
// the true airspeed. Before, the OAT case sent the speed (from a density
// altitude of the unusable OAT) under a flag of 0.
TEST_F(RefusedAirDataOutlets, UuAidingSpeedOnlyUnderItsFlag) {
    AirCounts oatOut = kCountsA;
    oatOut.oat = 0;
    struct Row {
        const char* what;
        bool refused;
        AirCounts counts;
        bool usable;
    };
    const Row rows[] = {
        {"curves refused", true, kCountsA, false},
        {"OAT out of its limits", false, oatOut, false},
        {"healthy", false, kCountsA, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const Outlets o = Run(r.refused ? CutInside(qxc, "AIRSPEED.AD_VALUE_2") : qxc, r.counts);
        ASSERT_EQ(o.aidingUu.size(), 18u);
        const int flag = static_cast<uint8_t>(o.aidingUu[5]);
        const int speed = static_cast<uint8_t>(o.aidingUu[6]) << 8 | static_cast<uint8_t>(o.aidingUu[7]);
        if (!r.refused && !r.usable) {
            EXPECT_EQ(+G_AirData.oatValid, 0) << "the OAT shown ---";
        }
        EXPECT_EQ(flag, r.usable ? 1 : 0);
        if (r.usable) {
            EXPECT_GT(G_AirData.tas, 900) << "about 100 kt";
            EXPECT_EQ(speed, static_cast<int>(std::lround(G_AirData.tas * 0.05144444704055787 * 128.0)));
        } else {
            EXPECT_EQ(speed, 0);
        }
        ASSERT_EQ(o.aiding500.size(), 32u);
        if (!r.usable) {
            EXPECT_EQ(o.aiding500.substr(20, 2), std::string(2, '\0')) << "the AHRS500's speed";
        }
    }
}

}  // namespace
}  // namespace efistest
