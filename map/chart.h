// Airport charts: the chart file of an airport on the card, its page
// directory, the loaded page and its drawing instead of the map.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>

constexpr int kChartPageBufSize = 655360;  // a decompressed page at most
constexpr int kChartMaxPages = 32;
constexpr int kChartMaxSide = 1024;        // page width and height at most (the picture texture)
constexpr int kChartShownWidth = 640;      // the window of the page on the screen
constexpr int kChartShownHeight = 459;
constexpr int kChartQuadHeight = 460;      // the page quad's screen height
constexpr int kChartPalette = 256;
// The chart file of an airport, and its FILE slot (core/files.h kSlotChart).
constexpr const char* kChartPathFormat = "/media/card/CHARTS/%s.QCH";

// The bitmap inside a page: a BMP file header, an info header of at least
// 40 bytes and a 256-entry colour table (blue, green, red, reserved).
constexpr int kBmpFileHeaderSize = 14;
constexpr int kBmpInfoMin = 40;
constexpr int kBmpPaletteBytes = 4 * kChartPalette;
constexpr int kBmpHeadersMin = kBmpFileHeaderSize + kBmpInfoMin;  // 54

#pragma pack(push, 1)
// One page of the directory.
struct CHART_PAGE {
    float xScale;    // page pixels per degree of longitude
    float yScale;    // page pixels per degree of latitude
    float xOffset;   // page x of longitude 0
    float yOffset;   // page y of latitude 0
    float rotation;  // degrees; 0 none
    int16_t frame[4];  // x1, y1, x2, y2 of the georeferenced area (page pixels)
    int16_t ref1[2];   // the two reference points
    int16_t ref2[2];
    uint8_t pageFlags;  // bit 0: georeferenced
    uint8_t unused37[3];
    char title[32];
    uint32_t dataOffset;  // file offset of the compressed page
    uint32_t dataLength;  // its compressed length
};
static_assert(sizeof(CHART_PAGE) == 80);
static_assert(offsetof(CHART_PAGE, frame) == 20 && offsetof(CHART_PAGE, ref1) == 28);
static_assert(offsetof(CHART_PAGE, pageFlags) == 36 && offsetof(CHART_PAGE, title) == 40);
static_assert(offsetof(CHART_PAGE, dataOffset) == 72 && offsetof(CHART_PAGE, dataLength) == 76);

// The head of a chart file, kept while the file is open.
struct CHART_DIR {
    uint8_t unused0[4];
    char fileName[76];  // shown in the bad-file line
    int32_t pageCount;  // 1..32
    CHART_PAGE pages[kChartMaxPages];
};
static_assert(sizeof(CHART_DIR) == 2644);
static_assert(offsetof(CHART_DIR, pageCount) == 80 && offsetof(CHART_DIR, pages) == 84);
#pragma pack(pop)

constexpr uint8_t kChartGeoreferenced = 0x01;

// The indexed image the graphics library uploads: the page's shown window.
struct CHART_TEXTURE {
    uint32_t entries;         // 256
    uint32_t zero;
    const uint16_t* palette;  // the page palette as 4-4-4-4 colours
    uint16_t width;           // shown width, at most 640
    uint16_t height;          // shown height, at most 459
    uint16_t rowBytes;        // the bitmap's row size (width rounded up to 4)
    uint16_t bitsPerPixel;
    const uint8_t* pixels;    // the pixel data in the page buffer
    const CHART_TEXTURE* self;
    uint32_t end;
};

struct CHART_STATE {
    int32_t open;        // a chart file is open and its directory loaded
    int32_t pageLoaded;  // the current page is decoded and uploaded
    int32_t scrollY, scrollX;  // top-left corner of the shown window, page pixels
    int32_t page;
    char airportIdent[8];
    const CHART_PAGE* pageRecord;  // the current page's record in the directory
    uint8_t* bmpHeader;   // the page's BMP file header (file size at its byte 2)
    uint8_t* bmpInfo;     // its info header (width at 4, height at 8, image size at 20)
    uint8_t* bmpPalette;  // its colour table
    uint8_t pageBuffer[kChartPageBufSize];
    uint16_t palette16[kChartPalette];  // the colour table as 4-4-4-4 colours
    CHART_TEXTURE pageTexture;
};

extern CHART_STATE G_chart;
extern CHART_DIR G_chartDir;
// Handle of the page quad in G_fontList2 of the last frame (the CHECK screen
// hides it with its group).
extern int32_t G_chartQuadHandle;

// Opens the airport's chart file (identifier [A-Z0-9]{1,8}) on FILE slot 17,
// reads its directory and loads page 0. 0 at once when the same airport's
// charts are open; 1 when the directory was read. A bad file is logged and
// leaves no chart open.
int MapLoadAirportCharts(const char* ident);
// Decodes page n (clamped to the directory) into G_chart and uploads it as
// the picture texture. Every size is held against the bytes read and
// decompressed; a bad page is logged and closes the chart.
void ChartLoadPage(int32_t page);
// Loads page n for display ("LOADING..." meanwhile) and sets up the shown
// window, limiting the scroll; returns pageLoaded.
int ChartShowPage(int32_t page);
// Each frame while the chart replaces the map: the page, and on a
// georeferenced page its frame, reference points, the selected airport, the
// traffic and the own aircraft.
void ChartDrawOwnShip();
// Closes the chart: the directory and G_chart cleared, slot 17 closed.
void ChartClose();
// Converts the page held in G_chart and uploads it as the picture texture.
void ChartUploadPage();
// The page bitmap's height in pixels (0 without a loaded page).
int32_t ChartPageHeight();
// Page position (x, y) of a latitude and longitude (degrees) by the page's
// georeference; false when a value is not finite.
inline bool ChartPagePoint(const CHART_PAGE& page, double lat, double lon, double* x, double* y) {
    double px = static_cast<double>(page.xOffset) + static_cast<double>(page.xScale) * lon;
    double py = static_cast<double>(page.yOffset) + static_cast<double>(page.yScale) * lat;
    if (page.rotation != 0.0f) {
        const double r = static_cast<double>(page.rotation) * M_PI / 180.0;
        const double c = std::cos(r), s = std::sin(r);
        const double rx = c * px - s * py;
        py = s * px + c * py;
        px = rx;
    }
    if (!std::isfinite(px) || !std::isfinite(py)) return false;
    *x = px;
    *y = py;
    return true;
}
