// svn_view: draws the synthetic-vision scene headless from an SRTM terrain
// tile, a position and an attitude, and writes the frame as a PNG file.
//
//   svn_view [options] TILE.hgt LAT LON ALT_FT HEADING [PITCH ROLL [OUT.png]]
//
//   --route=ID[@ALT],...  the route block of source 1 from the present
//                         position through these waypoints (looked up in the
//                         map database), the first of them active, built by the
//                         route builder; an altitude is set as on the plan page
//   --root=DIR            with --route: the root whose home/root/map holds the
//                         map database (default ./sandbox)
//   --hits                the highway in the sky on, VNAV the vertical mode
//
// The terrain grid is centred on the tile's middle; the aircraft flies at
// 120 kt with terrain awareness on (minimum speed 60 kt), so that terrain
// within 1000 ft of the eye shows yellow and within 100 ft red.
#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <string>
#include <vector>

#include "core/nvram.h"
#include "devices/navdata.h"
#include "map/fltplan.h"
#include "map/mapdb.h"
#include "platform/paths.h"
#include "grl2/grl2.h"
#include "map/mapqueue.h"
#include "map/mapview.h"
#include "svn/svn.h"
#include "svn/svn_build.h"
#include "svn/svn_hgt.h"
#include "svn/svn_state.h"
#include "ui/screen.h"

namespace {

// Source 1's route block from the present position through the waypoints of
// text, rebuilt by the route builder; the altitudes after '@' entered as the
// plan page enters them. False, with the reason on standard error, when a
// waypoint is unknown or the list too long.
bool BuildRoute(const char* text, float altitude) {
    G_Nav.srcPort[0] = 1;
    G_Nav.crsSel = 0;
    G_Nav.fltPlan.activePlan = 0;
    G_Nav.altBug = static_cast<int32_t>(altitude);
    NAV_SOURCE src;
    memcpy(&src, G_Nav.src[0], sizeof src);
    memset(src.route, 0, sizeof src.route);
    std::vector<int32_t> alts = {kFltAltNone};
    ROUTE_POINT here{};
    here.flags = 1;
    here.lat = static_cast<float>(G_FlightData.lat / 262144.0);
    here.lon = static_cast<float>(G_FlightData.lon / 262144.0);
    src.route[0] = here;
    std::string list = text;
    size_t start = 0;
    while (start <= list.size()) {
        const size_t end = std::min(list.find(',', start), list.size());
        const std::string item = list.substr(start, end - start);
        start = end + 1;
        if (item.empty()) continue;
        const size_t at = item.find('@');
        const std::string id = item.substr(0, at);
        MAP_ITEM* found = new MAP_ITEM;
        const bool known = MapLoadById(id.c_str(), found) > 0;
        int32_t lat = 0, lon = 0;
        if (known) MapItemPosition(found, &lat, &lon);
        delete found;
        if (!known || alts.size() >= 15) {
            fprintf(stderr, "svn_view: %s: %s\n", id.c_str(),
                    known ? "more than 14 waypoints" : "not in the map database");
            return false;
        }
        ROUTE_POINT rp{};
        const int n = static_cast<int>(alts.size());
        rp.flags = static_cast<uint8_t>((n == 1 ? 3 : 1) | n << 3);
        snprintf(rp.id, sizeof rp.id, "%s", id.c_str());
        rp.lat = static_cast<float>(lat / 262144.0);
        rp.lon = static_cast<float>(lon / 262144.0);
        src.route[n] = rp;
        alts.push_back(at == std::string::npos ? kFltAltNone : atoi(item.c_str() + at + 1));
    }
    src.routeCount = static_cast<uint8_t>(alts.size());
    memcpy(G_Nav.src[0], &src, sizeof src);
    FltPlanUpdate();
    FLT_PLAN* plan = FltPlanGet(0);
    for (int32_t i = 1; i < plan->count && i < static_cast<int32_t>(alts.size()); ++i) {
        if (alts[i] == kFltAltNone) continue;
        FLT_PLAN_WP& wp = plan->wp[i];
        wp.alt = alts[i];
        wp.vnavFlags |= kVnavAltSet;
        FltPlanHistSave(&wp);
        FltPlanMarkChanged(0);
    }
    FltPlanUpdate();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // The options, taken out before the positional arguments.
    const char* route = nullptr;
    bool hits = false;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (strncmp(argv[i], "--route=", 8) == 0) route = argv[i] + 8;
        else if (strcmp(argv[i], "--hits") == 0) hits = true;
        else args.push_back(argv[i]);
    }
    argc = static_cast<int>(args.size());
    argv = args.data();
    if (route != nullptr) {
        // The route builder keeps its history under the root, and the
        // waypoints are looked up in the map database there.
        char why[256];
        if (!PlatformInitRoot(&argc, argv, why, sizeof why)) {
            fprintf(stderr, "svn_view: %s\n", why);
            return 1;
        }
    }
    if (argc < 6) {
        fprintf(stderr,
                "usage: svn_view [--route=ID[@ALT],... [--root=DIR]] [--hits] TILE.hgt LAT LON ALT_FT HEADING [PITCH ROLL "
                "[OUT.png]]\n");
        return 2;
    }
    const double lat = atof(argv[2]), lon = atof(argv[3]);
    const float alt = static_cast<float>(atof(argv[4]));
    const float heading = static_cast<float>(atof(argv[5]));
    const float pitch = argc > 6 ? static_cast<float>(atof(argv[6])) : 0.0f;
    const float roll = argc > 7 ? static_cast<float>(atof(argv[7])) : 0.0f;
    const char* out = argc > 8 ? argv[8] : "svn_view.png";

    GRL2_SetInitHook(SVN_Init);
    GRL2_Init();  // ends the program when there is no display
    InitPalette();
    if (route != nullptr && G_mapFileState != 0) MapInit();  // before the tile takes the terrain grid
    const char* name = strrchr(argv[1], '/');
    name = name != nullptr ? name + 1 : argv[1];
    int tileLat = 0, tileLon = 0;
    char ns = 'N', ew = 'E';
    sscanf(name, "%c%2d%c%3d", &ns, &tileLat, &ew, &tileLon);
    if (ns == 'S') tileLat = -tileLat;
    if (ew == 'W') tileLon = -tileLon;
    const int32_t refLat = static_cast<int32_t>((tileLat + 0.5) * 262144);
    const int32_t refLon = static_cast<int32_t>((tileLon + 0.5) * 262144);
    if (!SVN_LoadHgtGrid(argv[1], refLat, refLon)) {
        fprintf(stderr, "svn_view: cannot read %s\n", argv[1]);
        return 1;
    }
    G_NVRam.svnFlags = 3;
    G_NVRam.svnTawsMinSpd = 60;
    G_efisRegion.active = 1;
    SVN_DATA& fd = G_FlightData;
    fd.lat = static_cast<int32_t>(lat * 262144);
    fd.lon = static_cast<int32_t>(lon * 262144);
    fd.heading = heading;
    fd.pitch = pitch;
    fd.roll = roll;
    fd.ias = 120.0f;
    const int32_t pos[2] = {fd.lat, fd.lon};
    const float ground = TerrainElevation(pos);
    fd.altMode = 2;
    fd.baroAlt = alt;
    fd.terrainElev = ground;
    fd.terrainHeight = ground > -32768.0f ? ground : 0.0f;
    fd.aglBaro = alt - fd.terrainHeight;
    // Armed as in flight: once high above the terrain.
    const float agl = fd.aglBaro;
    fd.aglBaro = 5000.0f;
    SVN_TawsCheck();
    fd.aglBaro = agl;

    if (route != nullptr) {
        if (!BuildRoute(route, alt)) return 1;
    }
    if (hits) {
        G_NVRam.displayOpts |= 0x04;
        G_NVRam.apVertMode = 5;
    }

    SVN_buildScene();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SVN_draw();
    const int ok = GRL2_SaveFramePng(out);
    GRL2_SwapBuffers();
    printf("svn_view: %u vertices, %u triangles, ground %.0f ft -> %s\n", G_svn.svn.numvertices,
           G_svn.svn.numtriangles, static_cast<double>(ground), ok ? out : "(not written)");
    if (hits)
        printf("svn_view: path lines %u, %u, %u\n", G_svn.pathSets[0].numLines, G_svn.pathSets[1].numLines,
               G_svn.pathSets[2].numLines);
    return ok ? 0 : 1;
}
