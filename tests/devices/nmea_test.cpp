// The NMEA sentence parsers, the checksum test and the sentence time-outs,
// fed as the '$' framer hands sentences over.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/devices/nmea_fixture.h"

namespace {
using Check = std::function<void(const NMEA_BLOCK&)>;

// What the GP sentences of go-nmea's tests give; rejected cases included.
const std::map<std::string, Check>& GoNmeaChecks() {
    // Built once, on the first call. Each key is the sentence exactly as it stands in the data
    // file, without CR and LF, so a changed character there leaves its check unused and fails the
    // count at the end of the table test.
    static const std::map<std::string, Check> checks = {
        {"$GPRMC,220516,A,5133.82,N,00042.24,W,173.8,231.8,130694,004.2,W*70",
         [](const NMEA_BLOCK& b) {
             EXPECT_STREQ(b.rmc.utcTime, "220516");
             // The field is degrees and minutes run together: 5133.82 is 51 + 33.82 / 60 =
             // 51.5636667. The record keeps the value unsigned, with the hemisphere letter beside
             // it; the sign comes in only when the source is built.
             EXPECT_NEAR(b.rmc.lat, 51.5636667, 1e-5);
             EXPECT_EQ(b.rmc.latHemi, 'N');
             EXPECT_NEAR(b.rmc.lon, 0.704, 1e-5);
             EXPECT_EQ(b.rmc.lonHemi, 'W');
             EXPECT_FLOAT_EQ(b.rmc.speed, 173.8f);
             EXPECT_FLOAT_EQ(b.rmc.track, 231.8f);
             EXPECT_STREQ(b.rmc.date, "130694");
             EXPECT_FLOAT_EQ(b.rmc.magVar, 4.2f);
             EXPECT_EQ(b.rmc.magVarDir, 'W');
             EXPECT_EQ(b.rmc.mode, 'A');  // no mode field: from the status
         }},
        {"$GPRMC,142754.0,A,4302.539570,N,07920.379823,W,0.0,,070617,0.0,E,A*3F",
         [](const NMEA_BLOCK& b) {
             EXPECT_NEAR(b.rmc.lat, 43.0423262, 1e-5);
             EXPECT_NEAR(b.rmc.lon, 79.3396637, 1e-5);
             // The track field is empty in this sentence and reads as 0; the fields after it keep
             // their places.
             EXPECT_EQ(b.rmc.track, 0.0f);
             EXPECT_EQ(b.rmc.mode, 'A');
         }},
        {"$GPRMC,220516,D,5133.82,N,00042.24,W,173.8,231.8,130694,004.2,W*75",
         [](const NMEA_BLOCK& b) {
             EXPECT_EQ(b.rmc.status, 'D');
             // With no mode field, a status other than 'A' gives mode 'N'. The sentence is still
             // stored and the record still counts as valid.
             EXPECT_EQ(b.rmc.mode, 'N');
             EXPECT_EQ(b.rmc.valid, 1);
         }},
        {"$GPRMB,A,0.66,L,003,004,4917.24,N,12309.57,W,001.3,052.5,000.5,V*20",
         [](const NMEA_BLOCK& b) {
             EXPECT_EQ(b.rmb.status, 'A');
             EXPECT_FLOAT_EQ(b.rmb.xte, 0.66f);
             EXPECT_EQ(b.rmb.steerDir, 'L');
             EXPECT_STREQ(b.rmb.origId, "003");
             EXPECT_STREQ(b.rmb.destId, "004");
             EXPECT_NEAR(b.rmb.destLat, 49.2873333, 1e-5);
             EXPECT_NEAR(b.rmb.destLon, 123.1595, 1e-5);
             EXPECT_EQ(b.rmb.destLonHemi, 'W');
             EXPECT_FLOAT_EQ(b.rmb.range, 1.3f);
             EXPECT_FLOAT_EQ(b.rmb.bearing, 52.5f);
             EXPECT_FLOAT_EQ(b.rmb.closingSpeed, 0.5f);
             EXPECT_EQ(b.rmb.arrival, 'V');
         }},
        {"$GPRMB,x,0.66,L,003,004,4917.24,N,12309.57,W,001.3,052.5,000.5,V,D*71",
         [](const NMEA_BLOCK& b) { EXPECT_EQ(b.rmb.status, 'A'); }},  // mode D stands for the status
        {"$GPRMB,A,x.66,L,003,004,4917.24,N,12309.57,W,001.3,052.5,000.5,V,D*00",
         [](const NMEA_BLOCK& b) { EXPECT_EQ(b.rmb.xte, 0.0f); }},
        {"$GPRMB,A,0.66,L,003,004,4x17.24,N,12309.57,W,001.3,052.5,000.5,V,D*09",
         [](const NMEA_BLOCK& b) { EXPECT_NEAR(b.rmb.destLat, 4.0 / 60.0, 1e-6); }},
        {"$GPRMB,A,0.66,L,003,004,4917.24,N,12309.57,W,x01.3,052.5,000.5,V,D*00",
         [](const NMEA_BLOCK& b) { EXPECT_EQ(b.rmb.range, 0.0f); }},
        {"$GPGGA,034225.077,3356.4650,S,15124.5567,E,1,03,9.7,-25.0,M,21.0,M,,0000*51",
         [](const NMEA_BLOCK& b) {
             EXPECT_STREQ(b.gga.utcTime, "034225.077");
             EXPECT_NEAR(b.gga.lat, 33.9410833, 1e-5);
             EXPECT_EQ(b.gga.latHemi, 'S');
             EXPECT_NEAR(b.gga.lon, 151.4092783, 1e-5);
             EXPECT_EQ(b.gga.fixQuality, 1);
             EXPECT_EQ(b.gga.numSats, 3);
             EXPECT_FLOAT_EQ(b.gga.hdop, 9.7f);
             // Metres, as sent; the conversion to feet happens in the source, not in the record.
             EXPECT_FLOAT_EQ(b.gga.altitude, -25.0f);
             EXPECT_EQ(b.gga.altUnits, 'M');
             EXPECT_FLOAT_EQ(b.gga.geoidSep, 21.0f);
             // The field before this one is empty but still takes its place, so the station is not
             // read one field too early.
             EXPECT_STREQ(b.gga.dgpsStation, "0000");
         }},
        {"$GPGGA,034225.077,A,S,15124.5567,E,1,03,9.7,-25.0,M,21.0,M,,0000*3A",
         [](const NMEA_BLOCK& b) { EXPECT_EQ(b.gga.lat, 0.0f); }},
        {"$GPGGA,034225.077,3356.4650,S,15124.5567,E,12,03,9.7,-25.0,M,21.0,M,,0000*63",
         [](const NMEA_BLOCK& b) { EXPECT_EQ(b.gga.fixQuality, 12); }},
        {"$GPGSA,A,3,22,19,18,27,14,03,,,,,,,3.1,2.0,2.4*36",
         [](const NMEA_BLOCK& b) {
             // The record keeps the whole sentence as text, with the CR and LF that the test puts
             // back after reading the line.
             EXPECT_STREQ(b.gsa.text, "$GPGSA,A,3,22,19,18,27,14,03,,,,,,,3.1,2.0,2.4*36\r\n");
         }},
        {"$GPBOD,097.0,T,103.2,M,POINTB,POINTA*4A",
         [](const NMEA_BLOCK& b) {
             EXPECT_FLOAT_EQ(b.bod.brgTrue, 97.0f);
             EXPECT_EQ(b.bod.brgTrueType, 'T');
             EXPECT_FLOAT_EQ(b.bod.brgMag, 103.2f);
             EXPECT_STREQ(b.bod.destId, "POINTB");
             EXPECT_STREQ(b.bod.origId, "POINTA");
         }},
        {"$GPBOD,099.3,T,105.6,M,POINTB*64", [](const NMEA_BLOCK& b) { EXPECT_STREQ(b.bod.origId, "---"); }},
        {"$GPBOD,097.0,M,103.2,M,POINTB,POINTA*53", [](const NMEA_BLOCK& b) { EXPECT_EQ(b.bod.brgTrueType, 'M'); }},
    };
    return checks;
}

// The comparison takes in the talker, so GPRMC is found and GNRMC is not. A sentence type the
// parsers learn to read must be added here too, or the table test will expect it to change
// nothing.
bool Decoded(const std::string& tag) {
    for (const char* k : {"GPRMC", "GPRMB", "GPGGA", "GPGSA", "GPBOD", "GPAPB", "GPRTE", "GPWPL"})
        if (tag == k) return true;
    return false;
}

TEST_F(NmeaTest, GoNmeaSentencesAsATable) {
    const std::string dir = testsupport::TestDataDir();
    std::ifstream in(dir + "/nmea/go-nmea-sentences.txt");
    if (dir.empty() || !in) GTEST_SKIP() << "the shared test data (nmea/go-nmea-sentences.txt) is absent";
    int checked = 0, sentences = 0;
    // The memcmp below compares whole blocks, padding bytes included, so the reset state has to
    // match this one byte for byte.
    static const NMEA_BLOCK kEmpty = {};
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] != '$') continue;
        ++sentences;
        // Each sentence starts from an empty block; otherwise a value left by the line before
        // could satisfy a check.
        ResetNmeaState();
        G_Serial[kPort].msgParsed = 0;
        Feed(line + "\r\n");
        // "$GPRMC,..." gives "GPRMC". A line holding just '$' gives an empty tag, since substr
        // accepts a start equal to the length.
        const std::string tag = line.substr(1, 5);
        if (Decoded(tag)) {
            EXPECT_EQ(G_Serial[kPort].msgParsed, 1) << line;
        } else {
            // Other talkers (GN, II) and sentences not read here change nothing.
            EXPECT_EQ(G_Serial[kPort].msgParsed, 0) << line;
            EXPECT_EQ(std::memcmp(&Blk(), &kEmpty, sizeof kEmpty), 0) << line;
        }
        // getline takes off the LF alone, so the data file must have plain LF line ends: with a CR
        // left on the line no key would match.
        const auto it = GoNmeaChecks().find(line);
        if (it != GoNmeaChecks().end()) {
            SCOPED_TRACE(line);
            it->second(Blk());
            ++checked;
        }
    }
    // Both totals are exact. A file with lines added or removed needs a new number here, and the
    // second total shows that no check in the table was passed over.
    EXPECT_EQ(sentences, 53);
    EXPECT_EQ(checked, static_cast<int>(GoNmeaChecks().size()));
}

TEST_F(NmeaTest, GoNmeaRecordsBecomeTheSource) {
    Feed("$GPRMC,220516,A,5133.82,N,00042.24,W,173.8,231.8,130694,004.2,W*70\r\n");
    Feed("$GPRMB,A,0.66,L,003,004,4917.24,N,12309.57,W,001.3,052.5,000.5,V*20\r\n");
    Feed("$GPGGA,034225.077,3356.4650,S,15124.5567,E,1,03,9.7,-25.0,M,21.0,M,,0000*51\r\n");
    Update();
    const NAV_SOURCE& s = *Src();
    // Cross-track is in hundredths, negative for steer left: 0.66 L gives -66. The unary plus
    // passes a copy, so the macro does not bind a reference to the field itself.
    EXPECT_EQ(+s.xtk, -66);
    EXPECT_EQ(+s.distToWpt, 13);
    // RMB carries a single range, 1.3, which serves for both distances in tenths.
    EXPECT_EQ(+s.distToDest, 13);
    // Feet from metres: -25.0 * 3.28084 = -82.02, stored as -82.
    EXPECT_EQ(+s.gpsAlt, -82);
    EXPECT_STREQ(s.wptId, "004");
    EXPECT_EQ(+s.brgToWpt, 525);
    EXPECT_NEAR(s.wptLat, 49.2873333, 1e-5);
    // West becomes a negative longitude here, while the RMB record holds 123.1595 and 'W'.
    EXPECT_NEAR(s.wptLon, -123.1595, 1e-5);
    EXPECT_NEAR(s.lat, 51.5636667, 1e-5);
    EXPECT_NEAR(s.lon, -0.704, 1e-5);
    EXPECT_EQ(+s.gndSpeed, 1738);
    EXPECT_EQ(+s.trackTrue, 2318);
    // Angles are in tenths of a degree, so a full turn is 3600. Adding a turn before the remainder
    // keeps the result from going negative when the variation is negative.
    EXPECT_EQ((s.trackTrue + s.magVar + 3600) % 3600, +s.trackMag);
    // Within the mask, bits 0x04 and 0x40 have to be clear; 0x40 comes on only after the BOD
    // sentence below.
    EXPECT_EQ(+s.gpsFlags & 0x307F, 0x303Bu);  // valid, id, fix, from, wpt position, integrity, usable
    // Update takes the flag back, so a new sentence is what marks the records as fresh again.
    EXPECT_EQ(G_Serial[kPort].msgParsed, 0);

    Feed("$GPBOD,097.0,T,103.2,M,POINTB,POINTA*4A\r\n");
    Update();
    // The desired track comes from the magnetic bearing 103.2, not the true 97.0: in tenths for
    // dtk, in whole degrees for obsCourse.
    EXPECT_EQ(+Src()->dtk, 1032);
    EXPECT_EQ(+Src()->obsCourse, 103);
    EXPECT_EQ(+Src()->gpsFlags & 0x40, 0x40u);
    EXPECT_STREQ(Src()->wptId, "004");  // RMB before BOD
}

TEST_F(NmeaTest, RmcModeAndIgnoredSentences) {
    FeedBody("GPRMC,1,A,4807.038,N,01131.000,E,1,2,230394,,");
    EXPECT_EQ(Blk().rmc.mode, 'A');
    // An 'N' worked out from status V is stored like any other mode. The sentence further down,
    // which carries 'N' as its own field, is not.
    FeedBody("GPRMC,1,V,4807.038,N,01131.000,E,1,2,230394,,");
    EXPECT_EQ(Blk().rmc.mode, 'N');
    // A mode-N sentence only lands in lastText.
    const NMEA_RMC before = Blk().rmc;
    // The position differs from the stored one and the status is 'A', so if the sentence were
    // taken in, the latitude would move to 10 degrees.
    const std::string n = Sentence("GPRMC,2,A,1000.0,N,01000.0,E,1,2,230394,,,N");
    Feed(n);
    EXPECT_EQ(std::string(Blk().rmc.lastText), n);
    EXPECT_EQ(std::memcmp(Blk().rmc.text, before.text, sizeof before.text), 0);
    EXPECT_EQ(Blk().rmc.lat, before.lat);

    const NMEA_RMB rmb = Blk().rmb;
    G_Serial[kPort].msgParsed = 0;
    FeedBody("GPRMB,A,0.66,L,003,004,4917.24,N,12309.57,W,001.3,052.5,000.5,V,N");
    EXPECT_EQ(G_Serial[kPort].msgParsed, 0);
    EXPECT_EQ(std::memcmp(&Blk().rmb, &rmb, sizeof rmb), 0);
    // Another talker, a sentence type that is not read and a port that is no source share the one
    // check below: none may set the flag of the source port or move the latitude from 48.1173.
    FeedBody("GNRMC,1,A,1000.0,N,01000.0,E,1,2,230394,,");
    FeedBody("GPXTE,V,V,10.1,L,N");
    Feed(Sentence("GPRMC,1,A,1000.0,N,01000.0,E,1,2,230394,,"), 2);  // not a source port
    EXPECT_EQ(G_Serial[kPort].msgParsed, 0);
    EXPECT_NEAR(Blk().rmc.lat, 48.1173, 1e-4);

    FeedBody("GPBOD,097.0,T,103.2,M,ABCD,WXYZ");
    EXPECT_STREQ(Blk().bod.origId, "WXYZ");
    // Trailing blanks are dropped from the destination but kept in the origin.
    FeedBody("GPBOD,097.0,T,103.2,M,AB  ,WX  ");
    EXPECT_STREQ(Blk().bod.destId, "AB");
    EXPECT_STREQ(Blk().bod.origId, "WX  ");
    FeedBody("PGRMH,V,1,2,3,4,5,6,7");
    EXPECT_EQ(Blk().rmh.valid, 0);
    // An empty altitude makes the record invalid rather than giving an altitude of 0.
    FeedBody("PGRMZ,,f,3");
    EXPECT_EQ(Blk().rmz.valid, 0);
    FeedBody("PGRMZ,48,f,3");
    EXPECT_EQ(Blk().rmz.altitude, 48);
    EXPECT_EQ(Blk().rmz.fixDim, 3);
}

TEST_F(NmeaTest, RouteOfTwoSentencesAndItsWaypoints) {
    FeedBody("GPRTE,2,1,c,MYROUTE,AAA,BBB,CCC,DDD");
    EXPECT_EQ(Blk().rte.routeComplete, 0);
    EXPECT_EQ(Blk().rte.routeIdSeen, 1);
    // The second sentence adds to the list of the first: four identifiers and two make six, and
    // the route is complete once sentence 2 of 2 is in.
    FeedBody("GPRTE,2,2,c,MYROUTE,EEE,FFF");
    // This is a reference into the live block, so the checks in the loop below see each waypoint
    // as it arrives.
    const NMEA_RTE& rte = Blk().rte;
    EXPECT_EQ(rte.numWpts, 6);
    EXPECT_EQ(rte.routeComplete, 1);
    EXPECT_STREQ(rte.wpt[5].ident, "FFF");
    const char* ids[] = {"AAA", "BBB", "CCC", "DDD", "EEE", "FFF"};
    for (int i = 0; i < 6; ++i) {
        // The route counts as positioned only when its last waypoint has a position, so the flag
        // must still be 0 before each of the six.
        EXPECT_EQ(rte.routePositioned, 0);
        Advance(100);
        FeedBody(std::string("GPWPL,4807.038,N,01131.000,E,") + ids[i]);
    }
    EXPECT_EQ(rte.routePositioned, 1);
    EXPECT_EQ(rte.numWptsPositioned, 6);
    EXPECT_EQ(rte.wpt[3].routeIndex, 3);
    EXPECT_NEAR(rte.wpt[3].lat, 48.1173, 1e-4);

    // A seventh waypoint and the same route again change only the ticks.
    Advance(100);
    // A copy, and not const: the two ticks that may change are carried over into it, and then the
    // whole block has to match. That proves ZZZ was not added to the route.
    NMEA_BLOCK before = Blk();
    FeedBody("GPWPL,1000.000,S,01000.000,W,ZZZ");
    EXPECT_NE(Blk().rte.tick, before.rte.tick);
    EXPECT_EQ(Blk().wpl.tick, GetNowTicks());
    before.rte.tick = Blk().rte.tick;
    before.wpl.tick = Blk().wpl.tick;
    EXPECT_EQ(std::memcmp(&Blk(), &before, sizeof before), 0);
    Advance(100);
    FeedBody("GPRTE,2,2,c,MYROUTE,EEE,FFF");
    // A repeated route sentence stamps the waypoint tick as well as its own.
    before.rte.tick = before.wpl.tick = GetNowTicks();
    EXPECT_EQ(std::memcmp(&Blk(), &before, sizeof before), 0);

    // An identifier of 16 characters keeps 15; an empty one clears the flags.
    FeedBody("GPRTE,1,1,c,ABCDEFGHIJKLMNOP,X");
    EXPECT_STREQ(Blk().rte.routeId, "ABCDEFGHIJKLMNO");
    FeedBody("GPRTE,1,1,c,,X");
    EXPECT_STREQ(Blk().rte.routeId, "---");
    EXPECT_EQ(Blk().rte.routeIdSeen + Blk().rte.routeComplete, 0);
    // More than 31 identifiers keep 31.
    std::string many = "GPRTE,1,1,c,R";
    // The identifiers W0 to W39 make a body of 13 + 10 * 3 + 30 * 4 = 163 characters, 169 once
    // framed. That is under the 182 a sentence may have, so it is the table that cuts the list,
    // not the length.
    for (int i = 0; i < 40; ++i) many += ",W" + std::to_string(i);
    FeedBody(many);
    EXPECT_EQ(Blk().rte.numWpts, 31);
}

TEST_F(NmeaTest, ChecksumFailuresAreLoggedAtMostOnceASecond) {
    const std::string bad = "$GPRMC,1,A,4807.038,N,01131.000,E,1,2,230394,,*00\r\n";
    // A second is 32768 ticks, so the bad sentence comes every half second. One exactly a second
    // after the last report is still held back, so every third is logged: numbers 1, 4, 7, 10, 13,
    // 16 and 19, seven in all. The number counts the errors, not the reports.
    for (int i = 0; i < 21; ++i) {
        Feed(bad);
        Advance(16384);
    }
    const std::string log = Log();
    EXPECT_EQ(Count(log, "MSG_ERR(port1):"), 7u) << log;
    EXPECT_NE(log.find("MSG_ERR(port1):19 NMEA RMC CRC @"), std::string::npos) << log;
    EXPECT_EQ(log.find("MSG_ERR(port1):20"), std::string::npos);
    EXPECT_EQ(Count(log, "NMEA: CRC ERROR: calc:"), 7u);
    // The length covers the whole sentence, from '$' to LF.
    EXPECT_NE(log.find("calc:22 recv:00 len:51\n"), std::string::npos) << log;
    EXPECT_EQ(Blk().rmc.valid, 0);
    // The sum is the XOR of the characters between '$' and '*'. Both G and both L cancel, which
    // leaves 'P' 0x50 ^ ',' 0x2C = 0x7C. Either case of hex digit will do, but both digits and the
    // '$' must be there.
    EXPECT_EQ(CheckNmeaCrc("$GPGLL,*7C\r\n", 12), 1);
    EXPECT_EQ(CheckNmeaCrc("$GPGLL,*7c\r\n", 12), 1);
    EXPECT_EQ(CheckNmeaCrc("$GPGLL,*7", 9), 0);
    EXPECT_EQ(CheckNmeaCrc("GPGLL,*7C", 9), 0);
}

TEST_F(NmeaTest, SentenceTimeOuts) {
    FeedBody("GPRMC,1,A,4807.038,N,01131.000,E,1,2,230394,,");
    FeedBody("GPGGA,1,4807.038,N,01131.000,E,1,8,0.9,545.4,M,46.9,M,,");
    FeedBody("GPRTE,1,1,c,0");
    // 0x50000 is 327680 ticks, ten seconds at 32768 a second. The limit itself still passes; one
    // tick more does not.
    Advance(0x50000);
    CheckNmeaTimeouts();
    EXPECT_EQ(Blk().rmc.valid, 1);  // not more than 10 s
    Advance(1);
    CheckNmeaTimeouts();
    // The second call must log nothing: the first has already cleared the valid flags.
    CheckNmeaTimeouts();
    const std::string log = Log();
    EXPECT_EQ(Count(log, "INFO: GPS NMEA(0): RMC Message Timeout @"), 1u);
    EXPECT_EQ(Count(log, "INFO: GPS NMEA(0): GGA Message Timeout @"), 1u);
    EXPECT_EQ(Count(log, "INFO: GPS NMEA(0): RTE Message Timeout @"), 1u);
    EXPECT_EQ(Blk().rmc.valid + Blk().gga.valid + Blk().rte.routeIdSeen, 0);
    // A time-out also stamps the record with the present tick.
    EXPECT_EQ(Blk().rmc.tick, GetNowTicks());
}

TEST_F(NmeaTest, BadInputStaysInsideTheRecords) {
    const std::string longField(60, '7');
    // These go in one after another with no reset, so the checks below see what the accepted ones
    // left behind. The string with a NUL inside is given its length, as it would otherwise end
    // there.
    const std::vector<std::string> inputs = {
        "$",
        "$\r\n",
        "$GPRMC",
        "$GPRMC,1,A,4807.038,N,01131.000,E,1,2,230394,,\r\n",  // no '*'
        Sentence("GPRMC,1,A,4807.038,N,01131.000,E,1,2,230394,,").substr(0, 60),  // no CR
        std::string("$GPRMB,A,0.1,L,\0AB,C\r\n", 21),
        Sentence("GPRMB,A," + longField + ",L,ABCDEFGHIJKLMNOP,QRSTUVWXYZ0123,9999.9,N,99999.9,E,1e300,nan,inf,A"),
        Sentence("GPRMC,123456789012345678901234567890,A,nan,N,inf,E,1e300,-1e300,12345678901234567890,,"),
        Sentence("GPGGA,1,4807.038,N,01131.000,E,1,99999999999999999999,0.9,1e300,M,46.9,M,,ABCDEFGHIJKLMNOP"),
        Sentence("GPWPL,4807.038,N,01131.000,E,ABCDEFGHIJKLMNOP"),
        Sentence("GPAPB,A,A,0.10,R,N,V,V,011,M,DESTINATIONX,011,M,011,M"),
        Sentence("PGRMH,A,1,99999,3,4,5,-99999,7"),
        Sentence("PGRMZ,99999999999,f,999"),
        "$PMRRV21" + std::string(40, '0') + "\r\n",
    };
    for (const std::string& in : inputs) Feed(in);
    const NMEA_BLOCK& b = Blk();
    // Text fields are cut to the room they have: six characters for the waypoint identifiers,
    // seven for the station, fifteen for the time.
    EXPECT_STREQ(b.rmb.destId, "QRSTUV");
    EXPECT_STREQ(b.rmb.origId, "ABCDEF");
    EXPECT_STREQ(b.gga.dgpsStation, "ABCDEFG");
    EXPECT_STREQ(b.apb.destId, "DESTIN");
    // Numbers too large for their field stop at its limit instead of wrapping: 99999 becomes
    // 32767, -99999 becomes -32768, and a fix dimension of 999 becomes 127.
    EXPECT_EQ(b.rmh.rmhValue3, 32767);
    EXPECT_EQ(b.rmh.rmhValue7, -32768);
    EXPECT_EQ(b.rmz.fixDim, 127);
    EXPECT_TRUE(std::isfinite(b.rmc.speed) && std::isfinite(b.rmc.lat));
    EXPECT_EQ(std::strlen(b.rmc.utcTime), 15u);
    // The $PMRRV sentence is 8 + 40 + 2 = 50 characters long.
    EXPECT_EQ(Count(Log(), "ERROR: CalcNmeaVorCrc Msg Too Big:50 chars"), 1u);

    // 182 characters are a sentence; 183 are not.
    std::string s182 = Sentence("GPGSA,A,3," + std::string(182 - 16, '1'));
    ASSERT_EQ(s182.size(), 182u);
    Feed(s182);
    EXPECT_EQ(std::string(b.gsa.text), s182);
    // Filled with another digit, so that the stored text tells which of the two sentences was
    // kept.
    std::string s183 = Sentence("GPGSA,A,3," + std::string(183 - 16, '2'));
    ASSERT_EQ(s183.size(), 183u);
    Feed(s183);
    EXPECT_EQ(std::string(b.gsa.text), s182);

    // Out of range and non-numbers never reach the record as such.
    G_Serial[kPort].msgParsed = 1;
    Update();
    const NAV_SOURCE& s = *Src();
    // A comparison with NaN is false, so these bounds also catch a value that is not a number.
    EXPECT_TRUE(std::fabs(s.lat) <= 90.0f && std::fabs(s.lon) <= 180.0f);
    EXPECT_TRUE(s.xtk >= -9999 && s.xtk <= 9999);
    EXPECT_TRUE(s.trackTrue >= 0 && s.trackTrue < 3600);
    // 9959.0 would be 99.98 degrees of latitude and 18059.0 would be 180.98 of longitude, both
    // past the end of their range. The speed has to stop at 65535.
    FeedBody("GPRMC,1,A,9959.0,N,18059.0,E,9999999999999999999999,-9999999999999999999999,230394,,");
    G_Serial[kPort].msgParsed = 1;
    Update();
    EXPECT_TRUE(std::fabs(Src()->lat) <= 90.0f && std::fabs(Src()->lon) <= 180.0f);
    EXPECT_EQ(+Src()->gndSpeed, 65535);
}
}  // namespace
