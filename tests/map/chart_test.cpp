// Airport charts: chart files written with the chart writer into a temporary
// card, good, crafted and hostile; the page window and its clamping; the page
// and its marks drawn on Mesa and read back.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "attitude/ahrs_drivers.h"
#include "core/cfgfile.h"
#include "core/files.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "grl2/backend.h"
#include "grl2/grl2.h"
#include "grl2/grl2_tex.h"
#include "grl2/lists.h"
#include "grl2/palette.h"
#include "map/chart.h"
#include "map/map_page.h"
#include "svn/flightdata_merge.h"
#include "tests/support/test_support.h"
#include "tools/chartlib.h"
#include "tools/mapdb/mapwriter.h"

namespace {

using chartlib::Page;
using Bytes = std::vector<uint8_t>;
using Rgb = std::array<int, 3>;

// Overwrites four bytes in place, lowest first, and does not enlarge the buffer, so at + 4 must
// lie within it. For example 0xFFFFFFFB is stored as FB FF FF FF, which reads back as -5.
void PutLe32(Bytes* b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A plain page's bitmap, uncompressed.
Bytes PlainBmp(int w, int h) {
    chartlib::Canvas c(w, h);
    // Corners are inclusive: the strip covers rows 0 to 3 at full width. The rest keeps the
    // canvas's paper colour, which the test of the non-finite georeference looks for.
    c.FillRect(0, 0, w - 1, 3, chartlib::kRed);
    return chartlib::EncodeBmp(c, chartlib::ChartPalette());
}

// Packs a bitmap as one page of a chart file. The bitmap is not checked here, so broken ones pass
// through and the loader is left to refuse them. The title is the one expected in the load's log
// line.
Page PageOf(const Bytes& raw, bool geo = false) {
    Page p;
    p.data = chartlib::Compress(raw);
    p.rec.pageFlags = geo ? kChartGeoreferenced : 0;
    chartlib::SetTitle(&p.rec, "TEST PAGE");
    return p;
}

// Charts are written as real files into a temporary card and opened through MapLoadAirportCharts,
// so a test covers the path from file to G_chart. The drawing tests go on through Draw, which
// renders the lists and reads the pixels back. Map, navigation and AHRS state is global and is
// therefore reset before each test.
class ChartTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::InitGraphicsOnce(); }
    void SetUp() override {
        InitSysLog();
        ResetMapState();
        ResetNavState();
        ResetAhrsState();
        TickUseManualClock(0x40000000);
        std::filesystem::create_directories(root_.Path("/media/card/CHARTS"));
    }
    void TearDown() override { ResetMapState(); }

    // The identifier goes into the path unchecked, so a test can also place files under names that
    // the loader must refuse.
    std::string ChartPath(const std::string& ident) const { return root_.Path("/media/card/CHARTS/" + ident + ".QCH"); }
    void Install(const Bytes& file, const std::string& ident = "KBML") const {
        ASSERT_TRUE(mapdb::SaveFile(ChartPath(ident), file));
    }
    // With the default count of -1 the writer counts the pages itself; one page gives a pageCount
    // of 1.
    void InstallPages(const std::vector<Page>& pages, int32_t count = -1) const {
        Install(chartlib::WriteChart("KBML.QCH", pages, count));
    }
    std::string Log() const { return testsupport::LogText(root_); }
    static int Count(const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
        return n;
    }

    // A copy of the 640 x 480 screen, four bytes a pixel, with row 0 at the top.
    struct Frame {
        std::vector<uint8_t> rgba = std::vector<uint8_t>(640 * 480 * 4);
        // Does no range check: x must be 0 to 639 and y 0 to 479. Pixel (4, 200) starts at byte
        // (200 * 640 + 4) * 4 = 512016. The fourth byte, alpha, is left out.
        Rgb At(int x, int y) const {
            const uint8_t* p = &rgba[(static_cast<size_t>(y) * 640 + static_cast<size_t>(x)) * 4];
            return {p[0], p[1], p[2]};
        }
        // Both corners belong to the rectangle, so 197 to 203 each way is 49 pixels.
        int Count(int x0, int y0, int x1, int y1, const std::function<bool(const Rgb&)>& match) const {
            int n = 0;
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) n += match(At(x, y)) ? 1 : 0;
            return n;
        }
    };
    // One frame of the chart as the menus show it: the page's window set up,
    // its lists drawn on black and read back.
    static Frame Draw() {
        // Showing the current page again clamps a scroll position that the test has just changed.
        // With no chart open the step is skipped, as ChartShowPage would return 0.
        if (G_chart.open) {
            EXPECT_EQ(ChartShowPage(G_chart.page), 1);
        }
        // Emptied before ChartDrawOwnShip so that a frame holds the marks of this call alone. The
        // own-ship test draws several frames and compares them, and marks left from an earlier one
        // would spoil that.
        GRL2_ClearFontList(&G_fontList2);
        GRL2_ClearDrawList(&G_drawList3);
        GRL2_ClearFontList(&G_fontList3);
        ChartDrawOwnShip();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        GRL2_RenderFontList(&G_fontList2);
        GRL2_RenderDrawList(&G_drawList3);
        GRL2_RenderFontList(&G_fontList3);
        Frame f;
        EXPECT_EQ(GRL2_ReadFrame(f.rgba.data(), f.rgba.size()), 1);
        return f;
    }
    // The 4-4-4-4 texel of a palette entry as read back.
    static Rgb TexelRgb(uint32_t rgb) {
        // Keeps the upper four bits of a channel and repeats them below, which is how a 4-bit
        // value spreads over 0 to 255: 0xD0 becomes 0xDD (221) and 0x20 becomes 0x22 (34). The
        // mask also removes the higher channels left over by the shifts.
        const auto n = [](uint32_t v) { return static_cast<int>((v & 0xF0) | ((v & 0xF0) >> 4)); };
        return {n(rgb >> 16), n(rgb >> 8), n(rgb)};
    }
    // The palette holds channels from 0 to 1; adding 0.5 before the cast rounds to the nearest
    // step, so 0.5 gives 128.
    static Rgb PaletteRgb(int index) {
        return {static_cast<int>(G_palette[index][0] * 255 + 0.5f), static_cast<int>(G_palette[index][1] * 255 + 0.5f),
                static_cast<int>(G_palette[index][2] * 255 + 0.5f)};
    }
    // Each channel may differ by up to `tol`, inclusive: with 24, a wanted 100 accepts 76 to 124.
    // The colour is captured by copy, so the predicate stays valid after a temporary passed as
    // `want` is gone.
    static std::function<bool(const Rgb&)> Near(const Rgb& want, int tol = 24) {
        return [want, tol](const Rgb& got) {
            for (int c = 0; c < 3; ++c)
                if (std::abs(got[c] - want[c]) > tol) return false;
            return true;
        };
    }
    // The own aircraft at a position, heading north, slow and with the AHRS off.
    static void OwnShipAt(double lat, double lon) {
        G_Nav.mapSrc = 0;
        NAV_SOURCE* nav = NavSource(0);
        // The position is narrowed to float. GeoPage's scale of 1024 pixels a degree is a power of
        // two, so whole pixel positions come through without rounding.
        nav->lat = static_cast<float>(lat);
        nav->lon = static_cast<float>(lon);
        nav->gndSpeed = 900;
        nav->trackTrue = 0;
    }
    // A georeferenced 640 x 460 page of 1024 pixels a degree, longitude -71
    // at x 0 and latitude 44 at y 460: the positions of whole pixels are exact
    // floats.
    static Page GeoPage(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
        Page p = PageOf(PlainBmp(640, 460), true);
        // x = longitude * xScale + xOffset, so -71 gives -72704 + 72704 = 0.
        p.rec.xScale = 1024.0f;
        p.rec.xOffset = 71.0f * 1024.0f;
        // Negative because latitude grows northwards while page rows grow downwards. Latitude 44
        // gives -45056 + 45056 + 460 = 460.
        p.rec.yScale = -1024.0f;
        p.rec.yOffset = 44.0f * 1024.0f + 460.0f;
        // The frame is left, top, right, bottom in page pixels.
        p.rec.frame[0] = x1, p.rec.frame[1] = y1, p.rec.frame[2] = x2, p.rec.frame[3] = y2;
        return p;
    }
    // LonAt and LatAt invert GeoPage's georeference, so tests can place the aircraft by pixel. x
    // 300 gives -72404 / 1024 = -70.70703125, and y 250 gives 45266 / 1024 = 44.205078125. They
    // must change together with the scale and offsets above.
    static double LonAt(double x) { return (x - 71.0 * 1024.0) / 1024.0; }
    static double LatAt(double y) { return (44.0 * 1024.0 + 460.0 - y) / 1024.0; }

    testsupport::TempRoot root_;
};

TEST_F(ChartTest, GoodPageLoadsAndIsLogged) {
    InstallPages({PageOf(PlainBmp(600, 400))});
    EXPECT_EQ(MapLoadAirportCharts("KBML"), 1);
    EXPECT_EQ(G_chart.open, 1);
    EXPECT_EQ(G_chart.pageLoaded, 1);
    EXPECT_EQ(G_chartDir.pageCount, 1);
    EXPECT_EQ(G_pictureTex.content, GRL2_PICTURE_CHART);
    EXPECT_NE(Log().find("USER: Load CHART:KBML, pg:0 of 1, TEST PAGE"), std::string::npos) << Log();
    // The palette converted to 4-4-4-4 colours.
    EXPECT_EQ(G_chart.palette16[chartlib::kRed], GRL2_Texel4444(0xD0, 0x20, 0x20));
}

TEST_F(ChartTest, SameAirportIsNotReadAgain) {
    InstallPages({PageOf(PlainBmp(600, 400))});
    ASSERT_EQ(MapLoadAirportCharts("KBML"), 1);
    // With the file gone, a second read would fail and could not leave the chart open.
    std::filesystem::remove(ChartPath("KBML"));
    // 0 means here that nothing was loaded, not that the chart is lost: it stays open. Callers
    // cannot tell the two apart by the return value alone.
    EXPECT_EQ(MapLoadAirportCharts("KBML"), 0);
    EXPECT_EQ(G_chart.open, 1);
    EXPECT_EQ(Count(Log(), "USER: Load CHART"), 1);
}

// Crafted files: each refused with its log line, leaving no chart open.
struct BadCase {
    const char* name;
    // A function, so each file is built when its row runs and not while the static table is set
    // up.
    std::function<Bytes()> file;
    const char* line;
};

// Compresses the damaged bitmap correctly, so the file and the decompression pass and the fault is
// met in the bitmap checks.
Bytes WithPage(const Bytes& raw) { return chartlib::WriteChart("KBML.QCH", {PageOf(raw)}); }
// Takes the bitmap by value and returns the changed copy, so calls can be nested to change two
// fields.
Bytes Patched(Bytes raw, size_t at, uint32_t v) {
    PutLe32(&raw, at, v);
    return raw;
}
// `placed` makes the writer keep the offset and length given here instead of working them out.
// That allows a pair such as 0xFFFFFFF0 and 0x20, whose 32-bit sum wraps to 0x10 and would look as
// if it lay inside the file.
Bytes PlacedPage(uint32_t offset, uint32_t length) {
    Page p = PageOf(PlainBmp(64, 64));
    p.placed = true;
    p.rec.dataOffset = offset;
    p.rec.dataLength = length;
    return chartlib::WriteChart("KBML.QCH", {p});
}

const char* const kBadFile = "MAP IO: bad chart file:";
const char* const kBadSize = "Chart bitmap wrong depth or size";

// The patched offsets are bitmap header fields: 2 file size, 10 pixel offset, 14 info header size,
// 18 width, 22 height, 28 bits per pixel, 34 image size. A 64 x 64 page has 1078 + 4096 = 5174
// bytes. Pixel offset 1082 therefore disagrees with 5174 - 4096. In the last row, image size 64
// and file size 1142 do agree on 1078, so it must be the comparison with the 4096 bytes of rows
// that refuses it.
const BadCase kBadCases[] = {
    {"page count 0", [] { return chartlib::WriteChart("KBML.QCH", {PageOf(PlainBmp(64, 64))}, 0); }, kBadFile},
    {"page count 33", [] { return chartlib::WriteChart("KBML.QCH", {PageOf(PlainBmp(64, 64))}, 33); }, kBadFile},
    {"page count negative",
     [] {
         Bytes f = chartlib::WriteChart("KBML.QCH", {PageOf(PlainBmp(64, 64))});
         // The page count is at byte 80 of the file. This value is -5 as a signed number, so a
         // check against the upper limit alone would let it through.
         PutLe32(&f, 80, 0xFFFFFFFBu);
         return f;
     },
     kBadFile},
    {"short directory",
     [] {
         Bytes f = chartlib::WriteChart("KBML.QCH", {});
         // The header promises one page, but the file is cut at 2000 bytes, before the 2644 at
         // which other rows place page data.
         PutLe32(&f, 80, 1);
         f.resize(2000);
         return f;
     },
     kBadFile},
    {"data beyond the file", [] { return PlacedPage(2644, 1000000); }, kBadFile},
    {"offset wraps", [] { return PlacedPage(0xFFFFFFF0u, 0x20); }, kBadFile},
    {"length beyond the scratch buffer", [] { return PlacedPage(0, static_cast<uint32_t>(kScratchSize) + 1); },
     kBadFile},
    {"length 0", [] { return PlacedPage(2644, 0); }, kBadFile},
    {"not compressed",
     [] {
         Page p = PageOf(PlainBmp(64, 64));
         // Not a valid compressed stream, although its offset and length are in order, so the
         // refusal has to come from the decompression.
         p.data = Bytes(300, 0xFF);
         return chartlib::WriteChart("KBML.QCH", {p});
     },
     "ERROR: CHART Decompress --"},
    {"larger than the page buffer", [] { return WithPage(PlainBmp(1024, 700)); }, "ERROR: CHART Decompress --"},
    {"shorter than the headers", [] { return WithPage(Bytes{'B', 'M', 1, 2, 3, 4, 5, 6, 7, 8}); }, kBadSize},
    {"no signature", [] { Bytes b = PlainBmp(64, 64); b[1] = 'X'; return WithPage(b); }, "Chart bitmap wrong type"},
    {"info header 12 bytes", [] { return WithPage(Patched(PlainBmp(64, 64), 14, 12)); }, kBadSize},
    {"palette beyond the page", [] { return WithPage(Patched(PlainBmp(64, 64), 14, 5000)); }, kBadSize},
    {"24 bits per pixel", [] { Bytes b = PlainBmp(64, 64); b[28] = 24; return WithPage(b); }, kBadSize},
    {"width 0", [] { return WithPage(Patched(PlainBmp(64, 64), 18, 0)); }, kBadSize},
    {"width 1025", [] { return WithPage(Patched(PlainBmp(64, 64), 18, 1025)); }, kBadSize},
    {"height negative", [] { return WithPage(Patched(PlainBmp(64, 64), 22, 0xFFFFFFC0u)); }, kBadSize},
    {"height 1025", [] { return WithPage(Patched(PlainBmp(4, 1025), 22, 1025)); }, kBadSize},
    {"rows beyond the page", [] { Bytes b = PlainBmp(64, 64); b.resize(b.size() - 64); return WithPage(b); },
     kBadSize},
    {"pixel offset not file size - image size", [] { return WithPage(Patched(PlainBmp(64, 64), 10, 1082)); },
     kBadSize},
    {"image size shorter than the rows", [] { return WithPage(Patched(Patched(PlainBmp(64, 64), 34, 64), 2, 1078 + 64)); },
     kBadSize},
};

TEST_F(ChartTest, BadFilesAreRefused) {
    for (const BadCase& c : kBadCases) {
        SCOPED_TRACE(c.name);
        // Puts G_chart back to its initial state, so the zeros checked below cannot be spoilt by
        // the row before. The log is not emptied, which is why just the part after `before` is
        // searched.
        ResetMapState();
        Install(c.file());
        const size_t before = Log().size();
        EXPECT_EQ(MapLoadAirportCharts("KBML"), 0);
        EXPECT_EQ(G_chart.open, 0);
        EXPECT_EQ(G_chart.pageLoaded, 0);
        EXPECT_EQ(G_chartDir.pageCount, 0);
        // A refused file must also give back its slot; otherwise the next load would find it
        // taken.
        EXPECT_EQ(FileIsOpen(kSlotChart), 0);
        const std::string log = Log().substr(before);
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        EXPECT_EQ(log.find("USER: Load CHART"), std::string::npos);
    }
}

TEST_F(ChartTest, OnlyPlainIdentifiersOpenAFile) {
    InstallPages({PageOf(PlainBmp(64, 64))});
    // A file that really exists under the lower-case name, so "kbml" has to be refused for its
    // spelling and not because the file is missing. "../CHARTS/KBML" likewise leads to a real
    // file.
    Install(chartlib::WriteChart("x", {PageOf(PlainBmp(64, 64))}), "kbml");
    for (const char* ident : {"", "kbml", "../CHARTS/KBML", "KB ML", "KBML.", "ABCDEFGHI", "K/BML"}) {
        SCOPED_TRACE(ident);
        // Returns 1 in each round because the refused identifier before it closed the chart. Were
        // it still open, the same airport would give 0.
        ASSERT_EQ(MapLoadAirportCharts("KBML"), 1);  // another airport's chart is closed
        EXPECT_EQ(MapLoadAirportCharts(ident), 0);
        EXPECT_EQ(G_chart.open, 0);
        EXPECT_EQ(FileIsOpen(kSlotChart), 0);
    }
    EXPECT_EQ(MapLoadAirportCharts(nullptr), 0);
    EXPECT_NE(Log().find("WARNING: Bad Pointer passed to MapLoadAirportCharts()"), std::string::npos);
}

TEST_F(ChartTest, PagesAreClampedToTheDirectory) {
    // The widths 64, 80 and 96 tell which page was really loaded, beyond the page number that is
    // reported.
    InstallPages({PageOf(PlainBmp(64, 64)), PageOf(PlainBmp(80, 64)), PageOf(PlainBmp(96, 64))});
    ASSERT_EQ(MapLoadAirportCharts("KBML"), 1);
    const struct {
        int32_t asked, shown, width;
    } cases[] = {{7, 2, 96}, {-3, 0, 64}, {1, 1, 80}, {2, 2, 96}, {33, 2, 96}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(ChartShowPage(c.asked), 1);
        EXPECT_EQ(G_chart.page, c.shown);
        EXPECT_EQ(G_chart.pageTexture.width, c.width);
    }
}

TEST_F(ChartTest, ShownWindow) {
    // A page of 1000 columns (as many rows as the page buffer leaves), one of
    // 800 rows, and the sizes around the screen's.
    const int sizes[][2] = {{600, 400}, {1000, 640}, {800, 800}, {641, 459}, {640, 460}};
    std::vector<Page> pages;
    for (const auto& s : sizes) pages.push_back(PageOf(PlainBmp(s[0], s[1])));
    InstallPages(pages);
    ASSERT_EQ(MapLoadAirportCharts("KBML"), 1);
    const struct {
        int32_t page, scrollX, scrollY;
        int32_t wantX, wantY, width, height;
    } cases[] = {
        {0, 0, 0, 0, 0, 600, 400},        // shown whole
        {0, 50, 30, 0, 0, 600, 400},      // a small page never scrolls
        {1, 500, 0, 360, 0, 640, 459},    // 640 columns from 360
        {1, 100, 500, 100, 181, 640, 459},
        {1, -20, -9, 0, 0, 640, 459},
        {1, 360, 181, 360, 181, 640, 459},
        {2, 0, 500, 0, 341, 640, 459},    // 459 rows from 341
        {2, 200, 341, 160, 341, 640, 459},
        {3, 1, 0, 1, 0, 640, 459},
        {3, 5, 1, 1, 0, 640, 459},
        {4, 0, 1, 0, 1, 640, 459},
        {4, 0, 2, 0, 1, 640, 459},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.page << " " << c.scrollX << " " << c.scrollY);
        // The first call brings the page in, so that the second clamps the scroll against this
        // page's size. The largest scroll is the page size less the window: 1000 - 640 = 360
        // across and 640 - 459 = 181 down.
        ASSERT_EQ(ChartShowPage(c.page), 1);
        G_chart.scrollX = c.scrollX;
        G_chart.scrollY = c.scrollY;
        ASSERT_EQ(ChartShowPage(c.page), 1);
        EXPECT_EQ(G_chart.scrollX, c.wantX);
        EXPECT_EQ(G_chart.scrollY, c.wantY);
        EXPECT_EQ(G_chart.pageTexture.width, c.width);
        EXPECT_EQ(G_chart.pageTexture.height, c.height);
        // Bitmap rows are padded to a multiple of four bytes: 641 columns take 644, while 600 stay
        // 600. The row length follows the whole page, not the window.
        EXPECT_EQ(G_chart.pageTexture.rowBytes, (sizes[c.page][0] + 3) & ~3);
        // 14 bytes of file header, 40 of info header and 256 palette entries of four bytes make
        // 1078. The pointer stays at the first row even when the page is scrolled.
        EXPECT_EQ(G_chart.pageTexture.pixels, G_chart.pageBuffer + 1078);
    }
}

TEST_F(ChartTest, WithoutAChartNothingShows) {
    EXPECT_EQ(ChartShowPage(0), 0);
    EXPECT_NE(Log().find("Chart Unavailable"), std::string::npos);
    // Bit 0 stands for the flags that are not the chart's. With no chart open, ChartDrawOwnShip
    // clears kMapChartShown and must leave the rest alone.
    G_mapPageFlags = kMapChartShown | 1;
    ChartDrawOwnShip();
    EXPECT_EQ(G_mapPageFlags, 1u);
}

TEST_F(ChartTest, FailedPageClosesTheChart) {
    Page bad = PageOf(PlainBmp(64, 64));
    // The directory is in order and page 0 is good, so the chart opens and the failure comes
    // later, when page 1 is asked for.
    bad.data.assign(200, 0xFF);
    InstallPages({PageOf(PlainBmp(64, 64)), bad});
    ASSERT_EQ(MapLoadAirportCharts("KBML"), 1);
    G_mapPageFlags = kMapChartShown;
    EXPECT_EQ(ChartShowPage(1), 0);
    EXPECT_EQ(G_chart.open, 0);
    EXPECT_EQ(G_chart.pageLoaded, 0);
    EXPECT_NE(Log().find("ERROR: CHART Decompress --"), std::string::npos);
    ChartDrawOwnShip();  // the map shows again
    EXPECT_EQ(G_mapPageFlags, 0u);
    EXPECT_EQ(MapLoadAirportCharts("KBML"), 1);  // and the file may be opened anew
}

TEST_F(ChartTest, PagePixelsShowInTheirPaletteColours) {
    chartlib::Canvas c(1000, 640);
    // The bars sit where the window's edges fall at full scroll. Screen x 4 is page column 364, in
    // the green bar, x 635 is column 995, in the red one, and screen row 1 is page row 182, in the
    // blue one. A window off by more than a few pixels misses them.
    c.FillRect(360, 0, 369, 639, chartlib::kGreen);
    c.FillRect(990, 0, 999, 639, chartlib::kRed);
    c.FillRect(0, 181, 999, 184, chartlib::kBlue);
    InstallPages({PageOf(chartlib::EncodeBmp(c, chartlib::ChartPalette()))});
    ASSERT_EQ(MapLoadAirportCharts("KBML"), 1);
    // Both values are beyond the limits and are clamped to 360 and 181.
    G_chart.scrollX = 500;
    G_chart.scrollY = 500;
    ASSERT_EQ(ChartShowPage(0), 1);
    const Frame f = Draw();
    const chartlib::Palette pal = chartlib::ChartPalette();
    EXPECT_TRUE(Near(TexelRgb(pal[chartlib::kGreen]))(f.At(4, 200)));
    EXPECT_TRUE(Near(TexelRgb(pal[chartlib::kRed]))(f.At(635, 200)));
    EXPECT_TRUE(Near(TexelRgb(pal[chartlib::kBlue]))(f.At(300, 1)));
    EXPECT_TRUE(Near(TexelRgb(pal[chartlib::kPaper]))(f.At(300, 200)));
    EXPECT_TRUE(Near(TexelRgb(pal[chartlib::kPaper]))(f.At(300, 455)));
}

TEST_F(ChartTest, FrameIsClampedToTheScreen) {
    // All four edges lie off the screen, so a frame line can appear just where the clamping puts
    // it.
    InstallPages({GeoPage(-50, -50, 2000, 2000)});
    ASSERT_EQ(MapLoadAirportCharts("KBML"), 1);
    const Frame f = Draw();
    const auto green = Near(PaletteRgb(5), 40);
    EXPECT_GT(f.Count(0, 200, 3, 210, green), 0);      // x1 at 1
    EXPECT_GT(f.Count(637, 200, 639, 210, green), 0);  // x2 at 639
    EXPECT_GT(f.Count(300, 0, 310, 3, green), 0);      // y1 at 1
    EXPECT_GT(f.Count(300, 456, 310, 460, green), 0);  // y2 at 458
    EXPECT_EQ(f.Count(300, 461, 310, 479, green), 0);
}

TEST_F(ChartTest, OwnShipOnlyStrictlyInsideTheFrame) {
    const int16_t x1 = 100, y1 = 100, x2 = 500, y2 = 400;
    const struct {
        const char* name;
        double x, y;
        bool shown;
    } cases[] = {
        {"inside", 300, 250, true},
        {"on the left border", x1, 250, false},
        {"on the bottom border", 300, y2, false},
        {"outside", 560, 250, false},
    };
    InstallPages({GeoPage(x1, y1, x2, y2)});
    ASSERT_EQ(MapLoadAirportCharts("KBML"), 1);
    // Far outside the frame, to get a reference picture with the page and the frame but no
    // aircraft.
    OwnShipAt(LatAt(5000), LonAt(5000));
    const Frame none = Draw();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OwnShipAt(LatAt(c.y), LonAt(c.x));
        const Frame f = Draw();
        const int x = static_cast<int>(c.x), y = static_cast<int>(c.y);
        int changed = 0;
        // Compares a patch of 25 x 25 pixels around the position with the reference picture, so
        // the aircraft's colour and shape need not be known. The frame line crosses some patches
        // but is the same in both pictures and does not count.
        for (int yy = y - 12; yy <= y + 12; ++yy)
            for (int xx = x - 12; xx <= x + 12; ++xx)
                if (xx >= 0 && xx < 640 && yy >= 0 && yy < 480 && f.At(xx, yy) != none.At(xx, yy)) ++changed;
        if (c.shown) EXPECT_GT(changed, 20);
        else EXPECT_EQ(changed, 0);
    }
}

TEST_F(ChartTest, NonFiniteGeoreferenceShowsThePageWithoutMarks) {
    Page p = GeoPage(100, 100, 500, 400);
    // Comparisons with a NaN are false, so a plain test for lying outside the frame would not stop
    // these marks; the georeference has to be checked for being finite.
    p.rec.xScale = std::nanf("");
    InstallPages({p});
    ASSERT_EQ(MapLoadAirportCharts("KBML"), 1);
    // Would be well inside the frame with a valid scale, so a missing aircraft is due to the NaN
    // and not to its position.
    OwnShipAt(LatAt(250), LonAt(300));
    const Frame f = Draw();
    // Five pixels wider than the frame on each side, so a line on the border itself would be
    // counted.
    EXPECT_EQ(f.Count(95, 95, 505, 405, Near(PaletteRgb(5), 40)), 0);
    const Rgb at = f.At(300, 250);
    EXPECT_TRUE(Near(TexelRgb(chartlib::ChartPalette()[chartlib::kPaper]))(at)) << at[0] << " " << at[1] << " " << at[2];
}

TEST_F(ChartTest, ReferencePointsInsideTheFrame) {
    Page p = GeoPage(100, 100, 500, 400);
    p.rec.ref1[0] = 200, p.rec.ref1[1] = 200;  // inside: yellow
    p.rec.ref2[0] = 100, p.rec.ref2[1] = 300;  // on the border: not drawn
    InstallPages({p});
    ASSERT_EQ(MapLoadAirportCharts("KBML"), 1);
    const Frame f = Draw();
    // Index 14 is the yellow of a reference point. More than 10 of the 49 pixels must match, which
    // a stray pixel cannot reach.
    EXPECT_GT(f.Count(197, 197, 203, 203, Near(PaletteRgb(14), 40)), 10);
}

}  // namespace

namespace {

// The writer's airport diagram: positions along a runway, placed by the page's
// own georeference as the display places the aircraft, fall on runway pixels.
TEST_F(ChartTest, DiagramRunwaysLieWhereTheGeoreferenceSays) {
    chartlib::Airport ap;
    ap.ident = "KBML";
    ap.name = "BERLIN RGNL";
    ap.lat = 44.5754;
    ap.lon = -71.1759;
    chartlib::Runway r;
    r.lat1 = 44.5660, r.lon1 = -71.1810, r.lat2 = 44.5850, r.lon2 = -71.1710;
    r.widthFt = 100;
    r.end1 = "18", r.end2 = "36";
    ap.runways.push_back(r);
    Install(chartlib::AirportChart(ap));
    ASSERT_EQ(MapLoadAirportCharts("KBML"), 1);
    EXPECT_EQ(G_chartDir.pageCount, 2);
    const CHART_PAGE& page = G_chartDir.pages[0];
    EXPECT_EQ(page.pageFlags & kChartGeoreferenced, kChartGeoreferenced);
    const uint8_t* pixels = G_chart.pageBuffer + 1078;
    const int32_t row = (640 + 3) & ~3;
    // Fractions of the way between the runway's ends, kept off the ends themselves, where rounding
    // could land on a pixel outside it. 0.5 is latitude 44.5755, longitude -71.1760.
    for (double t : {0.05, 0.3, 0.5, 0.7, 0.95}) {
        SCOPED_TRACE(t);
        double x = 0, y = 0;
        ASSERT_TRUE(ChartPagePoint(page, r.lat1 + t * (r.lat2 - r.lat1), r.lon1 + t * (r.lon2 - r.lon1), &x, &y));
        const int px = static_cast<int>(std::floor(x)), py = static_cast<int>(std::floor(y));
        // Asserted before the lookup, because px and py go into the pixel buffer as an index.
        ASSERT_TRUE(px > page.frame[0] && px < page.frame[2] && py > page.frame[1] && py < page.frame[3]);
        // Row py is counted from the start of the pixels, so the buffer holds the page's top row
        // first.
        EXPECT_EQ(pixels[py * row + px], chartlib::kRunway);
    }
    // The reference points are the runway's thresholds.
    double x = 0, y = 0;
    ChartPagePoint(page, r.lat1, r.lon1, &x, &y);
    // The reference point is stored in whole pixels while the computed position is not, hence the
    // tolerance of one pixel.
    EXPECT_NEAR(page.ref1[0], x, 1.0);
    EXPECT_NEAR(page.ref1[1], y, 1.0);
    // The information page is larger than the screen.
    ASSERT_EQ(ChartShowPage(1), 1);
    EXPECT_EQ(G_chart.pageTexture.width, 640);
    // The page's full height, not the 459 rows of the window, so a caller can tell from it that
    // there is more to scroll to.
    EXPECT_EQ(ChartPageHeight(), 640);
}

// A runway the page cannot place (a coordinate that is not a number) is left
// out, and the reference points fall back to the airport's own.
TEST_F(ChartTest, DiagramLeavesOutWhatItCannotPlace) {
    chartlib::Airport ap;
    ap.ident = "KBML";
    ap.lat = 44.5754;
    ap.lon = -71.1759;
    chartlib::Runway bad;
    // One bad coordinate out of four is enough to leave out the whole runway.
    bad.lat1 = std::nan(""), bad.lon1 = -71.1810, bad.lat2 = 44.5850, bad.lon2 = -71.1710;
    bad.end1 = "18", bad.end2 = "36";
    ap.runways.push_back(bad);
    const chartlib::Page page = chartlib::AirportDiagram(ap, 640, 480);
    double x = 0, y = 0;
    // The airport's own position must still be placeable, which shows that the NaN did not get
    // into the page's scale and offsets.
    ASSERT_TRUE(ChartPagePoint(page.rec, ap.lat, ap.lon, &x, &y));
    EXPECT_NEAR(page.rec.ref1[0], x, 1.0);
    EXPECT_NEAR(page.rec.ref1[1], y, 1.0);
    // With no runway left there are no two thresholds to use, so both reference points fall on the
    // same pixel.
    EXPECT_EQ(page.rec.ref2[0], page.rec.ref1[0]);
    EXPECT_EQ(page.rec.ref2[1], page.rec.ref1[1]);
}

}  // namespace
