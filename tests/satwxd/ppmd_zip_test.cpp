// Side by side with independent tools: 7-Zip writes ZIP method-98 (PPMd
// variant I) entries at several orders with both restoration methods and a
// 1 MB model; our decoder core, the tools/ decoder and bsdtar (libarchive)
// must all give the original back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "satwxd/ppmd.h"
#include "tests/satwxd/ppmd_vectors.h"
#include "tests/support/test_support.h"

using testsupport::RunProcess;
using testsupport::TempRoot;

namespace {

constexpr const char* k7zz = "/usr/bin/7zz";
constexpr const char* kBsdtar = "/usr/bin/bsdtar";

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) {
    return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// The coded data of the first entry of a ZIP file written by 7-Zip (sizes in
// the local header), with its parameter word.
bool FirstEntry(const std::vector<uint8_t>& zip, uint16_t* word, std::vector<uint8_t>* data, uint32_t* size) {
    if (zip.size() < 30 || Le32(zip.data()) != 0x04034B50 || Le16(&zip[8]) != 98) return false;
    const uint32_t packed = Le32(&zip[18]);
    *size = Le32(&zip[22]);
    const size_t at = 30 + Le16(&zip[26]) + Le16(&zip[28]);
    if (packed < 2 || at + packed > zip.size()) return false;
    *word = Le16(&zip[at]);
    data->assign(zip.begin() + static_cast<long>(at) + 2, zip.begin() + static_cast<long>(at + packed));
    return true;
}

bool Shell(const std::string& command, const std::string& cwd) {
    auto r = RunProcess({"/bin/sh", "-c", command}, {}, cwd, 120000);
    return !r.timedOut && r.exitCode == 0;
}

}  // namespace

TEST(PpmdZip, SevenZipEntriesDecodeAlikeInCoreToolAndBsdtar) {
    const std::string data = testsupport::TestDataDir();
    if (data.empty()) GTEST_SKIP() << "public test data (ppmd/) not found";
    if (access(k7zz, X_OK) != 0 || access(kBsdtar, X_OK) != 0) GTEST_SKIP() << "7zz or bsdtar not installed";
    TempRoot root;
    const std::string dir = root.home();

    struct Setting {
        unsigned order;
        const char* level;  // 7-Zip: -mx=5 restarts the model, -mx=9 cuts it off
        unsigned method;
    };
    const Setting settings[] = {{2, "5", 0}, {6, "9", 1}, {8, "5", 0}, {16, "9", 1}, {16, "5", 0}};
    const char* originals[] = {"metar_large.txt", "hgt_N44W072_first64k.bin", "apache2.txt"};
    std::vector<uint8_t> arena(1u << 20);
    int checked = 0;
    for (const char* name : originals) {
        const std::string original = data + "/ppmd/original/" + name;
        const std::vector<uint8_t> want = ppmdtest::ReadBytes(original);
        ASSERT_FALSE(want.empty()) << name;
        for (const Setting& s : settings) {
            SCOPED_TRACE(std::string(name) + " order " + std::to_string(s.order) + " -mx=" + s.level);
            const std::string zip = dir + "/t.zip";
            unlink(zip.c_str());
            ASSERT_TRUE(Shell(std::string(k7zz) + " a -bd -tzip -mm=PPMd -mo=" + std::to_string(s.order) +
                                  " -mmem=1m -mx=" + s.level + " t.zip '" + original + "' >/dev/null",
                              dir));

            uint16_t word = 0;
            std::vector<uint8_t> coded;
            uint32_t size = 0;
            ASSERT_TRUE(FirstEntry(ppmdtest::ReadBytes(zip), &word, &coded, &size));
            const PPMD_PARAMS params = PPMd_ZipParams(word);
            EXPECT_EQ(params.order, s.order);
            EXPECT_EQ(params.memory, 1u << 20);
            EXPECT_EQ(params.method, s.method);
            ASSERT_EQ(size, want.size());

            std::vector<uint8_t> out(size);
            uint32_t len = size;
            ASSERT_EQ(PPMd_DecodeRaw(params, arena.data(), arena.size(), out.data(), &len, coded.data(), coded.size()),
                      kPpmdOk);
            EXPECT_EQ(len, size);
            EXPECT_TRUE(out == want) << "core";

            ASSERT_TRUE(Shell(std::string(kBsdtar) + " -xOf t.zip > bsdtar.out", dir));
            EXPECT_TRUE(ppmdtest::ReadBytes(dir + "/bsdtar.out") == want) << "bsdtar";
            ASSERT_TRUE(Shell(std::string(PPMD_DECODE_BIN) + " -o tool.out t.zip", dir));
            EXPECT_TRUE(ppmdtest::ReadBytes(dir + "/tool.out") == want) << "tools/ppmd_decode";
            ++checked;
        }
    }
    EXPECT_EQ(checked, 15);
}

// The tool decodes satwxd's 3-byte header streams as well.
TEST(PpmdZip, ToolDecodesAHeaderStream) {
    const std::vector<ppmdtest::Vector> vectors = ppmdtest::LoadVectors();
    if (vectors.empty()) GTEST_SKIP() << "public test data (ppmd/) not found";
    TempRoot root;
    const ppmdtest::Vector* v = ppmdtest::Find(vectors, "s05");
    ASSERT_NE(v, nullptr);
    const std::vector<uint8_t> stream = ppmdtest::WithHeader(*v);
    ASSERT_TRUE(testsupport::WriteFile(root.Path("s05.ppmd"), std::string(stream.begin(), stream.end())));
    ASSERT_TRUE(Shell(std::string(PPMD_DECODE_BIN) + " -o s05.out s05.ppmd", root.home()));
    EXPECT_TRUE(ppmdtest::ReadBytes(root.Path("s05.out")) == v->original);
    // A cut stream is reported, not written.
    ASSERT_TRUE(testsupport::WriteFile(root.Path("cut.ppmd"), std::string(stream.begin(), stream.begin() + 100)));
    EXPECT_FALSE(Shell(std::string(PPMD_DECODE_BIN) + " -o cut.out cut.ppmd 2>/dev/null", root.home()));
}
