// The Intel HEX checker of the ARINC adapter software load on its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/intel_hex.h"

namespace {

TEST(IntelHexCheck, EveryLineMustBeAGoodRecord) {
    struct Case {
        const char* name;
        std::string text;
        int line;  // the bad line, 0 for a good file
        const char* why;
    };
    // A record's bytes, checksum included, add up to 0 modulo 256: here 01 + FF = 100 hex, and in
    // the data record 01 + 41 + BE = 100 hex.
    const std::string end = ":00000001FF\r\n";
    const std::vector<Case> cases = {
        {"good, CR LF", ":0100000041BE\r\n" + end, 0, ""},
        {"good, LF, last line without its end", ":0100000041BE\n:00000001FF", 0, ""},
        {"lower-case digits", ":0300300002337a1e\n" + end, 0, ""},
        {"every address type", ":020000021200EA\n:0400000300003800C1\n:02000004FFFFFC\n:04000005000000CD2A\n"
                               ":0100000041BE\n" + end, 0, ""},
        {"non-hex", ":01000000G1BE\n" + end, 1, "not a hexadecimal digit"},
        {"odd digits", ":0100000041B\n" + end, 1, "odd number of digits"},
        {"count too high", ":0200000041BD\n" + end, 1, "data count disagrees with the record's length"},
        {"too short", ":0000\n" + end, 1, "record too short"},
        {"checksum", ":0100000041BF\n" + end, 1, "checksum error"},
        {"unknown type", ":0100000641B8\n" + end, 1, "unknown record type"},
        {"end record with data", ":0100000141BD\n", 1, "wrong data count for the record type"},
        {"no end record", ":0100000041BE\n", 2, "no end record"},
        {"only the end record", end, 1, "no data records"},
        {"blank line", ":0100000041BE\n\n" + end, 2, "not a record"},
        {"data after the end", ":0100000041BE\n" + end + ":0100000041BE\n", 3, "data after the end record"},
        {"CR alone", ":0100000041BE\r:00000001FF\n", 1, "CR without LF"},
        {"empty", "", 1, "no end record"},
        {"record too long", ":" + std::string(600, '0') + "\n", 1, "record too long"},
        {"no colon", "0100000041BE\n" + end, 1, "not a record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        INTEL_HEX_CHECK chk;
        const bool good = IntelHexCheck(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size(), &chk);
        EXPECT_EQ(good, c.line == 0);
        EXPECT_EQ(chk.badLine, c.line);
        EXPECT_STREQ(chk.why, c.why);
        // One byte at a time gives the same.
        IntelHexBegin(&chk);
        // Records are split at every point this way, so the checker has to carry digits, sum and
        // line number from one call to the next.
        for (char ch : c.text) IntelHexFeed(&chk, reinterpret_cast<const uint8_t*>(&ch), 1);
        EXPECT_EQ(IntelHexFinish(&chk), good);
        EXPECT_EQ(chk.badLine, c.line);
    }
    // Larger than the bound: refused where the bound is crossed.
    std::string big;
    // Good records of 44 bytes each with no end record: the size must be what is reported, not the
    // missing end.
    const std::string rec = ":10000000000102030405060708090A0B0C0D0E0F78\n";
    while (big.size() <= static_cast<size_t>(kIntelHexMaxFile)) big += rec;
    INTEL_HEX_CHECK chk;
    EXPECT_FALSE(IntelHexCheck(reinterpret_cast<const uint8_t*>(big.data()), big.size(), &chk));
    EXPECT_STREQ(chk.why, "file too large");
}

}  // namespace
