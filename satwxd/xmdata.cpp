// The data channel of satwxd: reassembly, message check, product processors
// and the product files (see xmdata.h for the message layout).
#include "satwxd/xmdata.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>

#include "core/files.h"
#include "core/pack.h"
#include "core/syslog.h"
#include "platform/paths.h"
#include "satwxd/ppmd.h"
#include "satwxd/server_status.h"
#include "weather/grib.h"
#include "weather/wxproduct.h"

namespace {

// Turns the receiver's byte stream into product files. XM_CbmReassemble undoes the escapes and
// collects a message until the next start marker, XM_WdpCheck tests its length and CRC, and
// XM_DispatchProduct picks a processor by the first product byte. The processors decode into
// static buffers, put the original header in front and end in XM_WriteProductFile, which records
// the new file in G_xmStatus for the status broadcast. Since those buffers are shared, products
// must be handled one at a time. XM_FindNewestFiles rebuilds the same status entries from the
// files on disk.
constexpr const char* kServerDir = "/home/root/wx/xm/srv/";
constexpr int kLogLimit = 5;
// The two intermediate stages of run-length coded lightning never need more.
constexpr uint32_t kLightningStageMax = 8u << 20;

// The message being collected, with escapes already undone and the start marker at offset 0 once
// g_started is set. Bytes before the first marker also land here, but are discarded unchecked when
// it arrives.
uint8_t g_message[kXmMessageBufferSize];
uint32_t g_fill = 0;
bool g_started = false;
// The file slot, 0 to 2, that the next write of each product uses.
uint8_t g_rotation[kWxProductCount];

// Here the text, NEXRAD, lightning and winds processors assemble a file's contents: the product's
// header, then the decoded data. Each one overwrites what the last one left.
uint8_t g_work[kXmWorkBufferSize];
// Not cleared between products, so XM_LightningProduct has to track how many cells are its own.
uint8_t g_cells[kXmLightningGridCells];
uint8_t g_winds[kXmWindsBufferSize];
uint8_t g_windsGrid[kWxWindsGridSize];
GRIB_RECORD g_gribU, g_gribV;

// One counter per product: its size, decoding and other messages are logged
// the first 5 times together.
enum ProductLog { kLogNexrad, kLogMetar, kLogTaf, kLogTfr, kLogLightning, kLogWinds, kLogCount };
// XM_DataChannelReset sets these back to 0, which allows five more messages per product.
int g_logCount[kLogCount];

void LogLimited(ProductLog which, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void LogLimited(ProductLog which, const char* fmt, ...) {
    if (g_logCount[which] >= kLogLimit) return;
    ++g_logCount[which];
    char text[256];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    SysLog("%s", text);
}

// Reading byte by byte works at odd offsets and on either host byte order: the bytes 34 12 (hex)
// give 0x1234.
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) {
    return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
void PutLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Builds the table for polynomial 0x1021, highest bit first. Entry 1 starts as 0x0100, moves up to
// 0x8000 in seven shifts, and the eighth drops that bit and leaves 0x1021. Bits pushed above bit
// 15 stay in the wider variable until the final cast removes them.
constexpr std::array<uint16_t, 256> MakeCrcTable() {
    std::array<uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i << 8;
        for (int b = 0; b < 8; ++b) crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
        t[i] = static_cast<uint16_t>(crc);
    }
    return t;
}
constexpr std::array<uint16_t, 256> kCrcTable = MakeCrcTable();

// The header and the compressed data it announces must lie within the
// product's bytes; the decoders are never handed bytes beyond the message.
bool HeaderFits(const uint8_t* product, uint32_t length, uint32_t headerLen, ProductLog log, const char* name) {
    // A negative header length has become a huge unsigned number by now, so the second test
    // refuses it as well.
    if (headerLen == 0 || length < headerLen) {
        LogLimited(log, "satwxd-WARNING - %s product of %u bytes shorter than its header\n", name, length);
        return false;
    }
    const uint32_t compressed = Le32(product + 2);
    // Added in 64 bits because the announced length can be any 32-bit value: 35 + 0xFFFFFFF0 would
    // wrap to 19 in 32 bits and pass.
    if (static_cast<uint64_t>(headerLen) + compressed > length) {
        LogLimited(log, "satwxd-WARNING - %s compressed length %u beyond the message (%u)\n", name, compressed,
                   length - headerLen);
        return false;
    }
    return true;
}

// The texts of one PPMd-coded product.
struct TextProduct {
    int index;
    ProductLog log;
    const char* name;
    const char* sizeWarning;  // one %d: the decompressed length
    const char* ppmdError;    // one %d: the result code
};

// Shared by METAR, TAF and TFR. The file gets the header unchanged, followed by the decompressed
// text, so the header's length fields still describe the product as received. Returns 1 when the
// file was written, otherwise 0.
int DecodeTextProduct(const TextProduct& p, const uint8_t* product, uint32_t length) {
    const uint32_t h = static_cast<uint32_t>(WX_ProductHeaderLen(product));
    if (!HeaderFits(product, length, h, p.log, p.name)) return 0;
    const uint32_t compressed = Le32(product + 2);
    const uint32_t decompressed = Le32(product + 6);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // Checked before the decoder runs, since header and text share g_work. The announced size is
    // also the room the decoder is given.
    if (static_cast<uint64_t>(h) + decompressed >= kXmWorkBufferSize) {
        LogLimited(p.log, p.sizeWarning, static_cast<int>(decompressed));
        return 0;
    }
    memcpy(g_work, product, h);
    // Carries the room available into the decoder and the bytes really made out of it; the file is
    // written with the latter.
    uint32_t outLen = decompressed;
    const int r = PPMd_uncompress(g_work + h, &outLen, product + h, compressed);
    if (r != 0) {
        LogLimited(p.log, p.ppmdError, r);
        return 0;
    }
#pragma GCC diagnostic pop
    return XM_WriteProductFile(g_work, h + outLen, p.index);
}

// Run-length expansion: a control byte with bit 7 set stands for
// (control & 0x7F) + 2 zero bytes, a control c below 0x80 for the c + 1 bytes
// after it. Returns the bytes made, at most limit.
uint32_t ExpandRuns(const uint8_t* in, uint32_t inLen, uint8_t* out, uint32_t limit) {
    uint32_t i = 0, o = 0;
    while (i < inLen && o < limit) {
        const uint8_t c = in[i++];
        if (c & 0x80) {
            uint32_t n = (c & 0x7Fu) + 2;
            // Both run kinds are cut to the room left, so a run crossing the limit fills the
            // output exactly and ends the loop.
            if (n > limit - o) n = limit - o;
            memset(out + o, 0, n);
            o += n;
        } else {
            uint32_t n = c + 1u;
            // A literal run that announces more bytes than remain copies those that are there.
            if (n > inLen - i) n = inLen - i;
            if (n > limit - o) n = limit - o;
            memcpy(out + o, in + i, n);
            i += n;
            o += n;
        }
    }
    return o;
}

// The 2-bit codes of the lightning grid, four per byte from the most
// significant pair. Returns the cells written, or -1 when the grid would
// pass kXmLightningMaxCells.
int64_t DecodeTwoBit(const uint8_t* in, uint32_t inLen, uint8_t* cells) {
    uint32_t n = 0;
    uint8_t v = 0;
    unsigned step = 1;
    uint32_t i = 0;
    unsigned pos = 0;  // pair within byte i: 0 = bits 7..6 ... 3 = bits 1..0
    auto emit = [&](uint8_t value) {
        // Refuses before storing, so the cell array is not overrun; the callers of emit turn this
        // into -1.
        if (n >= kXmLightningMaxCells) return false;
        cells[n++] = value;
        return true;
    };
    while (i < inLen) {
        const unsigned code = (in[i] >> (6 - 2 * pos)) & 3u;
        unsigned nextPos = pos + 1;
        uint32_t nextI = i;
        if (code == 0) {
            // A repeat leaves step as it is, so a raised step still applies to the next code 1 or
            // 2.
            if (!emit(v)) return -1;
        } else if (code == 1) {
            v = static_cast<uint8_t>(v + step);
            if (!emit(v)) return -1;
            step = 1;
        } else if (code == 2) {
            v = static_cast<uint8_t>(v - step);
            if (!emit(v)) return -1;
            step = 1;
        } else if (step < 3) {
            ++step;
        } else {
            // A 4-bit literal, where it sits depends on the code's place.
            uint8_t literal;
            if (pos == 0) {
                // The four bits after the first pair fill bits 5 to 2 of the same byte, so
                // decoding goes on at the last pair.
                literal = static_cast<uint8_t>((in[i] >> 2) & 0x0F);
                nextPos = 3;
            } else {
                // Input that ends inside a literal ends the decoding; the cells made so far are
                // still returned.
                if (i + 1 >= inLen) break;
                if (pos == 1)
                    literal = static_cast<uint8_t>(((in[i] & 0x03) << 2) | (in[i + 1] >> 6));
                else
                    literal = static_cast<uint8_t>(in[i + 1] >> 4);
                nextI = i + 1;
                nextPos = pos == 1 ? 1 : 2;
            }
            // A literal is stored without changing v, so later codes go on from the value before
            // it.
            if (!emit(literal)) return -1;
            step = 1;
        }
        if (nextPos > 3) {
            nextPos = 0;
            ++nextI;
        }
        i = nextI;
        pos = nextPos;
    }
    return n;
}

// The buffers come from malloc, which must be paired with free and not with the default delete.
struct FreeDeleter {
    void operator()(uint8_t* p) const { free(p); }
};
using HeapBytes = std::unique_ptr<uint8_t, FreeDeleter>;
// malloc(0) may return null, so at least one byte is requested and null can only mean a failed
// allocation.
HeapBytes HeapAlloc(uint32_t n) { return HeapBytes(static_cast<uint8_t*>(malloc(n > 0 ? n : 1))); }

bool ToInt32(float f, int32_t* out) {
    // Converting a float outside the int32 range is undefined behaviour in C++, so NaN, infinities
    // and values from 2^31 up are refused. -2^31 itself is representable and passes.
    if (!std::isfinite(f) || f >= 2147483648.0f || f < -2147483648.0f) return false;
    *out = static_cast<int32_t>(f);
    return true;
}

}  // namespace

// CRC-16 with start value 0xFFFF and a complemented result. The ASCII digits "123456789" give
// 0xD64E, a handy check after changes to the table; empty input gives 0.
uint16_t XM_WdpCrc(const uint8_t* data, size_t length) {
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < length; ++i)
        crc = static_cast<uint16_t>((crc << 8) ^ kCrcTable[((crc >> 8) ^ data[i]) & 0xFF]);
    return static_cast<uint16_t>(~crc);
}

// For the start of a new stream: the message being collected is dropped, so bytes from before and
// after the reset cannot join.
void XM_DataChannelReset() {
    g_fill = 0;
    g_started = false;
    memset(g_rotation, 0, sizeof g_rotation);
    memset(g_logCount, 0, sizeof g_logCount);
}

// A message has no end marker, so it is checked when the next start marker arrives and the latest
// one waits until then. A marker or escape must lie whole within the bytes of one call, as the
// lookahead stops at count.
void XM_CbmReassemble(const uint8_t* bytes, int count) {
    if (bytes == nullptr || count <= 0) return;
    const uint32_t n = static_cast<uint32_t>(count);
    if (g_fill + n >= kXmMessageBufferSize) {
        SysLog("WARNING: CBM Packet overflow detected sz:%d @ pos%d\n", count, static_cast<int>(g_fill));
        // The message collected so far can never be complete: it is dropped,
        // and the stream resynchronises at the next start marker.
        g_fill = 0;
        g_started = false;
        if (n >= kXmMessageBufferSize) return;
    }
    // Every packet byte stores at most one byte, so the buffer cannot overflow.
    for (uint32_t i = 0; i < n;) {
        const uint8_t b = bytes[i];
        if (b == 0xAB && i + 1 < n && bytes[i + 1] == 0xCD) {
            if (g_started)
                XM_WdpCheck(g_message, g_fill);
            else
                g_started = true;
            g_fill = 0;
            g_message[g_fill++] = 0xAB;
            g_message[g_fill++] = 0xCD;
            i += 2;
        } else if (b == 0xAB && i + 2 < n && bytes[i + 1] == 0xCC) {
            g_message[g_fill++] = 0xAB;
            g_message[g_fill++] = bytes[i + 2] == 0 ? 0xCC : 0xCD;
            i += 3;
        } else {
            g_message[g_fill++] = b;
            ++i;
        }
    }
}

// The length field counts up to the first check byte, so the message takes len + 1 bytes. With len
// = 20 in the short form, the CRC covers bytes 0 to 18, the check value is in bytes 19 and 20,
// highest byte first, and the product is the 15 bytes from 4 to 18.
void XM_WdpCheck(const uint8_t* message, uint32_t avail) {
    // Eight bytes cover both forms of the length field, so either can be read below.
    if (message == nullptr || avail < 8) return;
    uint32_t len = Le16(message + 2);
    if (len <= 7) {
        SysLog("INFO: WX Message smaller than minimum: %d\n", static_cast<int>(len));
        return;
    }
    uint32_t start = 4;
    // 0xFFFF in the 16-bit field says that the real length follows in 32 bits, which moves the
    // product's start from 4 to 8.
    if (len == 0xFFFF) {
        len = Le32(message + 4);
        start = 8;
    }
    // len must stay below avail because message[len], the second check byte, is read.
    if (len >= kXmMessageBufferSize || len >= avail || len == 0) {
        SysLog("INFO: WX Message size out-of-bounds: %d, avail:%d\n", static_cast<int>(len), static_cast<int>(avail));
        return;
    }
    // A 32-bit length can leave no product at all.
    if (len <= start) {
        SysLog("INFO: WX Message smaller than minimum: %d\n", static_cast<int>(len));
        return;
    }
    const uint16_t check = static_cast<uint16_t>(message[len - 1] << 8 | message[len]);
    if (XM_WdpCrc(message, len - 1) != check) {
        SysLog("WARNING: WDP Bad CRC\n");
        return;
    }
    XM_DispatchProduct(message + start, len - 1 - start);
}

void XM_DispatchProduct(const uint8_t* product, uint32_t length) {
    // The type and the coding decide the header's length.
    if (product == nullptr || length < 2) return;
    switch (product[0]) {
        case kWxTypeNexrad:
            XM_NexradProduct(product, length);
            // Noted whatever XM_NexradProduct returned: a product that could not be decoded or
            // written still counts as an arrival.
            XM_NoteNexradArrival();
            break;
        case kWxTypeMetar:
            XM_MetarProduct(product, length);
            break;
        case kWxTypeTaf:
            XM_TafProduct(product, length);
            break;
        case kWxTypeTfr:
            XM_TfrProduct(product, length);
            break;
        case kWxTypeLightning:
            XM_LightningProduct(product, length);
            break;
        case kWxTypeWinds:
            XM_WindsProduct(product, length);
            break;
        default:
            break;
    }
}

int XM_MetarProduct(const uint8_t* product, uint32_t length) {
    static const TextProduct kMetar{kWxMetar, kLogMetar, "METAR",
                                    "satwxd-WARNING - XMWX METARs to Big for buffer (%d) TAF\n",
                                    "satwxd-ERROR - PPMd_uncompress METAR returned %d\n"};
    return DecodeTextProduct(kMetar, product, length);
}

int XM_TafProduct(const uint8_t* product, uint32_t length) {
    static const TextProduct kTaf{kWxTaf, kLogTaf, "TAF", "satwxd-WARNING - TAFs to big for buffer (%d) TAF\n",
                                  "satwxd-ERROR - PPMd_uncompress TAF returned %d\n"};
    return DecodeTextProduct(kTaf, product, length);
}

int XM_TfrProduct(const uint8_t* product, uint32_t length) {
    static const TextProduct kTfr{kWxTfr, kLogTfr, "TFR", "satwxd-WARNING - XMWX TFRs to big for buffer (%d) TFR\n",
                                  "satwxd-ERROR - PPMd_uncompress TFR returned %d\n"};
    return DecodeTextProduct(kTfr, product, length);
}

int XM_NexradProduct(const uint8_t* product, uint32_t length) {
    const uint32_t h = static_cast<uint32_t>(WX_ProductHeaderLen(product));
    if (!HeaderFits(product, length, h, kLogNexrad, "NEXRAD")) return 0;
    const uint32_t compressed = Le32(product + 2);
    // The cast comes first so that the product is unsigned: 65535 x 65535 = 4294836225 fits in
    // uint32_t but would overflow an int.
    const uint32_t cells = static_cast<uint32_t>(Le16(product + 23)) * Le16(product + 25);
    if (static_cast<uint64_t>(h) + cells >= kXmWorkBufferSize) {
        LogLimited(kLogNexrad, "satwxd-WARNING - NEXRAD to big for buffer (%d) NEXRAD\n", static_cast<int>(cells));
        return 0;
    }
    memcpy(g_work, product, h);
    uint32_t outLen = cells;
    const int r = PPMd_uncompress(g_work + h, &outLen, product + h, compressed);
    if (r != 0) {
        LogLimited(kLogNexrad, "satwxd-ERROR - PPMd_uncompress NEXRAD returned %d\n", r);
        return 0;
    }
    // A size mismatch is logged but does not stop the file, which gets the number of bytes really
    // decoded.
    if (outLen != cells)
        LogLimited(kLogNexrad, "satwxd-WARNING: NEXRAD decompress Sz:%d != %d\n", static_cast<int>(outLen),
                   static_cast<int>(cells));
    return XM_WriteProductFile(g_work, h + outLen, kWxNexrad);
}

// Coding 1 is PPMd straight to cells. Coding 0 takes up to three stages: zlib, run-length
// expansion, 2-bit codes. Both leave cells in g_cells, from which the nonzero ones become a list
// of strike positions. The file contains that list, not the grid.
int XM_LightningProduct(const uint8_t* product, uint32_t length) {
    const uint32_t h = static_cast<uint32_t>(WX_ProductHeaderLen(product));
    if (!HeaderFits(product, length, h, kLogLightning, "Lightning")) return 0;
    const uint32_t compressed = Le32(product + 2);
    const uint32_t cols = Le16(product + 23);
    const uint32_t rows = Le16(product + 25);

    // The cells this product wrote, from the start of the grid; every other
    // cell counts as empty, whatever an earlier product left there.
    uint32_t written = 0;
    if (product[1] == 1) {
        if (cols > 2988 || rows > 1642) {
            LogLimited(kLogLightning, "satwxd-WARNING - WX Lightning to big for buffer\n");
            return 0;
        }
        uint32_t outLen = cols * rows;
        const int r = PPMd_uncompress(g_cells, &outLen, product + h, compressed);
        if (r != 0) {
            LogLimited(kLogLightning, "satwxd-ERROR - PPMd_uncompress Lightning returned %d\n", r);
            return 0;
        }
        written = outLen;
    } else if (product[1] == 0) {
        const uint32_t inflated = Le32(product + 29);
        const uint32_t expanded = Le32(product + 33);
        // Both sizes come from the message and set how much is allocated, so they are limited
        // before malloc sees them.
        if (inflated > kLightningStageMax || expanded > kLightningStageMax) {
            LogLimited(kLogLightning, "satwxd-WARNING - Lightning stages of %u and %u bytes refused\n", inflated,
                       expanded);
            return 0;
        }
        const uint8_t* runs = product + h;
        uint32_t runsLen = inflated;
        HeapBytes inflatedBuf;
        // A compressed length of exactly inflated + 8 means the runs are not zlib-coded, as with
        // 100 and 108, and they are read in place. They stay within the product because HeaderFits
        // has already accepted the larger length.
        if (static_cast<uint64_t>(inflated) + 8 != compressed) {
            inflatedBuf = HeapAlloc(inflated);
            if (!inflatedBuf) return 0;
            uLongf outLen = inflated;
            if (uncompress(inflatedBuf.get(), &outLen, product + h, compressed) != Z_OK) {
                LogLimited(kLogLightning, "satwxd-WARNING - Lightning inflate failed\n");
                return 0;
            }
            runs = inflatedBuf.get();
            runsLen = static_cast<uint32_t>(outLen);
        }
        HeapBytes expandedBuf = HeapAlloc(expanded);
        if (!expandedBuf) return 0;
        const uint32_t made = ExpandRuns(runs, runsLen, expandedBuf.get(), expanded);
        // Frees the first stage early; runs may point into it and must not be used from here on.
        inflatedBuf.reset();
        // Decodes the bytes really made, not the announced size, since the rest of the buffer is
        // uninitialised.
        const int64_t cells = DecodeTwoBit(expandedBuf.get(), made, g_cells);
        if (cells < 0) {
            LogLimited(kLogLightning, "satwxd-WARNING - Lightning max size exceeded\n");
            return 0;
        }
        written = static_cast<uint32_t>(cells);
    } else {
        return 0;
    }

    // Grid geometry (2^-18 degree).
    const double cellHeight = Le16(product + 27) * 8.983060104577193e-6;
    // Columns get wider in degrees as the cosine shrinks: at latitude 60 the cosine is 0.5 and a
    // cell spans twice as many degrees of longitude as of latitude.
    const double cellWidth =
        cellHeight / std::cos(static_cast<int32_t>(Le32(product + 19)) * std::numbers::pi / 180.0 * 1e-6);
    // Converts millionths of a degree to 2^-18 degree: 40000000, or 40 degrees, becomes 40 x
    // 262144 = 10485760.
    const float centreLat = static_cast<float>(static_cast<int32_t>(Le32(product + 7)) * 0.262144);
    const float centreLon = static_cast<float>(static_cast<int32_t>(Le32(product + 11)) * 0.262144);
    const float latStep = static_cast<float>(262144.0 * cellHeight);
    const float lonStep = static_cast<float>(262144.0 * cellWidth);

    uint8_t* record = g_work + h;
    memcpy(g_work, product, h);
    // g_work still holds an earlier product, so the unused strike entries have to be zeroed; the
    // record is written at full size however few strikes there are.
    memset(record, 0, kWxStrikeRecordSize);
    uint32_t strikes = 0;
    // Rows are 1494 cells apart whatever the columns; the walk ends where
    // this product's cells end.
    for (uint32_t row = 0; row < rows && strikes < kWxMaxStrikes; ++row) {
        const uint64_t rowStart = static_cast<uint64_t>(row) * kXmLightningRowStride;
        if (rowStart >= written) break;
        // The last row may be cut short. With 1600 cells written and 200 columns, row 1 starts at
        // 1494 and has 1600 - 1494 = 106 cells left to read.
        const uint32_t lastCol = static_cast<uint32_t>(std::min<uint64_t>(cols, written - rowStart));
        for (uint32_t col = 0; col < lastCol && strikes < kWxMaxStrikes; ++col) {
            if (g_cells[rowStart + col] == 0) continue;
            int32_t lat, lon;
            // Row 0 is the northern edge: with 10 rows it lies 5 steps above the centre latitude,
            // and row 5 lies on it. In the same way, column 0 has the smallest longitude.
            const float fLat = centreLat + latStep * static_cast<float>(static_cast<int32_t>(rows / 2) -
                                                                         static_cast<int32_t>(row));
            const float fLon = centreLon - lonStep * static_cast<float>(static_cast<int32_t>(cols / 2) -
                                                                         static_cast<int32_t>(col));
            // A position that does not fit into int32 is left out and uses no entry in the list.
            if (!ToInt32(fLat, &lat) || !ToInt32(fLon, &lon)) continue;
            PutLe32(record + 24 + 8 * strikes, static_cast<uint32_t>(lat));
            PutLe32(record + 28 + 8 * strikes, static_cast<uint32_t>(lon));
            ++strikes;
        }
    }
    // The count goes in last, once it is known; bytes 0 to 19 of the record stay zero.
    PutLe32(record + 20, strikes);
    return XM_WriteProductFile(g_work, h + kWxStrikeRecordSize, kWxLightning);
}

// Decodes a pair of GRIB messages, u then v, into one grid. Both must decode, otherwise no file is
// written. The level byte divided by 3 selects the product, so 7 gives level 2 and the index
// kWxWinds + 2.
int XM_WindsProduct(const uint8_t* product, uint32_t length) {
    const uint32_t h = static_cast<uint32_t>(WX_ProductHeaderLen(product));
    if (!HeaderFits(product, length, h, kLogWinds, "WINDS")) return 0;
    const uint32_t compressed = Le32(product + 2);
    const uint32_t decompressed = Le32(product + 6);
    if (static_cast<uint64_t>(compressed) + 37 > 2999) return 0;
    const uint32_t level = product[15] / 3u;
    // Keeps the product index within the winds entries; a level beyond them would name some other
    // product's file or none.
    if (level >= static_cast<uint32_t>(kWxWindsLevels)) {
        LogLimited(kLogWinds, "satwxd-WARNING - WINDS level %d names no product\n", product[15]);
        return 0;
    }

    const uint8_t* grib;
    int gribLen;
    // Equal lengths mean that the data was sent uncompressed and can be decoded in place, without
    // a copy to g_winds.
    if (compressed == decompressed) {
        grib = product + 14;
        gribLen = static_cast<int>(h - 14 + compressed);
    } else {
        if (decompressed > kXmWindsBufferSize - 1) return 0;
        uint32_t outLen = decompressed;
        if (product[1] == 1) {
            const int r = PPMd_uncompress(g_winds, &outLen, product + h, compressed);
            if (r != 0) {
                LogLimited(kLogWinds, "satwxd-ERROR - PPMd_uncompress WINDS returned %d\n", r);
                return 0;
            }
        } else {
            uLongf zLen = decompressed;
            const int r = uncompress(g_winds, &zLen, product + h, compressed);
            if (r != Z_OK) {
                LogLimited(kLogWinds, "satwxd-ERROR - uncompress WINDS returned %d\n", r);
                return 0;
            }
            outLen = static_cast<uint32_t>(zLen);
        }
        grib = g_winds;
        gribLen = static_cast<int>(outLen);
    }

    // Cleared so that no values of the previous winds product can remain in the grid.
    memset(g_windsGrid, 0, sizeof g_windsGrid);
    const int end = GribDecode(&g_gribU, g_windsGrid, grib, gribLen);
    if (end < 0) return 0;
    // The v message follows the u message's end section.
    const int from = end - 4 > 0 ? end - 4 : 0;
    // Data that ends with the u message has no v part, and the product is dropped.
    if (from >= gribLen || GribDecode(&g_gribV, g_windsGrid, grib + from, gribLen - from) < 0) return 0;
    GribWinds(&g_gribU, &g_gribV, g_windsGrid);
    memcpy(g_work, product, h);
    memcpy(g_work + h, g_windsGrid, sizeof g_windsGrid);
    return XM_WriteProductFile(g_work, h + kWxWindsGridSize, kWxWinds + static_cast<int>(level));
}

// Gives the server folder, the product's name and the slot in two digits, 00 to 02 for the slots
// in use. An index out of range leaves the name empty. The buffer is returned so that the call can
// stand inside another one.
const char* XM_ProductPath(int productIndex, int rotation, char* out, size_t size) {
    const char* name = productIndex >= 0 && productIndex < kWxProductCount ? kWxXmProductNames[productIndex] : "";
    snprintf(out, size, "%s%s%02d", kServerDir, name, rotation);
    return out;
}

// Returns 1 when the file was written and 0 when the index or the write failed. The status entry
// changes only after a successful write, so a failure leaves the earlier file announced.
int XM_WriteProductFile(const uint8_t* data, uint32_t length, int productIndex) {
    // The folders of the server's files ("wx", "wx/xm", "wx/xm/srv" below the
    // home folder), named in full so that they do not depend on the
    // working directory.
    MakeDir("/home/root/wx");
    MakeDir("/home/root/wx/xm");
    MakeDir("/home/root/wx/xm/srv");
    if (productIndex < 0 || productIndex >= kWxProductCount) return 0;
    char path[64];
    XM_ProductPath(productIndex, g_rotation[productIndex], path, sizeof path);
    // The slot advances 0, 1, 2, 0 before the write, so a failed write uses up its slot too.
    g_rotation[productIndex] = static_cast<uint8_t>((g_rotation[productIndex] + 1) % 3);

    // Must come before the stamp is taken, so that file and status entry carry the same, current
    // time.
    XM_SetStatusTime();
    const XM_FILE_STAMP stamp{G_xmStatus.time, G_xmStatus.usec};
    uint8_t time[8];
    PutLe32(time, stamp.sec);
    PutLe32(time + 4, static_cast<uint32_t>(stamp.usec));
    if (FilePack(path, kXmTagXmwx, static_cast<uint32_t>(productIndex), 0, time, data, length) == 0) return 0;
    G_xmStatus.stamps[productIndex] = stamp;
    snprintf(G_xmStatus.names[productIndex], sizeof G_xmStatus.names[productIndex], "%.31s", path);
    return 1;
}

// Run by XM_Housekeeping after it has opened the broadcast socket. The newest of a product's three
// files is chosen by modification time, but the announced stamp comes from the file's own header,
// which holds the receiver-based time.
void XM_FindNewestFiles() {
    for (int index = 0; index < kWxProductCount; ++index) {
        int newest = -1;
        timespec newestTime{};
        for (int r = 0; r < 3; ++r) {
            char path[64], mapped[4096];
            XM_ProductPath(index, r, path, sizeof path);
            struct stat st {};
            // stat is called directly and needs the mapped path; the file helpers below are given
            // the plain one.
            if (stat(PlatformPath(path, mapped, sizeof mapped), &st) != 0) continue;
            const timespec t = st.st_mtim;
            if (t.tv_sec <= 0) continue;
            // Nanoseconds decide between files of the same second; on a full tie the lower slot
            // stays.
            if (newest < 0 || t.tv_sec > newestTime.tv_sec ||
                (t.tv_sec == newestTime.tv_sec && t.tv_nsec > newestTime.tv_nsec)) {
                newest = r;
                newestTime = t;
            }
        }
        const int taken = newest < 0 ? 0 : newest;
        g_rotation[index] = static_cast<uint8_t>(taken);

        char path[64];
        XM_ProductPath(index, taken, path, sizeof path);
        uint8_t header[kPackHeaderSize];
        // A file too short for a complete header is treated like a missing one.
        if (FileExists(path) && ReadWholeFile(path, kFileRead, header, sizeof header) == static_cast<int>(kPackHeaderSize)) {
            G_xmStatus.stamps[index].sec = Le32(header + 12);
            G_xmStatus.stamps[index].usec = static_cast<int32_t>(Le32(header + 16));
            snprintf(G_xmStatus.names[index], sizeof G_xmStatus.names[index], "%.31s", path);
        } else {
            // Nothing on disk: announce no file rather than one that is gone.
            G_xmStatus.stamps[index] = XM_FILE_STAMP{};
            G_xmStatus.names[index][0] = '\0';
        }
    }
}
