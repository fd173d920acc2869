// Map database tests: a fresh root, map files written with the database
// writer into its internal map folder, and byte patches of them.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "mapdata/flight_plans.h"
#include "mapdata/magvar.h"
#include "mapdata/mapcache.h"
#include "mapdata/mapdb.h"
#include "mapdata/mapqueue.h"
#include "map/map_page.h"
#include "records/map_view_record.h"
#include "tests/support/test_support.h"
#include "tools/mapdb/mapwriter.h"

class MapDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitSysLog();
        ResetNVRamState();
        ResetMap();
    }
    void TearDown() override { ResetMap(); }
    // The map's records back to their state at load: the whole map where this
    // program has it, else the database, its cache and queue below it.
    static void ResetMap() {
#if defined(COCKPIT_LAYER_map)
        ResetMapState();
#else
        ResetFltHistState();
        ResetMapDbState();
        ResetMapViewState();
        ResetMagvarState();
        ResetMapCacheState();
        ResetMapQueueState();
#endif
    }

    static MAP_POINT Pos(double lat, double lon) {
        return MAP_POINT{static_cast<int32_t>(lat * 262144), static_cast<int32_t>(lon * 262144)};
    }
    static mapdb::Airport Airport(const char* ident, double lat, double lon) {
        mapdb::Airport a;
        std::memcpy(a.rec.ident, ident, strnlen(ident, sizeof a.rec.ident));  // the rest stays zero
        a.rec.lat = Pos(lat, lon).lat;
        a.rec.lon = Pos(lat, lon).lon;
        a.rec.elevation = 100;
        return a;
    }
    static MAP_NAVAID Navaid(const char* ident, double lat, double lon) {
        MAP_NAVAID n{};
        std::memcpy(n.ident, ident, strnlen(ident, sizeof n.ident));  // the rest stays zero
        n.lat = Pos(lat, lon).lat;
        n.lon = Pos(lat, lon).lon;
        n.typeBits = 1;
        return n;
    }
    // A small database around the default position.
    static mapdb::Input SmallInput() {
        mapdb::Input in;
        in.name = "MAPUS test";
        in.effective = "01/01/2026";
        in.expiry = "02/01/2026";
        mapdb::Airport bml = Airport("KBML", 44.5754, -71.1759);
        MAP_RUNWAY r{};
        r.nameIndex = 1;
        r.length = 5200;
        bml.runways.push_back(r);
        r.nameIndex = 0;
        r.length = 3000;
        bml.runways.push_back(r);
        bml.freqs.push_back(MAP_FREQ{122800, 1, 1, 6});
        in.airports.push_back(bml);
        in.airports.push_back(Airport("KLEB", 43.6261, -72.3042));
        in.navaids.push_back(Navaid("BML", 44.6, -71.2));
        in.runwayNames = {"", "18/36"};
        in.freqTypes = {"", "CTAF"};
        in.freqNames = {"", "CTAF"};
        return in;
    }

    std::string MapDir() const { return root_.Path("/home/root/map"); }
    void Install(const std::vector<uint8_t>& map, int vectorVersion = 3, int terrainVersion = 4,
                 const std::string& dir = "/home/root/map") {
        std::filesystem::create_directories(root_.Path(dir));
        const MAP_HEADER h = mapdb::ReadHeader(map);
        std::vector<uint8_t> vec = mapdb::WriteVector(h.latMin, h.latMax, h.lonMin, h.lonMax, {});
        std::memcpy(vec.data(), &vectorVersion, 4);
        std::vector<uint8_t> ter = mapdb::WriteTerrain();
        std::memcpy(ter.data(), &terrainVersion, 4);
        ASSERT_TRUE(mapdb::SaveFile(root_.Path(dir + "/QX2MAPUS.QXM"), map));
        ASSERT_TRUE(mapdb::SaveFile(root_.Path(dir + "/QX2VECUS.QXM"), vec));
        ASSERT_TRUE(mapdb::SaveFile(root_.Path(dir + "/QX2TERUS.QXM"), ter));
    }
    template <typename T>
    static void Patch(std::vector<uint8_t>* file, size_t at, const T& v) {
        ASSERT_LE(at + sizeof v, file->size());
        std::memcpy(file->data() + at, &v, sizeof v);
    }
    template <typename T>
    static T Peek(const std::vector<uint8_t>& file, size_t at) {
        T v{};
        std::memcpy(&v, file.data() + at, sizeof v);
        return v;
    }
    // Byte offset of the square header of (lon, lat) in a file.
    static size_t SquareHeaderAt(const std::vector<uint8_t>& file, int32_t lon, int32_t lat) {
        const MAP_HEADER h = mapdb::ReadHeader(file);
        return h.squareIndex + 44u * static_cast<size_t>((lon - h.lonMin) + (h.lonMax - h.lonMin) * (lat - h.latMin));
    }
    std::string Log() const { return testsupport::LogText(root_); }
    static size_t Count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
        return n;
    }

    testsupport::TempRoot root_;
};
