// The programs that open the screen: the test-pattern tool writes its PNG; with
// no display, or when EGL cannot start, they end with a failure status.
#include <png.h>

#include "tests/grl2/grl2_test_util.h"

using grl2test::CountLines;
using grl2test::kBlack;
using grl2test::kGreen;
using grl2test::kRed;
using grl2test::LogLines;
using grl2test::Near;
using testsupport::Exists;
using testsupport::RunProcess;
using testsupport::TempRoot;

namespace {

// The tool runs as a process of its own, so a test learns about it only through its exit status,
// its log lines and the picture it leaves.
const std::string kPatternTool = std::string(COCKPIT_BUILD_DIR) + "/tools/grl2_pattern";

}  // namespace

TEST(Grl2Programs, ThePatternToolWritesThePatternAsPng) {
    TempRoot root;
    InitSysLog();
    auto r = RunProcess({kPatternTool, "pattern.png"}, {}, root.home(), 60000);
    ASSERT_EQ(r.exitCode, 0);
    auto log = LogLines(root);
    // One start line and one end line mean that the initialisation ran once and came to its end.
    EXPECT_EQ(CountLines(log, "GRL2_Init start"), 1u);
    EXPECT_EQ(CountLines(log, "GRL2_Init end"), 1u);
    // rfind with position 0 matches only at the start of a line. The GRL2_Init lines pass because
    // their fourth character is 2, not a colon.
    for (const std::string& l : log) EXPECT_NE(l.rfind("GRL:", 0), 0u) << l;  // no EGL step failed

    // libpng's simplified reader wants a zeroed structure with the version set before the first
    // call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::string path = root.Path("pattern.png");
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    ASSERT_EQ(image.width, 640u);
    ASSERT_EQ(image.height, 480u);
    // The format must be set before PNG_IMAGE_SIZE is used, since the buffer size follows from it:
    // 3 bytes a pixel here.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    // Rows are packed with the top one first: (480,176) is pixel 176 * 640 + 480 = 113120 and
    // starts at byte 339360. The fixed 640 relies on the width asserted above.
    auto at = [&](int x, int y) {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * 640 + static_cast<size_t>(x)) * 3];
        return grl2test::Rgb{p[0], p[1], p[2]};
    };
    // The patches are 19 pixels apart starting at 16, and the 9 moves the probe off the patch's
    // edge: x is 16 + 38 + 9 = 63, y is 25.
    EXPECT_TRUE(Near(at(16 + 2 * 19 + 9, 16 + 9), kRed));   // palette entry 2
    EXPECT_TRUE(Near(at(16 + 5 * 19 + 9, 16 + 9), kGreen));  // entry 5
    EXPECT_TRUE(Near(at(480, 176), kGreen));  // the bar recoloured by handle
    EXPECT_TRUE(Near(at(600, 450), kBlack));  // the hidden cross is not drawn
}

TEST(Grl2Programs, NoDisplayOrNoEglEndsWithAFailureStatus) {
    struct Case {
        std::vector<std::string> env;
        std::string line;
    };
    // The first case leaves the EGL loader without a vendor library, so there is no display at
    // all. The second gets a display, but Mesa finds no driver, so the next step, eglInitialize,
    // fails.
    const Case cases[] = {
        {{"__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent/vendor.json"}, "GRL: no Display!"},
        {{"LIBGL_DRIVERS_PATH=/nonexistent", "LIBGL_ALWAYS_SOFTWARE=1"}, "GRL: eglInitialize() failed."},
    };
    for (const Case& c : cases) {
        for (const std::string& program : {kPatternTool, std::string(COCKPIT_BIN)}) {
            // Each of the four runs has its own root, so the counts of 1 and 0 below concern that
            // run alone.
            TempRoot root;
            InitSysLog();
            std::vector<std::string> args = {program, "out.png"};
            if (program == COCKPIT_BIN) args = {program, "--root=" + root.root()};
            auto r = RunProcess(args, c.env, root.home(), 60000);
            // These three checks tell a program that ended by itself with a failure from one that
            // hung or was killed by a signal.
            EXPECT_FALSE(r.timedOut);
            EXPECT_NE(r.exitCode, 0) << program << " " << c.line;  // never the status of an orderly end
            EXPECT_EQ(r.signal, 0);
            EXPECT_EQ(CountLines(LogLines(root), c.line), 1u) << program;
            EXPECT_EQ(CountLines(LogLines(root), "GRL2_Init end"), 0u) << program;
            EXPECT_FALSE(Exists(root.Path("out.png")));
        }
    }
}
