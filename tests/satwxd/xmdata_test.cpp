// The data channel of satwxd: messages built here travel escaped and cut
// over several 0xEA packets, and come out as product files in their rotation,
// recorded in the status; bad messages are dropped with their log lines.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/pack.h"
#include "core/syslog.h"
#include "satwxd/server_status.h"
#include "satwxd/xmdata.h"
#include "tests/satwxd/ppmd_vectors.h"
#include "tests/satwxd/xm_test_messages.h"
#include "tests/support/test_support.h"
#include "weather/wxproduct.h"

using testsupport::Exists;
using testsupport::TempRoot;
using xmtest::Bytes;

namespace {

constexpr const char* kSrv = "/home/root/wx/xm/srv/";

class XmData : public ::testing::Test {
protected:
    void SetUp() override {
        InitSysLog();
        XM_DataChannelReset();
        G_xmStatus = XM_STATUS{};
    }
    // Sends a message escaped, in packets of about packetSize bytes, then the
    // next message's start marker, which has it checked.
    void Send(const Bytes& message, size_t packetSize = 100) {
        for (const Bytes& p : xmtest::Packets(xmtest::Escape(message), packetSize))
            XM_CbmReassemble(p.data(), static_cast<int>(p.size()));
        const uint8_t marker[] = {0xAB, 0xCD};
        XM_CbmReassemble(marker, 2);
    }
    std::string Path(const char* name) const { return root_.Path(std::string(kSrv) + name); }
    // The content of a product file (after the 348-byte header), or empty.
    Bytes Content(const char* name, PACK_HEADER* header = nullptr) {
        std::vector<uint8_t> buf(kXmWorkBufferSize + 2 * kPackChunk);
        const int n = FileUnpack((std::string(kSrv) + name).c_str(), 0, buf.data(), static_cast<uint32_t>(buf.size()));
        if (n <= static_cast<int>(kPackHeaderSize)) return {};
        if (header) PackHeaderFromBytes(buf.data(), header);
        return Bytes(buf.begin() + kPackHeaderSize, buf.begin() + n);
    }
    std::string Log() const { return testsupport::ReadFile(root_.Path(kSysLogPath)); }
    static size_t Count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
        return n;
    }
    std::vector<std::string> ServerFiles() const {
        std::vector<std::string> files = testsupport::ListTree(root_.Path("/home/root/wx/xm/srv"));
        return files;
    }
    const ppmdtest::Vector& Vec(const char* id) {
        if (vectors_.empty()) vectors_ = ppmdtest::LoadVectors();
        const ppmdtest::Vector* v = ppmdtest::Find(vectors_, id);
        if (v == nullptr) throw std::runtime_error("no vector");
        return *v;
    }
    bool HaveData() const { return !testsupport::TestDataDir().empty(); }

    TempRoot root_;
    std::vector<ppmdtest::Vector> vectors_;
};

#define REQUIRE_DATA() \
    if (!HaveData()) GTEST_SKIP() << "public test data (ppmd/) not found"

Bytes MetarFromS05(const ppmdtest::Vector& v) { return xmtest::Metar(ppmdtest::WithHeader(v), v.size); }

// --- lightning coding of the tests: 2-bit codes, run lengths, zlib ---

class TwoBitWriter {
public:
    void Code(unsigned c) {
        if (pos_ == 0) bytes_.push_back(0);
        bytes_.back() = static_cast<uint8_t>(bytes_.back() | c << (6 - 2 * pos_));
        pos_ = (pos_ + 1) & 3;
    }
    // The code 11 at step 3 and its literal, placed as the decoder reads it.
    void Literal(uint8_t value) {
        const unsigned at = pos_;
        Code(3);
        if (at == 0) {
            bytes_.back() = static_cast<uint8_t>(bytes_.back() | (value & 0x0F) << 2);
            pos_ = 3;
        } else if (at == 1) {
            bytes_.back() = static_cast<uint8_t>(bytes_.back() | (value >> 2));
            bytes_.push_back(static_cast<uint8_t>((value & 3) << 6));
            pos_ = 1;
        } else {
            bytes_.push_back(static_cast<uint8_t>((value & 0x0F) << 4));
            pos_ = 2;
        }
    }
    // Cells of one value each, by the shortest codes from the running value.
    void Cells(const Bytes& cells) {
        for (uint8_t x : cells) {
            if (x == v_) {
                Code(0);
            } else if (x == static_cast<uint8_t>(v_ + 1)) {
                Code(1);
                v_ = x;
            } else if (x == static_cast<uint8_t>(v_ - 1)) {
                Code(2);
                v_ = x;
            } else {
                Code(3);  // step 2
                Code(3);  // step 3
                Literal(x);
            }
        }
    }
    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
    unsigned pos_ = 0;
    uint8_t v_ = 0;
};

Bytes RunLengths(const Bytes& in) {
    Bytes out;
    size_t i = 0;
    while (i < in.size()) {
        size_t zeros = 0;
        while (i + zeros < in.size() && in[i + zeros] == 0 && zeros < 129) ++zeros;
        if (zeros >= 2) {
            out.push_back(static_cast<uint8_t>(0x80 | (zeros - 2)));
            i += zeros;
            continue;
        }
        size_t n = 0;
        while (i + n < in.size() && n < 128 && !(in[i + n] == 0 && i + n + 1 < in.size() && in[i + n + 1] == 0)) ++n;
        if (n == 0) n = 1;
        out.push_back(static_cast<uint8_t>(n - 1));
        out.insert(out.end(), in.begin() + static_cast<long>(i), in.begin() + static_cast<long>(i + n));
        i += n;
    }
    return out;
}

Bytes Deflate(const Bytes& in) {
    uLongf n = compressBound(in.size());
    Bytes out(n);
    compress2(out.data(), &n, in.data(), in.size(), 9);
    out.resize(n);
    return out;
}

// A lightning product of coding 0 for the cells (laid out as the decoder
// writes them, rows 1494 cells apart). The run-length data goes deflated, or
// stored: as it is and 8 bytes more, which is also what a deflated length of
// exactly 8 more would be taken for.
Bytes LightningProduct(const Bytes& cells, uint16_t cols, uint16_t rows, bool stored = false) {
    TwoBitWriter w;
    w.Cells(cells);
    const Bytes runs = RunLengths(w.bytes());
    Bytes data = Deflate(runs);
    if (stored || data.size() == runs.size() + 8) {
        data = runs;
        data.resize(runs.size() + 8, 0);
    }
    return xmtest::Lightning0(data, static_cast<uint32_t>(runs.size()), static_cast<uint32_t>(w.bytes().size()),
                              cols, rows);
}

uint32_t Le32(const uint8_t* p) {
    return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

TEST(XmWdpCrc, KnownValueAndTableMatchBitwise) {
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(XM_WdpCrc(check, sizeof check), 0xD64E);  // CRC-16/GENIBUS check value
    Bytes data(300);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
    EXPECT_EQ(XM_WdpCrc(data.data(), data.size()), xmtest::Crc16(data.data(), data.size()));
}

TEST_F(XmData, MetarSplitOverPacketsBecomesItsProductFile) {
    REQUIRE_DATA();
    const ppmdtest::Vector& v = Vec("s05");
    const Bytes product = MetarFromS05(v);
    // The same METAR cut three ways goes to metar00, metar01 and metar02.
    for (size_t packet : {size_t{7}, size_t{180}, size_t{4000}}) Send(xmtest::Message(product), packet);
    for (const char* name : {"metar00", "metar01", "metar02"}) {
        SCOPED_TRACE(name);
        PACK_HEADER h{};
        const Bytes content = Content(name, &h);
        ASSERT_EQ(content.size(), 22 + v.original.size());
        EXPECT_TRUE(std::equal(product.begin(), product.begin() + 22, content.begin())) << "the header as received";
        EXPECT_TRUE(std::equal(v.original.begin(), v.original.end(), content.begin() + 22));
        EXPECT_EQ(h.tag, kXmTagXmwx);
        EXPECT_EQ(h.id, static_cast<uint32_t>(kWxMetar));
    }
    // The status names the newest file with the time stamp in its header.
    PACK_HEADER h{};
    ASSERT_FALSE(Content("metar02", &h).empty());
    EXPECT_STREQ(G_xmStatus.names[kWxMetar], "/home/root/wx/xm/srv/metar02");
    EXPECT_EQ(Le32(h.time), static_cast<uint32_t>(G_xmStatus.stamps[kWxMetar].sec));
    EXPECT_EQ(static_cast<int32_t>(Le32(h.time + 4)), static_cast<int32_t>(G_xmStatus.stamps[kWxMetar].usec));
    EXPECT_NE(static_cast<uint32_t>(G_xmStatus.stamps[kWxMetar].sec), 0u);
}

TEST_F(XmData, MessageWaitsForTheNextStartMarker) {
    REQUIRE_DATA();
    const Bytes wire = xmtest::Escape(xmtest::Message(MetarFromS05(Vec("s05"))));
    XM_CbmReassemble(wire.data(), static_cast<int>(wire.size()));
    EXPECT_FALSE(Exists(Path("metar00")));
    const uint8_t marker[] = {0xAB, 0xCD};
    XM_CbmReassemble(marker, 2);
    EXPECT_TRUE(Exists(Path("metar00")));
}

// Header bytes that read as a marker and as an escape travel escaped and
// reach the file as they were.
TEST_F(XmData, EscapedMarkerBytesAreRestored) {
    REQUIRE_DATA();
    Bytes product = MetarFromS05(Vec("s05"));
    product[10] = 0xAB;
    product[11] = 0xCD;
    product[12] = 0xAB;
    product[13] = 0xCC;
    const Bytes message = xmtest::Message(product);
    const Bytes wire = xmtest::Escape(message);
    EXPECT_GE(wire.size(), message.size() + 2);
    Send(message, 11);
    const Bytes content = Content("metar00");
    ASSERT_GE(content.size(), 22u);
    EXPECT_TRUE(std::equal(product.begin(), product.begin() + 22, content.begin()));
}

TEST_F(XmData, ThirtyTwoBitLength) {
    REQUIRE_DATA();
    Send(xmtest::Message(MetarFromS05(Vec("s05")), true));
    EXPECT_EQ(Content("metar00").size(), 22 + Vec("s05").original.size());
}

// NEXRAD: a 256 x 256 grid (s10 fills the model and cuts it off) rotates
// through 00, 01, 02 and back to 00.
TEST_F(XmData, NexradRotatesThroughThreeFiles) {
    REQUIRE_DATA();
    const ppmdtest::Vector& v = Vec("s10");
    const Bytes product = xmtest::Nexrad(ppmdtest::WithHeader(v), 256, 256);
    const char* expected[] = {"nexrad00", "nexrad01", "nexrad02", "nexrad00"};
    for (const char* name : expected) {
        Send(xmtest::Message(product), 1500);
        EXPECT_STREQ(G_xmStatus.names[kWxNexrad], (std::string("/home/root/wx/xm/srv/") + name).c_str());
    }
    const Bytes content = Content("nexrad01");
    ASSERT_EQ(content.size(), 29 + 65536u);
    EXPECT_TRUE(std::equal(v.original.begin(), v.original.end(), content.begin() + 29));
    EXPECT_EQ(ServerFiles(), (std::vector<std::string>{"nexrad00", "nexrad01", "nexrad02"}));
}

TEST_F(XmData, AfterARestartTheNewestFileIsWrittenNext) {
    REQUIRE_DATA();
    const Bytes product = xmtest::Nexrad(ppmdtest::WithHeader(Vec("s10")), 256, 256);
    for (int i = 0; i < 3; ++i) Send(xmtest::Message(product), 1500);
    PACK_HEADER h01{};
    ASSERT_FALSE(Content("nexrad01", &h01).empty());
    // nexrad01 is the newest on disk.
    const struct timespec times[] = {{1700000000, 0}, {1700000300, 0}, {1700000200, 0}};
    for (int r = 0; r < 3; ++r) {
        const struct timespec both[2] = {times[r], times[r]};
        ASSERT_EQ(utimensat(AT_FDCWD, Path(r == 0 ? "nexrad00" : r == 1 ? "nexrad01" : "nexrad02").c_str(), both, 0),
                  0);
    }
    // The restart: nothing kept but the files.
    XM_DataChannelReset();
    G_xmStatus = XM_STATUS{};
    XM_FindNewestFiles();
    EXPECT_STREQ(G_xmStatus.names[kWxNexrad], "/home/root/wx/xm/srv/nexrad01");
    EXPECT_EQ(static_cast<uint32_t>(G_xmStatus.stamps[kWxNexrad].sec), Le32(h01.time));
    EXPECT_STREQ(G_xmStatus.names[kWxMetar], "") << "no file, no name";
    EXPECT_EQ(static_cast<uint32_t>(G_xmStatus.stamps[kWxMetar].sec), 0u);

    Send(xmtest::Message(product), 1500);
    PACK_HEADER after{};
    ASSERT_FALSE(Content("nexrad01", &after).empty());
    EXPECT_STREQ(G_xmStatus.names[kWxNexrad], "/home/root/wx/xm/srv/nexrad01");
    EXPECT_EQ(Le32(after.time), static_cast<uint32_t>(G_xmStatus.stamps[kWxNexrad].sec));
    struct stat st {};
    ASSERT_EQ(stat(Path("nexrad01").c_str(), &st), 0);
    EXPECT_GT(st.st_mtim.tv_sec, 1700000300) << "rewritten";
}

TEST_F(XmData, NoFilesOnDiskStartsEveryRotationAt00) {
    XM_FindNewestFiles();
    for (int i = 0; i < kWxProductCount; ++i) EXPECT_STREQ(G_xmStatus.names[i], "");
    EXPECT_FALSE(Exists(root_.Path("/home/root/wx/xm/srv")));
}

// A winds product (the u and v messages of one level, coded with zlib or sent
// as they are) becomes the level's grid file: the product header, then the
// grid with the decoded components. A product whose u message does not
// decode is dropped.
TEST_F(XmData, WindsBecomeTheLevelsGridFile) {
    const std::string dir = testsupport::TestDataDir();
    if (dir.empty()) GTEST_SKIP() << "public test data (grib/) not found";
    const std::string text = testsupport::ReadFile(dir + "/grib/winds_lc_a.grb");
    const Bytes file(text.begin(), text.end());
    ASSERT_EQ(file.size(), 918u);
    const Bytes pair(file.begin(), file.begin() + 306);  // u and v at 850 hPa
    struct Case {
        const char* name;
        Bytes product;
    } cases[] = {
        {"winds0300", xmtest::Winds(0, Deflate(pair), static_cast<uint32_t>(pair.size()), 3)},
        {"winds0900", xmtest::Winds(0, pair, static_cast<uint32_t>(pair.size()), 9)},  // uncoded
    };
    for (const Case& c : cases) {
        Send(xmtest::Message(c.product));
        const Bytes content = Content(c.name);
        ASSERT_EQ(content.size(), 16 + kWxWindsGridSize) << c.name << "\n" << Log();
        EXPECT_TRUE(std::equal(c.product.begin(), c.product.begin() + 16, content.begin()));
        const uint8_t* grid = content.data() + 16;
        float u0, v0;
        memcpy(&u0, grid + 52, 4);
        memcpy(&v0, grid + 56, 4);
        EXPECT_NEAR(u0, 5.3, 1e-5);
        EXPECT_NEAR(v0, 3.0, 1e-5);
        EXPECT_EQ(Le32(grid + 44), 9u);
        EXPECT_EQ(Le32(grid + 48), 7u);
    }
    Bytes broken = pair;
    broken[5] = 0xFF;  // the u message longer than the product
    Send(xmtest::Message(xmtest::Winds(0, broken, static_cast<uint32_t>(broken.size()), 12)));
    EXPECT_FALSE(Exists(Path("winds1200")));
}

TEST_F(XmData, WindsWithBadZlibOrLevelWriteNothing) {
    const Bytes garbage(200, 0x5A);
    Send(xmtest::Message(xmtest::Winds(0, garbage, 900, 9)));
    Send(xmtest::Message(xmtest::Winds(0, garbage, 900, 45)));  // level 15: no such product
    const std::string log = Log();
    EXPECT_EQ(Count(log, "satwxd-ERROR - uncompress WINDS returned"), 1u) << log;
    EXPECT_EQ(Count(log, "satwxd-WARNING - WINDS level 45 names no product"), 1u) << log;
    EXPECT_EQ(Count(log, "GRIB"), 0u);
    EXPECT_TRUE(ServerFiles().empty());
}

// Lightning coded with zlib, run lengths and 2-bit codes: 1200 strikes in
// the grid, 1000 in the record, in walk order.
TEST_F(XmData, LightningKeepsAtMost1000Strikes) {
    constexpr uint16_t kCols = 1494, kRows = 40;
    Bytes cells(static_cast<size_t>(kCols) * kRows, 0);
    std::vector<size_t> at;
    for (size_t i = 0; i < 1200; ++i) at.push_back(i * 47 + 3);
    for (size_t i : at) cells[i] = static_cast<uint8_t>(1 + i % 9);  // literals among the steps
    Send(xmtest::Message(LightningProduct(cells, kCols, kRows)));
    const Bytes content = Content("lghtng00");
    ASSERT_EQ(content.size(), 37 + kWxStrikeRecordSize);
    const uint8_t* record = content.data() + 37;
    EXPECT_TRUE(std::all_of(record, record + 20, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(Le32(record + 20), 1000u);
    // Cell (row, col) lies (B/2 - row) cells north and (A/2 - col) cells west
    // of the centre (0, 0); a 1000 m cell is 0.008983 degree high and, at the
    // equator, as wide.
    const double cell = 1000 * 8.983060104577193e-6 * 262144;
    for (size_t k : {size_t{0}, size_t{1}, size_t{999}}) {
        const size_t row = at[k] / kCols, col = at[k] % kCols;
        EXPECT_NEAR(static_cast<int32_t>(Le32(record + 24 + 8 * k)), cell * (kRows / 2 - static_cast<double>(row)), 2);
        EXPECT_NEAR(static_cast<int32_t>(Le32(record + 28 + 8 * k)), -cell * (kCols / 2 - static_cast<double>(col)), 2);
    }
}

// The strike walk reads only cells the product wrote: neither the cells an
// earlier product left in the grid nor anything past it, however large the
// header's columns and rows.
TEST_F(XmData, LightningWalkStaysInsideThisProductsCells) {
    Bytes full(1494 * 4, 1);
    Send(xmtest::Message(LightningProduct(full, 1494, 4)));
    ASSERT_EQ(Le32(Content("lghtng00").data() + 37 + 20), 1000u);

    const Bytes few(10, 0);
    Send(xmtest::Message(LightningProduct(few, 1494, 1642)));
    EXPECT_EQ(Le32(Content("lghtng01").data() + 37 + 20), 0u) << "no strike from the earlier product";

    const Bytes some = {0, 3, 0, 0, 7};
    Send(xmtest::Message(LightningProduct(some, 65535, 65535)));
    EXPECT_EQ(Le32(Content("lghtng02").data() + 37 + 20), 2u);
}

// Run-length data stored instead of deflated gives the same strikes.
TEST_F(XmData, LightningStoredRunLengths) {
    Bytes cells(1494 * 3, 0);
    for (size_t i = 0; i < cells.size(); i += 101) cells[i] = static_cast<uint8_t>(i % 16);
    Send(xmtest::Message(LightningProduct(cells, 1494, 3, false)));
    Send(xmtest::Message(LightningProduct(cells, 1494, 3, true)));
    const Bytes deflated = Content("lghtng00"), stored = Content("lghtng01");
    ASSERT_EQ(deflated.size(), 37 + kWxStrikeRecordSize);
    const auto nonZero = std::count_if(cells.begin(), cells.end(), [](uint8_t c) { return c != 0; });
    EXPECT_EQ(Le32(deflated.data() + 37 + 20), static_cast<uint32_t>(nonZero));
    EXPECT_TRUE(std::equal(deflated.begin() + 37, deflated.end(), stored.begin() + 37));
}

TEST_F(XmData, LightningLimits) {
    // More cells than the run-length coding may give.
    const Bytes zeros(kXmLightningMaxCells / 4 + 10, 0);
    const Bytes runs = RunLengths(zeros);
    Send(xmtest::Message(xmtest::Lightning0(Deflate(runs), static_cast<uint32_t>(runs.size()),
                                            static_cast<uint32_t>(zeros.size()), 1494, 1642)));
    // A PPMd grid larger than the grid buffer.
    Bytes big = xmtest::Product(6, 1, 29, Bytes{'I', 0, 0x05, 0, 0, 0, 0});
    xmtest::Grid(big, 0, 0, 0, 0, 2989, 10, 1000);
    Send(xmtest::Message(big));
    // Stage sizes beyond any real product.
    Send(xmtest::Message(xmtest::Lightning0(Bytes(40, 1), 0x7FFFFFFF, 0x7FFFFFFF, 100, 100)));
    // Not inflatable.
    Send(xmtest::Message(xmtest::Lightning0(Bytes(40, 1), 100, 100, 100, 100)));
    const std::string log = Log();
    EXPECT_EQ(Count(log, "satwxd-WARNING - Lightning max size exceeded"), 1u) << log;
    EXPECT_EQ(Count(log, "satwxd-WARNING - WX Lightning to big for buffer"), 1u) << log;
    EXPECT_EQ(Count(log, "refused"), 1u) << log;
    EXPECT_EQ(Count(log, "inflate failed"), 1u) << log;
    EXPECT_TRUE(ServerFiles().empty());
}

// Bad messages: each dropped with its line; the stream goes on.
TEST_F(XmData, BadMessagesAreDroppedWithTheirLogLines) {
    REQUIRE_DATA();
    const Bytes good = xmtest::Message(MetarFromS05(Vec("s05")));
    struct Case {
        const char* what;
        Bytes message;
        const char* line;  // nullptr: dropped silently
    };
    std::vector<Case> cases;
    Bytes badCrc = good;
    badCrc[30] ^= 0x40;
    cases.push_back({"check value", badCrc, "WARNING: WDP Bad CRC\n"});
    cases.push_back({"short", {0xAB, 0xCD, 0x20, 0x00, 1}, nullptr});
    cases.push_back({"length 7", {0xAB, 0xCD, 7, 0, 1, 2, 3, 4, 5, 6, 7}, "INFO: WX Message smaller than minimum: 7\n"});
    cases.push_back({"length 0", {0xAB, 0xCD, 0, 0, 1, 2, 3, 4, 5}, "INFO: WX Message smaller than minimum: 0\n"});
    cases.push_back({"length past the message", {0xAB, 0xCD, 40, 0, 1, 2, 3, 4, 5, 6, 7, 8},
                     "INFO: WX Message size out-of-bounds: 40, avail:12\n"});
    cases.push_back({"32-bit length 0", {0xAB, 0xCD, 0xFF, 0xFF, 0, 0, 0, 0, 1, 2, 3},
                     "INFO: WX Message size out-of-bounds: 0, avail:11\n"});
    cases.push_back({"32-bit length 409600", {0xAB, 0xCD, 0xFF, 0xFF, 0x00, 0x40, 0x06, 0x00, 1, 2, 3},
                     "INFO: WX Message size out-of-bounds: 409600, avail:11\n"});
    cases.push_back({"32-bit length huge", {0xAB, 0xCD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3},
                     "INFO: WX Message size out-of-bounds: 2147483647, avail:11\n"});
    cases.push_back({"32-bit length without product", {0xAB, 0xCD, 0xFF, 0xFF, 6, 0, 0, 0, 1, 2, 3},
                     "INFO: WX Message smaller than minimum: 6\n"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = Log().size();
        Send(c.message);
        const std::string added = Log().substr(before);
        if (c.line == nullptr) {
            EXPECT_EQ(added, "");
        } else {
            EXPECT_EQ(added, c.line);
        }
    }
    EXPECT_TRUE(ServerFiles().empty());
    Send(good);
    EXPECT_TRUE(Exists(Path("metar00")));
}

// Product headers that announce more than the message holds, huge sizes and
// corrupt data: the product is dropped, nothing is read past the message.
TEST_F(XmData, BadProductsAreDropped) {
    REQUIRE_DATA();
    const ppmdtest::Vector& v = Vec("s05");
    Bytes longer = MetarFromS05(v);
    xmtest::PutLe32(longer, 2, static_cast<uint32_t>(longer.size()));  // compressed length past the product
    Bytes huge = MetarFromS05(v);
    xmtest::PutLe32(huge, 6, 0xFFFFFFF0u);
    Bytes corrupt = MetarFromS05(v);
    for (size_t i = 60; i < 90; ++i) corrupt[i] ^= 0x5A;
    Bytes cut = MetarFromS05(v);
    cut.resize(cut.size() - 400);
    xmtest::PutLe32(cut, 2, static_cast<uint32_t>(cut.size() - 22));
    const Bytes headerOnly = {5, 1, 0, 0};
    for (const Bytes* p : std::vector<const Bytes*>{&longer, &huge, &corrupt, &cut, &headerOnly})
        Send(xmtest::Message(*p));
    const std::string log = Log();
    EXPECT_EQ(Count(log, "satwxd-WARNING - METAR compressed length"), 1u) << log;
    EXPECT_EQ(Count(log, "satwxd-WARNING - XMWX METARs to Big for buffer (-16) TAF\n"), 1u) << log;
    EXPECT_EQ(Count(log, "satwxd-ERROR - PPMd_uncompress METAR returned"), 2u) << log;
    EXPECT_EQ(Count(log, "shorter than its header"), 1u) << log;
    EXPECT_TRUE(ServerFiles().empty());
}

// A product's messages are logged the first 5 times only.
TEST_F(XmData, EachProductLogsFiveTimes) {
    Bytes p = xmtest::Metar(Bytes{'I', 0, 0x05, 1, 2, 3}, 100);
    for (int i = 0; i < 8; ++i) Send(xmtest::Message(p));
    EXPECT_EQ(Count(Log(), "PPMd_uncompress METAR returned"), 5u);
    Bytes t = p;
    t[0] = kWxTypeTaf;
    Send(xmtest::Message(t));
    EXPECT_EQ(Count(Log(), "PPMd_uncompress TAF returned"), 1u) << "a counter of its own";
}

// Packets that would overflow the message buffer are dropped; the message
// they belonged to is dropped too and the stream resynchronises.
TEST_F(XmData, OverflowIsDroppedAndTheStreamGoesOn) {
    REQUIRE_DATA();
    const uint8_t marker[] = {0xAB, 0xCD};
    XM_CbmReassemble(marker, 2);
    const Bytes filler(60000, 0x11);
    for (int i = 0; i < 7; ++i) XM_CbmReassemble(filler.data(), static_cast<int>(filler.size()));
    EXPECT_EQ(Count(Log(), "WARNING: CBM Packet overflow detected sz:60000 @ pos360002\n"), 1u) << Log();
    Send(xmtest::Message(MetarFromS05(Vec("s05"))));
    EXPECT_TRUE(Exists(Path("metar00")));
    const Bytes huge(kXmMessageBufferSize, 0x22);
    XM_CbmReassemble(huge.data(), static_cast<int>(huge.size()));
    EXPECT_EQ(Count(Log(), "WARNING: CBM Packet overflow detected sz:409600 @ pos2\n"), 1u) << Log();
}

// A marker or an escape cut at a packet's end is data: the message fails
// its check.
TEST_F(XmData, MarkersAndEscapesSplitAtPacketEnds) {
    REQUIRE_DATA();
    Bytes product = MetarFromS05(Vec("s05"));
    product[10] = 0xAB;
    product[11] = 0xCD;
    const Bytes wire = xmtest::Escape(xmtest::Message(product));
    const size_t escape = 4 + 10;  // the escape triple of header byte 10
    ASSERT_EQ(wire[escape], 0xAB);
    ASSERT_EQ(wire[escape + 1], 0xCC);
    for (size_t cut : {escape + 1, escape + 2}) {
        XM_CbmReassemble(wire.data(), static_cast<int>(cut));
        XM_CbmReassemble(wire.data() + cut, static_cast<int>(wire.size() - cut));
        const uint8_t marker[] = {0xAB, 0xCD};
        XM_CbmReassemble(marker, 1);
        XM_CbmReassemble(marker + 1, 1);  // the marker cut too: not a marker
        XM_CbmReassemble(marker, 2);
    }
    EXPECT_EQ(Count(Log(), "WARNING: WDP Bad CRC\n"), 2u) << Log();
    EXPECT_TRUE(ServerFiles().empty());
}

TEST_F(XmData, ProductIndexAbove29IsIgnored) {
    const uint8_t data[4] = {1, 2, 3, 4};
    EXPECT_EQ(XM_WriteProductFile(data, sizeof data, 30), 0);
    EXPECT_EQ(XM_WriteProductFile(data, sizeof data, 5), 1);
    EXPECT_TRUE(Exists(Path("winds0000")));
    char path[64];
    EXPECT_STREQ(XM_ProductPath(19, 2, path, sizeof path), "/home/root/wx/xm/srv/winds4202");
}
