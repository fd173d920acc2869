/*
 * Checks the character classes, the hex conversions and the two checksums against fixed answers.
 * The calls stand alone except for HexCharToNibble, which remembers its last result, so the order
 * of its checks matters. CRC-16 is also compared with a plain bit-by-bit calculation.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/chars.h"
#include "core/crc.h"

TEST(Chars, Classes) {
    struct Case {
        uint8_t c;
        int digit, hex, letter, alnum, printable;
    };
    // The cases sit on the edges: F and G for hex digits, 31, blank, ~ and 127 for printable ones.
    // Lower-case f is a letter but no hex digit here.
    const Case cases[] = {
        {'0', 1, 1, 0, 1, 1}, {'9', 1, 1, 0, 1, 1}, {'A', 0, 1, 1, 1, 1}, {'F', 0, 1, 1, 1, 1},
        {'G', 0, 0, 1, 1, 1}, {'f', 0, 0, 1, 1, 1}, {'z', 0, 0, 1, 1, 1}, {' ', 0, 0, 0, 0, 1},
        {'~', 0, 0, 0, 0, 1}, {127, 0, 0, 0, 0, 0}, {31, 0, 0, 0, 0, 0}, {0xE9, 0, 0, 0, 0, 0},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(IsDigit(k.c), k.digit) << int(k.c);
        EXPECT_EQ(IsHexDigit(k.c), k.hex) << int(k.c);
        EXPECT_EQ(IsLetter(k.c), k.letter) << int(k.c);
        EXPECT_EQ(IsAlphaNum(k.c), k.alnum) << int(k.c);
        EXPECT_EQ(IsPrintable(k.c), k.printable) << int(k.c);
    }
}

TEST(Chars, HexConversions) {
    EXPECT_EQ(NibbleToHexChar(0x1A), 'A');
    EXPECT_EQ(NibbleToHexChar(7), '7');
    EXPECT_EQ(HexCharToNibble('f'), 15);
    // Must stay directly before the 'x' check, which expects this 12 again.
    EXPECT_EQ(HexCharToNibble('C'), 12);
    EXPECT_EQ(HexCharToNibble('x'), 12);  // not a digit: the previous result
    // Only eight digits are taken. A character that is no upper-case hex digit counts as zero but
    // keeps its place, so "1G" gives 0x10.
    EXPECT_EQ(ParseHex("123456789", 9), 0x12345678u);
    EXPECT_EQ(ParseHex("ab", 2), 0u);
    EXPECT_EQ(ParseHex("1G", 2), 0x10u);
    EXPECT_EQ(ParseHex("FF", 0), 0u);
    EXPECT_EQ(ParseHex("FF", -3), 0u);
}

TEST(Chars, BytesToHexKeepsWholePairsAndTheTerminator) {
    const uint8_t bytes[] = {0x01, 0xAB, 0xFF};
    char out[8];
    memset(out, '#', sizeof out);
    EXPECT_EQ(BytesToHex(bytes, 3, out, 7), 7);
    EXPECT_STREQ(out, "01ABFF");
    memset(out, '#', sizeof out);
    // Two pairs and the terminator make 5; a third pair would need 7 bytes.
    EXPECT_EQ(BytesToHex(bytes, 3, out, 6), 5);
    EXPECT_STREQ(out, "01AB");
    EXPECT_EQ(out[5], '#');
    EXPECT_EQ(BytesToHex(bytes, 0, out, 6), 1);
    EXPECT_STREQ(out, "");
}

TEST(Crc32, KnownAnswers) {
    EXPECT_EQ(CalcCrc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(CalcCrc32("abc", 3), 0x352441C2u);
    EXPECT_EQ(CalcCrc32("", 0), 0u);
}

TEST(Crc16, KnownAnswersAndTheBitwiseRegister) {
    EXPECT_EQ(CalcCrc16("123456789", 9, 0), 0x31C3);       // XMODEM
    EXPECT_EQ(CalcCrc16("123456789", 9, 0x1D0F), 0xE5CC);  // the 'UU' packets' start value
    EXPECT_EQ(CalcCrc16("", 0, 0x1D0F), 0x1D0F);
    // Against the shift register bit by bit, over every byte value.
    uint8_t data[512];
    // 7 is odd, so each run of 256 bytes holds every value once.
    for (int i = 0; i < 512; ++i) data[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    for (uint16_t start : {0x0000, 0x1D0F, 0xFFFF}) {
        uint16_t crc = start;
        for (uint8_t b : data) {
            crc = static_cast<uint16_t>(crc ^ (b << 8));
            for (int k = 0; k < 8; ++k) crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
        }
        EXPECT_EQ(CalcCrc16(data, sizeof data, start), crc) << start;
    }
}
