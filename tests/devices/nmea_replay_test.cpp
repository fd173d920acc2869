// Recorded GPS logs replayed through a pseudo-terminal into port 1 (kind 14):
// the port set-up, the dispatcher, the '$' framer, the parser and the update
// must give the first fix of each log as gpsd decoded it. Also the relay of
// an SL30 command from the GPS port to the SL30 port.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "tests/devices/nmea_fixture.h"
#include "tests/support/fake_runner.h"
#include "tools/pty_link.h"

namespace {
const char* const kPaths[kSerialUartCount] = {"/dev/ttyS2", "/dev/ttyS1", "/dev/ttySPI0", "/dev/ttyS0", "/dev/ttySPI1"};

class NmeaReplayTest : public NmeaTest {
protected:
    void SetUp() override {
        NmeaTest::SetUp();
        ASSERT_TRUE(PlatformMakeDirs("/dev"));
    }
    void TearDown() override {
        FilesTest::TearDown();  // closes the slots before the ptys go
        for (auto& p : ptys_) p.reset();
        NmeaTest::TearDown();
    }
    // Opens the configured ports on ptys, as at start.
    void StartPorts() {
        for (int p = 0; p < kSerialUartCount; ++p) {
            if (G_Serial[p].func == 0) continue;
            ptys_[p] = std::make_unique<PtyLink>(root_.Path(kPaths[p]));
            ASSERT_TRUE(ptys_[p]->ok()) << ptys_[p]->error();
        }
        ClearNavData();
        InitNavSources();
        InitSerialPorts();
    }
    // Device to display: the bytes into port 1's pty, through the dispatcher
    // and the framer.
    void Send(const std::string& bytes) {
        ASSERT_TRUE(WriteAll(ptys_[kPort]->master(), bytes.data(), bytes.size(), 2000));
        size_t got = 0;
        for (int pass = 0; pass < 400 && got < bytes.size(); ++pass) {
            testsupport::WaitReadable(FileGetFd(kSlotSerial0 + kPort), 100);
            const int32_t before = SerialRxCount(kPort);
            DispatchDue();
            got += static_cast<size_t>(SerialRxCount(kPort) - before);
        }
        ASSERT_EQ(got, bytes.size());
        PollSerialFramers();
    }
    std::unique_ptr<PtyLink> ptys_[kSerialUartCount];
};

// A number after "key": in a JSON line, or NAN.
double JsonNumber(const std::string& line, const std::string& key) {
    const size_t at = line.find("\"" + key + "\":");
    return at == std::string::npos ? NAN : std::strtod(line.c_str() + at + key.size() + 3, nullptr);
}

struct LogCase {
    const char* file;
    double lat, lon;
    int track;  // tenths; -1 not checked
    int gpsAlt;
};

TEST_F(NmeaReplayTest, EveryLogGivesItsFirstFix) {
    const std::string dir = testsupport::TestDataDir();
    if (dir.empty() || !testsupport::Exists(dir + "/nmea/garmin48.log"))
        GTEST_SKIP() << "the shared test data (nmea/*.log) is absent";
    const LogCase cases[] = {
        {"garmin48", -45.457633, 167.152750, 945, 48},  {"tn204", 33.810083, -118.3521, 2094, 162},
        {"GPSmap-76S", 38.908478, -77.440872, -1, 882}, {"foretrex-201", 55.073905, 10.425643, -1, -30},
        {"garmin25lp", 42.356452, 13.368, -1, 2448},     {"garmin17n", 52.219065, 21.010852, 2260, 450},
    };
    for (const LogCase& c : cases) {
        SCOPED_TRACE(c.file);
        SetUp();
        G_Serial[kPort].func = 14;
        StartPorts();
        ASSERT_EQ(+G_Nav.srcPort[0], kPort);

        // gpsd's first fix with a position, and its first altitude.
        std::ifstream chk(dir + "/nmea/" + c.file + ".log.chk");
        double tpvLat = NAN, tpvLon = NAN, tpvSpeed = NAN, tpvTrack = NAN, tpvAlt = NAN;
        for (std::string line; std::getline(chk, line);) {
            if (line.find("\"class\":\"TPV\"") == std::string::npos) continue;
            if (std::isnan(tpvLat) && !std::isnan(JsonNumber(line, "lat"))) {
                tpvLat = JsonNumber(line, "lat");
                tpvLon = JsonNumber(line, "lon");
                tpvSpeed = JsonNumber(line, "speed");
                tpvTrack = JsonNumber(line, "track");
            }
            if (std::isnan(tpvAlt)) tpvAlt = JsonNumber(line, "altMSL");
        }
        EXPECT_NEAR(tpvLat, c.lat, 1e-6);
        EXPECT_NEAR(tpvLon, c.lon, 1e-6);

        // The log in seconds, each from one RMC to the next, one update after each.
        std::ifstream log(dir + "/nmea/" + c.file + ".log");
        std::vector<std::string> seconds(1);
        for (std::string line; std::getline(log, line);) {
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
            if (line.empty() || line[0] == '#') continue;
            if (line.rfind("$GPRMC", 0) == 0 && !seconds.back().empty()) seconds.emplace_back();
            seconds.back() += line + "\r\n";
        }
        bool fixed = false;
        for (const std::string& second : seconds) {
            Send(second);
            UpdateNavSource(kPort);
            Advance(32768);
            const NAV_SOURCE& s = *Src();
            if ((s.gpsFlags & 0x1001) != 0x1001) {
                if (s.gpsFlags & 1) {
                    EXPECT_EQ(+s.gpsAlt, 32767);  // valid without integrity: no altitude
                }
                continue;
            }
            fixed = true;
            EXPECT_NEAR(s.lat, c.lat, 1e-5);
            EXPECT_NEAR(s.lon, c.lon, 1e-5);
            EXPECT_NEAR(s.lat, tpvLat, 1e-5);
            EXPECT_NEAR(s.lon, tpvLon, 1e-5);
            if (!std::isnan(tpvSpeed)) {
                EXPECT_EQ(+s.gndSpeed, std::lround(tpvSpeed / 0.514444 * 10));
            }
            if (c.track >= 0) {
                EXPECT_EQ(+s.trackTrue, c.track);
                EXPECT_EQ(+s.trackTrue, std::lround(tpvTrack * 10));
            }
            EXPECT_EQ(+s.gpsAlt, c.gpsAlt);
            EXPECT_NEAR(+s.gpsAlt, tpvAlt * 3.28084, 1.0);  // gpsd may take the PGRMZ feet
            EXPECT_EQ(s.gpsFlags & 0x2000, 0x2000u);
            break;
        }
        EXPECT_TRUE(fixed);
        EXPECT_EQ(G_Serial[kPort].msgParsed, 0);
        TearDown();
    }
    SetUp();
}

// tools/nmea_leg --route: each second's block carries the leg as the active
// route, which becomes navigation source 1's route block with both ends at
// their places.
TEST_F(NmeaReplayTest, GeneratedLegWithItsRouteBecomesTheRouteBlock) {
    const std::string tool = std::string(COCKPIT_BUILD_DIR) + "/tools/nmea_leg";
    if (!testsupport::Exists(tool)) GTEST_SKIP() << "tools not built";
    const std::string path = root_.Path("leg.txt");
    ASSERT_EQ(testsupport::RunProcess({tool, "--from=44.3676,-71.5445", "--to=44.5754,-71.1759", "--from-id=KHIE",
                                       "--to-id=KBML", "--seconds=3", "--route", "--out=" + path},
                                      {}, root_.home(), 20000)
                  .exitCode,
              0);
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] == '$') lines.push_back(line + "\r\n");
    ASSERT_EQ(lines.size(), 21u) << "seven sentences a second";

    G_Serial[kPort].func = 14;
    StartPorts();
    for (size_t i = 0; i < 14; ++i) Send(lines[i]);
    UpdateNavSource(kPort);
    NAV_SOURCE src;
    std::memcpy(&src, G_Nav.src[0], sizeof src);
    ASSERT_EQ(src.routeCount, 2);
    EXPECT_STREQ(src.route[0].id, "KHIE");
    EXPECT_NEAR(src.route[0].lat, 44.3676, 1e-4);
    EXPECT_NEAR(src.route[0].lon, -71.5445, 1e-4);
    EXPECT_STREQ(src.route[1].id, "KBML");
    EXPECT_NEAR(src.route[1].lat, 44.5754, 1e-4);
    EXPECT_NEAR(src.route[1].lon, -71.1759, 1e-4);
}

TEST_F(NmeaReplayTest, Sl30CommandOnTheGpsPortGoesToTheSl30Port) {
    G_Serial[kPort].func = 14;
    G_Serial[3].func = 4;
    StartPorts();
    ASSERT_EQ(+G_Nav.srcPort[0], kPort);
    const std::string course = "$PMRRV34090\x30\x30\r\n";  // course 090, sum 0x100
    Send(course);
    Send("$PMRRV34090\x30\x31\r\n");  // a wrong sum is not relayed
    std::string got;
    char buf[64];
    for (int i = 0; i < 50 && got.size() < course.size(); ++i) {
        testsupport::WaitReadable(ptys_[3]->master(), 100);
        const ssize_t n = read(ptys_[3]->master(), buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<size_t>(n));
    }
    testsupport::WaitReadable(ptys_[3]->master(), 200);
    const ssize_t more = read(ptys_[3]->master(), buf, sizeof buf);
    if (more > 0) got.append(buf, static_cast<size_t>(more));
    EXPECT_EQ(got, course);
}
}  // namespace
