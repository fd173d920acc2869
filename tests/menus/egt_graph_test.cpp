// The EGT/CHT bar graph of the engine page (normal, peak-detect and radial
// styles), the lean-peak detection and the hottest and coldest cylinders.
#include "engine_pages/page.h"
#include "tests/engine_pages/engine_page_fixture.h"

#include "ui/softkeys.h"

namespace {
using engtest::EnginePage;
using engtest::Hue;

// The full page, four cylinders: graph at (5, 295), 330 x 161, steps of 23,
// 115 pixels of travel; bars of cylinders 1..4 at x 77, 139, 201, 263.
constexpr int kY0 = 295, kStep = 23, kTravel = 115;
constexpr int kBarX[4] = {77, 139, 201, 263};

// Both probes of cylinders 1 to 4 start at half scale, so a test sets just the channels it is
// about and can predict where the rest stand.
class EgtGraph : public EnginePage {
protected:
    void SetUp() override {
        EnginePage::SetUp();
        // Values and limits are in tenths of a degree. 8250 / 16500 is 50 %, which puts an
        // untouched bar's top 23 + 115 * 0.5 = 80.5 pixels below the graph top.
        for (int32_t c = EGT_1; c <= EGT_4; ++c) {
            G_instLimits[c] = {16500, 15000, 14000, 500, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
            G_instValue[c].value = 8250;
        }
        // 2500 / 5000 is also 50 %, so the CHT tick lies at the same height as the EGT bar of its
        // cylinder until a test moves one of them.
        for (int32_t c = CHT_1; c <= CHT_4; ++c) {
            G_instLimits[c] = {5000, 4500, 4000, 500, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
            G_instValue[c].value = 2500;
        }
        // Has to be above zero for values to be drawn; at zero the page blanks its texts, which
        // the stale-data test relies on.
        G_engDataFresh = 40;
    }
    // The translation of a channel's bar (pixels below the graph top).
    static float BarShift(int32_t c, int entry = kLbMoveHandle) {
        // The layout entry is an index into the draw list, so this reads what the last Show or
        // Draw left there; the gauge must have been built before.
        const GRL2_DRAW_CMD& cmd = G_drawList.cmds[G_instGauge[c].layout[entry]];
        // One pixel downwards is stored as -1/240, so a stored -0.3333 comes back as 80 pixels.
        return cmd.p[1].f / -0.004166666666666667f;
    }
    // Turns the RGBA of a colour command back into its palette index. The floats are compared
    // exactly, which works because a command carries the palette entry's own values. With
    // duplicate entries the lowest index wins, and -1 means the colour is not in the palette.
    static int CommandColour(int handle) {
        const GRL2_DRAW_CMD& cmd = G_drawList.cmds[handle];
        for (int i = 0; i < 256; ++i)
            if (cmd.p[0].f == G_palette[i][0] && cmd.p[1].f == G_palette[i][1] && cmd.p[2].f == G_palette[i][2] &&
                cmd.p[3].f == G_palette[i][3])
                return i;
        return -1;
    }
};

TEST_F(EgtGraph, ScaleAndBarTops) {
    G_instValue[CHT_1].value = 4000;  // its tick out of the way of the EGT bar
    Show(kPageEms);
    // The top limit of 1650 degrees is split into fifths of 330. The labels go down from 295 + 23
    // = 318 in steps of 23, so "330" stands at 410.
    const char* scale[5] = {"1650", "1320", "990", "660", "330"};
    for (int k = 0; k < 5; ++k) {
        const engtest::Text* t = FindText(scale[k]);
        // Stops the test here, since the next line dereferences the pointer.
        ASSERT_NE(t, nullptr) << scale[k];
        EXPECT_EQ(t->y, static_cast<float>(kY0 + (k + 1) * kStep)) << scale[k];
    }
    EXPECT_TRUE(HasText("500"));  // the CHT scale's top
    EXPECT_TRUE(HasText("EGT"));
    EXPECT_TRUE(HasText("CHT"));
    EXPECT_EQ(G_egtGraphRect.x0, 48);
    EXPECT_EQ(G_egtGraphRect.x1, 292);

    struct Case {
        int32_t value;
        int32_t percent;
    } cases[] = {{16500, 100}, {8250, 50}, {4125, 25}, {0, 0}};
    // The page is shown once and then only redrawn, so the bar has to follow the value without
    // being rebuilt.
    for (const Case& c : cases) {
        G_instValue[EGT_1].value = c.value;
        const grl2test::Frame f = Draw();
        // 100 % gives 23, 50 % gives 80.5, 25 % gives 109.25 and 0 % gives 138, the full travel
        // below the first scale step.
        const float top = kStep + kTravel * (1.0f - c.percent / 100.0f);
        EXPECT_FLOAT_EQ(BarShift(EGT_1), top) << c.value;
        if (c.percent > 0) {
            // At 50 % the cast cuts 80.5 to 80 and y is 375. The samples at 379 and 372 lie
            // clearly inside and above the bar, so the rounding of its edge does not matter.
            const int y = kY0 + static_cast<int>(top);
            EXPECT_NE(Hue(f.At(kBarX[0], y + 4)), '0') << c.value;
            EXPECT_EQ(Hue(f.At(kBarX[0], y - 3)), '0') << c.value;
        } else {
            // This samples y 425, eight pixels above the graph's base at 433, where even a very
            // short bar would show.
            EXPECT_EQ(Hue(f.At(kBarX[0], kY0 + kStep + kTravel - 8)), '0') << "no bar at 0 %";
        }
    }
    EXPECT_STREQ(G_instValue[EGT_2].text, "825");
    // CHT ticks stand where their percentage puts them, white while green.
    EXPECT_FLOAT_EQ(BarShift(CHT_2), kStep + kTravel * 0.5f);
    EXPECT_EQ(CommandColour(G_instGauge[CHT_2].layout[kLbColorHandle]), ALARM_WHITE);
}

TEST_F(EgtGraph, StyleOneDisabledChannelAndStaleData) {
    G_NVRam.cylGaugeType = 1;
    Show(kPageEms);
    EXPECT_FALSE(HasText("EGT"));
    for (int32_t c = EGT_1; c <= CHT_6; ++c) EXPECT_NE(GaugeState(c), kGaugeBuilt) << c;

    G_NVRam.cylGaugeType = 0;
    // The channel is disabled before Show because that is when gauges are built: EGT_3 stays
    // merely placed, while its neighbour EGT_4 is still built.
    G_instLimits[EGT_3].ENABLE = 0;
    G_instValue[EGT_2].sensorValid = 0;
    Show(kPageEms);
    EXPECT_EQ(GaugeState(EGT_3), kGaugePlaced);
    EXPECT_EQ(GaugeState(EGT_4), kGaugeBuilt);
    // A marker text: if drawing touched the disabled channel, the "x" would be overwritten.
    std::strcpy(G_instValue[EGT_3].text, "x");
    Draw();
    EXPECT_STREQ(G_instValue[EGT_3].text, "x");
    EXPECT_STREQ(G_instValue[EGT_2].text, "--");
    EXPECT_TRUE(HasText("--"));
    // An invalid sensor puts the bar at the 0 % position, 23 + 115 = 138, whatever value the
    // channel still holds.
    EXPECT_FLOAT_EQ(BarShift(EGT_2), kStep + kTravel);
    // Stale data differs from a failed sensor: the text becomes empty instead of "--", even for
    // EGT_2, whose sensor is still invalid.
    G_engDataFresh = 0;
    Draw();
    EXPECT_FALSE(HasText("--"));
    EXPECT_STREQ(G_instValue[EGT_2].text, "");
    // ROTAX always shows the graph: two cylinders.
    G_NVRam.cylGaugeType = 1;
    G_engineCfg = {2, 2, 0, EGT_1, EGT_1, CHT_1, CHT_1, 0, ENGINE_ROTAX, 0};
    Show(kPageEms);
    // Show itself writes the setting back to 0, so the choice of style 1 does not survive on this
    // engine type.
    EXPECT_EQ(G_NVRam.cylGaugeType, 0);
    for (int32_t c : {EGT_1, EGT_2, CHT_1, CHT_2}) EXPECT_EQ(GaugeState(c), kGaugeBuilt) << c;
    EXPECT_EQ(GaugeState(EGT_4), kGaugePlaced);
    // Engine types without a graph.
    G_engineCfg = {0, 0, 0, EGT_1, EGT_1, CHT_1, CHT_1, 0, ENGINE_SUBARU, 0};
    // The ROTAX step left cylGaugeType at 0, so the missing graph comes from the engine type and
    // not from style 1.
    Show(kPageEms);
    EXPECT_FALSE(HasText("EGT"));
}

TEST_F(EgtGraph, HottestAndColdestSearches) {
    // Each row lists only the channels that differ from 100. In the rows with equal values the
    // hottest is the first channel and the coldest the second, so the two marks do not fall on the
    // same cylinder.
    struct Case {
        const char* name;
        int32_t type, numEgt, numCht, cylMap;
        std::vector<std::pair<int32_t, int32_t>> values;  // channel, value (others 100)
        int32_t hotEgt, coldEgt, hotCht, coldCht;
    } cases[] = {
        {"all equal", ENGINE_STD_6CYL, 6, 6, 0, {}, EGT_1, EGT_2, CHT_1, CHT_2},
        {"tie keeps the earlier", ENGINE_STD_6CYL, 6, 6, 0, {{EGT_2, 300}, {EGT_4, 300}, {CHT_6, 50}},
         EGT_2, EGT_1, CHT_1, CHT_6},
        {"four cylinders ignore 5 and 6", ENGINE_STD_4CYL, 4, 4, 0,
         {{EGT_5, 900}, {EGT_6, 1}, {CHT_5, 900}, {CHT_6, 1}, {EGT_3, 200}}, EGT_3, EGT_1, CHT_1, CHT_2},
        {"last channel wraps", ENGINE_STD_4CYL, 4, 4, 0, {{EGT_4, 200}, {CHT_4, 200}}, EGT_4, EGT_1, CHT_4, CHT_1},
        {"M14_9EGT", ENGINE_M14_9EGT, 9, 5, 1, {{TIT_2, 900}, {CHT_6, 50}, {CHT_3, 300}, {CHT_1, 40}},
         TIT_2, CHT_6, CHT_3, CHT_1},
        {"M14_9CHT", ENGINE_M14_9CHT, 5, 9, 0, {{EGT_6, 900}, {TIT_1, 10}, {EGT_5, 300}}, EGT_5, EGT_1, EGT_6,
         TIT_1},
        {"SUBARU has no EGT", ENGINE_SUBARU, 0, 0, 0, {{EGT_2, 900}}, EGT_1, EGT_1, CHT_1, CHT_1},
        {"cold engine, all equal", ENGINE_M14_9CHT, 5, 9, 0, {}, EGT_1, EGT_2, CHT_1, CHT_2},
    };
    for (const Case& c : cases) {
        for (int32_t n = EGT_1; n <= CHT_6; ++n) G_instValue[n].value = 100;
        for (const auto& [ch, v] : c.values) G_instValue[ch].value = v;
        // The four result fields go back to the first channels, so no case starts from the result
        // of the one before.
        G_engineCfg = {c.numEgt, c.numCht, 0, EGT_1, EGT_1, CHT_1, CHT_1, 0, c.type, c.cylMap};
        // Each hottest is stored before its coldest is searched, so a search that looks at
        // G_engineCfg finds this case's result there.
        G_engineCfg.hottestEgt = GetHottestEgt();
        G_engineCfg.coldestEgt = GetColdestEgt();
        G_engineCfg.hottestCht = GetHottestCht();
        G_engineCfg.coldestCht = GetColdestCht();
        EXPECT_EQ(G_engineCfg.hottestEgt, c.hotEgt) << c.name;
        EXPECT_EQ(G_engineCfg.coldestEgt, c.coldEgt) << c.name;
        EXPECT_EQ(G_engineCfg.hottestCht, c.hotCht) << c.name;
        EXPECT_EQ(G_engineCfg.coldestCht, c.coldCht) << c.name;
    }
    // The cylinder map: slots and kinds.
    G_engineCfg = {9, 5, 0, EGT_1, EGT_1, CHT_1, CHT_1, 0, ENGINE_M14_9EGT, 1};
    struct Slot {
        int32_t ch, slot, egt;
    } slots[] = {{EGT_1, 0, 1}, {TIT_1, 6, 1}, {CHT_6, 8, 1}, {CHT_1, 0, 0}, {CHT_3, 4, 0}, {CHT_5, 8, 0},
                 {HP, 0, 0},    {OAT, 0, 0}};
    // With nine EGTs the probes fill slots 0 to 8, and CHT_6 carries the ninth. The five CHTs take
    // each second slot, so CHT_3 is in 4 and CHT_5 in 8. Channels that are no cylinder probes give
    // 0 for both questions.
    for (const Slot& s : slots) {
        EXPECT_EQ(CylMapSlot(s.ch), s.slot) << s.ch;
        EXPECT_EQ(CylMapIsEgt(s.ch), s.egt) << s.ch;
    }
    // The mirrored map: now the five EGTs are spread over the even slots, EGT_3 at 2 * 2 = 4, and
    // EGT_6 carries the ninth CHT in slot 8.
    G_engineCfg = {5, 9, 0, EGT_1, EGT_1, CHT_1, CHT_1, 0, ENGINE_M14_9CHT, 0};
    EXPECT_EQ(CylMapSlot(EGT_3), 4);
    EXPECT_EQ(CylMapSlot(EGT_6), 8);
    EXPECT_EQ(CylMapIsEgt(EGT_6), 0);
}

// The nine-cylinder types: bars in slots, HI and LO labels, the marks of the
// hottest and coldest outlined in orange.
TEST_F(EgtGraph, RadialStyleMarksHottestAndColdest) {
    for (int32_t type : {ENGINE_M14_9EGT, ENGINE_M14_9CHT}) {
        const bool nineEgt = type == ENGINE_M14_9EGT;
        G_engineCfg = {nineEgt ? 9 : 5, nineEgt ? 5 : 9, 0, EGT_1, EGT_1, CHT_1, CHT_1, 0, type, nineEgt ? 1 : 0};
        for (int32_t c = EGT_1; c <= CHT_6; ++c) {
            // The same limits go to EGT, TIT and CHT channels, because in these styles a channel
            // may carry the other kind of probe.
            G_instLimits[c] = {16500, 15000, 14000, 500, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
            G_instValue[c] = {8000, 0, 1, 0, {}, 0, {}};
        }
        // In both layouts the coldest is a borrowed channel, CHT_6 as an EGT or TIT_2 as a CHT, so
        // the marks must follow the cylinder map and not the channel names.
        const int32_t hot = nineEgt ? TIT_1 : CHT_2, cold = nineEgt ? CHT_6 : TIT_2;
        G_instValue[hot].value = 9000;
        G_instValue[cold].value = 7000;
        G_engineCfg.hottestEgt = GetHottestEgt();
        G_engineCfg.coldestEgt = GetColdestEgt();
        G_engineCfg.hottestCht = GetHottestCht();
        G_engineCfg.coldestCht = GetColdestCht();
        Show(kPageEms);
        for (int32_t c = EGT_1; c <= CHT_6; ++c) EXPECT_EQ(GaugeState(c), kGaugeBuilt) << c;
        const grl2test::Frame f = Draw();
        EXPECT_TRUE(HasText("HI: 900")) << type;
        EXPECT_TRUE(HasText("LO: 700")) << type;
        for (int32_t c = EGT_1; c <= CHT_6; ++c) {
            // Only the kind with nine probes is checked for outlines; the five probes of the other
            // kind are passed over.
            const bool kind = (CylMapIsEgt(c) != 0) == nineEgt;
            if (!kind) continue;
            const int want = (c == hot || c == cold) ? kColorOrange : kColorBlack;
            EXPECT_EQ(CommandColour(G_instGauge[c].layout[kLbOutlineColor]), want) << type << " " << c;
        }
        // The orange outline on the screen, at the hottest channel's slot.
        const GRL2_RECT& r = G_egtGraphRect;
        const int pitch = static_cast<int>(std::lround((r.x1 - r.x0) / 9.0));
        // The centre of the slot: half a pitch in from the left edge, then one pitch for each slot
        // before it.
        const int x = r.x0 + pitch / 2 + CylMapSlot(hot) * pitch;
        // For nine EGTs a fixed height of 295 + 23 + 57 + 20 = 395 is used, which lies inside the
        // bar at 54 %. For nine CHTs the tick itself is small, so its own shift is used.
        const int y = nineEgt ? kY0 + kStep + kTravel / 2 + 20 : kY0 + static_cast<int>(BarShift(hot));
        int orange = 0;
        // A window of 29 x 7 pixels in which one orange pixel is enough, so the exact outline
        // width is left open.
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -14; dx <= 14; ++dx) orange += Hue(f.At(x + dx, y + dy)) == 'o' ? 1 : 0;
        EXPECT_GT(orange, 0) << type;
    }
}

TEST_F(EgtGraph, LeanPeakDetection) {
    G_egtPeakDetect = 1;
    G_egtPeak = {9999, 0, {}};
    Show(kPageEms);
    EXPECT_EQ(GaugeState(EGT_1), kGaugeBuilt);
    EXPECT_TRUE(HasText("P"));
    EXPECT_TRUE(HasText("K"));
    // Detection runs as part of Draw, so each call is one step in time with its own EGT and fuel
    // flow.
    auto frame = [&](int32_t egtTenths, int32_t flow) {
        G_instValue[EGT_1].value = egtTenths;
        G_instValue[FUEL_FLOW].value = flow;
        Draw();
    };
    frame(14000, 100);
    frame(14500, 100);
    frame(14520, 100);
    // 1443 against the peak of 1452 is a drop of 9 degrees, one short of what counts as a peak.
    frame(14430, 90);
    const EGT_PEAK& p = G_egtPeakCyl[0];
    EXPECT_EQ(p.maxEgt, 1452);
    EXPECT_EQ(p.peaked, 0u);
    EXPECT_EQ(p.dropBelowPeak, 9);
    EXPECT_EQ(G_egtPeak.peakCount, 0);
    // The tenth degree below the maximum makes it a peak. peakSeq holds indexes from 0, so
    // cylinder 1 is entered as 0.
    frame(14420, 90);
    EXPECT_EQ(p.peaked, 1u);
    EXPECT_EQ(p.dropBelowPeak, 10);
    EXPECT_TRUE(HasText(" 10L"));
    EXPECT_EQ(G_egtPeak.peakCount, 1);
    EXPECT_EQ(G_egtPeak.peakSeq[0], 0);
    // The peak value keeps showing 1452 although the EGT is now 1442. Its mark is expected at 88
    // %, from 14520 / 16500.
    EXPECT_TRUE(HasText("1452"));
    // The peak mark stays where the bar stood at the peak.
    EXPECT_FLOAT_EQ(BarShift(EGT_1, kLbPeakMove), kStep + kTravel * (1.0f - 88 / 100.0f));
    // The letter compares the flow now with the flow at the peak, which was 100: 90 gave L, the
    // same flow gives P and 110 gives R.
    frame(14420, 100);
    EXPECT_TRUE(HasText(" 10P"));
    frame(14420, 110);
    EXPECT_TRUE(HasText(" 10R"));

    // Cylinder 3, then cylinder 1: "SEQ:31"; cylinder 3 climbs past its peak:
    // "SEQ:1".
    std::memset(G_egtPeakCyl, 0, sizeof G_egtPeakCyl);
    G_egtPeak = {0, 0, {}};
    auto both = [&](int32_t e1, int32_t e3) {
        G_instValue[EGT_1].value = e1;
        G_instValue[EGT_3].value = e3;
        Draw();
    };
    // Cylinder 3 falls 15 degrees first and cylinder 1 a frame later, so the sequence is in order
    // of peaking and not of number.
    both(14500, 14500);
    both(14500, 14350);
    both(14350, 14350);
    G_pageId = kPageEms;
    G_menuPath = 33;
    auto seqLabel = [] {
        UpdateSoftkeys();
        for (int i = 0; i < kSoftkeyLabels; ++i)
            if (std::strncmp(G_softkeyLabels[i], "SEQ:", 4) == 0) return std::string(G_softkeyLabels[i]);
        return std::string();
    };
    EXPECT_EQ(seqLabel(), "SEQ:31");
    // Cleared first, so that the 1 read afterwards can only come from the Draw inside the next
    // call.
    G_softkeyRefresh = 0;
    // 1460 is above the old peak of 1450, so cylinder 3 has not peaked after all and leaves the
    // sequence.
    both(14350, 14600);
    EXPECT_EQ(G_softkeyRefresh, 1) << "menu 33 refreshes the labels every frame";
    EXPECT_EQ(seqLabel(), "SEQ:1");

    // After a reset the first frame takes every peak from the current EGT.
    std::memset(G_egtPeakCyl, 0, sizeof G_egtPeakCyl);
    G_egtPeak = {0, 0, {}};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(G_egtPeakCyl[i].maxEgt, 0);
    both(14000, 13000);
    EXPECT_EQ(G_egtPeakCyl[0].maxEgt, 1400);
    EXPECT_EQ(G_egtPeakCyl[2].maxEgt, 1300);
    // Cylinder 2 was not set here and takes its peak from the fixture's 8250.
    EXPECT_EQ(G_egtPeakCyl[1].maxEgt, 825);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(G_egtPeakCyl[i].peaked, 0u);

    // Celsius: a 10 degree F drop shows as 6.
    G_instLimits[EGT_1].UNITS = 1;
    G_instValue[FUEL_FLOW].value = 50;
    // 1390 is 10 degrees F below the peak of 1400, and 10 * 5 / 9 = 5.6 rounds to 6. The flow of
    // 50 is below the 110 at the peak, hence the L.
    both(13900, 13000);
    char drop[16];
    EgtDropText(0, drop, sizeof drop);
    EXPECT_STREQ(drop, "  6L");
    // A sensor that drops out is no fall below the peak.
    G_instValue[EGT_3].sensorValid = 0;
    // The value 0 would be 1300 degrees below the peak if the invalid sensor were not taken into
    // account.
    both(13900, 0);
    EXPECT_EQ(G_egtPeakCyl[2].peaked, 0u);
    EXPECT_TRUE(HasText("---"));
}

// Limits and values at the ends of the range in every graph style, in both
// units: scales, percentages, peaks and drops stay defined (the sanitizer
// build stops on an overflow), texts within their field.
TEST_F(EgtGraph, StylesAtTheEndsOfTheRange) {
    struct Style {
        int32_t type, numEgt, numCht, cylMap, peak;
    } styles[] = {
        {ENGINE_STD_6CYL, 6, 6, 0, 0},
        {ENGINE_STD_6CYL, 6, 6, 0, 1},
        {ENGINE_M14_9EGT, 9, 5, 1, 0},
        {ENGINE_M14_9CHT, 5, 9, 0, 0},
    };
    // Besides the plain extremes there are inverted limits and limits that are equal, where the
    // span of the scale is zero.
    struct Case {
        int32_t max, min, value;
    } cases[] = {
        {INT32_MAX, INT32_MIN, INT32_MAX}, {INT32_MAX, INT32_MIN, INT32_MIN}, {INT32_MIN, INT32_MAX, 0},
        {INT32_MIN, INT32_MIN, INT32_MAX}, {0, 0, INT32_MIN},
    };
    for (const Style& st : styles) {
        for (int32_t units : {0, 1}) {
            G_engineCfg = {st.numEgt, st.numCht, 0, EGT_1, EGT_2, CHT_1, CHT_2, 0, st.type, st.cylMap};
            G_egtPeakDetect = st.peak;
            // Peaks are cleared for each style and unit but not between cases, so a case also
            // meets the peaks its predecessor left.
            G_egtPeak = {};
            for (EGT_PEAK& p : G_egtPeakCyl) p = EGT_PEAK{};
            for (const Case& c : cases) {
                for (int32_t n = EGT_1; n <= CHT_6; ++n) {
                    G_instLimits[n] = {c.max, c.max, c.max, c.min, c.min, 0, 0, 0, 0, 0, 1, 0, 0, 0};
                    G_instLimits[n].UNITS = units;
                    G_instValue[n] = {c.value, 0, 1, 0, {}, 0, {}};
                }
                Show(kPageEms);
                // The second frame runs on the state the first one left, such as freshly taken
                // peaks.
                for (int frame = 0; frame < 2; ++frame) {
                    Draw();
                    for (int32_t n = EGT_1; n <= CHT_6; ++n) {
                        EXPECT_LE(std::strlen(G_instValue[n].text), 7u) << st.type << " " << n;
                        EXPECT_GE(+G_instValue[n].percent, 0) << st.type << " " << n;
                        EXPECT_LE(+G_instValue[n].percent, 100) << st.type << " " << n;
                    }
                }
                // Flip the value: a peak at one end, the drop to the other.
                for (int32_t n = EGT_1; n <= CHT_6; ++n) G_instValue[n].value = c.value == INT32_MIN ? INT32_MAX : INT32_MIN;
                Draw();
                for (int i = 0; i < kEgtPeakCyls; ++i) EXPECT_GE(G_egtPeakCyl[i].dropBelowPeak, 0) << i;
            }
        }
    }
}

}  // namespace
