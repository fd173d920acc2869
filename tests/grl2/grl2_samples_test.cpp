// The sample sheet tool: its documented command writes the PNG of every glyph,
// symbol, primitive kind and a BMP picture.
#include <png.h>

#include <algorithm>

#include "tests/grl2/grl2_test_util.h"

using grl2test::Near;
using grl2test::Rgb;
using testsupport::RunProcess;
using testsupport::TempRoot;

namespace {

const std::string kSampleTool = std::string(COCKPIT_BUILD_DIR) + "/tools/grl2_samples";

struct Png {
    std::vector<uint8_t> rgb;
    Rgb At(int x, int y) const {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * 640 + static_cast<size_t>(x)) * 3];
        return {p[0], p[1], p[2]};
    }
};

bool ReadPng(const std::string& path, Png* out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    if (image.width != 640 || image.height != 480) return false;
    image.format = PNG_FORMAT_RGB;
    out->rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, out->rgb.data(), 0, nullptr) != 0;
}

}  // namespace

TEST(Grl2SampleSheet, ToolWritesTheSampleSheet) {
    TempRoot root;
    auto r = RunProcess({kSampleTool, "samples.png"}, {}, root.home(), 60000);
    ASSERT_EQ(r.exitCode, 0);
    Png png;
    ASSERT_TRUE(ReadPng(root.Path("samples.png"), &png));
    // The first glyph line is lit; the magenta airport disc (symbol 0) sits at (30, 140).
    int lit = 0;
    for (int x = 0; x < 640; ++x)
        for (int y = 4; y < 24; ++y) lit += std::max({png.At(x, y)[0], png.At(x, y)[1], png.At(x, y)[2]}) > 128;
    EXPECT_GT(lit, 300);
    const Rgb disc = png.At(30, 140);
    EXPECT_GT(disc[0], 180);
    EXPECT_LT(disc[1], 120);
    // The picture of its own: white frame, the sun near its top right.
    EXPECT_TRUE(Near(png.At(487, 300), grl2test::kWhite, 20));
    EXPECT_TRUE(Near(png.At(486 + 92, 266 + 95 - 70), Rgb{255, 230, 60}, 24));
}

TEST(Grl2SampleSheet, RefusedPictureEndsWithAFailureStatus) {
    TempRoot root;
    ASSERT_TRUE(testsupport::WriteFile(root.Path("bad.bmp"), "BM not a picture"));
    auto r = RunProcess({kSampleTool, "samples.png", "bad.bmp"}, {}, root.home(), 60000);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(testsupport::Exists(root.Path("samples.png")));
}
