// The data channel of the XM receiver: the data bytes of channel 240 (answer
// 0xEA) joined into weather data messages, each message checked, its product
// decompressed and decoded, and written as a packed file in a rotation of
// three per product under "/home/root/wx/xm/srv/".
//
// Message (little-endian), from its start marker to the next one:
//
//   0      0xAB 0xCD  start marker
//   2      2          length L; 0xFFFF: the 32-bit length follows
//   4      4          (only after 0xFFFF) length L
//   4 / 8  ...        the product, up to byte L - 2
//   L - 1  2          check value, high byte first
//
// A data byte pair 0xAB 0xCD travels as 0xAB 0xCC 0x01, a pair 0xAB 0xCC as
// 0xAB 0xCC 0x00. Every product starts with the product header of
// weather/wxproduct.h; the compressed data follows it.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t kXmMessageBufferSize = 409600;
constexpr uint32_t kXmWorkBufferSize = 5242880;       // decompressed products
constexpr uint32_t kXmLightningGridCells = 4906296;   // 2988 x 1642, above B x 1494 for any B <= 1642
constexpr uint32_t kXmLightningMaxCells = 1162332;    // cells the run-length coding may give
constexpr uint32_t kXmLightningRowStride = 1494;      // cells between the rows of the strike walk
constexpr uint32_t kXmWindsBufferSize = 7500;
constexpr uint32_t kXmTagXmwx = 'X' | 'M' << 8 | 'W' << 16 | 'X' << 24;

// The data bytes of one 0xEA packet. A message is checked and dispatched
// when the start marker of the next one arrives.
void XM_CbmReassemble(const uint8_t* bytes, int count);
// Checks one message (avail bytes from its start marker) and dispatches its product.
void XM_WdpCheck(const uint8_t* message, uint32_t avail);
// Calls the processor of the product's type; other types are ignored.
void XM_DispatchProduct(const uint8_t* product, uint32_t length);

// Processors: 1 when a product file was written.
int XM_NexradProduct(const uint8_t* product, uint32_t length);
int XM_MetarProduct(const uint8_t* product, uint32_t length);
int XM_TafProduct(const uint8_t* product, uint32_t length);
int XM_TfrProduct(const uint8_t* product, uint32_t length);
int XM_LightningProduct(const uint8_t* product, uint32_t length);
int XM_WindsProduct(const uint8_t* product, uint32_t length);

// "/home/root/wx/xm/srv/<name><rotation as %02d>".
const char* XM_ProductPath(int productIndex, int rotation, char* out, size_t size);
// Writes the product file of the product's rotation and records its stamp
// and name in G_xmStatus. Returns 1, or 0 (index above 29, write failed).
int XM_WriteProductFile(const uint8_t* data, uint32_t length, int productIndex);
// From the files on disk: the rotation of every product (the newest file is
// the one written next) and its stamp and name in the status.
void XM_FindNewestFiles();

// The message check value: CRC-16, polynomial 0x1021 most significant bit
// first, start 0xFFFF, complemented.
uint16_t XM_WdpCrc(const uint8_t* data, size_t length);

// Empties the message buffer, sets every rotation to 0 and the log counters
// (tests, fuzzing).
void XM_DataChannelReset();
