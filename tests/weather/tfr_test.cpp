// The TFR product: documents through WX_TfrHandler into the TFR block, as a
// table of documents and what the block and the log hold after each; damaged
// and hostile documents; the card file; the product generator's document.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "core/syslog.h"
#include "platform/paths.h"
#include "tests/support/test_support.h"
#include "tools/tfr_document.h"
#include "weather/wxhandlers.h"
#include "weather/wxstate.h"

namespace {

constexpr uint32_t kProductTime = 1765800000;  // 15 Dec 2025 12:00 UTC

// Angles are fixed point with 2^18 units to the degree, cut towards zero: 40.5 degrees is
// 10616832. Expected values go through the same rounding so that they can be compared exactly.
int32_t Fixed(double deg) { return static_cast<int32_t>(deg * 262144.0); }

// timegm reads the fields as UTC, so the result does not depend on the time zone of the machine.
// Seconds stay at zero, in line with the handler, which drops them.
uint32_t Utc(int year, int month, int day, int hour, int minute) {
    tm t{};
    t.tm_year = year - 1900, t.tm_mon = month - 1, t.tm_mday = day, t.tm_hour = hour, t.tm_min = minute;
    return static_cast<uint32_t>(timegm(&t));
}

class TfrTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The temporary root is a member and so exists before SetUp runs. The log has to start
        // under it, because Logged reads the text back from there.
        InitSysLog();
        ResetWxState();
    }
    void TearDown() override { ResetWxState(); }

    // The product: type 35, the 14-byte header with the product time, the document.
    static std::vector<uint8_t> Product(const std::string& doc) {
        // The type is in byte 0, the document length at offset 6 and the product time at offset
        // 10, both in the byte order of the host. The document follows straight after the 14
        // bytes, with no terminator.
        std::vector<uint8_t> p(14, 0);
        p[0] = kWxTypeTfr;
        p[1] = 1;
        const uint32_t n = static_cast<uint32_t>(doc.size()), t = kProductTime;
        std::memcpy(p.data() + 6, &n, 4);
        std::memcpy(p.data() + 10, &t, 4);
        p.insert(p.end(), doc.begin(), doc.end());
        return p;
    }
    static void Load(const std::string& doc) {
        const std::vector<uint8_t> p = Product(doc);
        // Two little-endian 32-bit values: 1, 2, 0, 0 is 0x201 seconds and 3, 0, 0, 0 is 3
        // microseconds, which the block must carry unchanged.
        const uint8_t stamp[8] = {1, 2, 0, 0, 3, 0, 0, 0};
        WX_TfrHandler(stamp, p.data(), static_cast<int32_t>(p.size()));
    }
    // TFRCOUNT says 1 however many TFRs follow. Cases with more than one TFR therefore also show
    // that the handler counts the elements itself.
    static std::string Set(const std::string& tfrs) { return "<TFRSET><TFRCOUNT>1</TFRCOUNT>" + tfrs + "</TFRSET>"; }
    static std::string Tfr(const std::string& children) { return "<TFR>" + children + "</TFR>"; }
    // ACTIVE and EXPIRES are siblings with nothing around the pair, so the handler has to match
    // them by their order.
    static std::string Window(const char* from, const char* to) {
        return std::string("<ACTIVE><TEXT>") + from + "</TEXT></ACTIVE><EXPIRES><TEXT>" + to + "</TEXT></EXPIRES>";
    }
    static const WX_TFR_RECORD& Rec(int i) { return G_Wx.tfr.records[i]; }
    static const MAP_AIRSPACE_POINT& Pt(int i) { return G_Wx.tfr.points[i]; }
    // The log keeps growing through a test and ResetWxState does not empty it. Callers therefore
    // take a count before a load and compare it with the count afterwards.
    size_t Logged(const std::string& text) const {
        const std::string log = testsupport::LogText(root_);
        size_t n = 0;
        for (size_t p = log.find(text); p != std::string::npos; p = log.find(text, p + 1)) ++n;
        return n;
    }

    testsupport::TempRoot root_;
};

TEST_F(TfrTest, DocumentsAndWhatTheBlockHolds) {
    // The check runs after the load, against the global block. Each entry in logs must appear
    // exactly once more than before the load.
    struct Case {
        const char* what;
        std::string doc;
        std::function<void()> check;
        std::vector<std::string> logs = {};
    };
    std::string many;
    for (int i = 1; i <= 151; ++i) many += Tfr("<ID>" + std::to_string(i) + "</ID><BOUND>L N40 W75</BOUND>");
    std::string eleven;
    for (int i = 0; i < 11; ++i) eleven += Window("12/15/2025 10:00:00", "12/15/2025 11:00:00");
    // Each point is ten characters, such as "L N40 W73 ", so the text is 1500 characters long and
    // stays below the length at which a child is no longer read.
    std::string full;  // 150 points of 10 characters
    for (int i = 0; i < 150; ++i) full += "L N40 W7" + std::to_string(i % 10) + " ";

    const Case cases[] = {
        {"two windows and none",
         Set(Tfr("<ID>17</ID>" + Window("12/15/2025 10:30:00", "12/15/2025 11:45:00") +
                 Window("12/16/2025 08:00:00", "12/16/2025 09:00:00")) +
             Tfr("<ID>18</ID>")),
         [] {
             ASSERT_EQ(G_Wx.tfr.recordCount, 2u);
             EXPECT_EQ(+Rec(0).id, 17u);
             ASSERT_EQ(+Rec(0).windowCount, 2u);
             EXPECT_EQ(+Rec(0).windowStart[0], Utc(2025, 12, 15, 10, 30));
             EXPECT_EQ(+Rec(0).windowEnd[0], Utc(2025, 12, 15, 11, 45));
             EXPECT_EQ(+Rec(0).windowStart[1], Utc(2025, 12, 16, 8, 0));
             EXPECT_EQ(+Rec(0).windowEnd[1], Utc(2025, 12, 16, 9, 0));
             EXPECT_EQ(+Rec(1).windowCount, 0u);
             // The airspace class is set to 'T' even for a TFR that holds nothing but an ID.
             EXPECT_EQ(+Rec(1).airspace.cls, 'T');
         }},
        {"times with P, seconds dropped, open ends from the product time",
         Set(Tfr(Window("12/15/2025 01:30:59 PM", "12/15/2025 01:30:00 AM") +
                 "<EXPIRES><TEXT>1/2/2026 3:04:05</TEXT></EXPIRES>" + Window("", "") +
                 "<ACTIVE><TEXT>12/15/2025 10:00:00</TEXT></ACTIVE><EXPIRES/>")),
         [] {
             const WX_TFR_RECORD& r = Rec(0);
             // Each EXPIRES closes one window, whether or not an ACTIVE came before it. Four
             // EXPIRES elements thus give four windows, and a start already used is not carried
             // over to the next.
             ASSERT_EQ(r.windowCount, 4u);
             // The P adds twelve hours, so 01:30:59 PM is 13:30, while 01:30 AM stays as it is.
             // The end then lies before the start, and both are kept as given.
             EXPECT_EQ(r.windowStart[0], Utc(2025, 12, 15, 13, 30));
             EXPECT_EQ(r.windowEnd[0], Utc(2025, 12, 15, 1, 30));
             // An open end is set 30 days from the product time, 30 * 86400 = 2592000 seconds:
             // before it for a missing start and after it for a missing end.
             EXPECT_EQ(r.windowStart[1], kProductTime - 2592000) << "no ACTIVE before it";
             EXPECT_EQ(r.windowEnd[1], Utc(2026, 1, 2, 3, 4));
             EXPECT_EQ(r.windowStart[2], kProductTime - 2592000) << "an empty TEXT";
             EXPECT_EQ(r.windowEnd[2], kProductTime + 2592000);
             EXPECT_EQ(r.windowStart[3], Utc(2025, 12, 15, 10, 0));
             EXPECT_EQ(r.windowEnd[3], kProductTime + 2592000) << "EXPIRES without TEXT";
         }},
        {"eleven windows: ten kept",
         Set(Tfr(eleven)),
         [] { EXPECT_EQ(+Rec(0).windowCount, 10u); },
         {"WX: out of tfr times!\n"}},
        {"entities in any letter case, a lone & and unknown references as written",
         Set(Tfr("<NAME>A&amp;B&AMP;C&Lt;&gT;&quot;&APOS; & &foo; &#65;</NAME><TYPE>SECURITY &amp; VIP MOVES AND MORE</TYPE>")),
         [] {
             // The length is bounded because a name that fills all 32 bytes has no terminator.
             // Only the five predefined entities are replaced, in any letter case.
             EXPECT_EQ(std::string(Rec(0).name, strnlen(Rec(0).name, 32)), "A&B&C<>\"' & &foo; &#65;");
             // The type, unlike the name, is terminated, so a longer text is cut to 19 characters.
             EXPECT_STREQ(Rec(0).type, "SECURITY & VIP MOVE") << "19 characters";
         }},
        {"a name of 32 characters is not terminated",
         Set(Tfr("<NAME>ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789</NAME>")),
         [] { EXPECT_EQ(std::memcmp(Rec(0).name, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", 32), 0); }},
        {"floors and ceilings with their references",
         Set(Tfr("<MINALT>0A</MINALT><MAXALT>18000M</MAXALT>") + Tfr("<MINALT>-500M</MINALT><MAXALT>3000A</MAXALT>") +
             Tfr("<MINALT>99999M</MINALT>")),
         [] {
             // A floor of 0 above ground is stored as -10000 and not as 0, while a negative floor
             // above sea level, as in the second record, keeps its value.
             EXPECT_EQ(+Rec(0).airspace.floor, -10000);
             EXPECT_EQ(+Rec(0).airspace.ceiling, 18000);
             // The two labels divide the limits by reference: label1 takes the ones above sea
             // level and label2 the ones above ground. A floor and a ceiling with different
             // references thus set one bit in each label.
             EXPECT_EQ(+Rec(0).airspace.label1, kTfrCeilingMsl);
             EXPECT_EQ(+Rec(0).airspace.label2, kTfrFloorAgl);
             EXPECT_EQ(+Rec(1).airspace.floor, -500);
             EXPECT_EQ(+Rec(1).airspace.ceiling, 3000);
             EXPECT_EQ(+Rec(1).airspace.label1, kTfrFloorMsl);
             EXPECT_EQ(+Rec(1).airspace.label2, kTfrCeilingAgl);
             EXPECT_EQ(+Rec(2).airspace.floor, 32767) << "held to 16 bits";
         }},
        {"a 150 NM circle becomes 5 NM",
         Set(Tfr("<BOUND>C N40.5 W75.25 150</BOUND>")),
         [] {
             ASSERT_EQ(G_Wx.tfr.pointCount, 1u);
             const MAP_AIRSPACE_POINT& c = Pt(0);
             EXPECT_EQ(+c.kindBits, kTfrCircle | kTfrSingleCircle);
             EXPECT_EQ(+c.lat, Fixed(40.5));
             EXPECT_EQ(+c.lon, Fixed(-75.25));
             // 5 NM is 5/60 of a degree, and 262144 * 5 / 60 is 21845.33, cut to 21845. The log
             // line reports the 150 that came in.
             EXPECT_EQ(+c.radius, 21845);
             const MAP_BBOX& b = Rec(0).airspace.box;
             // Boxes use 180 units to the degree. The sum has to be done in 64 bits: at longitude
             // -75.25 the product is about -3.55 billion, beyond 32 bits. The cast cuts towards
             // zero, so the upper latitude of 7304.9998 becomes 7304.
             EXPECT_EQ(+b.latMin, static_cast<int16_t>((Fixed(40.5) - 21845) * 180LL / 262144));
             EXPECT_EQ(+b.latMax, static_cast<int16_t>((Fixed(40.5) + 21845) * 180LL / 262144));
             // The longitude side uses the plain radius, with no widening for the latitude.
             EXPECT_EQ(+b.lonMin, static_cast<int16_t>((Fixed(-75.25) - 21845) * 180LL / 262144));
             EXPECT_EQ(+Rec(0).airspace.label1, 0) << "small radius";
             EXPECT_EQ(+Rec(0).airspace.numPoints, 1);
         },
         {"WX: tfrirc (150)\n"}},
        {"the triangle closes",
         Set(Tfr("<BOUND>L N40 W75 L N41 W75 L N41 W74</BOUND>")),
         [] {
             ASSERT_EQ(G_Wx.tfr.pointCount, 3u);
             // Each line point stores its own position and, in a1 and a2, the latitude and
             // longitude at which its segment ends. The last point gets the first one as its end,
             // which closes the shape without adding a fourth point.
             EXPECT_EQ(+Pt(0).a1, Fixed(41));
             EXPECT_EQ(+Pt(0).a2, Fixed(-75));
             EXPECT_EQ(+Pt(1).a2, Fixed(-74));
             EXPECT_EQ(+Pt(2).a1, Fixed(40)) << "the third segment ends at the first point";
             EXPECT_EQ(+Pt(2).a2, Fixed(-75));
             for (int i = 0; i < 3; ++i) EXPECT_EQ(+Pt(i).kindBits, kTfrLine);
             const MAP_BBOX& b = Rec(0).airspace.box;
             EXPECT_EQ(+b.latMin, 40 * 180);
             EXPECT_EQ(+b.latMax, 41 * 180);
             EXPECT_EQ(+b.lonMin, -75 * 180);
             EXPECT_EQ(+b.lonMax, -74 * 180);
         }},
        {"rings: outer ring flags, an inner ring closes on its own start",
         Set(Tfr("<BOUND>B L N40 W75 L N41 W75 L N41 W74 R L N40.2 W74.8 L N40.4 W74.8 L N40.4 W74.6</BOUND>")),
         [] {
             ASSERT_EQ(G_Wx.tfr.pointCount, 6u);
             // B opens the outer ring and R an inner one. Every outer point carries kTfrOuterRing,
             // while kTfrRingStart is set only on the first point of a ring, so an inner point
             // after the first has no bits at all.
             EXPECT_EQ(+Pt(0).colourBits, kTfrRingStart | kTfrOuterRing);
             EXPECT_EQ(+Pt(1).colourBits, kTfrOuterRing);
             EXPECT_EQ(+Pt(3).colourBits, kTfrRingStart);
             EXPECT_EQ(+Pt(4).colourBits, 0);
             EXPECT_EQ(+Pt(2).a1, Fixed(40)) << "the outer ring ends at its start";
             EXPECT_EQ(+Pt(5).a1, Fixed(40.2)) << "the inner ring ends at its start";
             EXPECT_EQ(+Pt(5).a2, Fixed(-74.8));
         }},
        {"the 151st TFR is skipped",
         Set(many),
         [] {
             EXPECT_EQ(G_Wx.tfr.recordCount, 150u);
             // The skipped TFR leaves no point behind either, so records and points stay in step
             // at one each.
             EXPECT_EQ(G_Wx.tfr.pointCount, 150u);
             EXPECT_EQ(+Rec(0).id, 1u);
             EXPECT_EQ(+Rec(149).id, 150u);
         }},
        {"arc angles and the box, anticlockwise and clockwise",
         Set(Tfr("<BOUND>L N40.25 W75 A- N40 W75 N39.75 W75</BOUND>") +
             Tfr("<BOUND>A+ N40 W75 N40 W74.5 L N40.5 W75</BOUND>")),
         [] {
             ASSERT_EQ(G_Wx.tfr.pointCount, 4u);
             // An arc gives its centre first and then its start. The line before it has to run to
             // that start, N39.75, and not to the centre at N40.
             EXPECT_EQ(+Pt(0).a1, Fixed(39.75)) << "the line ends at the arc's start";
             const MAP_AIRSPACE_POINT& a = Pt(1);
             EXPECT_EQ(+a.kindBits, kTfrArcCcw);
             EXPECT_EQ(+a.lat, Fixed(40)) << "the centre";
             EXPECT_EQ(+a.lon, Fixed(-75));
             // The radius is the distance from the centre to the start point, here a quarter of a
             // degree due south.
             EXPECT_EQ(+a.radius, Fixed(0.25));
             // Angles are radians in the same 2^18 scale, counted from due south through east:
             // south is 0, east is pi/2 and north is pi. The arc is the last element, so it ends
             // at the first point of the boundary, N40.25, due north of the centre.
             EXPECT_EQ(+a.a1, 0) << "start due south";
             EXPECT_EQ(+a.a2, static_cast<int32_t>(M_PI * 262144.0)) << "end due north, at the first point";
             const MAP_BBOX& b = Rec(0).airspace.box;
             EXPECT_EQ(+b.latMin, static_cast<int16_t>(39.75 * 180));
             EXPECT_EQ(+b.latMax, static_cast<int16_t>(40.25 * 180));
             EXPECT_EQ(+Rec(0).airspace.label1, 0);
             const MAP_AIRSPACE_POINT& c = Pt(2);
             EXPECT_EQ(+c.kindBits, kTfrArcCw);
             // Longitude differences shrink with the cosine of the latitude. Half a degree at N40
             // is 0.5 * 0.766 = 0.383 degree, which is also the radius that earns kTfrRadiusThird
             // below. Due east has no latitude difference, so the angle is pi/2.
             const double east = std::atan2(0.5 * std::cos(40.0 * M_PI / 180.0), 0.0);
             // A clockwise arc is stored with its ends exchanged, so that it too runs
             // anticlockwise from a1 to a2: the end in the north goes first and the start in the
             // east second.
             EXPECT_EQ(+c.a1, static_cast<int32_t>(M_PI * 262144.0)) << "clockwise: the end first";
             EXPECT_EQ(+c.a2, static_cast<int32_t>(east * 262144.0));
             EXPECT_EQ(+Rec(1).airspace.label1, kTfrRadiusThird) << "0.38 degree";
         }},
        {"an arc above 100 degrees becomes 5",
         Set(Tfr("<BOUND>A+ N80 W170 S80 E170</BOUND>")),
         [] { EXPECT_EQ(+Pt(0).radius, 5 * 262144); },
         {"WX: tfrira ("}},
        {"garbage and positions out of range do no damage",
         Set(Tfr("<BOUND>xyz L N95 W75 L N40 W190 L N40 W75 C  N A+ Q L.. L N40 W74 L</BOUND>")),
         [] {
             // Only a lower bound is set, because how many points the broken pieces yield is left
             // open. The first point must be N40 W75, as N95 and W190 lie outside the valid
             // ranges.
             EXPECT_GE(G_Wx.tfr.pointCount, 2u);
             EXPECT_EQ(+Pt(0).lat, Fixed(40)) << "the out-of-range points skipped";
             EXPECT_EQ(+Pt(0).lon, Fixed(-75));
         }},
        {"points past 350 are dropped",
         Set(Tfr("<BOUND>" + full.substr(0, 1500) + "</BOUND>") + Tfr("<BOUND>" + full.substr(0, 1500) + "</BOUND>") +
             Tfr("<BOUND>" + full.substr(0, 1500) + "</BOUND>") + Tfr("<BOUND>L N40 W75</BOUND>")),
         [] {
             // Three boundaries of 150 points ask for 450. The first two take 300, the third gets
             // the 50 that remain and the fourth gets none, yet all four records are kept.
             EXPECT_EQ(G_Wx.tfr.pointCount, 350u);
             EXPECT_EQ(+Rec(0).airspace.numPoints, 150);
             EXPECT_EQ(+Rec(2).airspace.numPoints, 50);
             EXPECT_EQ(+Rec(3).airspace.numPoints, 0);
             EXPECT_EQ(G_Wx.tfr.recordCount, 4u);
         }},
        {"a child of 2048 characters is not read",
         Set(Tfr("<ID>5</ID><NAME>" + std::string(2048, 'N') + "</NAME><TYPE>" + std::string(2047, 'T') + "</TYPE>")),
         [] {
             // The limit applies to each child alone. The name of 2048 characters is left empty,
             // while the ID before it and the type of 2047 characters after it are read.
             EXPECT_EQ(+Rec(0).id, 5u);
             EXPECT_EQ(+Rec(0).name[0], 0);
             EXPECT_EQ(+Rec(0).type[0], 'T');
         }},
        {"a TEXT of 2048 characters fails the TFR, the finished ones are kept",
         Set(Tfr("<ID>1</ID><BOUND>L N40 W75</BOUND>") +
             Tfr("<ID>2</ID><BOUND>L N41 W75</BOUND><ACTIVE><TEXT>" + std::string(2048, '1') + "</TEXT></ACTIVE>") +
             Tfr("<ID>3</ID>")),
         [] {
             // An overlong TEXT is treated more strictly than an overlong child: it fails its TFR
             // and ends the load, so the third TFR is not read either. The point already taken for
             // the second one is given back.
             ASSERT_EQ(G_Wx.tfr.recordCount, 1u);
             EXPECT_EQ(+Rec(0).id, 1u);
             EXPECT_EQ(G_Wx.tfr.pointCount, 1u) << "the failed TFR's points dropped";
         },
         {"WX: tfrdtl\n", "WX: pertfr\n"}},
        {"elements around and between are passed over",
         "<?xml version=\"1.0\"?><DOC><TFRSET><TFRSOMETHING/><X><TFR><ID>9</ID><UNKNOWN><ID>7</ID></UNKNOWN>"
         "<!-- c --></TFR></X></TFRSET></DOC>",
         [] {
             ASSERT_EQ(G_Wx.tfr.recordCount, 1u);
             // The ID nested in UNKNOWN must not replace the 9, since only direct children of the
             // TFR count. TFRSOMETHING must not be taken for a TFR because its name starts the
             // same way.
             EXPECT_EQ(+Rec(0).id, 9u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetWxState();
        const size_t pertfr = Logged("WX: pertfr\n");
        std::vector<size_t> before;
        for (const std::string& l : c.logs) before.push_back(Logged(l));
        Load(c.doc);
        // The block is valid and carries the time and the stamp in every case, including those in
        // which a TFR fails.
        EXPECT_EQ(G_Wx.tfr.valid, 1);
        EXPECT_EQ(G_Wx.tfr.productTime.sec, kProductTime);
        EXPECT_EQ(G_Wx.tfr.stamp.sec, 0x201u);
        EXPECT_EQ(G_Wx.tfr.stamp.usec, 3);
        c.check();
        bool expectsPertfr = false;
        for (size_t i = 0; i < c.logs.size(); ++i) {
            EXPECT_EQ(Logged(c.logs[i]), before[i] + 1) << c.logs[i];
            expectsPertfr = expectsPertfr || c.logs[i] == "WX: pertfr\n";
        }
        // A case that does not list the message must not cause it, so an unexpected failure shows
        // up even where the records look right.
        if (!expectsPertfr) {
            EXPECT_EQ(Logged("WX: pertfr\n"), pertfr);
        }
    }
}

// Documents damaged as real ones are: malformed elements are passed over and
// every TFR read before a fault is kept.
TEST_F(TfrTest, DamagedDocumentsKeepEveryTfrRead) {
    auto numbered = [](int from, int to, const std::string& name) {
        std::string tfrs;
        for (int i = from; i <= to; ++i)
            tfrs += Tfr("<ID>" + std::to_string(i) + "</ID><NAME>" + name + "</NAME><BOUND>L N40 W75</BOUND>");
        return tfrs;
    };
    const std::string three = Set(numbered(1, 3, "X"));
    // The byte 0xB0 is a degree sign in Latin-1 but is not valid UTF-8 by itself. It sits in the
    // sixth of twenty TFRs, so that a reader that stopped there would leave the count short.
    std::string degree = Set(numbered(1, 5, "X") + numbered(6, 6, "RADIUS 3NM 090\xB0") + numbered(7, 20, "X"));
    std::string nul = three;
    // The NUL is appended as a character because a string literal would end at it. The document
    // length covers both it and the newline that follows.
    nul.push_back('\0');
    nul += "\n";
    // Cutting at the last "<BOUND>" leaves the third TFR with an ID and a name but no closing tag.
    // It is dropped and logged, and the two complete ones stay.
    const std::string cut = three.substr(0, three.rfind("<BOUND>"));
    struct Case {
        const char* what;
        std::string doc;
        uint32_t kept;
        bool pertfr;
        std::function<void()> check = [] {};
    };
    const Case cases[] = {
        {"a Latin-1 degree sign in a name", degree, 20, false,
         [] { EXPECT_EQ(std::string(Rec(5).name), "RADIUS 3NM 090\xB0") << "the byte as it came"; }},
        {"a \"<\" in every name", Set(numbered(1, 5, "AREA <5NM")), 5, false,
         [] { EXPECT_EQ(std::string(Rec(4).name), "AREA ") << "the text ends at the \"<\""; }},
        {"a NUL after the TFRSET", nul, 3, false},
        {"cut short inside the third TFR", cut, 2, true},
        {"a broken closing tag",
         Set(numbered(1, 1, "X") + Tfr("<ID>2</ID><NAME>x</NAM><BOUND>L N41 W75</BOUND>") + numbered(3, 3, "X")), 3,
         false,
         [] {
             EXPECT_EQ(+Rec(1).name[0], 0) << "the unclosed NAME is passed over";
             EXPECT_EQ(+Rec(1).airspace.numPoints, 1) << "the children after it are read";
             EXPECT_EQ(+G_Wx.tfr.points[1].lat, Fixed(41));
         }},
        {"a broken start tag", Set(numbered(1, 1, "X") + "<TFR <ID>9</ID></TFR>" + numbered(2, 3, "X")), 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetWxState();
        const size_t before = Logged("WX: pertfr\n");
        Load(c.doc);
        EXPECT_EQ(G_Wx.tfr.valid, 1);
        ASSERT_EQ(G_Wx.tfr.recordCount, c.kept);
        // Every TFR in these documents that is kept has exactly one point, so one number serves
        // for both counts. The IDs must also run from 1 without a gap, which shows that the order
        // is kept and that the TFR with ID 9 is gone.
        EXPECT_EQ(G_Wx.tfr.pointCount, c.kept);
        for (uint32_t i = 0; i < c.kept; ++i) EXPECT_EQ(+Rec(static_cast<int>(i)).id, i + 1);
        EXPECT_EQ(Logged("WX: pertfr\n"), before + (c.pertfr ? 1 : 0));
        c.check();
    }
}

// Nothing in a document is expanded or fetched, and no document costs more
// than a bounded pass over it.
TEST_F(TfrTest, HostileDocumentsExpandNothing) {
    const std::string good = Tfr("<ID>1</ID><BOUND>L N40 W75</BOUND>");
    std::string deep;
    for (int i = 0; i < 40; ++i) deep += "<D>";
    for (int i = 0; i < 40; ++i) deep += "</D>";
    std::string wide;
    for (int i = 0; i < 70000; ++i) wide += "<E/>";
    std::string unclosed;  // every child searched for its closing tag to the TFR's end
    // Using 997 different names keeps the tags from all being alike, and none of them is ever
    // closed.
    for (int i = 0; i < 100000; ++i) unclosed += "<C" + std::to_string(i % 997) + ">";
    struct Case {
        const char* what;
        std::string doc;
        uint32_t kept;
        bool pertfr;
        std::string name = "";
        // Zero means one point for each record kept. The boundary filled with nested tags needs
        // its own value, because its TFR is kept but yields no point.
        uint32_t points = 0;  // when other than one a record
    };
    const Case cases[] = {
        {"nested entity expansion",
         "<?xml version=\"1.0\"?><!DOCTYPE TFRSET [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;\">]><TFRSET><TFR><ID>1</ID><NAME>&c;</NAME><BOUND>L N40 W75</BOUND></TFR>"
         "</TFRSET>",
         1, false, "&c;"},
        {"an external entity",
         "<!DOCTYPE TFRSET [<!ENTITY x SYSTEM \"http://127.0.0.1:9/x\">]><TFRSET><TFR><ID>1</ID><NAME>&x;</NAME>"
         "<BOUND>L N40 W75</BOUND></TFR></TFRSET>",
         1, false, "&x;"},
        {"a character reference", Set(Tfr("<ID>1</ID><NAME>&#65;&#x42;</NAME><BOUND>L N40 W75</BOUND>")), 1, false,
         "&#65;&#x42;"},
        {"a document type in lower case", "<!doctype TFRSET SYSTEM \"file:///etc/passwd\"><TFRSET/>", 0, false},
        {"deep nesting after a good TFR", Set(good + deep), 1, false},
        {"deep nesting inside a TFR's boundary", Set(good + Tfr("<ID>2</ID><BOUND>" + deep + "</BOUND>")), 2, false, "",
         1},
        {"many elements", Set(good + wide), 1, false},
        {"a TFR of a hundred thousand unclosed children", Set(good + Tfr(unclosed)), 1, true},
        {"not a document", "\x01\x02 hello", 0, false},
        {"empty", "", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetWxState();
        const size_t before = Logged("WX: pertfr\n");
        Load(c.doc);
        EXPECT_EQ(Logged("WX: pertfr\n"), before + (c.pertfr ? 1 : 0));
        EXPECT_EQ(G_Wx.tfr.valid, 1);
        ASSERT_EQ(G_Wx.tfr.recordCount, c.kept);
        // This is where the zero in points falls back to the number of records.
        EXPECT_EQ(G_Wx.tfr.pointCount, c.points != 0 ? c.points : c.kept);
        if (c.kept > 0) {
            EXPECT_EQ(+Rec(0).id, 1u);
            // References come back as written, even when the document type declares an entity of
            // that name. Nothing from the declarations reaches the name.
            EXPECT_EQ(std::string(Rec(0).name, strnlen(Rec(0).name, 32)), c.name);
        }
    }
}

// A TFR whose children are never closed spends only its own search budget:
// it is dropped, and the whole TFRs before and after it are read. The work
// stays linear in the document however many such TFRs it holds.
TEST_F(TfrTest, AMalformedTfrCostsOnlyItself) {
    // Three points and one window for each TFR, figures that the checks below count on. The ID
    // also appears in the name, so a mix-up between records would show.
    auto whole = [](int id) {
        return Tfr("<ID>" + std::to_string(id) + "</ID><NAME>AREA " + std::to_string(id) +
                   "</NAME><TYPE>SECURITY</TYPE>" + Window("12/15/2025 10:00:00 AM", "12/15/2025 06:00:00 PM") +
                   "<MINALT>0A</MINALT><MAXALT>18000M</MAXALT><BOUND>B L N40.5 W75.0 L N40.6 W75.1 L N40.4 "
                   "W75.2</BOUND>");
    };
    // Each unclosed child takes four bytes, and the ID 9999 lets the later loop tell these records
    // from whole ones. They have no boundary, so they never add to the point count.
    auto malformed = [](int children) {
        std::string tfr = "<TFR><ID>9999</ID>";
        for (int i = 0; i < children; ++i) tfr += "<C>\n";
        return tfr + "</TFR>";
    };
    for (int children : {700, 800, 5000}) {
        SCOPED_TRACE(children);
        ResetWxState();
        const size_t before = Logged("WX: pertfr\n");
        const std::string doc = Set(whole(1) + malformed(children) + whole(2));
        Load(doc);
        // The two smaller sizes may be kept or dropped, so the count is only bounded from below
        // and the last record is looked up from the end. Six points are right in both cases.
        ASSERT_GE(G_Wx.tfr.recordCount, 2u);
        const WX_TFR_RECORD& last = Rec(static_cast<int>(G_Wx.tfr.recordCount) - 1);
        EXPECT_EQ(+Rec(0).id, 1u);
        EXPECT_EQ(+last.id, 2u) << "the TFR after the malformed one is read";
        EXPECT_EQ(std::string(last.name), "AREA 2");
        EXPECT_EQ(+last.airspace.numPoints, 3);
        EXPECT_EQ(+last.windowCount, 1u);
        EXPECT_EQ(G_Wx.tfr.pointCount, 6u);
        // With 5000 children the TFR is 20024 bytes long. Searching from each child to its end
        // would cover about 50 million bytes, while 32 times its size plus the reserve of 2^20 is
        // about 1.7 million, so this one has to be dropped.
        if (children == 5000) {
            EXPECT_EQ(G_Wx.tfr.recordCount, 2u) << "the malformed TFR is dropped";
            EXPECT_EQ(Logged("WX: pertfr\n"), before + 1) << "one line for the load";
        }
        // The factor is 33 because one more pass over the document comes on top of the 32 times
        // for the TFRs. The reserve is granted once for the whole document.
        EXPECT_LE(WX_TfrSearchWork(), 33 * doc.size() + (1u << 20)) << "32 times each TFR, the reserve, the walk";
    }

    // Documents of such TFRs with a whole one every 80 (at most 150 whole
    // TFRs in all), the last at the end: twice the document, twice the work.
    auto hostile = [&](size_t bytes, uint32_t* wholeTfrs) {
        // One malformed TFR of 800 children is 3224 bytes, so 80 of them with a whole one make
        // about 258 KB. The larger document then needs 83 whole TFRs, well below the 150 records
        // that the block can hold.
        const std::string bad = malformed(800);
        std::string tfrs;
        int id = 0;
        while (tfrs.size() < bytes) {
            tfrs += whole(++id);
            for (int i = 0; i < 80; ++i) tfrs += bad;
        }
        tfrs += whole(++id);
        *wholeTfrs = static_cast<uint32_t>(id);
        return Set(tfrs);
    };
    uint64_t work[2];
    size_t size[2];
    for (int i = 0; i < 2; ++i) {
        uint32_t wholeTfrs = 0;
        // The shifts give 10 MiB in the first round and 20 MiB in the second.
        const std::string doc = hostile(size_t{10} << 20 << i, &wholeTfrs);
        SCOPED_TRACE(doc.size());
        ResetWxState();
        const size_t before = Logged("WX: pertfr\n");
        Load(doc);
        size[i] = doc.size();
        work[i] = WX_TfrSearchWork();
        // Every whole TFR read, down to the last; of the malformed ones at
        // most the first, which the document's reserve may pay for.
        uint32_t next = 1, malformedKept = 0;
        for (uint32_t r = 0; r < G_Wx.tfr.recordCount; ++r) {
            if (Rec(static_cast<int>(r)).id == 9999) ++malformedKept;
            else EXPECT_EQ(+Rec(static_cast<int>(r)).id, next++);
        }
        EXPECT_EQ(next - 1, wholeTfrs);
        EXPECT_LE(malformedKept, 1u);
        // Thousands of TFRs are dropped, but the message is written once for each load.
        EXPECT_EQ(Logged("WX: pertfr\n"), before + 1);
        EXPECT_LE(work[i], 33 * doc.size() + (1u << 20)) << "32 times each TFR, the reserve, the walk";
    }
    const double perByte0 = static_cast<double>(work[0]) / static_cast<double>(size[0]);
    const double perByte1 = static_cast<double>(work[1]) / static_cast<double>(size[1]);
    // Linear work keeps the bytes searched per document byte the same in both rounds. Quadratic
    // work would double the ratio, far outside the 5 percent allowed.
    EXPECT_NEAR(perByte1 / perByte0, 1.0, 0.05) << work[0] << " bytes searched for " << size[0] << ", " << work[1]
                                                 << " for " << size[1];
}

TEST_F(TfrTest, CardFileAndTheGeneratorsDocument) {
    const uint32_t now = kProductTime;
    const std::string doc = tfrdoc::Document(28.0, -107.0, now);
    EXPECT_EQ(Logged("INFO: WX Loading TFR from card\n"), 0u);
    WX_LoadTfrFile();
    // The message is written before it is known whether a file exists, so it counts attempts and
    // not successful loads.
    EXPECT_EQ(Logged("INFO: WX Loading TFR from card\n"), 1u);
    EXPECT_EQ(G_Wx.tfr.valid, 0) << "no card file: nothing loaded";

    ASSERT_EQ(PlatformMakeDirs("/media/card"), 1);
    ASSERT_TRUE(testsupport::WriteFile(root_.Path("/media/card/TFR.xml"), doc));
    const uint32_t t0 = static_cast<uint32_t>(time(nullptr));
    WX_LoadTfrFile();
    EXPECT_EQ(G_Wx.tfr.fromCard, 1);
    EXPECT_EQ(G_Wx.tfr.valid, 1);
    // A card file has no product header or receive stamp, so the stamp comes from the system
    // clock. The five seconds leave room for a slow run.
    EXPECT_GE(G_Wx.tfr.stamp.sec, t0);
    EXPECT_LE(G_Wx.tfr.stamp.sec, t0 + 5);
    EXPECT_EQ(Logged("WX: pertfr\n"), 0u);
    ASSERT_EQ(G_Wx.tfr.recordCount, 3u);
    // The three TFRs have 4, 1 and 2 points. They lie one after another in the shared array, so
    // the circle of the second is at index 4 and the last point of the third at index 6.
    EXPECT_EQ(G_Wx.tfr.pointCount, 4u + 1u + 2u);
    EXPECT_EQ(std::string(Rec(0).name), "SECURITY & VIP MOVEMENT");
    EXPECT_STREQ(Rec(1).type, "AIR SHOWS/SPORTS");
    // The window opens at noon UTC on the day after the product. The product time is itself noon,
    // so this comes to now + 86400.
    EXPECT_EQ(+Rec(1).windowStart[0], (now / 86400 + 1) * 86400 + 12 * 3600);
    EXPECT_EQ(+Rec(0).windowStart[0], now - 3600);
    EXPECT_EQ(+Pt(4).kindBits, kTfrCircle | kTfrSingleCircle);
    EXPECT_EQ(+Pt(6).kindBits, kTfrArcCcw);

    // The same document as the product gives the same records.
    const WX_TFR_BLOCK card = G_Wx.tfr;
    ResetWxState();
    Load(doc);
    EXPECT_EQ(G_Wx.tfr.fromCard, 0);
    // The whole arrays are compared, including entries that no TFR uses, so bytes left over from
    // an earlier load would be noticed too.
    EXPECT_EQ(std::memcmp(G_Wx.tfr.records, card.records, sizeof card.records), 0);
    EXPECT_EQ(std::memcmp(G_Wx.tfr.points, card.points, sizeof card.points), 0);
}

}  // namespace
