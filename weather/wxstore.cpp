// The weather store: G_Wx and the NEXRAD cells, start-up, the clearing of a
// source change and the receiver's status texts.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstring>
#include <ctime>

#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "platform/paths.h"
#include "weather/wxstate.h"

WX_STATE G_Wx;
uint8_t G_wxNexradCells[kWxNexradCells];

void ResetWxState() { std::memset(&G_Wx, 0, sizeof G_Wx); }

namespace {
constexpr const char* kWxDirs[] = {"/home/root/wx", "/home/root/wx/xm", "/home/root/wx/xm/srv", "/home/root/wx/fisb",
                                   "/home/root/wx/fisb/srv"};

// Makes the folder open to every user (the servers may run as others). 1 when
// it had to be made.
int MakeOpenDir(const char* path) {
    char mapped[4096];
    const char* p = PlatformPath(path, mapped, sizeof mapped);
    struct stat st {};
    if (stat(p, &st) == 0) return 0;
    if (mkdir(p, 0777) == 0) chmod(p, 0777);
    return 1;
}
}  // namespace

void WX_Init() {
    int made = 0;
    for (const char* dir : kWxDirs) made |= MakeOpenDir(dir);
    if (made != 0) SysLog("INFO: Building WX directory structure\n");
    RemoveOldWeather();
    ResetWxState();
    WX_ResetProducts();
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    G_Wx.Time.sec = static_cast<int32_t>(now.tv_sec);
    G_Wx.Time.usec = static_cast<int32_t>(now.tv_nsec / 1000);
    G_Wx.timeTick = GetNowTicks();
    G_Wx.windsLevel = G_NVRam.wxOpts & 0x0F;
    const time_t t = now.tv_sec;
    tm utc{};
    gmtime_r(&t, &utc);
    SysLog("INFO: WX Initializing G_Wx.Time with %02d:%02d:%02d\n", utc.tm_hour, utc.tm_min, utc.tm_sec);
}

void WX_ClearDecodedWeather() {
    std::memset(G_wxNexradCells, 0, sizeof G_wxNexradCells);
    // The NEXRAD fields from the stamp to the grid's reference and size.
    auto* first = reinterpret_cast<uint8_t*>(&G_Wx.nexradStamp);
    auto* last = reinterpret_cast<uint8_t*>(&G_Wx.nexradRows) + sizeof G_Wx.nexradRows;
    std::memset(first, 0, static_cast<size_t>(last - first));
    std::memset(&G_Wx.tfr, 0, sizeof G_Wx.tfr);
    std::memset(&G_Wx.metar, 0, sizeof G_Wx.metar);
    std::memset(&G_Wx.taf, 0, sizeof G_Wx.taf);
    std::memset(&G_Wx.lightning, 0, sizeof G_Wx.lightning);
    G_Wx.windsLevel = 0;
    std::memset(G_Wx.winds, 0, sizeof G_Wx.winds);
}

// ---- status texts of the XM receiver ----

const char* WX_SignalText() {
    if (G_Wx.statusValid == 0) return "UNKNOWN";
    switch (G_Wx.xmStatus.signal) {
    case 0: return "NONE";
    case 1: return "WEAK";
    case 2: return "MODERATE";
    case 3: return "STRONG";
    default: return "UNKNOWN";
    }
}

const char* WX_AntennaText() {
    if (G_Wx.statusValid == 0) return "UNKNOWN";
    switch (G_Wx.xmStatus.antenna) {
    case 0: return "DISCONNECTED";
    case 3: return "CONNECTED";
    case 7: return "SHORTED";
    default: return "UNKNOWN";
    }
}

const char* WX_ServiceText() {
    if (G_Wx.statusValid == 0) return "UNKNOWN";
    // The service word is bytes 72..75 of the record; bits 8..23 are the mask
    // of confirmed data services.
    const auto* rec = reinterpret_cast<const uint8_t*>(&G_Wx.xmStatus);
    const uint32_t word = static_cast<uint32_t>(rec[72]) | static_cast<uint32_t>(rec[73]) << 8 |
                          static_cast<uint32_t>(rec[74]) << 16 | static_cast<uint32_t>(rec[75]) << 24;
    const uint32_t services = (word >> 8) & 0xFFFF;
    switch (services) {
    case 0: return "BASIC";
    case 2: return "AVIATOR LITE";
    case 263: return "AVIATOR";
    case 311: return "AVIATOR PRO";
    case 503: return "RESPONDER";
    default: return (services & 2) != 0 ? "AVIATOR LITE" : "UNKNOWN";
    }
}
