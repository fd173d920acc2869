// The VP-X set-up pages against the controller's emulator core: the menu's two
// columns and the controller type, the steps of the edited values, the name
// editing, the saves and their acknowledgements, the refusal while offline,
// the jogs of a held key and the EFIS data of the menu; hostile numbers in the
// mirror; one frame rendered by Mesa.
#include <GLES2/gl2.h>
#include <sys/stat.h>

#include <climits>
#include <cmath>
#include <functional>
#include <optional>

#include "grl2/backend.h"
#include "grl2/lists.h"
#include "panel/buttons.h"
#include "records/setup_mode.h"
#include "tests/grl2/grl2_test_util.h"
#include "tests/vpx/vpx_fixture.h"
#include "tools/vpx_box/vpx_box_model.h"
#include "ui/knobs.h"
#include "ui/softkeys.h"
#include "vpx_pages/vpx_setup_pages.h"

using namespace vpxtest;

namespace {

// The area handed to the menu page: its left edge, its top and its bottom.
constexpr int32_t kX = 260, kY = 41, kBottom = 459;
constexpr uint32_t kSecond = 32768;
// Key events: 1 to 5 are the softkeys in label order, and 6 is the push of the knob, whose text is
// label 6.
constexpr int32_t kReturn = 1, kNext = 2, kPrev = 3, kFourth = 4, kSave = 5, kPush = 6;

// Runs the set-up pages one pass at a time and reads back what they drew. Frames the display sends
// are caught by the base fixture, and Pump carries them to the emulator and its answers back to
// the parser, so a test decides when the controller replies.
class VpxSetupTest : public VpxTest {
protected:
    void SetUp() override {
        VpxTest::SetUp();
        testsupport::InitGraphicsOnce();
        // Saving the controller type writes a file into this directory.
        mkdir(root_.Path("cfg").c_str(), 0755);
        ResetVpxCfgPagesState();
        ResetKnobState();
        ResetButtonState();
        G_keyEvent = 0;
        G_calPage = 55;
        Pass();  // the menu's entry starts the link
        // Set after the pass, because starting the link puts hwVersion back to 0.
        Online();
    }
    void TearDown() override {
        ResetButtonState();
        G_keyEvent = 0;
        G_calPage = 0;
        VpxTest::TearDown();
    }
    // The controller answers: what the display sent goes to the emulator, its
    // clock moves on and what it sends comes back through the parser.
    void Pump(double seconds = 0.0) {
        // seen_ counts the frames already handed over, so each goes to the emulator once. A test
        // that clears Sent() and pumps afterwards must set seen_ to 0 as well, or new frames would
        // be skipped.
        const std::vector<Bytes> frames = SentFrames();
        for (; seen_ < frames.size(); ++seen_) box_.Receive(frames[seen_].data(), frames[seen_].size());
        box_.Step(seconds);
        const std::vector<uint8_t> out = box_.TakeOutput();
        // Nine bytes is the shortest frame: eight of header, no payload and the check byte.
        for (size_t i = 0; i + 9 <= out.size();) {
            // Not at a frame start: move on one byte until the two header bytes match.
            if (out[i] != 0xE7 || out[i + 1] != 0x7E) {
                ++i;
                continue;
            }
            const size_t n = out[i + 7] + 9u;
            // An incomplete frame at the end is not parsed.
            if (i + n > out.size()) break;
            Receive(Bytes(out.begin() + static_cast<std::ptrdiff_t>(i), out.begin() + static_cast<std::ptrdiff_t>(i + n)));
            i += n;
        }
    }
    // Writes the mirror directly, as a plain VP-X that has answered, so that tests need not wait
    // for real frames.
    static void Online() {
        G_Vpx.online = 1;
        G_Vpx.hwVersion = 1;
    }
    // One pass of the set-up loop over the VP-X menu.
    void Pass() {
        // The lists are emptied first, so Screen and Find see the texts of the last pass and
        // nothing older.
        for (GRL2_DRAW_LIST* d : {&G_drawList, &G_drawList2}) GRL2_ClearDrawList(d);
        GRL2_ClearFontList(&G_fontList);
        GRL2_SetCurFontList(&G_fontList);
        VPX_ConfigMenuPage(kX, kY, 0, kBottom);
    }
    // The page must consume the event: one left standing would act again on the next pass.
    void Key(int32_t event) {
        G_keyEvent = event;
        Pass();
        EXPECT_EQ(G_keyEvent, 0);
    }
    // As with keys, the detents must be used up within the pass.
    void Turn(int32_t detents) {
        G_knobRight.detents = detents;
        Pass();
        EXPECT_EQ(G_knobRight.detents, 0);
    }
    // Opens a page from the list: NEXT until item 1 is selected, then on to
    // the item.
    void Open(int32_t item) {
        // The menu has 34 items and NEXT wraps, so 40 tries are enough from any start. The mark
        // stands at height kY on item 1 alone, as the second column begins 112 lower.
        for (int i = 0; i < 40; ++i) {
            Pass();
            const auto mark = Find("*");
            if (mark && std::fabs(mark->top - kY) < 0.5f) break;
            Key(kNext);
        }
        for (int i = 1; i < item; ++i) Key(kNext);
        Key(kFourth);
        // The first pass draws the opened page, the emulator then answers what was sent, and the
        // second pass shows those answers.
        Pass();
        Pump();
        Pass();
    }
    // Every text of the last pass, joined by blanks, runs of blanks as one.
    static std::string Squeeze(const std::string& text) {
        std::string out;
        for (char c : text)
            if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
        return out;
    }
    static std::string Screen() {
        std::string all;
        for (const grl2test::DrawnText& t : grl2test::ReadTexts(G_fontList)) all += t.text + " ";
        return Squeeze(all);
    }
    // Searches the joined text, so a phrase drawn in several pieces is found; Find below needs it
    // within one drawn text.
    static bool Has(const std::string& text) { return Screen().find(Squeeze(text)) != std::string::npos; }
    // The first text drawn that contains what.
    static std::optional<grl2test::DrawnText> Find(const std::string& what) {
        for (const grl2test::DrawnText& t : grl2test::ReadTexts(G_fontList))
            if (t.text.find(what) != std::string::npos) return t;
        return std::nullopt;
    }
    // The length is capped at 16, so a label that fills its cell without an end byte is still read
    // within bounds.
    static std::string Label(int n) { return std::string(G_softkeyLabels[n], strnlen(G_softkeyLabels[n], 16)); }
    static bool Shown(const std::string& text) {
        for (const MSG_ENTRY& m : G_msgRing)
            if (m.inUse && text == m.text) return true;
        return false;
    }

    vpxbox::Model box_;
    // Index of the first frame in Sent() that the emulator has not had yet.
    size_t seen_ = 0;
};

TEST_F(VpxSetupTest, TheListFillsTwoColumnsAndTheMarkFollowsTheSelection) {
    Pass();
    const auto last = Find("25.");
    ASSERT_TRUE(last);
    EXPECT_NEAR(last->left, kX, 1.0f);
    // Item 25 closes the left column and must leave 32 pixels above the bottom edge.
    EXPECT_LE(last->top + 32.0f, kBottom);
    const auto second = Find("26.");
    ASSERT_TRUE(second);
    EXPECT_NEAR(second->left, kX + 180, 1.0f);
    EXPECT_NEAR(second->top, kY + 112, 1.0f);
    const auto pitch = Find("34.");
    ASSERT_TRUE(pitch);
    // Items 26 to 34 fill the right column in rows 16 high, so 34 is eight rows below 26.
    EXPECT_NEAR(pitch->top, kY + 112 + 8 * 16, 1.0f);

    // PREV on item 1 wraps to 34, and eight more reach 26.
    for (int i = 0; i < 9; ++i) Key(kPrev);  // 1 -> 34 -> ... -> 26
    const auto mark = Find("*");
    ASSERT_TRUE(mark);
    EXPECT_NEAR(mark->right, kX + 180 - 7, 3.0f);
    EXPECT_NEAR(mark->top, kY + 112, 1.0f);

    // Item 8 names its output, or UNUSED while it is not enabled.
    EXPECT_TRUE(Has("8. 5A-1 - UNUSED")) << Screen();
}

// Item 1 and its type name are set in the list's size, as the items below
// them are: a text's drawn width over its width at size 1 is its size.
TEST_F(VpxSetupTest, ItemOneHasTheSizeOfTheList) {
    Pass();
    const auto size = [](const std::string& what) {
        const auto t = Find(what);
        EXPECT_TRUE(t) << what;
        // A missing text has already failed above; 0 merely lets the lambda return.
        if (!t) return 0.0f;
        return (t->right - t->left) / GRL2_TextWidth(&G_font, t->text.c_str(), static_cast<int>(t->text.size()), 1.0f);
    };
    const float list = size("2. SYSTEM");
    // Rules out that the comparisons below pass because each size is 0.
    EXPECT_GT(list, 0.0f);
    EXPECT_NEAR(size("1. VP-X ENABLE/TYPE"), list, 0.01f);
    EXPECT_NEAR(size("8. 5A-1 - UNUSED"), list, 0.01f);
}

TEST_F(VpxSetupTest, TheKnobChoosesTheTypeAndSaveWritesIt) {
    G_modules[MOD_VPX].hwMode = 0;
    // The controller reports type 2, and the knob offers that type instead of the plain one.
    G_Vpx.hwVersion = 2;
    Turn(1);
    EXPECT_EQ(G_modules[MOD_VPX].hwMode, 2);
    EXPECT_TRUE(Has("VP-X PRO")) << Screen();
    EXPECT_FALSE(Find("2.")) << "only a plain VP-X lists its pages";
    // Three detents at once still make one change, from the type back to 0.
    Turn(3);
    EXPECT_EQ(G_modules[MOD_VPX].hwMode, 0);
    EXPECT_TRUE(Find("OFFLINE"));
    Key(kSave);
    EXPECT_NE(testsupport::ReadFile(root_.Path("cfg/SYSTEM.QXD")).find("VPX_INSTALLED"), std::string::npos);
    // Offline the choice is a plain VP-X.
    G_Vpx.online = 0;
    Turn(-1);
    EXPECT_EQ(G_modules[MOD_VPX].hwMode, 1);
    EXPECT_EQ(Label(1), "RETURN");
    EXPECT_EQ(Label(4), "");
    EXPECT_EQ(Label(5), "SAVE");
}

// The menu sets RETURN NEXT PREV, an empty fourth key and SAVE with item 1
// selected; with another item it leaves the labels as they are, and the
// fourth key opens that item's page all the same.
TEST_F(VpxSetupTest, TheMenuSetsItsSoftkeysOnItemOneOnly) {
    Pass();
    const char* const item1[] = {"RETURN", "NEXT", "PREV", "", "SAVE"};
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(Label(n), item1[n - 1]) << n;
    // Marker labels: any the menu wrote again would no longer read OLD.
    for (int n = 1; n <= 5; ++n) SetSoftkeyLabel(n, "OLD");
    Key(kNext);  // item 2
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(Label(n), "OLD") << n;
    Key(kSave);  // nothing to save on item 2
    EXPECT_FALSE(testsupport::Exists(root_.Path("cfg/SYSTEM.QXD")));
    Key(kFourth);
    EXPECT_EQ(G_vpxCfgPage, kVpxDevSystem);
    Key(kReturn);
    Pass();
    // -1 stands for the menu itself, with no page open.
    EXPECT_EQ(G_vpxCfgPage, -1);
    Key(kPrev);  // item 1 again
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(Label(n), item1[n - 1]) << n;
}

// One knob turn on an item of a page and the value it leaves.
struct StepCase {
    const char* what;
    int32_t item;       // menu item that opens the page
    int32_t pageItem;   // item on the page
    std::function<void()> set;
    int32_t detents;
    std::function<int32_t()> get;
    int32_t want;
};

TEST_F(VpxSetupTest, KnobStepsFollowEachItemsRule) {
    auto& v = G_Vpx;
    // The set values stand at the edges. The alternator goes from 25 to 27, from 28 to 255 (none)
    // and from there to 4. Some values wrap, as the speed does from 0 down to 200, while others
    // stop, like the breaker at 10. Two detents leave a one-step item at 5 and three move it to 6.
    // Output 5 is menu item 9, hence 5 + 4.
    const StepCase cases[] = {
        {"alternator skips 26", 2, 1, [&] { v.systemCfg.fieldBak = 25; }, 1, [&] { return int32_t{v.systemCfg.fieldBak}; }, 27},
        {"alternator up from 28", 2, 1, [&] { v.systemCfg.fieldBak = 28; }, 1, [&] { return int32_t{v.systemCfg.fieldBak}; }, 255},
        {"alternator up from none", 2, 1, [&] { v.systemCfg.fieldBak = 255; }, 1, [&] { return int32_t{v.systemCfg.fieldBak}; }, 4},
        {"alternator down from 4", 2, 1, [&] { v.systemCfg.fieldBak = 4; }, -1, [&] { return int32_t{v.systemCfg.fieldBak}; }, 255},
        {"overvoltage toggles once", 2, 0, [&] { v.systemCfg.overVoltSel = 7; }, 4, [&] { return int32_t{v.systemCfg.overVoltSel}; }, 0},
        {"lamp stays at 4", 3, 1, [&] { v.wigwagCfg.dev1 = 4; }, -1, [&] { return int32_t{v.wigwagCfg.dev1}; }, 4},
        {"lamp 28 to none", 3, 1, [&] { v.wigwagCfg.dev1 = 28; }, 1, [&] { return int32_t{v.wigwagCfg.dev1}; }, 255},
        {"lamp none to 4", 3, 2, [&] { v.wigwagCfg.dev2 = 255; }, 1, [&] { return int32_t{v.wigwagCfg.dev2}; }, 4},
        {"warm-up wraps then clamps", 3, 3, [&] { v.wigwagCfg.warmup = 60; }, 1, [&] { return int32_t{v.wigwagCfg.warmup}; }, 5},
        {"speed wraps", 3, 4, [&] { v.wigwagCfg.speed = 0; }, -1, [&] { return int32_t{v.wigwagCfg.speed}; }, 200},
        {"count 2 on a one-step item", 4, 2, [&] { v.flapCfg.breaker = 5; }, 2, [&] { return int32_t{v.flapCfg.breaker}; }, 5},
        {"count 3 on a one-step item", 4, 2, [&] { v.flapCfg.breaker = 5; }, 3, [&] { return int32_t{v.flapCfg.breaker}; }, 6},
        {"breaker stops at 10", 4, 2, [&] { v.flapCfg.breaker = 10; }, 1, [&] { return int32_t{v.flapCfg.breaker}; }, 10},
        {"max speed 500 to 0", 4, 10, [&] { v.flapCfg.maxSpeed = 500; }, 1, [&] { return int32_t{v.flapCfg.maxSpeed}; }, 0},
        {"overtravel wraps", 4, 11, [&] { v.flapCfg.endpointDuration = 0; }, -1, [&] { return int32_t{v.flapCfg.endpointDuration}; }, 30},
        {"control type toggles", 4, 3, [&] { v.flapCfg.flags = 0; }, 2, [&] { return int32_t{v.flapCfg.flags}; }, 0x80},
        {"reduced power stops at 90", 34, 6, [&] { v.pitchCfg.lowPower = 88; }, 7, [&] { return int32_t{v.pitchCfg.lowPower}; }, 90},
        {"reduced power stops at 40", 34, 6, [&] { v.pitchCfg.lowPower = 42; }, -9, [&] { return int32_t{v.pitchCfg.lowPower}; }, 40},
        {"reduced speed stops at 300", 34, 7, [&] { v.pitchCfg.lowPowerSpeed = 299; }, 5, [&] { return int32_t{v.pitchCfg.lowPowerSpeed}; }, 300},
        {"roll left position wraps", 33, 3, [&] { v.rollCfg.up = 255; }, 1, [&] { return int32_t{v.rollCfg.up}; }, 0},
        {"pin breaker in its range", 5 + 4, 1, [&] { v.dev[5].breakerAmps = 5; }, 1, [&] { return v.dev[5].breakerAmps; }, 5},
        {"switch wraps 11 to 0", 5 + 4, 2, [&] { v.dev[5].switchId = 11; }, 1, [&] { return v.dev[5].switchId; }, 0},
        {"switch 13 counts as 1", 5 + 4, 2, [&] { v.dev[5].switchId = 13; }, -1, [&] { return v.dev[5].switchId; }, 0},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts again from a fresh menu, so a selection left by the one before cannot
        // shift its NEXT count.
        ResetVpxCfgPagesState();
        Pass();
        Online();
        Open(c.item);
        // The value is set after opening, because the answers pumped in by Open could overwrite
        // it.
        c.set();
        // A page opens on its item 0, so pageItem presses reach the item.
        for (int i = 0; i < c.pageItem; ++i) Key(kNext);
        Turn(c.detents);
        EXPECT_EQ(c.get(), c.want);
        Key(kReturn);
        EXPECT_EQ(G_vpxCfgPage, -1);
    }
}

TEST_F(VpxSetupTest, TheValuesShowAsTheirTexts) {
    Open(3);
    // Lamp 1 is output 4, shown with its name and label, and lamp 2 is 255, shown as NONE.
    G_Vpx.wigwagCfg = {4, 255, 10, 80};
    std::strcpy(G_Vpx.dev[4].name, "STROBE");
    Pass();
    EXPECT_TRUE(Has("STROBE (5A-1)")) << Screen();
    EXPECT_TRUE(Find("NONE"));
    Key(kReturn);
    Pass();
    Open(4);
    // The duration is kept in tenths, so 25 is drawn as 2.5.
    G_Vpx.flapCfg.endpointDuration = 25;
    G_Vpx.motorState[kVpxMotorFlap] = 7;
    // 0xA0 sets both the enable and the fault bit of the flap motor.
    G_Vpx.motorState[0] = 0xA0;
    Pass();
    EXPECT_TRUE(Has("FLAP POSITION: 007")) << Screen();
    EXPECT_TRUE(Has("Enable:1, Fault:1")) << Screen();
    EXPECT_TRUE(Find("2.5")) << Screen();
}

TEST_F(VpxSetupTest, DeletingAtTheCursorCutsOneLetterOfTheName) {
    Open(9);  // output 5
    std::strcpy(G_Vpx.dev[5].name, "LANDING LT");
    EXPECT_EQ(Label(4), "DELETE");
    // The cursor starts on letter 0, so three pushes put it on the D.
    for (int i = 0; i < 3; ++i) Key(kPush);
    Key(kFourth);
    EXPECT_STREQ(G_Vpx.dev[5].name, "LANING LT");
    // The knob changes the letter under the cursor; pushing past the end
    // grows the name by a blank.
    Turn(1);
    EXPECT_STREQ(G_Vpx.dev[5].name, "LANJNG LT");
    // Six pushes lead from cell 3 to cell 9, the end of the nine-letter name, where the blank is
    // added.
    for (int i = 0; i < 6; ++i) Key(kPush);
    EXPECT_STREQ(G_Vpx.dev[5].name, "LANJNG LT ");
    for (int i = 0; i < 2; ++i) Key(kPush);  // 11 cells: from 10 back to 0
    Turn(-1);
    EXPECT_EQ(G_Vpx.dev[5].name[0], 'K');
}

TEST_F(VpxSetupTest, SaveOfTheAlternatorPinSendsBreakerSwitchAndFaultOnly) {
    // Makes output 10 the alternator's pin, which shortens its page to three items.
    G_Vpx.systemCfg.fieldBak = 10;
    Open(14);  // output 10
    G_Vpx.dev[10].breakerAmps = 4;
    G_Vpx.dev[10].switchId = 3;
    G_Vpx.dev[10].fault = 1;
    for (int i = 0; i < 3; ++i) Key(kNext);
    EXPECT_FALSE(Find("4. Current")) << "three items";
    Sent().clear();
    // Goes with the clear above, so that Pump starts at the first frame of the save.
    seen_ = 0;
    Key(kSave);
    const std::vector<Bytes> frames = SentFrames();
    ASSERT_GE(frames.size(), 3u);
    // The new values go out in one frame as pin, breaker, switch and fault; the counts below allow
    // one spec query and one 14/00 frame besides.
    EXPECT_EQ(frames[0], Frame(0x11, 0, 10, {10, 4, 3, 1}));
    EXPECT_EQ(CountSent(0x11, 0), 1u);
    EXPECT_EQ(CountSent(0x11, 5), 1u);
    EXPECT_EQ(CountSent(0x14, 0), 1u);
    // The emulator takes the values over and acknowledges them, and the next pass shows the
    // result.
    Pump();
    EXPECT_EQ(box_.Out(10).breaker, 4);
    EXPECT_EQ(box_.Out(10).switchId, 3);
    Pass();
    EXPECT_TRUE(Find("SAVE COMPLETE")) << Screen();
}

TEST_F(VpxSetupTest, ARejectedSaveShowsItsErrorForTenSeconds) {
    Open(9);  // output 5: 1..5 A
    // Written past the knob's limits straight into the mirror, so the refusal comes from the
    // emulator and not from the page.
    G_Vpx.dev[5].breakerAmps = 12;
    Key(kSave);
    Pump();
    Pass();
    EXPECT_TRUE(Has("SAVE ERROR: INVALID BREAKER VAL")) << Screen();
    TickAdvanceManual(9 * kSecond);
    Pass();
    EXPECT_TRUE(Find("INVALID"));
    // One tick beyond 10 s in total, where the whole line must be gone.
    TickAdvanceManual(kSecond + 1);
    Pass();
    EXPECT_FALSE(Find("INVALID"));
    EXPECT_FALSE(Find("SAVE"));
}

TEST_F(VpxSetupTest, OfflineSavesAndStartsAreRefused) {
    // One item for each kind of page: system, wig-wag, flaps, an output, roll trim and pitch trim.
    for (int32_t item : {2, 3, 4, 9, 33, 34}) {
        SCOPED_TRACE(item);
        ResetVpxCfgPagesState();
        Pass();
        Open(item);
        G_Vpx.online = 0;
        ResetMessageState();
        Sent().clear();
        Key(kSave);
        EXPECT_TRUE(Shown("VP-X OFFLINE, OPERATION NOT PERMITTED"));
        // The refusal comes before anything is sent, so not even a query goes out.
        EXPECT_TRUE(Sent().empty());
        Key(kReturn);
    }
    Open(2);
    G_Vpx.online = 0;
    // Leads to the first of the two rows that offer START; the loop's NEXT leads to the second.
    for (int i = 0; i < 2; ++i) Key(kNext);
    for (int start = 0; start < 2; ++start) {
        EXPECT_EQ(Label(4), "START");
        ResetMessageState();
        Sent().clear();
        Key(kFourth);
        EXPECT_TRUE(Shown("VP-X OFFLINE, OPERATION NOT PERMITTED"));
        EXPECT_TRUE(Sent().empty());
        EXPECT_EQ(G_vpxCfgPage, 253);
        Key(kNext);
    }
    // Online, "4. Update Software" opens the software load page.
    Online();
    // The loop's last NEXT went past the second START row, so PREV returns to it.
    Key(kPrev);
    Key(kFourth);
    EXPECT_EQ(G_vpxCfgPage, 256);
}

TEST_F(VpxSetupTest, AHeldKeyJogsTheFlapsEveryFifthOfASecond) {
    Open(4);
    // Leaves the name, where the fourth key deletes a letter, for a jog item, where it sets the
    // direction.
    Key(kNext);
    EXPECT_EQ(Label(4), "MOVE_UP");
    EXPECT_EQ(Label(6), "<MOVE UP>");
    const uint8_t start = box_.FlapPosition();
    Sent().clear();
    seen_ = 0;
    // Key 10 is both an event and a held button: the event starts the jog and the button state
    // keeps it repeating.
    G_buttonState[10].pressed = 1;
    Key(10);
    EXPECT_EQ(Label(6), "<STOP DN>");
    // 40 passes of 819 ticks are 32760, and the emulator's clock is moved by the same 25 ms per
    // pass.
    for (int i = 0; i < 40; ++i) {  // 1 s in passes of 25 ms
        TickAdvanceManual(819);
        Pass();
        Pump(0.025);
    }
    const size_t jogs = CountSent(0x13, 2);
    EXPECT_GE(jogs, 5u);
    EXPECT_LE(jogs, 6u);
    for (const Bytes& f : SentFrames()) {
        if (f[2] == 0x13) {
            EXPECT_EQ(f, Frame(0x13, 2, 0, {1, 1}));
        }
    }
    // The frames really move the emulated motor, and direction 1 raises the position.
    EXPECT_GT(box_.FlapPosition(), start);
    G_buttonState[10].pressed = 0;
    // Half a second holds at least two repeat intervals, so a jog still alive would add frames.
    for (int i = 0; i < 20; ++i) {
        TickAdvanceManual(819);
        Pass();
    }
    EXPECT_EQ(CountSent(0x13, 2), jogs);
    EXPECT_EQ(G_Vpx.flapJog.active, 0);
    // The fourth key turns the direction; the knob push jogs that way.
    Key(kFourth);
    EXPECT_EQ(Label(4), "MOVE_UP");
    Key(kPush);
    EXPECT_EQ(CountSent(0x13, 2), jogs + 1);
}

// The set-up loop runs the system task after the page, and with it the
// link's jog repeat: a held knob push (or arrow key) on a jog item keeps the
// motor moving with a frame about every 0.2 s; released, the frames stop.
TEST_F(VpxSetupTest, AHeldJogRepeatsWithTheSystemTaskRunning) {
    // event is what the page receives and held is the button that stays down; for the knob push
    // these are different numbers, for key 10 the same.
    struct Case {
        const char* what;
        int32_t item, event, held;
        uint8_t minor;
        Bytes frame;
        const VPX_JOG* jog;
    };
    // A flap frame carries 1 and the direction. A trim frame has slot 29 (roll) or 30 (pitch) as
    // its destination and carries the axis, 1 and the direction.
    const Case cases[] = {
        {"flaps, knob push", 4, kPush, kKeyKnob0Push, 2, Frame(0x13, 2, 0, {1, 0}), &G_Vpx.flapJog},
        {"roll trim, knob push", 33, kPush, kKeyKnob0Push, 1, Frame(0x13, 1, 29, {1, 1, 0}), &G_Vpx.rollJog},
        {"pitch trim, knob push", 34, kPush, kKeyKnob0Push, 1, Frame(0x13, 1, 30, {0, 1, 0}), &G_Vpx.pitchJog},
        {"flaps, key 10", 4, 10, 10, 2, Frame(0x13, 2, 0, {1, 1}), &G_Vpx.flapJog},
    };
    // 1080 ticks are about 33 ms, so the 31 passes below make 33480 ticks, a little over 1 s.
    constexpr uint32_t kSetupPass = 1080;
    // The page and the link both look after the jog at the same clock time. The bounds of 5 and 6
    // show that they neither send it twice nor stop each other's.
    auto setupPass = [this] {
        TickAdvanceManual(kSetupPass);
        Pass();
        VPX_RepeatJogs();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetVpxCfgPagesState();
        ResetButtonState();
        Pass();
        Open(c.item);
        Key(kNext);  // off the name, onto a jog item
        Sent().clear();
        G_buttonState[c.held].pressed = 1;
        Key(c.event);
        VPX_RepeatJogs();
        for (int i = 0; i < 31; ++i) setupPass();  // about 1 s
        const size_t jogs = CountSent(0x13, c.minor);
        EXPECT_GE(jogs, 5u);
        EXPECT_LE(jogs, 6u);
        for (const Bytes& f : SentFrames()) {
            if (f[2] == 0x13) {
                EXPECT_EQ(f, c.frame);
            }
        }
        G_buttonState[c.held].pressed = 0;
        // About half a second after the release, time enough for two more repeats.
        for (int i = 0; i < 15; ++i) setupPass();
        EXPECT_EQ(CountSent(0x13, c.minor), jogs) << "released: no more frames";
        EXPECT_EQ(c.jog->active, 0);
        EXPECT_EQ(c.jog->byPush, 0);
        Key(kReturn);
    }
}

TEST_F(VpxSetupTest, TheTrimsJogByTheirOwnKeys) {
    struct Case {
        int32_t item, key;
        uint8_t dest, axis, direction;
        const char* knob;
    };
    // Pitch uses keys 10 and 11, roll keys 8 and 9; the lower key of each pair sends direction 0.
    const Case cases[] = {{34, 10, 30, 0, 0, "<STOP DN>"}, {34, 11, 30, 0, 1, "<STOP UP>"},
                          {33, 8, 29, 1, 0, "<STOP RHT>"}, {33, 9, 29, 1, 1, "<STOP LFT>"}};
    for (const Case& c : cases) {
        ResetVpxCfgPagesState();
        Pass();
        Open(c.item);
        Sent().clear();
        // The event comes without a held button, so exactly one frame goes out. It also works from
        // the page's first item, before a jog item is selected.
        Key(c.key);
        ASSERT_EQ(SentFrames().size(), 1u);
        EXPECT_EQ(SentFrames()[0], Frame(0x13, 1, c.dest, {c.axis, 1, c.direction}));
        Key(kNext);
        EXPECT_EQ(Label(6), c.knob);
        TickAdvanceManual(kSecond);
        Pass();
        EXPECT_EQ(CountSent(0x13, 1), 1u) << "released: no repeat";
        Key(kReturn);
    }
}

TEST_F(VpxSetupTest, TheMenuSendsFiveEfisMessagesEveryQuarterSecond) {
    Sent().clear();
    // Ten passes are 8190 ticks, two short of a quarter second (8192), so a batch may slip to the
    // eleventh. Three or four batches of five fit in, which gives 15 to 20.
    for (int i = 0; i < 40; ++i) {  // 1 s
        TickAdvanceManual(819);
        Pass();
    }
    EXPECT_GE(CountSent(0x15, 0), 15u);
    EXPECT_LE(CountSent(0x15, 0), 20u);
    // Leaving restarts the link at the next visit.
    Key(kReturn);
    EXPECT_EQ(G_calPage, 0);
    Sent().clear();
    G_calPage = 55;
    Pass();
    EXPECT_GE(CountSent(0x10, 1), 1u);
}

// Puts extreme numbers into the type, the slots, the configurations and the page number, then
// works keys and knob over them. Besides running through, each key and turn must still be
// consumed, which Key and Turn check.
TEST_F(VpxSetupTest, HostileNumbersStayInRange) {
    for (int32_t n : {INT32_MIN, INT32_MIN + 1, -13, -1, 12, 13, 255, INT32_MAX}) {
        SCOPED_TRACE(n);
        ResetVpxCfgPagesState();
        G_modules[MOD_VPX].hwMode = n;
        Pass();
        Online();
        G_modules[MOD_VPX].hwMode = n;
        Key(kNext);
        Key(kFourth);
        Pass();
        // A valid type again, so that the pages below are tried with the hostile numbers in the
        // mirror alone.
        G_modules[MOD_VPX].hwMode = 1;
        Pass();
        for (int slot = 1; slot <= 28; ++slot) {
            G_Vpx.dev[slot].switchId = n;
            G_Vpx.dev[slot].breakerAmps = n;
            G_Vpx.dev[slot].enable = n;
            G_Vpx.dev[slot].fault = n;
        }
        // The casts keep the low byte, so -1 and 255 both give 255, and the shifted value gives
        // lamp 2 a different number.
        G_Vpx.wigwagCfg = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n), 0};
        G_Vpx.systemCfg = {static_cast<uint8_t>(n), static_cast<uint8_t>(n)};
        G_Vpx.flapJog.direction = static_cast<uint8_t>(n);
        G_Vpx.flapJog.active = static_cast<uint8_t>(n);
        // System and wig-wag, the flaps as 0, a choice of outputs up to 28, then roll and pitch
        // trim.
        for (int32_t page : {253, 254, 0, 1, 2, 5, 10, 28, 29, 30}) {
            G_vpxCfgPage = page;
            for (int32_t k : {kFourth, kNext, kPush, kFourth, kNext, kNext, kPrev, 10, 8}) {
                Key(k);
                Turn(n == INT32_MIN ? -100 : 7);
                Turn(-3);
            }
            Key(kReturn);
        }
        G_vpxCfgPage = 1;
        for (int i = 0; i < 6; ++i) {
            // The remainder keeps the turn within 999 detents either way.
            Turn(n % 1000);
            Key(kNext);
        }
        Key(kReturn);
        // Last, the page number itself is hostile, and a single pass has to cope with it.
        G_vpxCfgPage = n;
        Pass();
        G_vpxCfgPage = -1;
    }
}

TEST_F(VpxSetupTest, ThePinPageDrawsItsSelectedValueBoxed) {
    Open(9);
    // Selects the breaker row, whose value should then be boxed.
    Key(kNext);
    grl2test::Frame f;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    Pass();
    // Both lists are pushed before they are rendered, shapes first and texts second, so that the
    // texts lie on top of the box.
    GRL2_PushDrawList(&G_drawList);
    GRL2_PushFontList(&G_fontList);
    GRL2_RenderDrawList(&G_drawList);
    GRL2_RenderFontList(&G_fontList);
    ASSERT_TRUE(f.Read());
    const auto breaker = Find("Circuit");
    const auto sw = Find("Switch");
    ASSERT_TRUE(breaker);
    ASSERT_TRUE(sw);
    // The selected value sits in a (dimmed) yellow box; the next row has none.
    auto boxed = [&f](float top) {
        int n = 0;
        for (int x = 540; x < 640; ++x) {
            for (int dy = 2; dy < 14; ++dy) {
                const grl2test::Rgb c = f.At(x, static_cast<int>(top) + dy);
                if (c[0] > 60 && c[1] > 60 && c[2] < 60) ++n;
            }
        }
        return n;
    };
    EXPECT_GT(boxed(breaker->top), 40);
    EXPECT_EQ(boxed(sw->top), 0);
    // A point away from the rows must keep the clear colour.
    EXPECT_TRUE(grl2test::Near(f.At(400, 440), grl2test::kBlack));
}

}  // namespace
