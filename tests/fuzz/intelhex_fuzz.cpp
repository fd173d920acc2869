// The ARINC software load's readers of outside input: the Intel HEX checker
// over the card's file and the scan of the boot loader's replies.
//
// Input: a byte choosing the piece size the file is read in (1..256), then the
// file's text, which also serves as one boot-loader reply. The checker must
// give the same verdict and the same bad line whatever the pieces, name a line
// when it refuses, and never read past the text; the scan must leave the flow
// flag 0 or 1 and end the transfer exactly when the reply holds a '!'.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "devices/arinc_upgrade.h"
#include "devices/intel_hex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t piece = static_cast<size_t>(data[0]) + 1;
    const uint8_t* text = data + 1;
    const size_t n = size - 1;

    INTEL_HEX_CHECK whole;
    const bool good = IntelHexCheck(text, n, &whole);
    INTEL_HEX_CHECK parts;
    IntelHexBegin(&parts);
    for (size_t at = 0; at < n; at += piece) IntelHexFeed(&parts, text + at, n - at < piece ? n - at : piece);
    const bool goodParts = IntelHexFinish(&parts);
    if (good != goodParts || whole.badLine != parts.badLine || std::strcmp(whole.why, parts.why) != 0) std::abort();
    if (good != (whole.badLine == 0) || (good && (n == 0 || text[0] != ':'))) std::abort();
    if (whole.size > kIntelHexMaxFile + 1) std::abort();

    int32_t resume = data[0] & 1;
    const bool finished = ScanBootReply(text, static_cast<int32_t>(n), &resume);
    if (resume != 0 && resume != 1) std::abort();
    if (finished != (std::memchr(text, '!', n) != nullptr)) std::abort();
    if (finished && std::memchr(text, '!', n) == text + n - 1 && resume != 0) std::abort();
    return 0;
}
