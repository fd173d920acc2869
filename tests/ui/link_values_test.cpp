// What the display link may write into the settings: every event code and
// item that carries a setting, with values inside, on and beyond the edge of
// the field's range, sent over loopback to the real sockets of the link and
// read back from both stored copies of the settings record.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "attitude/ahrs.h"
#include "attitude/airdata.h"
#include "core/clock.h"
#include "core/dispatch.h"
#include "core/files.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/nvram_fields.h"
#include "core/tick.h"
#include "engine/instruments.h"
#include "platform/net.h"
#include "tests/support/test_support.h"
#include "tests/ui/link_delivery.h"
#include "tests/ui/ui_fixture.h"

namespace {
constexpr int kBoundMs = 20000;
constexpr size_t kCovered = 969;  // bytes of the record under its CRC


#define NV(field) offsetof(NVRAM_RECORD, field)
size_t Gain(int controller, int term) { return NV(apGains) + 2 * static_cast<size_t>(ApGainIndex(controller, term)); }

// One datagram and what the settings show afterwards: each named field holds
// its value, or (none given) the datagram was dropped and the record is as it
// was.
struct Expect {
    size_t offset;
    double value;
};
struct Case {
    const char* what;
    int module;
    int type;  // item type; 9 with an event
    std::string payload;
    std::vector<Expect> expect;  // empty: dropped
};

std::string Event(int32_t code, std::vector<int32_t> args) {
    NET_EVENT_MSG m{};
    m.code = code;
    for (size_t i = 0; i < args.size(); ++i) m.arg[i] = args[i];
    m.apply = 1;
    return std::string(reinterpret_cast<const char*>(&m), sizeof m);
}
Case Ev(const char* what, int32_t code, std::vector<int32_t> args, std::vector<Expect> expect) {
    return Case{what, MOD_SYSTEM, kNetItemEvent, Event(code, std::move(args)), std::move(expect)};
}

std::string EngineTimes(float hobbs, float lastFlight) {
    uint8_t block[148] = {};
    memcpy(block, &hobbs, 4);
    memcpy(block + (NV(lastFlight) - NV(hobbsTime)), &lastFlight, 4);
    return std::string(reinterpret_cast<const char*>(block), sizeof block);
}
std::string AhrsSettings(int32_t pitchAdj, int32_t gMax) {
    uint8_t block[kAhrsCfgBlockSize] = {};
    memcpy(block + kAhrsCfgPitchAdj, &pitchAdj, 4);
    memcpy(block + kAhrsCfgGMax, &gMax, 4);
    return std::string(reinterpret_cast<const char*>(block), sizeof block);
}
std::string AirData(int32_t baro) {
    AIR_DATA a{};
    a.baro = baro;
    a.ias = 1000;
    return std::string(reinterpret_cast<const char*>(&a), sizeof a);
}

class LinkValuesTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        static const std::string offset = std::to_string(1000 + getpid() % 14000);  // the link ports stay below 65536
        setenv("COCKPIT_PORT_OFFSET", offset.c_str(), 1);
        static constexpr NetRecvFn kHandlers[MODULE_COUNT] = {
            NetRxAir,    NetRxAhrs,    NetRxAoa,    NetRxEngine, NetRxNavSrc, NetRxNavSrc, NetRxNavSrc,
            NetRxNavSrc, NetRxTraffic, NetRxSystem, NetRxWx,     NetRxVpx,    NetRxWx,
        };
        for (int id = 0; id < MODULE_COUNT; ++id) NetSetRxHandler(id, kHandlers[id]);
        G_netAddr.ownUnit = 175;
        G_netAddr.srcUnit = 176;
        NetSetAddress();
        for (int id : {MOD_SYSTEM, MOD_ENG, MOD_AHRS, MOD_AIR}) ASSERT_EQ(NetOpenModuleSocket(id), 1) << id;
        G_fileHooks.ownAddress = [] { return G_netAddr.ownIp; };
        G_upTime = 100;
        G_airDataScale.vne = 200;  // the speed bug's ceiling
        WriteNVRam(1);
    }
    void TearDown() override {
        for (int id : {MOD_SYSTEM, MOD_ENG, MOD_AHRS, MOD_AIR}) FileClose(G_modules[id].sockSlot);
        for (int id = 0; id < MODULE_COUNT; ++id) NetSetRxHandler(id, nullptr);
        G_fileHooks = FILE_SERVICE_HOOKS{};
        G_airDataScale = {};
        UiTest::TearDown();
    }
    // Sends the datagram from a display to this one's module port and waits
    // until the module's handler has had it.
    bool Deliver(int module, int type, const std::string& payload, const char* from) {
        return linktest::Deliver(module, type, payload, from, ++seq_, kBoundMs);
    }
    // A stored copy of the settings record, as the next start reads it.
    NVRAM_RECORD Stored(const char* name) const {
        NVRAM_RECORD r{};
        const std::string bytes = testsupport::ReadFile(root_.Path(name));
        memcpy(&r, bytes.data(), bytes.size() < sizeof r ? bytes.size() : sizeof r);
        return r;
    }
    uint32_t seq_ = 0;
};

TEST_F(LinkValuesTest, ValuesOutsideTheirFieldAreDroppedWhole) {
    const std::vector<Case> cases = {
        Ev("baro", NET_EV_BARO, {29000}, {{NV(baro), 29000}}),
        Ev("baro lowest", NET_EV_BARO, {27500}, {{NV(baro), 27500}}),
        Ev("baro highest", NET_EV_BARO, {31500}, {{NV(baro), 31500}}),
        Ev("baro above", NET_EV_BARO, {31501}, {}),
        Ev("baro below", NET_EV_BARO, {27499}, {}),
        Ev("fuel", NET_EV_FUEL_TOTALS, {12, 30}, {{NV(galsUsed), 12}, {NV(galsRem), 30}}),
        Ev("fuel at its bounds", NET_EV_FUEL_TOTALS, {1000000, -1000000},
           {{NV(galsUsed), 1000000}, {NV(galsRem), -1000000}}),
        Ev("fuel used far beyond", NET_EV_FUEL_TOTALS, {463461510, 5}, {}),
        Ev("fuel remaining far beyond", NET_EV_FUEL_TOTALS, {5, -463461510}, {}),
        Ev("heading bug", NET_EV_HDG_BUG, {0}, {{NV(hdgBug), 0}}),
        Ev("heading bug 359", NET_EV_HDG_BUG, {359}, {{NV(hdgBug), 359}}),
        Ev("heading bug 360", NET_EV_HDG_BUG, {360}, {}),
        Ev("heading bug negative", NET_EV_HDG_BUG, {-1}, {}),
        Ev("altitude bug lowest", NET_EV_ALT_BUG, {-1000}, {{NV(altBug), -1000}}),
        Ev("altitude bug highest", NET_EV_ALT_BUG, {25000}, {{NV(altBug), 25000}}),
        Ev("altitude bug above", NET_EV_ALT_BUG, {25001}, {}),
        Ev("speed bug", NET_EV_SPD_BUG, {120}, {{NV(spdBug), 120}}),
        Ev("speed bug 500, held to VNE by its setter", NET_EV_SPD_BUG, {500}, {{NV(spdBug), 200}}),
        Ev("speed bug 501", NET_EV_SPD_BUG, {501}, {}),
        Ev("G-meter", NET_EV_GMETER, {-1000, 1000}, {{NV(gMeterMin), -1000}, {NV(gMeterMax), 1000}}),
        Ev("G-meter of random words", NET_EV_GMETER, {538397041, -1089665431}, {}),
        Ev("G-meter maximum only beyond", NET_EV_GMETER, {80, 1001}, {}),
        Ev("dim", NET_EV_DIM, {0}, {{NV(dimLevel), 0}}),
        Ev("dim full", NET_EV_DIM, {100}, {{NV(dimLevel), 1000}}),
        Ev("dim 101", NET_EV_DIM, {101}, {}),
        Ev("dim whose level overflows 32 bits", NET_EV_DIM, {16711680}, {}),
        Ev("dim negative", NET_EV_DIM, {-1}, {}),
        Ev("vertical-speed bug", NET_EV_VS_BUG, {1500}, {{NV(vsBug), 1500}}),
        Ev("vertical-speed bug 0, raised by its setter", NET_EV_VS_BUG, {0}, {{NV(vsBug), 120}}),
        Ev("vertical-speed bug 1501", NET_EV_VS_BUG, {1501}, {}),
        Ev("minimums lowest", NET_EV_MINIMUMS, {-1000}, {{NV(minsBug), -1000}}),
        Ev("minimums highest", NET_EV_MINIMUMS, {25000}, {{NV(minsBug), 25000}}),
        Ev("minimums below", NET_EV_MINIMUMS, {-1001}, {}),
        Ev("autopilot speeds", NET_EV_AP_SPEED_LIMITS, {80, 250}, {{NV(apMinSpd), 80}, {NV(apMaxSpd), 250}}),
        Ev("autopilot speeds at their edges", NET_EV_AP_SPEED_LIMITS, {255, 255},
           {{NV(apMinSpd), 255}, {NV(apMaxSpd), 255}}),
        Ev("autopilot speeds equal", NET_EV_AP_SPEED_LIMITS, {0, 0}, {{NV(apMinSpd), 0}, {NV(apMaxSpd), 0}}),
        Ev("autopilot minimum above the maximum", NET_EV_AP_SPEED_LIMITS, {169, 115}, {}),
        Ev("autopilot maximum beyond a byte", NET_EV_AP_SPEED_LIMITS, {80, 256 + 180}, {}),
        Ev("autopilot minimum negative", NET_EV_AP_SPEED_LIMITS, {-1, 180}, {}),
        Ev("lateral gains at their highest", NET_EV_AP_LAT_GAINS, {2000, 1000, 1000, 100},
           {{Gain(0, 1), 2000}, {Gain(0, 2), 1000}, {Gain(0, 3), 1000}, {Gain(0, 0), 100}}),
        Ev("lateral P gain above", NET_EV_AP_LAT_GAINS, {2001, 0, 0, 0}, {}),
        Ev("lateral integrator range above", NET_EV_AP_LAT_GAINS, {10, 0, 0, 101}, {}),
        Ev("altitude-hold gains", NET_EV_AP_ALT_GAINS, {12000, 1000, 0, 1000},
           {{Gain(1, 1), 12000}, {Gain(1, 2), 1000}, {Gain(1, 3), 0}, {Gain(1, 0), 1000}}),
        Ev("altitude-hold D gain, held at 0", NET_EV_AP_ALT_GAINS, {5000, 0, 1, 500}, {}),
        Ev("vertical-speed-hold gains", NET_EV_AP_VS_GAINS, {0, 1000, 0, 1000},
           {{Gain(2, 1), 0}, {Gain(2, 2), 1000}, {Gain(2, 0), 1000}}),
        Ev("vertical-speed-hold P gain, held at 0", NET_EV_AP_VS_GAINS, {1, 0, 0, 10}, {}),
        Ev("approach gains", NET_EV_AP_APPROACH_GAINS, {0, 0, 10000, 0}, {{Gain(3, 3), 10000}}),
        Ev("approach D gain above", NET_EV_AP_APPROACH_GAINS, {0, 0, 10001, 0}, {}),
        Ev("pitch gains at their lowest", NET_EV_AP_PITCH_GAINS, {0, 0, 0, 10},
           {{Gain(4, 1), 0}, {Gain(4, 2), 0}, {Gain(4, 3), 0}, {Gain(4, 0), 10}}),
        Ev("pitch gains at their highest", NET_EV_AP_PITCH_GAINS, {1000, 1000, 5000, 500},
           {{Gain(4, 1), 1000}, {Gain(4, 2), 1000}, {Gain(4, 3), 5000}, {Gain(4, 0), 500}}),
        Ev("pitch integrator range below", NET_EV_AP_PITCH_GAINS, {400, 300, 500, 9}, {}),
        Ev("pitch gain negative", NET_EV_AP_PITCH_GAINS, {-1, 300, 500, 100}, {}),
        Ev("time zone west", NET_EV_TIME_ZONE, {-12}, {{NV(timeZone), -12}}),
        Ev("time zone east", NET_EV_TIME_ZONE, {12}, {{NV(timeZone), 12}}),
        Ev("time zone -54", NET_EV_TIME_ZONE, {-54}, {}),
        Ev("time zone 13", NET_EV_TIME_ZONE, {13}, {}),
        Ev("autopilot modes", NET_EV_AP_MODES, {2, 0}, {{NV(apLatMode), 2}, {NV(apVertMode), 0}}),
        Ev("lateral mode 4", NET_EV_AP_MODES, {4, 0}, {}),
        Ev("vertical mode 3", NET_EV_AP_MODES, {2, 3}, {}),
        Ev("vertical mode 8", NET_EV_AP_MODES, {2, 8}, {}),
        // Items that carry settings, from the source display.
        {"engine times", MOD_ENG, 4, EngineTimes(1234.5f, 1.5f), {{NV(hobbsTime), 1234.5}, {NV(lastFlight), 1.5}}},
        {"engine times negative", MOD_ENG, 4, EngineTimes(-1.0f, 1.5f), {}},
        {"engine times not a number", MOD_ENG, 4, EngineTimes(1.0f, __builtin_nanf("")), {}},
        {"attitude settings", MOD_AHRS, 7, AhrsSettings(-300, 1000), {{NV(pitchAdj), -300}, {NV(gMeterMax), 1000}}},
        {"attitude settings, offset beyond", MOD_AHRS, 7, AhrsSettings(301, 100), {}},
        {"attitude settings, G-meter beyond", MOD_AHRS, 7, AhrsSettings(0, -1089665431), {}},
        {"air data", MOD_AIR, 1, AirData(30050), {{NV(baro), 30050}}},
        {"air data with a baro beyond", MOD_AIR, 1, AirData(0x10000 + 29000), {}},
    };
    for (int id : {MOD_ENG, MOD_AHRS, MOD_AIR}) {
        G_modules[id].netMode = NET_RCV;
        G_modules[id].netState = 2;
    }
    for (const Case& c : cases) {
        // Fuel and baro events are taken only from a display that does not
        // feed this one's engine or air data.
        const bool fromLinkModule = c.module != MOD_SYSTEM;
        G_modules[MOD_ENG].netMode = fromLinkModule ? NET_RCV : NET_OFF;
        G_modules[MOD_AIR].netMode = fromLinkModule ? NET_RCV : NET_OFF;
        const NVRAM_RECORD before = G_NVRam;
        const uint32_t dropped = G_netStats.outOfRange;
        // Events from a third display (the design has five); items from the source.
        ASSERT_TRUE(Deliver(c.module, c.type, c.payload, c.module == MOD_SYSTEM ? "127.0.0.177" : "127.0.0.176"))
            << c.what;
        WriteNVRam(1);
        for (const char* copy : {"qxsnvram1", "qxsnvram2"}) {
            const NVRAM_RECORD stored = Stored(copy);
            if (c.expect.empty()) {
                EXPECT_EQ(memcmp(&stored, &before, kCovered), 0) << c.what << " " << copy;
            }
            for (const Expect& e : c.expect)
                EXPECT_EQ(NVFieldGet(&stored, *NVFieldAt(e.offset)), e.value)
                    << c.what << " " << copy << " " << NVFieldAt(e.offset)->name;
        }
        EXPECT_EQ(G_netStats.outOfRange, dropped + (c.expect.empty() ? 1 : 0)) << c.what;
    }
    EXPECT_EQ(+G_timeZone, 12);  // the clock's copy follows only what was taken
    const std::vector<std::string> lines = LogLines();
    EXPECT_TRUE(Logged("NET: value out of range, event 14: gMeterMin 538397041")) << testsupport::LogText(root_);
    EXPECT_TRUE(Logged("NET: value out of range, event 36: timeZone -54"));
    EXPECT_TRUE(Logged("NET: value out of range, item 4: hobbsTime -1"));
}

// Each site logs its first five values out of range, and counts them all.
TEST_F(LinkValuesTest, FirstFiveOfASiteAreLogged) {
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(Deliver(MOD_SYSTEM, kNetItemEvent, Event(NET_EV_TIME_ZONE, {20 + i}), "127.0.0.177"));
    ASSERT_TRUE(Deliver(MOD_SYSTEM, kNetItemEvent, Event(NET_EV_HDG_BUG, {400}), "127.0.0.177"));
    EXPECT_EQ(G_netStats.outOfRange, 8u);
    int logged = 0;
    for (const std::string& l : LogLines()) logged += l.find("NET: value out of range, event 36:") != std::string::npos;
    EXPECT_EQ(logged, 5);
    EXPECT_TRUE(Logged("NET: value out of range, event 9: hdgBug 400"));
    EXPECT_EQ(+G_NVRam.timeZone, 0);
}
}  // namespace
