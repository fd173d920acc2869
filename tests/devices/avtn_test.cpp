// The aviation-format parser: the items, the length of each, bad items that
// store nothing, the short-block line, the slot rule and the route items.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "tests/devices/avtn_fixture.h"

namespace {
using Check = std::function<void(const AVTN_BLOCK&)>;

// One row of the item table. The text may run past the item, so that the count shows where the
// parser stopped; the check may be empty for items that are taken but leave no value to look at.
struct ItemCase {
    std::string text;  // the item and what follows it in the message
    int consumed;
    bool stored;       // valid set by the item
    Check check;
};

// Each item is parsed into a fresh block, and the return value is the distance to the next item,
// its CR and a following LF included. A refused item is still consumed up to its CR, or to the end
// of the message when there is none, so the walk can go on.
TEST_F(AvtnTest, ItemsAndTheCharactersEachTakes) {
    const ItemCase cases[] = {
        {"AN 33 1234\r", 11, true,
         [](const AVTN_BLOCK& b) {
             EXPECT_EQ(b.latHemi, 'N');
             EXPECT_NEAR(b.lat, 33.2055844, 1e-5);
         }},
        {"BW 118 0600\r\n", 12, true,
         [](const AVTN_BLOCK& b) {
             EXPECT_EQ(b.lonHemi, 'W');
             EXPECT_NEAR(b.lon, 118.09996, 1e-5);
         }},
        {std::string("C1\x00" "2\r", 5), 5, true, [](const AVTN_BLOCK& b) { EXPECT_EQ(b.track, 1.0f); }},
        {"C271\r", 5, true, [](const AVTN_BLOCK& b) { EXPECT_EQ(b.track, 271.0f); }},
        {"D145\r", 5, true, [](const AVTN_BLOCK& b) { EXPECT_EQ(b.groundSpeed, 145.0f); }},
        {"E00123\r", 7, true, [](const AVTN_BLOCK& b) { EXPECT_NEAR(b.distance, 12.3, 1e-5); }},
        {"E-----\r", 7, true, [](const AVTN_BLOCK& b) { EXPECT_EQ(b.distance, 0.0f); }},
        {"GR0150\r", 7, true,
         [](const AVTN_BLOCK& b) {
             // The offset is in hundredths, so 0150 is 1.5.
             EXPECT_EQ(b.xteDir, 'R');
             EXPECT_NEAR(b.xte, 1.5, 1e-6);
         }},
        {"G-----\r", 7, true,
         [](const AVTN_BLOCK& b) {
             // Dashes are a valid item meaning no value: zero is stored and the side falls back to
             // R.
             EXPECT_EQ(b.xteDir, 'R');
             EXPECT_EQ(b.xte, 0.0f);
         }},
        {"I0905\r", 6, true, [](const AVTN_BLOCK& b) { EXPECT_NEAR(b.desiredTrack, 90.5, 1e-5); }},
        {"I----\r", 6, true, [](const AVTN_BLOCK& b) { EXPECT_EQ(b.desiredTrack, 0.0f); }},
        {"KKSQL \r", 7, true, [](const AVTN_BLOCK& b) { EXPECT_STREQ(b.destId, "KSQL"); }},
        {"KOAK\r", 5, true, [](const AVTN_BLOCK& b) { EXPECT_STREQ(b.destId, "OAK"); }},
        {std::string("KAB\x01Z\r", 6), 6, true, [](const AVTN_BLOCK& b) { EXPECT_STREQ(b.destId, "AB"); }},
        {"L1234\r", 6, true, [](const AVTN_BLOCK& b) { EXPECT_NEAR(b.bearing, 123.4, 1e-4); }},
        {"QW123\r", 6, true,
         [](const AVTN_BLOCK& b) {
             EXPECT_EQ(b.magVarDir, 'W');
             EXPECT_NEAR(b.magVar, 12.3, 1e-5);
         }},
        {"Q----\r", 6, true,
         [](const AVTN_BLOCK& b) {
             // As with the offset, dashes store zero, here with E as the direction.
             EXPECT_EQ(b.magVarDir, 'E');
             EXPECT_EQ(b.magVar, 0.0f);
         }},
        {"S----f\r", 7, true, [](const AVTN_BLOCK& b) { EXPECT_EQ(b.navStatus, 'V'); }},
        {"T---A-----\r", 11, true, [](const AVTN_BLOCK& b) { EXPECT_EQ(b.navStatus, 'V'); }},
        {"T---------\r", 11, true, [](const AVTN_BLOCK& b) { EXPECT_EQ(b.navStatus, '-'); }},
        {"l001234\r", 8, true, [](const AVTN_BLOCK& b) { EXPECT_NEAR(b.distDest, 123.4, 1e-4); }},
        {"p-0123\r", 7, true, [](const AVTN_BLOCK& b) { EXPECT_EQ(b.altitude, -1230); }},
        {"p+9999\r", 7, true, [](const AVTN_BLOCK& b) { EXPECT_EQ(b.altitude, 32766); }},  // never "none"
        {"z04500\r", 7, true, [](const AVTN_BLOCK& b) { EXPECT_EQ(b.altitude, 4500); }},
        {"Z12345678901234\r", 16, true, nullptr},
        {"h1234\r", 6, true, nullptr},
        // Stored nothing: CR out of place, no sign, no digit, unknown letters,
        // an item cut off by the end of the message.
        {"AN 33 123\rC100\r", 10, false, nullptr},
        {"C12\r", 4, false, nullptr},
        {"p01234\r", 7, false, nullptr},
        {"z-1234\r", 7, false, nullptr},
        {"X1\r", 3, false, nullptr},
        {"AN 33 12", 8, false, nullptr},
    };
    for (const ItemCase& c : cases) {
        AVTN_BLOCK b{};
        // 0x7FFF means no altitude, so it is set beforehand to show that a refused item leaves it
        // alone. It is also why p+9999, which is 99990 feet, is held to 32766 and not 32767.
        b.altitude = 0x7FFF;
        const auto* item = reinterpret_cast<const uint8_t*>(c.text.data());
        const int got = ParseAvtnItem(&b, item, static_cast<int32_t>(c.text.size()));
        // For AN 33 123 followed by C100 the count is 10: the CR comes one character early, the
        // item is refused, and the C item is left for the next call.
        EXPECT_EQ(got, c.consumed) << c.text;
        EXPECT_EQ(b.valid, c.stored ? 1 : 0) << c.text;
        if (c.check) c.check(b);
        if (!c.stored) {
            EXPECT_EQ(b.lat, 0.0f) << c.text;
            EXPECT_EQ(b.track, 0.0f) << c.text;
            EXPECT_EQ(b.altitude, 0x7FFF) << c.text;
        }
    }
}

TEST_F(AvtnTest, NumbersStopAtTheFirstNonDigit) {
    // The length is given because the text contains NULs, which would otherwise end the string
    // early. A leading blank is skipped, but any other non-digit ends the number.
    const std::string items("C1x9\rD 45\rAN 3x 12y4\rE\0\0\0\0\0\r", 28);
    AVTN_BLOCK b{};
    const auto* p = reinterpret_cast<const uint8_t*>(items.data());
    // The walk is the parser's own pattern: each return value moves on to the next item. It relies
    // on every call consuming at least one character, or it would not end.
    int at = 0;
    while (at < static_cast<int>(items.size())) at += ParseAvtnItem(&b, p + at, static_cast<int32_t>(items.size()) - at);
    EXPECT_EQ(at, 28);
    EXPECT_EQ(b.track, 1.0f);
    EXPECT_EQ(b.groundSpeed, 45.0f);
    // 3x gives 3 degrees and 12y4 gives 12, not 124; digits after the stray character are dropped.
    EXPECT_NEAR(b.lat, 3 + 12 * 0.0001666, 1e-6);
    EXPECT_EQ(b.distance, 0.0f);
}

TEST_F(AvtnTest, ShortBlocksAreRefusedWithOneLineASecond) {
    const std::string items = "C271\rD145\r";
    std::string shortBlock = Block(items);
    // Removes one padding character and keeps the ETX, which leaves the block one byte below the
    // shortest accepted length.
    shortBlock.erase(shortBlock.size() - 2, 1);  // 117 bytes
    ASSERT_EQ(shortBlock.size(), 117u);
    Feed(shortBlock);
    Feed(shortBlock);
    EXPECT_EQ(Blk().valid, 0);
    EXPECT_EQ(G_Serial[kPort].msgParsed, 0);
    // Two refused blocks on the same tick share one line.
    EXPECT_EQ(Count(Log(), "MSG_ERR(port2):  ParseAvaiationMsg numBytes:117 @"), 1u);
    // One tick more than a second, after which the next refusal may be logged again.
    Advance(32769);
    Feed(shortBlock);
    EXPECT_EQ(Count(Log(), "ParseAvaiationMsg numBytes"), 2u);

    // 118 bytes is the lowest length accepted, so this and the block above pin the limit from both
    // sides.
    ASSERT_EQ(Block(items).size(), 118u);
    Feed(Block(items));
    EXPECT_EQ(Blk().valid, 1);
    EXPECT_EQ(Blk().track, 271.0f);
    EXPECT_EQ(G_Serial[kPort].msgParsed, 1);
    EXPECT_EQ(Count(Log(), "ParseAvaiationMsg numBytes"), 2u);
}

TEST_F(AvtnTest, SlotRuleWithTheArincCompanion) {
    struct Case {
        // The port of each of the three sources; a block belongs in the slot of the source it
        // serves. The value 5 matches none of the ports used in these cases.
        int srcPort[3];
        int arincPort;  // port of kind 5, 0 none
        // The arriving port is looked up first; only when no source uses it does the port of kind
        // 5 decide. With sources on 4, 2, 5 and the adapter on 4, a block from port 2 goes to slot
        // 1 and not to slot 0.
        int port;       // port the block arrives on
        int slot;       // -1 dropped
    } cases[] = {
        {{2, 5, 5}, 0, 2, 0},
        {{5, 3, 2}, 0, 2, 2},
        {{5, 5, 5}, 0, 2, -1},
        {{3, 4, 5}, 4, 2, 1},  // the navigator behind the adapter on port 4
        {{4, 2, 5}, 4, 2, 1},  // its own source first
        {{0, 5, 5}, 0, 2, -1},
        {{5, 5, 5}, 4, 2, -1},  // an adapter that serves no source
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        for (int n = 0; n < 3; ++n) G_Nav.srcPort[n] = c.srcPort[n];
        if (c.arincPort != 0) G_Serial[c.arincPort].func = 5;
        Feed(Block("C123\r"), c.port);
        // All slots are checked, so a block stored twice or in the wrong place fails as well as
        // one that is lost.
        for (int n = 0; n < kAvtnBlockCount; ++n)
            EXPECT_EQ(Blk(n).track, n == c.slot ? 123.0f : 0.0f)
                << c.srcPort[0] << c.srcPort[1] << c.srcPort[2] << " slot " << n;
        // A dropped block must not count as parsed.
        EXPECT_EQ(G_Serial[c.port].msgParsed, c.slot >= 0 ? 1 : 0);
    }
}

TEST_F(AvtnTest, RouteItems) {
    Feed(Block(RouteItem(1, "KSQL", 37.5, -122.25) + RouteItem(2, "OSI", 37.3925, -122.2813, true) +
               RouteItem(3, "KMRY", 36.5870, -121.8430)));
    // The active waypoint is an index from 0, so item number 2 gives 1.
    EXPECT_EQ(+Blk().activeWpt, 1);
    EXPECT_EQ(+Blk().numRouteWpts, 3);
    const AVTN_ROUTE_WPT& w = Blk().wpt[1];
    EXPECT_EQ(+w.present, 1);
    EXPECT_EQ(+w.number, 2);
    // Bit 2 marks the active point, and the number from 1 sits from bit 3 up. The source record
    // puts an index from 0 in the same place, so the two flag bytes differ for one waypoint.
    EXPECT_EQ(+w.flags, 4 | 2 << 3);
    EXPECT_STREQ(w.ident, "OSI");
    // The format resolves a hundredth of a minute, about 0.00017 degrees, which sets the
    // tolerance.
    EXPECT_NEAR(w.lat, 37.3925, 2e-4);
    EXPECT_NEAR(w.lon, -122.2813, 2e-4);

    // Number 40 is taken whole and ignored; number 1 starts a new route.
    Feed(Block(RouteItem(40, "BAD", 1, 1) + "C010\r"));
    // The C item after number 40 is read correctly only if the ignored route item was skipped over
    // its full length, binary bytes included.
    EXPECT_EQ(Blk().track, 10.0f);
    EXPECT_EQ(+Blk().wpt[2].present, 1);
    Feed(Block(RouteItem(1, "NEW", 10, 20)));
    EXPECT_STREQ(Blk().wpt[0].ident, "NEW");
    // Number 1 drops the old points, so a shorter new route can't keep the tail of the previous
    // one.
    EXPECT_EQ(+Blk().wpt[1].present, 0);
    EXPECT_EQ(+Blk().wpt[2].present, 0);

    // A waypoint off the earth never counts as present.
    std::string off = RouteItem(2, "OFF", 10, 20);
    // Byte 9 holds the sign and degrees of latitude, after the letter, two digits, flags and five
    // name characters; byte 13 holds the degrees of longitude, after its sign byte.
    off[9] = 95;  // 95 degrees north
    std::string off2 = RouteItem(3, "OFF2", 10, 20);
    off2[13] = static_cast<char>(200);  // 200 degrees east
    Feed(Block(off + off2));
    EXPECT_EQ(+Blk().wpt[1].present, 0);
    EXPECT_EQ(+Blk().wpt[2].present, 0);
    EXPECT_EQ(+Blk().wpt[1].lat, 0.0f);

    // The route goes 10 s after its last item.
    Advance(0x50000);
    Feed(Block("C020\r"));
    // At exactly 10 s the route is still kept. The C block just fed does not renew it, so two
    // ticks later it is gone.
    EXPECT_EQ(+Blk().wpt[0].present, 1);
    Advance(2);
    Feed(Block("C020\r"));
    EXPECT_EQ(+Blk().numRouteWpts, 0);
    EXPECT_EQ(+Blk().wpt[0].present, 0);
}

TEST_F(AvtnTest, BinaryBytesAndBlocksCutAtTheMessageLimit) {
    // CRs out of place, binary, items cut at 1024 bytes: the walk ends at the
    // length whatever the bytes, and the items whole before the cut are kept.
    std::string msg = "\x02\r\r\xff\x80" "C\r" "AN 33 1234\r";
    // Apart from the CRs, the filler bytes have the top bit set, so none can be taken for an item
    // letter.
    for (int i = 0; msg.size() < 1020; ++i) msg += static_cast<char>(i % 7 == 0 ? '\r' : 0x80 | ((i * 37) & 0x7F));
    msg += "C123\r";
    // 1020 bytes plus the five of the C item make 1025, so the cut removes just its CR. No ETX is
    // left either, and the message must still count as parsed.
    msg.resize(1024);  // the C item cut before its CR
    Feed(msg);
    EXPECT_NEAR(Blk().lat, 33.2055844, 1e-5);
    EXPECT_NE(Blk().track, 123.0f);
    EXPECT_EQ(G_Serial[kPort].msgParsed, 1);
}

}  // namespace
