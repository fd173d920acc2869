// The serial autopilot's sentences (device kind 31), as the display reads and
// writes them. Header only, on the C++ library alone. The autopilot emulator
// in tools/ keeps its own sentences, written apart from these.
//
//   from the autopilot:  $PTFSA,<mode>,<trim>,<f3>,<f4>,<f5>,<f6>*HH CR LF
//                        mode '0' disengaged, '1' or '2' engaged; trim "UP",
//                        "DN" or anything else (none); fields 3..6 unused
//   to the autopilot:    $PTFSB,<c>*HH CR LF   c '1' engage, '0' disengage
//
// HH is the NMEA XOR of the characters between '$' and '*', two upper-case
// hexadecimal digits. A sentence is split at commas into at most seven stored
// fields (the name and six) of at most 19 characters; characters of later
// fields are skipped, and the number of commas is the field count.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace trutrak {

constexpr int kMaxFields = 7;   // the name and six
constexpr int kFieldSize = 20;  // 19 characters and the NUL
constexpr int kStatusFieldCount = 6;

// The checksum of body, the characters between '$' and '*'.
constexpr uint8_t Checksum(const char* body, size_t length) {
    uint8_t sum = 0;
    for (size_t i = 0; i < length; ++i) sum = static_cast<uint8_t>(sum ^ static_cast<uint8_t>(body[i]));
    return sum;
}

// Where a sentence ends: the first NUL, CR or LF, at most length.
inline size_t TextEnd(const char* s, size_t length) {
    size_t n = 0;
    while (n < length && s[n] != '\0' && s[n] != '\r' && s[n] != '\n') ++n;
    return n;
}

enum class ChecksumState { kGood, kMissing, kWrong };

// The sentence's checksum against its two digits after '*'.
inline ChecksumState CheckSentence(const char* s, size_t length) {
    const size_t n = TextEnd(s, length);
    if (n < 1 || s[0] != '$') return ChecksumState::kMissing;
    const void* star = std::memchr(s, '*', n);
    if (star == nullptr) return ChecksumState::kMissing;
    const size_t at = static_cast<size_t>(static_cast<const char*>(star) - s);
    if (at + 3 != n) return ChecksumState::kMissing;  // exactly two digits, then the end
    auto nibble = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    const int hi = nibble(s[at + 1]), lo = nibble(s[at + 2]);
    if (hi < 0 || lo < 0) return ChecksumState::kMissing;
    return (hi << 4 | lo) == Checksum(s + 1, at - 1) ? ChecksumState::kGood : ChecksumState::kWrong;
}

struct Fields {
    char text[kMaxFields][kFieldSize];
    int count;     // commas seen before '*' or the end
    bool tooLong;  // a stored field had more than 19 characters (its excess dropped)
};

// Splits a sentence that starts with '$': field 0 after the '$', each comma
// starts the next; the scan stops at '*' or the end. Nothing is written past
// the seven fields.
inline void Split(const char* s, size_t length, Fields* f) {
    std::memset(f, 0, sizeof *f);
    const size_t n = TextEnd(s, length);
    int field = 0, used = 0;
    for (size_t i = 1; i < n && s[i] != '*'; ++i) {
        if (s[i] == ',') {
            ++f->count;
            ++field;
            used = 0;
            continue;
        }
        if (field >= kMaxFields) continue;
        if (used >= kFieldSize - 1) {
            f->tooLong = true;
            continue;
        }
        f->text[field][used++] = s[i];
    }
}

// "$<body>*HH\r\n" into out; the sentence's length, or 0 when it does not fit.
inline int Build(char* out, size_t size, const char* body) {
    const size_t b = std::strlen(body);
    if (b + 7 > size) return 0;  // '$', the body, '*', two digits, CR LF and the NUL
    const int n = std::snprintf(out, size, "$%s*%02X\r\n", body, static_cast<unsigned>(Checksum(body, b)));
    return n > 0 && static_cast<size_t>(n) < size ? n : 0;
}

}  // namespace trutrak
