// The BMP loader (LoadBitmap) that reads the start-up logo and the pictures
// of the card. The first byte chooses the destination's size (the whole
// picture buffer, or a part of it) and whether the info header is wanted; the
// rest is the file. A refused file must leave the destination untouched.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "grl2/grl2_tex.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    fuzz::Reader in(data, size);
    const uint8_t choice = in.Byte();
    size_t fileLen = 0;
    const uint8_t* file = in.Rest(&fileLen);
    fuzz::WriteFile("picture.bmp", file, fileLen);

    // The whole buffer, or 1/2 .. 1/128 of it, placed at the end of an
    // allocation of the whole size, so that the sanitizer sees a write past it.
    // The buffer is filled once and again only after a picture was loaded.
    static const std::unique_ptr<uint8_t[]> buffer(new uint8_t[kPictureBufSize]);
    static const std::unique_ptr<uint8_t[]> untouched(new uint8_t[kPictureBufSize]);
    static bool clean = false;
    if (!clean) {
        std::memset(buffer.get(), 0xAB, kPictureBufSize);
        std::memset(untouched.get(), 0xAB, kPictureBufSize);
        clean = true;
    }
    const size_t capacity = kPictureBufSize >> (choice & 7);
    uint8_t* dest = buffer.get() + (kPictureBufSize - capacity);
    uint8_t info[36];
    const int r = LoadBitmap("picture.bmp", dest, capacity, (choice & 8) != 0 ? info : nullptr);
    if (r != 0 && r != 1) abort();
    if (r == 1 && std::memcmp(buffer.get(), untouched.get(), kPictureBufSize) != 0) abort();
    if (r == 0) clean = false;
    return 0;
}
