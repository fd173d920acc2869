// PPMd variant I (revision 1) decompression: the codec of the weather service's
// products. A product carries a 3-byte header, then the range-coded data up to
// and including the end-of-data mark:
//
//   byte 0  'I'
//   byte 1  model memory: 0 = 0x60000 bytes, v = (v + 1) MB
//   byte 2  low nibble order - 1 (orders 1..16), high nibble restoration
//           method (0 restart the model, 1 cut off, 2 freeze)
//
// satwxd decodes in the one static arena G_ppmdArena, so only memory byte 0
// fits; no call allocates. The decoder core below the header takes its
// parameters and arena from the caller, for streams the header cannot name
// (ZIP method-98 entries, 1 MB models in the tests, the tools/ decoder).
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t kPpmdArenaSize = 0x60000;
// The sub-allocator's heap of PPMd_uncompress: cleared at the start and at
// the end of every call.
extern uint8_t G_ppmdArena[kPpmdArenaSize];

// Result codes.
constexpr int kPpmdOk = 0;
constexpr int kPpmdMemoryTooSmall = 1;   // core: below the model's minimum, or not a multiple of 4
constexpr int kPpmdMemoryTooLarge = 2;   // core: above 256 MB
constexpr int kPpmdOrderTooSmall = 3;    // core: order 0
constexpr int kPpmdOrderTooLarge = 4;    // core: above 16
constexpr int kPpmdBadMethod = 6;        // restoration method above 2
constexpr int kPpmdNoRoom = 7;           // model larger than the arena, or output beyond the capacity
constexpr int kPpmdInputEnded = 8;       // a read past the input, or a code the model cannot hold
constexpr int kPpmdShortHeader = 9;      // fewer than 3 bytes
constexpr int kPpmdNotVariantI = 10;     // first byte not 'I'

constexpr uint32_t kPpmdMinMemory = 1u << 11;
constexpr uint32_t kPpmdMaxMemory = 256u << 20;
constexpr unsigned kPpmdMaxOrder = 16;

struct PPMD_PARAMS {
    unsigned order;     // 1..16
    uint32_t memory;    // model memory in bytes
    unsigned method;    // 0 restart, 1 cut off, 2 freeze
};

// Decodes one product: in holds the 3-byte header and the coded data. On entry
// *outLen is the capacity of out; on success it receives the decoded length.
// On failure it is left unchanged. Not re-entrant (one static arena).
int PPMd_uncompress(uint8_t* out, uint32_t* outLen, const uint8_t* in, uint32_t inLen);
// The body of PPMd_uncompress (same arguments and result).
int PPMd_DecodeBuffer(uint8_t* out, uint32_t* outLen, const uint8_t* in, uint32_t inLen);

// The decoder core: range-coded data without header, decoded with the given
// parameters in the caller's arena (at least params.memory bytes; it is used
// as it is, not cleared). Same length convention and result codes. Decoding
// stops at the end-of-data mark, at the first read past the input (8) or at
// the first byte beyond the capacity (7).
int PPMd_DecodeRaw(const PPMD_PARAMS& params, uint8_t* arena, size_t arenaSize, uint8_t* out, uint32_t* outLen,
                   const uint8_t* in, size_t inLen);

// The parameters of a ZIP method-98 entry's 2-byte word (little-endian: bits
// 0..3 order - 1, 4..11 memory in MB - 1, 12..15 restoration method).
PPMD_PARAMS PPMd_ZipParams(uint16_t word);
