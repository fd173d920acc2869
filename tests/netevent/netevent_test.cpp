// The display-link events this display sends, as the datagrams of link item 9
// leave it: the message its sender fills (SendEvent) and the ones NetSendEvent
// fills from the settings record and the shared records.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <vector>

#include "core/clock.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/power_state.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "netevent/netevent.h"
#include "records/airdata.h"
#include "records/autopilot.h"
#include "records/engine_values.h"
#include "records/nav.h"
#include "tests/support/test_support.h"

namespace {

std::vector<NET_EVENT_MSG> g_sent;

void NoteEvent(const uint8_t* d, int32_t length) {
    if (d[3] != kNetItemEvent || length != static_cast<int32_t>(kNetHeaderSize + sizeof(NET_EVENT_MSG))) return;
    NET_EVENT_MSG m;
    std::memcpy(&m, d + kNetHeaderSize, sizeof m);
    g_sent.push_back(m);
}

class NetEventTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitSysLog();
        TickUseManualClock(0x20000000);
        std::memset(&G_NVRam, 0, sizeof G_NVRam);
        SetNVRamDefaults();
        ResetNetState();
        ResetPowerState();
        G_Nav = NAV_DATA{};
        G_AirData = AIR_DATA{};
        G_Autopilot = AUTOPILOT{};
        G_instValue[COOL_TEMP] = INST_VALUE{};
        g_sent.clear();
        NetSetSendObserver(NoteEvent);
    }
    void TearDown() override {
        NetSetSendObserver(nullptr);
        ResetNetState();
    }
    // The one event sent since the last call.
    static NET_EVENT_MSG Sent() {
        EXPECT_EQ(g_sent.size(), 1u);
        const NET_EVENT_MSG m = g_sent.empty() ? NET_EVENT_MSG{} : g_sent.back();
        g_sent.clear();
        return m;
    }
    testsupport::TempRoot root_;
};

TEST_F(NetEventTest, SendEventCarriesWhatItsSenderFills) {
    G_netEvent.msg.arg[9] = 77;  // left by an earlier message: cleared
    SendEvent(NET_EV_COURSE, 123, 2, 1, 0, 0);
    const NET_EVENT_MSG m = Sent();
    EXPECT_EQ(m.code, NET_EV_COURSE);
    EXPECT_EQ((std::array<int32_t, 4>{m.arg[0], m.arg[1], m.arg[2], m.arg[3]}), (std::array<int32_t, 4>{123, 2, 1, 0}));
    EXPECT_EQ(m.arg[9], 0);
    EXPECT_EQ(m.apply, 0);
    EXPECT_EQ(G_netEvent.sentCode, NET_EV_COURSE);
    EXPECT_EQ(G_netItems[kNetItemEvent].txSeq, 1u);

    // The apply word of a source change is 1 on the primary display only.
    for (const int unit : {175, 176}) {
        G_netAddr.ownUnit = unit;
        EXPECT_EQ(PrimaryApply(), unit == 175 ? 1 : 0) << unit;
    }
}

TEST_F(NetEventTest, NetSendEventTakesEachCodesArgumentsFromTheRecords) {
    struct Case {
        const char* name;
        NetEventCode code;
        int32_t flag;
        std::function<void()> set;
        std::array<int32_t, 4> args;
        int32_t apply;
    };
    const Case cases[] = {
        {"baro", NET_EV_BARO, 0, [] { G_AirData.baro = 29870; }, {29870, 0, 0, 0}, 0},
        {"fuel totals", NET_EV_FUEL_TOTALS, 0,
         [] {
             G_NVRam.galsUsed = 12.7f;
             G_NVRam.galsRem = 30.2f;
         },
         {12, 30, 0, 0}, 0},
        {"heading bug", NET_EV_HDG_BUG, 0, [] { G_Nav.hdgBug = 270; }, {270, 0, 0, 0}, 0},
        {"altitude bug", NET_EV_ALT_BUG, 0, [] { G_Nav.altBug = 8500; }, {8500, 0, 0, 0}, 0},
        {"speed bug", NET_EV_SPD_BUG, 0, [] { G_Nav.spdBug = 120; }, {120, 0, 0, 0}, 0},
        {"minimums", NET_EV_MINIMUMS, 0, [] { G_Nav.minsBug = 1200; }, {1200, 0, 0, 0}, 0},
        {"time zone", NET_EV_TIME_ZONE, 1, [] { G_timeZone = -7; }, {-7, 0, 0, 0}, 0},
        {"old time zone", NET_EV_OLD_TIME_ZONE, 0, [] { G_timeZone = 3; }, {3, 0, 0, 0}, 0},
        {"G-meter", NET_EV_GMETER, 0,
         [] {
             G_NVRam.gMeterMin = -2;
             G_NVRam.gMeterMax = 5;
         },
         {-2, 5, 0, 0}, 0},
        {"sources, applied", NET_EV_NAV_SOURCES, 1,
         [] {
             G_Nav.crsSel = 2;
             G_Nav.brgSel = 4;
         },
         {2, 4, 0, 0}, 1},
        {"map source, asked", NET_EV_MAP_SOURCE, 0,
         [] {
             G_Nav.mapGps = 1;
             G_Nav.mapSrc = 3;
         },
         {1, 3, 0, 0}, 0},
        {"dim level in percent", NET_EV_DIM, 0, [] { G_NVRam.dimLevel = 500; }, {50, 0, 0, 0}, 0},
        {"vertical speed bug", NET_EV_VS_BUG, 0, [] { G_NVRam.vsBug = 700; }, {700, 0, 0, 0}, 0},
        {"speed limits", NET_EV_AP_SPEED_LIMITS, 0,
         [] {
             G_NVRam.apMinSpd = 65;
             G_NVRam.apMaxSpd = 160;
         },
         {65, 160, 0, 0}, 0},
        {"altitude gains: P, I, D, then the integrator range", NET_EV_AP_ALT_GAINS, 0,
         [] {
             for (int term = 0; term < 4; ++term) G_NVRam.apGains[ApGainIndex(1, term)] = static_cast<uint16_t>(10 + term);
         },
         {11, 12, 13, 10}, 0},
        {"coolant temperature", NET_EV_INST_VALUE, 0,
         [] { G_instValue[COOL_TEMP] = INST_VALUE{1850, 7, 1, 0, {}, 0, {}}; }, {COOL_TEMP, 1850, 7, 1}, 0},
        {"autopilot modes, applied", NET_EV_AP_MODES, 1,
         [] {
             G_NVRam.apLatMode = 2;
             G_NVRam.apVertMode = 7;
         },
         {2, 7, 0, 0}, 1},
        {"autopilot trim", NET_EV_AP_TRIM, 0, [] { G_Autopilot.apTrim = -1; }, {-1, 0, 0, 0}, 0},
        {"autopilot link", NET_EV_AP_LINK, 0,
         [] {
             G_Autopilot.present = 1;
             G_Autopilot.apEngaged = 2;
             G_Autopilot.apTrim = 1;
             G_Autopilot.apLinkAlive = 1;
         },
         {1, 2, 1, 1}, 0},
        // Its sender fills the acknowledged alert (SendEvent).
        {"a code without record arguments", NET_EV_ALERT_ACK, 0, [] {}, {0, 0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        c.set();
        NetSendEvent(c.code, c.flag);
        const NET_EVENT_MSG m = Sent();
        EXPECT_EQ(m.code, c.code) << c.name;
        EXPECT_EQ((std::array<int32_t, 4>{m.arg[0], m.arg[1], m.arg[2], m.arg[3]}), c.args) << c.name;
        EXPECT_EQ(m.apply, c.apply) << c.name;
    }
}

// The engage event also stamps when the link last sent one.
TEST_F(NetEventTest, EngageEventStampsTheLinksEventTick) {
    G_Autopilot.apEngaged = 1;
    TickAdvanceManual(5000);
    NetSendEvent(NET_EV_AP_ENGAGE, 0);
    EXPECT_EQ(Sent().arg[0], 1);
    EXPECT_EQ(G_Autopilot.apEventTick, GetNowTicks());
}

}  // namespace
