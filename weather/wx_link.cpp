// The link pass: each product name of the display becomes a symbolic link to
// the newest file its server announces in its status record, fetched first
// from the other display when the server runs there. The record arrives from
// the network, so its names and its sender are checked before a name becomes
// a link target or a transfer path.
#include <cstring>

#include "core/files.h"
#include "core/netlink.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "core/xfer.h"
#include "weather/wxpoll.h"

namespace {
constexpr uint32_t kTicks1s = 32768;
constexpr int kLogLimit = 5;
constexpr int32_t kFirstUnit = 175, kLastUnit = 179;

bool Limited(int32_t* count) {
    if (*count >= kLogLimit) return false;
    ++*count;
    return true;
}

// The server folder of the source and the file names its entries may carry.
const char* ServerDir(int32_t source) {
    return source == 1 ? "/home/root/wx/xm/srv/" : source == 2 ? "/home/root/wx/fisb/srv/" : nullptr;
}
}  // namespace

int WX_LinkServerAllowed(int32_t unit) { return unit >= kFirstUnit && unit <= kLastUnit ? 1 : 0; }

int WX_LinkNameAllowed(int32_t source, int32_t index, const char* name) {
    const char* dir = ServerDir(source);
    if (dir == nullptr || name == nullptr || index < 0 || index >= kWxProductCount) return 0;
    const size_t len = strnlen(name, kXmStatusNameSize);
    if (len == kXmStatusNameSize) return 0;  // not terminated within the record's field
    if (std::strstr(name, "..") != nullptr) return 0;
    const size_t dirLen = std::strlen(dir);
    if (len <= dirLen || std::strncmp(name, dir, dirLen) != 0) return 0;
    const char* file = name + dirLen;
    if (std::strchr(file, '/') != nullptr) return 0;
    if (source == 2) return 1;  // any plain name of the FIS-B server's folder
    // XM: the product's own name and a two-digit rotation number.
    const char* product = kWxXmProductNames[index];
    const size_t n = std::strlen(product);
    if (std::strncmp(file, product, n) != 0) return 0;
    const char* digits = file + n;
    return digits[0] >= '0' && digits[0] <= '9' && digits[1] >= '0' && digits[1] <= '9' && digits[2] == '\0' ? 1 : 0;
}

void WX_FetchRemote(int32_t source) {
    WX_PRODUCT* table = WX_ProductTable(source);
    if (table == nullptr) return;
    const XM_STATUS& status = source == 1 ? G_Wx.xmStatus : G_Wx.fisbStatus;
    // Nothing to link before the source's first status record.
    if ((source == 1 ? G_Wx.xmStatusCount : G_Wx.fisbStatusCount) == 0) return;
    const int32_t unit = status.serverUnit;
    if (unit > kLastUnit) {
        if (Limited(&G_wxPoll.badAddressLogs)) SysLog("ERROR: WX: Invalid server ip:%d\n", unit);
        return;
    }
    if (!WX_LinkServerAllowed(unit)) {
        if (Limited(&G_wxPoll.foreignUnitLogs)) SysLog("WARNING: WX: Status of unit %d not linked\n", unit);
        return;
    }
    const uint32_t now = GetNowTicks();
    int32_t& start = G_wxPoll.linkIndex[source - 1];
    if (start < 0 || start >= kWxProductCount) start = 0;
    for (int k = 0; k < kWxProductCount; ++k) {
        const int32_t i = (start + k) % kWxProductCount;
        WX_PRODUCT& e = table[i];
        const uint32_t stamp = status.stamps[i].sec;
        const char* name = status.names[i];
        if (e.handler == nullptr || stamp == 0 || name[0] == '\0' || stamp <= e.linkedStamp ||
            now - e.fetchTick <= kTicks1s)
            continue;
        if (!WX_LinkNameAllowed(source, i, name)) {
            if (Limited(&G_wxPoll.badNameLogs)) SysLog("WARNING: WX: Product file name refused (%.31s)\n", name);
            continue;
        }
        e.fetchTick = now;
        if (unit != G_netAddr.ownUnit) XferRequest(unit, name);
        if (MakeSymlink(name, e.path) == 0) {
            SysLog("WARNING: WX: Unable to make link to %s\n", name);
        } else {
            e.linkedStamp = stamp;
        }
        start = (i + 1) % kWxProductCount;
        return;
    }
}
