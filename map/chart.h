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
    char airportIdent[8];
    const void* pageRecord;
    uint8_t* bmpHeader;   // the page's BMP file header (file size at its byte 2)
    uint8_t* bmpInfo;     // its info header (width at 4, height at 8, image size at 20)
    uint8_t* bmpPalette;  // its colour table
    uint8_t pageBuffer[kChartPageBufSize];
    uint16_t palette16[256];  // the colour table as 4-4-4-4 colours
};

extern CHART_STATE G_chart;
