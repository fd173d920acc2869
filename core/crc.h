// Checksums of the FILE layer and the serial protocols.

// CRC-32 of IEEE 802.3 and zlib (reflected polynomial 0xEDB88320, initial value
// and final XOR all ones). Length 0 gives 0.
#pragma once
#include <cstddef>
#include <cstdint>

uint32_t CalcCrc32(const void* buffer, size_t length);

// CRC-16 with polynomial 0x1021, most significant bit first, no final XOR, from
// the given initial value: 0 is the XMODEM form ("123456789" gives 0x31C3), 0x1D0F
// the form of the 'UU' packets. Length 0 gives the initial value.
uint16_t CalcCrc16(const void* buffer, size_t length, uint16_t initial);
