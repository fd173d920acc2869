// The public PPMd coder that the product generator uses (python3-ppmd through
// tools/ppmd_encode.py) rebuilds every public stream byte for byte; and the
// generator's messages come out of satwxd's data channel as the product files
// of their reports.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/pack.h"
#include "core/syslog.h"
#include "satwxd/server_status.h"
#include "satwxd/xmdata.h"
#include "tests/satwxd/ppmd_vectors.h"
#include "tests/support/test_support.h"
#include "tools/xm_messages.h"
#include "weather/wxproduct.h"

namespace {

// The exit status of the import tells whether the module is there. It asks the same interpreter
// that Encode runs, so a Python found elsewhere on the path does not count.
bool HaveCoder() { return system("/usr/bin/python3 -c 'import ppmd' >/dev/null 2>&1") == 0; }

// Runs the coder script over files in dir, with order, memory and method as its arguments. A
// failed run gives an empty vector, which the caller's comparison with the expected stream reports
// as a mismatch.
std::vector<uint8_t> Encode(const ppmdtest::Vector& v, const std::string& dir) {
    const std::string in = dir + "/in.bin", out = dir + "/out.bin";
    testsupport::WriteFile(in, std::string(v.original.begin(), v.original.end()));
    const std::string cmd = "/usr/bin/python3 '" PPMD_ENCODE_SCRIPT "' " + std::to_string(v.order) + " " +
                            std::to_string(v.memory) + " " + std::to_string(v.method) + " <'" + in + "' >'" + out +
                            "'";
    if (system(cmd.c_str()) != 0) return {};
    const std::string text = testsupport::ReadFile(out);
    return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(PpmdEncode, RebuildsEveryPublicStreamByteForByte) {
    const std::vector<ppmdtest::Vector> vectors = ppmdtest::LoadVectors();
    if (vectors.empty()) GTEST_SKIP() << "public test data (ppmd/) not found";
    if (!HaveCoder()) GTEST_SKIP() << "python3-ppmd is not installed (scripts/deps.sh installs it)";
    testsupport::TempRoot root;
    for (const ppmdtest::Vector& v : vectors) EXPECT_EQ(Encode(v, root.root()), v.stream) << v.id;
}

// Reports as the generator writes them: "<word> <line>", each ended by a NUL.
std::string Records(const std::string& path, const char* word) {
    std::ifstream in(path);
    std::string line, text;
    // The NUL is added as a one-character string because a "\0" literal would append nothing.
    // Blank lines yield no record.
    while (std::getline(in, line))
        if (!line.empty()) text += std::string(word) + " " + line + std::string(1, '\0');
    return text;
}

// Runs the generator with `args` and hands its messages to satwxd's data
// channel in packets as the receiver cuts its data; false when it failed.
bool Generate(const std::string& dir, const std::string& args) {
    // The log, the data channel and the status are global and outlive a test, so they are reset
    // before each run; otherwise one test's messages could affect the next.
    InitSysLog();
    XM_DataChannelReset();
    G_xmStatus = XM_STATUS{};
    const std::string out = dir + "/products.xm";
    // Only the output path is quoted here; args goes to the shell as it stands, so callers quote
    // the paths they put in it.
    const std::string cmd = std::string("'" WX_PRODUCTS_BIN "' --out='") + out + "' " + args + " >/dev/null";
    if (system(cmd.c_str()) != 0) return false;
    const std::string bytes = testsupport::ReadFile(out);
    for (const xmmsg::Bytes& p : xmmsg::Packets(xmmsg::Bytes(bytes.begin(), bytes.end()), 200))
        XM_CbmReassemble(p.data(), static_cast<int>(p.size()));
    return true;
}

// The content of a server product file after its packed header, or empty.
std::string ProductFile(const char* name) {
    std::vector<uint8_t> buf(kXmWorkBufferSize + 2 * kPackChunk);
    const int n = FileUnpack((std::string("/home/root/wx/xm/srv/") + name).c_str(), 0, buf.data(),
                             static_cast<uint32_t>(buf.size()));
    // A negative count, or one that covers no more than the header, gives an empty string. Callers
    // therefore assert the size before they index into the result.
    return n > static_cast<int>(kPackHeaderSize) ? std::string(buf.begin() + kPackHeaderSize, buf.begin() + n)
                                                 : std::string();
}

TEST(WxProducts, MessagesBecomeTheProductFilesOfTheirReports) {
    const std::string data = testsupport::TestDataDir();
    if (data.empty()) GTEST_SKIP() << "public test data not found";
    if (!HaveCoder()) GTEST_SKIP() << "python3-ppmd is not installed (scripts/deps.sh installs it)";
    testsupport::TempRoot root;
    ASSERT_TRUE(Generate(root.root(), "--metar='" + data + "/metar/metar_us.txt' --taf='" + data +
                                          "/metar/taf.txt' --grib='" + data +
                                          "/grib/winds_lc_a.grb' --pair=2 --level=18 --time=1718100000"));
    const std::string metar = ProductFile("metar00"), taf = ProductFile("taf00"), winds = ProductFile("winds1800");
    // The records start at offset 22. The size is asserted first because substr throws when its
    // start lies past the end.
    ASSERT_GT(metar.size(), 22u) << testsupport::LogText(root);
    EXPECT_EQ(metar.substr(22), Records(data + "/metar/metar_us.txt", "METAR"));
    ASSERT_GT(taf.size(), 22u);
    EXPECT_EQ(static_cast<uint8_t>(taf[0]), 42);
    EXPECT_EQ(taf.substr(22), Records(data + "/metar/taf.txt", "TAF"));
    ASSERT_EQ(winds.size(), 16 + kWxWindsGridSize);
    float u0;
    // The value is copied out because offset 16 + 52 = 68 in a character buffer promises no
    // alignment for a float.
    memcpy(&u0, winds.data() + 16 + 52, 4);
    EXPECT_NEAR(u0, 15.3, 1e-5);  // 500 hPa, first point
}

TEST(WxProducts, TheTfrDocumentBecomesTheTfrProduct) {
    if (!HaveCoder()) GTEST_SKIP() << "python3-ppmd is not installed (scripts/deps.sh installs it)";
    testsupport::TempRoot root;
    const std::string xml = root.root() + "/TFR.xml";
    ASSERT_TRUE(Generate(root.root(), "--tfr=28.0,-107.0 --tfr-xml='" + xml + "' --time=1718100000"));
    const std::string product = ProductFile("tfr00");
    ASSERT_GT(product.size(), 14u) << testsupport::LogText(root);
    EXPECT_EQ(static_cast<uint8_t>(product[0]), 35);
    uint32_t time = 0;
    // The time fills bytes 10 to 13, and the document follows directly at 14.
    memcpy(&time, product.data() + 10, 4);
    EXPECT_EQ(time, 1718100000u);
    // The generator writes this XML file in the same run, so the product must carry the document
    // unchanged.
    EXPECT_EQ(product.substr(14), testsupport::ReadFile(xml));
    EXPECT_NE(product.find("<BOUND>C N"), std::string::npos) << "the circle";
}

TEST(WxProducts, NexradStormsAndLightningAroundThePosition) {
    if (!HaveCoder()) GTEST_SKIP() << "python3-ppmd is not installed (scripts/deps.sh installs it)";
    testsupport::TempRoot root;
    ASSERT_TRUE(Generate(root.root(), "--nexrad=28.0,-107.0 --lightning=28.0,-107.0 --time=1718100000"));
    // Putting the bytes together by shifts works at any alignment and on any host byte order.
    const auto le32 = [](const uint8_t* p) { return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | p[3] << 24); };

    // NEXRAD: the standard grid of 2 km cells centred on the position, storm
    // cells of every level 1 to 7 within a degree of it and nothing far off.
    const std::string nexradFile = ProductFile("nexrad00");
    const std::vector<uint8_t> nexrad(nexradFile.begin(), nexradFile.end());
    // The 29 bytes before the grid plus 2988 x 1642 = 4906296 cells make 4906325 bytes. The exact
    // size is asserted because the loops below index every cell.
    ASSERT_EQ(nexrad.size(), 29u + 2988u * 1642u) << testsupport::LogText(root);
    // Positions are in millionths of a degree, so 28.0 is stored as 28000000.
    EXPECT_EQ(le32(&nexrad[7]), 28000000);
    EXPECT_EQ(le32(&nexrad[11]), -107000000);
    EXPECT_EQ(le32(&nexrad[15]), 1718100000);
    const uint8_t* cells = nexrad.data() + 29;
    int levels[8] = {};
    int far = 0;
    for (int r = 0; r < 1642; ++r)
        for (int c = 0; c < 2988; ++c) {
            // Cells are stored row by row: the middle one, row 821 and column 1494, is at 821 x
            // 2988 + 1494 = 2454642.
            const uint8_t v = cells[static_cast<size_t>(r) * 2988 + static_cast<size_t>(c)];
            if (v == 0) continue;
            // The test keeps the index inside the eight counters. A larger value is not counted as
            // a level but still counts as far when it lies outside the square.
            if (v <= 7) ++levels[v];
            // 821 and 1494 are half the rows and columns, and 60 cells of 2 km are 120 km, a
            // little over one degree of latitude.
            if (std::abs(r - 821) > 60 || std::abs(c - 1494) > 60) ++far;  // about 1 degree
        }
    for (int v = 1; v <= 7; ++v) EXPECT_GT(levels[v], 0) << "level " << v;
    EXPECT_EQ(far, 0);

    // Lightning: every strike within a degree and a half of the position.
    const std::string lightningFile = ProductFile("lghtng00");
    const std::vector<uint8_t> lightning(lightningFile.begin(), lightningFile.end());
    // The size allows for exactly one strike record after the first 37 bytes.
    ASSERT_EQ(lightning.size(), 37u + kWxStrikeRecordSize);
    const uint8_t* record = lightning.data() + 37;
    const int32_t strikes = le32(record + 20);
    // The minimum also makes sure that the loop below checks something.
    EXPECT_GE(strikes, 30);
    for (int32_t k = 0; k < strikes; ++k) {
        // Strikes are pairs of 32-bit values from offset 24, eight bytes apart, so strike 1 is at
        // 32 and 36. A degree is 262144 units: 28.0 is 7340032.
        EXPECT_NEAR(le32(record + 24 + 8 * k) / 262144.0, 28.0, 1.5) << k;
        EXPECT_NEAR(le32(record + 28 + 8 * k) / 262144.0, -107.0, 1.5) << k;
    }
}

}  // namespace
