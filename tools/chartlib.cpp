#include "tools/chartlib.h"

#include <lzf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace chartlib {

namespace {

// 5 x 7 dot glyphs, one byte a row, bit 4 the left column.
struct Glyph {
    char c;
    uint8_t rows[7];
};
constexpr Glyph kFont[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'/', {0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x10}}, {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}}, {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
    {' ', {0, 0, 0, 0, 0, 0, 0}},
};

const Glyph* FindGlyph(char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const Glyph& g : kFont)
        if (g.c == c) return &g;
    return nullptr;
}

void PutLe16(std::vector<uint8_t>* b, size_t at, uint16_t v) {
    (*b)[at] = static_cast<uint8_t>(v);
    (*b)[at + 1] = static_cast<uint8_t>(v >> 8);
}
void PutLe32(std::vector<uint8_t>* b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

constexpr double kFeetPerDegreeLat = 364567.0;  // 60 NM of 6076 ft

}  // namespace

Palette ChartPalette() {
    Palette p{};
    for (int i = 0; i < 256; ++i) p[i] = static_cast<uint32_t>(i) * 0x010101u;
    p[kPaper] = 0xFFFFFF;
    p[kInk] = 0x000000;
    p[kRunway] = 0x404040;
    p[kTaxi] = 0xC0C0C0;
    p[kBlue] = 0x2040C0;
    p[kGreen] = 0x20A040;
    p[kRed] = 0xD02020;
    p[kGrid] = 0xB0D0F0;
    return p;
}

Canvas::Canvas(int w, int h, uint8_t fill) : width(w), height(h), px(static_cast<size_t>(w) * h, fill) {}

void Canvas::Set(int x, int y, uint8_t c) {
    if (x >= 0 && y >= 0 && x < width && y < height) px[static_cast<size_t>(y) * width + x] = c;
}

void Canvas::FillRect(int x0, int y0, int x1, int y1, uint8_t c) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width - 1);
    y1 = std::min(y1, height - 1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) px[static_cast<size_t>(y) * width + x] = c;
}

void Canvas::FrameRect(int x0, int y0, int x1, int y1, int t, uint8_t c) {
    FillRect(x0, y0, x1, y0 + t - 1, c);
    FillRect(x0, y1 - t + 1, x1, y1, c);
    FillRect(x0, y0, x0 + t - 1, y1, c);
    FillRect(x1 - t + 1, y0, x1, y1, c);
}

void Canvas::Band(double x0, double y0, double x1, double y1, double w, uint8_t c) {
    const double dx = x1 - x0, dy = y1 - y0;
    const double len2 = dx * dx + dy * dy;
    const double half = std::max(w, 1.0) / 2.0;
    const int minX = static_cast<int>(std::floor(std::min(x0, x1) - half)) - 1;
    const int maxX = static_cast<int>(std::ceil(std::max(x0, x1) + half)) + 1;
    const int minY = static_cast<int>(std::floor(std::min(y0, y1) - half)) - 1;
    const int maxY = static_cast<int>(std::ceil(std::max(y0, y1) + half)) + 1;
    for (int y = std::max(minY, 0); y <= std::min(maxY, height - 1); ++y) {
        for (int x = std::max(minX, 0); x <= std::min(maxX, width - 1); ++x) {
            // Pixel centre's distance across and along the band's axis.
            const double px0 = x + 0.5 - x0, py0 = y + 0.5 - y0;
            const double t = len2 > 0 ? (px0 * dx + py0 * dy) / len2 : 0.0;
            if (t < 0.0 || t > 1.0) continue;
            const double ex = px0 - t * dx, ey = py0 - t * dy;
            if (ex * ex + ey * ey <= half * half) Set(x, y, c);
        }
    }
}

int Canvas::TextWidth(const std::string& text, int scale) const { return static_cast<int>(text.size()) * 6 * scale; }

int Canvas::Text(int x, int y, const std::string& text, int scale, uint8_t c) {
    for (char ch : text) {
        if (const Glyph* g = FindGlyph(ch)) {
            for (int r = 0; r < 7; ++r)
                for (int col = 0; col < 5; ++col)
                    if ((g->rows[r] >> (4 - col)) & 1)
                        FillRect(x + col * scale, y + r * scale, x + (col + 1) * scale - 1, y + (r + 1) * scale - 1, c);
        }
        x += 6 * scale;
    }
    return x;
}

std::vector<uint8_t> EncodeBmp(const Canvas& page, const Palette& palette) {
    const uint32_t rowBytes = (static_cast<uint32_t>(page.width) + 3u) & ~3u;
    const uint32_t imageSize = rowBytes * static_cast<uint32_t>(page.height);
    const uint32_t pixelOffset = kBmpHeadersMin + kBmpPaletteBytes;
    std::vector<uint8_t> b(pixelOffset + imageSize, 0);
    b[0] = 'B';
    b[1] = 'M';
    PutLe32(&b, 2, pixelOffset + imageSize);
    PutLe32(&b, 10, pixelOffset);
    PutLe32(&b, 14, kBmpInfoMin);
    PutLe32(&b, 18, static_cast<uint32_t>(page.width));
    PutLe32(&b, 22, static_cast<uint32_t>(page.height));
    PutLe16(&b, 26, 1);
    PutLe16(&b, 28, 8);
    PutLe32(&b, 34, imageSize);
    PutLe32(&b, 46, 256);
    for (int i = 0; i < 256; ++i) {
        b[kBmpHeadersMin + 4 * i] = static_cast<uint8_t>(palette[i]);
        b[kBmpHeadersMin + 4 * i + 1] = static_cast<uint8_t>(palette[i] >> 8);
        b[kBmpHeadersMin + 4 * i + 2] = static_cast<uint8_t>(palette[i] >> 16);
    }
    for (int y = 0; y < page.height; ++y)
        std::memcpy(b.data() + pixelOffset + static_cast<size_t>(y) * rowBytes,
                    page.px.data() + static_cast<size_t>(y) * page.width, static_cast<size_t>(page.width));
    return b;
}

std::vector<uint8_t> Compress(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> out(raw.size() * 2 + 64);
    const unsigned n = lzf_compress(raw.data(), static_cast<unsigned>(raw.size()), out.data(),
                                    static_cast<unsigned>(out.size()));
    out.resize(n);
    return out;
}

void SetTitle(CHART_PAGE* rec, const std::string& title) {
    std::memset(rec->title, 0, sizeof rec->title);
    std::memcpy(rec->title, title.data(), std::min(title.size(), sizeof rec->title));
}

std::vector<uint8_t> WriteChart(const std::string& fileName, const std::vector<Page>& pages, int32_t pageCount) {
    CHART_DIR dir{};
    std::memcpy(dir.fileName, fileName.data(), std::min(fileName.size(), sizeof dir.fileName));
    dir.pageCount = pageCount >= 0 ? pageCount : static_cast<int32_t>(pages.size());
    std::vector<uint8_t> file(sizeof dir);
    for (size_t i = 0; i < pages.size() && i < kChartMaxPages; ++i) {
        CHART_PAGE rec = pages[i].rec;
        if (!pages[i].placed) {
            rec.dataOffset = static_cast<uint32_t>(file.size());
            rec.dataLength = static_cast<uint32_t>(pages[i].data.size());
        }
        dir.pages[i] = rec;
        file.insert(file.end(), pages[i].data.begin(), pages[i].data.end());
    }
    std::memcpy(file.data(), &dir, sizeof dir);
    return file;
}

Page AirportDiagram(const Airport& ap, int width, int height) {
    Page page;
    Canvas c(width, height);
    const int margin = 40, top = 70;
    // The runways' extent around the reference point, in feet east and north.
    const double cosLat = std::cos(ap.lat * M_PI / 180.0);
    double minE = -1500, maxE = 1500, minN = -1500, maxN = 1500;
    for (const Runway& r : ap.runways) {
        for (const auto& [lat, lon] : {std::pair{r.lat1, r.lon1}, std::pair{r.lat2, r.lon2}}) {
            const double e = (lon - ap.lon) * kFeetPerDegreeLat * cosLat, n = (lat - ap.lat) * kFeetPerDegreeLat;
            minE = std::min(minE, e);
            maxE = std::max(maxE, e);
            minN = std::min(minN, n);
            maxN = std::max(maxN, n);
        }
    }
    const int areaW = width - 2 * margin, areaH = height - top - margin;
    const double feetPerPixel = std::max((maxE - minE) * 1.15 / areaW, (maxN - minN) * 1.15 / areaH);
    const double pxPerDegLat = kFeetPerDegreeLat / feetPerPixel;
    const double cx = margin + areaW / 2.0, cy = top + areaH / 2.0;
    const double midLat = ap.lat + (minN + maxN) / 2.0 / kFeetPerDegreeLat;
    const double midLon = ap.lon + (minE + maxE) / 2.0 / (kFeetPerDegreeLat * cosLat);
    CHART_PAGE& rec = page.rec;
    rec.xScale = static_cast<float>(pxPerDegLat * cosLat);
    rec.yScale = static_cast<float>(-pxPerDegLat);
    rec.xOffset = static_cast<float>(cx - rec.xScale * midLon);
    rec.yOffset = static_cast<float>(cy - rec.yScale * midLat);
    rec.rotation = 0.0f;
    rec.pageFlags = kChartGeoreferenced;
    rec.frame[0] = static_cast<int16_t>(margin / 2);
    rec.frame[1] = static_cast<int16_t>(top - 10);
    rec.frame[2] = static_cast<int16_t>(width - margin / 2);
    rec.frame[3] = static_cast<int16_t>(height - margin / 2);
    // Points as the display will place them: the same float record.
    // A point the record cannot place (a coordinate that is not a number) is
    // left out.
    auto at = [&](double lat, double lon, double* x, double* y) { return ChartPagePoint(rec, lat, lon, x, y); };

    c.FrameRect(rec.frame[0], rec.frame[1], rec.frame[2], rec.frame[3], 1, kGrid);
    const std::string title = ap.ident + " AIRPORT DIAGRAM";
    c.Text((width - c.TextWidth(title, 3)) / 2, 14, title, 3, kInk);
    c.Text((width - c.TextWidth(ap.name, 2)) / 2, 42, ap.name, 2, kBlue);
    // Runways: a band as wide as the runway (at least 5 pixels), designators
    // beyond each end.
    for (const Runway& r : ap.runways) {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        if (!at(r.lat1, r.lon1, &x1, &y1) || !at(r.lat2, r.lon2, &x2, &y2)) continue;
        const double w = std::max(5.0, r.widthFt / feetPerPixel);
        c.Band(x1, y1, x2, y2, w + 6, kTaxi);
        c.Band(x1, y1, x2, y2, w, kRunway);
        const double len = std::hypot(x2 - x1, y2 - y1);
        const double ux = len > 0 ? (x2 - x1) / len : 0, uy = len > 0 ? (y2 - y1) / len : 1;
        const auto label = [&](double x, double y, const std::string& text) {
            const int tw = c.TextWidth(text, 2);
            c.Text(static_cast<int>(x - tw / 2.0), static_cast<int>(y - 7), text, 2, kInk);
        };
        label(x1 - ux * 18, y1 - uy * 18, r.end1);
        label(x2 + ux * 18, y2 + uy * 18, r.end2);
    }
    // Reference points: the first runway's thresholds, else the reference point.
    // Neither placed: the page's corner.
    double r1x = 0, r1y = 0, r2x = 0, r2y = 0;
    const bool thresholds = !ap.runways.empty() && at(ap.runways[0].lat1, ap.runways[0].lon1, &r1x, &r1y) &&
                            at(ap.runways[0].lat2, ap.runways[0].lon2, &r2x, &r2y);
    if (!thresholds) {
        r1x = r1y = 0;
        at(ap.lat, ap.lon, &r1x, &r1y);
        r2x = r1x;
        r2y = r1y;
    }
    rec.ref1[0] = static_cast<int16_t>(std::lround(r1x));
    rec.ref1[1] = static_cast<int16_t>(std::lround(r1y));
    rec.ref2[0] = static_cast<int16_t>(std::lround(r2x));
    rec.ref2[1] = static_cast<int16_t>(std::lround(r2y));
    // North arrow.
    c.Band(width - 60, 120, width - 60, 80, 3, kInk);
    c.Band(width - 60, 78, width - 68, 94, 3, kInk);
    c.Band(width - 60, 78, width - 52, 94, 3, kInk);
    c.Text(width - 66, 126, "N", 2, kInk);
    c.Text(margin, height - 46, "NOT FOR NAVIGATION", 2, kRed);
    SetTitle(&rec, ap.ident + " AIRPORT DIAGRAM");
    page.data = Compress(EncodeBmp(c, ChartPalette()));
    return page;
}

Page AirportInfoPage(const Airport& ap, int width, int height) {
    Page page;
    Canvas c(width, height);
    for (int x = 0; x < width; x += 100) {
        c.FillRect(x, 0, x, height - 1, kGrid);
        c.Text(x + 4, 4, std::to_string(x), 2, kBlue);
    }
    for (int y = 0; y < height; y += 100) {
        c.FillRect(0, y, width - 1, y, kGrid);
        c.Text(4, y + 4, std::to_string(y), 2, kBlue);
    }
    c.Text(60, 40, ap.ident + " AIRPORT INFORMATION", 3, kInk);
    c.Text(60, 80, ap.name, 2, kInk);
    char line[96];
    std::snprintf(line, sizeof line, "REF POINT %.4f %.4f", ap.lat, ap.lon);
    c.Text(60, 110, line, 2, kInk);
    int y = 160;
    c.Text(60, y, "RUNWAY      WIDTH  LENGTH", 2, kBlue);
    for (const Runway& r : ap.runways) {
        y += 26;
        const double n = (r.lat2 - r.lat1) * kFeetPerDegreeLat;
        const double e = (r.lon2 - r.lon1) * kFeetPerDegreeLat * std::cos(r.lat1 * M_PI / 180.0);
        std::snprintf(line, sizeof line, "%-5s/%-5s %5.0f  %6.0f", r.end1.c_str(), r.end2.c_str(), r.widthFt,
                      std::hypot(n, e));
        c.Text(60, y, line, 2, kInk);
    }
    c.FrameRect(0, 0, width - 1, height - 1, 4, kRed);
    c.Text(width - 300, height - 40, "END OF PAGE", 3, kRed);
    SetTitle(&page.rec, ap.ident + " AIRPORT INFORMATION");
    page.data = Compress(EncodeBmp(c, ChartPalette()));
    return page;
}

std::vector<uint8_t> AirportChart(const Airport& airport) {
    std::vector<Page> pages;
    pages.push_back(AirportDiagram(airport, 640, 459));
    pages.push_back(AirportInfoPage(airport, 1000, 640));
    return WriteChart(airport.ident + ".QCH", pages);
}

Page PlainPage(int width, int height, bool georeferenced, const std::string& title) {
    Page page;
    Canvas c(width, height, kPaper);
    c.FillRect(0, 0, width - 1, 0, kRed);  // the top row
    c.FillRect(0, 0, 0, height - 1, kBlue);  // the left column
    page.rec.pageFlags = georeferenced ? kChartGeoreferenced : 0;
    SetTitle(&page.rec, title);
    page.data = Compress(EncodeBmp(c, ChartPalette()));
    return page;
}

}  // namespace chartlib
