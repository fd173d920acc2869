#include "tools/tis_wire.h"

namespace tiswire {

uint8_t Checksum(uint8_t id, const std::vector<uint8_t>& data) {
    const size_t size = data.size() < 255 ? data.size() : 255;
    unsigned sum = id + static_cast<unsigned>(size);
    for (size_t i = 0; i < size; ++i) sum += data[i];
    return static_cast<uint8_t>(0x100 - (sum & 0xFF));
}

std::vector<uint8_t> Frame(uint8_t id, const std::vector<uint8_t>& data, bool corruptChecksum) {
    const size_t size = data.size() < 255 ? data.size() : 255;
    std::vector<uint8_t> f = {kDle, id};
    auto stuffed = [&f](uint8_t b) {
        f.push_back(b);
        if (b == kDle) f.push_back(kDle);
    };
    stuffed(static_cast<uint8_t>(size));
    for (size_t i = 0; i < size; ++i) stuffed(data[i]);
    stuffed(static_cast<uint8_t>(Checksum(id, data) + (corruptChecksum ? 1 : 0)));
    f.push_back(kDle);
    f.push_back(kEtx);
    return f;
}

}  // namespace tiswire
