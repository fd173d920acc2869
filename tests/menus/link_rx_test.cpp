// The display link's receive side: crafted datagrams through the gate into the
// modules' handlers and the event handling, on the manual clock.
#include <arpa/inet.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "attitude/ahrs_drivers.h"
#include "attitude/airdata_sampling.h"
#include "core/clock.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/tick.h"
#include "devices/bio_monitor.h"
#include "devices/navdata.h"
#include "map/map_page.h"
#include "engine/engine.h"
#include "autopilot/ap_control.h"
#include "mapdata/flight_plans.h"
#include "menus/link_setup.h"
#include "panel/buttons.h"
#include "tests/support/test_support.h"
#include "tests/ui/ui_fixture.h"
#include "ui/messages.h"
#include "ui/screen.h"
#include "weather/wxstate.h"

namespace {
// kSource becomes srcUnit and kOwn becomes ownUnit in SetUp, while kThird is neither, so the tests
// can tell the selected source from just another display. kForeign is the loopback address in
// network byte order, as a little-endian host holds it.
constexpr int kSource = 176, kThird = 177, kOwn = 175;
constexpr uint32_t kForeign = 0x0100007F;  // 127.0.0.1

// Copies the object as it lies in memory, padding included, so T must be trivially copyable and
// the payload has the same layout as the record the receiving side uses.
template <typename T>
std::string Bytes(const T& v) {
    return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

// Sends hand-built datagrams straight into NetReceive, without a socket or dispatcher, so their
// effect on the global records can be checked as soon as Send returns. SetUp restores the unit
// numbers, hooks and main records, a test then puts modules into receive mode where it needs them,
// and time moves only when a test advances the manual clock. Registrations and globals outlive a
// test, so whatever a new test depends on has to be set in SetUp or by the test itself.
class LinkRxTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        InstallLinkHooks();  // the program's handlers and item records
        G_netAddr.ownUnit = kOwn;
        G_netAddr.srcUnit = kSource;
        // Takes no arguments, so the unit numbers have to be in G_netAddr before this call.
        NetSetAddress();
        // Late enough for a baro event to be acted on; the test of early events lowers it to 6 to
        // see one dropped.
        G_upTime = 100;
        // Records the handlers write start clear in every test, whatever ran before.
        FltPlanResetAll();
        G_Ahrs = AHRS_DATA{};
        G_AhrsRemote = AHRS_DATA{};
        G_AhrsStatus = AHRS_STATUS{};
        // The tests compare these counters with absolute numbers, such as one foreign datagram, so
        // counts left by an earlier test would fail them.
        G_netStats = NET_STATS{};
    }
    void TearDown() override { UiTest::TearDown(); }
    // Makes the module one that takes its data from the link. Tests that leave this out for a
    // module show what its items or events do while the data is this display's own.
    static void Receive(int32_t module) {
        G_modules[module].netMode = NET_RCV;
        G_modules[module].netState = 2;
    }
    // One datagram of item type with the payload, from a unit (or an address).
    static int Send(int32_t module, int type, uint32_t seq, const std::string& payload, int unit = kSource,
                    uint32_t address = 0) {
        // Room for the header. The payload is appended behind these 14 bytes, so it starts at
        // offset 14, and NET_HEADER must not be larger than that or the copy would overrun the
        // string.
        std::string d(14, '\0');
        // The item type is narrowed to 8 bits and the payload length to 16, so a type above 255 or
        // a payload above 65535 bytes would wrap without notice.
        NET_HEADER h{6, 3, 1, static_cast<uint8_t>(type), static_cast<uint16_t>(payload.size()), seq, 0};
        memcpy(d.data(), &h, sizeof h);
        d += payload;
        // A nonzero address wins and the unit is then ignored; address 0 means the sender is the
        // given unit.
        const uint32_t from = address ? address : NetUnitAddress(unit);
        // A result of 1 means the datagram was accepted, not that a record changed: a route count
        // of 16 or a month of 13 also gives 1, and the handler then leaves the record alone. A
        // foreign sender or a bad length gives 0.
        return NetReceive(module, reinterpret_cast<const uint8_t*>(d.data()), static_cast<int32_t>(d.size()), from);
    }
    static std::string Event(int32_t code, std::vector<int32_t> args, int32_t apply = 1) {
        NET_EVENT_MSG m{};
        m.code = code;
        // Arguments beyond the fourteenth are dropped and those not given stay 0, so {270} sends
        // 270 followed by thirteen zeros.
        for (size_t i = 0; i < args.size() && i < 14; ++i) m.arg[i] = args[i];
        m.apply = apply;
        return Bytes(m);
    }
    // The fixed altitude and outside temperature let a test see that the handler also passes air
    // data on to the instrument values: 4500 has to turn up as ALTITUDE.
    static AIR_DATA Air(int32_t baro, int32_t ias) {
        AIR_DATA a{};
        a.baro = baro;
        a.ias = ias;
        a.pressAlt = 4500;
        a.oat = 150;
        a.oatValid = 1;
        return a;
    }
};

TEST_F(LinkRxTest, AirDataFromTheSourceOnlyAndNewerOnly) {
    Receive(MOD_AIR);
    G_AirData.baro = 29920;
    struct Step {
        const char* what;
        uint32_t seq;
        int unit;
        uint32_t address;
        int32_t ias;  // what G_AirData shows afterwards
    };
    // The steps build on each other. Number 11 is refused from the third display and the foreign
    // host but then taken from the source, so refused senders do not use up a number. Number 3 is
    // older than 11 and is dropped, yet 4 is taken right after it: a source that restarts its
    // count loses one datagram and no more.
    for (const Step& s : {Step{"source", 10, kSource, 0, 110}, Step{"same sequence", 10, kSource, 0, 110},
                          Step{"third display", 11, kThird, 0, 110}, Step{"foreign host", 11, 0, kForeign, 110},
                          Step{"next", 11, kSource, 0, 111}, Step{"restart, lost", 3, kSource, 0, 111},
                          Step{"after restart", 4, kSource, 0, 104}}) {
        // Other senders get 50 more, so a datagram wrongly taken shows: number 11 from the third
        // display carries 161 where 110 must remain.
        const int32_t ias = static_cast<int32_t>(s.seq) + 100 + (s.unit == kSource ? 0 : 50);
        Send(MOD_AIR, 1, s.seq, Bytes(Air(30010, ias)), s.unit, s.address);
        // The unary plus gives EXPECT_EQ a copy of the value instead of a reference to the field.
        EXPECT_EQ(+G_AirData.ias, s.ias) << s.what;
    }
    EXPECT_EQ(+G_AirData.validCount, 40);
    EXPECT_EQ(+G_AirData.baro, 30010);
    EXPECT_EQ(+G_NVRam.baro, 30010);
    EXPECT_EQ(+G_instValue[ALTITUDE].value, 4500);
    EXPECT_EQ(+G_instValue[OAT].sensorValid, 1);
    // Two senders were refused but only one counts as foreign: the third display is a known unit,
    // and dropping its air data does not raise this counter.
    EXPECT_EQ(+G_netStats.foreign, 1u);
}

TEST_F(LinkRxTest, BaroJustSentHereIsKeptForAMoment) {
    Receive(MOD_AIR);
    struct Case {
        uint32_t after;  // ticks since this display sent its baro event
        int32_t baro;
    };
    uint32_t seq = 1;
    // The clock runs at 32768 ticks a second. After 1638 ticks the local 29800 stands against the
    // received 30100, and after 6554 the received value wins. The airspeed in the same datagram is
    // taken both times, so the hold covers the baro setting alone.
    for (const Case& c : {Case{1638, 29800}, Case{6554, 30100}}) {  // 0.05 s, 0.2 s
        G_AirData.baro = 29800;
        G_netEvent.sentCode = NET_EV_BARO;
        G_netEvent.sentTick = GetNowTicks();
        TickAdvanceManual(c.after);
        Send(MOD_AIR, 1, seq++, Bytes(Air(30100, 90)));
        EXPECT_EQ(+G_AirData.baro, c.baro) << c.after;
        EXPECT_EQ(+G_AirData.ias, 90);
    }
}

// Playback lifts the sender check that makes the first test drop air data from the third display,
// and datagrams from this display's own address are taken as well.
TEST_F(LinkRxTest, PlaybackTakesEverySenderAndItsOwnDatagrams) {
    Receive(MOD_AIR);
    G_NVRam.systemMode = SYSMODE_PLAYBACK;
    EXPECT_EQ(Send(MOD_AIR, 1, 1, Bytes(Air(29920, 77)), kOwn), 1);
    EXPECT_EQ(+G_AirData.ias, 77);
    Send(MOD_AIR, 1, 2, Bytes(Air(29920, 78)), kThird);
    EXPECT_EQ(+G_AirData.ias, 78);
}

TEST_F(LinkRxTest, ThirdDisplaysAttitudeGoesToTheCrossCheck) {
    Receive(MOD_AHRS);
    AHRS_DATA a{};
    a.roll = 123;
    Send(MOD_AHRS, 2, 1, Bytes(a), kThird);
    EXPECT_EQ(+G_AhrsRemote.roll, 123);
    EXPECT_EQ(+G_AhrsRemote.validCount, 40);
    EXPECT_EQ(+G_AhrsStatus.xcheckOn, 1);
    EXPECT_EQ(+G_Ahrs.roll, 0);
    a.roll = 45;
    // This repeats sequence number 1, already used by the third display, and is still taken, so
    // the source's attitude is not judged by the other sender's numbering.
    Send(MOD_AHRS, 2, 1, Bytes(a), kSource);
    EXPECT_EQ(+G_Ahrs.roll, 45);
    EXPECT_EQ(+G_Ahrs.validCount, 40);
}

TEST_F(LinkRxTest, EngineValuesKeepAFuelTotalJustSetHere) {
    Receive(MOD_ENG);
    NET_ENG_VALUE values[32] = {};
    // Each slot carries a different number, so a value stored in the wrong place shows: slot 0 is
    // FUEL_COMP, slot 1 is RPM and slot 31 is HP.
    for (int i = 0; i < 32; ++i) values[i].value = 1000 + i;
    values[0].valid = 1;  // the sender's fuel totals are known
    std::string payload(reinterpret_cast<const char*>(values), sizeof values);
    G_instValue[FUEL_COMP].value = 55;
    G_netEvent.sentCode = NET_EV_FUEL_TOTALS;
    G_netEvent.sentTick = GetNowTicks();
    TickAdvanceManual(1638);
    Send(MOD_ENG, 3, 1, payload);
    EXPECT_EQ(+G_instValue[FUEL_COMP].value, 55);
    EXPECT_EQ(+G_instValue[RPM].value, 1001);
    EXPECT_EQ(+G_instValue[HP].value, 1031);
    EXPECT_EQ(+G_engDataFresh, 40);
    // Brings the time since the local setting to 1638 + 6554 = 8192 ticks, a quarter of a second,
    // by which the hold has ended and the sender's 1000 replaces 55.
    TickAdvanceManual(6554);
    Send(MOD_ENG, 3, 2, payload);
    EXPECT_EQ(+G_instValue[FUEL_COMP].value, 1000);
}

TEST_F(LinkRxTest, RouteCountsBeyondTheRecordChangeNothing) {
    Receive(MOD_NAVSRC1);
    NAV_SOURCE s{};
    // One more than the highest count taken, 15. The whole record is refused, not just the surplus
    // legs, which is why present stays 0 below.
    s.routeCount = 16;
    s.present = 1;
    EXPECT_EQ(Send(MOD_NAVSRC1, 14, 1, Bytes(s)), 1);
    EXPECT_EQ(+NavSource(0)->present, 0);
    EXPECT_EQ(+G_netStats.outOfRange, 1u);
    s.routeCount = 15;
    // The map's active leg is found from the flags in the route: marking entry 7 must give leg 7
    // with the goto active.
    s.route[7].flags = 3;
    Send(MOD_MAP, 17, 1, Bytes(s));
    EXPECT_EQ(+NavSource(3)->present, 1);
    EXPECT_EQ(+G_mapNav.leg, 7);
    EXPECT_EQ(+G_mapNav.gotoActive, 1);

    uint8_t block[kFltPlanBlockSize] = {};
    int32_t count = 16;
    // The waypoint count is the 4-byte word at offset 8 of a plan block. The rest stays zero, so
    // the count alone decides whether the block is taken.
    memcpy(block + 8, &count, 4);
    Send(MOD_MAP, 32, 1, std::string(reinterpret_cast<char*>(block), sizeof block));
    EXPECT_EQ(+G_Nav.fltPlan.plans[3].count, 0);
    count = 3;
    memcpy(block + 8, &count, 4);
    Send(MOD_MAP, 32, 1, std::string(reinterpret_cast<char*>(block), sizeof block));  // no sequence check
    EXPECT_EQ(+G_Nav.fltPlan.plans[3].count, 3);
    EXPECT_EQ(+G_Nav.fltPlan.plans[3].changed, 1);
}

TEST_F(LinkRxTest, WeatherStatusOfItsOwnLengthFromThisDisplay) {
    // 300 bytes of a status: its words in range, every other byte 'x'.
    std::string status(300, 'x');
    // These two are 4-byte words; left filled with 'x' they would read 0x78787878 and be out of
    // range. The fields cleared after them are single bytes.
    for (size_t at : {offsetof(XM_STATUS, usec), offsetof(XM_STATUS, serverUnit)}) memset(status.data() + at, 0, 4);
    for (size_t at : {offsetof(XM_STATUS, broadcastOpen), offsetof(XM_STATUS, dataActive), offsetof(XM_STATUS, signal),
                      offsetof(XM_STATUS, antenna)})
        status[at] = 0;
    EXPECT_EQ(Send(MOD_ADSB, 28, 0, status, kOwn), 1);
    // Index 299 is the last byte sent, so finding 'x' there shows that the status was copied to
    // its full length although it is shorter than other weather items may be.
    EXPECT_EQ(reinterpret_cast<const char*>(&G_Wx.fisbStatus)[299], 'x');
    EXPECT_EQ(+G_netStats.fisbStatus, 1u);
    // A wrong length is refused before any handler sees the item, hence the result 0 here, unlike
    // an out-of-range value, which gives 1.
    EXPECT_EQ(Send(MOD_ADSB, 28, 0, std::string(1279, 'y')), 0);
    EXPECT_EQ(+G_netStats.badLength, 1u);
}

TEST_F(LinkRxTest, ClockOnlyFromADisplay) {
    G_dateTime = DATE_TIME{};
    // The whole record is compared with this copy, so a refused date that had changed even one
    // field would be noticed.
    const DATE_TIME before = G_dateTime;
    DATE_TIME t{};
    t.year = 2031;
    t.month = 5;
    t.day = 17;
    t.hour = 12;
    EXPECT_EQ(Send(MOD_SYSTEM, 33, 1, Bytes(t), 0, kForeign), 0);
    EXPECT_EQ(memcmp(&G_dateTime, &before, sizeof before), 0);
    // A date no clock shows (a year far out, month 13) changes nothing either.
    DATE_TIME bad = t;
    bad.year = 99999999;
    EXPECT_EQ(Send(MOD_SYSTEM, 33, 1, Bytes(bad)), 1);
    bad = t;
    bad.month = 13;
    EXPECT_EQ(Send(MOD_SYSTEM, 33, 2, Bytes(bad)), 1);
    EXPECT_EQ(memcmp(&G_dateTime, &before, sizeof before), 0);
    EXPECT_EQ(G_netStats.outOfRange, 2u);
    EXPECT_EQ(Send(MOD_SYSTEM, 33, 3, Bytes(t)), 1);
    EXPECT_NE(memcmp(&G_dateTime, &before, sizeof before), 0);
}

TEST_F(LinkRxTest, Events) {
    struct Case {
        const char* what;
        std::string event;
        std::function<bool()> check;
        uint32_t outOfRange;
        uint32_t unlisted;
    };
    G_Nav.hdgBug = 10;
    // The cases run in order and share the globals. The refused map source 9 must leave 0 before
    // the next case sets 2. Gains arrive rotated: of 11, 12, 13 and 14 the first goes to index 1
    // and the last to index 0.
    const std::vector<Case> cases = {
        {"heading bug", Event(NET_EV_HDG_BUG, {270}), [] { return G_Nav.hdgBug == 270; }, 0, 0},
        {"baro", Event(NET_EV_BARO, {30050}), [] { return G_AirData.baro == 30050; }, 0, 0},
        {"course of the spare source", Event(NET_EV_COURSE, {90, 4, 1}), [] { return NavSource(3)->obsMode == 0; },
         0, 0},
        {"course of source 1", Event(NET_EV_COURSE, {90, 1, 1}),
         [] { return NavSource(1)->obsCourse == 90 && NavSource(1)->obsMode == 1; }, 0, 0},
        {"alert slot out of range", Event(NET_EV_ALERT_ACK, {5000}), [] { return true; }, 1, 0},
        {"map source out of range", Event(NET_EV_MAP_SOURCE, {0, 9}), [] { return G_Nav.mapSrc == 0; }, 1, 0},
        {"map source applied", Event(NET_EV_MAP_SOURCE, {0, 2}), [] { return G_Nav.mapSrc == 2; }, 0, 0},
        {"plan out of range", Event(NET_EV_FPL_AP, {5, 1}), [] { return true; }, 1, 0},
        {"plan followed", Event(NET_EV_FPL_AP, {4, 1}),
         [] { return G_NVRam.apVertMode == 7 && G_NVRam.apLatMode == 2; }, 0, 0},
        {"waypoint 15", Event(NET_EV_FPL_WAYPOINT, {0, 15, 1000}), [] { return true; }, 1, 0},
        {"waypoint 14", Event(NET_EV_FPL_WAYPOINT, {1, 14, 1000}),
         [] { return G_Nav.fltPlan.plans[1].wp[14].alt == 1000; }, 0, 0},
        {"instrument 48", Event(NET_EV_INST_VALUE, {48, 5}), [] { return true; }, 0, 0},
        {"lateral gains", Event(NET_EV_AP_LAT_GAINS, {11, 12, 13, 14}),
         [] { return G_NVRam.apGains[1] == 11 && G_NVRam.apGains[0] == 14; }, 0, 0},
        {"ignored code 11", Event(11, {3}), [] { return true; }, 0, 0},
        {"unlisted code 50", Event(50, {}), [] { return true; }, 0, 1},
        {"unlisted code 99", Event(99, {}), [] { return true; }, 0, 1},
    };
    for (const Case& c : cases) {
        // The expected counts are for one event, not running totals, so the counters restart with
        // each case.
        G_netStats = NET_STATS{};
        // All cases carry sequence number 1 and come from the third display, so events in general
        // are neither checked for order nor limited to the source. The instrument value event is
        // the exception, tested further down.
        EXPECT_EQ(Send(MOD_SYSTEM, kNetItemEvent, 1, c.event, kThird), 1) << c.what;
        EXPECT_TRUE(c.check()) << c.what;
        EXPECT_EQ(+G_netStats.outOfRange, c.outOfRange) << c.what;
        EXPECT_EQ(+G_netStats.unlistedEvents, c.unlisted) << c.what;
        EXPECT_EQ(+G_netEvent.msg.code, 0) << c.what;  // cleared after handling
    }
}

TEST_F(LinkRxTest, BaroEventEarlyOrWithLinkAirDataDoesNothing) {
    G_AirData.baro = 29920;
    // The Events test shows the same message taken at an up time of 100, so the low value is what
    // stops it here. The second half raises the value and puts the air data module on the link
    // instead.
    G_upTime = 6;
    Send(MOD_SYSTEM, kNetItemEvent, 1, Event(NET_EV_BARO, {30050}));
    EXPECT_EQ(+G_AirData.baro, 29920);
    G_upTime = 7;
    G_modules[MOD_AIR].netMode = NET_RCV;
    Send(MOD_SYSTEM, kNetItemEvent, 1, Event(NET_EV_BARO, {30050}));
    EXPECT_EQ(+G_AirData.baro, 29920);
}

TEST_F(LinkRxTest, RequestsGoToThePrimarysPilotOnly) {
    G_Nav.crsSel = 0;
    G_Nav.brgSel = 1;
    G_netAddr.ownUnit = 176;
    // The last argument, 0, makes this a request rather than an order, so the selection must not
    // change by itself.
    Send(MOD_SYSTEM, kNetItemEvent, 1, Event(NET_EV_NAV_SOURCES, {2, 1}, 0));
    EXPECT_EQ(+G_Nav.crsSel, 0);
    EXPECT_EQ(G_confirmRing[0].inUse, 0) << "no prompt on this display";
    G_netAddr.ownUnit = 175;
    Send(MOD_SYSTEM, kNetItemEvent, 1, Event(NET_EV_NAV_SOURCES, {0, 1}, 1));  // equal: nothing
    EXPECT_EQ(+G_Nav.crsSel, 0);
}

TEST_F(LinkRxTest, StartupAcceptedElsewhereLeavesTheStartupPage) {
    G_pageId = kPageStartup;
    // Cleared first, so the 3 expected below can only come from the event.
    G_keyEvent = 0;
    Send(MOD_SYSTEM, kNetItemEvent, 1, Event(NET_EV_STARTUP_ACCEPTED, {}));
    EXPECT_EQ(+G_keyEvent, 3);
}

TEST_F(LinkRxTest, InstrumentEventOnlyWhenTheEngineComesFromTheLinkAndNewer) {
    G_instValue[COOL_TEMP].value = 1;
    Send(MOD_SYSTEM, kNetItemEvent, 5, Event(NET_EV_INST_VALUE, {COOL_TEMP, 180, 0, 1}));
    EXPECT_EQ(+G_instValue[COOL_TEMP].value, 1);
    Receive(MOD_ENG);
    // The number rises from 5 to 6 so that order cannot be what decides; the one difference that
    // matters is that the engine module now receives. The repeat of 6 carries 190 instead of 180,
    // so taking it would show.
    Send(MOD_SYSTEM, kNetItemEvent, 6, Event(NET_EV_INST_VALUE, {COOL_TEMP, 180, 0, 1}));
    EXPECT_EQ(+G_instValue[COOL_TEMP].value, 180);
    Send(MOD_SYSTEM, kNetItemEvent, 6, Event(NET_EV_INST_VALUE, {COOL_TEMP, 190, 0, 1}));
    EXPECT_EQ(+G_instValue[COOL_TEMP].value, 180);
}
TEST_F(LinkRxTest, ACourseJustSetHereSurvivesTheOtherDisplaysRecord) {
    Receive(MOD_NAVSRC1);
    NAV_SOURCE s{};
    s.obsCourse = 5;
    s.present = 1;
    // While obsMode is set, the received record is merged rather than copied: present comes from
    // the sender, but course and mode stay local. Once the mode is 0 the sender's course 5 is
    // taken.
    NavSource(0)->obsMode = 1;  // GPS course set by a pilot a moment ago
    NavSource(0)->obsCourse = 123;
    Send(MOD_NAVSRC1, 14, 1, Bytes(s));
    EXPECT_EQ(+NavSource(0)->present, 1);
    EXPECT_EQ(+NavSource(0)->obsCourse, 123);
    EXPECT_EQ(+NavSource(0)->obsMode, 1);
    NavSource(0)->obsMode = 0;  // the navigation task cleared it 3 s later
    Send(MOD_NAVSRC1, 14, 2, Bytes(s));
    EXPECT_EQ(+NavSource(0)->obsCourse, 5);
}

TEST_F(LinkRxTest, MapPlanNotOverOwnRouteNorARecentWaypointEdit) {
    uint8_t block[kFltPlanBlockSize] = {};
    int32_t count = 4;
    memcpy(block + 8, &count, 4);
    const std::string plan(reinterpret_cast<char*>(block), sizeof block);
    // The first of two separate reasons to refuse the plan. It is cleared before the second, a
    // recent waypoint edit, is tried.
    G_mapNav.routeActive = 1;  // this display started the map route
    Send(MOD_MAP, 32, 9, plan);
    EXPECT_EQ(+G_Nav.fltPlan.plans[3].count, 0);
    G_mapNav.routeActive = 0;
    G_netEvent.sentCode = NET_EV_FPL_WAYPOINT;
    G_netEvent.sentTick = GetNowTicks();
    // One tick short of the hold of 8192 ticks, a quarter of a second. The single tick added
    // afterwards reaches the limit, and the plan is then taken.
    TickAdvanceManual(8191);
    Send(MOD_MAP, 32, 9, plan);
    EXPECT_EQ(+G_Nav.fltPlan.plans[3].count, 0);
    TickAdvanceManual(1);
    Send(MOD_MAP, 32, 1, plan);  // an old sequence number is no reason to drop it
    EXPECT_EQ(+G_Nav.fltPlan.plans[3].count, 4);
}

TEST_F(LinkRxTest, APlanItemWithNoPlanTakesNothingAndCountsNothing) {
    // The buffer stays registered and only the second pointer, the plan to fill, is missing.
    NetSetItemData(kNetItemFltPlanLast, G_netPlanBuf, nullptr, 0);
    uint8_t block[kFltPlanBlockSize] = {};
    for (int32_t count : {3, 16}) {  // a block the plan would take, and one it would refuse
        SCOPED_TRACE(count);
        memcpy(block + 8, &count, 4);
        Send(MOD_MAP, kNetItemFltPlanLast, 1, std::string(reinterpret_cast<char*>(block), sizeof block));
        EXPECT_EQ(+G_Nav.fltPlan.plans[3].count, 0);
        // With a plan registered a count of 16 raises this counter, so the missing plan has to be
        // noticed before the count is judged.
        EXPECT_EQ(G_netStats.outOfRange, 0u);
    }
    InstallLinkHooks();  // the program's registration again
}

TEST_F(LinkRxTest, OwnAdsbReceiverStillShowsTcasFromTheOtherDisplay) {
    MODULE_CFG& m = G_modules[MOD_TRAFFIC];
    m.netMode = 1;
    m.netState = 1;
    // With a receiver of its own the display refuses item 25, the other display's ADS-B traffic,
    // but still takes item 26, TCAS traffic, for which it has no such source.
    m.tick[4] = 1;  // ADS-B of its own
    G_trafficAdsb = TRAFFIC_BLOCK{};
    G_trafficTcas = TRAFFIC_BLOCK{};
    TRAFFIC_BLOCK b{};
    b.count = 3;
    Send(MOD_TRAFFIC, 25, 1, Bytes(b));
    EXPECT_EQ(+G_trafficAdsb.count, 0);
    Send(MOD_TRAFFIC, 26, 1, Bytes(b));
    EXPECT_EQ(+G_trafficTcas.count, 3);
    // The block was sent with time 0, so the stamp is the receiver's own. Exact equality works
    // because the manual clock stands still between the two calls.
    EXPECT_EQ(G_trafficTcas.time, GetNowTicks());
}

TEST_F(LinkRxTest, TisItemFillsTheFirst20TargetsAndCallSignsGoToTheirBlock) {
    Receive(MOD_TRAFFIC);
    // A marker in all 32 targets. The item is cut to 648 bytes and reaches only the first 20, so
    // targets 20 to 31 must still show 77.
    for (TRAFFIC_TARGET& t : G_trafficTis.targets) t.range = 77;
    TRAFFIC_BLOCK b{};
    b.count = 20;
    b.status1 = 3;
    for (TRAFFIC_TARGET& t : b.targets) t.range = 5;
    Send(MOD_TRAFFIC, 19, 1, Bytes(b).substr(0, 648));
    EXPECT_EQ(G_trafficTis.count, 20);
    EXPECT_EQ(G_trafficTis.time, GetNowTicks());
    for (int i = 0; i < 32; ++i) EXPECT_EQ(G_trafficTis.targets[i].range, i < 20 ? 5 : 77) << i;
    ADSB_CALLSIGNS c{};
    // The block is zeroed, so the five characters are followed by a terminator, which the string
    // comparison below relies on.
    std::memcpy(c.reports[2] + 18, "N825V", 5);
    Send(MOD_TRAFFIC, 43, 1, Bytes(c));
    EXPECT_STREQ(reinterpret_cast<const char*>(G_adsbCallsigns.reports[2] + 18), "N825V");
}

TEST_F(LinkRxTest, CoMonitorRecordOnlyWhenTheMonitorIsTheOtherDisplays) {
    BIO_RECORD r{};
    r.coPpm = 61;
    r.bioAlarms = 5;
    G_Bio = BIO_RECORD{};
    G_BioRemoteHold = 0;
    G_BioSource = 1;  // local monitor
    Send(MOD_SYSTEM, 23, 1, Bytes(r));
    EXPECT_EQ(+G_Bio.bioAlarms, 0);
    // The same record that was ignored with source 1 is taken with source 2, and the hold count
    // starts at 40.
    G_BioSource = 2;
    Send(MOD_SYSTEM, 23, 2, Bytes(r));
    EXPECT_EQ(+G_Bio.bioAlarms, 5);
    EXPECT_EQ(G_Bio.coPpm, 61);
    EXPECT_EQ(+G_BioRemoteHold, 40);
}

TEST_F(LinkRxTest, EachItemLandsWhereItsRegistrationSaysAndNowhereWithout) {
    // Each item registered to a block of the test's own: the record the
    // program registers keeps its value, the block takes the item; with no
    // destination registered the item is taken nowhere.
    G_BioSource = 2;
    NAV_SOURCE nav{};
    nav.present = 1;
    nav.lat = 37.5f;
    BIO_RECORD bio{};
    bio.coPpm = 61;
    AOA_STATE aoa{};
    aoa.aoa = 55;
    TRAFFIC_BLOCK tis{};
    tis.count = 7;
    struct Case {
        const char* what;
        int32_t module, type;
        std::string payload;
        void* program;  // the record the program registers
        size_t size;
        size_t field;   // a field the handler takes as it comes (4 bytes)
    };
    const Case cases[] = {
        {"air data", MOD_AIR, kNetItemAirData, Bytes(Air(30010, 123)), &G_AirData, sizeof(AIR_DATA),
         offsetof(AIR_DATA, ias)},
        {"angle of attack", MOD_AOA, kNetItemAoa, Bytes(aoa), &G_AoaState, sizeof(AOA_STATE), offsetof(AOA_STATE, aoa)},
        {"navigation source 1", MOD_NAVSRC1, kNetItemNavSrc0, Bytes(nav), G_Nav.src[0], sizeof(NAV_SOURCE),
         offsetof(NAV_SOURCE, lat)},
        {"TIS traffic", MOD_TRAFFIC, kNetItemTis, Bytes(tis).substr(0, 648), &G_trafficTis, 648, 0},
        {"CO monitor", MOD_SYSTEM, kNetItemBio, Bytes(bio), &G_Bio, sizeof(BIO_RECORD), offsetof(BIO_RECORD, coPpm)},
    };
    // One counter serves all modules and is raised before each send, so no item can be dropped as
    // old and a missing effect must come from the registration.
    uint32_t seq = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Receive(c.module);
        if (c.module == MOD_AOA) Receive(MOD_AIR);
        std::vector<uint8_t> before(static_cast<const uint8_t*>(c.program),
                                    static_cast<const uint8_t*>(c.program) + c.size);
        // The filler differs from the payload in the compared field, so a match there proves
        // delivery. Only that field is compared, as a handler may set others itself.
        std::vector<uint8_t> block(c.size, 0xEE);
        // The registration points into block, which is destroyed at the end of the pass, so it
        // must be withdrawn before then. The later call with null pointers does this as well as
        // testing the case without a destination.
        NetSetItemData(c.type, block.data(), block.data(), block.size());
        EXPECT_EQ(Send(c.module, c.type, ++seq, c.payload), 1);
        EXPECT_EQ(std::memcmp(c.program, before.data(), c.size), 0) << "the program's record is left alone";
        EXPECT_EQ(std::memcmp(block.data() + c.field, c.payload.data() + c.field, 4), 0) << "the block took the item";

        std::vector<uint8_t> left = block;
        NetSetItemData(c.type, nullptr, nullptr, 0);
        EXPECT_EQ(Send(c.module, c.type, ++seq, c.payload), 1);
        EXPECT_EQ(std::memcmp(c.program, before.data(), c.size), 0) << "no destination, nothing taken";
        EXPECT_EQ(block, left);
    }
    InstallLinkHooks();  // the program's registration again
}

TEST_F(LinkRxTest, SourceOrderWithoutBearingPointerChangesOnlyTheCdi) {
    G_Nav.crsSel = 0;
    // The order asks for bearing source 1, and the 4 has to survive it; only the course selection
    // moves from 0 to 2.
    G_Nav.brgSel = 4;  // no bearing pointer
    Send(MOD_SYSTEM, kNetItemEvent, 1, Event(NET_EV_NAV_SOURCES, {2, 1}, 1));
    EXPECT_EQ(+G_Nav.crsSel, 2);
    EXPECT_EQ(+G_Nav.brgSel, 4);
}

TEST_F(LinkRxTest, InstrumentZeroIsOutOfRange) {
    // Without this the event would be ignored because the engine data is local, and the range
    // check on the instrument number would not be reached.
    Receive(MOD_ENG);
    G_netStats = NET_STATS{};
    const int32_t before = G_instValue[0].value;
    Send(MOD_SYSTEM, kNetItemEvent, 1, Event(NET_EV_INST_VALUE, {0, 77, 0, 1}));
    EXPECT_EQ(+G_instValue[0].value, before);
    EXPECT_EQ(+G_netStats.outOfRange, 1u);
}
TEST_F(LinkRxTest, PitchGainsAreTakenAndWrittenAtOnce) {
    const uint32_t writes = +G_NVRam.writeCount;
    Send(MOD_SYSTEM, kNetItemEvent, 1, Event(NET_EV_AP_PITCH_GAINS, {21, 22, 23, 24}));
    // The distance between the two event codes gives the gain group, with the lateral gains as
    // group 0. The four values are stored at positions 1, 2, 3 and 0, the same rotation as for the
    // lateral gains.
    constexpr int kPitch = NET_EV_AP_PITCH_GAINS - NET_EV_AP_LAT_GAINS;
    EXPECT_EQ(+G_NVRam.apGains[ApGainIndex(kPitch, 1)], 21);
    EXPECT_EQ(+G_NVRam.apGains[ApGainIndex(kPitch, 2)], 22);
    EXPECT_EQ(+G_NVRam.apGains[ApGainIndex(kPitch, 3)], 23);
    EXPECT_EQ(+G_NVRam.apGains[ApGainIndex(kPitch, 0)], 24);
    EXPECT_EQ(+G_NVRam.writeCount, writes + 2);  // forced: both copies
}
}  // namespace
