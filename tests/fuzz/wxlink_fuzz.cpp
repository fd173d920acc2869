// Records that reach the weather link from the network, and the settings the
// link pass depends on. The input is a series of records, each a kind byte
// and its bytes:
//   0: a server status record (1278 bytes, fewer at the end) of source 1 or
//      2 (next byte), put through the link pass a few times;
//   1: a status item (27 or 28) as the display link delivers it, through its
//      receive handler, then a link pass;
//   2: one product entry of a status record written as a server writes it:
//      source, server unit (170..181), product index, a newer stamp and a
//      name of the server's folder and product with two bytes of the input
//      for its number (or, by a flag, a raw name), then link passes;
//   3: the weather source, this display's unit, a forced reload and the
//      clock's step, then one poll pass (which links or loads).
// A name may only ever become a link or a transfer path when it lies in its
// server's folder; nothing may be read or written outside a record.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/netlink.h"
#include "core/tick.h"
#include "core/xfer.h"
#include "map/map_view_writers.h"
#include "menus/link_setup.h"
#include "platform/paths.h"
#include "tests/fuzz/fuzz_support.h"
#include "weather/wxpoll.h"
#include "weather/wxproduct.h"
#include "weather/wxstate.h"

namespace {
constexpr int kKinds = 4;
constexpr uint32_t kSecond = 32768;

XM_STATUS& StatusOf(int32_t source) { return source == 1 ? G_Wx.xmStatus : G_Wx.fisbStatus; }

void LinkPasses(int32_t source, int passes) {
    for (int i = 0; i < passes; ++i) {
        TickAdvanceManual(2 * kSecond);
        WX_FetchRemote(source);
    }
}

void StatusRecord(fuzz::Reader& in) {
    const int32_t source = (in.Byte() & 1) + 1;
    XM_STATUS& s = StatusOf(source);
    size_t n = 0;
    const uint8_t* bytes = in.Take(sizeof s, &n);
    std::memset(&s, 0, sizeof s);
    std::memcpy(&s, bytes, n);
    ++(source == 1 ? G_Wx.xmStatusCount : G_Wx.fisbStatusCount);
    LinkPasses(source, 4);
}

// The datagram in a buffer of exactly its length, as the link hands it on.
void StatusItem(fuzz::Reader& in) {
    const uint8_t flags = in.Byte();
    const int32_t type = (flags & 1) != 0 ? 28 : 27;
    const uint16_t length = type == 27 ? sizeof(XM_STATUS) : static_cast<uint16_t>(1 + in.Le16() % sizeof(XM_STATUS));
    uint8_t datagram[kNetHeaderSize + sizeof(XM_STATUS)] = {6, 3, 1, static_cast<uint8_t>(type),
                                                            static_cast<uint8_t>(length),
                                                            static_cast<uint8_t>(length >> 8)};
    const uint32_t seq = in.Le32();
    std::memcpy(datagram + 6, &seq, 4);
    size_t n = 0;
    const uint8_t* bytes = in.Take(length, &n);
    std::memcpy(datagram + kNetHeaderSize, bytes, n);
    NetRxWx(datagram, kNetHeaderSize + length);
    LinkPasses(type == 27 ? 1 : 2, 1);
}

void ProductEntry(fuzz::Reader& in) {
    const uint8_t flags = in.Byte();
    const int32_t source = (flags & 1) + 1;
    XM_STATUS& s = StatusOf(source);
    s.serverUnit = 170 + in.Byte() % 12;
    const int32_t index = in.Byte() % kWxProductCount;
    s.stamps[index].sec += 1 + in.Byte();
    char* name = s.names[index];
    if ((flags & 2) != 0) {
        size_t n = 0;
        const uint8_t* bytes = in.Take(kXmStatusNameSize, &n);
        std::memset(name, 0, kXmStatusNameSize);
        std::memcpy(name, bytes, n);
    } else {
        const char a = static_cast<char>(in.Byte()), b = static_cast<char>(in.Byte());
        const char* folder = source == 1 ? "/home/root/wx/xm/srv/" : "/home/root/wx/fisb/srv/";
        std::snprintf(name, kXmStatusNameSize, "%s%s%c%c", folder, kWxXmProductNames[index], a, b);
    }
    ++(source == 1 ? G_Wx.xmStatusCount : G_Wx.fisbStatusCount);
    LinkPasses(source, 1 + (flags >> 6));
}

void Settings(fuzz::Reader& in) {
    const uint8_t flags = in.Byte();
    G_mapWeatherDevice = flags & 3;
    G_netAddr.ownUnit = 175 + (flags >> 2 & 7) % 5;
    G_Wx.forceReload = (flags & 0x20) != 0 ? 1 : 0;
    TickAdvanceManual(static_cast<uint32_t>(in.Byte()) * (kSecond / 8));
    WX_PollProducts();
}

// Each input starts from the same files: the server folders and no product
// links or queued transfers left by the one before.
void FreshFiles() {
    static bool made = false;
    if (!made) {
        made = true;
        InstallLinkHooks();  // the status items land in G_Wx, as the program binds them
        PlatformMakeDirs("/home/root/wx/xm/srv");
        PlatformMakeDirs("/home/root/wx/fisb/srv");
    }
    XferStop();
    for (int32_t source : {1, 2})
        for (int i = 0; i < kWxProductCount; ++i)
            if (WX_ProductTable(source)[i].path != nullptr) fuzz::RemoveFile(WX_ProductTable(source)[i].path);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    FreshFiles();
    TickUseManualClock(1000 * kSecond);
    ResetWxState();
    WX_ResetProducts();
    G_wxPoll = WX_POLL_STATE{};
    G_netAddr.ownUnit = 175;
    G_netAddr.srcUnit = 176;
    G_mapWeatherDevice = 1;
    fuzz::Reader in(data, size);
    while (!in.Empty()) {
        switch (in.Byte() % kKinds) {
        case 0: StatusRecord(in); break;
        case 1: StatusItem(in); break;
        case 2: ProductEntry(in); break;
        case 3: Settings(in); break;
        default: break;
        }
    }
    return 0;
}
