// Flight-plan editing: the structural edits and their bounds, the value
// changes of a waypoint, the cursor over the rows, the internal plan's route
// block and hand-over, the edits and autopilot requests sent to the display
// that builds a plan, and the coupling of the autopilot.
#include <climits>
#include <functional>
#include <cmath>
#include <limits>
#include <vector>

#include "attitude/airdata_sampling.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "engine/engine.h"
#include "autopilot/ap_control.h"
#include "map/fltplan_edit.h"
#include "mapdata/flight_plans.h"
#include "map/fltplan_page.h"
#include "map/map_page.h"
#include "svn/flightdata_merge.h"
#include "tests/map/mapdb_fixture.h"

namespace {

// Filled by the send observer in the order of sending. It keeps growing within a test, so later
// counts include earlier events unless the test clears it.
std::vector<NET_EVENT_MSG> g_events;
void NoteEvent(const uint8_t* datagram, int32_t length) {
    // The length is tested first, so neither the item byte nor the payload is read from a datagram
    // too short to hold an event.
    if (length < kNetHeaderSize + static_cast<int32_t>(sizeof(NET_EVENT_MSG)) || datagram[3] != kNetItemEvent) return;
    NET_EVENT_MSG m;
    // Copied bytewise, because the payload need not be aligned for the struct.
    std::memcpy(&m, NetPayload(datagram), sizeof m);
    g_events.push_back(m);
}
std::vector<NET_EVENT_MSG> EventsOf(int32_t code) {
    std::vector<NET_EVENT_MSG> out;
    for (const NET_EVENT_MSG& m : g_events)
        if (m.code == code) out.push_back(m);
    return out;
}

// Positions are whole numbers of 1/262144 degree (2 to the 18th). 44.1 degrees become 11560550,
// and 180 degrees still fit easily in 32 bits.
int32_t Fixed(double deg) { return static_cast<int32_t>(std::lround(deg * 262144.0)); }

// Each test starts with the same aircraft: a known position, valid air data at 4549 ft and the
// altitude bug at 5500. The expected altitudes 4500 (present altitude, rounded) and 5500 (bug)
// come from here.
class FltPlanEdit : public MapDbTest {
protected:
    void SetUp() override {
        MapDbTest::SetUp();
        std::filesystem::create_directories(MapDir());  // where fphist lives
        // Time stands still unless a test advances it, so time stamps can be compared with
        // GetNowTicks() for equality.
        TickUseManualClock(2000000);
        ResetNavState();
        FltPlanResetAll();
        ResetFltPlanRouteState();
        ResetFltHistState();
        ResetFlightData();
        G_instLimits[ALTITUDE].UNITS = 0;
        G_Nav.altBug = 5500;
        G_FlightData.lat = Fixed(44.1);
        G_FlightData.lon = Fixed(-71.2);
        G_AirData.altitude = 4549;
        G_AirData.validCount = 40;
        g_events.clear();
        // Installed last, so that nothing sent while the state is being reset ends up in g_events.
        NetSetSendObserver(NoteEvent);
    }
    void TearDown() override {
        // The observer is a global hook and is removed before the base class takes its part down.
        NetSetSendObserver(nullptr);
        G_instLimits[ALTITUDE].UNITS = 0;
        MapDbTest::TearDown();
    }
    // The small database (KBML with runways 18/36 and a second one, KLEB, BML).
    void WithMap() {
        mapdb::Stats st;
        Install(mapdb::WriteMap(SmallInput(), &st));
        ASSERT_EQ(MapInit(), 1);
    }
    // Plan 3 is the internal plan; the tests of remote and autopilot plans pass another index.
    static FLT_PLAN& Plan(int n = 3) { return G_Nav.fltPlan.plans[n]; }
    // An identifier may fill its 8 bytes without a terminating zero, so the length is bounded.
    static std::string Ident(const FLT_PLAN_WP& wp) { return std::string(wp.ident, strnlen(wp.ident, 8)); }
    // count waypoints "W0".."Wn" 1 NM apart going north, the active one at curLeg.
    static void Fill(FLT_PLAN& p, int count, int curLeg) {
        FltPlanInit(&p);
        p.valid = 1;
        p.count = count;
        p.curLeg = curLeg;
        for (int i = 0; i < count; ++i) {
            FLT_PLAN_WP& wp = p.wp[i];
            std::snprintf(wp.ident, sizeof wp.ident, "W%d", i % 100);
            // One minute of latitude is 1 NM, which agrees with the legDist of 1 set below.
            wp.lat = Fixed(44.0 + i / 60.0);
            wp.lon = Fixed(-71.0);
            wp.alt = 3000 + 100 * i;
            // The low three bits are flags and the waypoint's own index starts at bit 3. The last
            // of five waypoints gets in-route 1, last 4 and 4 << 3, together 37. Index 14 gives
            // 112 plus flags and still fits in the byte.
            wp.seqFlags = static_cast<uint8_t>(kSeqInRoute | (i == curLeg ? kSeqActive : 0) |
                                               (i == count - 1 ? kSeqLast : 0) | i << 3);
            wp.legDist = 1.0f;
        }
    }
};

// ---- structural edits ----

TEST_F(FltPlanEdit, InsertAndDeleteKeepThePlanWhole) {
    // The result is the index that was edited, or -1 for a refusal. An index above 14 is the
    // exception: the call returns 14 and leaves the plan as it was.
    struct Case {
        const char* what;
        int count;
        bool insert;
        int n;
        int32_t result;
        int countAfter;
        std::vector<std::string> idents;  // the first and the last waypoint after
    };
    const Case cases[] = {
        {"insert into a full plan is refused", 15, true, 3, -1, 15, {"W0", "W14"}},
        {"insert at the end", 3, true, 3, 3, 4, {"W0", ""}},
        {"insert before the first", 3, true, 0, 0, 4, {"", "W2"}},
        {"insert beyond the end changes nothing", 3, true, 5, -1, 3, {"W0", "W2"}},
        {"insert at a negative index changes nothing", 3, true, -1, -1, 3, {"W0", "W2"}},
        {"insert above 14", 3, true, 15, 14, 3, {"W0", "W2"}},
        {"delete from a full plan keeps 14", 15, false, 3, 3, 14, {"W0", "W14"}},
        {"delete the last remaining leaves 0", 1, false, 0, 0, 0, {}},
        {"delete from an empty plan changes nothing", 0, false, 0, -1, 0, {}},
        {"delete at -1 changes nothing", 3, false, -1, -1, 3, {"W0", "W2"}},
        {"delete beyond the end changes nothing", 3, false, 3, -1, 3, {"W0", "W2"}},
        {"delete above 14", 3, false, 20, 14, 3, {"W0", "W2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FLT_PLAN& p = Plan();
        // The second waypoint is active where there is one; plans of one or no waypoint use index
        // 0.
        Fill(p, c.count, c.count > 1 ? 1 : 0);
        // The selection starts on the last waypoint, so a deletion has to pull it back to stay
        // inside the shortened plan.
        p.sel = c.count - 1;
        const int32_t r = c.insert ? FltPlanInsertWp(&p, c.n) : FltPlanDeleteWp(&p, c.n);
        EXPECT_EQ(r, c.result);
        ASSERT_EQ(p.count, c.countAfter);
        // An emptied plan has no first or last waypoint, and curLeg and sel cannot be below a
        // count of 0.
        if (c.countAfter == 0) continue;
        EXPECT_EQ(Ident(p.wp[0]), c.idents[0]);
        EXPECT_EQ(Ident(p.wp[p.count - 1]), c.idents[1]);
        int active = 0;
        for (int i = 0; i < p.count; ++i) {
            // The waypoints move in the array while their index is also stored inside them, so the
            // flags and prev have to be renumbered with each edit. The first waypoint names itself
            // as its predecessor.
            EXPECT_EQ(p.wp[i].seqFlags >> 3, i);
            EXPECT_EQ((p.wp[i].seqFlags & kSeqLast) != 0, i == p.count - 1);
            EXPECT_EQ(p.wp[i].prev, i == 0 ? 0 : i - 1);
            active += (p.wp[i].seqFlags & kSeqActive) != 0;
        }
        // No active waypoint is accepted here, but never two.
        EXPECT_LE(active, 1);
        EXPECT_LT(p.curLeg, p.count);
        EXPECT_LT(p.sel, p.count);
    }
}

TEST_F(FltPlanEdit, DeleteKeepsTheActiveIndexAndMovesTheFollowers) {
    FLT_PLAN& p = Plan();
    Fill(p, 5, 2);
    // W2 moves down to index 1 while curLeg stays 2, so the active waypoint is now the former W3
    // and the active flag has to sit there.
    ASSERT_EQ(FltPlanDeleteWp(&p, 1), 1);
    ASSERT_EQ(p.count, 4);
    EXPECT_EQ(Ident(p.wp[1]), "W2");
    EXPECT_EQ(+p.curLeg, 2);
    EXPECT_TRUE(p.wp[2].seqFlags & kSeqActive);
    EXPECT_FALSE(p.wp[1].seqFlags & kSeqActive);
    FltPlanSetActiveWp(&p, 7);  // outside: nothing
    EXPECT_EQ(+p.curLeg, 2);
    // Activation moves the flag as well as curLeg; a flag left on waypoint 2 would make two active
    // ones.
    FltPlanSetActiveWp(&p, 3);
    EXPECT_EQ(+p.curLeg, 3);
    EXPECT_TRUE(p.wp[3].seqFlags & kSeqActive);
    EXPECT_FALSE(p.wp[2].seqFlags & kSeqActive);
}

// ---- value changes ----

TEST_F(FltPlanEdit, ValueChangesOfTheSelectedField) {
    // "before" prepares waypoint 2 on top of what Fill wrote, and "check" looks at the same
    // waypoint after a single FltPlanEditValue call.
    struct Case {
        const char* what;
        int field;
        int detents;
        int metric;
        std::function<void(FLT_PLAN_WP&)> before;
        std::function<bool(const FLT_PLAN_WP&)> check;
    };
    // Altitude moves in steps of 100 ft, and fast turning is damped: 7 detents make 3 steps, yet a
    // single detent still makes one. A waypoint without an altitude first takes a starting value,
    // and the detents of that call are not added to it.
    const std::vector<Case> cases = {
        {"7 detents: 3 steps", 5, 7, 0, [](FLT_PLAN_WP& w) { w.alt = 3000; }, [](const FLT_PLAN_WP& w) { return w.alt == 3300; }},
        {"-7 detents: 3 steps down", 5, -7, 0, [](FLT_PLAN_WP& w) { w.alt = 3000; },
         [](const FLT_PLAN_WP& w) { return w.alt == 2700; }},
        {"1 detent", 5, 1, 0, [](FLT_PLAN_WP& w) { w.alt = 3000; }, [](const FLT_PLAN_WP& w) { return w.alt == 3100; }},
        {"none set: the present altitude rounded, no step", 5, 5, 0, [](FLT_PLAN_WP& w) { w.alt = kFltAltNone; },
         [](const FLT_PLAN_WP& w) { return w.alt == 4500 && (w.vnavFlags & kVnavAltSet); }},
        // Without valid air data the present altitude is none's 0, not the record's.
        {"none set, air data not valid: 0", 5, 5, 0,
         [](FLT_PLAN_WP& w) {
             w.alt = kFltAltNone;
             // The record still holds 4549, so a result of 0 shows that validity decides and not
             // the number.
             G_AirData.validCount = 0;
         },
         [](const FLT_PLAN_WP& w) { return w.alt == 0 && (w.vnavFlags & kVnavAltSet); }},
        {"top", 5, 30, 0, [](FLT_PLAN_WP& w) { w.alt = 24900; }, [](const FLT_PLAN_WP& w) { return w.alt == 25000; }},
        {"bottom", 5, -30, 0, [](FLT_PLAN_WP& w) { w.alt = -900; }, [](const FLT_PLAN_WP& w) { return w.alt == -1000; }},
        {"metric: 66 ft steps rounded to 20 m", 5, 1, 1, [](FLT_PLAN_WP& w) { w.alt = 3281; },
         [](const FLT_PLAN_WP& w) { return w.alt == RoundAltitude(3281 + 66); }},
        {"cross before held to its leg", 3, 30, 0,
         [](FLT_PLAN_WP& w) {
             // 30 detents would carry the distance far past the leg; it stops at the leg's 2 NM
             // and is marked as set by hand.
             w.crossBefore = 1.0f;
             w.legDist = 2.0f;
         },
         [](const FLT_PLAN_WP& w) { return w.crossBefore == 2.0f && (w.setFlags & kSetCrossBefore); }},
        {"cross before held to 25 NM", 3, 300, 0,
         [](FLT_PLAN_WP& w) {
             // The leg of 40 NM is longer than 25, so here the fixed limit is the one that holds.
             w.crossBefore = 1.0f;
             w.legDist = 40.0f;
         },
         [](const FLT_PLAN_WP& w) { return w.crossBefore == 25.0f; }},
        {"cross before a short leg from above", 3, 1, 0,
         [](FLT_PLAN_WP& w) {
             // The old distance is already longer than the leg, so even a step upwards ends with
             // 10.
             w.crossBefore = 30.0f;
             w.legDist = 10.0f;
         },
         [](const FLT_PLAN_WP& w) { return w.crossBefore == 10.0f; }},
        {"cross before not below 0", 3, -30, 0, [](FLT_PLAN_WP& w) { w.crossBefore = 1.0f; },
         [](const FLT_PLAN_WP& w) { return w.crossBefore == 0.0f; }},
        {"kind wraps backwards", 4, -1, 0, [](FLT_PLAN_WP& w) { w.vnavFlags = kVnavAt; },
         [](const FLT_PLAN_WP& w) { return (w.vnavFlags & kVnavKindMask) == kVnavBelow && (w.setFlags & kSetKind); }},
        {"runway of a waypoint that is not the last: nothing", 1, 1, 0,
         [](FLT_PLAN_WP& w) { w.rwyFlags = kRwyAirport; }, [](const FLT_PLAN_WP& w) { return w.rwyFlags == kRwyAirport; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written for each case, so the metric case does not leak into those after it.
        G_instLimits[ALTITUDE].UNITS = c.metric;
        FLT_PLAN& p = Plan();
        Fill(p, 4, 1);
        // Waypoint 2 of 4 is not the last one, which is why the runway case must leave it alone.
        p.sel = 2;
        p.editField = c.field;
        p.editing = 1;
        // One case sets this to 0. It is restored before c.before runs, so that the case can still
        // clear it.
        G_AirData.validCount = 40;
        c.before(p.wp[2]);
        FltPlanEditValue(&p, c.detents);
        EXPECT_TRUE(c.check(p.wp[2]));
        // Field 1 is used only by the refused runway edit, so that is the one case where the plan
        // must not be marked as changed.
        EXPECT_EQ(p.changed, c.field == 1 ? 0 : 1);
    }
}

TEST_F(FltPlanEdit, RunwayAndAngleOfTheDestination) {
    WithMap();
    FLT_PLAN& p = Plan();
    Fill(p, 3, 1);
    // All 8 bytes are replaced, so nothing of "W2" remains behind the new name.
    std::memcpy(p.wp[2].ident, "KBML\0\0\0\0", 8);
    p.wp[2].rwyFlags = kRwyAirport;
    p.sel = 2;
    p.editing = 1;
    p.editField = 1;
    // The first end of runway 0 steps to its second, then to the next runway's first.
    FltPlanEditValue(&p, 1);
    EXPECT_EQ(+p.wp[2].rwyFlags, kRwyAirport | kRwySecondEnd);
    // Choosing a runway also replaces the altitude of 3200 that Fill gave this waypoint, and turns
    // on the approach.
    EXPECT_EQ(+p.wp[2].alt, 100 + 1000);
    EXPECT_TRUE(p.wp[2].vnavFlags & kVnavApproach);
    // The low part of rwyFlags is the runway number and a separate bit selects the second end. The
    // order is 0 first end, 0 second end, 1 first end, 1 second end.
    FltPlanEditValue(&p, 1);
    EXPECT_EQ(+p.wp[2].rwyFlags, kRwyAirport | 1);
    FltPlanEditValue(&p, 1);
    FltPlanEditValue(&p, 1);  // beyond the last runway: stays
    EXPECT_EQ(+p.wp[2].rwyFlags, kRwyAirport | kRwySecondEnd | 1);
    // Three steps lead back to the first end of runway 0, and the fourth has to be held there.
    FltPlanEditValue(&p, -1);
    FltPlanEditValue(&p, -1);
    FltPlanEditValue(&p, -1);
    FltPlanEditValue(&p, -1);  // not below runway 0's first end
    EXPECT_EQ(+p.wp[2].rwyFlags, kRwyAirport);
    p.editField = 2;
    // One detent is 0.1 degree. The two turns of 30 detents after it would overshoot by far and
    // stop at the limits of 4.0 and 2.5.
    FltPlanEditValue(&p, 3);
    EXPECT_FLOAT_EQ(p.wp[2].pathAngle, 3.3f);
    FltPlanEditValue(&p, 30);
    EXPECT_FLOAT_EQ(p.wp[2].pathAngle, 4.0f);
    FltPlanEditValue(&p, -30);
    EXPECT_FLOAT_EQ(p.wp[2].pathAngle, 2.5f);
    // A runway waypoint of the route keeps its runway.
    p.wp[2].setFlags |= kSetRunwayWpt;
    // Back to the runway field, which now refuses the change because the flag just set marks the
    // waypoint as a runway of the route.
    p.editField = 1;
    FltPlanEditValue(&p, 1);
    EXPECT_EQ(+p.wp[2].rwyFlags, kRwyAirport);
}

TEST_F(FltPlanEdit, FieldResets) {
    FLT_PLAN& p = Plan();
    Fill(p, 3, 1);
    p.sel = 1;
    p.editing = 1;
    FLT_PLAN_WP& w = p.wp[1];
    // All three are set so that each reset below can be seen to clear its own part and leave the
    // others.
    w.vnavFlags = kVnavApproach | kVnavAltSet | kVnavBelow;
    w.crossBefore = 3.0f;
    p.editField = 3;
    FltPlanResetField(&p);  // with an approach: the default again
    EXPECT_FALSE(w.setFlags & kSetCrossBefore);
    EXPECT_EQ(w.crossBefore, 3.0f);
    // Resetting the runway removes the approach and ends editing. This has to come between the two
    // resets of field 3, as those differ by whether there is an approach.
    p.editField = 1;
    FltPlanResetField(&p);
    EXPECT_FALSE(w.vnavFlags & kVnavApproach);
    EXPECT_EQ(p.editing, 0);
    p.editField = 3;
    // Without an approach the reset means a distance of 0, recorded as a set value and not as the
    // default.
    FltPlanResetField(&p);
    EXPECT_EQ(w.crossBefore, 0.0f);
    EXPECT_TRUE(w.setFlags & kSetCrossBefore);
    p.editField = 4;
    FltPlanResetField(&p);
    EXPECT_EQ(w.vnavFlags & kVnavKindMask, kVnavAt);
    p.editField = 5;
    // The runway reset already ended editing, so it is switched on again to show that this reset
    // ends it too.
    p.editing = 1;
    FltPlanResetField(&p);
    // The altitude goes back to the altitude bug, 5500 from SetUp, and no longer counts as set by
    // the pilot.
    EXPECT_EQ(w.alt, 5500);
    EXPECT_FALSE(w.vnavFlags & kVnavAltSet);
    EXPECT_EQ(p.editing, 0);
}

// ---- the cursor ----

TEST_F(FltPlanEdit, CursorWalks) {
    enum Move { N, P, U, D };
    struct Step {
        Move move;
        int sel, field, topRow;
    };
    // A walk sets the starting cursor once and then applies its steps in turn, so each expected
    // position also depends on the moves before it.
    struct Walk {
        const char* what;
        int rows, sel, field, topRow;
        bool airport;  // waypoint 2 has the runway fields
        std::vector<Step> steps;
    };
    // Field 0 is the row itself. Fields 1 and 2 exist only for an airport, so a plain waypoint
    // goes from 0 straight to 3. With six waypoints in five rows, selecting row 5 sets topRow to
    // 1, and it stays there on the way up until row 0 is selected.
    const Walk walks[] = {
        {"over the fields of a plain waypoint", 7, 1, 0, 0, false,
         {{N, 1, 3, 0}, {N, 1, 4, 0}, {N, 1, 5, 0}, {N, 2, 0, 0}, {P, 1, 5, 0}, {P, 1, 4, 0}, {P, 1, 3, 0}, {P, 1, 0, 0}}},
        {"over the runway fields", 7, 2, 0, 0, true,
         {{N, 2, 1, 0}, {N, 2, 2, 0}, {N, 2, 3, 0}, {P, 2, 2, 0}, {P, 2, 1, 0}, {P, 2, 0, 0}}},
        {"the last field of the last row stays", 7, 5, 5, 0, false, {{N, 5, 5, 0}}},
        {"rows down scroll the list of 5", 5, 3, 0, 0, false,
         {{D, 4, 0, 0}, {D, 5, 0, 1}, {D, 5, 0, 1}, {U, 4, 0, 1}, {U, 3, 0, 1}, {U, 2, 0, 1}, {U, 1, 0, 1}, {U, 0, 0, 0}, {U, 0, 0, 0}}},
        {"field 5 before the active row goes up a row", 7, 0, 5, 0, false, {{P, 0, 5, 0}}},
        {"back from field 0 of the first row", 7, 0, 0, 0, false, {{P, 0, 0, 0}}},
    };
    for (const Walk& w : walks) {
        SCOPED_TRACE(w.what);
        FLT_PLAN& p = Plan();
        // Waypoint 1 is active, which makes row 0 the row before the active one that one of the
        // walks needs.
        Fill(p, 6, 1);
        if (w.airport) p.wp[2].rwyFlags = kRwyAirport;
        p.sel = w.sel;
        p.editField = w.field;
        p.topRow = w.topRow;
        int k = 0;
        for (const Step& s : w.steps) {
            // Puts the step number into a failure message, since many steps look alike.
            SCOPED_TRACE(k++);
            switch (s.move) {
            case N: FltPlanCursorNext(&p, w.rows); break;
            case P: FltPlanCursorPrev(&p); break;
            case U: FltPlanRowUp(&p); break;
            case D: FltPlanRowDown(&p, w.rows); break;
            }
            EXPECT_EQ(+p.sel, s.sel);
            EXPECT_EQ(p.editField, s.field);
            EXPECT_EQ(p.topRow, s.topRow);
        }
    }
    // No row selected: the cursor does not move and writes nothing.
    FLT_PLAN& p = Plan();
    Fill(p, 0, 0);
    // With -1 selected, a cursor function that used sel as an index would reach memory in front of
    // the waypoints.
    p.sel = -1;
    FltPlanCursorNext(&p, 7);
    FltPlanCursorPrev(&p);
    EXPECT_EQ(+p.sel, -1);
}

// ---- the internal plan ----

TEST_F(FltPlanEdit, RouteBlockFromTheWaypointBeforeTheActiveOne) {
    FLT_PLAN& p = Plan();
    Fill(p, 5, 2);
    std::memcpy(p.wp[3].ident, "ABCDEFGH", 8);
    // One count byte and 15 points of 15 bytes: 1 + 15 * 15 = 226.
    uint8_t block[226];
    // Filled with a pattern, so the zeros expected behind the last point must have been written by
    // FltPlanToRoute.
    std::memset(block, 0xEE, sizeof block);
    FltPlanToRoute(&p, block);
    // Waypoint 2 is active, so the block runs from waypoint 1 to 4 and W0 is left out.
    EXPECT_EQ(block[0], 4);
    // The index in the upper bits is still the one in the plan: the block's first point carries 1,
    // not 0. The active point has 0x03 and the last 0x05 in the low bits.
    const uint8_t wantFlags[4] = {0x01 | 1 << 3, 0x03 | 2 << 3, 0x01 | 3 << 3, 0x05 | 4 << 3};
    // A route point holds 6 characters, so the 8 of "ABCDEFGH" are cut and no terminator follows
    // them.
    const char* wantId[4] = {"W1", "W2", "ABCDEF", "W4"};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        ROUTE_POINT r;
        // The points begin at odd offsets such as 1 and 31, so they are copied out and not read
        // through a pointer.
        std::memcpy(&r, block + 1 + 15 * k, sizeof r);
        EXPECT_EQ(r.flags, wantFlags[k]);
        EXPECT_EQ(std::string(r.id, strnlen(r.id, 6)), wantId[k]);
        EXPECT_FLOAT_EQ(r.lat, static_cast<float>(p.wp[k + 1].lat / 262144.0));
        EXPECT_FLOAT_EQ(r.lon, -71.0f);
    }
    for (size_t i = 1 + 15 * 4; i < sizeof block; ++i) ASSERT_EQ(block[i], 0) << i;
}

TEST_F(FltPlanEdit, ActivationMakesTheInternalPlanOurOwn) {
    G_Nav.mapSrc = 0;
    FLT_PLAN& p = Plan();
    Fill(p, 3, 2);
    // Before activation plan 3 counts as remote, even though it was filled here.
    EXPECT_EQ(FltPlanIsRemote(3), 1);
    FltPlanActivateIntfp();
    EXPECT_EQ(FltPlanIsRemote(3), 0);
    EXPECT_EQ(+G_mapNav.leg, 2);
    EXPECT_EQ(+G_Nav.mapSrc, 3);
    // Besides the source selection, activation has to set this bit and stamp the route with the
    // current tick.
    EXPECT_TRUE(NavSource(3)->gpsFlags & 0x02);
    uint32_t routeTime;
    std::memcpy(&routeTime, &NavSource(3)->routeTime, 4);
    EXPECT_EQ(routeTime, GetNowTicks());
}

TEST_F(FltPlanEdit, DirectToTheSecondWaypoint) {
    FLT_PLAN& p = Plan();
    Fill(p, 4, 3);
    // Direct to waypoint 1 turns the waypoint before it into "PPOS", the present position, so the
    // leg leads from here to W1.
    p.sel = 1;
    ASSERT_EQ(FltPlanDirectTo(), 1);
    EXPECT_EQ(Ident(p.wp[0]), "PPOS");
    EXPECT_EQ(+p.wp[0].prev, 0);
    // The present altitude of 4549 rounded down to the hundred.
    EXPECT_EQ(+p.wp[0].alt, 4500);
    EXPECT_EQ(+p.wp[0].lat, Fixed(44.1));
    EXPECT_EQ(+p.curLeg, 1);
    EXPECT_TRUE(p.wp[1].seqFlags & kSeqActive);
    EXPECT_FALSE(p.wp[3].seqFlags & kSeqActive);
    // Handed over: the route block starts at PPOS.
    const NAV_SOURCE* s = NavSource(3);
    // The new active waypoint is 1, so the route starts one before it and takes in all four
    // points.
    EXPECT_EQ(s->routeCount, 4);
    EXPECT_EQ(std::string(s->route[0].id, 4), "PPOS");
    EXPECT_EQ(FltPlanIsRemote(3), 0);
    // The first waypoint has none before it.
    p.sel = 0;
    // Waypoint 0 leaves no place in front of it for "PPOS", and the call reports 0.
    EXPECT_EQ(FltPlanDirectTo(), 0);
    // Without valid air data "PPOS" is at 0 ft, as on a display without them.
    Fill(p, 4, 3);
    p.sel = 1;
    G_AirData.validCount = 0;
    ASSERT_EQ(FltPlanDirectTo(), 1);
    EXPECT_EQ(+p.wp[0].alt, 0);
}

TEST_F(FltPlanEdit, InsertIsMadeInTheCopyAndSavedByIdentifier) {
    WithMap();
    FLT_PLAN& p = Plan();
    Fill(p, 3, 1);
    p.sel = 1;
    // The new waypoint goes behind the selected one: sel 1 gives index 2 in G_fltPlanEdit.
    ASSERT_EQ(FltPlanStartInsert(7), 1);
    EXPECT_EQ(+p.count, 3);  // nothing in plan 3 yet
    FLT_PLAN& e = G_fltPlanEdit;
    ASSERT_EQ(e.count, 4);
    EXPECT_EQ(e.sel, 2);
    EXPECT_EQ(Ident(e.wp[2]), "K");
    // A new waypoint starts with the altitude bug as its altitude.
    EXPECT_EQ(e.wp[2].alt, 5500);
    // Dialled forwards from "K" at the first character, then the rest typed in.
    std::memcpy(e.wp[2].ident, "KLEB\0\0\0\0", 8);
    // Saving looks the identifier up in the map, takes the position found there into plan 3 and
    // hands the route over, so the navigation source shows the new point too.
    FltPlanSaveEntry();
    ASSERT_EQ(p.count, 4);
    EXPECT_EQ(Ident(p.wp[2]), "KLEB");
    EXPECT_EQ(+p.wp[2].lat, Fixed(43.6261));
    EXPECT_EQ(+p.sel, 2);
    const NAV_SOURCE* s = NavSource(3);
    ASSERT_EQ(s->routeCount, 4);
    EXPECT_EQ(std::string(s->route[2].id, 4), "KLEB");
    EXPECT_NEAR(+s->route[2].lat, 43.6261, 1e-4);
    // An unknown identifier is dropped.
    p.sel = 0;
    ASSERT_EQ(FltPlanStartInsert(7), 1);
    // Selection 0 puts the new waypoint at index 1. The name is not in the map, so saving leaves
    // plan 3 at 4 waypoints.
    std::memcpy(G_fltPlanEdit.wp[1].ident, "ZZZZ\0\0\0\0", 8);
    FltPlanSaveEntry();
    EXPECT_EQ(+p.count, 4);
    // A full plan takes no insert.
    Fill(p, 15, 1);
    // 15 waypoints are the limit, so the entry does not even start.
    EXPECT_EQ(FltPlanStartInsert(7), 0);
    // An empty plan starts afresh from the present position.
    Fill(p, 0, 0);
    ASSERT_EQ(FltPlanStartInsert(5), 1);
    EXPECT_EQ(e.count, 2);
    EXPECT_EQ(Ident(e.wp[0]), "PPOS");
    // In route 1, active 2, last 4 and index 1 << 3 add up to 15: the new waypoint is both the
    // destination and the active one behind "PPOS".
    EXPECT_EQ(e.wp[1].seqFlags, 15);
    EXPECT_EQ(e.sel, 1);
}

// ---- the other display and the autopilot ----

TEST_F(FltPlanEdit, EditsOfARemotePlanAreSentSaturated) {
    G_Nav.srcPort[1] = 0;  // plan 1 is built on the other display
    G_Nav.fltPlan.activePlan = 1;
    FLT_PLAN& p = Plan(1);
    Fill(p, 3, 1);
    p.sel = 2;
    p.editing = 1;
    p.editField = 5;
    // The message carries integers, so values out of range need a defined result: 1e30 is sent as
    // INT32_MAX and the NaN of the next line as 0.
    p.wp[2].crossBefore = 1e30f;
    p.wp[2].pathAngle = std::numeric_limits<float>::quiet_NaN();
    FltPlanEditValue(&p, 1);
    const auto sent = EventsOf(NET_EV_FPL_WAYPOINT);
    ASSERT_EQ(sent.size(), 1u);
    const NET_EVENT_MSG& m = sent[0];
    EXPECT_EQ(m.arg[0], 1);
    EXPECT_EQ(m.arg[1], 2);
    // Fill gave waypoint 2 an altitude of 3200, and one detent adds 100.
    EXPECT_EQ(m.arg[2], 3300);
    EXPECT_EQ(m.arg[3], INT32_MAX);
    uint8_t flags[4];
    // The flag bytes share one argument and the identifier's characters lie directly in the next,
    // so both are read as bytes.
    std::memcpy(flags, &m.arg[4], 4);
    EXPECT_EQ(flags[0], p.wp[2].seqFlags);
    EXPECT_EQ(flags[1], p.wp[2].vnavFlags);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&m.arg[5]), 2), "W2");
    EXPECT_EQ(m.arg[7], 0);
    // A plan built here is stored, not sent.
    G_Nav.srcPort[1] = 2;
    g_events.clear();
    // The opposite extreme goes through the local path, where the edit is stored in the history
    // and found there under its identifier.
    p.wp[2].crossBefore = -1e30f;
    FltPlanEditValue(&p, 1);
    EXPECT_TRUE(EventsOf(NET_EV_FPL_WAYPOINT).empty());
    FLT_PLAN_WP stored;
    EXPECT_EQ(FltPlanHistFind("W2", 2, &stored), 1);
    EXPECT_EQ(stored.alt, 3400);
}

TEST_F(FltPlanEdit, VnavConfirmationSetsTheAltitudeBugAndTellsTheOtherDisplay) {
    // Confirmation callbacks receive their values as a pointer and a count, as a menu choice would
    // pass them.
    const int32_t target[1] = {7500};
    FltPlanConfirmVnavAlt(target, 1);
    EXPECT_EQ(+G_Nav.altBug, 7500);
    auto sent = EventsOf(NET_EV_ALT_BUG);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].arg[0], 7500);
    // Without a value the bug stays, and the other display hears it again.
    FltPlanConfirmVnavAlt(nullptr, 0);
    EXPECT_EQ(+G_Nav.altBug, 7500);
    sent = EventsOf(NET_EV_ALT_BUG);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].arg[0], 7500);
}

TEST_F(FltPlanEdit, FollowAndHoldSetTheModesAndAskTheBuilder) {
    G_NVRam.apLatMode = 0;
    G_NVRam.apVertMode = 0;
    G_Nav.srcPort[0] = 0;  // plan 0 from the other display
    const int32_t plan0[1] = {0};
    // The clock moves on from its value in SetUp, so the time stamps below must have been written
    // by the call itself.
    TickAdvanceManual(100);
    FltPlanFollowConfirmed(plan0, 1);
    // Following sets vertical mode 7 and lateral mode 2, holding sets 4 and 1. The request to the
    // other display says which it was in arg[1]: 1 to follow, 2 to hold.
    EXPECT_EQ(+G_NVRam.apVertMode, 7);
    EXPECT_EQ(+G_NVRam.apLatMode, 2);
    EXPECT_EQ(+G_Autopilot.lat.latModeTick, GetNowTicks());
    EXPECT_EQ(+G_Autopilot.vert.modeChangeTick, GetNowTicks());
    EXPECT_EQ(+G_Nav.crsSel, 0);
    auto sent = EventsOf(NET_EV_FPL_AP);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].arg[0], 0);
    EXPECT_EQ(sent[0].arg[1], 1);
    FltPlanHoldConfirmed(plan0, 1);
    EXPECT_EQ(+G_NVRam.apVertMode, 4);
    EXPECT_EQ(+G_NVRam.apLatMode, 1);
    sent = EventsOf(NET_EV_FPL_AP);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].arg[1], 2);
    EXPECT_EQ(NVRamChanged(), 0);  // saved
    // A plan built here: no request.
    G_Nav.srcPort[0] = 1;
    // Two requests are already noted, so they are cleared before checking that none is added.
    g_events.clear();
    FltPlanFollowConfirmed(plan0, 1);
    FltPlanHoldConfirmed(nullptr, 0);
    EXPECT_TRUE(EventsOf(NET_EV_FPL_AP).empty());
    // A plan index outside the plans does nothing.
    const int32_t bad[1] = {9};
    // The mode is no longer 0 after the calls above, so it is set to a value that a follow would
    // visibly change to 7.
    G_NVRam.apVertMode = 0;
    FltPlanFollowConfirmed(bad, 1);
    EXPECT_EQ(+G_NVRam.apVertMode, 0);
}

}  // namespace

namespace {

TEST_F(FltPlanEdit, IdentifierEntryStepsThroughExistingIdentifiers) {
    WithMap();
    FLT_PLAN& e = G_fltPlanEdit;
    Fill(e, 3, 1);
    e.sel = 2;
    // Fill wrote "W2" here, so all 8 bytes are set to leave nothing behind the "K".
    std::memcpy(e.wp[2].ident, "K\0\0\0\0\0\0\0", 8);
    struct Step {
        int charPos, direction;
        const char* ident;
    };
    // The steps build on each other. Only characters that lead to an identifier in the map are
    // offered: after "K" come B (KBML) and L (KLEB), with nothing in between. Going back to an
    // earlier position cuts off what follows, so "KLEB" becomes "KB" and then "B".
    const Step steps[] = {
        {1, 100, "KB"}, {1, 100, "KL"}, {2, 100, "KLE"}, {3, 100, "KLEB"}, {1, -100, "KB"}, {0, -100, "B"},
    };
    for (const Step& s : steps) {
        e.charPos = s.charPos;
        FltPlanEditIdentChar(&e, s.direction);
        EXPECT_EQ(Ident(e.wp[2]), s.ident) << s.charPos << " " << s.direction;
    }
}

}  // namespace
