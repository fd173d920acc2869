// Packed-file container: every size reads back byte for byte or fails loudly.
#include <lzf.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/pack.h"
#include "tests/core/files_fixture.h"

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {
// The generator is seeded by the caller, so a failing size gives the same bytes on each run.
std::vector<uint8_t> Incompressible(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = static_cast<uint8_t>(rng());
    return v;
}

// Walks the text in strides of three, shifted by one more character every 1000 bytes, so that
// matches are plentiful but the pattern is not one fixed cycle. The modulus leaves out the
// terminating null.
std::vector<uint8_t> Compressible(size_t n) {
    static const char kText[] = "METAR KOSH 161453Z 27012G18KT 10SM FEW045 BKN250 08/M03 A2994 RMK AO2 SLP145 ";
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(kText[(i * 3 + i / 1000) % (sizeof kText - 1)]);
    return v;
}

// Takes no length, so the caller must first make sure that the file holds a whole header.
PACK_HEADER HeaderOf(const std::string& file) {
    PACK_HEADER h{};
    PackHeaderFromBytes(reinterpret_cast<const uint8_t*>(file.data()), &h);
    return h;
}

const uint8_t kTime[8] = {0x10, 0x20, 0x30, 0x40, 0x55, 0x66, 0x77, 0x08};
// The first letter is in the low byte, so the value written in little-endian order gives the bytes
// "XMWX" at the start of the file.
constexpr uint32_t kXmwx = 'X' | 'M' << 8 | 'W' << 16 | 'X' << 24;
}  // namespace

// RoundTrip() decodes each packed file twice: once here from the header tables with plain LZF
// calls, once through FileUnpack(). An error that the packer and unpacker share would pass the
// second check but not the first.
class PackTest : public FilesTest {
protected:
    // Packs, checks the file's layout and reads it back.
    void RoundTrip(const std::vector<uint8_t>& data, const char* what) {
        SCOPED_TRACE(std::string(what) + " " + std::to_string(data.size()));
        // FilePack() does not shorten an existing file, so a longer one from an earlier size would
        // break the comparison of the written length with the file size.
        unlink(root_.Path("wx.qxp").c_str());
        int written = FilePack("wx.qxp", kXmwx, 7, 0, kTime, data.data(), static_cast<uint32_t>(data.size()));
        ASSERT_GT(written, 0);
        std::string file = ReadFile(root_.Path("wx.qxp"));
        ASSERT_EQ(static_cast<size_t>(written), file.size());
        PACK_HEADER h = HeaderOf(file);
        EXPECT_EQ(memcmp(file.data(), "XMWX", 4), 0);
        EXPECT_EQ(h.id, 7u);
        EXPECT_EQ(memcmp(h.time, kTime, 8), 0);
        EXPECT_EQ(h.version, 2);
        EXPECT_EQ(h.reserved, 0);
        EXPECT_EQ(h.totalLen, static_cast<uint32_t>(written));
        // Rounds up: two and a half chunks give 3 entries, exactly two give 2, and no data gives
        // 0.
        uint32_t expectEntries = static_cast<uint32_t>((data.size() + kPackChunk - 1) / kPackChunk);
        if (h.count != expectEntries) {
            EXPECT_EQ(h.count, expectEntries + 1);  // an incompressible tail split in two
        }
        // Running position of the next entry. Entries must follow the header and each other
        // without gaps, so after the last one it has to equal totalLen.
        uint32_t at = kPackHeaderSize;
        for (uint32_t i = 0; i < kPackMaxEntries; ++i) {
            if (i >= h.count) {
                EXPECT_EQ(h.offsets[i], 0u);
                EXPECT_EQ(h.lengths[i], 0u);
                continue;
            }
            EXPECT_EQ(h.offsets[i], at) << i;
            EXPECT_GT(h.lengths[i], 0u);
            EXPECT_LE(h.lengths[i], kPackChunk);
            at += h.lengths[i];
        }
        EXPECT_EQ(at, h.totalLen);

        // Any reader of the format: an entry of exactly one chunk is stored,
        // every other entry is LZF data.
        std::vector<uint8_t> plain;
        for (uint32_t i = 0; i < h.count; ++i) {
            const uint8_t* e = reinterpret_cast<const uint8_t*>(file.data()) + h.offsets[i];
            // The length alone tells the two forms apart, so compressed data must never come out
            // at exactly one chunk: it would be read as stored bytes.
            if (h.lengths[i] == kPackChunk) {
                plain.insert(plain.end(), e, e + kPackChunk);
            } else {
                std::vector<uint8_t> out(kPackChunk);
                // lzf_decompress returns 0 on damaged input or lack of room. A tail yields fewer
                // bytes than a chunk, so only the n produced are appended.
                unsigned n = lzf_decompress(e, h.lengths[i], out.data(), kPackChunk);
                ASSERT_GT(n, 0u) << "entry " << i;
                plain.insert(plain.end(), out.begin(), out.begin() + n);
            }
        }
        EXPECT_TRUE(plain == data);

        // The unpacker wants a whole chunk of room for each entry. The extra chunk keeps the
        // buffer above that limit, even for an empty file.
        std::vector<uint8_t> buffer(kPackHeaderSize + (h.count + 1) * kPackChunk);
        int got = FileUnpack("wx.qxp", 0, buffer.data(), static_cast<uint32_t>(buffer.size()));
        ASSERT_EQ(got, static_cast<int>(kPackHeaderSize + data.size()));
        EXPECT_EQ(memcmp(buffer.data(), file.data(), kPackHeaderSize), 0);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), buffer.begin() + kPackHeaderSize));
        EXPECT_EQ(FileIsOpen(kSlotRead), 0);
        EXPECT_EQ(FileIsOpen(kSlotWrite), 0);
    }
};

TEST_F(PackTest, EverySizeReadsBackByteForByte) {
    // 31 and 33 lie around the 32 bytes that one LZF literal run can hold; others lie around one
    // chunk. A random tail of kPackChunk - 2000 grows by a byte per run, about 4000 in all, and so
    // no longer fits one entry.
    const std::vector<size_t> sizes = {0,
                                       1,
                                       31,
                                       33,
                                       kPackChunk - 1,
                                       kPackChunk,
                                       kPackChunk + 1,
                                       kPackChunk * 5 / 2,
                                       2 * kPackChunk,
                                       // tails too long for one entry of literal runs
                                       kPackChunk - 2000,
                                       3 * kPackChunk + 130000,
                                       kPackMaxInput};
    for (size_t n : sizes) {
        RoundTrip(Incompressible(n, static_cast<uint32_t>(n)), "incompressible");
        RoundTrip(Compressible(n), "compressible");
    }
}

// RoundTrip() tolerates an extra entry; here the count and the lengths are fixed exactly.
TEST_F(PackTest, TheLayoutOfTheCommonCases) {
    struct Case {
        size_t size;
        bool compressible;
        std::vector<uint32_t> lengths;  // 0: only "shorter than the chunk"
    };
    // Random data costs one control byte per run of up to 32 bytes. A tail of 65536 bytes makes
    // 2048 runs, hence 65536 + 2048; 1000 bytes make 31 full runs and one of 8, hence 1000 + 32.
    const std::vector<Case> cases = {
        {0, true, {}},
        {kPackChunk * 5 / 2, false, {kPackChunk, kPackChunk, 65536 + 2048}},  // tail as literal runs
        {2 * kPackChunk, false, {kPackChunk, kPackChunk}},                    // no third, empty entry
        {1000, false, {1000 + 32}},
        {kPackChunk, true, {0}},
    };
    for (const Case& c : cases) {
        auto data = c.compressible ? Compressible(c.size) : Incompressible(c.size, 5);
        int written = FilePack("l.qxp", 1, 2, 0, kTime, data.data(), static_cast<uint32_t>(data.size()));
        std::string file = ReadFile(root_.Path("l.qxp"));
        ASSERT_GE(file.size(), kPackHeaderSize);
        PACK_HEADER h = HeaderOf(file);
        ASSERT_EQ(h.count, c.lengths.size()) << c.size;
        EXPECT_EQ(written, static_cast<int>(h.totalLen));
        if (h.count) {
            EXPECT_EQ(h.offsets[0], kPackHeaderSize);
        }
        for (size_t i = 0; i < c.lengths.size(); ++i) {
            if (c.lengths[i] == 0) {
                EXPECT_LT(h.lengths[i], kPackChunk / 4);
            } else {
                EXPECT_EQ(h.lengths[i], c.lengths[i]) << c.size << " entry " << i;
            }
        }
        ASSERT_EQ(unlink(root_.Path("l.qxp").c_str()), 0);
    }
}

// The limit is on entries as well as bytes. With chunks of 131072, the random product below has
// 5241808 bytes, less than forty chunks, yet its split tail makes it 41 entries.
TEST_F(PackTest, AProductBeyondFortyEntriesIsRefusedLoudly) {
    const std::vector<size_t> sizes = {kPackMaxInput + 1, 6000000};
    for (size_t n : sizes) {
        auto data = Compressible(n);
        EXPECT_EQ(FilePack("big.qxp", 1, 2, 0, kTime, data.data(), static_cast<uint32_t>(n)), 0) << n;
        EXPECT_FALSE(testsupport::Exists(root_.Path("big.qxp")));
    }
    // 39 full entries and a tail that needs two: 41 entries.
    auto data = Incompressible(39 * kPackChunk + 130000, 9);
    EXPECT_EQ(FilePack("big.qxp", 1, 2, 0, kTime, data.data(), static_cast<uint32_t>(data.size())), 0);
    std::string log = Log();
    // The shared prefix counts all three refusals; the next check fixes the whole line for one of
    // them.
    EXPECT_EQ(Count(log, "ERROR: File Pack Too Big big.qxp"), 3u) << log;
    EXPECT_NE(log.find("ERROR: File Pack Too Big big.qxp (6000000 bytes)\n"), std::string::npos);
}

// The old file's tail stays behind the new data, so the reader must go by the header and not by
// the file size.
TEST_F(PackTest, AShorterProductOverAnOldFileReadsBackAsItself) {
    auto old = Incompressible(3 * kPackChunk, 1);
    ASSERT_GT(FilePack("rot.qxp", 1, 2, 0, kTime, old.data(), static_cast<uint32_t>(old.size())), 0);
    auto now = Compressible(5000);
    int written = FilePack("rot.qxp", 1, 2, 0, kTime, now.data(), static_cast<uint32_t>(now.size()));
    ASSERT_GT(written, 0);
    EXPECT_GT(ReadFile(root_.Path("rot.qxp")).size(), static_cast<size_t>(written));  // not truncated
    std::vector<uint8_t> buffer(kPackHeaderSize + kPackChunk);
    ASSERT_EQ(FileUnpack("rot.qxp", 0, buffer.data(), static_cast<uint32_t>(buffer.size())),
              static_cast<int>(kPackHeaderSize + now.size()));
    EXPECT_TRUE(std::equal(now.begin(), now.end(), buffer.begin() + kPackHeaderSize));
}

TEST_F(PackTest, DamagedFilesFailLoudly) {
    auto data = Compressible(kPackChunk * 5 / 2);
    ASSERT_GT(FilePack("d.qxp", 1, 2, 0, kTime, data.data(), static_cast<uint32_t>(data.size())), 0);
    const std::string good = ReadFile(root_.Path("d.qxp"));
    const PACK_HEADER h = HeaderOf(good);
    // The data makes three entries, so room for four chunks rules out a refusal for lack of space.
    std::vector<uint8_t> buffer(kPackHeaderSize + 4 * kPackChunk);
    const uint32_t size = static_cast<uint32_t>(buffer.size());

    struct Case {
        const char* what;
        std::string file;
        const char* message;
    };
    std::string badEntry = good;
    // An LZF back reference before the start of the output.
    badEntry[h.offsets[1]] = static_cast<char>(0x20);
    // With the 0x20 before it, this asks for 3 bytes from 256 back, while nothing has been output
    // yet.
    badEntry[h.offsets[1] + 1] = static_cast<char>(0xFF);
    std::string badCount = good;
    // Low byte of the entry count; 41 is one more than the tables hold.
    badCount[20] = 41;
    std::string badLength = good;
    // Third byte of the little-endian lengths[2], worth 65536 a unit: 3 makes the length at least
    // 196608, above the chunk of 131072.
    badLength[188 + 4 * 2 + 2] = 0x03;  // lengths[2] above one chunk
    const std::vector<Case> cases = {
        {"truncated in the last entry", good.substr(0, good.size() - 10), "ERROR: File Unpack Short Read d.qxp\n"},
        {"truncated in the header", good.substr(0, 100), "ERROR: File Unpack Read File Header d.qxp\n"},
        {"corrupted entry", badEntry, "ERROR: File Unpack Bad Entry d.qxp\n"},
        {"entry count", badCount, "ERROR: File Unpack Bad Header d.qxp\n"},
        {"entry length", badLength, "ERROR: File Unpack Bad Seek d.qxp\n"},
    };
    // Each row has a message of its own, so a line left in the log by an earlier row cannot
    // satisfy a later one.
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteFile(root_.Path("d.qxp"), c.file));
        EXPECT_EQ(FileUnpack("d.qxp", 0, buffer.data(), size), 0) << c.what;
        EXPECT_NE(Log().find(c.message), std::string::npos) << c.what;
        EXPECT_EQ(FileIsOpen(kSlotRead), 0) << c.what;
    }
}

TEST_F(PackTest, ReaderLimitsAndForms) {
    auto data = Compressible(1000);
    ASSERT_GT(FilePack("s.qxp", 1, 2, 0, kTime, data.data(), 1000), 0);
    // Exactly enough for the single entry of s.qxp; one byte less is refused.
    std::vector<uint8_t> buffer(kPackHeaderSize + kPackChunk);
    // Every entry needs a whole chunk of room, however short it is.
    EXPECT_EQ(FileUnpack("s.qxp", 0, buffer.data(), kPackHeaderSize + kPackChunk - 1), 0);
    EXPECT_NE(Log().find("ERROR: File Unpack Input Too Big s.qxp\n"), std::string::npos);
    EXPECT_EQ(FileUnpack("s.qxp", 0, buffer.data(), kPackHeaderSize), 0);
    // The buffer is large enough here, so the refusal comes from the 1 in place of 0. FilePack()
    // is checked for the same below.
    EXPECT_EQ(FileUnpack("s.qxp", 1, buffer.data(), static_cast<uint32_t>(buffer.size())), 0);
    EXPECT_EQ(FileUnpack("none.qxp", 0, buffer.data(), static_cast<uint32_t>(buffer.size())), 0);
    EXPECT_EQ(FilePack("s.qxp", 1, 2, 1, kTime, data.data(), 1000), 0);
    // The packer does not create a missing directory; it returns 0 and logs the name.
    EXPECT_EQ(FilePack("nodir/s.qxp", 1, 2, 0, kTime, data.data(), 1000), 0);
    EXPECT_NE(Log().find("ERROR: File Pack Cannot open nodir/s.qxp\n"), std::string::npos);
    // An empty index reads back as the header alone.
    ASSERT_EQ(FilePack("e.qxp", 1, 2, 0, kTime, nullptr, 0), static_cast<int>(kPackHeaderSize));
    EXPECT_EQ(FileUnpack("e.qxp", 0, buffer.data(), static_cast<uint32_t>(buffer.size())),
              static_cast<int>(kPackHeaderSize));
}
