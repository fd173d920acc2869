// The GPS helpers (source choice, jump filter, degrees/minutes/seconds, the
// position text, the flight-plan leg, the test sentences) and the NMEA
// sentences the display sends, written to a port and read back by our own
// NMEA parser.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "core/clock.h"
#include "devices/gps.h"
#include "devices/nmea.h"
#include "devices/serial.h"
#include "mapdata/flight_plans.h"
#include "svn/flightdata_merge.h"
#include "tests/core/files_fixture.h"

namespace {

// Checks the GPS functions through shared global state: the tests fill G_FlightData, the source
// records or a flight plan, then compare what the functions return, log or build. Time is moved by
// hand, 32768 ticks to the second, because the jump filter and the age of received sentences
// depend on it. Expected NMEA sentences are written as bodies, and Sentence frames them with a
// checksum worked out apart from the tested code. Positions are integer latitude and longitude
// pairs, kDeg units to the degree, north and east positive.
constexpr int32_t kDeg = 262144;
constexpr int kPort = 1;

// Saves the port record and the clock that tests overwrite, and resets the shared state both
// before and after, so that no test sees another's fix, plan or held jump.
class GpsOutTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        ResetNavState();
        ResetNmeaState();
        ResetFlightData();
        ResetGpsJumpFilter();
        saved_ = G_Serial[kPort];
        savedTime_ = G_dateTime;
        // 2025-06-14 12:34:56.78 UTC
        G_dateTime.tvSec = 1749904496;
        G_dateTime.tvUsec = 780000;
    }
    void TearDown() override {
        G_Serial[kPort] = saved_;
        G_dateTime = savedTime_;
        ResetNavState();
        ResetNmeaState();
        ResetFlightData();
        ResetGpsJumpFilter();
        FilesTest::TearDown();
    }
    // A good fix at 45.5 N (and one unit), 122.25 W.
    static void GoodFix() {
        // Sets every field that the RMC cases change, so calling it before each case undoes the
        // one before.
        SVN_DATA& fd = G_FlightData;
        fd.gpsValid = 1;
        fd.gpsFlags = 0x3009;
        // The extra unit is 60 / 262144 = 0.000229 minutes, which the sentences show as
        // 4530.00022: the fifth decimal is cut off, not rounded up.
        fd.gpsLat = 45 * kDeg + kDeg / 2 + 1;
        fd.gpsLon = -(122 * kDeg + kDeg / 4);
        fd.gpsSpeed = 123.4f;
        fd.gpsTrueTrack = 271.3f;
        fd.gpsTrack = 256.0f;
        // Negative is east here: -3.5 is sent as 3.5,E.
        fd.gpsMagVar = -3.5f;
        fd.gpsAlt = 1000.0f;
    }
    // body between '$' and '*' with its checksum and CR LF.
    static std::string Sentence(const std::string& body) {
        unsigned x = 0;
        for (unsigned char c : body) x ^= c;
        char sum[8];
        snprintf(sum, sizeof sum, "*%02X\r\n", x & 0xFF);
        return "$" + body + sum;
    }
    // Runs one sentence builder. The returned length must equal the text's length, so a length
    // that counts the terminator fails here.
    template <typename Build>
    static std::string Built(Build build) {
        char out[kNmeaOutSize];
        const int32_t n = build(out);
        EXPECT_EQ(static_cast<size_t>(n), strlen(out));
        return std::string(out, static_cast<size_t>(n));
    }
    SERIAL_PORT saved_;
    DATE_TIME savedTime_;
};

// ---- source choice ----

TEST_F(GpsOutTest, ValidGpsSourceCyclesFromTheIndex) {
    struct Case {
        std::vector<uint32_t> flags;  // gpsFlags of sources 0, 1, 2
        int32_t index;
        int32_t expected;
    };
    // The search starts at the index and goes round: with index 2 and only source 0 good it tries
    // 2, then 0. A source needs both bits of 0x1001; one alone is passed over. An index out of
    // range is taken as 0, so 9 with no good source gives 0, not 9.
    const Case cases[] = {
        {{0x1001, 0, 0}, 2, 0},        // wraps round to 0
        {{0, 0, 0}, 2, 2},             // none: the index itself
        {{0x1001, 0x1001, 0}, 7, 0},   // out of range: starts at 0
        {{0, 0x1001, 0x1001}, -1, 1},
        {{0x1001, 0x0001, 0x1001}, 1, 2},  // valid without integrity is passed
        {{0x1001, 0x1000, 0}, 1, 0},
        {{0, 0, 0}, 9, 0},
    };
    for (const Case& c : cases) {
        for (int s = 0; s < 3; ++s) NavSource(s)->gpsFlags = c.flags[static_cast<size_t>(s)];
        EXPECT_EQ(GetValidGpsSource(c.index), c.expected) << "index " << c.index;
    }
}

// ---- jump filter ----

TEST_F(GpsOutTest, ATwoDegreeJumpIsHeldSixFixesThenAcceptedWithRelocating) {
    const int32_t home[2] = {44 * kDeg, -71 * kDeg};
    const int32_t away[2] = {46 * kDeg, -71 * kDeg};
    // The first fix after a reset has nothing to be compared with and is taken as it is.
    EXPECT_EQ(FilterGpsJump(home)[0], home[0]);
    for (int fix = 1; fix <= 6; ++fix) {
        TickAdvanceManual(32768);
        const int32_t* kept = FilterGpsJump(away);
        EXPECT_EQ(kept[0], home[0]) << "fix " << fix;
        EXPECT_EQ(Count(Log(), "relocating"), 0u);
    }
    TickAdvanceManual(32768);
    EXPECT_EQ(FilterGpsJump(away)[0], away[0]);
    const std::string log = Log();
    EXPECT_EQ(Count(log, "WARNING: GPS relocate detected Cur(44.0000,-71.0000) New(46.0000,-71.0000) @"), 1u) << log;
    EXPECT_EQ(Count(log, "WARNING: GPS relocating from(44.0000,-71.0000) to(46.0000,-71.0000) @"), 1u) << log;
    // Small steps follow at once.
    const int32_t near[2] = {46 * kDeg + kDeg / 2, -71 * kDeg};
    TickAdvanceManual(32768);
    // Half a degree is below the jump limit, while the two degrees above are over it.
    EXPECT_EQ(FilterGpsJump(near)[0], near[0]);
}

// A relocation is taken only once it has lasted more than 5 held fixes and
// more than 5 s: fixes every 2 s are held 6 times (the count decides), fixes
// every 0.1 s until 5 s have passed (the time decides).
TEST_F(GpsOutTest, AJumpIsAcceptedAfterMoreThanFiveHeldFixesAndFiveSeconds) {
    struct Case {
        uint32_t interval;  // ticks between fixes
        int held;           // fixes that keep the old position
    } cases[] = {
        {65536, 6},  // 2 s: the 5 s are over at the fourth fix, the count holds it and two more
        {32768, 6},  // 1 s
        {3277, 50},  // 0.1 s: 49 x 3277 ticks is below 5 s, 50 x 3277 above
    };
    const int32_t home[2] = {44 * kDeg, -71 * kDeg};
    const int32_t away[2] = {44 * kDeg, -68 * kDeg};
    for (const Case& c : cases) {
        // Without a fresh filter the position accepted in the last case would still be the current
        // one.
        ResetGpsJumpFilter();
        FilterGpsJump(home);
        int held = 0;
        // The bound ends the loop for a filter that never accepts: held is then 100 and the
        // comparison fails.
        for (int fix = 1; fix <= 100; ++fix) {
            TickAdvanceManual(c.interval);
            // The time runs from the first held fix. At 3277 ticks, fix 50 comes 49 intervals or
            // 160573 ticks later, below 5 x 32768 = 163840, and is held; fix 51 comes at 163850
            // and is accepted.
            if (FilterGpsJump(away)[1] != home[1]) break;
            ++held;
        }
        EXPECT_EQ(held, c.held) << "every " << c.interval << " ticks";
    }
}

TEST_F(GpsOutTest, AJumpToZeroZeroIsNeverAcceptedAndLoggedOnce) {
    const int32_t home[2] = {44 * kDeg, -71 * kDeg};
    const int32_t zero[2] = {0, 0};
    FilterGpsJump(home);
    // A minute is far beyond the 5 s and the held fixes after which another jump is accepted.
    for (int s = 0; s < 60; ++s) {
        TickAdvanceManual(32768);
        const int32_t* kept = FilterGpsJump(zero);
        ASSERT_EQ(kept[0], home[0]) << "second " << s;
        ASSERT_EQ(kept[1], home[1]) << "second " << s;
    }
    const std::string log = Log();
    EXPECT_EQ(Count(log, "INFO: Ignoring Jump to 0.0, 0.0\n"), 1u) << log;
    EXPECT_EQ(Count(log, "relocate detected"), 1u) << log;
    EXPECT_EQ(Count(log, "relocating"), 0u) << log;
}

TEST_F(GpsOutTest, CrossingTheDateLineIsNoJump) {
    // The two longitudes are 0.1 degree apart across 180 but 359.9 apart as plain numbers, so the
    // filter has to measure the shorter way round.
    const int32_t east[2] = {-17 * kDeg, static_cast<int32_t>(179.95 * kDeg)};
    const int32_t west[2] = {-17 * kDeg, static_cast<int32_t>(-179.95 * kDeg)};
    FilterGpsJump(east);
    TickAdvanceManual(32768);
    EXPECT_EQ(FilterGpsJump(west)[1], west[1]);
    TickAdvanceManual(32768);
    EXPECT_EQ(FilterGpsJump(east)[1], east[1]);
    // This word is found in the line that reports a detected jump, so even a jump that was only
    // held would show.
    EXPECT_EQ(Count(Log(), "relocate"), 0u) << Log();
}

// ---- degrees, minutes, seconds and the position text ----

TEST_F(GpsOutTest, DegreesMinutesSecondsAndPositionText) {
    struct Case {
        double lat, lon;
        char latHemi;
        int32_t latD;
        // latM holds the minutes with their fraction, and latS gives that fraction again in
        // seconds: 0.0125 degrees is latM 0.75 and latS 45.
        float latM, latS;
        char lonHemi;
        int32_t lonD;
        const char* text;
    };
    const Case cases[] = {
        {-12.5, 0.0, 'S', 12, 30.0f, 0.0f, 'E', 0, "1230.00000,S,00000.00000,E"},
        {45.5, -122.25, 'N', 45, 30.0f, 0.0f, 'W', 122, "4530.00000,N,12215.00000,W"},
        {0.0125, 179.99, 'N', 0, 0.75f, 45.0f, 'E', 179, "0000.75004,N,17959.40010,E"},
    };
    for (const Case& c : cases) {
        // Rounds to the nearest unit: 0.0125 x 262144 = 3276.8 becomes 3277, which is 0.750046
        // minutes and is cut to 00.75004 in the text.
        const int32_t pos[2] = {static_cast<int32_t>(std::lround(c.lat * kDeg)),
                                static_cast<int32_t>(std::lround(c.lon * kDeg))};
        DMS_POSITION d{};
        ASSERT_EQ(LatLonToDms(pos, &d), &d);
        EXPECT_EQ(d.latHemi, c.latHemi) << c.lat;
        EXPECT_EQ(d.latD, c.latD) << c.lat;
        EXPECT_NEAR(d.latM, c.latM, 1e-3) << c.lat;
        EXPECT_NEAR(d.latS, c.latS, 1e-2) << c.lat;
        EXPECT_EQ(d.lonHemi, c.lonHemi) << c.lon;
        EXPECT_EQ(d.lonD, c.lonD) << c.lon;
        char text[64];
        FormatNmeaLatLon(pos, text, sizeof text);
        EXPECT_STREQ(text, c.text);
    }
    // The module's own record.
    const int32_t pos[2] = {kDeg, -kDeg};
    // Without a record from the caller the function fills its own and returns it, so the next such
    // call overwrites the result, as the null position below does.
    DMS_POSITION* own = LatLonToDms(pos, nullptr);
    EXPECT_EQ(own->latD, 1);
    EXPECT_EQ(own->lonHemi, 'W');
    EXPECT_EQ(LatLonToDms(nullptr, nullptr), own);
    EXPECT_EQ(own->latD, 0);
    EXPECT_EQ(own->lat, 0);
    // Positions off the globe keep their fields' widths.
    const int32_t wild[2] = {INT32_MIN, INT32_MAX};
    char text[64];
    FormatNmeaLatLon(wild, text, sizeof text);
    EXPECT_STREQ(text, "9000.00000,S,18000.00000,E");
}

// ---- the flight-plan leg and the test sentences ----

TEST_F(GpsOutTest, FlightPlanLegFollowsTheVnavPlan) {
    struct Case {
        int32_t valid, count, curLeg, target;
        int32_t active;
    };
    // A leg is active when the plan is valid, a target altitude is set and curLeg lies between 1
    // and count - 1: with four waypoints 3 is active, 0 and 4 are not.
    const Case cases[] = {
        {1, 4, 2, 5000, 1},  {1, 4, 2, kFltAltNone, 0}, {0, 4, 2, 5000, 0}, {1, 0, 0, 5000, 0},
        {1, 4, 0, 5000, 0},  {1, 4, 4, 5000, 0},        {1, 4, 3, 5000, 1}, {1, 4, -1, 5000, 0},
    };
    G_Nav.fltPlan.activePlan = 2;
    FLT_PLAN* plan = FltPlanGet(2);
    for (const Case& c : cases) {
        plan->valid = c.valid;
        plan->count = c.count;
        plan->curLeg = c.curLeg;
        G_Nav.fltPlan.vnav.targetAlt = c.target;
        EXPECT_EQ(FltPlanLegActive(), c.active) << c.valid << " " << c.count << " " << c.curLeg << " " << c.target;
        const FLT_PLAN_WP* wp = FltPlanLegWpt();
        ASSERT_NE(wp, nullptr);
        // A waypoint is returned even when the leg is not active. curLeg is checked against the
        // size of the table, not against count, and falls back to waypoint 0, as for -1.
        EXPECT_EQ(wp, &plan->wp[c.curLeg >= 0 && c.curLeg < kFltPlanWpts ? c.curLeg : 0]);
    }
    G_Nav.fltPlan.activePlan = 9;
    // An active plan number that names no plan gives null, so callers have to check the pointer.
    EXPECT_EQ(FltPlanLegWpt(), nullptr);
    EXPECT_EQ(FltPlanLegActive(), 0);
}

TEST_F(GpsOutTest, TestSentencesCarryTheTableAndGoodChecksums) {
    LogNmeaTestSentences();
    const std::string log = Log();
    EXPECT_EQ(Count(log, "**** NMEA TEST APROACH TEST DATA ****\n"), 1u);
    EXPECT_EQ(Count(log, "**** NMEA TEST TERMINAL TEST DATA ****\n"), 1u);
    EXPECT_EQ(Count(log, "**** NMEA TEST ENROUTE TEST DATA ****\n"), 1u);
    std::vector<std::string> rmb;
    size_t sentences = 0;
    // Headings stand between the sentences in the log, so each sentence is found by its dollar
    // sign and cut at the line end.
    for (size_t at = log.find('$'); at != std::string::npos; at = log.find('$', at + 1)) {
        const std::string line = log.substr(at, log.find('\n', at) - at);
        EXPECT_EQ(CheckNmeaCrc(line.c_str(), static_cast<int32_t>(line.size())), 1) << line;
        if (line.rfind("$GPRMB,", 0) == 0) rmb.push_back(line);
        ++sentences;
    }
    // Three tables, each of kNmeaTestSteps steps, with three sentences to a step, one of them an
    // RMB.
    EXPECT_EQ(sentences, 3u * 3 * kNmeaTestSteps);
    ASSERT_EQ(rmb.size(), 3u * kNmeaTestSteps);
    for (size_t i = 0; i < rmb.size(); ++i) {
        char xtk[16];
        const int v = G_nmeaTestXtk[i];
        // Table values are hundredths, so 125 would give ,1.25,R, here. The letter changes after
        // the first 11 steps of each table, hence the remainder.
        snprintf(xtk, sizeof xtk, ",%d.%02d,%c,", v / 100, v % 100, i % kNmeaTestSteps < 11 ? 'R' : 'L');
        // "$GPRMB,A" is eight characters long, so position 8 means the field follows directly
        // after a one-letter status.
        EXPECT_EQ(rmb[i].find(xtk), 8u) << rmb[i];
    }
}

// ---- NMEA output ----

TEST_F(GpsOutTest, ChecksumOfTheTextAfterTheDollar) {
    // The call writes two digits and a terminator after the star, so the buffer must have room for
    // them. In the XOR of "GPGLL," the two G and the two L cancel, leaving P 0x50 ^ comma 0x2C =
    // 0x7C.
    char gll[16] = "$GPGLL,*";
    EXPECT_EQ(CalcNmeaCrc(gll, 8), 0x7C);
    EXPECT_STREQ(gll, "$GPGLL,*7C");
    char noDollar[16] = "GPGLL,*";
    EXPECT_EQ(CalcNmeaCrc(noDollar, 7), 0);
    EXPECT_STREQ(noDollar, "GPGLL,*");
}

TEST_F(GpsOutTest, RmcByteForByteOnThePortAndReadBack) {
    GoodFix();
    // The port's device is a plain file: what is written lands in it.
    ASSERT_TRUE(FileOpen("rmc.out", kSlotSerial0 + kPort, kFileWrite | kFileTrunc, nullptr));
    G_Serial[kPort].func = 31;
    // Ties the port to the slot opened above; the sentence goes out through it.
    G_Serial[kPort].fileSlot = kSlotSerial0 + kPort;
    SendNmeaRmc(kPort);
    const std::string sent = testsupport::ReadFile(root_.Path("rmc.out"));
    EXPECT_EQ(sent, Sentence("GPRMC,123456.78,A,4530.00022,N,12215.00000,W,123.4,271.3,140625,3.5,E,A"));

    NMEA_BLOCK blk{};
    ASSERT_EQ(ParseNmeaRmc(&blk, sent.c_str(), static_cast<int32_t>(sent.size())), 1);
    const double lat = G_FlightData.gpsLat / static_cast<double>(kDeg);
    const double lon = G_FlightData.gpsLon / static_cast<double>(kDeg);
    EXPECT_EQ(blk.rmc.latHemi, 'N');
    EXPECT_EQ(blk.rmc.lonHemi, 'W');
    EXPECT_NEAR(blk.rmc.lat, lat, 1e-5);
    // The parser gives longitude without a sign and its side as a letter, so west is negated
    // before comparing.
    EXPECT_NEAR(-blk.rmc.lon, lon, 1e-5);
    EXPECT_FLOAT_EQ(blk.rmc.speed, 123.4f);
    EXPECT_FLOAT_EQ(blk.rmc.track, 271.3f);
    EXPECT_STREQ(blk.rmc.date, "140625");
    EXPECT_EQ(blk.rmc.status, 'A');
    EXPECT_EQ(blk.rmc.mode, 'A');
    EXPECT_EQ(blk.rmc.magVarDir, 'E');
}

TEST_F(GpsOutTest, RmcStatusModeAndFieldsFromOddSnapshots) {
    struct Case {
        const char* name;
        void (*change)(SVN_DATA&);
        const char* fields;  // status through mode, after the time
    };
    // Each number is made printable: NaN becomes 0.0, infinite speed 999.9 and variation at most
    // 180.0, and tracks are brought into the circle, 720.5 to 0.5 and -90 to 270.0. 15.25 lies
    // exactly halfway and prints as 15.2. Lost integrity or validity changes only the status to V
    // and the mode to N; position and speed are still sent.
    const Case cases[] = {
        {"no integrity", [](SVN_DATA& f) { f.gpsFlags = 0x0009; },
         "V,4530.00022,N,12215.00000,W,123.4,271.3,140625,3.5,E,N"},
        {"not valid", [](SVN_DATA& f) { f.gpsValid = 0; }, "V,4530.00022,N,12215.00000,W,123.4,271.3,140625,3.5,E,N"},
        {"west variation", [](SVN_DATA& f) { f.gpsMagVar = 15.25f; },
         "A,4530.00022,N,12215.00000,W,123.4,271.3,140625,15.2,W,A"},
        {"not numbers", [](SVN_DATA& f) { f.gpsSpeed = f.gpsTrueTrack = f.gpsMagVar = std::nanf(""); },
         "A,4530.00022,N,12215.00000,W,0.0,0.0,140625,0.0,W,A"},
        {"infinite",
         [](SVN_DATA& f) { f.gpsSpeed = f.gpsTrueTrack = f.gpsMagVar = std::numeric_limits<float>::infinity(); },
         "A,4530.00022,N,12215.00000,W,999.9,0.0,140625,180.0,W,A"},
        {"huge", [](SVN_DATA& f) {
             f.gpsSpeed = 1e30f;
             f.gpsTrueTrack = 720.5f;
             f.gpsMagVar = -1e30f;
             f.gpsLat = INT32_MAX;
             f.gpsLon = INT32_MIN;
         },
         "A,9000.00000,N,18000.00000,W,999.9,0.5,140625,180.0,E,A"},
        {"negative speed, track round to north", [](SVN_DATA& f) {
             f.gpsSpeed = -5.0f;
             // With one decimal this would round to 360.0, which has to be sent as 0.0.
             f.gpsTrueTrack = 359.97f;
         },
         "A,4530.00022,N,12215.00000,W,0.0,0.0,140625,3.5,E,A"},
        {"track wraps", [](SVN_DATA& f) { f.gpsTrueTrack = -90.0f; },
         "A,4530.00022,N,12215.00000,W,123.4,270.0,140625,3.5,E,A"},
    };
    for (const Case& c : cases) {
        GoodFix();
        c.change(G_FlightData);
        const std::string rmc = Built(BuildNmeaRmc);
        EXPECT_EQ(rmc, Sentence(std::string("GPRMC,123456.78,") + c.fields)) << c.name;
        EXPECT_EQ(rmc.find("nan"), std::string::npos) << c.name;
        EXPECT_EQ(rmc.find("inf"), std::string::npos) << c.name;
    }
}

TEST_F(GpsOutTest, OtherSentencesAndTheirFallbacks) {
    GoodFix();
    // The speed is sent twice: 123.4 knots x 1.852 = 228.5 km/h.
    EXPECT_EQ(Built(BuildNmeaVtg), Sentence("GPVTG,271.3,T,256.0,M,123.4,N,228.5,K,A"));
    EXPECT_EQ(Built(BuildNmeaGll), Sentence("GPGLL,4530.00022,N,12215.00000,W,123456.78,A"));
    // Nothing received: no satellites, DOPs or geoid made up.
    EXPECT_EQ(Built(BuildNmeaGsa), Sentence("GPGSA,A,,,,,,,,,,,,,,,,"));
    EXPECT_EQ(Built(BuildNmeaGga), Sentence("GPGGA,123456.78,4530.00022,N,12215.00000,W,1,,,304.8,M,,,,"));
    // The 304.8 m above is 1000 ft. With no altitude known the field stays empty instead of
    // showing a zero.
    G_FlightData.gpsAlt = kNoGpsAltitude;
    EXPECT_EQ(Built(BuildNmeaGga), Sentence("GPGGA,123456.78,4530.00022,N,12215.00000,W,1,,,,M,,,,"));
    // No GPS course source: the fixed RMB.
    EXPECT_EQ(Built(BuildNmeaRmb), Sentence("GPRMB,V,0.00,L, , ,0000.00,N,00000.00,E,000.0,000.0,000.0,V"));

    // A GPS course source on the second leg of its plan: origin, destination
    // and its position, steer left when right of course, leg active.
    G_Nav.crsSel = 0;
    NavSource(0)->kind = 1;
    NavSource(0)->present = 1;
    NavSource(0)->gpsFlags = 0x3001;
    FLT_PLAN* plan = FltPlanGet(0);
    plan->valid = 1;
    plan->count = 3;
    plan->curLeg = 1;
    memcpy(plan->wp[0].ident, "KPDX", 5);
    plan->wp[0].lat = 45 * kDeg + kDeg / 2;
    plan->wp[0].lon = -(123 * kDeg);
    memcpy(plan->wp[1].ident, "KSEA", 5);
    plan->wp[1].lat = 47 * kDeg + kDeg / 2;
    plan->wp[1].lon = -(122 * kDeg + kDeg / 4);
    // The leg starts at the waypoint prev names, here 0, which makes KPDX the origin.
    plan->wp[1].prev = 0;
    G_Nav.fltPlan.activePlan = 0;
    G_Nav.fltPlan.vnav.targetAlt = 5000;
    const std::string rmb = Built(BuildNmeaRmb);
    EXPECT_EQ(rmb.rfind("$GPRMB,A,", 0), 0u) << rmb;
    EXPECT_NE(rmb.find(",L,KPDX,KSEA,4730.00000,N,12215.00000,W,"), std::string::npos) << rmb;
    EXPECT_NE(rmb.find(",V,A*"), std::string::npos) << rmb;
    EXPECT_EQ(CheckNmeaCrc(rmb.c_str(), static_cast<int32_t>(rmb.size())), 1) << rmb;
    // Removing the target altitude alone makes the leg inactive, so the status turns to V and the
    // mode to N.
    G_Nav.fltPlan.vnav.targetAlt = kFltAltNone;
    EXPECT_EQ(Built(BuildNmeaRmb).rfind("$GPRMB,V,", 0), 0u);
    EXPECT_NE(Built(BuildNmeaRmb).find(",V,N*"), std::string::npos);

    // Received GSA and GGA, fresh: passed through, and the receiver's values.
    NMEA_BLOCK& blk = G_NmeaBlk[0];
    const std::string gsa = Sentence("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1");
    ASSERT_EQ(ParseNmeaGsa(&blk, gsa.c_str(), static_cast<int32_t>(gsa.size())), 1);
    EXPECT_EQ(Built(BuildNmeaGsa), gsa);
    const std::string gga = Sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
    ASSERT_EQ(ParseNmeaGga(&blk, gga.c_str(), static_cast<int32_t>(gga.size())), 1);
    // Time and position still come from G_FlightData, not from the received 4807.038. Satellites,
    // the 0.9, the altitude and the geoid height are the receiver's, although gpsAlt is unset.
    EXPECT_EQ(Built(BuildNmeaGga),
              Sentence("GPGGA,123456.78,4530.00022,N,12215.00000,W,1,08,0.9,545.4,M,46.9,M,,"));
    // Eleven seconds later they count as gone.
    TickAdvanceManual(11 * 32768);
    EXPECT_EQ(Built(BuildNmeaGsa), Sentence("GPGSA,A,,,,,,,,,,,,,,,,"));
    // The altitude is empty again because gpsAlt still holds kNoGpsAltitude.
    EXPECT_EQ(Built(BuildNmeaGga), Sentence("GPGGA,123456.78,4530.00022,N,12215.00000,W,1,,,,M,,,,"));
}

}  // namespace
