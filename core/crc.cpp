#include "core/crc.h"

#include <array>

namespace {
constexpr std::array<uint32_t, 256> MakeCrc32Table() {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[n] = c;
    }
    return t;
}
constexpr auto kCrc32Table = MakeCrc32Table();
}  // namespace

uint32_t CalcCrc32(const void* buffer, size_t length) {
    if (length == 0) return 0;
    const auto* p = static_cast<const uint8_t*>(buffer);
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) crc = kCrc32Table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

uint16_t CalcCrc16(const void* buffer, size_t length, uint16_t initial) {
    const auto* p = static_cast<const uint8_t*>(buffer);
    uint16_t crc = initial;
    // The byte-wise form of the shift register, without a table.
    for (size_t i = 0; i < length; ++i) {
        crc = static_cast<uint16_t>((crc >> 8) | (crc << 8));
        crc = static_cast<uint16_t>(crc ^ p[i]);
        crc = static_cast<uint16_t>(crc ^ ((crc & 0xFF) >> 4));
        crc = static_cast<uint16_t>(crc ^ (crc << 12));
        crc = static_cast<uint16_t>(crc ^ ((crc & 0xFF) << 5));
    }
    return crc;
}
