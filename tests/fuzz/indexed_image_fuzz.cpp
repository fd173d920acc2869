// The conversion of an indexed chart page (an 8-bit BMP image inside the page
// buffer) into the picture texture: GRL2_ConvertIndexedImage, reached through
// GRL2_UploadIndexedImage as the map does. The first two bytes place the
// image's header inside the buffer; the rest is the buffer. No GL context is
// made: the texture upload's GL calls do nothing without one, the conversion
// into the picture buffer is what is tried.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "grl2/grl2_tex.h"
#include "grl2/texture.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    static uint16_t colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = GRL2_Texel4444(static_cast<uint8_t>(i), 0x80, static_cast<uint8_t>(255 - i));

    fuzz::Reader in(data, size);
    const uint16_t at = in.Le16();
    size_t len = 0;
    const uint8_t* bytes = in.Rest(&len);
    // A buffer of exactly the page's size, so that a read past it is seen.
    const std::unique_ptr<uint8_t[]> page(new uint8_t[len > 0 ? len : 1]);
    if (len > 0) std::memcpy(page.get(), bytes, len);

    G_pictureTex.content = GRL2_PICTURE_NONE;
    const size_t headerAt = len > 0 ? at % (len + 1) : 0;  // len itself: a header just past the end
    GRL2_UploadIndexedImage(page.get(), len, page.get() + headerAt, colours);
    if (G_pictureTex.content != GRL2_PICTURE_NONE && G_pictureTex.content != GRL2_PICTURE_CHART) abort();

    // The conversion on its own, with the header at the buffer's start.
    const int r = GRL2_ConvertIndexedImage(page.get(), len, colours);
    if (r != 0 && r != 1) abort();
    return 0;
}
