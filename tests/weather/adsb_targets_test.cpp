// The ADS-B target list and block: entry reuse when the list is full, the
// 24.9 NM limit, the threat classes, altitude 0xFFF, the degraded marks and
// the call-sign rule of the block slots.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "tests/weather/traffic_fixture.h"

namespace {
using traffictest::TrafficReport;

// The tests drive two routes. ADSB_UpdateTarget puts reports in the G_adsbLink list and
// ADSB_BuildTrafficBlock then fills G_trafficAdsb from it, or ADSB_FillTarget writes one slot of
// the block directly. Both structures are global, so Fresh() runs before each test and again
// between cases that need an empty list.
class AdsbTargetsTest : public TrafficTest {
protected:
    static constexpr double kLat = 44.0, kLon = -71.0;
    void SetUp() override {
        TrafficTest::SetUp();
        Fresh();
    }
    // An empty list with the own ship at (kLat, kLon), 5000 ft.
    static void Fresh() {
        // The reset comes first, as it would otherwise clear the position set below. Positions are
        // degrees times 2^18: 44.0 gives 11534336 and -71.0 gives -18612224, both whole, so the
        // casts lose nothing.
        ResetGdl90State();
        G_adsbLink.ownLat = static_cast<int32_t>(kLat * 262144);
        G_adsbLink.ownLon = static_cast<int32_t>(kLon * 262144);
        G_adsbLink.ownAlt = 5000;
    }
    // A report of a target due north of the own ship at nm, alt feet.
    static std::vector<uint8_t> North(uint32_t address, double nm, int32_t alt = 5000) {
        // One nautical mile is a minute of latitude, so 24.9 NM adds 0.415 degrees. Keeping the
        // longitude makes the bearing exactly 0 in the tests that check it.
        return TrafficReport(address, kLat + nm / 60.0, kLon, alt, 0);
    }
};

TEST_F(AdsbTargetsTest, FullListReusesTheEntriesSilentLongest) {
    // Addresses start at 1 and differ, so each report takes an entry of its own and the 256
    // entries are full afterwards.
    for (uint32_t a = 0; a < 256; ++a) ADSB_UpdateTarget(North(a + 1, 1).data());
    EXPECT_EQ(G_adsbLink.count, 256u);
    ADSB_UpdateTarget(North(1000, 1).data());
    EXPECT_EQ(G_adsbLink.targets[0].key, 1000u) << "the 257th takes entry 0";
    EXPECT_EQ(G_adsbLink.count, 256u);
    // Entries 3 and 9 silent for 25 s, 5 and 7 for 12 s: a new target takes 9.
    TickAdvanceManual(25 * 32768);
    // Entries 3, 9, 5 and 7 keep their old ticks, now 25 s back; the next line moves 5 and 7 up to
    // 12 s. The clock runs at 32768 ticks a second.
    for (uint32_t i = 0; i < 256; ++i)
        if (i != 3 && i != 9 && i != 5 && i != 7) G_adsbLink.targets[i].tick = GetNowTicks();
    G_adsbLink.targets[5].tick = G_adsbLink.targets[7].tick = GetNowTicks() - 12 * 32768;
    ADSB_UpdateTarget(North(2000, 1).data());
    // Entries 3 and 9 are equally old and the higher index goes first. Each new address refreshes
    // the entry it takes, so the order of these reports matters: 9, then 3, then 7 ahead of 5.
    EXPECT_EQ(G_adsbLink.targets[9].key, 2000u);
    // A new occupant starts its counter again. It counts the reports after the first, which is why
    // the second report from address 4000 below brings entry 7 to 1.
    EXPECT_EQ(G_adsbLink.targets[9].updates, 0u);
    ADSB_UpdateTarget(North(3000, 1).data());
    EXPECT_EQ(G_adsbLink.targets[3].key, 3000u);
    ADSB_UpdateTarget(North(4000, 1).data());
    EXPECT_EQ(G_adsbLink.targets[7].key, 4000u) << "then the highest older than 10 s";
    ADSB_UpdateTarget(North(4000, 1).data());
    EXPECT_EQ(G_adsbLink.targets[7].updates, 1u);
}

TEST_F(AdsbTargetsTest, BlockTakesTargetsWithin249TenthsAndCountsAll) {
    struct Case {
        double nm;
        bool placed;
    };
    // The limit is inclusive: 24.9 NM is placed and 25.0 NM is not, yet the aircraft counter takes
    // in both.
    const Case cases[] = {{24.8, true}, {24.9, true}, {25.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nm);
        Fresh();
        ADSB_UpdateTarget(North(7, c.nm).data());
        ADSB_BuildTrafficBlock();
        EXPECT_EQ(G_trafficAdsb.count, c.placed ? 1 : 0);
        EXPECT_EQ(G_adsbLink.aircraft, 1u);
    }
    Fresh();
    // Forty aircraft exceed the 32 slots of the block, which shows that the counter runs on after
    // the slots are used up.
    for (uint32_t a = 0; a < 40; ++a) ADSB_UpdateTarget(North(a + 1, 1).data());
    std::vector<uint8_t> ground = North(99, 1);
    // The 5 in the first byte turns the target into a ground station, which has its own counter
    // and leaves the aircraft at 40.
    ground[0] = 0x05;
    ADSB_UpdateTarget(ground.data());
    ADSB_BuildTrafficBlock();
    EXPECT_EQ(G_trafficAdsb.count, 32);
    EXPECT_EQ(G_adsbLink.aircraft, 40u);
    EXPECT_EQ(G_adsbLink.groundStations, 1u);
    // Range is in tenths of a nautical mile, so 1 NM reads 10. Slot 31 is the last one.
    EXPECT_EQ(G_trafficAdsb.targets[31].range, 10);
    // Silent for more than 20 s: gone from the block.
    TickAdvanceManual(655361);
    // The step of 655361 ticks is 20 * 32768 + 1, one tick past the limit. The counters are worked
    // out anew by each build, so aircraft falls to 0 as well.
    ADSB_BuildTrafficBlock();
    EXPECT_EQ(G_trafficAdsb.count, 0);
    EXPECT_EQ(G_adsbLink.aircraft, 0u);
}

TEST_F(AdsbTargetsTest, ClassesAltitudeTrackAndDegradedMarks) {
    struct Case {
        const char* name;
        double nm;
        int32_t alt;
        uint8_t alertType;  // report byte 2
        uint8_t misc;
        uint8_t nicNacp;
        int32_t vv;
        uint32_t age;
        // The cases use 0x10 for advisory, 0x80 for proximate, 0x40 for other, 0x01 for climbing,
        // 0x02 for descending and 0x08 for degraded.
        uint32_t want;  // flags without the address-type and ADS-B bits
        // relAlt is the target's altitude less our own, as in 3825 - 5000 = -1175, with 0x8000 for
        // unknown. A track of -1 means none.
        int32_t relAlt, track;
        int32_t ownAlt = 5000;
    };
    const Case cases[] = {
        {"advisory", 2.9, 5575, 0x00, 9, 0xA9, 1, 0, 0x10 | 0x01, 575, 0},
        {"advisory by the alert bit", 20, 9000, 0x10, 9, 0xA9, 0, 0, 0x10, 4000, 0},
        {"proximate", 5.9, 3825, 0x00, 9, 0xA9, -1, 0, 0x80 | 0x02, -1175, 0},
        {"other: 3 NM but 1200 ft", 3.0, 6200, 0x00, 9, 0xA9, 0, 0, 0x40, 1200, 0},
        {"other: 6 NM", 6.0, 5000, 0x00, 9, 0xA9, 0, 0, 0x40, 0, 0},
        {"no altitude", 1.0, 0xFFFFF, 0x00, 9, 0xA9, 0, 0, 0x40, 0x8000, 0},
        // Our own altitude not known (no valid air data): no relative altitude either.
        {"no own altitude", 1.0, 5000, 0x00, 9, 0xA9, 0, 0, 0x40, 0x8000, 0, kAdsbNoOwnAlt},
        {"no own altitude, alert bit", 1.0, 5000, 0x10, 9, 0xA9, 0, 0, 0x10, 0x8000, 0, kAdsbNoOwnAlt},
        {"magnetic heading: no track", 1.0, 5000, 0x00, 2, 0xA9, 0, 0, 0x10, 0, -1},
        {"low integrity", 1.0, 5000, 0x00, 9, 0x44, 0, 0, 0x10 | 0x08, 0, 0},
        {"12 s old", 1.0, 5000, 0x00, 9, 0xA9, 0, 12 * 32768, 0x10 | 0x08, 0, 0},
        {"no rate (0x800) is descending", 1.0, 5000, 0x00, 9, 0xA9, 0x800, 0, 0x10 | 0x02, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        G_adsbLink.ownAlt = c.ownAlt;
        std::vector<uint8_t> r = North(0x42, c.nm, c.alt == 0xFFFFF ? 0xFFFFF : c.alt);
        r[0] = c.alertType;
        // The report's bytes 11 and 14 each hold two fields, so only the low half is replaced; the
        // upper half of byte 11 belongs to the altitude. A rate of -1 becomes 0xF here and 0xFF in
        // byte 15, the 12-bit form of -1.
        r[11] = static_cast<uint8_t>((r[11] & 0xF0) | c.misc);
        r[12] = c.nicNacp;
        r[14] = static_cast<uint8_t>((r[14] & 0xF0) | ((c.vv >> 8) & 0x0F));
        r[15] = static_cast<uint8_t>(c.vv);
        // The age is set through the tick passed in, so the clock need not move. A 12 s old report
        // is marked degraded but still gets its slot.
        ASSERT_EQ(ADSB_FillTarget(r.data(), GetNowTicks() - c.age, 0), 1);
        const TRAFFIC_TARGET& t = G_trafficAdsb.targets[0];
        EXPECT_EQ(t.flags & ~0x3F04u, c.want);
        EXPECT_EQ(t.flags & 0x3F04u, 0x104u) << "ADS-B with an ICAO address";
        EXPECT_EQ(t.relAlt, c.relAlt);
        EXPECT_EQ(t.track, c.track);
        EXPECT_EQ(t.bearing, 0);
    }
    EXPECT_EQ(ADSB_FillTarget(North(1, 1).data(), GetNowTicks(), 32), 0) << "slot 32 is refused";
}

TEST_F(AdsbTargetsTest, CallSignSlotsKeepOrBlankTheirBytes) {
    std::vector<uint8_t> r = North(1, 1);
    ADSB_FillTarget(r.data(), GetNowTicks(), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(G_adsbCallsigns.reports[0] + 18), "N825V   ");
    // The same blank call sign goes to two slots with different outcomes: it replaces the letters
    // in slot 0 but leaves the text starting with an asterisk in slot 1. The result thus depends
    // on what the slot held before.
    std::memcpy(&r[18], "        ", 8);
    ADSB_FillTarget(r.data(), GetNowTicks(), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(G_adsbCallsigns.reports[0] + 18), "        ") << "blanks after letters";
    std::memcpy(G_adsbCallsigns.reports[1] + 18, "*OLD*12", 8);
    ADSB_FillTarget(r.data(), GetNowTicks(), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(G_adsbCallsigns.reports[1] + 18), "*OLD*12") << "kept when not alphanumeric";
    // Byte 26 follows the 8 call-sign characters at 18 to 25 and must be NUL, or the string
    // comparisons would run on.
    EXPECT_EQ(G_adsbCallsigns.reports[1][26], 0);
}

TEST_F(AdsbTargetsTest, PositionReadersTable) {
    // The bytes are big-endian: 0xA88978 is 11045240 unsigned, and less 2^24 it is -5731976. The
    // two extremes check the sign bit.
    const std::pair<std::array<uint8_t, 3>, int32_t> cases[] = {
        {{0x1F, 0xEF, 0x15}, 2092821}, {{0xA8, 0x89, 0x78}, -5731976}, {{0x80, 0x00, 0x00}, -8388608},
        {{0x7F, 0xFF, 0xFF}, 8388607}, {{0x00, 0x00, 0x00}, 0},
    };
    for (const auto& [b, want] : cases) {
        EXPECT_EQ(GDL90_Signed24(b.data()), want);
        EXPECT_EQ(GDL90_Unsigned24(b.data()), static_cast<uint32_t>(want) & 0xFFFFFFu);
        // A full 24-bit turn is 360 degrees, so one step is 180 / 2^23 degrees, or 5.625 units of
        // 2^-18 degree. 2092821 * 5.625 is 11772118.125, and the fraction is dropped.
        EXPECT_EQ(GDL90_Angle24(b.data()), static_cast<int32_t>(std::trunc(want * 5.625)));
    }
    EXPECT_EQ(GDL90_Angle24(cases[0].first.data()), 11772118);
    EXPECT_EQ(GDL90_Angle24(cases[1].first.data()), -32242365);
}
}  // namespace
