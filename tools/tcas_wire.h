// The ARINC 429 TCAS adapter's lines as the emulated adapter writes them,
// written from the wire format and from nothing of the display's.
//
// One word a line: 8 upper-case hexadecimal characters of a 32-bit value h,
// most significant first, then CR LF. h holds the ARINC 429 word w (bit 0 =
// ARINC bit 1, the label in w's low byte, read as octal) rearranged:
//
//   h bits 24..31   w bits 7..0 (the label, bit order reversed: h bit 31 is
//                   w bit 0)
//   h bits 19..23   w bits 8..12
//   h bits  8..15   w bits 13..20
//   h bits  0..7    w bits 21..28
//   h bit  17, 18, 16   w bit 29, 30, 31
//
// w bits 10..28 are the data field (bit 28 its sign), bits 29..30 the
// sign/status matrix.
#pragma once
#include <cstdint>
#include <string>

namespace tcaswire {

uint32_t HexFromWord(uint32_t w);
uint32_t WordFromHex(uint32_t h);
// The line of a word: "%08X\r\n". corrupt writes it in lower case with a
// first character that is no hexadecimal digit.
std::string Line(uint32_t w, bool corrupt = false);

}  // namespace tcaswire
