// Airport charts: the chart file's directory and the decoding of one page
// into the page buffer, checked against the bytes actually read.
#include <lzf.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/cfgfile.h"
#include "core/files.h"
#include "core/syslog.h"
#include "grl2/grl2_tex.h"
#include "map/chart.h"
#include "ui/messages.h"

// pageRecord points into G_chartDir and the bitmap pointers into G_chart.pageBuffer, so
// ChartClose() clears the directory and the pointers together.
CHART_STATE G_chart = {};
CHART_DIR G_chartDir = {};
int32_t G_chartQuadHandle = 0;

namespace {

constexpr int32_t kLoadingColour = 6;
constexpr uint32_t kLoadingTicks = 32768;  // one second

// Built byte by byte because the header fields lie at odd places (the width is at byte 18 of the
// page). The casts come before the shifts, so a top byte of 0x80 or more does not overflow a
// signed int.
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
int32_t LeS32(const uint8_t* p) { return static_cast<int32_t>(Le32(p)); }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Only a plain identifier makes a path: no separators, dots or blanks.
bool ChartIdentOk(const char* ident) {
    // Looks at nine characters at most. An identifier that is too long ends with n at 9 and an
    // empty one with n at 0; both are refused.
    size_t n = 0;
    for (; n < 9 && ident[n] != '\0'; ++n) {
        const char c = ident[n];
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return n >= 1 && n <= 8;
}

// Bitmap rows are padded to a multiple of four bytes: at 8 bits per pixel a width of 637 or 638
// takes 640 bytes.
int32_t RowBytes(int32_t width) { return (width + 3) & ~3; }

// A page's bitmap, checked against the n bytes decompressed: the signature
// first, then every size. Returns the log line of the fault, or null.
const char* CheckBitmap(const uint8_t* bmp, size_t n) {
    if (n < 2 || bmp[0] != 'B' || bmp[1] != 'M') return "Chart bitmap wrong type";
    const char* bad = "Chart bitmap wrong depth or size";
    if (n < static_cast<size_t>(kBmpHeadersMin)) return bad;
    const uint8_t* info = bmp + kBmpFileHeaderSize;
    // The 32-bit fields are widened to 64 bits so that the sums below cannot wrap, even with a
    // header size near 2^32.
    const int64_t infoSize = Le32(info);
    const int64_t width = LeS32(info + 4);
    const int64_t height = LeS32(info + 8);
    const uint16_t bpp = Le16(info + 14);
    const int64_t imageSize = LeS32(info + 20);
    const int64_t fileSize = LeS32(bmp + 2);
    const int64_t pixelOffset = Le32(bmp + 10);
    const int64_t size = static_cast<int64_t>(n);
    if (bpp != 8 || infoSize < kBmpInfoMin || kBmpFileHeaderSize + infoSize + kBmpPaletteBytes > size) return bad;
    // A negative height, which marks a top-down bitmap, is refused too. This test must come before
    // the row sums, which narrow width to 32 bits.
    if (width < 1 || width > kChartMaxSide || height < 1 || height > kChartMaxSide) return bad;
    // The pixels start where the file header says and where the graphics
    // library looks for them (file size - image size), after the palette.
    if (pixelOffset < kBmpFileHeaderSize + infoSize + kBmpPaletteBytes || fileSize - imageSize != pixelOffset)
        return bad;
    // A 640 x 459 page needs 640 * 459 = 293760 pixel bytes; with the smallest pixel offset, 14 +
    // 40 + 1024 = 1078, n must be at least 294838. An image size of 0, which some bitmaps carry,
    // fails here.
    if (imageSize < RowBytes(static_cast<int32_t>(width)) * height ||
        pixelOffset + RowBytes(static_cast<int32_t>(width)) * height > size || fileSize > size)
        return bad;
    return nullptr;
}

// The precision bounds the read, as the directory's 76-byte fileName may have no terminator.
void BadFile(const char* name) { SysLog("MAP IO: bad chart file: %.76s\n", name); }

}  // namespace

// pageBuffer and palette16 keep their old bytes; the null pointers and pageLoaded at 0 take the
// page out of use. A call with nothing open does no harm.
void ChartClose() {
    G_chartDir = CHART_DIR{};
    G_chart.open = 0;
    G_chart.pageLoaded = 0;
    G_chart.page = 0;
    G_chart.scrollX = G_chart.scrollY = 0;
    std::memset(G_chart.airportIdent, 0, sizeof G_chart.airportIdent);
    G_chart.pageRecord = nullptr;
    G_chart.bmpHeader = G_chart.bmpInfo = G_chart.bmpPalette = nullptr;
    G_chart.pageTexture = CHART_TEXTURE{};
    if (FileIsOpen(kSlotChart)) FileClose(kSlotChart);
}

int MapLoadAirportCharts(const char* ident) {
    if (ident == nullptr) {
        SysLog("WARNING: Bad Pointer passed to MapLoadAirportCharts()\n");
        return 0;
    }
    if (G_chart.open && std::strncmp(G_chart.airportIdent, ident, 6) == 0) return 0;
    if (!ChartIdentOk(ident)) {
        // Nor may another airport's chart stay shown for it.
        SysLog("MAP IO: no chart for identifier \"%.8s\"\n", ident);
        ChartClose();
        return 0;
    }
    char path[64];
    std::snprintf(path, sizeof path, kChartPathFormat, ident);
    int result = 0;
    // Closed before the open because the new file takes the same slot and its directory overwrites
    // the records that pageRecord points to.
    ChartClose();
    // pageCount is looked at only after the whole directory has been read. Its range keeps later
    // indexes inside pages[].
    if (FileOpen(path, kSlotChart, kFileRead, nullptr) &&
        FileRead(kSlotChart, &G_chartDir, sizeof G_chartDir) == static_cast<int>(sizeof G_chartDir) &&
        G_chartDir.pageCount >= 1 && G_chartDir.pageCount <= kChartMaxPages) {
        G_chart.open = 1;
        G_chart.pageLoaded = 0;
        std::memset(G_chart.airportIdent, 0, sizeof G_chart.airportIdent);
        // An identifier of eight characters fills the array without a terminator, so it is printed
        // with %.8s. ChartIdentOk() has limited the length.
        std::memcpy(G_chart.airportIdent, ident, std::strlen(ident));
        ChartLoadPage(0);
        result = 1;
    }
    // ChartLoadPage() closes the chart on a bad page, so this also catches a good directory with a
    // bad page 0, and the caller gets 0.
    if (!G_chart.open) {
        BadFile(path);
        ChartClose();
        return 0;
    }
    return result;
}

void ChartLoadPage(int32_t page) {
    if (!G_chart.open) return;
    const int32_t count = G_chartDir.pageCount;
    // With three pages, 7 becomes 2 and -1 becomes 0. Asking for the page already loaded returns
    // without reading and keeps its scroll.
    if (page > count - 1) page = count - 1;
    if (page < 0) page = 0;
    if (page == G_chart.page && G_chart.pageLoaded) return;

    const CHART_PAGE& rec = G_chartDir.pages[page];
    const struct stat* st = FileStat(kSlotChart);
    const uint64_t fileSize = st != nullptr && FileIsOpen(kSlotChart) ? static_cast<uint64_t>(st->st_size) : 0;
    // Summed in 64 bits: offset 0xFFFFFFF0 plus length 0x20 would wrap to 0x10 in 32 bits and pass
    // the size test. A missing file status counts as size 0, which fails every record.
    const uint64_t end = static_cast<uint64_t>(rec.dataOffset) + rec.dataLength;
    if (rec.dataLength == 0 || rec.dataLength > kScratchSize || end > fileSize ||
        !FileSeek(kSlotChart, static_cast<long>(rec.dataOffset)) ||
        FileRead(kSlotChart, G_scratchBuf, rec.dataLength) != static_cast<int>(rec.dataLength)) {
        // Logged before the close, which clears fileName.
        BadFile(G_chartDir.fileName);
        ChartClose();
        return;
    }
    // lzf_decompress() returns 0 on failure and leaves the reason in errno; clearing it first
    // keeps an older error out of the log.
    errno = 0;
    const unsigned n = lzf_decompress(G_scratchBuf, rec.dataLength, G_chart.pageBuffer, sizeof G_chart.pageBuffer);
    if (n == 0) {
        // The buffer now holds part of a page: nothing of it may be shown.
        SysLog("ERROR: CHART Decompress -- %s\n", std::strerror(errno != 0 ? errno : EINVAL));
        ChartClose();
        return;
    }
    // Stays 0 while the pointers and palette change, and is set again only once the bitmap has
    // passed its checks.
    G_chart.pageLoaded = 0;
    std::memset(G_chart.palette16, 0, sizeof G_chart.palette16);
    G_chart.bmpHeader = G_chart.pageBuffer;
    G_chart.bmpInfo = G_chart.pageBuffer + kBmpFileHeaderSize;
    if (const char* fault = CheckBitmap(G_chart.pageBuffer, n)) {
        SysLog("%s\n", fault);
        ChartClose();
        return;
    }
    // The colour table follows the info header, whose first field is its own length: with 40 the
    // table starts at byte 54. CheckBitmap() has made sure that all 256 entries fit.
    G_chart.bmpPalette = G_chart.bmpInfo + Le32(G_chart.bmpInfo);
    for (int i = 0; i < kChartPalette; ++i) {
        const uint8_t* e = G_chart.bmpPalette + 4 * i;  // blue, green, red, reserved
        G_chart.palette16[i] = GRL2_Texel4444(e[2], e[1], e[0]);
    }
    G_chart.pageTexture = CHART_TEXTURE{};
    G_chart.pageTexture.entries = kChartPalette;
    G_chart.pageTexture.palette = G_chart.palette16;
    SysLog("USER: Load CHART:%.8s, pg:%d of %d, %.32s\n", G_chart.airportIdent, page, count, rec.title);
    G_chart.pageLoaded = 1;
    G_chart.page = page;
    G_chart.scrollX = G_chart.scrollY = 0;
    G_chart.pageRecord = &rec;
    // Comes last because the upload reads bmpHeader and palette16 as set above.
    ChartUploadPage();
}

int ChartShowPage(int32_t page) {
    if (!G_chart.open) {
        SysLog("Chart Unavailable\n");
        G_chart.pageLoaded = 0;
        return 0;
    }
    ShowMessage(kLoadingColour, 320, 240, kLoadingTicks, "LOADING...");
    ChartLoadPage(page);
    // A failed load has closed the chart and nulled bmpInfo, so the sizes below may be read only
    // after this test.
    if (!G_chart.pageLoaded) return 0;
    const int32_t w = LeS32(G_chart.bmpInfo + 4);
    const int32_t h = LeS32(G_chart.bmpInfo + 8);
    int32_t shownW = w;
    if (G_chart.scrollX < 0) G_chart.scrollX = 0;
    // A page 1000 wide with scrollX 400 has only 600 columns left, so scrollX is pulled back to
    // 1000 - 640 = 360.
    if (w - G_chart.scrollX >= kChartShownWidth) {
        shownW = kChartShownWidth;
    } else if (w > kChartShownWidth) {
        shownW = kChartShownWidth;
        G_chart.scrollX = w - kChartShownWidth;
    } else {
        G_chart.scrollX = 0;  // a narrow page is shown whole
    }
    int32_t shownH = h;
    if (G_chart.scrollY < 0) G_chart.scrollY = 0;
    // The same limit for the height: a page 800 high scrolls to 800 - 459 = 341 at most, and one
    // of 459 rows or fewer does not scroll.
    if (h - G_chart.scrollY > kChartShownHeight - 1) {
        shownH = kChartShownHeight;
    } else if (h >= kChartShownHeight + 1) {
        shownH = kChartShownHeight;
        G_chart.scrollY = h - kChartShownHeight;
    } else {
        G_chart.scrollY = 0;
    }
    CHART_TEXTURE& t = G_chart.pageTexture;
    t.width = static_cast<uint16_t>(shownW);
    t.height = static_cast<uint16_t>(shownH);
    // Taken from the full page width, not the shown one, since it is the step between rows in the
    // buffer. pixels likewise stays at the start of the pixel data; DrawPageQuad() applies the
    // scroll through texture coordinates.
    t.rowBytes = static_cast<uint16_t>(RowBytes(w));
    t.bitsPerPixel = 8;
    t.pixels = G_chart.pageBuffer + Le32(G_chart.bmpHeader + 10);
    t.self = &t;
    t.end = 0;
    G_chart.pageLoaded = 1;
    return 1;
}

int32_t ChartPageHeight() {
    const uint8_t* info = G_chart.bmpInfo;
    const uint8_t* begin = G_chart.pageBuffer;
    // The height takes bytes 8 to 11 of the info header, hence the 12. After ChartClose() the
    // pointer is null and the result 0.
    if (info == nullptr || info < begin || info + 12 > begin + sizeof G_chart.pageBuffer) return 0;
    return LeS32(info + 8);
}
