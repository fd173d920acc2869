// The line reader of the FILE slots (FileReadLine), which the key/value files
// and every text file of the card go through. The first byte chooses the
// caller's buffer size (0..255); the rest is the file. Whatever the bytes, the
// lines read back in order must give the file again, each one terminated
// inside the buffer and no longer than it allows.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/files.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    fuzz::Reader in(data, size);
    const size_t bufSize = in.Byte();
    size_t fileLen = 0;
    const uint8_t* file = in.Rest(&fileLen);
    fuzz::WriteFile("lines.txt", file, fileLen);
    if (!FileOpen("lines.txt", kSlotRead, kFileRead, nullptr)) abort();

    // One byte past the buffer the caller gave: a write there is a fault.
    std::vector<char> buf(bufSize + 1, '\x5A');
    std::vector<uint8_t> back;
    for (size_t reads = 0; reads <= fileLen + 1; ++reads) {
        const int n = FileReadLine(kSlotRead, bufSize > 0 ? buf.data() : nullptr, bufSize);
        if (buf[bufSize] != '\x5A') abort();
        if (n <= 0) break;
        const size_t len = static_cast<size_t>(n);
        if (len + 1 > bufSize || buf[len] != '\0') abort();
        // A line ends at its line end, at the end of the file, or where the buffer is full.
        const void* nl = std::memchr(buf.data(), '\n', len);
        if (nl != nullptr && static_cast<const char*>(nl) != buf.data() + len - 1) abort();
        back.insert(back.end(), buf.data(), buf.data() + len);
    }
    FileClose(kSlotRead);
    if (bufSize >= 2 && (back.size() != fileLen || (fileLen > 0 && std::memcmp(back.data(), file, fileLen) != 0)))
        abort();
    return 0;
}
