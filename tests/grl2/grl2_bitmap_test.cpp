// LoadBitmap: BMP files in a temporary root read into a picture buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/syslog.h"
#include "tests/support/test_support.h"
#include "tests/grl2/grl2_test_util.h"
#include "grl2/grl2_tex.h"

namespace {

using testsupport::TempRoot;

// Stores the low 16 bits of `v` with the low byte first, the byte order of BMP fields. The index
// is not checked, so the string must already reach past `at + 1`.
void Put16(std::string* s, size_t at, uint32_t v) {
    (*s)[at] = static_cast<char>(v & 0xFF);
    (*s)[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string* s, size_t at, uint32_t v) {
    // Working on an unsigned value lets a test store a negative size through a cast: -30 becomes
    // E2 FF FF FF.
    for (int i = 0; i < 4; ++i) (*s)[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Members run r, g, b, while the file holds b, g, r, so MakeBmp swaps them as it writes.
struct Rgb8 {
    uint8_t r, g, b;
};

// A BMP file: 24 bits (pixel(col, fileRow) gives the colour) or 8 bits
// (index(col, fileRow) into `table`). Rows padded to four bytes, bottom row first.
struct BmpSpec {
    int32_t width = 4, height = 2;
    int bpp = 24;
    // Called only for 24 bits; `index` is called only for 8 bits. A spec may set both and switch
    // `bpp` alone.
    std::function<Rgb8(int, int)> pixel = [](int, int) { return Rgb8{0, 0, 0}; };
    std::function<uint8_t(int, int)> index = [](int, int) { return uint8_t{0}; };
    // Each entry takes four bytes in the file, and the entry count moves the start of the pixel
    // data.
    std::vector<Rgb8> table;
};

// Builds the whole file as zeros and fills in only the fields that matter. Compression stays 0
// (uncompressed) and so does the colour count, so the data offset alone shows how long the table
// is. Tests that need a broken file patch the returned string at the same offsets: 10 data offset,
// 14 header size, 18 width, 22 height, 28 bits per pixel, 34 image size.
std::string MakeBmp(const BmpSpec& spec) {
    const int rowBytes = spec.bpp == 24 ? 3 * spec.width : spec.width;
    // Rounds up to a multiple of four. A width of 5 gives 15 bytes and a stride of 16 at 24 bits,
    // or 5 bytes and a stride of 8 at 8 bits.
    const int stride = (rowBytes + 3) & ~3;
    const uint32_t tableLen = spec.bpp == 8 ? static_cast<uint32_t>(4 * spec.table.size()) : 0;
    // 14 bytes of file header and 40 of info header come before the table.
    const uint32_t offset = 54 + tableLen;
    const uint32_t imageSize = static_cast<uint32_t>(stride * spec.height);
    std::string s(offset + imageSize, '\0');
    s[0] = 'B';
    s[1] = 'M';
    Put32(&s, 2, static_cast<uint32_t>(s.size()));
    Put32(&s, 10, offset);
    Put32(&s, 14, 40);
    Put32(&s, 18, static_cast<uint32_t>(spec.width));
    Put32(&s, 22, static_cast<uint32_t>(spec.height));
    Put16(&s, 26, 1);
    Put16(&s, 28, static_cast<uint32_t>(spec.bpp));
    Put32(&s, 34, imageSize);
    // This must run before the pixel loop. At 24 bits the table has no room of its own, so entries
    // set in the spec land in the pixel area and the rows written next replace them.
    for (size_t e = 0; e < spec.table.size(); ++e) {
        s[54 + 4 * e] = static_cast<char>(spec.table[e].b);
        s[54 + 4 * e + 1] = static_cast<char>(spec.table[e].g);
        s[54 + 4 * e + 2] = static_cast<char>(spec.table[e].r);
    }
    for (int row = 0; row < spec.height; ++row) {
        for (int col = 0; col < spec.width; ++col) {
            const size_t at = offset + static_cast<size_t>(row) * stride;
            if (spec.bpp == 24) {
                const Rgb8 p = spec.pixel(col, row);
                s[at + 3 * col] = static_cast<char>(p.b);
                s[at + 3 * col + 1] = static_cast<char>(p.g);
                s[at + 3 * col + 2] = static_cast<char>(p.r);
            } else {
                s[at + col] = static_cast<char>(spec.index(col, row));
            }
        }
        // Padding bytes that would shear the picture if they were taken as pixels.
        for (int k = rowBytes; k < stride; ++k) s[offset + static_cast<size_t>(row) * stride + k] = '\x77';
    }
    return s;
}

class LoadBitmapTest : public ::testing::Test {
protected:
    void SetUp() override { InitSysLog(); }
    // Returns the bare name, not the full path, because LoadBitmap finds its files under the
    // temporary root. EXPECT is used since ASSERT cannot stand in a function that returns a value.
    std::string Write(const std::string& name, const std::string& data) {
        EXPECT_TRUE(testsupport::WriteFile(root_.Path(name), data));
        return name;
    }
    // Reads one 16-bit texel, low byte first: red in the top nibble, then green, blue and alpha.
    // Rows are a full texture row apart, whatever the picture's width.
    uint16_t Texel(int col, int row) const {
        const size_t at = static_cast<size_t>(row) * kPictureRowBytes4444 + 2 * static_cast<size_t>(col);
        return static_cast<uint16_t>(dest_[at] | dest_[at + 1] << 8);
    }
    std::string Log() const { return testsupport::LogText(root_); }

    TempRoot root_;
    // The inner parentheses matter: braces would make a vector of two elements instead of a filled
    // buffer.
    std::vector<uint8_t> dest_ = std::vector<uint8_t>(kPictureBufSize, 0xAB);  // 0xABAB: untouched
    // The 40-byte info header without its 4-byte size word, so `info_[k]` is file byte 18 + k.
    uint8_t info_[36] = {};
};

TEST_F(LoadBitmapTest, TwentyFourBitRowsBottomFirst) {
    BmpSpec spec;
    spec.width = 640;
    spec.height = 186;
    // Marked pixels in opposite corners fix the orientation: file row 0 must land in buffer row 0,
    // with no flip.
    spec.pixel = [](int col, int row) {
        if (col == 0 && row == 0) return Rgb8{255, 0, 0};
        if (col == 639 && row == 185) return Rgb8{255, 255, 255};
        if (col == 5 && row == 7) return Rgb8{0x12, 0x34, 0x56};
        return Rgb8{0, 0, 0};
    };
    const std::string path = Write("pic24.bmp", MakeBmp(spec));
    ASSERT_EQ(LoadBitmap(path.c_str(), dest_.data(), dest_.size(), info_), 0);
    EXPECT_EQ(Texel(0, 0), 0xF00F);      // red: red and alpha nibbles
    EXPECT_EQ(Texel(639, 185), 0xFFFF);  // white: all four
    EXPECT_EQ(Texel(1, 0), 0x000F);      // black: alpha only
    // Each channel keeps its top nibble: 0x12, 0x34, 0x56 give 1, 3, 5, and alpha is F.
    EXPECT_EQ(Texel(5, 7), 0x135F);
    EXPECT_EQ(Texel(640, 0), 0xABAB);    // beyond the width: untouched
    EXPECT_EQ(Texel(0, 186), 0xABAB);    // beyond the height: untouched
    EXPECT_EQ(info_[0] | info_[1] << 8, 640);  // the info header after its size word
    EXPECT_EQ(info_[4] | info_[5] << 8, 186);
    EXPECT_EQ(info_[10], 24);
}

TEST_F(LoadBitmapTest, RowPaddingIsSkipped) {
    for (int bpp : {24, 8}) {
        BmpSpec spec;
        spec.width = 5;
        spec.height = 3;
        spec.bpp = bpp;
        spec.table = {{0, 0, 0}, {0, 0, 255}};
        // Blue only in the last column: if the padding were read as pixels, the column would shift
        // from row 1 on.
        spec.pixel = [](int col, int) { return col == 4 ? Rgb8{0, 0, 255} : Rgb8{0, 0, 0}; };
        spec.index = [](int col, int) { return static_cast<uint8_t>(col == 4 ? 1 : 0); };
        const std::string path = Write("pad.bmp", MakeBmp(spec));
        ASSERT_EQ(LoadBitmap(path.c_str(), dest_.data(), dest_.size(), info_), 0) << bpp;
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 5; ++col) EXPECT_EQ(Texel(col, row), col == 4 ? 0x00FF : 0x000F) << bpp;
        }
    }
}

TEST_F(LoadBitmapTest, EightBitThroughTheColourTable) {
    BmpSpec spec;
    spec.bpp = 8;
    spec.width = 64;
    spec.height = 10;
    spec.table = {{0, 0, 0}, {0, 0, 255}, {255, 128, 16}};
    spec.index = [](int col, int row) { return static_cast<uint8_t>((col + row) % 3); };
    const std::string path = Write("pic8.bmp", MakeBmp(spec));
    ASSERT_EQ(LoadBitmap(path.c_str(), dest_.data(), dest_.size(), info_), 0);
    EXPECT_EQ(Texel(1, 0), 0x00FF);  // index 1: blue
    // 255, 128, 16 keep the nibbles F, 8, 1.
    EXPECT_EQ(Texel(0, 2), 0xF81F);  // index 2
    EXPECT_EQ(Texel(0, 0), 0x000F);
    EXPECT_EQ(Texel(63, 9), 0x000F);  // (63 + 9) % 3 == 0
}

TEST_F(LoadBitmapTest, EightBitImageSizeZeroConvertsNothing) {
    BmpSpec spec;
    spec.bpp = 8;
    spec.table = {{0, 0, 255}};
    std::string data = MakeBmp(spec);
    // An image size of zero counts as success with nothing converted, unlike a size that is merely
    // too small, which MalformedFilesAreRefused expects to fail.
    Put32(&data, 34, 0);
    const std::string path = Write("zero.bmp", data);
    EXPECT_EQ(LoadBitmap(path.c_str(), dest_.data(), dest_.size(), info_), 0);
    EXPECT_EQ(Texel(0, 0), 0xABAB);
}

// These files return 1 like the malformed ones but leave no log line. The three patched ones
// differ in signature, header size (108, not 40) and depth (32 bits).
TEST_F(LoadBitmapTest, NotOurKindOfBmpIsRefusedWithoutALogLine) {
    BmpSpec spec;
    std::string bx = MakeBmp(spec);
    bx[1] = 'X';
    std::string v5 = MakeBmp(spec);
    Put32(&v5, 14, 108);
    std::string deep = MakeBmp(spec);
    Put16(&deep, 28, 32);
    for (const auto& [name, data] : {std::pair<std::string, std::string>{"bx.bmp", bx}, {"v5.bmp", v5},
                                     {"deep.bmp", deep}}) {
        const std::string path = Write(name, data);
        EXPECT_EQ(LoadBitmap(path.c_str(), dest_.data(), dest_.size(), info_), 1) << name;
    }
    EXPECT_EQ(LoadBitmap("missing.bmp", dest_.data(), dest_.size(), info_), 1);
    EXPECT_EQ(Log().find("GRL2:"), std::string::npos);
    EXPECT_EQ(Texel(0, 0), 0xABAB);
}

TEST_F(LoadBitmapTest, TooBigForTheWorkBuffer) {
    std::string data = MakeBmp(BmpSpec{}).substr(0, 54);  // only the headers: the size decides first
    // 2000 x 1000 x 3 is 6,000,000 bytes. The exact message shows that the size was judged before
    // the missing pixel data was noticed.
    Put32(&data, 18, 2000);
    Put32(&data, 22, 1000);
    const std::string path = Write("big.bmp", data);
    EXPECT_EQ(LoadBitmap(path.c_str(), dest_.data(), dest_.size(), info_), 1);
    EXPECT_NE(Log().find("GRL2: LoadBitmap, bitmap too big\n"), std::string::npos);
}

// Files whose sizes do not hold: each refused with a log line, the picture
// buffer untouched, nothing read or written beyond a buffer (the sanitizers
// of the test build would stop the run).
TEST_F(LoadBitmapTest, MalformedFilesAreRefused) {
    BmpSpec base24;
    base24.width = 40;
    base24.height = 30;
    // White in both base files, so a converted texel would be 0xFFFF and stand out from the 0xAB
    // fill.
    base24.pixel = [](int, int) { return Rgb8{255, 255, 255}; };
    BmpSpec base8 = base24;
    base8.bpp = 8;
    base8.table = {{255, 255, 255}, {0, 0, 0}};
    const std::string ok24 = MakeBmp(base24), ok8 = MakeBmp(base8);

    struct Case {
        const char* name;
        std::string data;
    };
    std::vector<Case> cases;
    cases.push_back({"truncated pixels", ok24.substr(0, ok24.size() - 200)});
    // Thirty bytes end just after the depth field, so signature, header size and depth still look
    // right.
    cases.push_back({"truncated header", ok24.substr(0, 30)});
    cases.push_back({"truncated 8-bit", ok8.substr(0, ok8.size() - 1)});
    {
        std::string d = ok24;  // a row wider than the texture
        // One row of 1025 pixels needs 3076 bytes and the file holds 3600, so the width is the
        // fault, not a short file.
        Put32(&d, 18, 1025);
        Put32(&d, 22, 1);
        cases.push_back({"wider than the texture", d});
    }
    {
        std::string d = ok24;  // fits the work buffer, not the texture
        Put32(&d, 18, 1000000);
        Put32(&d, 22, 1);
        cases.push_back({"huge width", d});
    }
    {
        std::string d = ok24;
        Put32(&d, 18, 100);
        Put32(&d, 22, 1500);
        cases.push_back({"taller than the texture", d});
    }
    {
        std::string d = ok24;
        // The product is 3 x 2^32, which is 0 in 32 bits and would pass for an empty picture.
        Put32(&d, 18, 0x40000000);  // width x height x 3 overflows 32 bits
        Put32(&d, 22, 4);
        cases.push_back({"overflowing product", d});
    }
    {
        std::string d = ok24;
        Put32(&d, 22, static_cast<uint32_t>(-30));
        cases.push_back({"negative height", d});
    }
    {
        std::string d = ok24.substr(0, 54);  // width x height x 3 overflows 64 bits
        Put32(&d, 18, 0x7FFFFFFF);
        Put32(&d, 22, 0x7FFFFFFF);
        cases.push_back({"54-byte file of 0x7fffffff x 0x7fffffff", d});
    }
    {
        std::string d = ok24.substr(0, 54);  // two negatives make a huge positive product
        // The signs must be checked one by one: -2^31 times -2^31 is +2^62.
        Put32(&d, 18, 0x80000000u);
        Put32(&d, 22, 0x80000000u);
        cases.push_back({"54-byte file of -2^31 x -2^31", d});
    }
    {
        std::string d = ok8;  // colour table reaching beyond the file
        Put32(&d, 10, static_cast<uint32_t>(d.size() + 100));
        cases.push_back({"colour table beyond the file", d});
    }
    {
        std::string d = ok8;  // more than 256 entries
        Put32(&d, 10, 54 + 4 * 300);
        // Lengthened to hold 300 entries and all 1200 pixels, so that only the table's length is
        // wrong.
        d.resize(54 + 4 * 300 + 40 * 30, '\0');
        cases.push_back({"colour table too long", d});
    }
    {
        std::string d = ok8;
        // The rows need 40 x 30 = 1200 bytes.
        Put32(&d, 34, 100);  // image size short of the rows
        cases.push_back({"image size too small", d});
    }
    {
        std::string d = ok24;
        Put32(&d, 10, 20);  // pixel data inside the headers
        cases.push_back({"data offset in the header", d});
    }
    for (const Case& c : cases) {
        ASSERT_TRUE(testsupport::WriteFile(root_.Path(kSysLogPath), ""));  // a log of its own for each case
        const std::string path = Write("bad.bmp", c.data);
        EXPECT_EQ(LoadBitmap(path.c_str(), dest_.data(), dest_.size(), info_), 1) << c.name;
        const std::string log = Log();
        EXPECT_NE(log.find("GRL2: LoadBitmap"), std::string::npos) << c.name;
        // A sample is enough: 4099 is two rows of 2048 bytes plus 3, so each probe falls in a
        // different column. ASSERT stops at the first hit, as the buffer is shared by all cases.
        for (size_t i = 0; i < dest_.size(); i += 4099) ASSERT_EQ(dest_[i], 0xAB) << c.name;
    }
}

TEST_F(LoadBitmapTest, DestinationSmallerThanThePicture) {
    BmpSpec spec;
    spec.width = 10;
    spec.height = 10;
    const std::string path = Write("small.bmp", MakeBmp(spec));
    std::vector<uint8_t> tiny(2048 * 9, 0xAB);  // nine rows of room
    EXPECT_EQ(LoadBitmap(path.c_str(), tiny.data(), tiny.size(), info_), 1);
    EXPECT_EQ(tiny[0], 0xAB);
    // The last row needs only its own 10 texels, 20 bytes, not a full 2048-byte row, so this is
    // the smallest buffer that fits.
    std::vector<uint8_t> enough(2048 * 9 + 20, 0xAB);
    EXPECT_EQ(LoadBitmap(path.c_str(), enough.data(), enough.size(), info_), 0);
}

}  // namespace
