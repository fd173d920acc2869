// Packed-file container: the file in which satwxd stores each weather product
// and the display reads it back. A 348-byte little-endian header with an index
// of up to 40 entries, then the entries back to back, each one 131072-byte
// piece of the product compressed with LZF or, when LZF cannot shorten a full
// piece, the piece itself (an entry of exactly 131072 bytes is always stored
// as is; every shorter entry is LZF data).
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t kPackHeaderSize = 348;
constexpr uint32_t kPackMaxEntries = 40;
constexpr uint32_t kPackChunk = 131072;  // 0x20000
constexpr uint32_t kPackMaxInput = kPackMaxEntries * kPackChunk;
constexpr uint8_t kPackVersion = 2;

#pragma pack(push, 1)
struct PACK_HEADER {
    uint32_t tag;       // satwxd: the bytes "XMWX"
    uint32_t id;        // satwxd: the product index 0..29
    uint32_t totalLen;  // 348 + the stored entry lengths
    uint8_t time[8];    // satwxd: seconds and microseconds, 32 bits each
    uint32_t count;     // entries, 0..40
    uint16_t reserved;
    uint8_t version;    // 2
    uint8_t pad;
    uint32_t offsets[kPackMaxEntries];
    uint32_t lengths[kPackMaxEntries];
};
#pragma pack(pop)
static_assert(sizeof(PACK_HEADER) == kPackHeaderSize, "packed-file header layout");

// The header to and from its 348 file bytes (little-endian).
void PackHeaderToBytes(const PACK_HEADER& h, uint8_t out[kPackHeaderSize]);
void PackHeaderFromBytes(const uint8_t in[kPackHeaderSize], PACK_HEADER* h);

// Writes the product as a packed file through FILE slot 27 (created when
// missing, not truncated). form must be 0; time points at 8 bytes. Returns the
// bytes the content takes (348 + the entries), 0 on failure. A product of more
// than 40 x 131072 bytes is refused (logged), never cut.
int FilePack(const char* path, uint32_t tag, uint32_t id, int form, const void* time, const uint8_t* data,
             uint32_t size);

// Reads a packed file through FILE slot 26 into buffer: the 348 header bytes,
// then the product. Every entry needs 131072 bytes of room. Returns 348 + the
// product's size, 0 on failure (a truncated file, a bad entry, too small a
// buffer: each logged).
int FileUnpack(const char* path, int form, uint8_t* buffer, uint32_t bufferSize);
