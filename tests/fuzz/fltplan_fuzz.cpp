// The flight plans and the map navigation, whatever arrives: a waypoint
// history file, route blocks of the navigation sources, flight-plan items and
// waypoint-edit events of the other display, and GPS fixes, run through the
// history, the route builder with its vertical navigation, and the map's
// direct-to and navigation step. A small map database (KBML with two runways,
// KLEB, a navaid) is written once so that airport and runway look-ups find
// something.
//
// The input: a selector byte (system mode, course source), a history image
// (length byte x 8, at most 1416 bytes; 0 none), then operations, each led by
// a byte: 0 a route block for a source, 1 a flight-plan item, 2 a waypoint
// edit, 3 a GPS fix and a navigation step, 4 a direct-to, 5 a history store
// or look-up, 6 time passes.
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "core/netlink.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "autopilot/ap_control.h"
#include "instruments/instruments.h"
#include "mapdata/flight_plans.h"
#include "mapdata/mapdb.h"
#include "map/map_page.h"
#include "menus/link_setup.h"
#include "svn/flightdata_merge.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/mapdb/mapwriter.h"

namespace {

int32_t Units(double deg) { return static_cast<int32_t>(deg * 262144.0); }

mapdb::Airport Airport(const char* ident, double lat, double lon, int16_t elevation) {
    mapdb::Airport a;
    std::memcpy(a.rec.ident, ident, std::strlen(ident));
    a.rec.lat = Units(lat);
    a.rec.lon = Units(lon);
    a.rec.elevation = elevation;
    return a;
}

void WriteDatabase() {
    mapdb::Input in;
    in.name = "MAPUS fuzz";
    in.effective = "01/01/2026";
    in.expiry = "02/01/2026";
    mapdb::Airport bml = Airport("KBML", 44.5754, -71.1759, 1161);
    MAP_RUNWAY r{};
    r.lat1 = Units(44.5660);
    r.lon1 = Units(-71.1770);
    r.lat2 = Units(44.5850);
    r.lon2 = Units(-71.1750);
    r.nameIndex = 1;
    r.length = 7200;
    bml.runways.push_back(r);
    r.nameIndex = 2;
    r.lat2 = r.lat1;  // a runway with one end only
    bml.runways.push_back(r);
    in.airports.push_back(bml);
    in.airports.push_back(Airport("KLEB", 43.6261, -72.3042, 603));
    MAP_NAVAID n{};
    std::memcpy(n.ident, "BML", 3);
    n.lat = Units(44.6);
    n.lon = Units(-71.2);
    n.typeBits = 1;
    in.navaids.push_back(n);
    in.runwayNames = {"", "18/36", "09"};
    std::filesystem::create_directories(fuzz::Path("map"));
    mapdb::SaveUsSet(fuzz::Path("map"), mapdb::WriteMap(in, nullptr));
}

// The event block of a waypoint edit as the link handler receives it.
void WaypointEdit(fuzz::Reader& in) {
    uint8_t datagram[kNetHeaderSize + 64] = {};
    const NET_HEADER h{6, 3, 1, kNetItemEvent, 64, 1, 0};
    std::memcpy(datagram, &h, sizeof h);
    int32_t words[16] = {};
    words[0] = NET_EV_FPL_WAYPOINT;
    words[1] = in.Byte() % 6 - 1;  // plan, one outside either way
    words[2] = in.Byte() % 17 - 1; // waypoint
    for (int i = 3; i < 9; ++i) words[i] = static_cast<int32_t>(in.Le32());
    std::memcpy(datagram + kNetHeaderSize, words, sizeof words);
    NetRxSystem(datagram, sizeof datagram);
}

void GpsFix(fuzz::Reader& in) {
    const int32_t source = in.Byte() % 5;
    NAV_SOURCE* s = NavSource(source);
    s->present = 1;
    s->gpsFlags = in.Le32();
    float f;
    uint32_t w = in.Le32();
    std::memcpy(&f, &w, 4);
    s->lat = f;
    w = in.Le32();
    std::memcpy(&f, &w, 4);
    s->lon = f;
    s->gndSpeed = in.Le16();
    s->trackTrue = static_cast<int16_t>(in.Le16());
    s->magVar = static_cast<int16_t>(in.Le16());
    s->xtk = static_cast<int16_t>(in.Le16());
    G_FlightData.lat = static_cast<int32_t>(in.Le32());
    G_FlightData.lon = static_cast<int32_t>(in.Le32());
    w = in.Le32();
    std::memcpy(&G_FlightData.groundSpeed, &w, 4);
    w = in.Le32();
    std::memcpy(&G_FlightData.altitude, &w, 4);
    G_FlightData.variation = static_cast<float>(static_cast<int8_t>(in.Byte()));
    G_Nav.srcChanged[source] = 1;
    MapNavUpdate();
    ApTakeModeRequest();  // as the navigation task does
    FltPlanUpdate();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    static bool ready = false;
    if (!ready) {
        WriteDatabase();
        InstallAutopilotHooks();
        InstallInstrumentsHooks();
        ready = true;
    }
    TickUseManualClock(0x40000000);
    std::memset(&G_NVRam, 0, sizeof G_NVRam);
    SetNVRamDefaults();
    ResetNavState();
    ResetNetState();
    ResetInstrumentState();
    ResetMapState();
    ResetFltPlanRouteState();
    InstallMapHooks();
    MapInit();
    ClearNavData();

    fuzz::Reader in(data, size);
    const uint8_t selector = in.Byte();
    G_NVRam.systemMode = static_cast<uint8_t>(selector % 5);
    G_Nav.crsSel = (selector >> 3) % 6;
    G_Nav.fltPlan.activePlan = (selector >> 3) % 6;
    G_Nav.mapGps = (selector >> 6) % 4;
    G_NVRam.apVertMode = static_cast<uint8_t>(4 + (selector >> 6));
    G_Nav.srcPort[0] = 1;
    G_Nav.altBug = 5500;
    size_t n = 0;
    const uint8_t* image = in.Take(in.Byte() * 8u, &n);
    if (n > 0) fuzz::WriteFile("map/fphist", image, n);
    else fuzz::RemoveFile("map/fphist");

    while (!in.Empty()) {
        switch (in.Byte() % 7) {
        case 0: {
            const int32_t source = in.Byte() % 5;
            const uint8_t* block = in.Take(1 + 15 * 15, &n);
            std::memcpy(&NavSource(source)->routeCount, block, n);
            G_Nav.srcChanged[source] = 1;
            FltPlanUpdate();
            break;
        }
        case 1: {
            uint8_t block[kFltPlanBlockSize] = {};
            const int32_t plan = in.Byte() % 4;
            const uint8_t* bytes = in.Take(sizeof block, &n);
            std::memcpy(block, bytes, n);
            NetCopyFlightPlan(block, &G_Nav.fltPlan.plans[plan]);
            FltPlanUpdate();
            break;
        }
        case 2: WaypointEdit(in); break;
        case 3: GpsFix(in); break;
        case 4: {
            const int32_t arg = 0;
            static const char* const kTargets[] = {"KBML", "KLEB", "BML", "NONE"};
            MapLoadById(kTargets[in.Byte() % 4], &G_mapGotoItem);
            MapStartGoto(&arg, in.Byte() % 2);
            break;
        }
        case 5: {
            FLT_PLAN_WP wp{};
            const uint8_t* bytes = in.Take(kFltPlanWireWpt, &n);
            std::memcpy(&wp, bytes, n);
            if (in.Byte() & 1) FltPlanHistSave(&wp);
            else FltPlanHistFind(wp.ident, in.Byte() % 10, &wp);
            break;
        }
        default: TickAdvanceManual(in.Le32() % (20 * kTicksPerSecond)); break;
        }
    }
    return 0;
}
