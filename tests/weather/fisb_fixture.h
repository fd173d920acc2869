// FIS-B NEXRAD products for the handler and painter tests.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "weather/fisb_products.h"

struct FisbBlockSpec {
    uint32_t number;
    uint8_t flags;
    uint16_t bins;  // bin array index
};

// The product bytes: the blocks, then one bin array per fill value, each of
// its 128 bins holding that value.
inline std::vector<uint8_t> FisbNexradProduct(const std::vector<FisbBlockSpec>& blocks,
                                              const std::vector<uint8_t>& fills) {
    std::vector<uint8_t> p(12, 0);
    const uint32_t magic = kFisbNexradMagic, n = static_cast<uint32_t>(blocks.size()),
                   m = static_cast<uint32_t>(fills.size());
    std::memcpy(p.data(), &magic, 4);
    std::memcpy(p.data() + 4, &n, 4);
    std::memcpy(p.data() + 8, &m, 4);
    for (const FisbBlockSpec& b : blocks) {
        FISB_NEXRAD_BLOCK r{};
        r.number = b.number;
        r.flags = b.flags;
        r.binIndex = b.bins;
        const auto* q = reinterpret_cast<const uint8_t*>(&r);
        p.insert(p.end(), q, q + sizeof r);
    }
    for (uint8_t v : fills) p.insert(p.end(), kFisbNexradBins, v);
    return p;
}
