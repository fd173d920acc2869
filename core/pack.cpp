// Packed-file writer and reader on liblzf.
#include "core/pack.h"

#include <cstddef>
#include <cstring>
#include <lzf.h>

#include "core/files.h"
#include "core/syslog.h"

static_assert(offsetof(PACK_HEADER, totalLen) == 8);
static_assert(offsetof(PACK_HEADER, time) == 12);
static_assert(offsetof(PACK_HEADER, count) == 20);
static_assert(offsetof(PACK_HEADER, version) == 26);
static_assert(offsetof(PACK_HEADER, offsets) == 28);
static_assert(offsetof(PACK_HEADER, lengths) == 188);

namespace {
// One entry at a time, for the writer and the reader (not reentrant, like
// slots 26 and 27).
uint8_t G_packBuf[kPackChunk];

// LZF's literal run: a control byte 0..31 followed by 1..32 bytes.
constexpr uint32_t kLiteralRun = 32;
constexpr uint32_t LiteralSize(uint32_t n) { return n + (n + kLiteralRun - 1) / kLiteralRun; }
// The longest piece whose literal form stays below a full chunk (a stored
// full chunk is the one entry that may be exactly 131072 bytes long).
constexpr uint32_t kMaxLiteralPiece = [] {
    uint32_t n = kPackChunk - 1;
    while (LiteralSize(n) > kPackChunk - 1) --n;
    return n;
}();

void Put32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}
uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Encodes a piece shorter than a chunk as valid LZF data of literal runs
// only, into G_packBuf. The caller has checked that it fits.
uint32_t EncodeLiteral(const uint8_t* in, uint32_t n) {
    uint32_t o = 0;
    for (uint32_t i = 0; i < n; i += kLiteralRun) {
        uint32_t run = n - i < kLiteralRun ? n - i : kLiteralRun;
        G_packBuf[o++] = static_cast<uint8_t>(run - 1);
        memcpy(G_packBuf + o, in + i, run);
        o += run;
    }
    return o;
}

// Compresses a piece shorter than a chunk; when LZF cannot shorten it, writes
// it as literal runs instead, so that a reader, which takes every entry
// shorter than a chunk as LZF data, decodes it back exactly. 0 when neither
// form fits below a chunk.
uint32_t EncodeShort(const uint8_t* in, uint32_t n) {
    uint32_t r = n > 1 ? lzf_compress(in, n, G_packBuf, n - 1) : 0;
    if (r > 0) return r;
    return n <= kMaxLiteralPiece ? EncodeLiteral(in, n) : 0;
}

struct PackWriter {
    const char* path;
    PACK_HEADER h{};
    bool ok = true;

    void Add(const uint8_t* bytes, uint32_t length) {
        if (!ok) return;
        if (static_cast<uint32_t>(FileWrite(kSlotWrite, bytes, length)) != length) {
            SysLog("ERROR: File Pack Writing File Body %s\n", path);
            ok = false;
            return;
        }
        h.offsets[h.count] = h.totalLen;
        h.lengths[h.count] = length;
        h.count += 1;
        h.totalLen += length;
    }
};
}  // namespace

void PackHeaderToBytes(const PACK_HEADER& h, uint8_t out[kPackHeaderSize]) {
    memset(out, 0, kPackHeaderSize);
    Put32(out + 0, h.tag);
    Put32(out + 4, h.id);
    Put32(out + 8, h.totalLen);
    memcpy(out + 12, h.time, sizeof h.time);
    Put32(out + 20, h.count);
    out[24] = static_cast<uint8_t>(h.reserved);
    out[25] = static_cast<uint8_t>(h.reserved >> 8);
    out[26] = h.version;
    out[27] = h.pad;
    for (uint32_t i = 0; i < kPackMaxEntries; ++i) {
        Put32(out + 28 + 4 * i, h.offsets[i]);
        Put32(out + 188 + 4 * i, h.lengths[i]);
    }
}

void PackHeaderFromBytes(const uint8_t in[kPackHeaderSize], PACK_HEADER* h) {
    h->tag = Get32(in + 0);
    h->id = Get32(in + 4);
    h->totalLen = Get32(in + 8);
    memcpy(h->time, in + 12, sizeof h->time);
    h->count = Get32(in + 20);
    h->reserved = static_cast<uint16_t>(in[24] | in[25] << 8);
    h->version = in[26];
    h->pad = in[27];
    for (uint32_t i = 0; i < kPackMaxEntries; ++i) {
        h->offsets[i] = Get32(in + 28 + 4 * i);
        h->lengths[i] = Get32(in + 188 + 4 * i);
    }
}

int FilePack(const char* path, uint32_t tag, uint32_t id, int form, const void* time, const uint8_t* data,
             uint32_t size) {
    if (form != 0 || (size > 0 && data == nullptr)) {
        SysLog("ERROR: File Pack Bad Arguments %s\n", path);
        return 0;
    }
    const uint32_t full = size / kPackChunk;
    const uint32_t tail = size % kPackChunk;
    // A tail that neither compresses nor fits as literal runs goes as two entries.
    bool tailSplit = false;
    if (size <= kPackMaxInput && tail > kMaxLiteralPiece) tailSplit = EncodeShort(data + full * kPackChunk, tail) == 0;
    const uint32_t entries = full + (tail > 0 ? 1 : 0) + (tailSplit ? 1 : 0);
    if (size > kPackMaxInput || entries > kPackMaxEntries) {
        // Never store a part of a product as if it were the whole.
        SysLog("ERROR: File Pack Too Big %s (%u bytes)\n", path, size);
        return 0;
    }

    if (!FileOpen(path, kSlotWrite, kFileWrite, nullptr)) {
        SysLog("ERROR: File Pack Cannot open %s\n", path);
        return 0;
    }
    PackWriter w{path};
    w.h.tag = tag;
    w.h.id = id;
    w.h.totalLen = kPackHeaderSize;
    if (time) memcpy(w.h.time, time, sizeof w.h.time);
    w.h.version = kPackVersion;

    // The header goes last, once the entries are known; until then the file
    // starts with an empty index.
    uint8_t bytes[kPackHeaderSize] = {};
    if (FileWrite(kSlotWrite, bytes, kPackHeaderSize) != static_cast<int>(kPackHeaderSize)) {
        SysLog("ERROR: File Pack Writing File Header %s\n", path);
        FileClose(kSlotWrite);
        return 0;
    }
    for (uint32_t i = 0; i < full && w.ok; ++i) {
        const uint8_t* chunk = data + i * kPackChunk;
        uint32_t r = lzf_compress(chunk, kPackChunk, G_packBuf, kPackChunk - 1);
        if (r > 0) {
            w.Add(G_packBuf, r);
        } else {
            w.Add(chunk, kPackChunk);  // stored: exactly one chunk long
        }
    }
    if (tail > 0 && w.ok) {
        const uint8_t* rest = data + full * kPackChunk;
        if (!tailSplit) {
            uint32_t r = EncodeShort(rest, tail);
            w.Add(G_packBuf, r);
        } else {
            uint32_t first = tail / 2;
            uint32_t r = EncodeShort(rest, first);
            w.Add(G_packBuf, r);
            r = EncodeShort(rest + first, tail - first);
            w.Add(G_packBuf, r);
        }
    }
    if (w.ok) {
        PackHeaderToBytes(w.h, bytes);
        if (!FileSeek(kSlotWrite, 0) || FileWrite(kSlotWrite, bytes, kPackHeaderSize) != static_cast<int>(kPackHeaderSize)) {
            SysLog("ERROR: File Pack Writing File Header %s\n", path);
            w.ok = false;
        }
    }
    FileClose(kSlotWrite);
    return w.ok ? static_cast<int>(w.h.totalLen) : 0;
}

int FileUnpack(const char* path, int form, uint8_t* buffer, uint32_t bufferSize) {
    if (form != 0 || buffer == nullptr) return 0;
    if (!FileOpen(path, kSlotRead, kFileRead, nullptr)) return 0;
    auto fail = [](const char* text, const char* p) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        SysLog(text, p);
#pragma GCC diagnostic pop
        FileClose(kSlotRead);
        return 0;
    };
    if (bufferSize <= kPackHeaderSize) {
        FileClose(kSlotRead);
        return 0;
    }
    if (FileRead(kSlotRead, buffer, kPackHeaderSize) != static_cast<int>(kPackHeaderSize))
        return fail("ERROR: File Unpack Read File Header %s\n", path);
    PACK_HEADER h;
    PackHeaderFromBytes(buffer, &h);
    if (h.count > kPackMaxEntries) return fail("ERROR: File Unpack Bad Header %s\n", path);

    uint32_t decoded = 0;
    for (uint32_t i = 0; i < h.count; ++i) {
        const uint32_t room = bufferSize - kPackHeaderSize - decoded;
        const uint32_t length = h.lengths[i];
        if (length == 0 || length > kPackChunk || !FileSeek(kSlotRead, static_cast<long>(h.offsets[i])))
            return fail("ERROR: File Unpack Bad Seek %s\n", path);
        // A short read is a truncated file: never decode what is not there.
        if (FileRead(kSlotRead, G_packBuf, length) != static_cast<int>(length))
            return fail("ERROR: File Unpack Short Read %s\n", path);
        if (room < kPackChunk) return fail("ERROR: File Unpack Input Too Big %s\n", path);
        uint8_t* out = buffer + kPackHeaderSize + decoded;
        uint32_t n;
        if (length == kPackChunk) {
            memcpy(out, G_packBuf, kPackChunk);
            n = kPackChunk;
        } else {
            n = lzf_decompress(G_packBuf, length, out, kPackChunk);
            // A bad entry fails the whole file instead of shifting the rest.
            if (n == 0) return fail("ERROR: File Unpack Bad Entry %s\n", path);
        }
        decoded += n;
    }
    FileClose(kSlotRead);
    return static_cast<int>(kPackHeaderSize + decoded);
}
