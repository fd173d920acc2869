// The DLE frame of the TIS link, built: stuffing and checksum. Free of the
// port layer, so that the traffic generator builds its frames with it too.
#include "weather/tis.h"

int32_t TIS_BuildFrame(uint8_t id, const uint8_t* data, int32_t size, uint8_t* out, int32_t room) {
    if (out == nullptr || size < 0 || size > 255 || (size > 0 && data == nullptr) || room < 2 * (size + 3) + 4)
        return 0;
    int32_t n = 0;
    uint8_t sum = static_cast<uint8_t>(id + size);
    out[n++] = kTisDle;
    out[n++] = id;
    auto put = [&](uint8_t b) {
        out[n++] = b;
        if (b == kTisDle) out[n++] = kTisDle;
    };
    put(static_cast<uint8_t>(size));
    for (int32_t i = 0; i < size; ++i) {
        sum = static_cast<uint8_t>(sum + data[i]);
        put(data[i]);
    }
    put(static_cast<uint8_t>(-sum));
    out[n++] = kTisDle;
    out[n++] = kTisEtx;
    return n;
}

