// The navigation-source accessors on hand-made source records: the selected
// record and its kind, the validity flags, the values and the texts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "devices/navdata.h"
#include "records/engine_values.h"
#include "devices/navsource.h"

namespace {
// Builds source records by hand and reads them back through the accessors for the course and
// bearing pointers. Use fills a record and selects it for both pointers; Gps and Nav add the flag
// bits for valid lateral guidance, and the tests then set or clear single bits and values. The
// accessors take no record but follow G_Nav.crsSel and G_Nav.brgSel, so the last record selected
// is the one read. Angles from the receiver are mostly tenths of a degree, while obs and obsCourse
// are whole degrees.
class NavSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetNavState();
        for (int n = 0; n < 5; ++n) NavSource(n)->nameIdx = kNavSrcNameNone;
        // With 4 selected the pointers have no source, just as with -1, 5 or 99 below.
        G_Nav.crsSel = G_Nav.brgSel = 4;
        // The airspeed units also choose the unit of the distance text. They lie outside the
        // navigation state, so they are saved and restored separately.
        savedUnits_ = G_instLimits[AIRSPEED].UNITS;
        G_instLimits[AIRSPEED].UNITS = 0;
    }
    void TearDown() override {
        ResetNavState();
        G_instLimits[AIRSPEED].UNITS = savedUnits_;
    }
    // Record n assigned with a name and kind, selected for both pointers.
    static NAV_SOURCE* Use(int n, uint8_t name, uint8_t kind, uint8_t part = 0) {
        NAV_SOURCE* s = NavSource(n);
        s->present = 1;
        s->nameIdx = name;
        s->kind = kind;
        s->activePart = part;
        G_Nav.crsSel = G_Nav.brgSel = n;
        return s;
    }
    // A GPS record with valid lateral guidance.
    static NAV_SOURCE* Gps() {
        NAV_SOURCE* s = Use(0, 1, 1, 1);
        // Lateral guidance needs bits 0, 6 and 13; bit 12 is needed only once vertical guidance is
        // tested.
        s->gpsFlags = 1u | 1u << 6 | 1u << 12 | 1u << 13;
        return s;
    }
    static NAV_SOURCE* Nav() {
        NAV_SOURCE* s = Use(1, 2, 2, 2);
        s->navFlags = 1u | 1u << 8;
        return s;
    }
    // Starts the buffer with a text that no test expects, so a formatter that writes nothing is
    // noticed.
    template <typename F>
    static std::string Text(F f) {
        char text[16] = "x";
        f(text, sizeof text);
        return text;
    }
    int32_t savedUnits_ = 0;
};

TEST_F(NavSourceTest, NoSelectionGivesNothing) {
    Gps();
    for (int32_t sel : {4, -1, 5, 99}) {
        G_Nav.crsSel = G_Nav.brgSel = sel;
        // Starts as a real record, so the null check proves that the call clears it.
        NAV_SOURCE* out = NavSource(0);
        EXPECT_EQ(GetCdiSource(&out), 0) << sel;
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(GetBrgSource(&out), 0);
        EXPECT_EQ(out, nullptr);
        // Each call gives 0 or 1, so a sum of 0 means that all six are 0.
        EXPECT_EQ(CdiLatValid() + CdiVertPresent() + CdiVertValid() + CdiToFlag() + CdiFromFlag() + BrgValid(), 0);
        EXPECT_EQ(GetCdiCourse(), 0.0f);
        EXPECT_EQ(GetBrgBearing(), 0.0f);
        EXPECT_EQ(GetCdiLatDev(), 0.0f);
        EXPECT_EQ(GetCdiColor(), kCdiColorNone);
        EXPECT_EQ(Text(FormatCdiCourse), "---");
        EXPECT_EQ(Text(FormatBrgBearing), "---");
        EXPECT_EQ(Text(FormatWptDistance), "---");
        EXPECT_EQ(Text(FormatNavFreq), "---");
        EXPECT_EQ(Text(GetCdiSourceName), "NONE");
        EXPECT_EQ(Text(GetBrgSourceName), "NONE");
    }
}

TEST_F(NavSourceTest, KindsByKindAndActivePart) {
    // Only kind 3 looks at the active part: part 1 makes it a GPS source, part 2 a NAV source and
    // part 0 neither. Kinds 1 and 2 stand whatever the part is.
    struct Case {
        uint8_t kind, part;
        int32_t expected;
        int32_t color;
    } cases[] = {{0, 0, 0, 21}, {1, 0, 1, 17}, {2, 1, 2, 5}, {3, 1, 1, 17}, {3, 2, 2, 5}, {3, 0, 0, 21}, {4, 1, 0, 21}};
    for (const Case& c : cases) {
        Use(2, 6, c.kind, c.part);
        NAV_SOURCE* out = nullptr;
        EXPECT_EQ(GetCdiSource(&out), c.expected) << +c.kind << "/" << +c.part;
        EXPECT_EQ(out, NavSource(2));
        EXPECT_EQ(GetBrgSourceKind(), c.expected);
        EXPECT_EQ(GetCdiColor(), c.color);
    }
    // A GNAV showing its NAV part is a NAV source for the flags too.
    NAV_SOURCE* s = Use(0, 0, 3, 2);
    // All GPS bits are set while the NAV part is shown, so a validity of 0 proves that only
    // navFlags is read.
    s->gpsFlags = 0xFFFFFFFF;
    s->navFlags = 0;
    EXPECT_EQ(CdiLatValid(), 0);
    s->navFlags = 1 | 1 << 8;
    EXPECT_EQ(CdiLatValid(), 1);
    EXPECT_EQ(Text(GetCdiSourceName), "GNAV1");
}

TEST_F(NavSourceTest, NameIndexAndClassCycle) {
    EXPECT_EQ(GetSourceNameIndex(nullptr), 13);
    NAV_SOURCE* s = Use(0, 4, 1);
    EXPECT_EQ(GetSourceNameIndex(s), 4);
    // Only a present value of 1 counts; 2 gives the same index as no record.
    s->present = 2;
    EXPECT_EQ(GetSourceNameIndex(s), 13);
    // name, kind -> next kind
    const int table[][3] = {{0, 0, 1}, {0, 1, 2}, {0, 2, 3}, {0, 3, 0}, {6, 7, 0}, {1, 0, 1},  {1, 1, 0},
                            {9, 0, 1}, {12, 0, 1}, {12, 2, 0}, {2, 0, 2}, {5, 1, 2}, {8, 2, 0}, {13, 0, 0}};
    for (const auto& row : table) {
        s = Use(0, static_cast<uint8_t>(row[0]), static_cast<uint8_t>(row[1]));
        EXPECT_EQ(GetSourceClass(s), row[2]) << row[0] << "/" << row[1];
    }
    s->present = 0;
    s->nameIdx = 1;
    EXPECT_EQ(GetSourceClass(s), 0);
    EXPECT_EQ(GetSourceClass(nullptr), 0);
}

TEST_F(NavSourceTest, PhaseAndFullScale) {
    // The limits belong to the nearer phase: 20 is still phase 2, and 310 is still phase 1.
    const int phases[][2] = {{310, 1}, {311, 0}, {21, 1}, {20, 2}, {0, 2}, {65535, 0}};
    for (const auto& p : phases) EXPECT_EQ(GetFlightPhase(p[0]), p[1]) << p[0];
    // Full scales are hundredths of a nautical mile, so 30 is 0.3 NM. A phase outside 0 to 2 gets
    // the widest, 200.
    EXPECT_EQ(GetCdiFullScale(0), 200);
    EXPECT_EQ(GetCdiFullScale(1), 100);
    EXPECT_EQ(GetCdiFullScale(2), 30);
    EXPECT_EQ(GetCdiFullScale(3), 200);
    EXPECT_EQ(GetCdiFullScale(-1), 200);
}

TEST_F(NavSourceTest, GpsValidityFlags) {
    NAV_SOURCE* s = Gps();
    EXPECT_EQ(CdiLatValid(), 1);
    // Clears one bit at a time and puts it back, so each is shown to be needed by itself.
    for (uint32_t bit : {0u, 6u, 13u}) {
        s->gpsFlags = s->gpsFlags & ~(1u << bit);
        EXPECT_EQ(CdiLatValid(), 0) << bit;
        s->gpsFlags = s->gpsFlags | 1u << bit;
    }
    EXPECT_EQ(CdiVertPresent(), 0);
    s->gpsFlags = s->gpsFlags | 1u << 2 | 1u << 11;
    EXPECT_EQ(CdiVertPresent(), 1);
    EXPECT_EQ(CdiVertValid(), 1);
    s->gpsFlags = s->gpsFlags & ~(1u << 12);
    EXPECT_EQ(CdiVertValid(), 0);
    // Bit 12 is still cleared here: losing it ends vertical guidance but leaves lateral guidance
    // valid.
    EXPECT_EQ(CdiLatValid(), 1);
    EXPECT_EQ(BrgValid(), 0);
    s->gpsFlags = s->gpsFlags | 1u << 1;
    EXPECT_EQ(BrgValid(), 1);
}

TEST_F(NavSourceTest, ToFromFlags) {
    NAV_SOURCE* s = Gps();
    s->dtk = 900;
    s->brgToWpt = 1700;
    // Packs both flags into one number: 10 is TO, 1 is FROM, 0 is neither. A bearing of 170 is 80
    // degrees off the course of 90, so TO; 270 is 180 degrees off, so FROM.
    EXPECT_EQ(CdiToFlag() * 10 + CdiFromFlag(), 10);
    s->brgToWpt = 2700;
    EXPECT_EQ(CdiToFlag() * 10 + CdiFromFlag(), 1);
    s->gpsFlags = 0;
    EXPECT_EQ(CdiToFlag() * 10 + CdiFromFlag(), 0);

    s = Nav();
    s->navFlags = static_cast<uint16_t>(s->navFlags | 1 << 4);  // receiver says TO
    s->obs = 90;
    s->brgToStation = 2700;
    EXPECT_EQ(CdiToFlag() * 10 + CdiFromFlag(), 10);
    s->obsMode = 2;  // course set here: from the bearing to the station
    EXPECT_EQ(CdiToFlag() * 10 + CdiFromFlag(), 1);
    s->brgToStation = 800;
    EXPECT_EQ(CdiToFlag() * 10 + CdiFromFlag(), 10);
    // On a localizer the receiver's flag decides again: the bearing of 80 against a course of 90
    // would still give TO, but bit 4 is cleared.
    s->navFlags = static_cast<uint16_t>((s->navFlags & ~(1 << 4)) | 1 << 2 | 1 << 3);  // on a localizer
    EXPECT_EQ(CdiToFlag() * 10 + CdiFromFlag(), 1);
}

TEST_F(NavSourceTest, CourseAndBearing) {
    NAV_SOURCE* s = Gps();
    s->dtk = 3597;
    s->obsCourse = 123;
    EXPECT_NEAR(GetCdiCourse(), 359.7f, 1e-3);
    struct {
        int16_t dtk;
        const char* text;
    } courses[] = {{3597, "360"}, {4, "360"}, {6, "001"}, {1805, "181"}, {-15, "002"}};
    // The text rounds to whole degrees and writes north as 360: 359.7 and 0.4 both give 360, and
    // 180.5 gives 181.
    for (const auto& c : courses) {
        s->dtk = c.dtk;
        EXPECT_EQ(Text(FormatCdiCourse), c.text) << c.dtk;
    }
    s->gpsFlags = s->gpsFlags & ~(1u << 6);
    // Without bit 6 the value falls back to obsCourse, while the text shows dashes.
    EXPECT_EQ(GetCdiCourse(), 123.0f);
    EXPECT_EQ(Text(FormatCdiCourse), "---");
    s->brgToWpt = 455;
    EXPECT_EQ(GetBrgBearing(), 0.0f);
    EXPECT_EQ(Text(FormatBrgBearing), "---");
    s->gpsFlags = s->gpsFlags | 1u << 1;
    EXPECT_NEAR(GetBrgBearing(), 45.5f, 1e-4);
    EXPECT_EQ(Text(FormatBrgBearing), "046");

    s = Nav();
    s->obs = 400;
    s->brgToStation = 1234;
    EXPECT_EQ(GetCdiCourse(), 40.0f);
    EXPECT_EQ(Text(FormatCdiCourse), "040");
    EXPECT_EQ(Text(FormatBrgBearing), "---");
    s->navFlags = static_cast<uint16_t>(s->navFlags | 1 << 10);
    EXPECT_EQ(Text(FormatBrgBearing), "123");
    EXPECT_EQ(BrgValid(), 1);

    G_Nav.flags = 0;
    G_Nav.hdgBug = 0;
    EXPECT_EQ(Text(FormatHdgBug), "---");
    // Without this flag the bug counts as not set; with it, 0 is a real heading and reads 360.
    G_Nav.flags = 0x10;
    EXPECT_EQ(Text(FormatHdgBug), "360");
    G_Nav.hdgBug = 7;
    EXPECT_EQ(Text(FormatHdgBug), "007");
}

TEST_F(NavSourceTest, LateralDeviation) {
    NAV_SOURCE* s = Gps();
    struct {
        int16_t xtk, scale;
        uint32_t phase;
        float expected;
    } cases[] = {{300, 0, 0, 120}, {300, 100, 0, 120}, {-50, 100, 0, -50}, {15, 0, 2, 50}, {-20, 0, 1, -20}};
    // The result is a percentage of full scale, held within 120: 300 of 200 is 150 and becomes
    // 120. A scale of 0 takes the phase's own, so 15 in phase 2 is 15 / 30 = 50.
    for (const auto& c : cases) {
        s->xtk = c.xtk;
        s->cdiScale = c.scale;
        s->gpsFlags = (s->gpsFlags & ~(3u << 7)) | c.phase << 7;
        EXPECT_FLOAT_EQ(GetCdiLatDev(), c.expected) << c.xtk << "/" << c.scale;
    }
    // A course set here: the deviation comes from the course line through
    // the waypoint, 0.5 NM right of it here.
    s->xtk = 0;
    s->cdiScale = 200;
    s->obsMode = 1;
    s->gpsFlags = s->gpsFlags | 1u << 5;
    s->dtk = 0;
    s->magVar = 0;
    s->wptLat = 45.0f;
    s->wptLon = 10.0f;
    s->lat = 44.9f;
    // Half a mile is 0.5 / 60 degrees of latitude; dividing by the cosine turns it into degrees of
    // longitude. Against a full scale of 2 NM it is 25 percent, negative when right of the line.
    s->lon = static_cast<float>(10.0 + 0.5 / 60.0 / std::cos(44.9 * M_PI / 180.0));
    EXPECT_NEAR(GetCdiLatDev(), -25.0f, 1.0f);

    s = Nav();
    s->cdiDev = 300;
    EXPECT_EQ(GetCdiLatDev(), 120.0f);
    s->cdiDev = -40;
    EXPECT_EQ(GetCdiLatDev(), -40.0f);
    s->obsMode = 2;
    s->obs = 90;
    s->brgToStation = 950;
    // The bearing of 95.0 is 5 degrees off the course of 90, half of a full scale of 10 degrees.
    EXPECT_FLOAT_EQ(GetCdiLatDev(), 50.0f);
    s->navFlags = 0;
    EXPECT_EQ(GetCdiLatDev(), 0.0f);
}

TEST_F(NavSourceTest, VerticalDeviationAndLabel) {
    NAV_SOURCE* s = Gps();
    EXPECT_EQ(Text(GetCdiVertLabel), " ");
    s->gpsFlags = s->gpsFlags | 1u << 2 | 1u << 11;
    s->vdev = 40;
    // A scale that is not positive leaves the deviation as it is, 40. With 50 it becomes 40 / 50 =
    // 80 percent, and -400 is held at -120.
    s->vdevScale = -5;
    EXPECT_FLOAT_EQ(GetCdiVertDev(), 40.0f);
    s->vdevScale = 50;
    EXPECT_FLOAT_EQ(GetCdiVertDev(), 80.0f);
    s->vdev = -400;
    EXPECT_FLOAT_EQ(GetCdiVertDev(), -120.0f);
    EXPECT_EQ(Text(GetCdiVertLabel), "VS");
    s->gpsFlags = s->gpsFlags | 1u << 17;
    EXPECT_EQ(Text(GetCdiVertLabel), "GP");

    s = Nav();
    s->navFlags = static_cast<uint16_t>(s->navFlags | 1 << 2);
    s->gsDev = 77;
    EXPECT_EQ(GetCdiVertDev(), 0.0f);  // no glideslope
    // The label needs only the localizer bit; the deviation stays 0 until bit 6 is set.
    EXPECT_EQ(Text(GetCdiVertLabel), "GS");
    s->navFlags = static_cast<uint16_t>(s->navFlags | 1 << 6);
    EXPECT_EQ(GetCdiVertDev(), 77.0f);
}

TEST_F(NavSourceTest, DistanceFrequencyAndApproachTexts) {
    NAV_SOURCE* s = Gps();
    s->distToWpt = 99;
    EXPECT_EQ(Text(FormatWptDistance), "---");
    s->gpsFlags = s->gpsFlags | 1u << 1;
    // Distances are tenths of a nautical mile, converted before the format is chosen: one decimal
    // below 100, none from 100 up and at most 999. So 869 is 86.9 NM or 100.0 statute miles, and
    // reads 100SM.
    struct {
        uint16_t dist;
        int32_t units;
        const char* text;
    } dists[] = {{12345, 0, "999NM"}, {1234, 0, "123NM"}, {99, 0, "9.9NM"}, {1000, 1, "115SM"},
                 {100, 2, "18.5KM"},  {10000, 2, "999KM"}, {869, 1, "100SM"}};
    for (const auto& d : dists) {
        s->distToWpt = d.dist;
        G_instLimits[AIRSPEED].UNITS = d.units;
        EXPECT_EQ(Text(FormatWptDistance), d.text) << d.dist;
    }

    char label[16];
    // The type matters only in phase 2, so type 5 in phase 0 still reads ENR. A cdiScale above 0
    // replaces the phase's full scale: 55 gives 0.55.
    struct {
        uint32_t phase, type;
        int16_t scale;
        const char* label;
        float fullScale;
    } approaches[] = {{0, 5, 0, "ENR", 2.0f},  {1, 0, 0, "TRM", 1.0f},   {2, 5, 0, "LPV", 0.3f},
                      {2, 1, 0, "LNAV", 0.3f}, {2, 2, 0, "L/VNAV", 0.3f}, {2, 4, 0, "LP", 0.3f},
                      {2, 6, 0, "LNAV+V", 0.3f}, {2, 3, 0, "APR", 0.3f},  {3, 0, 55, "ENR", 0.55f}};
    for (const auto& a : approaches) {
        s->gpsFlags = (s->gpsFlags & ~(3u << 7) & ~(7u << 14)) | a.phase << 7 | a.type << 14;
        s->cdiScale = a.scale;
        EXPECT_FLOAT_EQ(GetCdiApproachText(label, sizeof label), a.fullScale) << a.label;
        EXPECT_STREQ(label, a.label);
    }

    s = Nav();
    EXPECT_FLOAT_EQ(GetCdiApproachText(label, sizeof label), 2.0f);
    EXPECT_STREQ(label, " ");
    EXPECT_EQ(Text(FormatNavFreq), "---");
    s->freqMhz = 110;
    s->freqKhz = 5;
    EXPECT_EQ(Text(FormatNavFreq), "110,05");
    // The text is cut to fit with its terminator, so four bytes hold only 110.
    char tiny[4];
    FormatNavFreq(tiny, sizeof tiny);
    EXPECT_STREQ(tiny, "110");

    const std::vector<std::pair<uint8_t, std::string>> modes = {
        {0x00, "NONE"}, {0x3F, "NONE"}, {0x60, "LP"}, {0x70, "LPV"}, {0x50, "LNAV+V"}, {0x58, "L/VNAV"}, {0x40, "LNAV"}};
    for (const auto& m : modes) EXPECT_EQ(ApproachModeText(m.first), m.second) << +m.first;
}
}  // namespace
