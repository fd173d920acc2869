// The device models of tools/nav_emu, which the navigation devices' process
// test and run.sh's emulators share: what they send has the forms the display
// reads, and what the display sends back is read in any chunking.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tools/nav_emu_model.h"

namespace {

navemu::Options Leg() {
    navemu::Options o;
    o.leg.from = {47.45, -122.31};
    o.leg.to = {46.97, -122.90};
    o.leg.offset = 0.5;
    o.leg.var = -15.5;
    o.fromId = "KSEA";
    o.toId = "OLM";
    return o;
}

// Feeds the bytes one at a time.
void FeedBytewise(navemu::Device* d, const std::string& bytes, std::vector<std::string>* lines) {
    for (char c : bytes) d->Input(&c, 1, lines);
}

}  // namespace

TEST(NavEmuModel, AviationItemsEndWhereTheDisplayLooksForTheirCr) {
    const navemu::AvtnDevice dev(Leg());
    const std::string b = dev.Block(60);
    ASSERT_GT(b.size(), 118u);
    ASSERT_EQ(b.front(), '\x02');
    ASSERT_EQ(b.back(), '\x03');
    const std::map<char, size_t> cr = {{'z', 6}, {'A', 10}, {'B', 11}, {'C', 4}, {'D', 4},  {'E', 6},  {'G', 6}, {'I', 5},
                                       {'K', 6}, {'L', 5},  {'Q', 5},  {'S', 6}, {'T', 10}, {'l', 7}, {'w', 18}};
    std::string letters;
    for (size_t p = 1; p + 1 < b.size();) {
        const auto it = cr.find(b[p]);
        ASSERT_NE(it, cr.end()) << "item at " << p << ": " << b.substr(p, 12);
        ASSERT_EQ(b[p + it->second], '\r') << b.substr(p, it->second + 1);
        letters += b[p];
        p += it->second + 1;
    }
    EXPECT_EQ(letters, "zABCDEGIKLQSTlww");
    // Position 47 deg 27.xx N: degrees and hundredths of a minute.
    EXPECT_EQ(b.substr(b.find('A'), 6), "AN 47 ");
    // The active waypoint's route item: number 2 with bit 5, its identifier.
    const size_t w2 = b.find("w02");
    ASSERT_NE(w2, std::string::npos);
    EXPECT_EQ(b[w2 + 3], '\x22');
    EXPECT_EQ(b.substr(w2 + 4, 5), "OLM  ");
}

TEST(NavEmuModel, AviationBlocksFromTheDisplayAreReadWithTheirBinaryRoute) {
    navemu::AvtnDevice dev(Leg());
    // As the display builds it: a route item of point 2 (active) at
    // 46 58.20 N, 122 54.00 W, a variation word of 26 in its last two bytes.
    std::string route = "w02";
    route += '\x22';
    route += "OLM  ";
    route += {'\x2E', '\x3A', '\x14', '\x80', '\x7A', '\x36', '\x00', '\x00', '\x1A'};
    const std::string block = std::string("\x02") + "z03500\r\nAN 47 2700\r\n" + route + "\r\nw01\r\nl00000\r\n\x03";
    std::vector<std::string> lines;
    FeedBytewise(&dev, "noise" + block + block.substr(0, 10), &lines);
    EXPECT_EQ(dev.blocksReceived(), 1);
    ASSERT_EQ(dev.lastItems().size(), 5u);
    EXPECT_EQ(dev.lastItems()[0], "z03500");
    EXPECT_EQ(dev.lastItems()[2], "w02 seq 2 active id \"OLM  \" 46.9700 -122.9000 var 26");
    EXPECT_EQ(dev.lastItems()[3], "w01  (no route)");
}

TEST(NavEmuModel, ArincFramesAndWords) {
    // The display's own course word for 270 degrees, label 100 with bit 14.
    EXPECT_EQ(navemu::AngleWord(0100, 270) | 0x4000, 0xC0004640u);
    EXPECT_EQ(navemu::AngleWord(0100, 270 - 360), navemu::AngleWord(0100, 270));
    // Latitude: 20 bits of 180/2^20 degrees; -180 is the most negative field.
    EXPECT_EQ(navemu::BnrWord(0310, -180, 180.0 / 1048576, 20), 0x800006C8u);
    const std::string f = navemu::ArincFrame('G', 3, {0x01020304, 0xA0B0C0D0}, "V1.2");
    ASSERT_EQ(f.size(), 12u + 9u);  // N + 9
    EXPECT_EQ(f.substr(0, 5), std::string("\x02$G3\x0C"));
    EXPECT_EQ(f.substr(5, 4), std::string("\x01\x02\x03\x04"));
    unsigned sum = 0;
    for (size_t i = 5; i < 17; ++i) sum += static_cast<unsigned char>(f[i]);
    EXPECT_EQ(static_cast<unsigned char>(f[17]), sum & 0xFF);
    EXPECT_EQ(f.substr(18), "\r\n\x03");

    // Label 100 of G1: bits 14-15 report the active part.
    navemu::ArincDevice dev(Leg());
    auto activePart = [&dev] {
        const std::string g1 = dev.G1(0);
        const size_t w = 5 + 4;  // word 1, most significant byte first
        uint32_t word = 0;
        for (size_t i = 0; i < 4; ++i) word = (word << 8) | static_cast<unsigned char>(g1[w + i]);
        EXPECT_EQ(word & 0xFF, 0100u);
        return (word >> 14) & 3;
    };
    EXPECT_EQ(activePart(), 1u);
    EXPECT_TRUE(dev.Command("nav"));
    EXPECT_EQ(activePart(), 2u);
    EXPECT_FALSE(dev.Command("obs 10"));
}

TEST(NavEmuModel, ArincFramesFromTheDisplayAreReadWordByWord) {
    navemu::ArincDevice dev(Leg());
    std::string f = "$\x1C";
    const uint32_t words[6] = {0xC0004640, 0x4F, 0x51, 0x44, 0x000006D0, 0x000006CC};
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) f += static_cast<char>((w >> (8 * i)) & 0xFF);
    f += '\xFF';
    f += std::string(3, '\0');
    f += '*';
    unsigned sum = 0;
    for (size_t i = 2; i < 30; ++i) sum += static_cast<unsigned char>(f[i]);
    f += static_cast<char>(sum & 0xFF);
    f += "\r\n";
    ASSERT_EQ(f.size(), 34u);
    std::string bad = f;
    bad[31] = static_cast<char>(bad[31] + 1);
    std::vector<std::string> lines;
    FeedBytewise(&dev, "xR" + f + bad, &lines);
    EXPECT_EQ(dev.framesReceived(), 1);
    EXPECT_EQ(dev.badFrames(), 1);
    ASSERT_EQ(dev.lastWords().size(), 6u);
    EXPECT_EQ(dev.lastWords()[0], 0xC0004640u);
    EXPECT_EQ(dev.lastBrightness(), 255);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "arinc< command x");
    EXPECT_NE(lines[2].find("100:C0004640(crs 270)"), std::string::npos) << lines[2];
    EXPECT_NE(lines[3].find("SUM ERROR"), std::string::npos) << lines[3];
}

TEST(NavEmuModel, Sl30SentencesAndTheCourseTheDisplaySends) {
    // The sums of the course sentence: 90 degrees "00", 5 degrees "?<".
    EXPECT_EQ(navemu::Sl30Sentence("34", "090"), "$PMRRV3409000\r\n");
    EXPECT_EQ(navemu::Sl30Sentence("34", "005"), "$PMRRV34005?<\r\n");
    navemu::Options o = Leg();
    o.obs = 200;
    navemu::Sl30Device dev(o);
    EXPECT_EQ(dev.V22(), navemu::Sl30Sentence("22", "V200"));
    // V28: 113.90 active ('A', 'T'), 110.30 standby ('>', '<'), status '0'.
    EXPECT_EQ(dev.V28(), navemu::Sl30Sentence("28", "AT><0"));
    const std::string v21 = dev.V21(0);
    ASSERT_EQ(v21.size(), 18u);  // within the 25 characters the display takes
    std::vector<std::string> lines;
    FeedBytewise(&dev, "$PMRRV3400500\r\n$PMRRV34005?<\r\n$PMRRV34", &lines);
    EXPECT_EQ(dev.badSentences(), 1);
    EXPECT_EQ(dev.coursesReceived(), std::vector<int>{5});
    EXPECT_EQ(dev.obs(), 5);
    EXPECT_EQ(dev.V22(), navemu::Sl30Sentence("22", "V005"));
    // The needle of a VOR: TO flag while the station lies ahead of the OBS.
    int needle = 0;
    bool to = false;
    EXPECT_TRUE(dev.Command("obs 200"));
    dev.Needle(0, &needle, &to);
    EXPECT_TRUE(to);
    EXPECT_LE(std::abs(needle), 127);
}

TEST(NavEmuModel, ScriptedFaultsSpoilEveryNthMessageAndSilenceKeepsQuiet) {
    navemu::Options o = Leg();
    o.faultEvery = 2;
    struct Case {
        navemu::Options::Fault fault;
        navemu::Kind kind;
        std::function<bool(const std::string& good, const std::string& bad)> spoilt;
    };
    const Case cases[] = {
        {navemu::Options::Fault::kLength, navemu::Kind::kArinc,
         [](const std::string& g, const std::string& b) {
             return b.size() == g.size() && static_cast<unsigned char>(b[4]) == static_cast<unsigned char>(g[4]) + 4;
         }},
        {navemu::Options::Fault::kSum, navemu::Kind::kArinc,
         [](const std::string& g, const std::string& b) { return b.size() == g.size() && b[b.size() - 4] != g[g.size() - 4]; }},
        {navemu::Options::Fault::kLength, navemu::Kind::kSl30,
         [](const std::string&, const std::string& b) { return b.size() > 25 && b.substr(b.size() - 2) == "\r\n"; }},
        {navemu::Options::Fault::kSum, navemu::Kind::kSl30,
         [](const std::string& g, const std::string& b) { return b.size() == g.size() && b != g; }},
        {navemu::Options::Fault::kLength, navemu::Kind::kAvtn,
         [](const std::string&, const std::string& b) { return b.size() == 117 && b.substr(115) == "\r\x03"; }},
    };
    for (const Case& c : cases) {
        o.fault = c.fault;
        auto clean = navemu::MakeDevice(c.kind, Leg());
        auto faulty = navemu::MakeDevice(c.kind, o);
        // The first second: the aviation format sends one block, so two.
        const double t = c.kind == navemu::Kind::kAvtn ? 1.0 : 0.0;
        std::string g = clean->Output(0), b = faulty->Output(0);
        if (t > 0) {
            g = clean->Output(t);
            b = faulty->Output(t);
        }
        ASSERT_FALSE(g.empty());
        // The second message of the burst (for the aviation format: the block).
        auto second = [&c](const std::string& s) {
            if (c.kind == navemu::Kind::kAvtn) return s;
            const std::string end = c.kind == navemu::Kind::kArinc ? std::string("\r\n\x03") : "\r\n";
            const size_t first = s.find(end) + end.size();
            return s.substr(first, s.find(end, first) + end.size() - first);
        };
        EXPECT_TRUE(c.spoilt(second(g), second(b))) << static_cast<int>(c.kind) << " " << static_cast<int>(c.fault);
    }
    o.fault = navemu::Options::Fault::kNone;
    o.silenceFrom = 1;
    o.silenceTo = 3;
    navemu::Sl30Device quiet(o);
    EXPECT_FALSE(quiet.Output(0).empty());
    EXPECT_TRUE(quiet.Output(1).empty());
    EXPECT_TRUE(quiet.Output(2.5).empty());
    EXPECT_FALSE(quiet.Output(3).empty());
}
