// The product header length both programs skip, and the status record's layout.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "weather/wxproduct.h"
#include "weather/xmstatus.h"

// A length of 0 is the answer for a type the function doesn't know. For types 1 and 6, coding 0
// has a header 8 bytes longer than coding 1 (37 against 29).
TEST(WxProduct, HeaderLengthByTypeAndCoding) {
    struct Case {
        uint8_t type, coding;
        int length;
    };
    const Case cases[] = {
        {1, 1, 29}, {1, 0, 37}, {1, 7, 29},  // NEXRAD
        {6, 1, 29}, {6, 0, 37},              // lightning
        {5, 1, 22}, {42, 0, 22},             // METAR, TAF
        {9, 1, 16}, {9, 0, 16},              // winds
        {35, 1, 14},                         // TFR
        {0, 0, 0},  {2, 1, 0}, {255, 1, 0},
    };
    for (const Case& c : cases) {
        // Two bytes are all the test supplies, so the length must come from type and coding alone.
        const uint8_t product[2] = {c.type, c.coding};
        EXPECT_EQ(WX_ProductHeaderLen(product), c.length) << int(c.type) << " " << int(c.coding);
    }
}

TEST(WxProduct, ProductNamesByIndex) {
    EXPECT_STREQ(kWxXmProductNames[kWxNexrad], "nexrad");
    EXPECT_STREQ(kWxXmProductNames[kWxLightning], "lghtng");
    EXPECT_STREQ(kWxXmProductNames[kWxWinds], "winds00");
    EXPECT_STREQ(kWxXmProductNames[kWxWinds + 14], "winds42");
    EXPECT_STREQ(kWxXmProductNames[20], "airmets");
    EXPECT_STREQ(kWxXmProductNames[29], "spare2");
}

// The service word: bytes 72..75 little-endian, the confirmed services in
// bits 8..23.
TEST(WxProduct, StatusServiceWordOverlaysTheMask) {
    XM_STATUS s{};
    s.serviceMask = 263;
    s.powerUpByte = 0x5A;
    // Read as a little-endian word, the power-up byte is lowest and the mask sits above it: 263 is
    // 0x0107, so the low 24 bits are 0x01075A and the shift by 8 gives 263 back.
    uint32_t word;
    memcpy(&word, reinterpret_cast<const uint8_t*>(&s) + 72, 4);
    EXPECT_EQ((word >> 8) & 0xFFFF, 263u);
    EXPECT_EQ(word & 0xFF, 0x5Au);
}
