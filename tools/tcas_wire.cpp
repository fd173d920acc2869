#include "tools/tcas_wire.h"

#include <cstdio>

namespace tcaswire {

namespace {

// (w bit, h bit) of every bit of the word.
struct BitPlace {
    uint8_t w, h;
};
constexpr BitPlace kPlaces[32] = {
    {0, 31}, {1, 30}, {2, 29}, {3, 28}, {4, 27}, {5, 26}, {6, 25}, {7, 24},         // label, reversed
    {8, 19}, {9, 20}, {10, 21}, {11, 22}, {12, 23},                                 // w 8..12
    {13, 8}, {14, 9}, {15, 10}, {16, 11}, {17, 12}, {18, 13}, {19, 14}, {20, 15},   // w 13..20
    {21, 0}, {22, 1}, {23, 2}, {24, 3}, {25, 4}, {26, 5}, {27, 6}, {28, 7},         // w 21..28
    {29, 17}, {30, 18}, {31, 16},                                                   // SSM, parity
};

}  // namespace

uint32_t HexFromWord(uint32_t w) {
    uint32_t h = 0;
    for (const BitPlace& p : kPlaces)
        if (w >> p.w & 1) h |= 1u << p.h;
    return h;
}

uint32_t WordFromHex(uint32_t h) {
    uint32_t w = 0;
    for (const BitPlace& p : kPlaces)
        if (h >> p.h & 1) w |= 1u << p.w;
    return w;
}

std::string Line(uint32_t w, bool corrupt) {
    char text[16];
    snprintf(text, sizeof text, corrupt ? "%08x\r\n" : "%08X\r\n", HexFromWord(w));
    if (corrupt) text[0] = 'g';
    return text;
}

}  // namespace tcaswire
