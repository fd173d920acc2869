// What the display link may write into the settings: every event code and
// item that carries a setting, with values inside, on and beyond the edge of
// the field's range, sent over loopback to the real sockets of the link and
// read back from both stored copies of the settings record.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "attitude/ahrs_drivers.h"
#include "attitude/airdata_sampling.h"
#include "core/clock.h"
#include "core/dispatch.h"
#include "core/files.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/nvram_fields.h"
#include "core/tick.h"
#include "devices/bio_monitor.h"
#include "devices/navdata.h"
#include "engine/calibration.h"
#include "engine/engine.h"
#include "autopilot/ap_control.h"
#include "mapdata/flight_plans.h"
#include "menus/router.h"
#include "records/keys.h"
#include "map/map_page.h"
#include "menus/link_setup.h"
#include "platform/host.h"
#include "platform/net.h"
#include "tests/support/test_support.h"
#include "tests/menus/link_delivery.h"
#include "tests/ui/ui_fixture.h"
#include "ui/knobs.h"
#include "weather/traffic.h"
#include "weather/wxstate.h"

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
    bool engineFromLink = false;  // this display takes its engine values from the link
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

Case EvEng(const char* what, int32_t code, std::vector<int32_t> args, std::vector<Expect> expect) {
    Case c = Ev(what, code, std::move(args), std::move(expect));
    c.engineFromLink = true;
    return c;
}

// Item 3: instruments 9..40, each value, second value and valid flag; the
// entries not given are 0.
struct EngEntry {
    int32_t inst, value, aux, valid;
};
std::string EngineValues(std::vector<EngEntry> entries) {
    uint8_t block[kEngLinkSize] = {};
    for (const EngEntry& e : entries) {
        uint8_t* p = block + (e.inst - kEngLinkFirst) * kEngLinkEntrySize;
        memcpy(p, &e.value, 4);
        memcpy(p + 4, &e.aux, 4);
        p[8] = static_cast<uint8_t>(e.valid);
    }
    return std::string(reinterpret_cast<const char*>(block), sizeof block);
}
Case Eng(const char* what, int32_t used, int32_t rem, std::vector<Expect> expect) {
    return Case{what, MOD_ENG, 3, EngineValues({{FUEL_COMP, used, rem, 1}}), std::move(expect)};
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
std::string AirData(int32_t baro, int32_t ias = 1000) {
    AIR_DATA a{};
    a.baro = baro;
    a.ias = ias;
    return std::string(reinterpret_cast<const char*>(&a), sizeof a);
}

// The modules whose sockets the tests send to (the ADS-B module shares the
// weather module's port).
constexpr int kOpened[] = {MOD_SYSTEM, MOD_ENG, MOD_AHRS, MOD_AIR, MOD_AOA, MOD_NAVSRC1, MOD_MAP, MOD_TRAFFIC, MOD_WX};

class LinkValuesTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_GT(testsupport::UsePortOffset(), 0) << "no free port offset";
        InstallLinkHooks();  // the program's handlers and item records
        G_netAddr.ownUnit = 175;
        G_netAddr.srcUnit = 176;
        NetSetAddress();
        for (int id : kOpened) ASSERT_EQ(NetOpenModuleSocket(id), 1) << id;
        G_upTime = 100;
        G_airDataScale.vne = 200;  // the speed bug's ceiling
        WriteNVRam(1);
    }
    void TearDown() override {
        for (int id : kOpened) FileClose(G_modules[id].sockSlot);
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
        // No tank configured: the totals of 1,000 gal of tanks.
        Ev("fuel at its bounds", NET_EV_FUEL_TOTALS, {100000, -90000}, {{NV(galsUsed), 100000}, {NV(galsRem), -90000}}),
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
        {"air data with an airspeed beyond", MOD_AIR, 1, AirData(29500, 1359049947), {}},
        // Fuel totals as engine values (the fuel computer takes them into the
        // settings on a display that receives its engine data).
        Eng("engine fuel totals", 125, 380, {{NV(galsUsed), 125}, {NV(galsRem), 380}}),
        Eng("engine fuel totals at their bounds", 100000, -90000, {{NV(galsUsed), 100000}, {NV(galsRem), -90000}}),
        Eng("engine fuel used beyond", 1000001, 380, {}),
        Eng("engine fuel used of random words", 1359049947, 1359049947, {}),
        Eng("engine fuel remaining below", 12, -1000001, {}),
        {"engine fuel valid flag not a flag", MOD_ENG, 3, EngineValues({{FUEL_COMP, 50, 60, 7}}), {}},
        EvEng("instrument event, fuel totals", NET_EV_INST_VALUE, {FUEL_COMP, 70, 90, 1},
              {{NV(galsUsed), 70}, {NV(galsRem), 90}}),
        EvEng("instrument event, fuel used beyond", NET_EV_INST_VALUE, {FUEL_COMP, 1359049947, 90, 1}, {}),
    };
    for (int id : {MOD_ENG, MOD_AHRS, MOD_AIR}) {
        G_modules[id].netMode = NET_RCV;
        G_modules[id].netState = 2;
    }
    for (const Case& c : cases) {
        // Fuel and baro events are taken only from a display that does not
        // feed this one's engine or air data.
        const bool fromLinkModule = c.module != MOD_SYSTEM;
        G_modules[MOD_ENG].netMode = fromLinkModule || c.engineFromLink ? NET_RCV : NET_OFF;
        G_modules[MOD_AIR].netMode = fromLinkModule ? NET_RCV : NET_OFF;
        const NVRAM_RECORD before = G_NVRam;
        const uint32_t dropped = G_netStats.outOfRange;
        // Events from a third display (the design has five); items, and the
        // instrument event, from the source.
        const bool fromSource = c.module != MOD_SYSTEM || c.engineFromLink;
        ASSERT_TRUE(Deliver(c.module, c.type, c.payload, fromSource ? "127.0.0.176" : "127.0.0.177")) << c.what;
        UpdateFuelEndurance();  // the engine task's step that keeps the fuel totals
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
    EXPECT_TRUE(Logged("NET: value out of range, item 3: galsUsed 1359049947"));
    EXPECT_TRUE(Logged("NET: value out of range, event 33: galsUsed 1359049947"));
}

// Fuel totals from the link against what the tanks hold, C tenths (main plus
// auxiliary, 1,000 gal with none configured): used -C/10..10 C, remaining
// -9 C..1.1 C, whether they come as event 4, as FUEL_COMP in item 3 or in
// event 33. Beyond: refused, counted, logged; the stored totals stay in
// both copies of the settings. Totals the sender marks not valid are not
// taken either, and are no fault.
TEST_F(LinkValuesTest, FuelTotalsBeyondWhatTheTanksHoldAreRefused) {
    enum Site { kEvent4, kItem3, kEvent33 };
    struct Row {
        const char* what;
        int32_t tankMax;  // each of the four tanks, tenths
        int32_t used, rem;
        bool taken;
        int32_t valid = 1;  // FUEL_COMP's flag in item 3 and event 33
        bool counted = true;  // a refusal is counted as out of range
    };
    const std::vector<Row> rows = {
        {"the probe: 99999.9 used, -99999.9 remaining", 0, 999999, -999999, false},
        {"no tanks: used 10 x 1,000 gal", 0, 100000, 0, true},
        {"no tanks: used beyond", 0, 100001, 0, false},
        {"no tanks: used -100 gal, a knob's tenth above full", 0, -1000, 11000, true},
        {"no tanks: used below", 0, -1001, 0, false},
        {"no tanks: remaining 1,100 gal", 0, 0, 11000, true},
        {"no tanks: remaining above", 0, 0, 11001, false},
        {"no tanks: remaining -9,000 gal", 0, 0, -90000, true},
        {"no tanks: remaining below", 0, 0, -90001, false},
        // Tanks of 24.0, 24.0, 10.0 and 10.0 gal: C = 680 tenths.
        {"Fill All", 240, 0, 680, true},
        {"Fill Mains", 240, 200, 480, true},
        {"tanks: used 10 C, remaining -9 C (ten tanks burned since a fill)", 240, 6800, -6120, true},
        {"tanks: used above 10 C", 240, 6801, -6120, false},
        {"tanks: remaining below -9 C", 240, 6800, -6121, false},
        {"tanks: a knob adds a tenth above full", 240, -68, 748, true},
        {"tanks: used below -C/10", 240, -69, 748, false},
        {"tanks: remaining above 1.1 C", 240, -68, 749, false},
        {"tanks: half used", 240, 340, 340, true},
        {"not valid: kept, no fault", 240, 0, 0, false, 0, false},
        {"not valid, beyond: kept, no fault", 240, 999999, -999999, false, 0, false},
    };
    G_modules[MOD_ENG].netState = 2;
    for (const Site site : {kEvent4, kItem3, kEvent33}) {
        for (const Row& r : rows) {
            if (site == kEvent4 && r.valid != 1) continue;  // the event carries no flag
            const std::string what = std::string(site == kEvent4 ? "event 4, " : site == kItem3 ? "item 3, " : "event 33, ") + r.what;
            for (int32_t t = TANK_1; t <= TANK_4; ++t) G_instLimits[t].MAX = t <= TANK_2 ? r.tankMax : r.tankMax * 10 / 24;
            // The stored 12.3 / 45.6 gal, as this display's fuel computer shows them.
            G_NVRam.galsUsed = 123;
            G_NVRam.galsRem = 456;
            G_instValue[FUEL_COMP] = {123, 456, 1};
            WriteNVRam(1);
            // Event 4 is taken by a display that does not receive its engine
            // data, the engine values by one that does.
            G_modules[MOD_ENG].netMode = site == kEvent4 ? NET_OFF : NET_RCV;
            const uint32_t dropped = G_netStats.outOfRange;
            bool delivered = false;
            if (site == kEvent4) {
                delivered = Deliver(MOD_SYSTEM, kNetItemEvent, Event(NET_EV_FUEL_TOTALS, {r.used, r.rem}), "127.0.0.177");
            } else if (site == kItem3) {
                delivered = Deliver(MOD_ENG, 3, EngineValues({{FUEL_COMP, r.used, r.rem, r.valid}}), "127.0.0.176");
            } else {
                delivered = Deliver(MOD_SYSTEM, kNetItemEvent,
                                    Event(NET_EV_INST_VALUE, {FUEL_COMP, r.used, r.rem, r.valid}), "127.0.0.176");
            }
            ASSERT_TRUE(delivered) << what;
            UpdateFuelEndurance();  // the engine task's step that keeps the received totals
            WriteNVRam(1);
            const double used = r.taken ? r.used : 123, rem = r.taken ? r.rem : 456;
            for (const char* copy : {"qxsnvram1", "qxsnvram2"}) {
                const NVRAM_RECORD stored = Stored(copy);
                const double storedUsed = stored.galsUsed, storedRem = stored.galsRem;  // packed fields
                EXPECT_EQ(storedUsed, used) << what << " " << copy;
                EXPECT_EQ(storedRem, rem) << what << " " << copy;
            }
            EXPECT_EQ(+G_instValue[FUEL_COMP].value, static_cast<int32_t>(used)) << what;
            EXPECT_EQ(+G_instValue[FUEL_COMP].auxValue, static_cast<int32_t>(rem)) << what;
            EXPECT_EQ(G_netStats.outOfRange, dropped + (r.taken || !r.counted ? 0 : 1)) << what;
        }
    }
    EXPECT_TRUE(Logged("NET: value out of range, event 4: fuel used 999999")) << testsupport::LogText(root_);
    EXPECT_TRUE(Logged("NET: value out of range, item 3: fuel remaining 11001"));
    EXPECT_TRUE(Logged("NET: value out of range, event 33: fuel used 100001"));
}

// A socket on the system module's port beside the display's own, as another
// display's: it gets the events this display broadcasts.
class EventListener {
public:
    EventListener() {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        int on = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(PlatformPort(static_cast<uint16_t>(G_modules[MOD_SYSTEM].port)));
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        ok_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~EventListener() { close(fd_); }
    bool ok() const { return ok_; }
    // The payload of the next event of code that this display (127.0.0.175)
    // sent; empty when none came within the bound.
    std::string Next(int32_t code) {
        uint8_t buf[2048];
        pollfd p{fd_, POLLIN, 0};
        while (poll(&p, 1, kBoundMs) == 1) {
            sockaddr_in from{};
            socklen_t fl = sizeof from;
            const ssize_t n = recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fl);
            char text[20];
            inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
            if (n != kNetHeaderSize + static_cast<ssize_t>(sizeof(NET_EVENT_MSG)) || buf[3] != kNetItemEvent ||
                std::string(text) != "127.0.0.175")
                continue;
            NET_EVENT_MSG m;
            memcpy(&m, buf + kNetHeaderSize, sizeof m);
            if (m.code == code) return std::string(reinterpret_cast<const char*>(&m), sizeof m);
        }
        return "";
    }

private:
    int fd_ = -1;
    bool ok_ = false;
};

// The fuel knob's adjustment (ENGINE, FUEL, the knob, ADJ.) goes no further
// than the totals the other displays take: past them it is held at the bound
// (a tenth of the tanks above full, or ten tanks burned), within them it is
// made whole, and the event it broadcasts is taken by a display with the
// same tanks. Unbounded, +10 gal on 68-gal tanks after a fill left used at
// -10.0 gal, which the partner refused.
TEST_F(LinkValuesTest, FuelKnobAdjustmentStaysWhereThePartnerTakesIt) {
    struct Row {
        const char* what;
        int32_t tankMax;  // tanks 1 and 2, tenths; tanks 3 and 4 get 10/24 of it
        int fillKey;      // 3 FILL MAINS, 4 FILL ALL
        int32_t units;    // of FUEL_FLOW: 0 gallons, 1 litres
        int32_t detents;
        double used, rem;  // afterwards, tenths of a gallon
    };
    // Tanks of 24.0, 24.0, 10.0 and 10.0 gal: C = 680 tenths.
    const std::vector<Row> rows = {
        {"+10 gal after a fill: held a tenth of the tanks above full", 240, 4, 0, 100, -68, 748},
        {"+6.8 gal after a fill: whole, at the bound", 240, 4, 0, 68, -68, 748},
        {"+2 gal after filling the mains: whole", 240, 3, 0, 20, 180, 500},
        {"-1,000 gal after a fill: held at ten tanks burned", 240, 4, 0, -10000, 6800, -6120},
        {"+40 l after a fill: held", 240, 4, 1, 80, -68, 748},
        {"no tanks: +300 gal: held at a tenth of 1,000 gal", 0, 4, 0, 3000, -1000, 1000},
    };
    for (const Row& r : rows) {
        for (int32_t t = TANK_1; t <= TANK_4; ++t) G_instLimits[t].MAX = t <= TANK_2 ? r.tankMax : r.tankMax * 10 / 24;
        G_instLimits[FUEL_FLOW].UNITS = r.units;
        G_modules[MOD_ENG].netMode = NET_TXD;
        G_pageId = 3;
        G_menuPath = 0;
        InitScreenConfig();
        std::string sent;
        {
            // Open only while this display sends: a datagram addressed to
            // this display reaches just one of the sockets on its port.
            EventListener partner;
            ASSERT_TRUE(partner.ok());
            for (int key : {3, 2, r.fillKey}) {  // ENGINE, FUEL, the fill
                G_keyEvent = key;
                HandleScreenEvent();
            }
            ASSERT_FALSE(partner.Next(NET_EV_FUEL_TOTALS).empty()) << r.what << ": the fill's event";
            G_knobRight.detents = r.detents;
            HandleScreenEvent();
            G_keyEvent = 5;  // ADJ.
            HandleScreenEvent();
            sent = partner.Next(NET_EV_FUEL_TOTALS);
        }
        ASSERT_FALSE(sent.empty()) << r.what << ": the adjustment's event";
        const double used = G_NVRam.galsUsed, rem = G_NVRam.galsRem;
        EXPECT_EQ(used, r.used) << r.what;
        EXPECT_EQ(rem, r.rem) << r.what;
        EXPECT_EQ(+G_instValue[FUEL_COMP].value, static_cast<int32_t>(r.used)) << r.what;
        EXPECT_EQ(+G_instValue[FUEL_COMP].auxValue, static_cast<int32_t>(r.rem)) << r.what;

        // The same event from this display at a partner with the same tanks
        // (the partner's own totals elsewhere): taken, in both stored copies.
        G_modules[MOD_ENG].netMode = NET_OFF;
        G_NVRam.galsUsed = 11;
        G_NVRam.galsRem = 22;
        WriteNVRam(1);
        const uint32_t dropped = G_netStats.outOfRange;
        ASSERT_TRUE(Deliver(MOD_SYSTEM, kNetItemEvent, sent, "127.0.0.176")) << r.what;
        EXPECT_EQ(G_netStats.outOfRange, dropped) << r.what << "\n" << testsupport::LogText(root_);
        // Written at once, or within the second after the previous event's write.
        TickAdvanceManual(kTicksPerSecond);
        NVRamLinkWriteDue();
        for (const char* copy : {"qxsnvram1", "qxsnvram2"}) {
            const NVRAM_RECORD stored = Stored(copy);
            const double storedUsed = stored.galsUsed, storedRem = stored.galsRem;  // packed fields
            EXPECT_EQ(storedUsed, r.used) << r.what << " " << copy;
            EXPECT_EQ(storedRem, r.rem) << r.what << " " << copy;
        }
    }
    EXPECT_TRUE(Logged("FUEL COMP: Adjust (GAL USED) Rem:74.8 Used:-6.8")) << testsupport::LogText(root_);
}

// Engine values (item 3) and engine times (item 4) are taken from the source
// display only (176 here; every sender in playback): items of another
// display's address (177) beside the source's change no instrument value, no
// freshness and no stored total or time, whatever their sequence numbers,
// and the source's next items still arrive.
TEST_F(LinkValuesTest, EngineItemsOnlyFromTheSourceDisplay) {
    struct Row {
        const char* what;
        const char* from;
        int type;  // 3 values, 4 times
        int32_t rpm;  // item 3: RPM; the fuel totals are rpm / 10 used, rpm / 5 remaining
        float hobbs;  // item 4
        uint32_t seqAhead;  // sent this far ahead of the source's sequence
        bool playback;
        bool taken;
    };
    const std::vector<Row> rows = {
        {"source values", "127.0.0.176", 3, 2400, 0, 0, false, true},
        {"forged values", "127.0.0.177", 3, 2500, 0, 0, false, false},
        {"forged values far ahead", "127.0.0.177", 3, 2600, 0, 1000, false, false},
        {"source values after them", "127.0.0.176", 3, 2410, 0, 0, false, true},
        {"forged times", "127.0.0.177", 4, 0, 9999.5f, 1000, false, false},
        {"source times", "127.0.0.176", 4, 0, 1234.5f, 0, false, true},
        {"playback: values of any display", "127.0.0.177", 3, 2200, 0, 0, true, true},
        {"playback: times of any display", "127.0.0.178", 4, 0, 1500.5f, 0, true, true},
    };
    G_modules[MOD_ENG].netMode = NET_RCV;
    G_modules[MOD_ENG].netState = 2;
    G_NVRam.galsUsed = 123;
    G_NVRam.galsRem = 456;
    G_NVRam.hobbsTime = 100.0f;
    G_instValue[FUEL_COMP] = {123, 456, 1};
    WriteNVRam(1);
    for (const Row& r : rows) {
        G_NVRam.systemMode = r.playback ? SYSMODE_PLAYBACK : SYSMODE_NORMAL;
        G_engDataFresh = 0;
        INST_VALUE before[INST_COUNT];
        memcpy(before, G_instValue, sizeof before);
        const NVRAM_RECORD stored = Stored("qxsnvram1");
        const std::string payload =
            r.type == 3
                ? EngineValues({{FUEL_COMP, r.rpm / 10, r.rpm / 5, 1}, {RPM, r.rpm, 0, 1}, {OIL_PSI, r.rpm / 40, 0, 1}})
                : EngineTimes(r.hobbs, 1.5f);
        ASSERT_TRUE(linktest::Deliver(MOD_ENG, r.type, payload, r.from, ++seq_ + r.seqAhead, kBoundMs)) << r.what;
        UpdateFuelEndurance();  // the engine task's step that keeps received totals
        WriteNVRam(1);
        const NVRAM_RECORD after = Stored("qxsnvram1");
        const double used = after.galsUsed, rem = after.galsRem;  // packed fields
        const float hobbs = after.hobbsTime;
        if (!r.taken) {
            EXPECT_EQ(memcmp(before, G_instValue, sizeof before), 0) << r.what;
            EXPECT_EQ(+G_engDataFresh, 0) << r.what;
            EXPECT_EQ(memcmp(&after, &stored, kCovered), 0) << r.what;
        } else if (r.type == 3) {
            EXPECT_EQ(+G_instValue[RPM].value, r.rpm) << r.what;
            EXPECT_EQ(+G_instValue[OIL_PSI].value, r.rpm / 40) << r.what;
            EXPECT_EQ(+G_engDataFresh, 40) << r.what;
            EXPECT_EQ(used, r.rpm / 10) << r.what;
            EXPECT_EQ(rem, r.rpm / 5) << r.what;
        } else {
            EXPECT_EQ(hobbs, r.hobbs) << r.what;
            EXPECT_EQ(+G_instValue[HOBBS_TIME].value, static_cast<int32_t>(r.hobbs * 100)) << r.what;
        }
    }
    G_NVRam.systemMode = SYSMODE_NORMAL;
}

// Event 33 (one instrument value) only from the display this one takes its
// engine from, whether that display is away or sending: forged RPM, oil
// pressure and fuel totals from another address change no value and store
// nothing, even far ahead in sequence; the source's coolant temperature (the
// instrument its engine task sends after each item 3) arrives; a replay
// takes every sender's.
TEST_F(LinkValuesTest, InstrumentEventOnlyFromTheSourceDisplay) {
    struct Row {
        const char* what;
        const char* from;
        int32_t inst, value, aux;
        uint32_t seqAhead;
        bool playback;
        bool taken;
    };
    const std::vector<Row> rows = {
        {"source away: forged RPM", "127.0.0.177", RPM, 2500, 0, 0, false, false},
        {"source away: forged fuel totals", "127.0.0.177", FUEL_COMP, 123, 456, 0, false, false},
        {"source coolant", "127.0.0.176", COOL_TEMP, 180, 0, 0, false, true},
        {"forged oil pressure 0", "127.0.0.177", OIL_PSI, 0, 0, 0, false, false},
        {"forged RPM far ahead", "127.0.0.177", RPM, 2600, 0, 1000, false, false},
        {"forged fuel totals", "127.0.0.177", FUEL_COMP, 12, 45, 0, false, false},
        {"source coolant after them", "127.0.0.176", COOL_TEMP, 190, 0, 0, false, true},
        {"playback: any display", "127.0.0.177", RPM, 2200, 0, 0, true, true},
    };
    G_modules[MOD_ENG].netMode = NET_RCV;
    G_modules[MOD_ENG].netState = 2;
    G_NVRam.galsUsed = 20;
    G_NVRam.galsRem = 30;
    G_instValue[FUEL_COMP] = {20, 30, 1};
    G_instValue[RPM] = {2400, 0, 1};
    G_instValue[OIL_PSI] = {60, 0, 1};
    WriteNVRam(1);
    for (const Row& r : rows) {
        G_NVRam.systemMode = r.playback ? SYSMODE_PLAYBACK : SYSMODE_NORMAL;
        INST_VALUE before[INST_COUNT];
        memcpy(before, G_instValue, sizeof before);
        ASSERT_TRUE(linktest::Deliver(MOD_SYSTEM, kNetItemEvent,
                                      Event(NET_EV_INST_VALUE, {r.inst, r.value, r.aux, 1}), r.from,
                                      ++seq_ + r.seqAhead, kBoundMs))
            << r.what;
        UpdateFuelEndurance();  // the engine task's step that keeps received totals
        WriteNVRam(1);
        if (r.taken) {
            EXPECT_EQ(+G_instValue[r.inst].value, r.value) << r.what;
            EXPECT_EQ(+G_instValue[r.inst].sensorValid, 1) << r.what;
        } else {
            EXPECT_EQ(memcmp(before, G_instValue, sizeof before), 0) << r.what;
        }
        for (const char* copy : {"qxsnvram1", "qxsnvram2"}) {
            const NVRAM_RECORD stored = Stored(copy);
            const double used = stored.galsUsed, rem = stored.galsRem;  // packed fields
            EXPECT_EQ(used, 20) << r.what << " " << copy;
            EXPECT_EQ(rem, 30) << r.what << " " << copy;
        }
    }
    G_NVRam.systemMode = SYSMODE_NORMAL;
}

// Settings events from the link change the record at once but reach its
// files at most once a second: a burst of 10,000 valid ones (G-meter extremes,
// autopilot speed limits, lateral gains in turn, from a third display) costs a
// write of both copies per second of the burst at most, and the newest values
// are in the newer copy within 2 s of the last (the power-down's write of one
// still waiting: PowerTest.ALinkSettingWaitingForItsWriteIsKeptByThePowerDown).
TEST_F(LinkValuesTest, AFloodOfSettingsEventsIsWrittenAtMostOnceASecond) {
    constexpr int kEvents = 10000, kChunk = 100;
    auto event = [](int i) {
        const int32_t v = i % 400;
        switch (i % 3) {
        case 0: return Event(NET_EV_GMETER, {-v - 1, v + 1});
        case 1: return Event(NET_EV_AP_SPEED_LIMITS, {v % 100, v % 100 + 100});
        default: return Event(NET_EV_AP_LAT_GAINS, {v, v, v, v % 90 + 10});
        }
    };
    // The newest values, as the last event of each kind (of events 0..last)
    // left them.
    auto holdsNewest = [](const NVRAM_RECORD& r, int last) {
        auto lastOf = [last](int kind) { return (last - (last % 3 - kind + 3) % 3) % 400; };
        const int32_t g = lastOf(0), a = lastOf(1), l = lastOf(2);
        return r.gMeterMin == -g - 1 && r.gMeterMax == g + 1 && r.apMinSpd == a % 100 &&
               r.apMaxSpd == a % 100 + 100 && r.apGains[ApGainIndex(0, 1)] == l &&
               r.apGains[ApGainIndex(0, 0)] == l % 90 + 10;
    };
    auto newer = [&] {
        const NVRAM_RECORD a = Stored("qxsnvram1"), b = Stored("qxsnvram2");
        return a.writeCount > b.writeCount ? a : b;
    };
    // The main loop: the dispatcher and the settings task, on the manual clock.
    auto pass = [] {
        TickAdvanceManual(kDispatchRearmTicks + 1);
        QXS_fileDispatch();
        NVRamLinkWriteDue();
    };
    const uint32_t writesBefore = G_NVRam.writeCount;
    const uint32_t start = GetNowTicks();
    const uint32_t accepted = G_netStats.accepted;
    for (int i = 0; i < kEvents; i += kChunk) {
        for (int k = i; k < i + kChunk; ++k)
            ASSERT_TRUE(linkdatagram::Send(MOD_SYSTEM, linkdatagram::Datagram(kNetItemEvent, event(k), ++seq_),
                                           "127.0.0.177"));
        ASSERT_TRUE(linkdatagram::DispatchUntilAccepted(accepted + i, kChunk, kBoundMs, NVRamLinkWriteDue))
            << "event " << i;
    }
    EXPECT_TRUE(holdsNewest(G_NVRam, kEvents - 1)) << "the record changes at once";
    const uint32_t seconds = TicksSince(GetNowTicks(), start) / kTicksPerSecond;
    EXPECT_LE(G_NVRam.writeCount - writesBefore, 2 * (seconds + 1))
        << kEvents << " events over " << seconds << " s of the clock";
    const uint32_t last = GetNowTicks();
    while (!holdsNewest(newer(), kEvents - 1) && TicksSince(GetNowTicks(), last) <= 2 * kTicksPerSecond) pass();
    EXPECT_TRUE(holdsNewest(newer(), kEvents - 1)) << "the newest values in the files within 2 s";
}

// Every engine value of item 3 against its instrument's range: one out of
// range keeps that instrument's value (counted, logged), the others follow.
TEST_F(LinkValuesTest, EngineValuesOutOfRangeKeepTheirOwn) {
    struct Row {
        EngEntry entry;
        bool taken;
    };
    const std::vector<Row> rows = {
        {{RPM, 24000, 0, 1}, true},          {{RPM, 200000, 0, 1}, true},
        {{RPM, 200001, 0, 1}, false},        {{RPM, -1, 0, 1}, false},
        {{FUEL_FLOW, 100000, 0, 1}, true},   {{FUEL_FLOW, -5, 0, 1}, false},
        {{TANK_1, 0, 1, 1}, true},           {{TANK_1, 1000000, 1, 1}, true},
        {{TANK_1, 1000001, 0, 1}, false},    {{TANK_2, 150, 2, 1}, false},
        {{ELEV_TRIM, 1000, 30, 1}, true},    {{ELEV_TRIM, 500, 31, 1}, false},
        {{FLAP_ANG, 2001, 0, 1}, false},     {{EGT_1, 14500, 0, 1}, true},
        {{CHT_6, 50000, 0, 0}, true},        {{CHT_6, 50001, 0, 1}, false},
        {{CHT_3, 3800, 0, -1}, false},       {{OIL_TEMP, 1800, 12, 1}, false},
        {{HP, 2000, 100000, 1}, true},       {{HP, 2001, 1800, 1}, false},
        {{AMPS_SHUNT, -100000, 0, 1}, true}, {{MANIFOLD, 1359049947, 0, 1}, false},
    };
    G_modules[MOD_ENG].netMode = NET_RCV;
    G_modules[MOD_ENG].netState = 2;
    for (const Row& r : rows) {
        const int32_t inst = r.entry.inst;
        G_instValue[inst].value = 11;
        G_instValue[inst].auxValue = 0;
        G_instValue[inst].sensorValid = 0;
        G_instValue[OIL_PSI].value = 0;
        const uint32_t dropped = G_netStats.outOfRange;
        // A second instrument in range travels with it and is always taken.
        ASSERT_TRUE(Deliver(MOD_ENG, 3, EngineValues({r.entry, {OIL_PSI, 655, 0, 1}}), "127.0.0.176"))
            << G_instKeys[inst] << " " << r.entry.value;
        const int32_t value = G_instValue[inst].value, aux = G_instValue[inst].auxValue;
        const int32_t valid = G_instValue[inst].sensorValid;
        if (r.taken) {
            EXPECT_EQ(value, r.entry.value) << G_instKeys[inst];
            EXPECT_EQ(aux, r.entry.aux) << G_instKeys[inst];
            EXPECT_EQ(valid, r.entry.valid) << G_instKeys[inst];
        } else {
            EXPECT_EQ(value, 11) << G_instKeys[inst] << " " << r.entry.value;
            EXPECT_EQ(valid, 0) << G_instKeys[inst];
        }
        EXPECT_EQ(+G_instValue[OIL_PSI].value, 655) << G_instKeys[inst];
        EXPECT_EQ(G_netStats.outOfRange, dropped + (r.taken ? 0 : 1)) << G_instKeys[inst] << " " << r.entry.value;
    }
    EXPECT_TRUE(Logged("NET: value out of range, item 3: RPM 200001")) << testsupport::LogText(root_);
    EXPECT_TRUE(Logged("NET: value out of range, item 3: TANK_2 second value 2"));
}

// A field of a record as the link carries it.
void Put(void* at, NetField type, double v) {
    switch (type) {
    case NetField::U8: { const auto x = static_cast<uint8_t>(v); memcpy(at, &x, 1); break; }
    case NetField::I8: { const auto x = static_cast<int8_t>(v); memcpy(at, &x, 1); break; }
    case NetField::U16: { const auto x = static_cast<uint16_t>(v); memcpy(at, &x, 2); break; }
    case NetField::I16: { const auto x = static_cast<int16_t>(v); memcpy(at, &x, 2); break; }
    case NetField::U32: { const auto x = static_cast<uint32_t>(v); memcpy(at, &x, 4); break; }
    case NetField::I32: { const auto x = static_cast<int32_t>(v); memcpy(at, &x, 4); break; }
    case NetField::F32: { const auto x = static_cast<float>(v); memcpy(at, &x, 4); break; }
    }
}
double Get(const void* at, NetField type) {
    double v = 0;
    switch (type) {
    case NetField::U8: { uint8_t x; memcpy(&x, at, 1); v = x; break; }
    case NetField::I8: { int8_t x; memcpy(&x, at, 1); v = x; break; }
    case NetField::U16: { uint16_t x; memcpy(&x, at, 2); v = x; break; }
    case NetField::I16: { int16_t x; memcpy(&x, at, 2); v = x; break; }
    case NetField::U32: { uint32_t x; memcpy(&x, at, 4); v = x; break; }
    case NetField::I32: { int32_t x; memcpy(&x, at, 4); v = x; break; }
    case NetField::F32: { float x; memcpy(&x, at, 4); v = x; break; }
    }
    return v;
}

// One datagram of an item (or event) with one field set, and that field in
// this display's record afterwards: the value sent when taken, the value it
// held when the datagram was dropped.
struct RecordCase {
    const char* what;
    int module, type;
    std::string payload;
    void* field;  // in this display's record
    NetField kind;
    double sent;
    bool taken;
};
template <typename T>
RecordCase Row(const char* what, int module, int type, T base, size_t at, NetField kind, double sent, void* field,
               bool taken, size_t length = sizeof(T)) {
    Put(reinterpret_cast<uint8_t*>(&base) + at, kind, sent);
    return {what, module, type, std::string(reinterpret_cast<const char*>(&base), length), field, kind, sent, taken};
}
template <typename T>
RecordCase Row(const char* what, int module, int type, T base, T* record, size_t at, NetField kind, double sent,
               bool taken, size_t length = sizeof(T)) {
    return Row(what, module, type, base, at, kind, sent, reinterpret_cast<uint8_t*>(record) + at, taken, length);
}
RecordCase EvRow(const char* what, int32_t code, std::vector<int32_t> args, void* field, NetField kind, double sent,
                 bool taken) {
    return {what, MOD_SYSTEM, kNetItemEvent, Event(code, std::move(args)), field, kind, sent, taken};
}

AIR_DATA BaseAir() {
    AIR_DATA a{};
    a.baro = 29921;
    return a;
}
DATE_TIME BaseDate() {
    DATE_TIME t{};
    t.year = 2031;
    t.month = 5;
    t.day = 17;
    t.hour = 12;
    return t;
}

DATE_TIME LastMinute() {
    DATE_TIME t = BaseDate();
    t.month = 12;
    t.day = 31;
    t.hour = 23;
    t.minute = 59;
    t.second = 30;
    return t;
}

// Every item handler that writes a record, with a value inside, on the edge
// of and beyond each checked field's range: what is taken is in the record,
// a datagram with a value out of range leaves the record and the stored
// settings as they were (counted, logged).
TEST_F(LinkValuesTest, EveryItemHandlerChecksItsRecord) {
    using F = NetField;
    const float nan = __builtin_nanf("");
    const AIR_DATA air = BaseAir();
    const AHRS_DATA ahrs{};
    const AOA_STATE aoa{};
    const NAV_SOURCE src{};
    const TRAFFIC_BLOCK traffic{};
    const XM_STATUS status{};
    const BIO_RECORD bio{};
    uint8_t plan[kFltPlanBlockSize] = {};
    FLT_PLAN_WP& mapWp = G_Nav.fltPlan.plans[3].wp[14];
    FLT_PLAN_WP& evWp = G_Nav.fltPlan.plans[1].wp[2];
    const size_t wp14 = 12 + 14 * kFltPlanWireWpt;
    const int32_t kKsjc = 'K' | 'S' << 8 | 'J' << 16 | 'C' << 24;  // a waypoint's identifier, first four bytes
    const size_t route14 = offsetof(NAV_SOURCE, route) + 14 * sizeof(ROUTE_POINT);
    const size_t target5 = offsetof(TRAFFIC_BLOCK, targets) + 5 * sizeof(TRAFFIC_TARGET);
    auto planRow = [&](const char* what, size_t at, F kind, double sent, void* field, bool taken) {
        uint8_t block[kFltPlanBlockSize];
        memcpy(block, plan, sizeof block);
        Put(block + at, kind, sent);
        return RecordCase{what, MOD_MAP, 32, std::string(reinterpret_cast<const char*>(block), sizeof block), field,
                          kind, sent, taken};
    };
    const std::vector<RecordCase> cases = {
        // Air data (item 1) and its settings word (item 6).
        Row("air: true airspeed", MOD_AIR, 1, air, &G_AirData, offsetof(AIR_DATA, tas), F::I32, 1800, true),
        Row("air: density altitude at its top", MOD_AIR, 1, air, &G_AirData, offsetof(AIR_DATA, densAlt), F::I32,
            150000, true),
        Row("air: density altitude beyond", MOD_AIR, 1, air, &G_AirData, offsetof(AIR_DATA, densAlt), F::I32,
            150001, false),
        Row("air: baro correction beyond", MOD_AIR, 1, air, &G_AirData, offsetof(AIR_DATA, baroCorr), F::I32,
            -1359049947, false),
        Row("air: OAT valid not a flag", MOD_AIR, 1, air, &G_AirData, offsetof(AIR_DATA, oatValid), F::U8, 2, false),
        Row("air: pressure altitude at its floor", MOD_AIR, 1, air, &G_AirData, offsetof(AIR_DATA, pressAlt), F::I32,
            -5000, true),
        Row("air: mean vertical speed beyond", MOD_AIR, 1, air, &G_AirData, offsetof(AIR_DATA, vsMean), F::I32,
            20001, false),
        Row("air settings word", MOD_AIR, 6, std::array<uint8_t, 132>{}, 0, F::I32, 77, &G_NVRam.airItemWord, true),
        // Attitude (item 2).
        Row("attitude: heading", MOD_AHRS, 2, ahrs, &G_Ahrs, offsetof(AHRS_DATA, heading), F::I32, 1234, true),
        Row("attitude: heading 359.9", MOD_AHRS, 2, ahrs, &G_Ahrs, offsetof(AHRS_DATA, heading), F::I32, 3599, true),
        Row("attitude: heading 360", MOD_AHRS, 2, ahrs, &G_Ahrs, offsetof(AHRS_DATA, heading), F::I32, 3600, false),
        Row("attitude: heading negative", MOD_AHRS, 2, ahrs, &G_Ahrs, offsetof(AHRS_DATA, heading), F::I32, -1, false),
        Row("attitude: roll at its edge", MOD_AHRS, 2, ahrs, &G_Ahrs, offsetof(AHRS_DATA, roll), F::I32, -1800, true),
        Row("attitude: roll beyond", MOD_AHRS, 2, ahrs, &G_Ahrs, offsetof(AHRS_DATA, roll), F::I32, -1801, false),
        Row("attitude: pitch beyond", MOD_AHRS, 2, ahrs, &G_Ahrs, offsetof(AHRS_DATA, pitch), F::I32, 9001, false),
        Row("attitude: yaw rate beyond", MOD_AHRS, 2, ahrs, &G_Ahrs, offsetof(AHRS_DATA, yawRate), F::I32, 20001,
            false),
        Row("attitude: status word of three digits", MOD_AHRS, 2, ahrs, &G_Ahrs, offsetof(AHRS_DATA, status), F::I32,
            0xFFFFFF, true),
        Row("attitude: status word beyond", MOD_AHRS, 2, ahrs, &G_Ahrs, offsetof(AHRS_DATA, status), F::I32,
            0x1000000, false),
        Row("attitude: load factor at its top", MOD_AHRS, 2, ahrs, &G_Ahrs, offsetof(AHRS_DATA, loadFactor), F::I32,
            1000, true),
        // Angle of attack (item 8).
        Row("AOA: segment", MOD_AOA, 8, aoa, &G_AoaState, offsetof(AOA_STATE, aoaSegment), F::I32, 12, true),
        Row("AOA: segment 31", MOD_AOA, 8, aoa, &G_AoaState, offsetof(AOA_STATE, aoaSegment), F::I32, 31, true),
        Row("AOA: segment 32", MOD_AOA, 8, aoa, &G_AoaState, offsetof(AOA_STATE, aoaSegment), F::I32, 32, false),
        Row("AOA: capture step 7", MOD_AOA, 8, aoa, &G_AoaState, offsetof(AOA_STATE, aoaCapture), F::I32, 7, false),
        Row("AOA: angle beyond", MOD_AOA, 8, aoa, &G_AoaState, offsetof(AOA_STATE, aoa), F::I32, -901, false),
        // Navigation sources (items 14..17).
        Row("source: latitude", MOD_NAVSRC1, 14, src, NavSource(0), offsetof(NAV_SOURCE, lat), F::F32, 37.5, true),
        Row("source: latitude at the pole", MOD_NAVSRC1, 14, src, NavSource(0), offsetof(NAV_SOURCE, lat), F::F32,
            -90, true),
        Row("source: latitude beyond", MOD_NAVSRC1, 14, src, NavSource(0), offsetof(NAV_SOURCE, lat), F::F32, 90.5,
            false),
        Row("source: waypoint longitude not a number", MOD_NAVSRC1, 14, src, NavSource(0),
            offsetof(NAV_SOURCE, wptLon), F::F32, nan, false),
        Row("source: name index NONE", MOD_NAVSRC1, 14, src, NavSource(0), offsetof(NAV_SOURCE, nameIdx), F::U8, 13,
            true),
        Row("source: name index beyond its table", MOD_NAVSRC1, 14, src, NavSource(0), offsetof(NAV_SOURCE, nameIdx),
            F::U8, 14, false),
        Row("source: cross-track at its edge", MOD_NAVSRC1, 14, src, NavSource(0), offsetof(NAV_SOURCE, xtk), F::I16,
            -9999, true),
        Row("source: cross-track beyond", MOD_NAVSRC1, 14, src, NavSource(0), offsetof(NAV_SOURCE, xtk), F::I16,
            10000, false),
        Row("source: last route point beyond", MOD_NAVSRC1, 14, src, NavSource(0),
            route14 + offsetof(ROUTE_POINT, lon), F::F32, -180.5, false),
        Row("source: variation beyond", MOD_NAVSRC1, 14, src, NavSource(0), offsetof(NAV_SOURCE, magVar), F::I16,
            1801, false),
        Row("source: route of 15", MOD_NAVSRC1, 14, src, NavSource(0), offsetof(NAV_SOURCE, routeCount), F::U8, 15,
            true),
        Row("source: route of 16", MOD_NAVSRC1, 14, src, NavSource(0), offsetof(NAV_SOURCE, routeCount), F::U8, 16,
            false),
        Row("source: last route point at 180 west", MOD_NAVSRC1, 14, src, NavSource(0),
            route14 + offsetof(ROUTE_POINT, lon), F::F32, -180, true),
        Row("source: GPS flags of the unused bits", MOD_NAVSRC1, 14, src, NavSource(0),
            offsetof(NAV_SOURCE, gpsFlags), F::U32, 1u << 26, false),
        Row("map route: ground track", MOD_MAP, 17, src, NavSource(3), offsetof(NAV_SOURCE, trackTrue), F::I16, 2700,
            true),
        Row("map route: port beyond", MOD_MAP, 17, src, NavSource(3), offsetof(NAV_SOURCE, port), F::U8, 6, false),
        // The map's flight plan (item 32).
        planRow("plan: last waypoint's altitude", wp14 + offsetof(FLT_PLAN_WP, alt), F::I32, 4500, &mapWp.alt, true),
        planRow("plan: altitude none", wp14 + offsetof(FLT_PLAN_WP, alt), F::I32, kFltAltNone, &mapWp.alt, true),
        planRow("plan: altitude beyond", wp14 + offsetof(FLT_PLAN_WP, alt), F::I32, kFltAltNone + 1, &mapWp.alt, false),
        planRow("plan: crossing 25 NM before", wp14 + offsetof(FLT_PLAN_WP, crossBefore), F::F32, 25,
                &mapWp.crossBefore, true),
        planRow("plan: crossing beyond", wp14 + offsetof(FLT_PLAN_WP, crossBefore), F::F32, 25.5, &mapWp.crossBefore,
                false),
        planRow("plan: path angle not a number", wp14 + offsetof(FLT_PLAN_WP, pathAngle), F::F32, nan,
                &mapWp.pathAngle, false),
        planRow("plan: latitude beyond", wp14 + offsetof(FLT_PLAN_WP, lat), F::I32, 90.0 * 262144 + 1, &mapWp.lat,
                false),
        planRow("plan: 15 waypoints", 8, F::I32, 15, &G_Nav.fltPlan.plans[3].count, true),
        planRow("plan: 16 waypoints", 8, F::I32, 16, &G_Nav.fltPlan.plans[3].count, false),
        planRow("plan: leg beyond", 4, F::I32, 15, &G_Nav.fltPlan.plans[3].curLeg, false),
        // Traffic (items 19, 25, 26).
        Row("ADS-B: 32 targets", MOD_TRAFFIC, 25, traffic, &G_trafficAdsb, offsetof(TRAFFIC_BLOCK, count), F::U8, 32,
            true),
        Row("ADS-B: 33 targets", MOD_TRAFFIC, 25, traffic, &G_trafficAdsb, offsetof(TRAFFIC_BLOCK, count), F::U8, 33,
            false),
        Row("ADS-B: target latitude at the pole", MOD_TRAFFIC, 25, traffic, &G_trafficAdsb,
            target5 + offsetof(TRAFFIC_TARGET, lat), F::I32, 90.0 * 262144, true),
        Row("ADS-B: target longitude beyond", MOD_TRAFFIC, 25, traffic, &G_trafficAdsb,
            target5 + offsetof(TRAFFIC_TARGET, lon), F::I32, -180.0 * 262144 - 1, false),
        Row("ADS-B: target track unknown", MOD_TRAFFIC, 25, traffic, &G_trafficAdsb,
            target5 + offsetof(TRAFFIC_TARGET, track), F::I32, -1, true),
        Row("ADS-B: target track 360", MOD_TRAFFIC, 25, traffic, &G_trafficAdsb,
            target5 + offsetof(TRAFFIC_TARGET, track), F::I32, 3600, false),
        Row("TCAS: flags beyond a byte", MOD_TRAFFIC, 26, traffic, &G_trafficTcas,
            target5 + offsetof(TRAFFIC_TARGET, flags), F::U32, 0x100, false),
        Row("TCAS: relative altitude none", MOD_TRAFFIC, 26, traffic, &G_trafficTcas,
            target5 + offsetof(TRAFFIC_TARGET, relAlt), F::I32, kTrafficNoRelAlt, true),
        Row("TIS: 20 targets", MOD_TRAFFIC, 19, traffic, &G_trafficTis, offsetof(TRAFFIC_BLOCK, count), F::U8, 20,
            true, kTisItemBytes),
        Row("TIS: 21 targets", MOD_TRAFFIC, 19, traffic, &G_trafficTis, offsetof(TRAFFIC_BLOCK, count), F::U8, 21,
            false, kTisItemBytes),
        Row("TIS: range of random words", MOD_TRAFFIC, 19, traffic, &G_trafficTis,
            target5 + offsetof(TRAFFIC_TARGET, range), F::I32, 1359049947, false, kTisItemBytes),
        // CO and blood oxygen (item 23).
        Row("CO level", MOD_SYSTEM, 23, bio, &G_Bio, offsetof(BIO_RECORD, coPpm), F::I32, 35, true),
        Row("CO level of five digits", MOD_SYSTEM, 23, bio, &G_Bio, offsetof(BIO_RECORD, coPpm), F::I32, 99999, true),
        Row("CO level beyond", MOD_SYSTEM, 23, bio, &G_Bio, offsetof(BIO_RECORD, coPpm), F::I32, 100000, false),
        Row("oxygen saturation 101", MOD_SYSTEM, 23, bio, &G_Bio, offsetof(BIO_RECORD, spo2), F::I32, 101, false),
        Row("text not ended", MOD_SYSTEM, 23, bio, &G_Bio, offsetof(BIO_RECORD, hTextEnd), F::U8, 'A', false),
        // Weather servers' status (items 27, 28).
        Row("XM status: strong signal", MOD_WX, 27, status, &G_Wx.xmStatus, offsetof(XM_STATUS, signal), F::U8, 3,
            true),
        Row("XM status: signal 4", MOD_WX, 27, status, &G_Wx.xmStatus, offsetof(XM_STATUS, signal), F::U8, 4, false),
        Row("XM status: server unit beyond", MOD_WX, 27, status, &G_Wx.xmStatus, offsetof(XM_STATUS, serverUnit),
            F::I32, 256, false),
        Row("FIS-B status, short: antenna shorted", MOD_WX, 28, status, &G_Wx.fisbStatus,
            offsetof(XM_STATUS, antenna), F::U8, 7, true, 100),
        Row("FIS-B status, short: antenna 8", MOD_WX, 28, status, &G_Wx.fisbStatus, offsetof(XM_STATUS, antenna),
            F::U8, 8, false, 100),
        // Date and time (item 33; a date taken sets this process's clock).
        Row("date", MOD_SYSTEM, 33, BaseDate(), &G_dateTime, offsetof(DATE_TIME, month), F::I32, 6, true),
        Row("date: last minute of 2099", MOD_SYSTEM, 33, LastMinute(), &G_dateTime, offsetof(DATE_TIME, year), F::I32,
            2099, true),
        Row("date: 2100", MOD_SYSTEM, 33, LastMinute(), &G_dateTime, offsetof(DATE_TIME, year), F::I32, 2100, false),
        Row("date: month 13", MOD_SYSTEM, 33, BaseDate(), &G_dateTime, offsetof(DATE_TIME, month), F::I32, 13, false),
        Row("date: microseconds beyond", MOD_SYSTEM, 33, BaseDate(), &G_dateTime, offsetof(DATE_TIME, tvUsec), F::I32,
            1000000, false),
        // Events that write a record: a plan's waypoint (and the waypoint
        // history file), the autopilot link's state.
        EvRow("waypoint altitude", NET_EV_FPL_WAYPOINT, {1, 2, 8500, 500, 0, kKsjc, 0, 300}, &evWp.alt, F::I32, 8500, true),
        EvRow("waypoint altitude beyond", NET_EV_FPL_WAYPOINT, {1, 2, 1359049947, 500, 0, kKsjc, 0, 300}, &evWp.alt,
              F::I32, 1359049947, false),
        EvRow("waypoint crossing at its edge", NET_EV_FPL_WAYPOINT, {1, 2, 8500, 2500, 0, kKsjc, 0, 300},
              &evWp.crossBefore, F::F32, 25, true),
        EvRow("waypoint crossing beyond", NET_EV_FPL_WAYPOINT, {1, 2, 8500, 2501, 0, kKsjc, 0, 300}, &evWp.crossBefore,
              F::F32, 25.01f, false),
        EvRow("waypoint path angle negative", NET_EV_FPL_WAYPOINT, {1, 2, 8500, 0, 0, kKsjc, 0, -1}, &evWp.pathAngle,
              F::F32, -0.01f, false),
        EvRow("autopilot engaged", NET_EV_AP_ENGAGE, {2}, &G_Autopilot.apEngaged, F::I32, 2, true),
        EvRow("autopilot engaged 3", NET_EV_AP_ENGAGE, {3}, &G_Autopilot.apEngaged, F::I32, 3, false),
        EvRow("autopilot trim down", NET_EV_AP_TRIM, {-1}, &G_Autopilot.apTrim, F::I32, -1, true),
        EvRow("autopilot trim -2", NET_EV_AP_TRIM, {-2}, &G_Autopilot.apTrim, F::I32, -2, false),
        EvRow("autopilot link alive", NET_EV_AP_LINK, {1, 1, 0, 1}, &G_Autopilot.apLinkAlive, F::I32, 1, true),
        EvRow("autopilot link, present not a flag", NET_EV_AP_LINK, {9, 1, 0, 0}, &G_Autopilot.apLinkAlive, F::I32,
              0, false),
    };
    for (int id : {MOD_AIR, MOD_AHRS, MOD_NAVSRC1, MOD_MAP, MOD_TRAFFIC}) {
        G_modules[id].netMode = NET_RCV;
        G_modules[id].netState = 2;
    }
    G_modules[MOD_AOA].netState = 2;
    G_BioSource = 2;
    for (const RecordCase& c : cases) {
        G_mapNav.routeActive = 0;
        // The field holds a value of its own before; a dropped datagram leaves it.
        const double own = c.sent == 7 ? 8 : 7;
        Put(c.field, c.kind, own);
        WriteNVRam(1);
        const NVRAM_RECORD before = G_NVRam;
        const uint32_t dropped = G_netStats.outOfRange;
        const char* from = c.module == MOD_SYSTEM ? "127.0.0.177" : "127.0.0.176";
        ASSERT_TRUE(Deliver(c.module, c.type, c.payload, from)) << c.what;
        const double now = Get(c.field, c.kind);
        if (c.taken)
            EXPECT_EQ(now, c.kind == F::F32 ? static_cast<double>(static_cast<float>(c.sent)) : c.sent) << c.what;
        else
            EXPECT_EQ(now, own) << c.what;
        EXPECT_EQ(G_netStats.outOfRange, dropped + (c.taken ? 0 : 1)) << c.what;
        // What reaches the settings is stored; a dropped datagram stores nothing.
        WriteNVRam(1);
        for (const char* copy : {"qxsnvram1", "qxsnvram2"}) {
            const NVRAM_RECORD stored = Stored(copy);
            if (c.field == &G_NVRam.airItemWord) {
                EXPECT_EQ(stored.airItemWord, c.sent) << copy;
            } else if (!c.taken) {
                EXPECT_EQ(memcmp(&stored, &before, kCovered), 0) << c.what << " " << copy;
            }
        }
    }
    // This process's clock back to the computer's.
    timeval now{};
    gettimeofday(&now, nullptr);
    PlatformSetSystemClock(now);
    // The waypoint taken is in the history, with its altitude.
    FLT_PLAN_WP found{};
    ASSERT_EQ(FltPlanHistFind("KSJC", 8, &found), 1);
    EXPECT_EQ(found.alt, 8500);
    EXPECT_TRUE(Logged("NET: value out of range, item 2: heading 3600")) << testsupport::LogText(root_);
    EXPECT_TRUE(Logged("NET: value out of range, item 14: route lon[14] -180.5"));
    EXPECT_TRUE(Logged("NET: value out of range, item 32: wp pathAngle[14] nan"));
    EXPECT_TRUE(Logged("NET: value out of range, item 19: count 21"));
    EXPECT_TRUE(Logged("NET: value out of range, event 34: alt 1359049947"));
}

// A waypoint edit (event 34) with the identifier's 8 bytes as given.
std::string WaypointEdit(int32_t wpt, int32_t alt, const char (&ident)[9]) {
    int32_t id[2];
    memcpy(id, ident, 8);
    return Event(NET_EV_FPL_WAYPOINT, {1, wpt, alt, 500, 0, id[0], id[1], 300});
}

// Counts the files renamed into a folder under one name (each whole write of
// a file written aside ends with one).
class RenameCount {
public:
    RenameCount(const std::string& dir, std::string name) : name_(std::move(name)) {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // Creations too: two like events in a row may reach the reader as one.
        ok_ = fd_ >= 0 && inotify_add_watch(fd_, dir.c_str(), IN_CREATE | IN_MOVED_TO) >= 0;
    }
    ~RenameCount() {
        if (fd_ >= 0) close(fd_);
    }
    bool ok() const { return ok_; }
    int count() {
        alignas(inotify_event) char buf[4096];
        ssize_t n;
        while ((n = read(fd_, buf, sizeof buf)) > 0) {
            for (char* p = buf; p < buf + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                if ((e->mask & IN_MOVED_TO) != 0 && e->len > 0 && name_ == e->name) ++count_;
                p += sizeof(inotify_event) + e->len;
            }
        }
        return count_;
    }

private:
    std::string name_;
    int fd_ = -1;
    bool ok_ = false;
    int count_ = 0;
};

// Waypoint edits from the link: a name with bytes that no identifier of the
// history holds is refused whole (counted, logged); a burst of valid ones
// goes into the history at once and into its file in at most a few writes,
// the last within the write interval after the burst.
TEST_F(LinkValuesTest, WaypointEditsFromTheLinkKeepTheHistoryNamedAndWriteItOnce) {
    const std::string map = root_.Path("/home/root/map");
    std::filesystem::create_directories(map);
    RenameCount writes(map, "fphist");
    ASSERT_TRUE(writes.ok());
    struct Name {
        const char* what;
        char ident[9];
        bool taken;
    };
    const Name names[] = {
        {"a control byte", "K\x01SJ", false},
        {"bytes above ASCII", "\xff\xfe\x80\x90", false},
        {"DEL", "KSJ\x7f", false},
        {"a byte after the padding", "KS\0\0X", false},
        {"padding first", "\0KSJC", false},
        {"four letters", "KSJC", true},
        {"eight characters", "ABCDEFGH", true},
        {"a GPS's user waypoint", "WPT 1", true},
        {"a runway", "RW16L", true},
    };
    for (const Name& n : names) {
        FLT_PLAN_WP& w = G_Nav.fltPlan.plans[1].wp[3];
        w = FLT_PLAN_WP{};
        const uint32_t dropped = G_netStats.outOfRange;
        ASSERT_TRUE(Deliver(MOD_SYSTEM, kNetItemEvent, WaypointEdit(3, 4500, n.ident), "127.0.0.177")) << n.what;
        EXPECT_EQ(G_netStats.outOfRange, dropped + (n.taken ? 0 : 1)) << n.what;
        EXPECT_EQ(+w.alt, n.taken ? 4500 : 0) << n.what;
        FLT_PLAN_WP found{};
        EXPECT_EQ(FltPlanHistFind(n.ident, 8, &found), n.taken ? 1 : 0) << n.what;
    }
    EXPECT_TRUE(Logged("NET: value out of range, event 34: ident 1")) << testsupport::LogText(root_);
    EXPECT_TRUE(Logged("NET: value out of range, event 34: ident padding 88"));
    for (const FLT_HIST_ENTRY& e : G_fltHist.entries)
        for (char c : e.ident) EXPECT_TRUE(c == '\0' || (c >= 0x20 && c <= 0x7E)) << static_cast<int>(c);
    // The names taken reach the file with the history's next due step.
    for (int i = 0; i < 4 && writes.count() < 1; ++i) {
        TickAdvanceManual(kFltHistWriteTicks);
        FltPlanHistWriteDue(false);
    }
    ASSERT_GE(writes.count(), 1);
    TickAdvanceManual(kFltHistWriteTicks);
    FltPlanHistWriteDue(false);
    const int before = writes.count();

    // 1,000 edits of new names from a display, 40 datagrams at a time, each
    // lot handled by one dispatcher pass as the main loop runs it, the
    // history's periodic step after every pass.
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in me{};
    me.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.176", &me.sin_addr);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&me), sizeof me), 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(PlatformPort(static_cast<uint16_t>(G_modules[MOD_SYSTEM].port)));
    inet_pton(AF_INET, "127.0.0.175", &to.sin_addr);
    const uint32_t start = GetNowTicks();
    constexpr int kEdits = 1000, kLot = 40;
    for (int i = 0; i < kEdits; i += kLot) {
        const uint32_t accepted = G_netStats.accepted;
        for (int k = i; k < i + kLot; ++k) {
            char ident[9] = {};
            std::snprintf(ident, sizeof ident, "W%04d", k);
            std::string d(14, '\0');
            NET_HEADER h{6, 3, 1, kNetItemEvent, 64, ++seq_, 0};
            memcpy(d.data(), &h, sizeof h);
            d += WaypointEdit(k % kFltPlanWpts, 1000 + k, ident);
            ASSERT_EQ(sendto(s, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
                      static_cast<ssize_t>(d.size()));
        }
        for (int pass = 0; pass < 2000 && G_netStats.accepted < accepted + kLot; ++pass) {
            TickAdvanceManual(kDispatchRearmTicks + 1);
            QXS_fileDispatch();
            FltPlanHistWriteDue(false);
            if (G_netStats.accepted < accepted + kLot) usleep(1000);
        }
        ASSERT_EQ(G_netStats.accepted, accepted + kLot) << "edit " << i;
    }
    close(s);
    EXPECT_LT(TicksSince(GetNowTicks(), start), 32768u) << "the burst took more than a second";
    // The file follows within the interval after the burst.
    TickAdvanceManual(kFltHistWriteTicks);
    FltPlanHistWriteDue(false);
    EXPECT_LE(writes.count() - before, 3);
    // The file holds the newest history: the last 32 names with their altitudes.
    const std::string file = testsupport::ReadFile(root_.Path("/home/root/map/fphist"));
    ASSERT_EQ(file.size(), sizeof(FLT_HIST));
    FLT_HIST stored;
    memcpy(&stored, file.data(), sizeof stored);
    EXPECT_EQ(memcmp(&stored, &G_fltHist, sizeof stored), 0);
    for (int k = kEdits - kFltHistEntries; k < kEdits; ++k) {
        char ident[9] = {};
        std::snprintf(ident, sizeof ident, "W%04d", k);
        bool found = false;
        for (const FLT_HIST_ENTRY& e : stored.entries)
            if (strncmp(e.ident, ident, 8) == 0) found = e.alt == 1000 + k;
        EXPECT_TRUE(found) << ident;
    }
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
