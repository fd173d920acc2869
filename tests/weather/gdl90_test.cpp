// GDL 90 link: the CRC against the known answers, stuffing, the frame finder
// under any chunking, the recorded frames through a pty into a kind-25 port,
// the message handlers, and the output message 251.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/netlink.h"
#include "devices/serial.h"
#include "mapdata/mapdb.h"
#include "platform/paths.h"
#include "svn/flightdata_merge.h"
#include "tests/core/files_fixture.h"
#include "tests/support/fake_runner.h"
#include "tests/weather/traffic_fixture.h"
#include "tools/pty_link.h"
#include "weather/gdl90.h"
#include "weather/traffic.h"

namespace {
using traffictest::Bytes;
using traffictest::Frame;
using traffictest::HexBytes;
using traffictest::TrafficReport;

// A plain function pointer cannot carry captured state, so the frames the callback receives are
// gathered in this global. Every test that installs Record clears the list first, or frames of an
// earlier run would be counted again.
std::vector<std::string> g_frames;
// The frame is copied with its explicit length, so zero bytes inside it survive and the string
// stays valid after the port's buffer moves on.
void Record(uint8_t* msg, int32_t length, int32_t) { g_frames.emplace_back(reinterpret_cast<char*>(msg), length); }

class Gdl90Test : public TrafficTest {};

// A line of the answer file holds the message in hex, the two CRC bytes as sent, the verdict and
// the CRC value expected from the code. Lines with a wrong CRC are kept too, to show that a
// mismatch is noticed.
TEST_F(Gdl90Test, CrcMatchesTheKnownAnswers) {
    const std::string dir = testsupport::TestDataDir();
    if (dir.empty() || !testsupport::Exists(dir + "/gdl90/crc_kat.txt"))
        GTEST_SKIP() << "the shared test data (gdl90/crc_kat.txt) is absent";
    std::ifstream in(dir + "/gdl90/crc_kat.txt");
    std::string line;
    int valid = 0, invalid = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream f(line);
        std::string msg, b1, b2, verdict, value;
        f >> msg >> b1 >> b2 >> verdict >> value;
        const std::vector<uint8_t> bytes = HexBytes(msg);
        const uint16_t crc = GDL90_Crc(bytes.data(), static_cast<int32_t>(bytes.size()));
        EXPECT_EQ(crc, std::stoul(value, nullptr, 16)) << line;
        // The CRC travels low byte first, so the second byte is shifted up before the two are
        // joined: EF then BE gives 0xBEEF. The shift binds tighter than the OR, so the expression
        // needs no further parentheses.
        const uint16_t sent = static_cast<uint16_t>(std::stoul(b1, nullptr, 16) | std::stoul(b2, nullptr, 16) << 8);
        if (verdict == "valid") {
            EXPECT_EQ(crc, sent) << line;
            ++valid;
        } else {
            EXPECT_NE(crc, sent) << line;
            ++invalid;
        }
    }
    // Fixed totals make a truncated or half-read answer file fail here, where the loop alone would
    // pass with fewer cases.
    EXPECT_EQ(valid, 13);
    EXPECT_EQ(invalid, 2);
    // The ASCII digits 1 to 9 are the customary check input for a CRC. A null pointer is accepted
    // with a length of 0 and gives 0.
    const char* check = "123456789";
    EXPECT_EQ(GDL90_Crc(reinterpret_cast<const uint8_t*>(check), 9), 0xBEEF);
    EXPECT_EQ(GDL90_Crc(nullptr, 0), 0);
}

// A flag 0x7E or an escape 0x7D is sent as 0x7D followed by the byte XOR 0x20, so 0x7E becomes 7D
// 5E and 0x7D becomes 7D 5D. Two of the four source bytes double, which gives the length 6.
TEST_F(Gdl90Test, StuffingEscapesFlagAndEscapeAndStopsWhenFull) {
    const uint8_t src[] = {0x01, 0x7E, 0x7D, 0x02};
    uint8_t out[16];
    EXPECT_EQ(GDL90_Stuff(src, 4, out, sizeof out), 6);
    EXPECT_EQ(Bytes(out, 6), Bytes({0x01, 0x7D, 0x5E, 0x7D, 0x5D, 0x02}));
    // With two places, 0x01 takes the first and the escaped flag no longer fits. The result is 1,
    // so the output never ends in half an escape pair.
    EXPECT_EQ(GDL90_Stuff(src, 4, out, 2), 1) << "the flag needs two places and only one is left";
    uint8_t back[] = {0x01, 0x7D, 0x5E, 0x7D, 0x5D, 0x02};
    // Unstuffing works in place and returns the new length, which cannot exceed the old one
    // because pairs shrink to single bytes.
    EXPECT_EQ(GDL90_Unstuff(back, 6), 4);
    EXPECT_EQ(Bytes(back, 4), Bytes(src, 4));
    // An escape with nothing after it spoils the whole message: the result is 0, not the one good
    // byte before it.
    uint8_t trailing[] = {0x01, 0x7D};
    EXPECT_EQ(GDL90_Unstuff(trailing, 2), 0);
}

// The frames a stream gives when fed to the framer in chunks of `chunk` bytes.
std::vector<std::string> FramesOf(const std::string& stream, size_t chunk) {
    // Each run starts from an empty port, otherwise bytes left waiting by the previous stream
    // would run into the first frame of this one.
    ResetSerialState();
    G_Serial[1].func = 25;
    // Record takes the place of the message parser, so the test sees the raw frames the finder
    // cuts out, with flags and escapes still in them.
    G_Serial[1].fpMsgParse = Record;
    g_frames.clear();
    // The finder runs after every chunk and must keep a partial frame in the port until the rest
    // arrives. substr shortens the last chunk by itself, but a chunk of 0 would never advance the
    // loop.
    for (size_t at = 0; at < stream.size(); at += chunk) {
        const std::string part = stream.substr(at, chunk);
        SerialRxPut(1, reinterpret_cast<const uint8_t*>(part.data()), static_cast<int32_t>(part.size()));
        GDL90_FindFrame(1);
    }
    return g_frames;
}

TEST_F(Gdl90Test, FramerGivesTheSameFramesWhateverTheChunkingAndNoise) {
    const std::string a = Frame(0, {0x81, 0x41, 0xDB, 0xD0, 0x08, 0x02});
    const std::string b = Frame(20, TrafficReport(0x123456, 0, 0, 5000, 0));
    const std::string c = Frame(10, std::vector<uint8_t>(27, 0x7E));  // every byte escaped
    // The final x is there because a closing flag is acted on when one more byte follows it.
    // Without it the last frame, c, would stay in the port and be missing from the list.
    const std::string clean = a + b + c + "x";
    const std::vector<std::string> want = {a, b, c};
    EXPECT_EQ(FramesOf(clean, clean.size()), want);
    // One byte at a time splits the stream at every possible place, including between an escape
    // and its partner. Seven puts the cuts at shifting places inside the frames.
    EXPECT_EQ(FramesOf(clean, 1), want);
    EXPECT_EQ(FramesOf(clean, 7), want);
    // Noise between frames, runs of flags, a stray escape.
    const std::string noisy = "\x11\x22" + a + "\x7E\x7E" + b + "\x7D\x33" + std::string("\x7E") + c + "x";
    // The stray 7D 33 lies between the closing flag of b and another flag, so it has the outline
    // of a tiny frame. The expected list shows that it is not handed on, and that c after it is
    // still found.
    EXPECT_EQ(FramesOf(noisy, 1), (std::vector<std::string>{a, b, c}));
    EXPECT_EQ(FramesOf(noisy, noisy.size()), (std::vector<std::string>{a, b, c}));
    // A closing flag that is the last byte waits for one more byte.
    EXPECT_TRUE(FramesOf(a, a.size()).empty());
}

TEST_F(Gdl90Test, AnOpenFrameNeverClosedDoesNotHoldThePort) {
    // The filler 0x55 is neither flag nor escape, so after the opening flag nothing in these 16000
    // bytes can end the frame.
    std::string open = "\x7E" + std::string(16000, '\x55');
    const std::string good = Frame(10, TrafficReport(0xAB4549, 0, 0, 5000, 0));
    std::vector<std::string> frames;
    ResetSerialState();
    G_Serial[1].func = 25;
    G_Serial[1].fpMsgParse = Record;
    g_frames.clear();
    for (size_t at = 0; at < open.size(); at += 1024) {
        const std::string part = open.substr(at, 1024);
        SerialRxPut(1, reinterpret_cast<const uint8_t*>(part.data()), static_cast<int32_t>(part.size()));
        GDL90_FindFrame(1);
        // At most one frame of the greatest length plus the chunk just added may wait in the port.
        // A finder that waited for a closing flag without limit would break this bound after a few
        // passes.
        EXPECT_LE(SerialRxCount(1), kGdl90FrameMax + 1024);
    }
    const std::string tail = good + "x";
    SerialRxPut(1, reinterpret_cast<const uint8_t*>(tail.data()), static_cast<int32_t>(tail.size()));
    GDL90_FindFrame(1);
    // The overlong start is thrown away without reaching the callback, and the flag that begins
    // the good frame still counts as an opening flag.
    EXPECT_EQ(g_frames, (std::vector<std::string>{good}));
}

TEST_F(Gdl90Test, ParserChecksCrcCountsAndLimitsItsLogLine) {
    std::string bad = Frame(20, TrafficReport(0x1, 0, 0, 5000, 0));
    // A frame ends with CRC low, CRC high and the flag, so with no escape among them the third
    // byte from the end is the low CRC byte. Flipping one bit there leaves the message itself
    // intact.
    bad[bad.size() - 3] ^= 0x01;
    for (int i = 0; i < 12; ++i) Parse(bad);
    // The counter takes all twelve failures while the log stops after nine lines, so a noisy link
    // cannot flood it.
    EXPECT_EQ(G_gdl90BadCrc, 12u);
    EXPECT_EQ(Count(Log(), "ADSB Bad CRC\n"), 9u);
    EXPECT_EQ(G_gdl90Counts.traffic, 0u);
    // This is set although every frame so far failed its CRC, so it tells that frames arrive, not
    // that one was accepted.
    EXPECT_EQ(G_gdl90Heard, 1);
    // Identifiers above 31 or without a handler pass the CRC and do nothing.
    Parse(Frame(134, {1, 2, 3}));
    Parse(Frame(200, {1, 2, 3}));
    Parse(Frame(5, {1, 2, 3}));
    // An unchanged count proves that the three frames passed the CRC and were then passed over for
    // their identifier.
    EXPECT_EQ(G_gdl90BadCrc, 12u);
    EXPECT_EQ(G_adsbLink.count, 0u);
    // The counters wrap at 10000.
    G_gdl90Counts.ownship = 9999;
    // One more own-ship report takes the counter from 9999 to 0 and not to 10000.
    Parse(Frame(10, TrafficReport(0x1, 0, 0, 5000, 0)));
    EXPECT_EQ(G_gdl90Counts.ownship, 0u);
}

TEST_F(Gdl90Test, ShortTrafficReportIsDroppedWithALimitedLine) {
    std::vector<uint8_t> report = TrafficReport(0x777777, 0, 0, 5000, 0);
    // Frame computes the CRC over the shortened payload, so the frame itself is valid and just the
    // length check can turn the report away.
    report.resize(20);
    for (int i = 0; i < 11; ++i) Parse(Frame(20, report));
    EXPECT_EQ(G_adsbLink.count, 0u);
    EXPECT_EQ(G_gdl90ShortReports, 11u);
    EXPECT_EQ(Count(Log(), "ADSB Short Traffic Report"), 9u);
}

TEST_F(Gdl90Test, TrafficReportSwitchesTheSourceOnceAndTrimsTheCallSign) {
    std::vector<uint8_t> r = TrafficReport(0x000010, 0, 0, 5000, 0);
    // The call sign fills payload bytes 18 to 25, padded with blanks. The stored report has the
    // two trailing blanks replaced by zero bytes.
    std::memcpy(&r[18], "AB123C  ", 8);
    Parse(Frame(20, r));
    EXPECT_EQ(Bytes(G_adsbLink.targets[0].report + 18, 8), Bytes(reinterpret_cast<const uint8_t*>("AB123C\0\0"), 8));
    const MODULE_CFG& m = G_modules[MOD_TRAFFIC];
    EXPECT_EQ(m.netState, 1);
    EXPECT_EQ(m.netMode, NET_TXD);
    EXPECT_EQ(m.tick[4], 1u);
    r[26] = 0x10;  // a priority byte: the text runs on, nothing is trimmed
    // Byte 3 is the low byte of the address, so 0x000010 becomes 0x000011 and a second entry is
    // made. With the same address the first entry would be updated instead.
    r[3] = 0x11;   // another target
    Parse(Frame(20, r));
    EXPECT_EQ(Bytes(G_adsbLink.targets[1].report + 18, 8), Bytes(reinterpret_cast<const uint8_t*>("AB123C  "), 8));
    EXPECT_EQ(Count(Log(), "INFO: ADS-B TRAFFIC Data Recvd switching source to SERIAL\n"), 1u);
    // A surface vehicle is not entered and refreshes nothing.
    TickAdvanceManual(100);
    std::vector<uint8_t> surface = TrafficReport(0x000099, 0, 0, 5000, 0);
    surface[0] = 0x04;
    Parse(Frame(20, surface));
    EXPECT_EQ(G_adsbLink.count, 2u);
    // The clock moved on by 100 ticks before the surface vehicle was heard, so a time still 100
    // ticks old shows that the report did not renew it.
    EXPECT_EQ(G_trafficAdsb.time, GetNowTicks() - 100);
}

TEST_F(Gdl90Test, OwnshipReportTakesThePressureAltitudeAndSmoothedPosition) {
    G_FlightData.airValid = 1;
    // The fraction is cut off, not rounded: 4321.9 is stored as 4321.
    G_FlightData.airPressAlt = 4321.9f;
    G_FlightData.lat = 111;
    G_FlightData.lon = -222;
    Parse(Frame(10, TrafficReport(0x1, 0, 0, 5000, 0)));
    EXPECT_EQ(G_adsbLink.ownAlt, 4321);
    // Without valid air data the own altitude is GDL 90's invalid one (code
    // 0xFFF), whatever the snapshot held, and message 251 carries it.
    G_FlightData.airValid = 0;
    Parse(Frame(10, TrafficReport(0x1, 0, 0, 5000, 0)));
    // The code counts steps of 25 feet from -1000, so 0xFFF gives 4095 * 25 - 1000 = 101375. That
    // value doubles as the marker for no altitude.
    EXPECT_EQ(G_adsbLink.ownAlt, 0xFFF * 25 - 1000);
    const double sent = GDL90_BuildOwnship().altitude;
    EXPECT_EQ(sent, 101375.0);
    G_FlightData.airValid = 1;
    // The marker does not stick: the next own-ship report with valid air data replaces it.
    Parse(Frame(10, TrafficReport(0x1, 0, 0, 5000, 0)));
    EXPECT_EQ(G_adsbLink.ownAlt, 4321);
    EXPECT_EQ(G_adsbLink.ownLat, 111);
    EXPECT_EQ(G_adsbLink.ownLon, -222);
    EXPECT_EQ(G_trafficAdsb.status1, 4);
    EXPECT_EQ(G_trafficAdsb.status2, 1);
    EXPECT_EQ(G_trafficAdsb.time, GetNowTicks());
}

TEST_F(Gdl90Test, OwnAltitudeGdl90CannotCarryIsMarkedInvalid) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        uint8_t airValid;
        float alt;
        int32_t ownAlt;
    };
    // Codes 0 to 0xFFE carry real altitudes, so the limits are -1000 and 4094 * 25 - 1000 =
    // 101350, both included. NaN needs its own case because every ordered comparison with it is
    // false, and converting it to an integer is undefined.
    const Case cases[] = {
        {"valid", 1, 4321.9f, 4321},
        {"lowest code", 1, -1000.0f, -1000},
        {"highest code", 1, 101350.0f, 101350},
        {"below the lowest code", 1, -1001.0f, kAdsbNoOwnAlt},
        {"above the highest code", 1, 101351.0f, kAdsbNoOwnAlt},
        {"absurd", 1, 5.0e6f, kAdsbNoOwnAlt},
        {"not a number", 1, std::numeric_limits<float>::quiet_NaN(), kAdsbNoOwnAlt},
        {"infinite", 1, kInf, kAdsbNoOwnAlt},
        {"minus infinite", 1, -kInf, kAdsbNoOwnAlt},
        {"air data not valid", 0, 4321.9f, kAdsbNoOwnAlt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The odd starting value would show through if the handler left the altitude alone instead
        // of writing the marker.
        G_adsbLink.ownAlt = 777;
        G_FlightData.airValid = c.airValid;
        G_FlightData.airPressAlt = c.alt;
        Parse(Frame(10, TrafficReport(0x1, 0, 0, 5000, 0)));
        EXPECT_EQ(G_adsbLink.ownAlt, c.ownAlt);
        EXPECT_EQ(GDL90_BuildOwnship().altitude, static_cast<double>(c.ownAlt)) << "message 251";
    }
}

// ---- recorded frames through a pty ----

class Gdl90ReplayTest : public TrafficTest {
protected:
    void TearDown() override {
        FilesTest::TearDown();  // closes the slots before the pty goes
        pty_.reset();
        TrafficTest::TearDown();
    }
    // The fixture owns the pty because a local in the test body would be destroyed before
    // TearDown, while the serial slot was still open on it.
    std::unique_ptr<PtyLink> pty_;
};

TEST_F(Gdl90ReplayTest, RecordedFramesThroughAPtyIntoAKind25Port) {
    const std::string dir = testsupport::TestDataDir();
    if (dir.empty() || !testsupport::Exists(dir + "/gdl90/frames.hex"))
        GTEST_SKIP() << "the shared test data (gdl90/frames.hex) is absent";
    std::ifstream in(dir + "/gdl90/frames.hex");
    std::string bytes, line;
    while (std::getline(in, line)) {
        const std::vector<uint8_t> b = HexBytes(line);
        bytes.append(b.begin(), b.end());
    }
    bytes += '\0';  // the last frame's closing flag needs a byte after it
    ASSERT_TRUE(PlatformMakeDirs("/dev"));
    pty_ = std::make_unique<PtyLink>(root_.Path("/dev/ttyS1"));
    ASSERT_TRUE(pty_->ok()) << pty_->error();
    // All other ports are switched off, so port 1 alone is opened, on the pty made above.
    for (int p = 0; p < kSerialUartCount; ++p) G_Serial[p].func = 0;
    G_Serial[1].func = 25;
    InitSerialPorts();
    EXPECT_EQ(G_modules[MOD_ADSB].hwMode, 1);
    ASSERT_TRUE(WriteAll(pty_->master(), bytes.data(), bytes.size(), 2000));
    size_t got = 0;
    for (int pass = 0; pass < 400 && got < bytes.size(); ++pass) {
        testsupport::WaitReadable(FileGetFd(kSlotSerial0 + 1), 100);
        // The bytes received are measured as the growth of the port's count across DispatchDue.
        // This must happen before GDL90_FindFrame, which takes bytes out again and would spoil the
        // sum.
        const int32_t before = SerialRxCount(1);
        DispatchDue();
        got += static_cast<size_t>(SerialRxCount(1) - before);
        GDL90_FindFrame(1);
    }
    ASSERT_EQ(got, bytes.size());
    EXPECT_EQ(G_gdl90BadCrc, 0u) << "line 4's escaped time stamp passes the CRC";
    EXPECT_EQ(G_gdl90Counts.uplinks, 1u);
    EXPECT_EQ(G_gdl90Counts.traffic, 1u);
    EXPECT_EQ(G_gdl90Counts.ownship, 1u);
    ASSERT_EQ(G_adsbLink.count, 1u);
    const ADSB_TARGET& t = G_adsbLink.targets[0];
    EXPECT_EQ(t.key, 0x00AB4549u);
    // Positions are in 1/262144 degree, so these are about 44.90707 north and 122.99486 west.
    EXPECT_EQ(t.lat, 11772118);
    EXPECT_EQ(t.lon, -32242365);
    EXPECT_EQ(Bytes(t.report + 18, 8), Bytes(reinterpret_cast<const uint8_t*>("N825V\0\0\0"), 8));
    // The block: the own ship at the target's position.
    G_adsbLink.ownLat = t.lat;
    G_adsbLink.ownLon = t.lon;
    ADSB_BuildTrafficBlock();
    ASSERT_EQ(G_trafficAdsb.count, 1);
    const TRAFFIC_TARGET& b = G_trafficAdsb.targets[0];
    EXPECT_EQ(b.altitude, 5000);
    EXPECT_EQ(b.track, 450);
    EXPECT_EQ(b.flags & 3u, kTrafficClimbing);
    // The string ends at the first zero byte, so the trimmed padding does not show up in the
    // comparison.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(G_adsbCallsigns.reports[0] + 18)), "N825V");
}

// ---- message 251 ----

void NoonClock(int64_t* s, int32_t* us) {
    *s = 1765800000 - (1765800000 % 86400) + 12 * 3600;
    *us = 250000;
}

TEST_F(Gdl90Test, OwnshipMessageCarriesPositionSpeedAndTimeOfDay) {
    UtcClockSet(NoonClock);
    // The fake clock gives noon of its day plus 250000 microseconds, so the seconds of the day are
    // 12 * 3600 + 0.25.
    EXPECT_FLOAT_EQ(UtcSecondsOfDay(), 43200.25f);
    G_adsbLink.ownLat = 262144 * 45;
    // 131072 is half of 262144, which makes the longitude -122.5 degrees. Both positions are exact
    // in binary and can be compared without a tolerance.
    G_adsbLink.ownLon = -262144 * 122 - 131072;
    G_adsbLink.ownAlt = 4500;
    G_FlightData.gpsSpeed = 100.0f;
    G_FlightData.gpsTrack = 275.5f;
    const GDL90_OWNSHIP_251 m = GDL90_BuildOwnship();
    EXPECT_EQ(m.reserved0, 0);
    EXPECT_DOUBLE_EQ(m.lat, 45.0);
    EXPECT_DOUBLE_EQ(m.lon, -122.5);
    EXPECT_DOUBLE_EQ(m.altitude, 4500.0);
    // The speed goes out in metres per second: 100 knots is about 51.444.
    EXPECT_NEAR(m.speed, 51.44445, 1e-4);
    EXPECT_DOUBLE_EQ(m.track, 275.5);
    EXPECT_FLOAT_EQ(m.utcSeconds, 43200.25f);
}

TEST_F(Gdl90Test, AltitudeMessageIsTensOfFeetBigEndian) {
    struct Case {
        int32_t feet;
        std::vector<uint8_t> payload;
    };
    // 4500 feet is 450 tens, 0x01C2. -50 feet is -5, sent as the 32-bit two's complement value FF
    // FF FF FB.
    const Case cases[] = {{4500, {0, 0, 0x01, 0xC2}}, {0, {0, 0, 0, 0}}, {-50, {0xFF, 0xFF, 0xFF, 0xFB}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.feet);
        // The port file is opened and closed for every case, so the output holds the frame of that
        // case alone.
        OpenPortFile();
        GDL90_SendAltitude(1, c.feet);
        EXPECT_EQ(PortOutput(), Frame(150, c.payload));
        FileClose(kSlotSerial0 + 1);
    }
}

TEST_F(Gdl90Test, OutgoingFrameEscapesPayloadButNotTheFlags) {
    OpenPortFile();
    GDL90_WriteFrame(1, 0x55, reinterpret_cast<const uint8_t*>("\x7E"), 1);
    const std::string out = PortOutput();
    // front and back need a non-empty string, and substr throws when its start lies past the end,
    // so a short output must stop the test here.
    ASSERT_GE(out.size(), 4u);
    EXPECT_EQ(out.front(), '\x7E');
    EXPECT_EQ(out.back(), '\x7E');
    // Byte 0 is the flag and byte 1 the identifier 0x55, so the escaped payload byte starts at
    // index 2.
    EXPECT_EQ(out.substr(2, 2), "\x7D\x5E");
    std::string copy = out;
    g_frames.clear();
    G_Serial[1].fpMsgParse = Record;
    // The frame just written is handed to the port's message callback, and Record must see it
    // exactly once.
    SerialDispatchMsg(1, reinterpret_cast<const uint8_t*>(copy.data()), static_cast<int32_t>(copy.size()));
    ASSERT_EQ(g_frames.size(), 1u);
}
}  // namespace
