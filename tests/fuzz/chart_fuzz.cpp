// An airport chart file from the card, whatever its bytes: the directory
// through MapLoadAirportCharts, its pages through ChartLoadPage and
// ChartShowPage with scrolls taken from the input, and each shown page
// through ChartDrawOwnShip with the own aircraft, the selected airport and
// the traffic placed from the input.
//
// Input: a control byte, page and scroll words, the own aircraft's position
// (two floats), then the 2644-byte directory and the page bytes. With bit 0
// of the control byte set the page bytes are compressed here and every page
// of the directory is pointed at them, so that mutated bitmaps reach the
// bitmap checks; otherwise the file is the directory and the bytes as given.
#include <lzf.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "devices/navdata.h"
#include "grl2/grl2.h"
#include "grl2/lists.h"
#include "map/chart.h"
#include "map/map_page.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The chart's lists in memory (no GL).
void ListsOnce() {
    static bool made = false;
    if (made) return;
    made = true;
    static GRL2_VERTEX drawVerts[20000];
    static GRL2_TEXVERTEX fontVerts[2][20000];
    GRL2_CreateDrawList(&G_drawList3, drawVerts, 20000, 0, "fuzz");
    GRL2_CreateFontList(&G_fontList2, fontVerts[0], 20000, 0, "fuzz", 0, GRL2_PROGRAM{});
    GRL2_CreateFontList(&G_fontList3, fontVerts[1], 20000, 0, "fuzz", 0, GRL2_PROGRAM{});
    G_curFontList = &G_fontList2;
    std::filesystem::create_directories(fuzz::Path("/media/card/CHARTS"));
}

float AsFloat(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

void Check() {
    if (G_chart.open != 0 && G_chart.open != 1) abort();
    if (!G_chart.open && (G_chart.pageLoaded || G_chartDir.pageCount != 0)) abort();
    if (G_chart.open && (G_chartDir.pageCount < 1 || G_chartDir.pageCount > kChartMaxPages)) abort();
    if (G_chart.pageLoaded) {
        if (G_chart.page < 0 || G_chart.page >= G_chartDir.pageCount) abort();
        const CHART_TEXTURE& t = G_chart.pageTexture;
        if (t.width > kChartShownWidth || t.height > kChartShownHeight) abort();
        if (G_chart.scrollX < 0 || G_chart.scrollY < 0) abort();
    }
}

void Draw() {
    GRL2_ClearDrawList(&G_drawList3);
    GRL2_ClearFontList(&G_fontList2);
    GRL2_ClearFontList(&G_fontList3);
    ChartDrawOwnShip();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    ListsOnce();
    fuzz::Reader in(data, size);
    const uint8_t control = in.Byte();
    const int32_t page = static_cast<int8_t>(in.Byte());
    const int32_t scrollX = static_cast<int16_t>(in.Le16());
    const int32_t scrollY = static_cast<int16_t>(in.Le16());
    const float lat = AsFloat(in.Le32());
    const float lon = AsFloat(in.Le32());
    size_t dirLen = 0;
    const uint8_t* dir = in.Take(sizeof(CHART_DIR), &dirLen);
    size_t restLen = 0;
    const uint8_t* rest = in.Rest(&restLen);

    std::vector<uint8_t> file(dir, dir + dirLen);
    if ((control & 1) != 0 && dirLen == sizeof(CHART_DIR)) {
        std::vector<uint8_t> packed(restLen + restLen / 16 + 64);
        const unsigned n = restLen == 0 ? 0
                                        : lzf_compress(rest, static_cast<unsigned>(restLen), packed.data(),
                                                       static_cast<unsigned>(packed.size()));
        CHART_DIR d;
        std::memcpy(&d, dir, sizeof d);
        for (CHART_PAGE& p : d.pages) {
            p.dataOffset = sizeof(CHART_DIR);
            p.dataLength = n;
        }
        std::memcpy(file.data(), &d, sizeof d);
        file.insert(file.end(), packed.begin(), packed.begin() + n);
    } else {
        file.insert(file.end(), rest, rest + restLen);
    }
    fuzz::WriteFile("/media/card/CHARTS/KBML.QCH", file.data(), file.size());

    ChartClose();
    G_mapPageFlags = kMapChartShown;
    G_Nav.mapSrc = 0;
    NAV_SOURCE* nav = NavSource(0);
    nav->lat = lat;
    nav->lon = lon;
    nav->gndSpeed = static_cast<uint16_t>(control << 2);
    G_mapSelItem.itemKind = (control & 2) != 0 ? 1 : 0;
    G_mapSelItem.airport.lat = scrollX * 4096;
    G_mapSelItem.airport.lon = scrollY * 4096;

    MapLoadAirportCharts("KBML");
    Check();
    Draw();
    for (int32_t p : {page, page + 1, -page, static_cast<int32_t>(control) - 40}) {
        ChartShowPage(p);
        Check();
        G_chart.scrollX = scrollX;
        G_chart.scrollY = scrollY;
        ChartShowPage(p);
        Check();
        Draw();
    }
    ChartClose();
    G_mapSelItem.itemKind = 0;
    return 0;
}
