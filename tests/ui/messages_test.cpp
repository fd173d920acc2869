// Messages and confirmations on the manual tick clock: placement, expiry, the
// full ring, YES/NO answers and their time-out, one-key confirmations, and the
// navigation prompts.
#include <cmath>
#include <string>
#include <vector>

#include "devices/navdata.h"
#include "tests/ui/ui_fixture.h"
#include "grl2/grl2_text.h"

using uitest::UiTest;

namespace {

struct Call {
    int which;  // 1 YES, 2 NO
    std::vector<int32_t> args;
};
std::vector<Call> g_calls;
void OnYes(const int32_t* args, int32_t count) { g_calls.push_back({1, std::vector<int32_t>(args, args + count)}); }
void OnNo(const int32_t* args, int32_t count) { g_calls.push_back({2, std::vector<int32_t>(args, args + count)}); }
void OnYes2(const int32_t* args, int32_t count) { g_calls.push_back({3, std::vector<int32_t>(args, args + count)}); }

class Messages : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        g_calls.clear();
    }
    // One frame of the softkey bar, which draws the messages and times them out.
    void Frame() {
        GRL2_ClearDrawList(&G_drawList3);
        GRL2_ClearFontList(&G_fontList3);
        GRL2_ClearDrawList(&G_drawList4);
        GRL2_ClearFontList(&G_fontList4);
        DrawSoftkeyBar();
    }
    static int InUse(const MSG_ENTRY* ring) {
        int n = 0;
        for (int i = 0; i < kMsgRingSize; ++i) n += ring[i].inUse ? 1 : 0;
        return n;
    }
};

TEST_F(Messages, PlainMessageIsCentredInItsBox) {
    MSG_ENTRY* e = ShowMessage(6, 320, 240, 0x8000, "PICTURE TAKEN");
    ASSERT_NE(e, nullptr);
    const int32_t w = static_cast<int32_t>(GRL2_TextWidth(&G_font, "PICTURE TAKEN", 13, 18.0f));
    const int32_t half = static_cast<int32_t>(std::lround(w * 0.5));
    EXPECT_EQ(e->textWidth, w);
    EXPECT_EQ(e->boxLeft, 320 - half);
    EXPECT_EQ(e->boxRight, 320 + half);
    EXPECT_EQ(e->boxTop, 238);
    EXPECT_EQ(e->boxBottom, 258);
    EXPECT_EQ(e->textSize, 18.0f);
    EXPECT_EQ(e->boxColour, 6);
    EXPECT_EQ(e->isConfirm, 0);
}

TEST_F(Messages, ExpiresOnTheClockAndRepostingRestartsIt) {
    MSG_ENTRY* e = ShowMessage(6, 320, 240, 0x8000, "PICTURE TAKEN");
    TickAdvanceManual(0x4000);
    MSG_ENTRY* again = ShowMessage(6, 320, 240, 0x8000, "PICTURE TAKEN");
    EXPECT_EQ(again, e);  // same place: the entry is reused and its time restarts
    EXPECT_EQ(InUse(G_msgRing), 1);
    TickAdvanceManual(0x8000);  // exactly its duration since the repost
    Frame();
    EXPECT_EQ(e->inUse, 1);
    EXPECT_EQ(G_softkeyRefresh, 1);  // shown this frame
    TickAdvanceManual(1);
    Frame();
    EXPECT_EQ(e->inUse, 0);
    EXPECT_EQ(G_softkeyRefresh, 0);
}

TEST_F(Messages, FullRingDropsTheNewPost) {
    for (int i = 0; i < kMsgRingSize; ++i)
        ASSERT_NE(ShowMessage(2, 320, 20 * i, 1000 + 1000 * i, "MESSAGE %d", i), nullptr) << i;
    EXPECT_EQ(ShowMessage(2, 320, 300, 0x8000, "ELEVENTH"), nullptr);
    EXPECT_EQ(InUse(G_msgRing), kMsgRingSize);
    for (int i = 0; i < kMsgRingSize; ++i) EXPECT_EQ(std::string(G_msgRing[i].text), "MESSAGE " + std::to_string(i));
    // The first one expires: its slot takes the next post.
    TickAdvanceManual(1500);
    Frame();
    EXPECT_EQ(InUse(G_msgRing), kMsgRingSize - 1);
    MSG_ENTRY* e = ShowMessage(2, 320, 300, 0x8000, "AFTER");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e, &G_msgRing[0]);
}

TEST_F(Messages, LongTextIsCutTo127Characters) {
    std::string longText(300, 'X');
    MSG_ENTRY* e = ShowMessage(2, 320, 240, 100, "%s", longText.c_str());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(std::string(e->text), longText.substr(0, 127));
}

TEST_F(Messages, YesNoAnsweredYesNoOrByTimeout) {
    struct Case {
        const char* name;
        int key;            // 0: nobody answers
        uint32_t answerAt;  // ticks after posting
        int expected;       // callback 1 YES, 2 NO
        const char* logLine;
    } cases[] = {
        {"yes", 1, 1000, 1, "MSG:  DELETE FILE?  User Ack YES"},
        {"no", 5, 1000, 2, "MSG:  DELETE FILE?  User Ack NO"},
        {"time-out", 0, 0, 2, "MSG:  DELETE FILE?  No User Ack, Timeout"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        int32_t yesArgs[3] = {7, 8, 9};
        int32_t noArgs[1] = {42};
        AskYesNo(kColorOrange, 320, 120, 163840, OnYes, yesArgs, 3, OnNo, noArgs, 1, " DELETE FILE? ");
        yesArgs[0] = noArgs[0] = -1;  // the caller's arrays may be temporary
        EXPECT_TRUE(Logged("MSG:  DELETE FILE? "));
        if (c.key != 0) {
            TickAdvanceManual(c.answerAt);
            EXPECT_EQ(HandleConfirmKey(3), 1);  // another key is taken without effect
            EXPECT_TRUE(g_calls.empty());
            EXPECT_EQ(HandleConfirmKey(c.key), 1);
            EXPECT_EQ(HandleConfirmKey(c.key), 0);  // answered: nothing pending
        } else {
            TickAdvanceManual(196608);  // duration + 1 s: still shown
            Frame();
            EXPECT_TRUE(g_calls.empty());
            TickAdvanceManual(1);
            Frame();
        }
        Frame();
        ASSERT_EQ(g_calls.size(), 1u);
        EXPECT_EQ(g_calls[0].which, c.expected);
        const std::vector<int32_t> want = c.expected == 1 ? std::vector<int32_t>{7, 8, 9} : std::vector<int32_t>{42};
        EXPECT_EQ(g_calls[0].args, want);
        EXPECT_TRUE(Logged(c.logLine));
        EXPECT_EQ(InUse(G_confirmRing), 0);
        TearDown();
    }
}

TEST_F(Messages, OneKeyConfirmation) {
    const int32_t args[1] = {1};
    AskConfirm(kColorOrange, G_softkeyX[6], 443, 98304, OnYes, args, 1, 22, " AP MODE L:HDG? ");
    MSG_ENTRY* e = &G_confirmRing[0];
    const int32_t rightEnd = e->boxRight;
    EXPECT_EQ(rightEnd, G_softkeyX[6]);
    EXPECT_EQ(e->boxLeft, rightEnd - e->textWidth);
    TickAdvanceManual(32768);  // 1 s: too early for its own key
    EXPECT_EQ(HandleConfirmKey(22), 1);
    EXPECT_TRUE(g_calls.empty());
    TickAdvanceManual(52429 - 32768);  // 1.6 s
    EXPECT_EQ(HandleConfirmKey(22), 1);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(std::string(e->text), " CONFIRMED ");
    EXPECT_EQ(e->boxColour, kColorGreen);
    EXPECT_EQ(e->boxRight, rightEnd);
    EXPECT_EQ(e->boxLeft, rightEnd - e->textWidth);
    // While " CONFIRMED " shows, every key is taken without effect.
    EXPECT_EQ(HandleConfirmKey(22), 1);
    EXPECT_EQ(g_calls.size(), 1u);
    TickAdvanceManual(65536);  // 2 s
    Frame();
    EXPECT_EQ(e->inUse, 1);
    TickAdvanceManual(1);
    Frame();
    EXPECT_EQ(e->inUse, 0);
    EXPECT_EQ(g_calls.size(), 1u);  // its time-out runs nothing
}

TEST_F(Messages, KnobPushConfirmsAtOnce) {
    AskConfirm(kColorOrange, 600, 443, 98304, OnYes, nullptr, 0, 7, " AP MODE V:ALT? ");
    EXPECT_EQ(HandleConfirmKey(6), 1);
    EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(Messages, SecondConfirmationWaitsForTheFirst) {
    AskYesNo(kColorOrange, 320, 120, 163840, OnYes, nullptr, 0, nullptr, nullptr, 0, " FIRST? ");
    AskYesNo(kColorOrange, 320, 120, 163840, OnYes2, nullptr, 0, nullptr, nullptr, 0, " SECOND? ");
    EXPECT_EQ(InUse(G_confirmRing), 2);
    EXPECT_EQ(std::string(GetActiveMessage(G_confirmRing, kMsgRingSize)->text), " FIRST? ");
    EXPECT_EQ(HandleConfirmKey(1), 1);
    EXPECT_EQ(HandleConfirmKey(1), 1);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].which, 1);
    EXPECT_EQ(g_calls[1].which, 3);
}

TEST_F(Messages, AskingAgainWithTheSameActionReplacesThePendingQuestion) {
    AskYesNo(kColorOrange, 320, 120, 163840, OnYes, nullptr, 0, nullptr, nullptr, 0, " ONE? ");
    AskYesNo(kColorOrange, 320, 120, 163840, OnYes, nullptr, 0, nullptr, nullptr, 0, " TWO? ");
    EXPECT_EQ(InUse(G_confirmRing), 1);
    EXPECT_EQ(std::string(G_confirmRing[0].text), " TWO? ");
}

TEST_F(Messages, ArgumentWordsAreLimitedToTen) {
    int32_t args[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    AskYesNo(kColorOrange, 320, 120, 100, OnYes, args, 12, OnNo, args, -3, " Q? ");
    EXPECT_EQ(G_confirmRing[0].yesCount, 10);
    EXPECT_EQ(G_confirmRing[0].noCount, 0);
    HandleConfirmKey(1);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].args.size(), 10u);
}

TEST_F(Messages, PromptChangeAsksNothingWhileTheMessageRingIsFull) {
    for (int i = 0; i < kMsgRingSize; ++i) ShowMessage(2, 10 + i, 10, 1000, "M");
    const int32_t words[2] = {3, 2};
    PromptChange(PROMPT_CDI_SOURCE, words, 2);
    EXPECT_EQ(InUse(G_confirmRing), 0);
}

TEST_F(Messages, ResetInternalNavigationWhenAlreadyOnIt) {
    G_Nav.crsSel = 3;
    G_Nav.mapSrc = 3;
    PromptChange(PROMPT_INTERNAL_NAV, nullptr, 0);
    EXPECT_EQ(std::string(G_confirmRing[0].text), " RESET INTERNAL NAVIGATION? ");
}

}  // namespace
