// svn_view: draws the synthetic-vision scene headless from an SRTM terrain
// tile, a position and an attitude, and writes the frame as a PNG file.
//
//   svn_view TILE.hgt LAT LON ALT_FT HEADING [PITCH ROLL [OUT.png]]
//   svn_view --map=DIR LAT LON ALT_FT HEADING [PITCH ROLL [OUT.png]]
//            [--traffic=LAT,LON,RELALT,FLAGS]...
//
// Each --traffic adds a target to a fresh ADS-B block: its position in
// degrees, its altitude above the aircraft in feet and its class bits (0x20 or
// 0x10 a sphere, 0x40 or 0x80 a diamond). Objects show in their coloured blink
// phase.
//
// The terrain grid is centred on the tile's middle; the aircraft flies at
// 120 kt with terrain awareness on (minimum speed 60 kt), so that terrain
// within 1000 ft of the eye shows yellow and within 100 ft red.
// --map=DIR takes a folder written by mapdb_build (with its terrain): the
// terrain comes through the map's load queue and the airports ahead, with their
// runways and signs, from the map's lists, as in the display.
#include <GLES2/gl2.h>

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
#include "grl2/grl2.h"
#include "map/mapcache.h"
#include "map/mapdb.h"
#include "map/mapheader.h"
#include "map/mapqueue.h"
#include "map/mapstate.h"
#include "map/mapview.h"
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

}  // namespace

int main(int argc0, char** argv0) {
    if (TakeTraffic(&argc0, argv0) != 0) return 2;
    // Options are taken out; with --map=DIR the tile is left out of the rest.
    const char* mapDir = nullptr;
    std::vector<char*> args{argv0[0]};
    for (int i = 1; i < argc0; ++i) {
        if (strncmp(argv0[i], "--map=", 6) == 0) {
            mapDir = argv0[i] + 6;
            if (args.size() == 1) args.push_back(argv0[i]);  // in the tile's place
        } else {
            args.push_back(argv0[i]);
        }
    }
    const int argc = static_cast<int>(args.size());
    char** argv = args.data();
    if (argc < 6) {
        fprintf(stderr,
                "usage: svn_view TILE.hgt LAT LON ALT_FT HEADING [PITCH ROLL [OUT.png]]\n"
                "       svn_view --map=DIR LAT LON ALT_FT HEADING [PITCH ROLL [OUT.png]]\n");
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
    GRL2_SetInitHook(SVN_Init);
    GRL2_Init();  // ends the program when there is no display
    InitPalette();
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
    return ok ? 0 : 1;
}
