/*
 * Classifies ASCII characters by fixed ranges and converts between hex text and numbers, without
 * tables set up beforehand or any locale.
 */
#include "core/chars.h"

#include <atomic>

int IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
int IsHexDigit(uint8_t c) { return IsDigit(c) || (c >= 'A' && c <= 'F'); }
int IsLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
int IsAlphaNum(uint8_t c) { return IsLetter(c) || IsDigit(c); }
int IsPrintable(uint8_t c) { return c >= 32 && c <= 126; }

char NibbleToHexChar(uint32_t value) { return "0123456789ABCDEF"[value & 0x0F]; }

uint8_t HexCharToNibble(uint8_t c) {
    // One value shared by all callers and threads, so a bad character may repeat another caller's
    // digit.
    static std::atomic<uint8_t> last{0};
    uint8_t v;
    if (c >= '0' && c <= '9') v = static_cast<uint8_t>(c - '0');
    else if (c >= 'A' && c <= 'F') v = static_cast<uint8_t>(c - 'A' + 10);
    else if (c >= 'a' && c <= 'f') v = static_cast<uint8_t>(c - 'a' + 10);
    else return last.load(std::memory_order_relaxed);
    last.store(v, std::memory_order_relaxed);
    return v;
}

uint32_t ParseHex(const char* text, int count) {
    if (count <= 0) return 0;
    if (count > 8) count = 8;
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        uint8_t c = static_cast<uint8_t>(text[i]);
        uint32_t d = 0;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10u;
        // A non-digit still takes up a place: "1G3" with count 3 gives 0x103.
        value = (value << 4) + d;
    }
    return value;
}

int BytesToHex(const uint8_t* bytes, int count, char* out, size_t outSize) {
    if (outSize == 0) return 0;
    size_t w = 0;
    // Room for two digits and the terminator: outSize 6 takes two bytes, stops at w = 4 and
    // returns 5.
    for (int i = 0; i < count && w + 3 <= outSize; ++i) {
        out[w++] = NibbleToHexChar(bytes[i] >> 4);
        out[w++] = NibbleToHexChar(bytes[i]);
    }
    out[w] = '\0';
    return static_cast<int>(w) + 1;
}
