// The data channel of satwxd on any packets: the input is a series of
// packets, each a 2-byte little-endian length and that many bytes (fewer at
// the end), handed to XM_CbmReassemble; a start marker at the end has the
// last message checked, and the newest files are read back as at a restart.
// Messages and products of every kind end in product files or in drops with
// their log lines; nothing may read or write outside a buffer.
#include <cstdint>

#include "satwxd/xmdata.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    XM_DataChannelReset();
    fuzz::Reader in(data, size);
    while (!in.Empty()) {
        size_t n = 0;
        const uint8_t* packet = in.Take(in.Le16(), &n);
        XM_CbmReassemble(packet, static_cast<int>(n));
    }
    const uint8_t marker[] = {0xAB, 0xCD};
    XM_CbmReassemble(marker, 2);
    XM_FindNewestFiles();
    return 0;
}
