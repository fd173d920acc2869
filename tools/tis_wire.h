// The TIS traffic link as the emulated transponder speaks it, written from
// the wire format and from nothing of the display's.
//
//   frame     DLE (0x10), message id, size, data (size bytes), checksum,
//             DLE, ETX (0x03)
//   stuffing  every size, data or checksum byte equal to DLE goes out twice
//   checksum  the two's complement of the 8-bit sum of id, size and data, so
//             that id + size + data + checksum is 0 modulo 256
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tiswire {

constexpr uint8_t kDle = 0x10;
constexpr uint8_t kEtx = 0x03;
constexpr uint8_t kTrafficId = 0x8C;

uint8_t Checksum(uint8_t id, const std::vector<uint8_t>& data);
// The whole frame; corruptChecksum sends a checksum one off. Data longer
// than 255 bytes is cut to 255.
std::vector<uint8_t> Frame(uint8_t id, const std::vector<uint8_t>& data, bool corruptChecksum = false);

}  // namespace tiswire
