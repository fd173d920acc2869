// XM weather products as both programs see them: the product index that
// names the files, the product header the weather service puts before every
// product, and the sizes of the records satwxd decodes for the display.
#pragma once
#include <cstdint>

// Product index: one numbering in satwxd, in its status record and in the
// display's product tables. The names are the XM server's (FIS-B names 28
// and 29 differently).
constexpr int kWxProductCount = 30;
constexpr int kWxNexrad = 0;
constexpr int kWxMetar = 1;
constexpr int kWxTaf = 2;
constexpr int kWxTfr = 3;
constexpr int kWxLightning = 4;
constexpr int kWxWinds = 5;          // 5 + level, level n = 3000 n feet (0..14)
constexpr int kWxWindsLevels = 15;
extern const char* const kWxXmProductNames[kWxProductCount];

// Product type: byte 0 of the product header.
constexpr uint8_t kWxTypeNexrad = 1;
constexpr uint8_t kWxTypeMetar = 5;
constexpr uint8_t kWxTypeLightning = 6;
constexpr uint8_t kWxTypeWinds = 9;
constexpr uint8_t kWxTypeTfr = 35;
constexpr uint8_t kWxTypeTaf = 42;

// Decoded lightning: 20 bytes the display fills, the strike count, then at
// most 1000 strikes of latitude and longitude (2^-18 degree).
constexpr uint32_t kWxStrikeRecordSize = 8024;
constexpr uint32_t kWxMaxStrikes = 1000;
// Decoded winds aloft of one level.
constexpr uint32_t kWxWindsGridSize = 80052;

// Length of the product header that starts product (bytes 0 and 1 are read):
// 29 for NEXRAD and lightning coded with PPMd, 37 for the other coding of
// them, 22 for METAR and TAF, 16 for winds, 14 for TFR, 0 for other types.
int WX_ProductHeaderLen(const uint8_t* product);
