// The public PPMd coder that the product generator uses (python3-ppmd through
// tools/ppmd_encode.py) rebuilds every public stream byte for byte; and the
// generator's messages come out of satwxd's data channel as the product files
// of their reports.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/pack.h"
#include "core/syslog.h"
#include "satwxd/xmdata.h"
#include "satwxd/xmstatus.h"
#include "tests/satwxd/ppmd_vectors.h"
#include "tests/support/test_support.h"
#include "tools/xm_messages.h"
#include "weather/wxproduct.h"

namespace {

bool HaveCoder() { return system("/usr/bin/python3 -c 'import ppmd' >/dev/null 2>&1") == 0; }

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
    while (std::getline(in, line))
        if (!line.empty()) text += std::string(word) + " " + line + std::string(1, '\0');
    return text;
}

TEST(WxProducts, MessagesBecomeTheProductFilesOfTheirReports) {
    const std::string data = testsupport::TestDataDir();
    if (data.empty()) GTEST_SKIP() << "public test data not found";
    if (!HaveCoder()) GTEST_SKIP() << "python3-ppmd is not installed (scripts/deps.sh installs it)";
    testsupport::TempRoot root;
    InitSysLog();
    XM_DataChannelReset();
    G_xmStatus = XM_STATUS{};
    const std::string out = root.root() + "/products.xm";
    const std::string cmd = std::string("'" WX_PRODUCTS_BIN "' --out='") + out + "' --metar='" + data +
                            "/metar/metar_us.txt' --taf='" + data + "/metar/taf.txt' --grib='" + data +
                            "/grib/winds_lc_a.grb' --pair=2 --level=18 --time=1718100000 >/dev/null";
    ASSERT_EQ(system(cmd.c_str()), 0);
    const std::string bytes = testsupport::ReadFile(out);
    // In packets as the receiver cuts its data.
    for (const xmmsg::Bytes& p : xmmsg::Packets(xmmsg::Bytes(bytes.begin(), bytes.end()), 200))
        XM_CbmReassemble(p.data(), static_cast<int>(p.size()));

    std::vector<uint8_t> buf(kXmWorkBufferSize + 2 * kPackChunk);
    auto content = [&](const char* name) {
        const int n = FileUnpack((std::string("/home/root/wx/xm/srv/") + name).c_str(), 0, buf.data(),
                                 static_cast<uint32_t>(buf.size()));
        return n > static_cast<int>(kPackHeaderSize)
                   ? std::string(buf.begin() + kPackHeaderSize, buf.begin() + n)
                   : std::string();
    };
    const std::string metar = content("metar00"), taf = content("taf00"), winds = content("winds1800");
    ASSERT_GT(metar.size(), 22u) << testsupport::LogText(root);
    EXPECT_EQ(metar.substr(22), Records(data + "/metar/metar_us.txt", "METAR"));
    ASSERT_GT(taf.size(), 22u);
    EXPECT_EQ(static_cast<uint8_t>(taf[0]), 42);
    EXPECT_EQ(taf.substr(22), Records(data + "/metar/taf.txt", "TAF"));
    ASSERT_EQ(winds.size(), 16 + kWxWindsGridSize);
    float u0;
    memcpy(&u0, winds.data() + 16 + 52, 4);
    EXPECT_NEAR(u0, 15.3, 1e-5);  // 500 hPa, first point
}

TEST(WxProducts, TheTfrDocumentBecomesTheTfrProduct) {
    if (!HaveCoder()) GTEST_SKIP() << "python3-ppmd is not installed (scripts/deps.sh installs it)";
    testsupport::TempRoot root;
    InitSysLog();
    XM_DataChannelReset();
    G_xmStatus = XM_STATUS{};
    const std::string out = root.root() + "/products.xm", xml = root.root() + "/TFR.xml";
    const std::string cmd = std::string("'" WX_PRODUCTS_BIN "' --out='") + out + "' --tfr=28.0,-107.0 --tfr-xml='" +
                            xml + "' --time=1718100000 >/dev/null";
    ASSERT_EQ(system(cmd.c_str()), 0);
    const std::string bytes = testsupport::ReadFile(out);
    XM_CbmReassemble(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
    std::vector<uint8_t> buf(kXmWorkBufferSize + 2 * kPackChunk);
    const int n = FileUnpack("/home/root/wx/xm/srv/tfr00", 0, buf.data(), static_cast<uint32_t>(buf.size()));
    ASSERT_GT(n, static_cast<int>(kPackHeaderSize) + 14) << testsupport::LogText(root);
    const std::string product(buf.begin() + kPackHeaderSize, buf.begin() + n);
    EXPECT_EQ(static_cast<uint8_t>(product[0]), 35);
    uint32_t time = 0;
    memcpy(&time, product.data() + 10, 4);
    EXPECT_EQ(time, 1718100000u);
    EXPECT_EQ(product.substr(14), testsupport::ReadFile(xml));
    EXPECT_NE(product.find("<BOUND>C N"), std::string::npos) << "the circle";
}

}  // namespace
