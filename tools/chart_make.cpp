// chart_make: writes airport chart files of our own drawing from the map
// database of a display root: page 1 the airport diagram from the runways of
// the map file (thresholds, widths, designators), georeferenced; page 2 a
// larger information page for scrolling.
//
//   chart_make ROOT IDENT... [--out=FOLDER]
//
// The map database is read from ROOT as the display reads it; the files go to
// FOLDER (default ROOT/media/card/CHARTS) as IDENT.QCH.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/syslog.h"
#include "mapdata/mapdb.h"
#include "map/mapinfo.h"
#include "map/map_page.h"
#include "platform/paths.h"
#include "tools/chartlib.h"
#include "tools/mapdb/mapwriter.h"

namespace {

std::string Trim(const char* text, size_t size) {
    std::string s(text, strnlen(text, size));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    return s;
}

bool LoadAirport(const std::string& ident, chartlib::Airport* out) {
    MAP_ITEM item{};
    if (!MapLoadAirportByID(ident.c_str(), &item) || !item.airportLoaded) return false;
    MapLoadRunways(&item, &G_mapHeader);
    out->ident = ident;
    out->name = Trim(item.airport.name, sizeof item.airport.name);
    out->lat = item.airport.lat / 262144.0;
    out->lon = item.airport.lon / 262144.0;
    const int count = item.runwaysLoaded ? item.airport.numRunways : 0;
    for (int i = 0; i < count && i < kItemRunways; ++i) {
        const MAP_RUNWAY& w = item.runways[i];
        if (w.lat1 == 0 || w.lon1 == 0 || w.lat2 == 0 || w.lon2 == 0) continue;
        chartlib::Runway r;
        r.lat1 = w.lat1 / 262144.0;
        r.lon1 = w.lon1 / 262144.0;
        r.lat2 = w.lat2 / 262144.0;
        r.lon2 = w.lon2 / 262144.0;
        r.widthFt = w.width;
        char first[16] = {}, second[16] = {};
        MapSplitRunwayName(w.nameIndex, first, second);
        r.end1 = Trim(first, sizeof first);
        r.end2 = Trim(second, sizeof second);
        out->runways.push_back(r);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string root, outDir;
    std::vector<std::string> idents;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--out=", 6) == 0) outDir = argv[i] + 6;
        else if (root.empty()) root = argv[i];
        else idents.push_back(argv[i]);
    }
    if (root.empty() || idents.empty()) {
        std::fprintf(stderr, "usage: chart_make ROOT IDENT... [--out=FOLDER]\n");
        return 2;
    }
    // Absolute before the root is entered.
    root = std::filesystem::absolute(root).string();
    outDir = outDir.empty() ? root + "/media/card/CHARTS" : std::filesystem::absolute(outDir).string();
    // Into the root as the display enters it: its log and relative paths
    // stay inside.
    char why[256] = {};
    if (!PlatformEnterRoot(root.c_str(), why, sizeof why)) {
        std::fprintf(stderr, "chart_make: %s\n", why);
        return 1;
    }
    InitSysLog();
    InstallMapHooks();
    if (!MapInit()) {
        std::fprintf(stderr, "chart_make: no map database in %s/home/root/map\n", root.c_str());
        return 1;
    }
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    int written = 0;
    for (const std::string& ident : idents) {
        chartlib::Airport airport;
        if (!mapdb::ValidIdent(ident) || !LoadAirport(ident, &airport)) {
            std::fprintf(stderr, "chart_make: %s is no airport of the map database\n", ident.c_str());
            continue;
        }
        const std::string path = outDir + "/" + ident + ".QCH";
        if (!mapdb::SaveFile(path, chartlib::AirportChart(airport))) {
            std::fprintf(stderr, "chart_make: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("chart_make: %s (%zu runways)\n", path.c_str(), airport.runways.size());
        ++written;
    }
    return written == static_cast<int>(idents.size()) ? 0 : 1;
}
