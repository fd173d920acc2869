// The VP-X firmware file: Intel HEX records read into a flash image. The
// whole file is checked before the controller is touched: a record the boot
// loader could not place, a file without data or a broken line fails the
// file with a log line naming the line and the reason.
//
// Record: ':' count(2) address(4) type(2) data(2 x count) checksum(2), hex
// digits; count + address bytes + type + data + checksum = 0 modulo 256.
#include <cstdio>
#include <cstring>

#include "core/files.h"
#include "core/syslog.h"
#include "vpx/vpx_link.h"

namespace {

constexpr int kLineMax = 256;          // bytes of a line the reader takes
constexpr int kRecordMinChars = 11;    // ':' and the ten digits around no data

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The byte of two hex digits at p, or -1.
int HexByte(const char* p) {
    const int hi = HexDigit(p[0]), lo = HexDigit(p[1]);
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

bool IsLineSpace(char c) { return c == '\r' || c == '\n' || c == ' ' || c == '\t'; }

// Why the last VPX_ParseHexRecord refused its line.
const char* g_parseReason = "";

int Refuse(const char* reason) {
    g_parseReason = reason;
    return 0;
}

// The lines of the file open in the read slot, read in blocks: a line per
// read would cost three system calls a line, and an image is 8000 lines.
class BlockLines {
public:
    // The next line through its '\n' (or size - 1 bytes of a longer one, the
    // rest following as the next line), terminated; its length, 0 at the end.
    int Next(char* line, int size) {
        int n = 0;
        while (n < size - 1) {
            if (pos_ == len_) {
                if (end_) break;
                len_ = FileRead(kSlotRead, buf_, sizeof buf_);
                pos_ = 0;
                if (len_ <= 0) {
                    len_ = 0;
                    end_ = true;
                    break;
                }
            }
            const char c = buf_[pos_++];
            line[n++] = c;
            if (c == '\n') break;
        }
        line[n] = '\0';
        return n;
    }

private:
    char buf_[16384];
    int len_ = 0, pos_ = 0;
    bool end_ = false;
};

int FailLine(int32_t line, const char* reason) {
    SysLog("ERROR: VPX hex file line %d: %s\n", static_cast<int>(line), reason);
    return 0;
}

}  // namespace

int VPX_ParseHexRecord(VPX_HEX_RECORD* record, const char* text, int32_t length) {
    if (record == nullptr || text == nullptr || length <= 10) return Refuse("line too short");
    const void* colon = std::memchr(text, ':', static_cast<size_t>(length));
    if (colon == nullptr) return Refuse("no record mark ':'");
    // Measured from the ':', not from the line's start.
    const char* r = static_cast<const char*>(colon);
    const int32_t avail = length - static_cast<int32_t>(r - text);
    if (avail < kRecordMinChars) return Refuse("record too short");
    const int count = HexByte(r + 1), addrHi = HexByte(r + 3), addrLo = HexByte(r + 5), type = HexByte(r + 7);
    if (count < 0 || addrHi < 0 || addrLo < 0 || type < 0) return Refuse("not a hex digit");
    if (avail < 2 * count + kRecordMinChars) return Refuse("record shorter than its byte count");
    unsigned sum = static_cast<unsigned>(count + addrHi + addrLo + type);
    for (int i = 0; i < count; ++i) {
        const int b = HexByte(r + 9 + 2 * i);
        if (b < 0) return Refuse("not a hex digit");
        record->data[i] = static_cast<uint8_t>(b);
        sum += static_cast<unsigned>(b);
    }
    const int check = HexByte(r + 9 + 2 * count);
    if (check < 0) return Refuse("not a hex digit");
    for (int32_t i = 2 * count + kRecordMinChars; i < avail; ++i)
        if (!IsLineSpace(r[i])) return Refuse("characters after the checksum");
    if (((sum + static_cast<unsigned>(check)) & 0xFF) != 0) return Refuse("checksum wrong");
    record->count = count;
    record->address = addrHi * 256 + addrLo;
    record->type = type;
    return 1;
}

int VPX_LoadHexFile(const char* path, VPX_IMAGE* image) {
    if (image == nullptr) return 0;
    std::memset(image, 0, sizeof *image);
    image->chunk = kVpxWriteChunk;
    image->minAddr = kVpxImageSize;
    if (path == nullptr || !FileOpen(path, kSlotRead, kFileRead, nullptr)) return 0;
    char line[kLineMax + 1];
    VPX_HEX_RECORD rec{};
    int64_t base = 0;
    int result = 0;
    int32_t lineNo = 0;
    bool haveData = false;
    BlockLines lines;
    for (;;) {
        const int n = lines.Next(line, sizeof line);
        ++lineNo;
        if (n <= 0) {
            result = FailLine(lineNo, "end of file without an end record");
            break;
        }
        if (n == kLineMax && line[n - 1] != '\n') {
            result = FailLine(lineNo, "line longer than 256 characters");
            break;
        }
        if (!VPX_ParseHexRecord(&rec, line, n)) {
            result = FailLine(lineNo, g_parseReason);
            break;
        }
        if (rec.type == 0) {
            const int64_t start = base + rec.address, end = start + rec.count;  // one past the last byte
            if (end > kVpxWordReach) {
                result = FailLine(lineNo, "data at or above 128 KB, beyond the boot loader's word address");
                break;
            }
            if (rec.count == 0) continue;
            std::memcpy(image->data + start, rec.data, static_cast<size_t>(rec.count));
            if (start < image->minAddr) image->minAddr = static_cast<int32_t>(start);
            if (end - 1 > image->maxAddr) image->maxAddr = static_cast<int32_t>(end - 1);
            haveData = true;
        } else if (rec.type == 1) {
            result = haveData ? 1 : FailLine(lineNo, "no data before the end record");
            break;
        } else if (rec.type == 2 || rec.type == 4) {
            if (rec.count != 2) {
                result = FailLine(lineNo, "address record without two bytes");
                break;
            }
            const int64_t v = rec.data[0] * 256 + rec.data[1];
            base = rec.type == 2 ? v * 16 : v * 65536;
        } else if (rec.type > 5) {
            SysLog("ERROR: VPX_LoadHexFile: Bad Hex Record\n");
            result = FailLine(lineNo, "unknown record type");
            break;
        }
    }
    FileClose(kSlotRead);
    if (result == 0) {
        image->minAddr = kVpxImageSize;
        image->maxAddr = 0;
    }
    return result;
}
