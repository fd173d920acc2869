// Key timing through the link: one key packet per 25 ms frame on the manual
// tick clock; the test plays the router and takes each event as it appears.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/nvram.h"
#include "core/power_state.h"
#include "core/sdcard.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "engine/engine.h"
#include "map/mappan.h"
#include "map/map_page.h"
#include "platform/counter.h"
#include "tests/support/test_support.h"
#include "panel/buttons.h"
#include "panel/iop.h"
#include "ui/knobs.h"
#include "ui/screen.h"
#include "ui/softkeys.h"

using testsupport::ReadFile;
using testsupport::TempRoot;

namespace {

constexpr uint32_t kFrame = 819;  // 25 ms

struct Event {
    int event;
    uint32_t at;  // ticks since the scenario started
};

class Buttons : public ::testing::Test {
protected:
    TempRoot root;
    uint32_t start = 0;

    void SetUp() override {
        TickUseManualClock(5000000);
        start = GetNowTicks();
        InitSysLog();
        ResetIopState();
        InitAnalogChannels();
        G_analogChannels[VOLTS].value = 2800;  // line power
        G_analogChannels[BACKVOLTS].value = 2800;
        ResetButtonState();
        ResetKnobState();
        ResetPowerState();
        ResetSdCardState();
#if defined(COCKPIT_LAYER_map)
        ResetMapState();
#endif
        G_NVRam.systemType = 2;  // two knobs: every key exists
        G_softkeyRefresh = 0;
        G_upTime = 100;
    }
    void TearDown() override { PlatformUseManualCounter(false); }

    // One frame with the key bits; returns the event it produced (taken at once).
    int Frame(int keys, int knob0 = 0) {
        TickAdvanceManual(kFrame);
        std::array<uint8_t, kIopFrameSize> f{};
        IOP_PACKET p = IopEncodeKeyPacket(keys, knob0 > 0 ? knob0 : 0, knob0 < 0 ? -knob0 : 0, 0, 0,
                                          G_NVRam.systemType >= 2);
        IopPutPackets(f.data(), 0, &p, 1);
        ButIO(f.data(), static_cast<int32_t>(f.size()));
        int e = G_keyEvent;
        G_keyEvent = 0;
        G_knobRight.detents = 0;
        return e;
    }
    // Keys down for `seconds`, then up for a few frames. Every event with its time.
    std::vector<Event> Hold(int keys, double seconds, int upFrames = 4) {
        std::vector<Event> events;
        const int frames = static_cast<int>(seconds * 40 + 0.5);
        for (int i = 0; i < frames; ++i) {
            if (int e = Frame(keys)) events.push_back({e, GetNowTicks() - start});
        }
        for (int i = 0; i < upFrames; ++i) {
            if (int e = Frame(0)) events.push_back({e, GetNowTicks() - start});
        }
        return events;
    }
    std::string Log() { return ReadFile(root.Path("logs/SYSLOG.QLS")); }
};

std::vector<int> Codes(const std::vector<Event>& events) {
    std::vector<int> out;
    for (const Event& e : events) out.push_back(e.event);
    return out;
}

}  // namespace

TEST_F(Buttons, ShortPressActsOnRelease) {
    struct Case {
        int keys;
        double seconds;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {1 << 3, 0.1, {3}},               // softkey 3
        {1 << 1, 0.9, {1}},               // just under a second
        {1 << 6, 0.3, {6}},               // knob-0 push
        {1 << 7, 0.3, {7}},               // knob-1 push
        {(1 << 2) | (1 << 4), 0.2, {2}},  // a combination gives its lowest key
        {1 << 8, 0.1, {}},                // an arrow tapped briefly gives nothing
    };
    for (const Case& c : cases) {
        Frame(0);
        const std::vector<Event> events = Hold(c.keys, c.seconds);
        EXPECT_EQ(Codes(events), c.expected) << "keys " << c.keys;
        if (!events.empty()) {
            EXPECT_GT(events[0].at, static_cast<uint32_t>(c.seconds * 32768));
        }
        start = GetNowTicks();
    }
}

TEST_F(Buttons, HeldPastOneSecondGivesKeyPlusSixteenOnceAndNothingOnRelease) {
    for (int key : {1, 2, 3, 4, 6, 7}) {
        start = GetNowTicks();
        const std::vector<Event> events = Hold(1 << key, 2.0);
        ASSERT_EQ(events.size(), 1u) << key;
        EXPECT_EQ(events[0].event, key + 16);
        EXPECT_GT(events[0].at, 32768u);
        EXPECT_LE(events[0].at, 32768u + 3 * kFrame);  // at the one-second mark
    }
}

TEST_F(Buttons, SoftkeyFiveHeldRequestsOneScreenShot) {
    EXPECT_TRUE(Hold(1 << 5, 2.0).empty());
    EXPECT_EQ(G_screenshotReq, 1);
    EXPECT_EQ(G_softkeyRefresh, 1);
    // Still pending: the next hold gives event 21 instead.
    EXPECT_EQ(Codes(Hold(1 << 5, 1.5)), std::vector<int>{21});
}

TEST_F(Buttons, TwoKeysTogether) {
    EXPECT_EQ(Codes(Hold((1 << 1) | (1 << 5), 1.5)), std::vector<int>{28});
    EXPECT_EQ(Codes(Hold((1 << 4) | (1 << 5), 1.5)), std::vector<int>{31});
    EXPECT_EQ(G_screenshotReq, 0);
    // A combination without a hold code: by its lowest key on a late release.
    EXPECT_EQ(Codes(Hold((1 << 2) | (1 << 3), 1.5)), std::vector<int>{18});
}

TEST_F(Buttons, ArrowKeysRepeatEveryFifthOfASecond) {
    const std::vector<Event> events = Hold(1 << 8, 1.0);
    ASSERT_GE(events.size(), 4u);
    EXPECT_LE(events.size(), 5u);
    for (const Event& e : events) EXPECT_EQ(e.event, 8);
    EXPECT_GT(events[0].at, 6554u);
    EXPECT_LE(events[0].at, 6554u + 3 * kFrame);
    for (size_t i = 1; i < events.size(); ++i) {
        EXPECT_GT(events[i].at - events[i - 1].at, 6554u);
        EXPECT_LE(events[i].at - events[i - 1].at, 6554u + kFrame);
    }
    // The diagonals.
    start = GetNowTicks();
    std::vector<int> diag = Codes(Hold((1 << 9) | (1 << 11), 0.5));
    ASSERT_FALSE(diag.empty());
    EXPECT_EQ(diag[0], 15);
}

TEST_F(Buttons, TurningKnobZeroSuspendsTheArrowRepeatForOneSecond) {
    Frame(0, 1);  // a turn now
    const std::vector<Event> events = Hold(1 << 10, 1.5);
    ASSERT_FALSE(events.empty());
    EXPECT_GT(events[0].at, 32768u);
}

TEST_F(Buttons, ArrowHeldWithoutRepeatGivesTheLateRelease) {
    G_knobRight.lastTurnTick = GetNowTicks();
    // Repeats are suspended by the knob for the whole press: the release after
    // more than 1 s gives 24..27.
    std::vector<Event> events;
    for (int i = 0; i < 44; ++i) {
        G_knobRight.lastTurnTick = GetNowTicks();
        if (int e = Frame(1 << 11)) events.push_back({e, 0});
    }
    for (int i = 0; i < 4; ++i) {
        if (int e = Frame(0)) events.push_back({e, 0});
    }
    EXPECT_EQ(Codes(events), std::vector<int>{27});
}

TEST_F(Buttons, HeldArrowsMoveThePanCursorInsideTheMapRegion) {
    G_mapRegion.x0 = 0;
    G_mapRegion.y0 = 0;
    G_mapRegion.x1 = 100;
    G_mapRegion.y1 = 100;
    G_mapPan.active = 1;
    G_mapPan.x = 80;
    G_mapPan.y = 50;
    Hold(1 << 8, 0.5);  // right: stops more than 12 pixels inside
    EXPECT_EQ(G_mapPan.x, 88);
    EXPECT_EQ(G_mapPan.y, 50);
    Hold((1 << 9) | (1 << 11), 0.1);  // left and up together
    EXPECT_LT(G_mapPan.x, 88);
    EXPECT_LT(G_mapPan.y, 50);
    EXPECT_NE(G_mapPan.moveTick, 0u);
}

TEST_F(Buttons, OnBatteryTheFirstKeyOnlyAuthorises) {
    G_powerState = POWER_BAT_WAITING;
    EXPECT_TRUE(Hold(1 << 3, 0.1).empty());
    EXPECT_EQ(G_powerState, POWER_BAT_AUTH);
    EXPECT_EQ(Codes(Hold(1 << 3, 0.1)), std::vector<int>{3});
}

TEST_F(Buttons, HoldingAKeyFiveSecondsWithoutLinePowerShutsDown) {
    G_powerState = POWER_BAT_AUTH;
    Hold(1 << 2, 4.5);
    EXPECT_EQ(G_powerState, POWER_BAT_AUTH);
    G_analogChannels[VOLTS].value = 1499;
    G_analogChannels[BACKVOLTS].value = 1200;
    Hold(1 << 2, 5.5);
    EXPECT_EQ(G_powerState, POWER_SHUTDOWN);
}

TEST_F(Buttons, AKeyStuckTwiceIsDisabled) {
    Hold(1 << 4, 30.5, 0);
    const std::string log = Log();
    size_t n = 0;
    for (size_t p = log.find("ERROR: Stuck Button 0x0010\n"); p != std::string::npos;
         p = log.find("ERROR: Stuck Button 0x0010\n", p + 1)) {
        ++n;
    }
    EXPECT_EQ(n, 2u);
    EXPECT_NE(log.find("Disabling Stuck Buttons 0x0010\n"), std::string::npos);
    EXPECT_EQ(G_buttonMask & (1 << 4), 0);
    Frame(0);
    EXPECT_TRUE(Hold(1 << 4, 0.2).empty());
    EXPECT_EQ(Codes(Hold(1 << 3, 0.2)), std::vector<int>{3});  // the others still work
}

TEST_F(Buttons, AOnePacketGlitchIsNotAKey) {
    for (int i = 0; i < 4; ++i) Frame(0);
    EXPECT_EQ(Frame(1 << 1), 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Frame(0), 0);
}

TEST_F(Buttons, PressedStateFlagsTheSingleKeyDown) {
    Frame(1 << 6);
    Frame(1 << 6);
    EXPECT_EQ(G_buttonState[6].pressed, 1);
    EXPECT_EQ(G_buttonState[8].pressed, 0);
    Frame((1 << 6) | (1 << 8));
    Frame((1 << 6) | (1 << 8));
    EXPECT_EQ(G_buttonState[6].pressed, 0);
    EXPECT_EQ(G_buttonState[8].pressed, 0);
}

TEST_F(Buttons, AlertAcknowledgementLockEndsAfterHalfASecond) {
    G_alertAckLock = 1;
    G_alertAckTick = GetNowTicks();
    Hold(0, 0.3, 0);
    EXPECT_EQ(G_alertAckLock, 1);
    Hold(0, 0.3, 0);
    EXPECT_EQ(G_alertAckLock, 0);
}

TEST_F(Buttons, APendingEventIsNeverOverwritten) {
    G_keyEvent = 9;
    TickAdvanceManual(kFrame);
    std::array<uint8_t, kIopFrameSize> f{};
    IOP_PACKET p = IopEncodeKeyPacket(1 << 1, 0, 0, 0, 0, true);
    IopPutPackets(f.data(), 0, &p, 1);
    for (int i = 0; i < 60; ++i) ButIO(f.data(), static_cast<int32_t>(f.size()));
    EXPECT_EQ(G_keyEvent, 9);
}
