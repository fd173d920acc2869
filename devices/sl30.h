// SL30 VOR/ILS receiver on a port of kind 4 (9600 baud, '$' framing).
//
// Sentences read: '$', "PMRRV", a two-character identifier, data, two
// checksum characters, CR LF. Positions count from 0 at the '$', so the
// identifier is at 6 and 7 and the data start at 8:
//   V21  8-9 lateral and 10-11 vertical deviation (two signed bytes, each
//        (c << 4) | (c' & 15)), 12-13 status nibbles
//   V22  8 'V' valid, 9-11 OBS in whole degrees
//   V23  8 'V' valid, 9-12 radial from the station in tenths
//   V24  8 'V' valid, 9-12 second radial in tenths
//   V25  8 'V' valid, 9.. identifier, at most 7 characters, spaces padding
//   V27  9 receiver error code
//   V28  8-9 active and 10-11 standby frequency, 12 status
// The checksum is the 8-bit sum of the characters from position 6 to the last
// data character, sent as its high and low nibble each plus '0'.
// Sentence written: "$PMRRV34" and the course in three digits, the course
// the pilot set on the display, with the same checksum.
#pragma once
#include <cstdint>

constexpr int kSl30BlockCount = 5;

// What the sentences of one receiver say, per navigation-source slot. Each
// sentence has the tick of its last good reception and a valid flag.
struct SL30_BLOCK {
    int32_t cdiDev;     // V21, signed byte
    int32_t gsDev;      // V21, signed byte
    int32_t v21Flags;   // the status nibbles, each bit-reversed: 12 in bits 0-3, 13 in bits 4-7
    uint32_t v21Tick;
    int32_t v21Valid;
    int32_t v22Flag;    // 1: 'V'
    int32_t v22Value;   // OBS, whole degrees
    uint32_t v22Tick;
    int32_t v22Valid;
    int32_t v23Flag;
    int32_t v23Value;   // radial, tenths of a degree
    uint32_t v23Tick;
    int32_t v23Valid;
    int32_t v24Flag;
    int32_t v24Value;   // second radial, tenths of a degree
    uint32_t v24Tick;
    int32_t v24Valid;
    int32_t v25Flag;
    char v25Ident[8];   // at most 7 characters, spaces turned into NULs
    uint32_t v25Tick;
    int32_t v25Valid;
    int32_t v27Value;   // receiver error code
    uint32_t v27Tick;
    int32_t v27Valid;
    int32_t v28ActMhz;
    int32_t v28ActKhz;  // hundredths of a MHz
    int32_t v28StbyMhz;
    int32_t v28StbyKhz;
    uint8_t v28Status;
    uint32_t v28Tick;
    int32_t v28Valid;
};

extern SL30_BLOCK G_Sl30Blk[kSl30BlockCount];

// Sends the course of source row 0..3 ("$PMRRV34ccc" and its checksum) to the
// SL30 on the row's port: declared with the navigation record (navdata.h).
// The parser and the block clear: protocols.h.

// Tests: the blocks, the error count, the log-line limit and the course push
// times of the source update back to their start.
void ResetSl30State();
// The course push times of the SL30 source update back to their start.
void ResetSl30SourceState();
