// CRC-32 of IEEE 802.3 and zlib (reflected polynomial 0xEDB88320, initial value
// and final XOR all ones). Length 0 gives 0.
#pragma once
#include <cstddef>
#include <cstdint>

uint32_t CalcCrc32(const void* buffer, size_t length);
