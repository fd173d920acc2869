// Records that reach the weather link checks from the network. The input is
// a series of records, each a kind byte and its bytes:
//   0: a server status record (1278 bytes, fewer at the end) of source 1 or
//      2 (next byte), put through the link pass a few times; a name may only
//      ever become a link or a transfer path when it lies in its server's
//      folder.
// Further kinds (other parsers of server input) take the next numbers.
#include <cstdint>
#include <cstring>

#include "core/netlink.h"
#include "core/tick.h"
#include "map/mapview.h"
#include "tests/fuzz/fuzz_support.h"
#include "weather/wxpoll.h"
#include "weather/wxstate.h"

namespace {
constexpr int kKinds = 1;  // raise with each kind added below

void StatusRecord(fuzz::Reader& in) {
    const int32_t source = (in.Byte() & 1) + 1;
    XM_STATUS& s = source == 1 ? G_Wx.xmStatus : G_Wx.fisbStatus;
    size_t n = 0;
    const uint8_t* bytes = in.Take(sizeof s, &n);
    std::memset(&s, 0, sizeof s);
    std::memcpy(&s, bytes, n);
    for (int i = 0; i < 4; ++i) {
        TickAdvanceManual(2 * 32768);
        WX_FetchRemote(source);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    TickUseManualClock(1000 * 32768);
    ResetWxState();
    WX_ResetProducts();
    G_netAddr.ownUnit = 175;
    G_netAddr.srcUnit = 176;
    fuzz::Reader in(data, size);
    while (!in.Empty()) {
        switch (in.Byte() % kKinds) {
        case 0: StatusRecord(in); break;
        default: break;
        }
    }
    return 0;
}
