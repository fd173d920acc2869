// Every reader of the heading fed through the snapshot merge, with a GPS fix
// where the variation is some 27 degrees: each must use the magnetic heading
// (the AHRS's own), never the true heading the merge makes while the GPS is
// valid, as the courses, bugs and tracks it is set against are magnetic.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/files.h"
#include "devices/serial.h"
#include "autopilot/qxcu.h"
#include "instruments/navinst.h"
#include "mapdata/magvar.h"
#include "map/map_view_writers.h"
#include "platform/paths.h"
#include "tests/instruments/efis_fixture.h"
#include "tests/svn/heading_snapshot.h"

namespace efistest {
namespace {

constexpr double kDeg = 180.0 / 3.14159265358979323846;
constexpr int32_t kHeadPort = 3;
constexpr int32_t kNoReading = -1;

class HeadingReadersTest : public EfisTest {
protected:
    void TearDown() override {
        FileClose(kSlotSerial0 + kHeadPort);
        ResetSerialState();
        ResetQxcuState();
        ResetWindState();
        ResetMagvarState();
        EfisTest::TearDown();
    }
    // Whole degrees of a rotation handle's angle in a static list, 0..359.
    static int32_t Degrees(const GRL2_DRAW_LIST& l, int h) {
        if (h <= 0) return kNoReading;
        const long d = std::lround(Angle(l, h) * kDeg);
        return static_cast<int32_t>(((d % 360) + 360) % 360);
    }
    // The three-digit read-out among the traced texts, or kNoReading.
    static int32_t ThreeDigitText() {
        for (int32_t i = 0; i < G_navTexts.count && i < kNavTextTrace; ++i) {
            const char* t = G_navTexts.item[i].text;
            int v = 0;
            char end = 0;
            if (std::strlen(t) == 3 && std::sscanf(t, "%3d%c", &v, &end) == 1) return v;
        }
        return kNoReading;
    }
    // The control head on port 3, its device a plain file that keeps the answers.
    static void HeadOnPort() {
        ASSERT_TRUE(PlatformMakeDirs("/dev"));
        char path[512];
        ASSERT_TRUE(testsupport::WriteFile(PlatformPath("/dev/head", path, sizeof path), ""));
        ASSERT_TRUE(FileOpen("/dev/head", kSlotSerial0 + kHeadPort, kFileWrite, nullptr));
        SerialResetSlot(kHeadPort, 0);
        G_Serial[kHeadPort].func = 27;
        G_Serial[kHeadPort].fileSlot = kSlotSerial0 + kHeadPort;
        G_Serial[kHeadPort].fpFramer = QXCU_FrameMsg;
        G_Serial[kHeadPort].fpMsgParse = QXCU_ParseMsg;
        G_qxcuPort = kHeadPort;
    }
};

// The AHRS on 090 magnetic, the GPS tracking 090 magnetic at 80 kt: a reader
// on the true heading would see 117.
TEST_F(HeadingReadersTest, EveryReaderUsesTheMagneticHeading) {
    struct Reader {
        const char* name;
        int32_t gsTenths;   // the GPS's ground speed
        void (*prepare)();  // before the merge (may be null)
        int32_t (*read)();  // the heading the reader used, whole degrees
    };
    const Reader readers[] = {
        {"compass arc of the tape screen", 800, nullptr,
         [] {
             Layout(2);
             Frame();
             return Degrees(G_drawList, G_navHandles.roseRot);
         }},
        {"HSI dial of the round-gauge screen", 800, [] { G_Nav.crsSel = 0; },
         [] {
             Layout(4);
             Frame();
             EXPECT_EQ(G_efisHandles.headingDial, 2) << "the HSI form";
             return Degrees(G_drawList, G_efisHandles.hsiRose);
         }},
        // Standing still with the AHRS usable, the map turns by the AHRS heading.
        {"heading box of the map", 0, [] { G_AhrsStatus.hdgColor = 31; },
         [] {
             G_pageId = 7;
             G_mapOrient = 0;
             G_mapOwnShipXY[0][0] = 320;
             G_mapOwnShipXY[0][1] = 376;
             ClearNavTexts();
             DrawMapHeadingBox(0, 0, 640, 460);
             int32_t ahrs = 0;
             EXPECT_EQ(GetMapHeading(&ahrs) / 10, ThreeDigitText() % 360);
             EXPECT_EQ(ahrs, 1) << "the AHRS heading, not the track";
             return ThreeDigitText();
         }},
        {"autopilot heading input", 800, nullptr,
         [] {
             ApAttitudeUpdate();
             return static_cast<int32_t>(std::lround(G_Autopilot.lat.heading * 0.1));
         }},
        // 100 kt through the air, 80 over the ground on the same line: a
        // headwind from 090 (against a true heading it would come from the side).
        {"wind", 800,
         [] {
             G_AirData.tas = 1000;
             G_AirData.oatValid = 1;
             ResetWindState();
         },
         [] {
             CalcWind();
             EXPECT_EQ(G_wind.valid, 1);
             EXPECT_EQ(G_wind.speed, 200);
             return static_cast<int32_t>(G_wind.direction / 10);
         }},
        {"control head's heading query", 800, [] { HeadOnPort(); },
         [] {
             const std::string line = "$XG\r\n";
             SerialRxPut(kHeadPort, reinterpret_cast<const uint8_t*>(line.data()), static_cast<int32_t>(line.size()));
             PollSerialFramers();
             char path[512];
             const std::string answer = testsupport::ReadFile(PlatformPath("/dev/head", path, sizeof path));
             int v = kNoReading;
             EXPECT_EQ(std::sscanf(answer.c_str(), "$H,%d\r\n", &v), 1) << answer;
             return static_cast<int32_t>(v);
         }},
    };
    for (const Reader& r : readers) {
        SCOPED_TRACE(r.name);
        ResetFlightData();
        ResetNavState();
        G_Nav.crsSel = G_Nav.brgSel = 4;
        G_Nav.mapSrc = 0;
        if (r.prepare != nullptr) r.prepare();
        headingtest::MergeWithVariation(900, r.gsTenths);
        EXPECT_EQ(r.read(), 90) << "variation " << G_FlightData.variation << ", true heading " << G_FlightData.heading;
    }
}

}  // namespace
}  // namespace efistest
