// Intel HEX text, as the ARINC adapters' boot loaders take their software: one
// record a line, ':' then pairs of hexadecimal digits: the data count, the
// 16-bit address, the record type, the data and a checksum that makes the sum
// of all the record's bytes 0 modulo 256. Types: 00 data, 01 end of file,
// 02 extended segment address, 03 start segment address, 04 extended linear
// address, 05 start linear address. The checker reads the text in pieces of
// any size, so a file can be checked as it is read.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr long kIntelHexMaxFile = 1048576;   // bytes of text a software file may hold
constexpr int kIntelHexMaxData = 255;        // data bytes of one record
constexpr int kIntelHexRecordMax = kIntelHexMaxData + 5;

struct INTEL_HEX_CHECK {
    int32_t line;          // the line being read, from 1
    // 0 at a line's start, 1 in a record, 2 after its CR; 3 after the end
    // record, 4 after its CR, 5 after its line end.
    int32_t state;
    int32_t digits;        // hexadecimal digits of the current record
    uint8_t rec[kIntelHexRecordMax];
    int32_t dataRecords;   // good data records so far
    long size;             // bytes of text so far
    int32_t badLine;       // the first bad line, 0 while all is good
    const char* why;       // what is wrong with it ("" while all is good)
};

void IntelHexBegin(INTEL_HEX_CHECK* c);
// Takes the next n bytes of the text; false once the text is bad.
bool IntelHexFeed(INTEL_HEX_CHECK* c, const uint8_t* data, size_t n);
// Ends the text: false when it is bad, has no end record or no data record.
bool IntelHexFinish(INTEL_HEX_CHECK* c);
// The whole text at once.
bool IntelHexCheck(const uint8_t* data, size_t n, INTEL_HEX_CHECK* c);
