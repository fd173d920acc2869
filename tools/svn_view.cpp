// svn_view: draws the synthetic-vision scene headless from an SRTM terrain
// tile, a position and an attitude, and writes the frame as a PNG file.
//
//   svn_view TILE.hgt LAT LON ALT_FT HEADING [PITCH ROLL [OUT.png]]
//   svn_view --map=DIR LAT LON ALT_FT HEADING [PITCH ROLL [OUT.png]]
//   options: [--traffic=LAT,LON,RELALT,FLAGS]... [--route=ID[@ALT],...
//            [--root=DIR]] [--hits]
//
// Each --traffic adds a target to a fresh ADS-B block: its position in
// degrees, its altitude above the aircraft in feet and its class bits (0x20 or
// 0x10 a sphere, 0x40 or 0x80 a diamond). Objects show in their coloured blink
// phase.
//
//   --route=ID[@ALT],...  the route block of source 1 from the present
//                         position through these waypoints (looked up in the
//                         map database), the first of them active, built by the
//                         route builder; an altitude is set as on the plan page
//   --root=DIR            with --route and without --map: the root whose
//                         home/root/map holds the map database (default
//                         ./sandbox)
//   --hits                the highway in the sky on, VNAV the vertical mode
//
// The terrain grid is centred on the tile's middle; the aircraft flies at
// 120 kt with terrain awareness on (minimum speed 60 kt), so that terrain
// within 1000 ft of the eye shows yellow and within 100 ft red.
// --map=DIR takes a folder written by mapdb_build (with its terrain): the
// terrain comes through the map's load queue and the airports ahead, with their
// runways and signs, from the map's lists, as in the display.
#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "core/nvram.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "grl2/grl2.h"
#include "mapdata/flight_plans.h"
#include "mapdata/mapcache.h"
#include "mapdata/mapdb.h"
#include "mapdata/mapheader.h"
#include "mapdata/mapqueue.h"
#include "map/map_page.h"
#include "map/map_view_writers.h"
#include "svn/svn.h"
#include "svn/svn_build.h"
#include "svn/svn_hgt.h"
#include "svn/svn_state.h"
#include "platform/paths.h"
#include "ui/screen.h"
#include "weather/traffic.h"

// Takes the --traffic options out of the arguments into the ADS-B block: 0, or
// 2 for a malformed one.
int TakeTraffic(int* argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        if (strncmp(argv[i], "--traffic=", 10) != 0) {
            argv[kept++] = argv[i];
            continue;
        }
        double lat, lon;
        int relAlt, flags;
        TRAFFIC_BLOCK& b = G_trafficAdsb;
        if (sscanf(argv[i] + 10, "%lf,%lf,%d,%i", &lat, &lon, &relAlt, &flags) != 4 ||
            !(fabs(lat) <= 90) || !(fabs(lon) <= 180) || b.count >= kTrafficTargets) {
            fprintf(stderr, "svn_view: --traffic wants LAT,LON,RELALT,FLAGS (at most %d)\n", kTrafficTargets);
            return 2;
        }
        TRAFFIC_TARGET& t = b.targets[b.count++];
        t.lat = static_cast<int32_t>(lround(lat * 262144));
        t.lon = static_cast<int32_t>(lround(lon * 262144));
        t.relAlt = relAlt;
        t.flags = static_cast<uint32_t>(flags);
        t.track = -1;
        b.status1 = 4;
        b.status2 = 1;
    }
    *argc = kept;
    return 0;
}

namespace {

// A root of its own whose map folder is dir, so that the map finds the
// database where the display looks for it. Empty when it cannot be made.
std::string MapRoot(const char* dir) {
    char* full = realpath(dir, nullptr);
    if (full == nullptr) return "";
    char tmpl[] = "/tmp/svn_view.XXXXXX";
    std::string root = mkdtemp(tmpl) != nullptr ? tmpl : "";
    if (!root.empty() && (mkdir((root + "/home").c_str(), 0755) != 0 ||
                          mkdir((root + "/home/root").c_str(), 0755) != 0 ||
                          symlink(full, (root + "/home/root/map").c_str()) != 0))
        root.clear();
    free(full);
    return root;
}

void RemoveMapRoot(const std::string& root) {
    if (root.empty()) return;
    unlink((root + "/home/root/map").c_str());
    rmdir((root + "/home/root").c_str());
    rmdir((root + "/home").c_str());
    rmdir(root.c_str());
}

// The map opened there, the terrain loaded around the position through the
// queue; 1 when the terrain grid is valid.
int OpenMap(double lat, double lon) {
    G_NVRam.lastLatitude = static_cast<float>(lat);
    G_NVRam.lastLongitude = static_cast<float>(lon);
    if (MapInit() != 1) return 0;
    for (int i = 0; i < 1000 && MapQueueCount() > 0; ++i) MapQueueRun();
    return G_mapQueue.terrainValid;
}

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

int main(int argc0, char** argv0) {
    if (TakeTraffic(&argc0, argv0) != 0) return 2;
    // Options are taken out; with --map=DIR the tile is left out of the rest.
    const char* mapDir = nullptr;
    const char* route = nullptr;
    bool hits = false;
    std::vector<char*> args{argv0[0]};
    for (int i = 1; i < argc0; ++i) {
        if (strncmp(argv0[i], "--route=", 8) == 0) {
            route = argv0[i] + 8;
        } else if (strcmp(argv0[i], "--hits") == 0) {
            hits = true;
        } else if (strncmp(argv0[i], "--map=", 6) == 0) {
            mapDir = argv0[i] + 6;
            if (args.size() == 1) args.push_back(argv0[i]);  // in the tile's place
        } else {
            args.push_back(argv0[i]);
        }
    }
    int argc = static_cast<int>(args.size());
    char** argv = args.data();
    if (route != nullptr && mapDir == nullptr) {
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
                "usage: svn_view [options] TILE.hgt LAT LON ALT_FT HEADING [PITCH ROLL [OUT.png]]\n"
                "       svn_view [options] --map=DIR LAT LON ALT_FT HEADING [PITCH ROLL [OUT.png]]\n");
        return 2;
    }
    const double lat = atof(argv[2]), lon = atof(argv[3]);
    const float alt = static_cast<float>(atof(argv[4]));
    const float heading = static_cast<float>(atof(argv[5]));
    const float pitch = argc > 6 ? static_cast<float>(atof(argv[6])) : 0.0f;
    const float roll = argc > 7 ? static_cast<float>(atof(argv[7])) : 0.0f;
    const char* out = argc > 8 ? argv[8] : "svn_view.png";

    std::string mapRoot;
    if (mapDir != nullptr) {
        mapRoot = MapRoot(mapDir);
        if (mapRoot.empty()) {
            fprintf(stderr, "svn_view: cannot use the map folder %s\n", mapDir);
            return 1;
        }
        PlatformSetRoot(mapRoot.c_str());
    }
    InstallSvnHooks();
    InstallMapHooks();
    GRL2_Init();  // ends the program when there is no display
    InitPalette();
    if (route != nullptr && mapDir == nullptr && G_mapFileState != 0) MapInit();  // before the tile takes the grid
    const char* name = strrchr(argv[1], '/');
    name = name != nullptr ? name + 1 : argv[1];
    int tileLat = 0, tileLon = 0;
    char ns = 'N', ew = 'E';
    sscanf(name, "%c%2d%c%3d", &ns, &tileLat, &ew, &tileLon);
    if (ns == 'S') tileLat = -tileLat;
    if (ew == 'W') tileLon = -tileLon;
    const int32_t refLat = static_cast<int32_t>((tileLat + 0.5) * 262144);
    const int32_t refLon = static_cast<int32_t>((tileLon + 0.5) * 262144);
    if (mapDir != nullptr) {
        if (!OpenMap(lat, lon)) {
            RemoveMapRoot(mapRoot);
            fprintf(stderr, "svn_view: no terrain around the position in %s\n", mapDir);
            return 1;
        }
    } else if (!SVN_LoadHgtGrid(argv[1], refLat, refLon)) {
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
    if (mapDir != nullptr) {
        // The map follows the aircraft: its squares, then the airports ahead.
        G_mapHeader.ownLat = G_mapView.centreLat = fd.lat;
        G_mapHeader.ownLon = G_mapView.centreLon = fd.lon;
        MapPopulateCache(pos, &G_mapHeader, G_mapCache, G_mapVector5Deg);
        MapUpdateNearest();
    }
    if (route != nullptr && !BuildRoute(route, alt)) {
        RemoveMapRoot(mapRoot);
        return 1;
    }
    if (hits) {
        G_NVRam.displayOpts |= 0x04;
        G_NVRam.apVertMode = 5;
    }

    if (G_trafficAdsb.count != 0) G_trafficAdsb.time = GetNowTicks();
    SVN_buildScene();
    G_svnBuild.frameCount = 5;  // the coloured phase of the objects' blink
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SVN_draw();
    // One more cycle of the builder now that a frame set the view (the signs
    // reach as far as its far plane).
    for (int i = 0; i < 8; ++i) SVN_buildScene();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SVN_draw();
    const int ok = GRL2_SaveFramePng(out);
    RemoveMapRoot(mapRoot);
    GRL2_SwapBuffers();
    printf("svn_view: %u vertices, %u triangles, ground %.0f ft -> %s\n", G_svn.svn.numvertices,
           G_svn.svn.numtriangles, static_cast<double>(ground), ok ? out : "(not written)");
    printf("svn_view: %u obstacles, %u traffic\n",
           G_svn.obstacles100.numInstances + G_svn.obstacles600.numInstances + G_svn.obstacles2000.numInstances,
           G_svn.trafficSpheres.numInstances + G_svn.trafficDiamonds.numInstances);
    if (hits)
        printf("svn_view: path lines %u, %u, %u\n", G_svn.pathSets[0].numLines, G_svn.pathSets[1].numLines,
               G_svn.pathSets[2].numLines);
    return ok ? 0 : 1;
}
