// The Intel HEX checker: every line a whole record with a matching checksum,
// a known type and the length its type asks for; an end record last; the text
// no larger than kIntelHexMaxFile.
#include "devices/intel_hex.h"

namespace {

int HexValue(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool Fail(INTEL_HEX_CHECK* c, const char* why) {
    if (c->badLine == 0) {
        c->badLine = c->line;
        c->why = why;
    }
    return false;
}

// The record of the current line is complete.
bool EndRecord(INTEL_HEX_CHECK* c) {
    if (c->digits == 0) return Fail(c, "no digits");
    if (c->digits % 2 != 0) return Fail(c, "odd number of digits");
    const int32_t n = c->digits / 2;
    if (n < 5) return Fail(c, "record too short");
    if (c->rec[0] + 5 != n) return Fail(c, "data count disagrees with the record's length");
    uint8_t sum = 0;
    for (int32_t i = 0; i < n; ++i) sum = static_cast<uint8_t>(sum + c->rec[i]);
    if (sum != 0) return Fail(c, "checksum error");
    // The data count each type asks for (-1: any).
    static constexpr int kCount[] = {-1, 0, 2, 4, 2, 4};
    const uint8_t type = c->rec[3];
    if (type > 5) return Fail(c, "unknown record type");
    if (kCount[type] >= 0 && c->rec[0] != kCount[type]) return Fail(c, "wrong data count for the record type");
    if (type == 0) ++c->dataRecords;
    c->state = type == 1 ? 3 : 0;
    c->digits = 0;
    return true;
}

}  // namespace

void IntelHexBegin(INTEL_HEX_CHECK* c) {
    *c = INTEL_HEX_CHECK{};
    c->line = 1;
    c->why = "";
}

bool IntelHexFeed(INTEL_HEX_CHECK* c, const uint8_t* data, size_t n) {
    if (c->badLine != 0) return false;
    if (data == nullptr) return n == 0;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t b = data[i];
        if (++c->size > kIntelHexMaxFile) return Fail(c, "file too large");
        switch (c->state) {
            case 0:
                if (b != ':') return Fail(c, "not a record");
                c->state = 1;
                break;
            case 1:
                if (b == '\r' || b == '\n') {
                    if (!EndRecord(c)) return false;
                    // After the end record only its line end may follow.
                    if (b == '\r') c->state = c->state == 3 ? 4 : 2;
                    else if (c->state == 3) c->state = 5;
                    else ++c->line;
                    break;
                }
                {
                    const int v = HexValue(b);
                    if (v < 0) return Fail(c, "not a hexadecimal digit");
                    if (c->digits >= 2 * kIntelHexRecordMax) return Fail(c, "record too long");
                    uint8_t& r = c->rec[c->digits / 2];
                    r = static_cast<uint8_t>(c->digits % 2 == 0 ? v << 4 : r | v);
                    ++c->digits;
                }
                break;
            case 2:  // CR seen: LF must follow
            case 4:
                if (b != '\n') return Fail(c, "CR without LF");
                c->state = c->state == 4 ? 5 : 0;
                if (c->state == 0) ++c->line;
                break;
            default:  // 5: the end record and its line end are behind
                ++c->line;
                return Fail(c, "data after the end record");
        }
    }
    return true;
}

bool IntelHexFinish(INTEL_HEX_CHECK* c) {
    if (c->badLine != 0) return false;
    if (c->state == 1 && !EndRecord(c)) return false;  // a last line without its line end
    if (c->state == 2) return Fail(c, "CR without LF");
    if (c->state == 4) return Fail(c, "CR without LF");
    if (c->state != 3 && c->state != 5) return Fail(c, "no end record");
    if (c->dataRecords == 0) return Fail(c, "no data records");
    return true;
}

bool IntelHexCheck(const uint8_t* data, size_t n, INTEL_HEX_CHECK* c) {
    IntelHexBegin(c);
    return IntelHexFeed(c, data, n) && IntelHexFinish(c);
}
