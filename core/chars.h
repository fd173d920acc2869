// ASCII character classes and hexadecimal conversions for the protocol parsers
// and text files. Locale-independent: each class is a fixed ASCII range.
#pragma once
#include <cstddef>
#include <cstdint>

int IsDigit(uint8_t c);
int IsHexDigit(uint8_t c);   // "0".."9", "A".."F" (upper case only)
int IsLetter(uint8_t c);
int IsAlphaNum(uint8_t c);
int IsPrintable(uint8_t c);  // 32..126

char NibbleToHexChar(uint32_t value);
// 0..15 for a hex digit of either case; any other character gives the result
// of the previous conversion (0 before the first).
uint8_t HexCharToNibble(uint8_t c);
// Value of the first count characters (at most 8); only "0".."9" and "A".."F"
// are digits, any other character adds 0.
uint32_t ParseHex(const char* text, int count);
// Writes two upper-case hex characters per byte while a pair and the
// terminator fit; returns the characters written plus 1.
int BytesToHex(const uint8_t* bytes, int count, char* out, size_t outSize);
