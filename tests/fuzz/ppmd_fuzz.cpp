// PPMd_uncompress on any input: the 3-byte header and range-coded data. The
// output room (1 KB to 128 KB) follows the input's length. The decoder must
// give one of its result codes, keep the length unless it succeeds, and never
// touch memory outside its arena and the output.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "satwxd/ppmd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint32_t room = 1024u << (size % 8);
    // Exactly the room given, so that the sanitizer sees a write past it.
    const std::unique_ptr<uint8_t[]> out(new uint8_t[room]);
    uint32_t len = room;
    const int r = PPMd_uncompress(out.get(), &len, data, static_cast<uint32_t>(size));
    switch (r) {
        case kPpmdOk:
            if (len > room) abort();
            break;
        case kPpmdBadMethod:
        case kPpmdNoRoom:
        case kPpmdInputEnded:
        case kPpmdShortHeader:
        case kPpmdNotVariantI:
            if (len != room) abort();
            break;
        default:
            abort();
    }
    // Every call leaves the arena cleared.
    for (uint8_t b : G_ppmdArena)
        if (b != 0) abort();
    return 0;
}
