// The sorted identifier list, its index by first and second character, and
// the searches over them: prefix search and the character spin.
#include <cstring>

#include "core/files.h"
#include "core/numeric.h"
#include "core/syslog.h"
#include "mapdata/mapdb.h"

MAP_IDENT G_mapIdentList[kIdentMax];
int32_t G_mapIdentIndex[36][74];
const char kMapIdentAlphabet[37] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

void MapIdentReset() {
    std::memset(G_mapIdentList, 0, sizeof G_mapIdentList);
    std::memset(G_mapIdentIndex, 0xFF, sizeof G_mapIdentIndex);
}

int32_t MapIdentKind(uint8_t kindByte) {
    if (G_mapHeader.version == 16) {
        if (kindByte & 0x10) return 3;
        if (kindByte & 0x20) return 2;
        return 1;
    }
    return kindByte;
}

int32_t MapIdentRowIndex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return -1;
}

int32_t MapIdentCharIndex(char c) {
    const int32_t r = MapIdentRowIndex(c);
    return r < 0 ? 0 : r;
}

void MapCopyIdent(char dest[9], const char* source) {
    int i = 0;
    if (source != nullptr)
        for (; i < 8 && source[i] >= '0' && source[i] <= 'Z'; ++i) dest[i] = source[i];
    dest[i] = '\0';
}

void MapBuildIdentIndex() {
    std::memset(G_mapIdentIndex, 0xFF, sizeof G_mapIdentIndex);
    const int32_t count = static_cast<int32_t>(G_mapHeader.identCount <= kIdentMax ? G_mapHeader.identCount : 0);
    if (count > 0 && !MapSeekRead(kSlotMap, G_mapHeader.identList, static_cast<uint32_t>(count) * sizeof(MAP_IDENT),
                                  G_mapIdentList))
        return;  // the list reads as zeros: every identifier empty, no row
    // Rows by first character.
    char prev = '\0';
    int32_t row = -1;
    for (int32_t i = 0; i < count; ++i) {
        const char c = G_mapIdentList[i].ident[0];
        const int32_t r = MapIdentRowIndex(c);
        if (c != prev && r >= 0) {
            if (row >= 0 && G_mapIdentIndex[row][0] != -1) G_mapIdentIndex[row][1] = i;
            G_mapIdentIndex[r][0] = i;
            row = r;
        }
        prev = c;
    }
    if (row >= 0 && G_mapIdentIndex[row][0] != -1) G_mapIdentIndex[row][1] = count;
    // Sub-ranges by second character.
    int32_t openRow = -1, openSub = -1;
    for (int32_t r = 0; r < 36; ++r) {
        int32_t* x = G_mapIdentIndex[r];
        if (x[0] == -1 || x[1] == -1) {
            x[0] = x[1] = -1;
            continue;
        }
        if (openRow >= 0 && openSub >= 0) G_mapIdentIndex[openRow][38 + openSub] = x[0];
        openRow = r;
        openSub = -1;
        char prev2 = '\0';
        for (int32_t i = x[0]; i < x[1]; ++i) {
            const char c = G_mapIdentList[i].ident[1];
            const int32_t s = MapIdentRowIndex(c);
            if (c != prev2 && s >= 0) {
                if (openSub >= 0) x[38 + openSub] = i;
                x[2 + s] = i;
                openSub = s;
            }
            prev2 = c;
        }
    }
    if (openRow >= 0 && openSub >= 0) G_mapIdentIndex[openRow][38 + openSub] = count;
}

namespace {
// Compares the first n characters of text with an entry's identifier, which
// ends at its 8-byte field (the kind byte is not part of it).
int CompareIdent(const char* text, int n, const MAP_IDENT& e) {
    for (int i = 0; i < n; ++i) {
        const unsigned char t = static_cast<unsigned char>(text[i]);
        const unsigned char c = i < 8 ? static_cast<unsigned char>(e.ident[i]) : 0;
        if (t != c) return t < c ? -1 : 1;
        if (t == 0) return 0;
    }
    return 0;
}

int32_t IdentCount() {
    return static_cast<int32_t>(G_mapHeader.identCount <= kIdentMax ? G_mapHeader.identCount : 0);
}
}  // namespace

int32_t MapFindIdent(const char* text) {
    if (text == nullptr || G_mapFileState != 0) return -1;
    const char c0 = text[0];
    if (!((c0 >= '0' && c0 <= '9') || (c0 >= 'A' && c0 <= 'Z') || (c0 >= 'a' && c0 <= 'z'))) return -1;
    const int n = static_cast<int>(strnlen(text, 10));
    const int32_t count = IdentCount();
    int32_t lo = -1, hi = count;
    while (hi - lo > 1) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (CompareIdent(text, n, G_mapIdentList[mid]) > 0) lo = mid;
        else hi = mid;
    }
    if (hi >= 0 && hi < count && CompareIdent(text, n, G_mapIdentList[hi]) == 0) return hi;
    return -1;
}

int32_t MapIdentNextChar(const char* text, int32_t position, int32_t step) {
    if (text == nullptr || position < 0 || position > 4 || G_mapFileState != 0) return -1;
    // The text up to its end, NUL beyond it.
    char t[6] = {};
    for (int i = 0; i < 5 && text[i] != '\0'; ++i) t[i] = text[i];
    int32_t a = MapIdentCharIndex(t[0]);
    int32_t b = MapIdentCharIndex(t[1]);
    if (position == 0) {
        for (int k = 0; k < 36; ++k) {
            a = WrapIndex(a, 36, step);
            if (G_mapIdentIndex[a][0] != -1) return G_mapIdentIndex[a][0];
        }
        return -1;
    }
    if (position == 1) {
        for (int k = 0; k < 36; ++k) {
            b = WrapIndex(b, 36, step);
            if (G_mapIdentIndex[a][2 + b] != -1) return G_mapIdentIndex[a][2 + b];
        }
        return -1;
    }
    const int32_t begin = G_mapIdentIndex[a][2 + b], end = G_mapIdentIndex[a][38 + b];
    const int32_t count = IdentCount();
    if (begin == -1 || end == -1 || begin >= end || end > count) {
        SysLog("DEBUG: beg:%d end:%d error\n", static_cast<int>(begin), static_cast<int>(end));
        return -1;
    }
    int32_t c = MapIdentCharIndex(t[position]);
    const int n = position + 1;
    for (int k = 0; k < 36; ++k) {
        c = WrapIndex(c, 36, step);
        char cand[6] = {};
        std::memcpy(cand, t, static_cast<size_t>(position));
        cand[position] = kMapIdentAlphabet[c];
        if (CompareIdent(cand, n, G_mapIdentList[begin]) < 0 || CompareIdent(cand, n, G_mapIdentList[end - 1]) > 0)
            continue;
        for (int32_t i = begin; i < end; ++i)
            if (CompareIdent(cand, n, G_mapIdentList[i]) == 0) return i;
    }
    return -1;
}
