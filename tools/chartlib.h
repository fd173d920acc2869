// The chart writer: 8-bit palette pages drawn by our own code, written as
// LZF-compressed bitmaps into a chart file in the layout the display reads
// (map/chart.h). Used by chart_make and by the tests, which build good,
// crafted and hostile files with it.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "map/chart.h"

namespace chartlib {

// Palette indexes of the pages drawn here.
enum : uint8_t {
    kPaper = 0,    // white
    kInk = 1,      // black
    kRunway = 2,   // dark grey
    kTaxi = 3,     // light grey
    kBlue = 4,
    kGreen = 5,
    kRed = 6,
    kGrid = 7,     // pale blue
};
using Palette = std::array<uint32_t, 256>;  // 0xRRGGBB
// The pages' palette: the entries above, the rest a grey ramp.
Palette ChartPalette();

// A page being drawn: width x height palette indexes, row 0 the top.
struct Canvas {
    int width = 0, height = 0;
    std::vector<uint8_t> px;
    Canvas(int w, int h, uint8_t fill = kPaper);
    uint8_t At(int x, int y) const { return px[static_cast<size_t>(y) * width + x]; }
    void Set(int x, int y, uint8_t c);
    void FillRect(int x0, int y0, int x1, int y1, uint8_t c);  // inclusive corners, clipped
    void FrameRect(int x0, int y0, int x1, int y1, int thickness, uint8_t c);
    // A straight band of the given width (pixels) between two points.
    void Band(double x0, double y0, double x1, double y1, double width, uint8_t c);
    // Text in the built-in 5 x 7 font (A-Z, 0-9, space and "/-.:()"), scale
    // pixels a dot, (x, y) its top-left corner; returns the end x.
    int Text(int x, int y, const std::string& text, int scale, uint8_t c);
    int TextWidth(const std::string& text, int scale) const;
};

// The page as an 8-bit bitmap: 14-byte file header, 40-byte info header,
// 1024-byte palette, rows padded to 4 bytes; the first row stored is the
// page's top row (the display shows stored row 0 at the top).
std::vector<uint8_t> EncodeBmp(const Canvas& page, const Palette& palette);
// LZF compression of a whole buffer; empty when it does not compress into
// twice its size.
std::vector<uint8_t> Compress(const std::vector<uint8_t>& raw);

// One page of a chart file: its directory record (dataOffset and dataLength
// are filled by WriteChart unless placed) and its compressed bytes.
struct Page {
    CHART_PAGE rec{};
    std::vector<uint8_t> data;
    bool placed = false;  // keep rec's dataOffset and dataLength as given
};
// The chart file: directory (pageCount = pages.size() unless pageCount >= 0
// is given) and the page data after it, in order.
std::vector<uint8_t> WriteChart(const std::string& fileName, const std::vector<Page>& pages, int32_t pageCount = -1);
// The title of a page record ("%.32s").
void SetTitle(CHART_PAGE* rec, const std::string& title);

// An airport's runway as the map database holds it.
struct Runway {
    double lat1 = 0, lon1 = 0, lat2 = 0, lon2 = 0;  // thresholds, degrees
    double widthFt = 0;
    std::string end1, end2;  // designators of the two ends
};
struct Airport {
    std::string ident, name;
    double lat = 0, lon = 0;  // reference point, degrees
    std::vector<Runway> runways;
};
// Page 1: the airport diagram, georeferenced so that a position maps onto
// the drawn runways (north up).
Page AirportDiagram(const Airport& airport, int width, int height);
// Page 2: a larger information page (runway table and a labelled grid) for
// scrolling.
Page AirportInfoPage(const Airport& airport, int width, int height);
// Both pages as one chart file.
std::vector<uint8_t> AirportChart(const Airport& airport);

// A plain page for tests: width x height of kPaper, its top row kRed and its
// left column kBlue.
Page PlainPage(int width, int height, bool georeferenced, const std::string& title);

}  // namespace chartlib
