// The navigation record at start-up: the cleared record, and the assignment of
// serial ports to navigation sources 1 to 3 by their device kinds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/netlink.h"
#include "core/nvram.h"
#include "devices/navdata.h"
#include "devices/serial.h"
#include "tests/core/files_fixture.h"

namespace {

// Checks how the shared record G_Nav is cleared, laid out in memory, overwritten from a network
// datagram and filled from the kinds of the serial ports. The tests work on program-wide state,
// G_Nav, G_Serial, G_modules and G_NVRam, so the fixture resets state on both sides of a test.
// Assignment tests follow a fixed order: clear the record, write the kinds into G_Serial, call
// InitNavSources, then read the sources back through NavSource. Layout and link tests instead
// compare raw bytes of G_Nav.src[0] with the fields of NAV_SOURCE.
class NavSourcesTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        ResetSerialState();
        ResetNavState();
    }
    // The network state is reset here but not in SetUp: only the link test uses it, and that test
    // resets it itself before it starts.
    void TearDown() override {
        ResetSerialState();
        ResetNavState();
        ResetNetState();
        FilesTest::TearDown();
    }
};

TEST_F(NavSourcesTest, ClearedRecordHasEverySourceNoneOnNoPort) {
    // Filled with a non-zero pattern first, so a field that ClearNavData fails to write shows up
    // as 0xA5 bytes instead of passing as a leftover zero.
    std::memset(&G_Nav, 0xA5, sizeof G_Nav);
    ClearNavData();
    // The unary plus passes a temporary value: EXPECT_EQ takes references, which cannot bind to
    // the fields of a packed record.
    for (int s = 0; s < 3; ++s) EXPECT_EQ(+G_Nav.srcPort[s], kSerialNoPort);
    for (int n = 0; n < 5; ++n) {
        const NAV_SOURCE* src = NavSource(n);
        EXPECT_EQ(+src->present, 0);
        EXPECT_EQ(+src->nameIdx, kNavSrcNameNone);
        EXPECT_EQ(+src->port, kSerialNoPort);
        EXPECT_EQ(+src->reserved5, 0);
        EXPECT_EQ(+src->gpsAlt, 32767);
        EXPECT_EQ(+src->gpsFlags, 0u);
        EXPECT_EQ(+src->routeCount, 0);
    }
    EXPECT_EQ(+G_Nav.crsSel, 0);
    // The plans are reset: no row selected, no vertical target.
    EXPECT_EQ(+G_Nav.fltPlan.plans[4].sel, -1);
    EXPECT_EQ(+G_Nav.fltPlan.plans[4].wp[14].alt, kFltAltNone);
    EXPECT_EQ(+G_Nav.fltPlan.vnav.targetAlt, kFltAltNone);
}

TEST_F(NavSourcesTest, SourceRecordBytesAreTheWireLayout) {
    // A record written field by field reads back at the fixed byte offsets.
    ClearNavData();
    NAV_SOURCE* s = NavSource(0);
    s->obsCourse = 0x1234;
    s->gpsFlags = 0xA1B2C3D4;
    s->gpsAlt = 0x0102;
    s->routeCount = 15;
    s->route[14].lon = 1.0f;
    s->navFlags = 0x0201;
    // Six bytes, so the terminating zero goes along and the string read back at byte 352 ends
    // after E.
    std::memcpy(s->navId, "ABCDE", 6);
    const uint8_t* b = G_Nav.src[0];
    EXPECT_EQ(b - reinterpret_cast<const uint8_t*>(&G_Nav), 106);
    // Multi-byte fields are little-endian: 0x1234 is stored as 0x34 in byte 7 and 0x12 in byte 8.
    EXPECT_EQ(b[7] | b[8] << 8, 0x1234);
    EXPECT_EQ(b[25], 0xD4);
    EXPECT_EQ(b[28], 0xA1);
    EXPECT_EQ(b[104], 0x02);
    EXPECT_EQ(b[106], 15);
    float lon;
    // Route points start at byte 107 and take 15 bytes each, with the longitude 11 bytes in. The
    // last one is at 107 + 210 + 11 = 328 and ends just before navFlags at 332. The copy avoids
    // reading a float through an unaligned pointer.
    std::memcpy(&lon, b + 107 + 14 * 15 + 11, 4);
    EXPECT_EQ(lon, 1.0f);
    EXPECT_EQ(b[332], 0x01);
    EXPECT_EQ(b[333], 0x02);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 352)), "ABCDE");
}

TEST_F(NavSourcesTest, ALinkItemReplacesRecordZeroWithItsFlagsAndRoute) {
    ResetNetState();
    ClearNavData();
    // Where the program's registration puts item 14.
    NetSetItemData(kNetItemNavSrc0, G_Nav.src[0], G_Nav.src[0], sizeof G_Nav.src[0]);
    G_modules[MOD_NAVSRC1].netState = 2;
    G_modules[MOD_NAVSRC1].netMode = NET_RCV;
    std::string datagram(kNetHeaderSize + kNavSourceSize, '\0');
    const NET_HEADER h{6, 3, 1, 14, static_cast<uint16_t>(kNavSourceSize), 1, 0};
    std::memcpy(datagram.data(), &h, sizeof h);
    uint8_t* item = reinterpret_cast<uint8_t*>(datagram.data()) + kNetHeaderSize;
    // Neighbouring bytes differ and the pattern repeats only after 256 bytes, so data copied to a
    // shifted offset fails the compares below.
    for (int i = 0; i < kNavSourceSize; ++i) item[i] = static_cast<uint8_t>(i * 7 + 3);
    // Every field the link checks holds a value it can hold; the other bytes
    // stay a ramp.
    NAV_SOURCE s;
    // The ramp is copied into a record, edited by field and copied back, so fields not named here,
    // such as the route idents, keep their ramp bytes.
    std::memcpy(&s, item, sizeof s);
    s.present = 1;
    s.activePart = 2;
    s.kind = 1;
    s.nameIdx = 4;
    s.port = 2;
    s.obsMode = 0;
    s.obsCourse = 123;
    // Keeps the low 26 bits. The ramp gives 0xC7C0B9B2 at bytes 25 to 28, which becomes
    // 0x03C0B9B2.
    s.gpsFlags &= (1u << 26) - 1;
    s.dtk = 1234;
    s.xtk = -250;
    s.brgToWpt = 2345;
    s.trackMag = 3456;
    s.trackTrue = -700;
    s.magVar = -150;
    s.eteSec = 600;
    s.lat = 37.5f;
    s.lon = -122.25f;
    s.fromLat = 37.0f;
    s.fromLon = -121.5f;
    s.wptLat = 38.0f;
    s.wptLon = -123.0f;
    s.rollSteerValid = 1;
    s.routeCount = 15;
    for (ROUTE_POINT& r : s.route) {
        r.lat = 36.5f;
        r.lon = -120.75f;
    }
    s.obs = 270;
    s.brgToStation = 900;
    s.brg2 = 1800;
    std::memcpy(item, &s, sizeof s);
    // Differs from the 1 in the item, so the check after reception can tell a kept value from a
    // copied one.
    NavSource(0)->kind = 3;  // what this display shows of the source stays its own
    NetRxNavSrc(reinterpret_cast<const uint8_t*>(datagram.data()), static_cast<int32_t>(datagram.size()));
    const uint8_t* rec = G_Nav.src[0];
    // The GPS part with its flags, the route and the NAV part arrive byte for byte.
    EXPECT_EQ(std::memcmp(rec + kNavGpsPartOffset, item + kNavGpsPartOffset, kNavSourceSize - kNavGpsPartOffset), 0);
    // Byte 2 is left out between this compare and the next; kind, which must not follow the item,
    // is checked separately.
    EXPECT_EQ(std::memcmp(rec, item, 2), 0);
    EXPECT_EQ(std::memcmp(rec + 3, item + 3, 10), 0);  // name, port, course set
    EXPECT_EQ(+NavSource(0)->kind, 3);
    EXPECT_EQ(+G_Nav.srcChanged[0], 1);
}

struct AssignCase {
    const char* what;
    int32_t kinds[4];  // ports 1..4
    const char* names[3];
    // Indexed by source, while kinds is indexed by port; 5 means no port. With kinds {4, 5, 5, 0}
    // the ARINC units on ports 2 and 3 come first and the SL30 on port 1 becomes source 3, hence
    // {2, 3, 1}.
    int32_t ports[3];
    int32_t mapSrc;
};

// GPS kinds 2, 6, 8, 14, 19, 22, 30, 34, 44; NAV (SL30) 4; GNAV (ARINC) 5.
const std::vector<AssignCase> kAssignCases = {
    {"GPS, SL30, GPS", {14, 4, 2, 0}, {"GPS1", "NAV1", "GPS2"}, {1, 2, 3}, 0},
    {"ARINC, GPS, GPS", {5, 19, 22, 0}, {"GNAV1", "GPS2", "GPS3"}, {1, 2, 3}, 0},
    {"SL30 on port 3 only", {0, 0, 4, 0}, {"NAV1", "NONE", "NONE"}, {3, 5, 5}, 0},
    {"three ARINC", {5, 5, 0, 5}, {"GNAV1", "GNAV2", "GNAV3"}, {1, 2, 4}, 0},
    {"four ARINC: the last is third", {5, 5, 5, 5}, {"GNAV1", "GNAV2", "GNAV3"}, {1, 2, 4}, 0},
    {"two ARINC and a GPS", {44, 5, 5, 4}, {"GNAV1", "GNAV2", "GPS3"}, {2, 3, 1}, 0},
    {"two ARINC and an SL30", {4, 5, 5, 0}, {"GNAV1", "GNAV2", "NAV3"}, {2, 3, 1}, 0},
    {"two ARINC alone", {5, 5, 0, 0}, {"GNAV1", "GNAV2", "NONE"}, {1, 2, 5}, 0},
    {"ARINC, GPS, SL30", {5, 6, 4, 0}, {"GNAV1", "GPS2", "NAV2"}, {1, 2, 3}, 0},
    {"ARINC and two SL30", {4, 4, 5, 0}, {"GNAV1", "NAV2", "NAV3"}, {3, 1, 2}, 0},
    {"GPS only, four", {2, 8, 30, 34}, {"GPS1", "GPS2", "GPS3"}, {1, 2, 4}, 0},
    {"GPS and two SL30", {4, 19, 4, 0}, {"GPS1", "NAV1", "NAV2"}, {2, 1, 3}, 0},
    {"three SL30", {4, 4, 4, 0}, {"NAV1", "NAV2", "NAV3"}, {1, 2, 3}, 0},
    {"nothing navigational", {1, 24, 27, 31}, {"NONE", "NONE", "NONE"}, {5, 5, 5}, 0},
    {"a kind out of range", {-3, 99, 0, 0}, {"NONE", "NONE", "NONE"}, {5, 5, 5}, 0},
    {"SL30 first, then GPS", {4, 0, 14, 0}, {"GPS1", "NAV1", "NONE"}, {3, 1, 5}, 0},
};

TEST_F(NavSourcesTest, AssignmentByDeviceKinds) {
    for (const AssignCase& c : kAssignCases) {
        // One SetUp serves the whole table, so each row needs its own reset before the kinds are
        // written.
        InitSysLog();
        ResetSerialState();
        ClearNavData();
        for (int p = 0; p < 4; ++p) G_Serial[p + 1].func = c.kinds[p];
        InitNavSources();
        for (int s = 0; s < 3; ++s) {
            const NAV_SOURCE* src = NavSource(s);
            EXPECT_STREQ(G_NavSrcNames[src->nameIdx], c.names[s]) << c.what << " source " << s + 1;
            EXPECT_EQ(+G_Nav.srcPort[s], c.ports[s]) << c.what << " source " << s + 1;
            EXPECT_EQ(+src->port, c.ports[s]) << c.what;
            EXPECT_EQ(+src->present, c.ports[s] != 5 ? 1 : 0) << c.what;
            const std::string name = c.names[s];
            // The expected kind comes from the name's prefix: GNAV gives 3, GPS gives 1, NONE
            // gives 0, and what remains, NAV, gives 2.
            const int kind = name.rfind("GNAV", 0) == 0 ? 3 : name.rfind("GPS", 0) == 0 ? 1 : name == "NONE" ? 0 : 2;
            EXPECT_EQ(+src->kind, kind) << c.what << " source " << s + 1;
            // A GNAV source starts on part 1, the same as a plain GPS; only a NAV source starts on
            // part 2.
            EXPECT_EQ(+src->activePart, kind == 2 ? 2 : kind == 0 ? 0 : 1) << c.what;
            const std::string line = "NAV: Src" + std::to_string(s + 1) + ": " + name +
                                     ", Port: " + std::to_string(c.ports[s]) + "\n";
            EXPECT_NE(Log().find(line), std::string::npos) << c.what << ": " << line;
        }
        EXPECT_EQ(+G_Nav.mapSrc, c.mapSrc) << c.what;
        EXPECT_EQ(+G_Nav.mapGps, c.mapSrc) << c.what;
        EXPECT_EQ(+G_NVRam.mapSrc, c.mapSrc) << c.what;
        // Record 3 is present even when no port has a navigation device. It takes the port of the
        // map source: 2 for kinds {44, 5, 5, 4}, and 5 when nothing is assigned.
        const NAV_SOURCE* plan = NavSource(3);
        EXPECT_EQ(+plan->present, 1);
        EXPECT_STREQ(G_NavSrcNames[plan->nameIdx], "INTFP");
        EXPECT_EQ(+plan->kind, 1);
        EXPECT_EQ(+plan->port, +NavSource(c.mapSrc)->port) << c.what;
        EXPECT_EQ(+NavSource(4)->nameIdx, kNavSrcNameNone);
        const std::string mapLine = std::string("NAV: MapSrc: ") + G_NavSrcNames[NavSource(c.mapSrc)->nameIdx] +
                                    ", Port: " + std::to_string(NavSource(c.mapSrc)->port) + "\n";
        EXPECT_NE(Log().find(mapLine), std::string::npos) << c.what << ": " << mapLine;
    }
}

TEST_F(NavSourcesTest, CdiFlagsFollowTheActivePartOfTheCourseSource) {
    struct Case {
        int32_t kinds[4];
        int32_t crsSel;
        uint16_t flags;
    };
    const Case cases[] = {
        {{14, 4, 0, 0}, 0, 0x1},  // GPS1
        {{14, 4, 0, 0}, 1, 0x2},  // NAV1
        {{14, 4, 0, 0}, 2, 0x0},  // NONE
        {{14, 4, 0, 0}, 4, 0x0},  // no course source
        {{5, 0, 0, 0}, 0, 0x1},   // GNAV1 shows its GPS part first
    };
    for (const Case& c : cases) {
        ResetSerialState();
        ClearNavData();
        for (int p = 0; p < 4; ++p) G_Serial[p + 1].func = c.kinds[p];
        // Both low bits start set, along with three higher ones. InitNavSources must replace the
        // low two and keep 0x70: with NAV1 selected 0x73 becomes 0x72, with no source 0x70.
        G_Nav.flags = 0x73;
        // Set before InitNavSources, because the flags are worked out in that call from the
        // selected course source.
        G_Nav.crsSel = c.crsSel;
        InitNavSources();
        EXPECT_EQ(+G_Nav.flags, 0x70 | c.flags) << c.crsSel;
    }
}

}  // namespace
