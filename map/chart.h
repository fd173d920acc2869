// The open airport chart and its loaded page, as the graphics library reads it
// to fill the picture texture.
#pragma once
#include <cstdint>

constexpr int kChartPageBufSize = 655360;  // a decompressed page at most

struct CHART_STATE {
    int32_t open;        // a chart file is open and its directory loaded
    int32_t pageLoaded;  // the current page is decoded and uploaded
    int32_t scrollY, scrollX;
    int32_t page;
    int32_t pageCount;   // pages in the open chart's directory
    char airportIdent[8];
    const void* pageRecord;
    uint8_t* bmpHeader;   // the page's BMP file header (file size at its byte 2)
    uint8_t* bmpInfo;     // its info header (width at 4, height at 8, image size at 20)
    uint8_t* bmpPalette;  // its colour table
    uint8_t pageBuffer[kChartPageBufSize];
    uint16_t palette16[256];  // the colour table as 4-4-4-4 colours
};

extern CHART_STATE G_chart;
// Converts the page held in G_chart and uploads it as the picture texture.
void ChartUploadPage();

// Loads page n of the open chart (showing "LOADING..." meanwhile) and limits
// the scroll; 1 when the page is loaded, 0 otherwise.
int ChartShowPage(int32_t page);
// Opens the airport's chart file and reads its page directory; 0 when the
// same airport is already open or the file is bad.
int MapLoadAirportCharts(const char* ident);
// The page bitmap's height in pixels (0 without a loaded page).
int32_t ChartPageHeight();
