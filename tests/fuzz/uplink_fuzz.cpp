// The FIS-B stand-in's uplink decoder on any bytes: the input cut into
// 432-byte uplink payloads (the last one padded with zeros), each decoded,
// its APDUs taken as text and as NEXRAD, and all of them into the products;
// then the same bytes as a graphics description. Only the bytes given may be
// read, and every product keeps its layout.
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "tests/fuzz/fuzz_support.h"
#include "tools/uat/products.h"
#include "tools/uat/uplink.h"

namespace {
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

void CheckText(const std::vector<uint8_t>& product) {
    if (product.size() < 4 || product.size() != 4 + Le32(product.data()) * size_t{kUatTextRecord}) __builtin_trap();
    for (size_t at = 4; at < product.size(); at += kUatTextRecord)
        if (product[at + kUatTextRecord - 1] != 0) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    UatProducts products;
    for (size_t at = 0; at < size; at += kUatUplinkPayload) {
        // An exact copy of each payload, so that a read past it is caught.
        std::vector<uint8_t> payload(kUatUplinkPayload, 0);
        std::memcpy(payload.data(), data + at, size - at < kUatUplinkPayload ? size - at : kUatUplinkPayload);
        UAT_UPLINK uplink;
        if (!UAT_DecodeUplink(payload.data(), payload.size(), &uplink)) __builtin_trap();
        for (const UAT_APDU& a : uplink.apdus) {
            if (a.data < payload.data() || a.data + a.size > payload.data() + payload.size()) __builtin_trap();
            UAT_TextReports(UAT_DecodeDlac(a.data, a.size));
            std::vector<UAT_NEXRAD_BLOCK> blocks;
            UAT_DecodeNexrad(a, &blocks);
            for (const UAT_NEXRAD_BLOCK& b : blocks)
                for (uint8_t bin : b.bins)
                    if (bin > 7) __builtin_trap();
        }
        products.AddUplink(uplink, static_cast<uint32_t>(at));
    }
    const std::vector<uint8_t> nexrad = products.Nexrad();
    const uint32_t n = Le32(nexrad.data() + 4), m = Le32(nexrad.data() + 8);
    if (n > kUatMaxBlocks || nexrad.size() != 12 + 12ull * n + 128ull * m) __builtin_trap();
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* r = nexrad.data() + 12 + 12 * i;
        const uint16_t index = static_cast<uint16_t>(r[6] | r[7] << 8);
        if (index != 0xFFFF && index >= m) __builtin_trap();
    }
    CheckText(products.Metar());
    CheckText(products.Taf());
    if (products.GroundStations().size() != kUatGroundStationSize) __builtin_trap();

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<uint8_t> graphics;
    std::string error;
    if (UAT_ParseGraphics(text, 1700000000, &graphics, &error) &&
        (graphics.size() < 4 || graphics.size() != 4 + Le32(graphics.data()) * size_t{kUatGraphicRecord} ||
         Le32(graphics.data()) > kUatMaxGraphics))
        __builtin_trap();
    return 0;
}
