// The names of the navaid types (by type bit 0..5) and of the intersection
// types (by type bit 0..13), shared by the FIND and information pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// "VOR", "DME", "TACAN", "FAN MARKER", "NDB", "OTHER"; "" for another bit.
inline const char* MapNavTypeName(int bit) {
    static const char* const kNames[6] = {"VOR", "DME", "TACAN", "FAN MARKER", "NDB", "OTHER"};
    return bit >= 0 && bit < 6 ? kNames[bit] : "";
}

// "INITIAL APPROACH FIX" ... "PROFILE DESCENT"; "" for another bit. The type
// byte holds eight bits, so the first eight names are the ones that occur.
inline const char* MapFixTypeName(int bit) {
    static const char* const kNames[14] = {
        "INITIAL APPROACH FIX", "AREA",      "CONTROLLER",       "SPECIAL IAP",         "STAR",
        "STD INSTRUMENT DEP",   "RNAV LOW",  "ENROUTE LOW",      "IFR GOM VERTICAL FLT", "SECTIONAL",
        "VFR TERMINAL AREA",    "VFR FLYWAY PLANNING", "PRIVATE IAP", "PROFILE DESCENT"};
    return bit >= 0 && bit < 14 ? kNames[bit] : "";
}

// "VOR-DME" and the like: the names of the set bits among type bits
// 0..bitCount-1, joined by '-', cut to the text's size.
inline void MapNavTypeText(uint32_t bits, int bitCount, char* out, size_t size) {
    if (out == nullptr || size == 0) return;
    out[0] = '\0';
    for (int b = 0; b < bitCount && b < 32; ++b) {
        if ((bits & (1u << b)) == 0) continue;
        if (out[0] != '\0') std::strncat(out, "-", size - std::strlen(out) - 1);
        std::strncat(out, MapNavTypeName(b), size - std::strlen(out) - 1);
    }
}
