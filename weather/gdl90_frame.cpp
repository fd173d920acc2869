// GDL 90 framing alone: the CRC table and the byte stuffing. Free of the
// port layer, so that the traffic generator builds its frames with it too.
#include "weather/gdl90.h"

uint16_t G_gdl90CrcTable[256];

void GDL90_BuildCrcTable() {
    for (int i = 0; i < 256; ++i) {
        uint16_t crc = static_cast<uint16_t>(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1);
        G_gdl90CrcTable[i] = crc;
    }
}

uint16_t GDL90_Crc(const uint8_t* bytes, int32_t count) {
    if (G_gdl90CrcTable[1] == 0) GDL90_BuildCrcTable();
    uint16_t crc = 0;
    for (int32_t i = 0; i < count; ++i)
        crc = static_cast<uint16_t>(G_gdl90CrcTable[crc >> 8] ^ static_cast<uint16_t>(crc << 8) ^ bytes[i]);
    return crc;
}

int GDL90_Unstuff(uint8_t* buffer, int32_t length) {
    int32_t out = 0;
    for (int32_t i = 0; i < length; ++i) {
        if (buffer[i] == kGdl90Escape) {
            if (i + 1 >= length) return 0;  // an escape with nothing after it
            buffer[out++] = static_cast<uint8_t>(buffer[++i] ^ 0x20);
        } else {
            buffer[out++] = buffer[i];
        }
    }
    return out;
}

int GDL90_Stuff(const uint8_t* source, int32_t count, uint8_t* destination, int32_t capacity) {
    int32_t out = 0;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t b = source[i];
        if (b == kGdl90Escape || b == kGdl90Flag) {
            if (capacity - out < 2) break;
            destination[out++] = kGdl90Escape;
            destination[out++] = static_cast<uint8_t>(b ^ 0x20);
        } else {
            if (capacity - out < 1) break;
            destination[out++] = b;
        }
    }
    return out;
}

