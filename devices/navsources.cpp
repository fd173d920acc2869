// The navigation record at start-up: cleared, then the serial ports that
// serve navigation sources 1 to 3 chosen from the configured device kinds.
#include <cstring>

#include "core/nvram.h"
#include "core/syslog.h"
#include "devices/gps.h"
#include "devices/navdata.h"
#include "mapdata/flight_plans.h"
#include "devices/serial.h"

// Sorts the serial ports into three device families, picks one row of name and port pairs from
// what the families hold, and writes it into slots 0 to 2 of G_Nav. The map source and the
// internal plan in slot 3 are then derived from those slots. ClearNavData has to run before
// InitNavSources, because a slot without a port is skipped and keeps the NONE it was cleared to.
// The order of this table carries meaning: GNAV, GPS and NAV repeat for each number, so an index
// below 9 modulo 3 gives the kind.
const char* const G_NavSrcNames[kNavSrcNameCount] = {"GNAV1", "GPS1",  "NAV1",  "GNAV2", "GPS2",  "NAV2",  "GNAV3",
                                                     "GPS3",  "NAV3",  "INTFP", "INTFP", "INTFP", "INTFP", "NONE"};

void ResetNavState() {
    std::memset(&G_Nav, 0, sizeof G_Nav);
    ResetGpsJumpFilter();
}

namespace {
enum NameIdx : uint8_t { GNAV1 = 0, GPS1, NAV1, GNAV2, GPS2, NAV2, GNAV3, GPS3, NAV3, INTFP, NONE = 13 };
constexpr int kNoPort = kSerialNoPort;

bool IsGpsKind(int32_t kind) {
    switch (kind) {
        case 2: case 6: case 8: case 14: case 19: case 22: case 30: case 34: case 44: return true;
        default: return false;
    }
}

// The ports of one device family in port order: first, second, and the last after them.
struct Family {
    int port[3] = {kNoPort, kNoPort, kNoPort};
    int count = 0;
    // From the third port on, each one overwrites port[2]: ports 1, 2, 3 and 4 of one family leave
    // {1, 2, 4}, with count at 4.
    void Add(int p) { port[count < 2 ? count : 2] = p, ++count; }
    bool Has(int n) const { return port[n] != kNoPort; }
};

struct Assignment {
    uint8_t name;
    int port;
};

const char* Name(uint8_t idx) { return G_NavSrcNames[idx < kNavSrcNameCount ? idx : kNavSrcNameNone]; }
}  // namespace

void ClearNavData() {
    std::memset(&G_Nav, 0, sizeof G_Nav);
    // Needed after the memset, since a zeroed srcPort would match port 0 in UpdateNavSource.
    for (int s = 0; s < 3; ++s) G_Nav.srcPort[s] = kNoPort;
    for (int n = 0; n < 5; ++n) {
        NAV_SOURCE* s = NavSource(n);
        s->nameIdx = NONE;
        s->port = kNoPort;
        s->reserved5 = 0;
        s->gpsAlt = 32767;
    }
    FltPlanResetAll();
}

void AssignNavSources() {
    Family a, g, n;
    for (int port = 1; port <= 4; ++port) {
        const int32_t kind = G_Serial[port].func;
        if (kind == kSerialKindArinc) a.Add(port);
        else if (IsGpsKind(kind)) g.Add(port);
        else if (kind == kSerialKindSl30) n.Add(port);
    }
    const int A1 = a.port[0], A2 = a.port[1], A3 = a.port[2];
    const int G1 = g.port[0], G2 = g.port[1], G3 = g.port[2];
    const int N1 = n.port[0], N2 = n.port[1], N3 = n.port[2];
    Assignment row[3] = {{NONE, kNoPort}, {NONE, kNoPort}, {NONE, kNoPort}};
    auto set = [&](Assignment r1, Assignment r2, Assignment r3) {
        row[0] = r1;
        row[1] = r2;
        row[2] = r3;
    };
    // The first match wins, so each test relies on the ones above it having failed; reordering
    // them changes the layout. With ARINC on port 1, a GPS on 2 and an SL30 on 3, the fifth test
    // gives GNAV1 on 1, GPS2 on 2 and NAV2 on 3. A row may name a device that has no port; the
    // loop below drops it.
    if (a.Has(0) && a.Has(1) && a.Has(2)) set({GNAV1, A1}, {GNAV2, A2}, {GNAV3, A3});
    else if (a.Has(0) && a.Has(1) && g.Has(0)) set({GNAV1, A1}, {GNAV2, A2}, {GPS3, G1});
    else if (a.Has(0) && a.Has(1)) set({GNAV1, A1}, {GNAV2, A2}, {NAV3, N1});
    else if (a.Has(0) && g.Has(0) && g.Has(1)) set({GNAV1, A1}, {GPS2, G1}, {GPS3, G2});
    else if (a.Has(0) && g.Has(0)) set({GNAV1, A1}, {GPS2, G1}, {NAV2, N1});
    else if (a.Has(0)) set({GNAV1, A1}, {NAV2, N1}, {NAV3, N2});
    else if (g.Has(0) && !n.Has(0)) set({GPS1, G1}, {GPS2, G2}, {GPS3, G3});
    else if (g.Has(0) && n.Has(0) && !g.Has(1)) set({GPS1, G1}, {NAV1, N1}, {NAV2, N2});
    else if (g.Has(0) && n.Has(0)) set({GPS1, G1}, {NAV1, N1}, {GPS2, G2});
    else if (n.Has(0)) set({NAV1, N1}, {NAV2, N2}, {NAV3, N3});

    for (int s = 0; s < 3; ++s) {
        NAV_SOURCE* src = NavSource(s);
        G_Nav.srcPort[s] = row[s].port;
        if (row[s].port == kNoPort) continue;  // a source without its port stays NONE
        src->nameIdx = row[s].name;
        // GNAV2 is index 3, remainder 0, stored as 3; GPS2 is 4, giving 1; NAV3 is 8, giving 2.
        src->kind = static_cast<uint8_t>(row[s].name % 3 == 0 ? 3 : row[s].name % 3);  // GNAV 3, GPS 1, NAV 2
        src->port = static_cast<uint8_t>(row[s].port);
        src->present = 1;
    }

    const uint8_t name0 = NavSource(0)->nameIdx, name1 = NavSource(1)->nameIdx, name2 = NavSource(2)->nameIdx;
    // The first slot with a GPS part feeds the map. Slot 2 can also hold GPS2, which is not tested
    // there, but that row has GPS1 in slot 0, which has already won.
    if (name0 == GPS1 || name0 == GNAV1) G_Nav.mapSrc = 0;
    else if (name1 == GPS2 || name1 == GNAV2) G_Nav.mapSrc = 1;
    else if (name2 == GPS3 || name2 == GNAV3) G_Nav.mapSrc = 2;
    else G_Nav.mapSrc = 0;
    G_Nav.mapGps = G_Nav.mapSrc;

    NAV_SOURCE* plan = NavSource(3);
    plan->present = 1;
    plan->nameIdx = INTFP;
    plan->kind = 1;
    // Borrows the port of the map source, so mapSrc must be settled first.
    plan->port = NavSource(G_Nav.mapSrc)->port;

    for (int s = 0; s < 3; ++s)
        SysLog("NAV: Src%d: %s, Port: %d\n", s + 1, Name(NavSource(s)->nameIdx), static_cast<int>(G_Nav.srcPort[s]));
    SysLog("NAV: MapSrc: %s, Port: %d\n", Name(NavSource(G_Nav.mapSrc)->nameIdx),
           static_cast<int>(NavSource(G_Nav.mapGps)->port));
}

void InitNavSources() {
    AssignNavSources();
    for (int n = 0; n < 5; ++n) {
        NAV_SOURCE* s = NavSource(n);
        const uint8_t name = s->nameIdx;
        // A GNAV source starts on its GPS part, like a plain GPS.
        s->activePart = name == NAV1 || name == NAV2 || name == NAV3 ? 2 : name == NONE ? 0 : 1;
    }
    const int32_t crs = G_Nav.crsSel;
    const uint8_t part = crs >= 0 && crs <= 4 ? NavSource(crs)->activePart : 0;
    // Bits 0 and 1 mirror the active part of the course source; both stay clear when crsSel is
    // outside 0..4 or that source is NONE.
    uint16_t flags = static_cast<uint16_t>(G_Nav.flags & ~0x3);
    if (part == 1) flags |= 0x1;
    if (part == 2) flags |= 0x2;
    G_Nav.flags = flags;
    G_NVRam.mapSrc = static_cast<uint8_t>(G_Nav.mapSrc);
    G_NVRam.mapGps = static_cast<uint8_t>(G_Nav.mapGps);
}
