// The packed-file reader (FileUnpack) that reads the weather products back.
// The first byte chooses the reader's buffer (from no room up to the full
// 40 pieces); the rest is the file. The reader must refuse what does not hold
// together and never write past the buffer it was given.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "core/pack.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    fuzz::Reader in(data, size);
    const uint8_t room = in.Byte();
    size_t fileLen = 0;
    const uint8_t* file = in.Rest(&fileLen);
    fuzz::WriteFile("product.pck", file, fileLen);

    // Room for 0..40 pieces after the header, less a few bytes when the low
    // bits say so, so that a buffer one byte short is tried too.
    const uint32_t pieces = (room >> 2) % (kPackMaxEntries + 1);
    const uint32_t bufferSize = kPackHeaderSize + pieces * kPackChunk - (room & 3u);
    // Exactly the room given, so that the sanitizer sees a write past it.
    const std::unique_ptr<uint8_t[]> buffer(new uint8_t[bufferSize]);
    const int n = FileUnpack("product.pck", 0, buffer.get(), bufferSize);
    if (n < 0 || static_cast<uint32_t>(n) > bufferSize) abort();
    if (n != 0 && static_cast<uint32_t>(n) < kPackHeaderSize) abort();
    return 0;
}
