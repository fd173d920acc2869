// ARINC 429 words of the TCAS link: the line value rearranged into ARINC bit
// order and back, the label helpers and the field extraction. Free of the port
// layer, so that the traffic generator builds its lines with it too.
#include <cmath>

#include "weather/tcas.h"

namespace {
uint32_t Bit(uint32_t v, int n) { return (v >> n) & 1u; }
int32_t Round(double v) { return static_cast<int32_t>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }
}  // namespace

uint8_t TCAS_ReverseByte(uint8_t b) {
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i) r = static_cast<uint8_t>(r | ((b >> i) & 1) << (7 - i));
    return r;
}

uint8_t TCAS_LabelByte(int32_t octalDigits) {
    const int32_t d = octalDigits < 0 ? -octalDigits : octalDigits;
    return static_cast<uint8_t>((d / 100 % 10) * 64 + (d / 10 % 10) * 8 + d % 10);
}

uint32_t TCAS_WordFromHex(uint32_t h) {
    uint32_t w = TCAS_ReverseByte(static_cast<uint8_t>(h >> 24));
    w |= ((h >> 19) & 0x1Fu) << 8;
    w |= ((h >> 8) & 0xFFu) << 13;
    w |= (h & 0xFFu) << 21;
    w |= Bit(h, 17) << 29 | Bit(h, 18) << 30 | Bit(h, 16) << 31;
    return w;
}

uint32_t TCAS_HexFromWord(uint32_t w) {
    uint32_t h = static_cast<uint32_t>(TCAS_ReverseByte(static_cast<uint8_t>(w))) << 24;
    h |= ((w >> 8) & 0x1Fu) << 19;
    h |= ((w >> 13) & 0xFFu) << 8;
    h |= (w >> 21) & 0xFFu;
    h |= Bit(w, 29) << 17 | Bit(w, 30) << 18 | Bit(w, 31) << 16;
    return h;
}

int32_t TCAS_SignedField(uint32_t w, int n, double fullScale) {
    const int32_t raw = static_cast<int32_t>((w >> (28 - n)) & ((1u << n) - 1));
    const int32_t value = Bit(w, 28) != 0 ? raw - (1 << n) : raw;
    return Round(value / static_cast<double>((1 << n) - 1) * fullScale);
}

int32_t TCAS_UnsignedField(uint32_t w, int n, double fullScale) {
    const uint32_t raw = (w >> (29 - n)) & ((1u << n) - 1);
    return Round(raw / static_cast<double>((1u << n) - 1) * fullScale);
}

