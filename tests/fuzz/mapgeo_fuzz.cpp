// The map's readers of the other data files, whatever their bytes. The first
// input byte picks one: 0 a terrain file (header, tile index, tiles) through
// the load queue's tile loads; 1 one compressed tile alone; 2 a vector file
// through the fine and coarse square loads, their checks and boxes; 3 a
// magnetic model file through its reader and a computation.
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "core/files.h"
#include "mapdata/magvar.h"
#include "mapdata/mapcache.h"
#include "mapdata/mapdb.h"
#include "mapdata/mapqueue.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    fuzz::Reader in(data, size);
    const uint8_t mode = in.Byte() % 4;
    size_t n = 0;
    const uint8_t* rest = in.Rest(&n);
    static bool dirs = false;
    if (!dirs) {
        std::filesystem::create_directories(fuzz::Path("map"));
        dirs = true;
    }
    switch (mode) {
        case 0: {
            fuzz::WriteFile("map/QX2TERUS.QXM", rest, n);
            G_mapFileState = G_terrainFileState = 0;
            if (!MapOpenFile("/home/root/map/QX2TERUS.QXM", kSlotTerrain)) break;
            // Tiles of the blocks around 44.5 N 71.5 W, one outside every index.
            G_mapQueue = MAP_QUEUE{};
            for (int32_t c = 0; c < 5; ++c) MapQueueLoadTile(c, 2, -70 + 5 * (c - 2), 40);
            MapQueueLoadTile(2, 2, -70, -95);
            MapQueueLoadTile(7, 2, -70, 40);
            while (MapQueueCount() > 0) MapQueueRun();
            FileClose(kSlotTerrain);
            G_mapFileState = G_terrainFileState = 3;
            break;
        }
        case 1:
            if (n <= static_cast<size_t>(kTerrainTileBytes)) TerrainStoreTile(1, 3, rest, static_cast<uint32_t>(n));
            break;
        case 2: {
            fuzz::WriteFile("map/QX2VECUS.QXM", rest, n);
            if (!MapOpenFile("/home/root/map/QX2VECUS.QXM", kSlotVector)) break;
            std::memset(&G_vectorHeader, 0, sizeof G_vectorHeader);
            std::memcpy(&G_vectorHeader, rest, n < sizeof G_vectorHeader ? n : sizeof G_vectorHeader);
            MAP_HEADER h{};
            h.latMin = 40;
            h.latMax = 46;
            h.lonMin = -75;
            h.lonMax = -69;
            G_mapFileState = G_vectorFileState = 0;
            static VECTOR_BLOCK block;
            for (int32_t k = 0; k < 6; ++k) {
                for (int32_t set = 1; set <= 2; ++set) {
                    MapLoadVectorSquare(-75 + k, 40 + k, k, &h, &block, set);
                    MapCheckVector(&block, set);
                    MAP_BBOX box;
                    MapVectorBox(&box, &block);
                }
            }
            FileClose(kSlotVector);
            G_mapFileState = G_vectorFileState = 3;
            break;
        }
        default: {
            fuzz::WriteFile("map/WMM.COF", rest, n);
            double epoch = 0;
            if (MagvarReadCof("/home/root/map/WMM.COF", &epoch)) {
                MagvarSetYear(epoch + 2.5);
                float out[3];
                MagvarCompute(44.5f, -71.5f, out);
                MagvarCompute(-89.5f, 170.0f, out);
                MagFieldAt(90.0, 0.0, 100.0);
            }
            ResetMagvarState();
            break;
        }
    }
    return 0;
}
