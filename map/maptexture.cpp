// The map background: a 1024 x 1024 RGB picture of relief, water, areas and
// lines around the view centre, painted by a resumable job in 0.1 s slices
// and shown as one textured quad that follows the view until the next image.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "core/tick.h"
#include "grl2/grl2.h"
#include "grl2/grl2_tex.h"
#include "grl2/grl2_text.h"
#include "mapdata/mapcache.h"
#include "mapdata/mapdb.h"
#include "mapdata/mapqueue.h"
#include "map/maplayers.h"
#include "map/map_view_writers.h"
#include "ui/knobs.h"
#include "ui/screen.h"
#include "weather/wxstate.h"
#include "weather_pages/wxdraw.h"

namespace {

// GL names of the upload format (RGB, one unsigned byte a channel).
constexpr uint32_t kGlRgb = 0x1907, kGlUnsignedByte = 0x1401;
constexpr uint32_t kKnobDeferTicks = 32768;      // 1 s after a knob detent
constexpr uint32_t kNexradRepaintTicks = 1966080;  // 60 s

// Two boxes miss each other only if one ends strictly before the other begins, so boxes that just
// share an edge still meet. Longitudes are compared as plain numbers, without folding at 180
// degrees.
bool BoxesMeet(const MAP_BBOX& a, const MAP_BBOX& b) {
    return !(a.lonMax < b.lonMin || a.lonMin > b.lonMax || a.latMax < b.latMin || a.latMin > b.latMax);
}

// Terrain-grid column and row of a longitude and a latitude (1/120-degree cells).
float GridCol(int32_t lon) {
    // A position is the pair {latitude, longitude}; the column depends on the longitude alone, so
    // the latitude slot can stay 0.
    const int32_t position[2] = {0, lon};
    return TerrainLonToCol(position);
}
float GridRow(int32_t lat) {
    const int32_t position[2] = {lat, 0};
    return TerrainLatToRow(position);
}

// FIS-B NEXRAD on the map dims relief and areas to 70 %.
bool FisbDimmed() { return G_mapNxrd != 0 && G_Wx.nexradValid != 0 && G_mapWeatherDevice == 2; }

// The cast cuts toward zero, so half a unit is added on the side of the sign first: 2.5 gives 3
// and -2.5 gives -3.
int32_t RoundHalfAway(double v) { return static_cast<int32_t>(v < 0 ? v - 0.5 : v + 0.5); }

// A grid row or column, truncated toward zero; -1 (outside the grid) when far off.
int32_t GridIndex(double v) { return v > -1.0 && v < 3000.0 ? static_cast<int32_t>(v) : -1; }
// An image coordinate, truncated; far values become -1 (outside the image).
int ImageIndex(float v) { return v > -1.0e6f && v < 1.0e6f ? static_cast<int>(v) : -1; }

// The coarse (set 1) or fine (set 2) block of an index, with its box.
VECTOR_BLOCK* BlockOf(int32_t index, int set, const MAP_BBOX** box) {
    // Set 1 takes the index into the 5-degree table and set 2 into the tile cache. Both tables are
    // walked with the same block number, 0 to 24.
    if (set == 1) {
        *box = &G_mapVector5Deg[index].box;
        return &G_mapVector5Deg[index].block;
    }
    *box = &G_mapCache[index].vectorBox;
    return &G_mapCache[index].vector;
}

// Steps 2 and 4: the blocks from `block` on, until all are done (true) or the slice is spent.
bool PaintBlocks(bool areas, uint32_t start, uint8_t* image) {
    // Progress lives in job.block, so a later call goes on where this one stopped. The caller has
    // to set it back to 0 before the next step uses it.
    MAP_TEX_JOB& job = G_mapTexJob;
    // With the vector file not usable the step counts as finished at once, so the job moves on
    // without areas or lines.
    if (G_vectorFileState != 0) {
        job.block = 25;
        return true;
    }
    if (job.block < 0) job.block = 0;
    while (job.block < 25) {
        for (int set = 1; set <= 2; ++set) {
            const MAP_BBOX* box;
            VECTOR_BLOCK* b = BlockOf(job.block, set, &box);
            // A block that fails its check or lies off the image is passed over and still counts
            // as done; the job does not wait for it.
            if (!MapCheckVector(b, set) || !BoxesMeet(G_mapView.texBox, *box)) continue;
            if (areas) MapPaintAreas(b, image);
            else MapPaintLines(b, image);
        }
        ++job.block;
        // The clock is read after a block and not before, so a call gets at least one block done
        // and the job cannot stall. The unsigned difference stays right when the tick counter
        // wraps.
        if (GetNowTicks() - start > kMapSliceTicks) break;
    }
    return job.block >= 25;
}

// Walks the contours of a block: for each one that has a colour at this zoom
// and lies in the image, its thinned points and the colour.
template <typename Colour, typename Keep, typename Paint>
void WalkContours(const VECTOR_BLOCK* block, Colour colourOf, Keep keep, Paint paint) {
    // Contours have no start index of their own: their points follow one another in block->points,
    // and `first` is the running sum of the counts. Counts from the block are capped by the array
    // sizes and by the points left, so a bad count cannot read past the array.
    if (block == nullptr) return;
    const uint32_t points = std::min<uint32_t>(block->numPoints, kVectorPoints);
    const uint32_t contours = std::min<uint32_t>(block->numContours, kVectorContours);
    uint32_t first = 0;
    for (uint32_t c = 0; c < contours && first < points; ++c) {
        const MAP_CONTOUR& k = block->contours[c];
        const uint32_t count = std::min<uint32_t>(k.numPoints, points - first);
        const uint32_t at = first;
        // Must move on before the skip below; otherwise a contour left out for its colour or box
        // would shift the points of those after it.
        first += count;
        uint8_t rgb[3];
        if (!colourOf(k.flags, rgb) || !BoxesMeet(k.box, G_mapView.texBox) || count == 0) continue;
        int stored = 0;
        float lastX = 0, lastY = 0;
        // Points beyond kMapRasterMax are dropped, the closing one included, so G_mapRasterPts
        // cannot overflow.
        for (uint32_t i = 0; i < count && stored < kMapRasterMax; ++i) {
            const MAP_POINT& p = block->points[at + i];
            const int32_t position[2] = {p.lat, p.lon};
            float x, y;
            MapTexturePixel(position, &x, &y);
            // The first and last points are kept whatever their distance, so a contour keeps its
            // ends. The distance is measured from the last stored point, not the last one read, so
            // a run of tiny steps adds up until a point is kept.
            if (stored == 0 || i + 1 == count || keep(p, x, y, lastX, lastY)) {
                G_mapRasterPts[stored][0] = x;
                G_mapRasterPts[stored][1] = y;
                lastX = x;
                lastY = y;
                ++stored;
            }
        }
        paint(stored, rgb);
    }
}

// True within 4 units of a whole degree, where a degree is 262144 units. The second modulo lifts
// negative values: -3 becomes 262141, which is above 262139, so it counts as near.
bool NearWholeDegree(int32_t v) {
    const int32_t r = static_cast<int32_t>(((static_cast<int64_t>(v) % 262144) + 262144) % 262144);
    return r < 5 || r > 262139;
}

}  // namespace

uint8_t G_mapTerrainDim[256][3] = {};
int32_t G_mapTerrainDimPending = 1;
float G_mapRasterPts[kMapRasterMax][2];
MAP_TEX_SHOWN G_mapTexShown = {};

// The zero gridStep in G_mapTexShown makes the next MapBuildTexture start a first build without
// waiting for the knobs.
void ResetMapTextureState() {
    G_mapTexJob = {};
    G_mapTexShown = {};
    G_mapTerrainDimPending = 1;
    std::memset(G_mapTerrainDim, 0, sizeof G_mapTerrainDim);
}

void MapSetTextureBox() {
    // The inverse scale is coordinate units per pixel, so 512 pixels give half the image height.
    // The width is stretched by the inverse longitude scale because a degree of longitude is
    // shorter on the ground than one of latitude.
    const int64_t halfH = static_cast<int64_t>(G_mapZoomInvScale[MapZoom]) * 512;
    const int64_t halfW = (halfH * G_mapLonScaleInv) >> 18;
    const int64_t lat = G_mapView.centreLat, lon = G_mapView.centreLon;
    // Box units are 1/180 degree: 90 degrees becomes 16200, and 180 degrees becomes 32400, which
    // still fits 16 bits.
    auto bound = [](int64_t v) { return static_cast<int16_t>((v * 180) >> 18); };
    G_mapView.texBox = MAP_BBOX{bound(lon - halfW), bound(lat - halfH), bound(lon + halfW), bound(lat + halfH)};
}

// Paints rows until the slice is spent and returns 0, or returns 1 after the last row. Within the
// grid a pixel takes the colour of its terrain code, lightened or darkened by comparison with a
// cell to the north-west. Centre and zoom come from the job, so slices painted at different times
// fit together.
int MapPaintTerrain(uint8_t* image) {
    const uint32_t start = GetNowTicks();
    const MAP_TEX_JOB& job = G_mapTexJob;
    const int32_t zoom = job.zoom < 0 || job.zoom > 12 ? 0 : job.zoom;
    // r is grid rows per image pixel and c grid columns per pixel. c is larger by the inverse
    // longitude scale, since columns lie closer together on the ground than rows.
    const double r = G_mapZoomGridStep[zoom] / 262144.0;
    const double c = r * G_mapLonScaleInv / 262144.0;
    // The shading neighbour lies half a pixel step away, and at least one cell: r = 5 gives 2.5,
    // rounded to 3 rows.
    const int32_t dr = r <= 2 ? 1 : RoundHalfAway(r / 2), dc = c <= 2 ? 1 : RoundHalfAway(c / 2);
    int up = 0, low = 0;
    const bool shading = zoom <= 9;
    if (zoom <= 6) up = 3, low = -2;
    else if (zoom == 7) up = 5, low = -4;
    else if (zoom == 8) up = 7, low = -6;
    else if (zoom == 9) up = 9, low = -8;

    // FisbDimmed() also requires device 2, so the table is filled before `dim` can select it. It
    // is computed once and kept until the pending flag is set again.
    if (G_mapTerrainDimPending != 0 && G_mapWeatherDevice == 2) {
        for (int i = 0; i < 256; ++i)
            for (int ch = 0; ch < 3; ++ch)
                G_mapTerrainDim[i][ch] = static_cast<uint8_t>(G_terrainColors[i][ch] * 0.7);
        G_mapTerrainDimPending = 0;
    }
    const bool dim = FisbDimmed();

    static int32_t cols[kMapImageSize];
    // The columns are the same for every row, so they are worked out once per call. Image pixel
    // 512 is the centre column.
    for (int x = 0; x < kMapImageSize; ++x) cols[x] = GridIndex(job.centreCol + (x - 512) * c);

    // A reference into the shared state: the row stored here at the end of a slice is where the
    // next call resumes. An index out of range starts again from the top.
    int32_t& row0 = G_mapTexShown.reliefRow;
    if (row0 > 1023 || row0 < 0) row0 = 0;
    for (int y = row0; y < kMapImageSize; ++y) {
        uint8_t* out = image + static_cast<size_t>(y) * kMapImageSize * 3;
        const int32_t row = GridIndex(job.centreRow + (y - 512) * r);
        const bool rowIn = row >= 0 && row <= 2999;
        // Near the grid's first rows there is no cell dr rows up, so the row is compared with
        // itself and only the column offset shades it.
        const int32_t nrow = row <= dr ? row : row - dr;
        for (int x = 0; x < kMapImageSize; ++x, out += 3) {
            const int32_t col = cols[x];
            if (!rowIn || col < 0 || col > 2999) {
                // Pixels off the grid are written black rather than skipped, because the buffer
                // still holds an earlier picture.
                out[0] = out[1] = out[2] = 0;
                continue;
            }
            const uint8_t code = G_terrainGrid[row][col];
            const uint8_t* rgb = dim ? G_mapTerrainDim[code] : G_terrainColors[code].data();
            uint8_t p[3] = {rgb[0], rgb[1], rgb[2]};
            if (shading) {
                const int32_t ncol = col <= dc ? col : col - dc;
                // Smaller rows lie north and smaller columns west, so a code well above its
                // north-west neighbour is lit and one well below it is shaded. At zoom 8 a
                // difference of 8 lightens, 7 does not; -7 darkens, -6 does not.
                const int diff = static_cast<int>(code) - G_terrainGrid[nrow][ncol];
                if (diff > up) {
                    for (uint8_t& ch : p) ch = static_cast<uint8_t>(ch + 32);
                } else if (diff < low) {
                    for (uint8_t& ch : p) ch = static_cast<uint8_t>(ch / 2);
                }
            }
            out[0] = p[0];
            out[1] = p[1];
            out[2] = p[2];
        }
        // Leaves before the clock test, so a slice that runs out on the last row still reports the
        // relief as finished.
        if (y == kMapImageSize - 1) break;
        if (GetNowTicks() - start > kMapSliceTicks) {
            row0 = y + 1;
            return 0;
        }
    }
    row0 = 0;
    return 1;
}

// The flag bits are tested in a fixed order, and the first kind that matches decides the colour.
// The lower bits of detail, 0x0100 to 0x0400, hide a contour at low zoom indexes. Contours without
// one of the three kinds are not filled.
void MapPaintAreas(const VECTOR_BLOCK* block, uint8_t* image) {
    const int32_t z = MapZoom;
    const bool dim = FisbDimmed();
    auto colourOf = [&](uint16_t f, uint8_t* rgb) {
        if ((f & 0x0004) != 0) {
            if (((f & 0x0100) != 0 && z <= 7) || ((f & 0x0200) != 0 && z <= 5)) return false;
            // Uses the colour of terrain code 0, so these areas match relief cells of that code.
            std::memcpy(rgb, G_terrainColors[0].data(), 3);
        } else if ((f & 0x0010) != 0) {
            if (((f & 0x0400) != 0 && z <= 2) || ((f & 0x0200) != 0 && z <= 3) || ((f & 0x0100) != 0 && z <= 4))
                return false;
            rgb[0] = rgb[1] = rgb[2] = 64;
        } else if ((f & 0x0008) != 0) {
            rgb[0] = 0, rgb[1] = 128, rgb[2] = 0;
        } else {
            return false;
        }
        // Same factor as the dimmed relief table, so areas and relief darken together: 128 becomes
        // 89 and 64 becomes 44.
        if (dim)
            for (int ch = 0; ch < 3; ++ch) rgb[ch] = static_cast<uint8_t>(rgb[ch] * 0.7);
        return true;
    };
    auto keep = [&](const MAP_POINT& p, float x, float y, float lx, float ly) {
        // Above zoom 7 no points are thinned out. Below that a point needs a step of at least 3
        // pixels in x or y, unless it lies on a whole-degree line; those are kept so that edges
        // running along such lines keep their shape.
        if (z > 7) return true;
        return std::abs(static_cast<int>(x - lx)) > 2 || std::abs(static_cast<int>(y - ly)) > 2 ||
               NearWholeDegree(p.lat) || NearWholeDegree(p.lon);
    };
    WalkContours(block, colourOf, keep, [&](int n, const uint8_t* rgb) { MapRasterPolygon(G_mapRasterPts, n, rgb, image); });
}

// Works like MapPaintAreas, with its own flag order and colours. The colours are not dimmed for
// FIS-B, and lines are painted after the weather, so they stay readable on top of it.
void MapPaintLines(const VECTOR_BLOCK* block, uint8_t* image) {
    const int32_t z = MapZoom;
    auto colourOf = [&](uint16_t f, uint8_t* rgb) {
        if ((f & 0x0002) != 0) {
            rgb[0] = 0, rgb[1] = 32, rgb[2] = 80;
        } else if ((f & 0x1000) != 0) {
            rgb[0] = rgb[1] = rgb[2] = 0;
        } else if ((f & 0x0001) != 0) {
            if (((f & 0x0200) != 0 && z <= 2) || ((f & 0x0100) != 0 && z <= 3)) return false;
            rgb[0] = rgb[1] = rgb[2] = 128;
        } else if ((f & 0x0040) != 0) {
            rgb[0] = rgb[1] = rgb[2] = 64;
        } else {
            return false;
        }
        return true;
    };
    auto keep = [](const MAP_POINT&, float x, float y, float lx, float ly) {
        return std::abs(static_cast<int>(x) - static_cast<int>(lx)) > 2 ||
               std::abs(static_cast<int>(y) - static_cast<int>(ly)) > 2;
    };
    WalkContours(block, colourOf, keep, [&](int n, const uint8_t* rgb) { MapRasterLine(G_mapRasterPts, n, rgb, image); });
}

void MapRasterLine(const float (*pts)[2], int count, const uint8_t* rgb, uint8_t* image) {
    // 1024 is let through although it is one past the last pixel, so a segment ending exactly on
    // the far edge is still drawn; plot() drops the pixels that fall outside.
    auto inImage = [](int v) { return v >= 0 && v <= kMapImageSize; };
    for (int i = 1; i < count; ++i) {
        const int x0 = ImageIndex(pts[i - 1][0]), y0 = ImageIndex(pts[i - 1][1]);
        const int x1 = ImageIndex(pts[i][0]), y1 = ImageIndex(pts[i][1]);
        // A segment with an end outside the image is left out whole, not clipped.
        if (!inImage(x0) || !inImage(y0) || !inImage(x1) || !inImage(y1)) continue;
        const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        auto plot = [&](int x, int y) {
            // Pixels on the far edges (1024) lie outside the image.
            if (x < 0 || x >= kMapImageSize || y < 0 || y >= kMapImageSize) return;
            std::memcpy(image + (static_cast<size_t>(y) * kMapImageSize + static_cast<size_t>(x)) * 3, rgb, 3);
        };
        // Bresenham along the longer axis, so the line has no gaps. From (0,0) to (2,4) err starts
        // at 0 and the pixels are (0,0), (0,1), (1,2), (1,3), (2,4). Two equal ends plot one pixel
        // and stop.
        if (dy >= dx) {
            int err = 2 * dx - dy;
            for (int y = y0, x = x0;; y += sy) {
                plot(x, y);
                if (y == y1) break;
                if (err > 0) {
                    x += sx;
                    err -= 2 * dy;
                }
                err += 2 * dx;
            }
        } else {
            int err = 2 * dy - dx;
            for (int x = x0, y = y0;; x += sx) {
                plot(x, y);
                if (x == x1) break;
                if (err > 0) {
                    y += sy;
                    err -= 2 * dx;
                }
                err += 2 * dy;
            }
        }
    }
}

// Even-odd scanline fill: for each image row the crossings with the polygon's edges are sorted and
// the pixels between pairs are filled. The outline closes itself from the last point to the first.
// count must not exceed kMapRasterMax, the size xs is laid out for.
void MapRasterPolygon(const float (*pts)[2], int count, const uint8_t* rgb, uint8_t* image) {
    if (count < 3) return;
    float minY = pts[0][1], maxY = pts[0][1];
    for (int i = 1; i < count; ++i) {
        minY = std::min(minY, pts[i][1]);
        maxY = std::max(maxY, pts[i][1]);
    }
    // Values are limited before the casts, so far-off points cannot overflow an int. A polygon
    // wholly above or below the image gives top > bottom and the loop does not run.
    const int top = minY > 0.0f ? static_cast<int>(std::min(minY, 1024.0f)) : 0;
    const int bottom = std::min(kMapImageSize - 1, maxY < 0.0f ? -1 : static_cast<int>(std::min(maxY, 1024.0f)));
    static int xs[kMapRasterMax + 1];
    for (int j = top; j <= bottom; ++j) {
        int n = 0;
        const float fj = static_cast<float>(j);
        for (int i = 0; i < count; ++i) {
            const float* a = pts[i];
            const float* b = pts[i == 0 ? count - 1 : i - 1];
            // An edge counts its larger-y end but not its smaller one. A corner the outline passes
            // through thus counts once, the crossings stay even in number, and a level edge never
            // matches, which also keeps the division below from having a zero divisor.
            if ((a[1] < fj && b[1] >= fj) || (b[1] < fj && a[1] >= fj)) {
                const float x = a[0] + (fj - a[1]) / (b[1] - a[1]) * (b[0] - a[0]);
                xs[n++] = x < -1.0e6f ? -1000000 : x > 1.0e6f ? 1000000 : static_cast<int>(x);
            }
        }
        std::sort(xs, xs + n);
        uint8_t* row = image + static_cast<size_t>(j) * kMapImageSize * 3;
        for (int k = 0; k + 1 < n; k += 2) {
            if (xs[k] > kMapImageSize - 1 || xs[k + 1] < 0) continue;
            // The right end is exclusive. A square with corners (2,1) and (6,3) crosses at 2 and 6
            // on rows 2 and 3, and fills columns 2 to 5 there.
            const int from = std::clamp(xs[k], 0, kMapImageSize), to = std::clamp(xs[k + 1], 0, kMapImageSize);
            for (int x = from; x < to; ++x) std::memcpy(row + x * 3, rgb, 3);
        }
    }
}

// Runs at most one step, or one slice of a step, per call, so drawing goes on between them. The
// steps are: freeze the view, relief, areas, weather, lines, upload. Their order is the stacking
// order of the picture, since later steps paint over earlier ones.
void MapBuildTexture() {
    MAP_TEX_JOB& job = G_mapTexJob;
    MAP_TEX_SHOWN& shown = G_mapTexShown;
    const uint32_t now = GetNowTicks();
    // No image yet: start one now, ahead of the knob delay. The shown values are only placeholders
    // until step 5, and MapDrawBackground draws nothing before the picture is marked as the map.
    if (shown.gridStep == 0) {
        shown.gridStep = G_mapZoomGridStep[MapZoom];
        shown.centreCol = GridCol(G_mapView.centreLon);
        shown.centreRow = GridRow(G_mapView.centreLat);
        job.step = 0;
        job.block = 0;
        job.request = 1;
    } else if (now - G_knobRight.lastTurnTick < kKnobDeferTicks || now - G_knobLeft.lastTurnTick < kKnobDeferTicks) {
        return;
    }
    // Idle: look for a reason to build. These are a raised flag, a picture buffer that holds
    // something else, a changed zoom, or new NEXRAD data at least a minute after the last
    // painting.
    if (job.step == 0 && job.request == 0) {
        const bool nexradDue = G_Wx.nexradChanged != 0 && now - G_Wx.nexradPaintTick > kNexradRepaintTicks;
        if (G_mapView.texChanged != 0 || G_pictureTex.content != GRL2_PICTURE_MAP ||
            G_mapZoomGridStep[MapZoom] != shown.gridStep || nexradDue)
            job.request = 1;
        else
            return;
    }
    if (job.request == 0) return;
    // Cleared during a running job too, so a flag raised meanwhile does not queue a second build.
    // MapDrawBackground raises it again if the finished image does not cover the region.
    G_mapView.texChanged = 0;
    uint8_t* const image = G_pictureBuf;
    switch (job.step) {
    case 0:
        MapSetTextureBox();
        job.zoom = MapZoom;
        job.centreLat = G_mapView.centreLat;
        job.centreLon = G_mapView.centreLon;
        job.lonScale = G_mapLonScale;
        job.centreCol = GridCol(job.centreLon);
        job.centreRow = GridRow(job.centreLat);
        // MapTexturePixel projects from this snapshot, not from the live view. Areas and lines
        // therefore land on the relief even if the view moves before the job ends.
        G_mapTexSnap = MAP_TEX_SNAPSHOT{job.centreLat, job.centreLon, job.lonScale, job.zoom};
        job.block = 0;
        job.nexradResume = 0;
        // A restarted build paints the relief from its first row.
        shown.reliefRow = 0;
        job.step = 1;
        return;
    case 1:
        if (G_terrainFileState != 0 || G_mapTerr == 0) {
            // MapPaintTerrain would overwrite every pixel; without it the old picture has to be
            // cleared, or the areas would be painted over it.
            std::memset(image, 0, kPictureBufSize);
            job.step = 2;
        } else if (MapPaintTerrain(image) == 1) {
            job.block = 0;
            job.step = 2;
        }
        return;
    case 2:
        if (PaintBlocks(true, now, image)) {
            job.nexradResume = 0;
            job.block = 0;
            job.step = 3;
        }
        return;
    case 3:
        if (G_mapNxrd != 0 && G_Wx.nexradValid != 0) {
            // Device 1 is painted in a single call. For device 2 a result of 0 means not finished,
            // so the step stays at 3 and is entered again on the next call.
            if (G_mapWeatherDevice == 1) WX_PaintNexrad(image);
            else if (G_mapWeatherDevice == 2 && FISB_PaintNexrad() == 0) return;
        }
        // Done even when no weather was painted, which restarts the 60 s wait.
        G_Wx.nexradChanged = 0;
        G_Wx.nexradPaintTick = now;
        job.step = 4;
        return;
    case 4:
        if (PaintBlocks(false, now, image)) {
            job.block = 0;
            job.step = 5;
        }
        return;
    case 5:
        job.request = 0;
        G_pictureTex.uploadPending = 1;
        G_pictureTex.content = GRL2_PICTURE_MAP;
        GRL2_UploadTexture(&G_pictureTex, kGlRgb, kGlUnsignedByte);
        // The shown values change together with the upload, because MapDrawBackground places the
        // quad by them. They come from the job and not the live view; if the zoom has changed
        // since, the next idle check sees the difference and builds again.
        shown.gridStep = G_mapZoomGridStep[job.zoom < 0 || job.zoom > 12 ? 0 : job.zoom];
        shown.centreCol = job.centreCol;
        shown.centreRow = job.centreRow;
        job.step = 0;
        return;
    default:
        job.step = 0;
        return;
    }
}

void MapDrawBackground() {
    const bool grid = G_mapQueue.terrainValid != 0;
    // Without a valid grid nothing is built and the shift keeps its last value, so an existing
    // image is still drawn.
    if (grid) MapBuildTexture();
    if (G_pictureTex.content != GRL2_PICTURE_MAP) return;
    MAP_TEX_SHOWN& shown = G_mapTexShown;
    if (shown.gridStep <= 0) return;
    const double step = G_mapZoomGridStep[MapZoom];
    // With the current step half the shown one k is 0.5, and the old image appears at twice its
    // size until the new one is ready.
    const double k = step / shown.gridStep;  // image pixels per screen pixel
    if (grid) {
        // Columns are scaled down to the ground size of rows, so both shifts are in the same unit
        // and perCell can turn them into image pixels. At 2 cells a pixel, a shift of 6 rows moves
        // cy from 512 to 515.
        shown.shiftX = static_cast<float>((GridCol(G_mapView.centreLon) - shown.centreCol) * 262144.0 / G_mapLonScaleInv);
        shown.shiftY = GridRow(G_mapView.centreLat) - shown.centreRow;
    }
    const SCREEN_REGION& rg = G_mapRegion;
    const double W = rg.x1 - rg.x0, H = rg.y1 - rg.y0;
    const double ownX = rg.x0 + W / 2.0;
    const double ownY = G_mapOwnShipXY[G_mapOrient & 3][1];
    // G_mapRotation is in tenths of a degree, hence 1800. Orientation bit 2 means north up, and
    // the image itself is painted north up, so no turn is needed.
    const double theta = (G_mapOrient & 2) != 0 ? 0.0 : G_mapRotation * M_PI / 1800.0;
    const double cs = std::cos(theta), sn = std::sin(theta);
    // The image point under the own-ship point: the shift in the shown image's pixels.
    const double perCell = 262144.0 / shown.gridStep;
    const double cx = 512.0 + shown.shiftX * perCell, cy = 512.0 + shown.shiftY * perCell;

    float t[8], s[8];
    // True if the image at its present scale is at least as wide as the region. Then the quad is
    // the region and the texture coordinates are turned and shifted.
    if (1024.0 / k >= W) {
        // The region's corners TL, TR, BL, BR and the image points under them.
        const double es[4] = {-W / 2, W / 2, -W / 2, W / 2};
        const double os[4] = {rg.y0 - ownY, rg.y0 - ownY, rg.y1 - ownY, rg.y1 - ownY};
        bool outside = false;
        for (int i = 0; i < 4; ++i) {
            const double X = cx + k * (es[i] * cs - os[i] * sn);
            const double Y = cy + k * (es[i] * sn + os[i] * cs);
            if (!(X > 0.0 && X < 1024.0 && Y > 0.0 && Y < 1024.0)) outside = true;
            t[2 * i] = static_cast<float>(X / 1024.0);
            t[2 * i + 1] = static_cast<float>(Y / 1024.0);
            s[2 * i] = static_cast<float>(ownX + es[i]);
            s[2 * i + 1] = static_cast<float>(ownY + os[i]);
        }
        // A corner past the image edge asks for a new build; the old image is still drawn in this
        // frame.
        if (outside) G_mapView.texChanged = 1;
    } else {
        // The whole image, smaller than the region: centred where its centre
        // lies from the own-ship point, turned with the view.
        const double ix[4] = {0, 1024, 0, 1024}, iy[4] = {0, 0, 1024, 1024};
        for (int i = 0; i < 4; ++i) {
            const double dx = ix[i] - cx, dy = iy[i] - cy;
            t[2 * i] = static_cast<float>(ix[i] / 1024.0);
            t[2 * i + 1] = static_cast<float>(iy[i] / 1024.0);
            // The inverse of the turn and scale used in the other branch: from image offset back
            // to screen offset.
            s[2 * i] = static_cast<float>(ownX + (dx * cs + dy * sn) / k);
            s[2 * i + 1] = static_cast<float>(ownY + (-dx * sn + dy * cs) / k);
        }
        G_mapView.texChanged = 1;
    }
    // The graphics layer pairs the first two texture points with the second and
    // first screen corners.
    std::swap(t[0], t[2]);
    std::swap(t[1], t[3]);
    GRL2_FONT_LIST* const list = &G_fontListMapTerrain;
    // The clip rectangle counts from the bottom of the 480-line screen, while the region counts
    // from the top.
    GRL2_ChangeClipRect(list, static_cast<float>(rg.x0), static_cast<float>(480 - rg.y1), static_cast<float>(W),
                        static_cast<float>(H));
    GRL2_ChangeTextureText(list, G_pictureTex.glName);
    GRL2_AddBitmapQuad(list, t, s, 0);
    // Symbol texture and full-screen clip are put back, so later entries in this list are not
    // drawn with the map picture or cut to the region.
    GRL2_ChangeTextureText(list, G_symbolTex.glName);
    GRL2_ChangeClipRect(list, 0, 0, 640, 480);
}
