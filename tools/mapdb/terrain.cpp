// The terrain converter: SRTM 3-arc-second .hgt tiles (1201 x 1201 big-endian
// metres, corner-registered; also inside a ZIP) into the 600 x 600-cell
// 5-degree tiles of the terrain file, LZF-compressed.
#include <lzf.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "tools/mapdb/mapwriter.h"

namespace mapdb {

namespace {

constexpr int kHgtSize = 1201;
constexpr size_t kHgtBytes = 2u * kHgtSize * kHgtSize;

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

bool ReadAll(const std::string& path, std::vector<uint8_t>* out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
    std::fclose(f);
    return true;
}

// The first member of a ZIP archive (stored or deflated), by its central directory.
bool UnzipFirst(const std::vector<uint8_t>& zip, std::vector<uint8_t>* out) {
    if (zip.size() < 22) return false;
    size_t eocd = zip.size() - 22;
    while (eocd > 0 && Le32(&zip[eocd]) != 0x06054b50u) --eocd;
    if (Le32(&zip[eocd]) != 0x06054b50u) return false;
    const size_t cd = Le32(&zip[eocd + 16]);
    if (cd + 46 > zip.size() || Le32(&zip[cd]) != 0x02014b50u) return false;
    const uint16_t method = Le16(&zip[cd + 10]);
    const size_t packed = Le32(&zip[cd + 20]), size = Le32(&zip[cd + 24]);
    const size_t local = Le32(&zip[cd + 42]);
    if (local + 30 > zip.size() || Le32(&zip[local]) != 0x04034b50u) return false;
    const size_t data = local + 30 + Le16(&zip[local + 26]) + Le16(&zip[local + 28]);
    if (data + packed > zip.size() || size > (64u << 20)) return false;
    out->assign(size, 0);
    if (method == 0) {
        if (packed != size) return false;
        std::memcpy(out->data(), &zip[data], size);
        return true;
    }
    if (method != 8) return false;
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(&zip[data]);
    z.avail_in = static_cast<uInt>(packed);
    z.next_out = out->data();
    z.avail_out = static_cast<uInt>(size);
    const int r = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return r == Z_STREAM_END && z.total_out == size;
}

}  // namespace

bool ReadHgt(const std::string& path, HgtTile* out) {
    const size_t slash = path.find_last_of('/');
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    char ns = 0, ew = 0;
    int lat = 0, lon = 0;
    if (std::sscanf(name.c_str(), "%c%2d%c%3d", &ns, &lat, &ew, &lon) != 4 || (ns != 'N' && ns != 'S') ||
        (ew != 'E' && ew != 'W'))
        return false;
    std::vector<uint8_t> bytes;
    if (!ReadAll(path, &bytes)) return false;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".zip") == 0) {
        std::vector<uint8_t> inner;
        if (!UnzipFirst(bytes, &inner)) return false;
        bytes.swap(inner);
    }
    if (bytes.size() != kHgtBytes) return false;
    out->lat = ns == 'N' ? lat : -lat;
    out->lon = ew == 'E' ? lon : -lon;
    out->heights.resize(static_cast<size_t>(kHgtSize) * kHgtSize);
    for (size_t i = 0; i < out->heights.size(); ++i)
        out->heights[i] = static_cast<int16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
    return true;
}

void TerrainCode(int32_t h, uint8_t* code, uint8_t* fine) {
    if (h == 0 || h == -32768) {
        *code = *fine = 0;
        return;
    }
    int32_t c = static_cast<int32_t>(std::floor((h + 500) / 20.0));
    c = c < 5 ? 5 : c > 255 ? 255 : c;
    const int32_t rest = h - (c * 20 - 500);
    *code = static_cast<uint8_t>(c);
    *fine = static_cast<uint8_t>(rest < 0 ? 0 : rest > 31 ? 31 : rest);
}

std::vector<uint8_t> TerrainTile(const std::vector<HgtTile>& hgts, int32_t south, int32_t east) {
    std::vector<uint8_t> tile(720000, 0);
    std::map<std::pair<int32_t, int32_t>, const HgtTile*> byCorner;
    for (const HgtTile& t : hgts) byCorner[{t.lat, t.lon}] = &t;
    const int32_t north = south + 5, west = east - 5;
    // Row i lies i / 120 degree south of the block's north edge: in the SRTM
    // tile whose north edge is north - i / 120, at row 10 (i % 120); a row on a
    // tile edge is also the last row of the tile north of it (likewise columns).
    const auto sample = [&](int32_t i, int32_t j, int32_t* h) {
        const int32_t rows[2][2] = {{i / 120, 10 * (i % 120)}, {i / 120 - 1, 1200}};
        const int32_t cols[2][2] = {{j / 120, 10 * (j % 120)}, {j / 120 - 1, 1200}};
        for (int a = 0; a < (i % 120 == 0 && i > 0 ? 2 : 1); ++a) {
            for (int b = 0; b < (j % 120 == 0 && j > 0 ? 2 : 1); ++b) {
                const auto it = byCorner.find({north - rows[a][0] - 1, west + cols[b][0]});
                if (it == byCorner.end()) continue;
                *h = it->second->heights[static_cast<size_t>(rows[a][1]) * kHgtSize + cols[b][1]];
                return true;
            }
        }
        return false;
    };
    for (int32_t i = 0; i < 600; ++i) {
        for (int32_t j = 0; j < 600; ++j) {
            int32_t h = 0;
            if (!sample(i, j, &h)) continue;
            TerrainCode(h, &tile[static_cast<size_t>(i) * 600 + j], &tile[360000 + static_cast<size_t>(i) * 600 + j]);
        }
    }
    return tile;
}

std::vector<uint8_t> CompressTile(const std::vector<uint8_t>& tile) {
    std::vector<uint8_t> out(tile.size() + tile.size() / 16 + 64);
    const unsigned n = lzf_compress(tile.data(), static_cast<unsigned>(tile.size()), out.data(),
                                    static_cast<unsigned>(out.size()));
    out.resize(n);
    return out;
}

int64_t TerrainEntryOffset(int32_t south, int32_t east) {
    const int64_t qr = (90 - static_cast<int64_t>(south)) / 5, qc = (static_cast<int64_t>(east) + 180) / 5;
    return 64 + 8 * (72 * (qr == 0 ? 0 : qr - 1) + (qc == 0 ? 0 : qc - 1));
}

std::vector<uint8_t> WriteTerrain(const std::vector<TerrainBlock>& blocks) {
    std::vector<uint8_t> out = WriteTerrain();
    for (const TerrainBlock& b : blocks) {
        const int64_t at = TerrainEntryOffset(b.south, b.east);
        if (at < 64 || at + 8 > static_cast<int64_t>(out.size())) continue;
        const uint32_t entry[2] = {static_cast<uint32_t>(out.size()), static_cast<uint32_t>(b.compressed.size())};
        std::memcpy(out.data() + at, entry, sizeof entry);
        out.insert(out.end(), b.compressed.begin(), b.compressed.end());
    }
    return out;
}

std::vector<TerrainBlock> TerrainBlocks(const std::vector<HgtTile>& hgts) {
    std::map<std::pair<int32_t, int32_t>, bool> blocks;
    for (const HgtTile& t : hgts) {
        const int32_t south = static_cast<int32_t>(std::floor(t.lat / 5.0)) * 5;
        const int32_t east = static_cast<int32_t>(std::floor(t.lon / 5.0)) * 5 + 5;
        blocks[{south, east}] = true;
    }
    std::vector<TerrainBlock> out;
    for (const auto& [key, unused] : blocks)
        out.push_back(TerrainBlock{key.first, key.second, CompressTile(TerrainTile(hgts, key.first, key.second))});
    return out;
}

}  // namespace mapdb
