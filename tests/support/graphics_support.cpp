// The graphics start-up shared by the rendering tests (its own library, so that
// the tests of the layers below the graphics do not link it).
#include <png.h>

#include "grl2/grl2.h"
#include "tests/support/test_support.h"

namespace testsupport {

bool ReadScreenshot(const std::string& path, uint8_t* rgba) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGBA;
    if (image.width != 640 || image.height != 480) {
        png_image_free(&image);
        return false;
    }
    return png_image_finish_read(&image, nullptr, rgba, 0, nullptr) != 0;
}

void InitGraphicsOnce() {
    static bool up = false;
    if (up) return;
    GRL2_Init();
    InitPalette();
    up = true;
}

}  // namespace testsupport
