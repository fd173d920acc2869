// The navigation prompts with the YES actions the menus install for them.
#include <string>
#include <vector>

#include "autopilot/ap_control.h"
#include "devices/navdata.h"
#include "map/map_page.h"
#include "tests/ui/ui_fixture.h"

using uitest::UiTest;

namespace {

class NavigationPrompts : public UiTest {
protected:
    // Counts the occupied slots of the whole ring, so a result of 0 proves that nothing was asked
    // in any slot, not just in slot 0.
    static int InUse(const MSG_ENTRY* ring) {
        int n = 0;
        for (int i = 0; i < kMsgRingSize; ++i) n += ring[i].inUse ? 1 : 0;
        return n;
    }
};

TEST_F(NavigationPrompts, AskWithTheActionOfTheirKind) {
    struct Case {
        const char* name;
        int kind;
        std::vector<int32_t> words;
        const char* text;  // none: nothing asked
        MSG_ACTION action;
        std::vector<int32_t> args;
    } cases[] = {
        {"CDI unchanged", PROMPT_CDI_SOURCE, {2, 2}, nullptr, nullptr, {}},
        {"CDI", PROMPT_CDI_SOURCE, {3, 2}, " CHANGE CDI SOURCE? ", SetCdiBrgSource, {3, 2}},
        {"CDI, one word", PROMPT_CDI_SOURCE, {3}, nullptr, nullptr, {}},
        {"map source", PROMPT_MAP_SOURCE, {9, 4}, " CHANGE MAP SOURCE? ", SetMapSourceAction, {4}},
        {"map source unchanged", PROMPT_MAP_SOURCE, {9, 1}, nullptr, nullptr, {}},
        {"VNAV", PROMPT_VNAV_ALT, {4500}, " FOLLOW FLIGHT PLAN VNAV? ", FltPlanConfirmVnavAlt, {4500}},
        {"AP modes", PROMPT_AP_MODES, {2, 4}, " CHANGE AP MODE? ", SetApModesAction, {2, 4}},
        {"internal nav", PROMPT_INTERNAL_NAV, {}, " SWITCH TO INTERNAL NAVIGATION? ", MapStartGoto, {0}},
        {"stop nav", PROMPT_STOP_NAV, {}, " STOP INTERNAL NAVIGATION? ", MapClearNav, {1}},
        {"follow", PROMPT_FOLLOW_PLAN, {3}, " SWITCH NAV TO FOLLOW FLIGHT PLAN? ", FltPlanFollowConfirmed, {3}},
        {"hold", PROMPT_HOLD_CURRENT, {3}, " CHANGE AP MODE TO HOLD CURRENT? ", FltPlanHoldConfirmed, {3}},
        {"kind 6", 6, {1, 2}, nullptr, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows share one test body, so each gets its own SetUp and TearDown. That empties the
        // ring, and the prompt of the row lands in slot 0, where the checks look. The framework
        // also runs both around the body, so they must bear being run twice in a row.
        SetUp();
        // The unchanged rows repeat these values. CDI {2, 2} equals both selections and asks
        // nothing, while {3, 2} differs in the first word and asks. For the map source the second
        // word is compared: 1 is silent, 4 asks, and only the 4 reaches the action.
        G_Nav.crsSel = 2;
        G_Nav.brgSel = 2;
        G_Nav.mapSrc = 1;
        G_Nav.altBug = 3000;
        PromptChange(c.kind, c.words.data(), static_cast<int32_t>(c.words.size()));
        const MSG_ENTRY& e = G_confirmRing[0];
        if (c.text == nullptr) {
            EXPECT_EQ(InUse(G_confirmRing), 0);
        } else {
            ASSERT_EQ(e.inUse, 1);
            EXPECT_EQ(std::string(e.text), c.text);
            EXPECT_EQ(e.isYesNo, 1);
            EXPECT_EQ(e.boxColour, kColorOrange);
            EXPECT_EQ(e.centreX, 320);
            EXPECT_EQ(e.textY, 120);
            EXPECT_EQ(e.duration, 163840u);
            EXPECT_EQ(e.yesAction, c.action);
            // Comparing whole vectors checks yesCount too. Internal nav and stop nav get no words,
            // yet expect {0} and {1}, which the prompt supplies itself.
            EXPECT_EQ(std::vector<int32_t>(e.yesArgs, e.yesArgs + e.yesCount), c.args);
            EXPECT_EQ(e.noAction, nullptr);
        }
        TearDown();
    }
}

}  // namespace
