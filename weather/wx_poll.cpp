// The product tables of both sources and the poller that loads a product once
// its file has changed and then stayed unchanged for 10 s.
#include <sys/stat.h>

#include <cstring>

#include "core/cfgfile.h"
#include "core/clock.h"
#include "core/pack.h"
#include "core/tick.h"
#include "records/map_view_record.h"
#include "platform/paths.h"
#include "weather/fisb.h"
#include "weather/wxhandlers.h"
#include "weather/wxpoll.h"

namespace {
constexpr uint32_t kTicks1s = 32768;
constexpr uint32_t kSettleTicks = 10 * kTicks1s;
constexpr uint32_t kSettleSeconds = 10;
constexpr uint32_t kProductBufSize = 5242880;

#define XM(name) "/home/root/wx/xm/" name
#define FISB(name) "/home/root/wx/fisb/" name
#define WINDS(n) {0, XM("winds" #n), WX_WindsHandler, 0, 0, {}}

const WX_PRODUCT kXmProducts[kWxProductCount] = {
    {0, XM("nexrad"), WX_NexradHandler, 0, 0, {}},
    {0, XM("metar"), WX_MetarHandler, 0, 0, {}},
    {0, XM("taf"), WX_TafHandler, 0, 0, {}},
    {0, XM("tfr"), WX_TfrHandler, 0, 0, {}},
    {0, XM("lghtng"), WX_LightningHandler, 0, 0, {}},
    WINDS(00), WINDS(03), WINDS(06), WINDS(09), WINDS(12), WINDS(15), WINDS(18), WINDS(21),
    WINDS(24), WINDS(27), WINDS(30), WINDS(33), WINDS(36), WINDS(39), WINDS(42),
    {0, XM("airmets"), nullptr, 0, 0, {}},
    {0, XM("sigmets"), nullptr, 0, 0, {}},
    {0, XM("pireps"), nullptr, 0, 0, {}},
    {0, XM("echo_tops"), nullptr, 0, 0, {}},
    {0, XM("freeze_lev"), nullptr, 0, 0, {}},
    {0, XM("turb"), nullptr, 0, 0, {}},
    {0, XM("icing_cip"), nullptr, 0, 0, {}},
    {0, XM("icing_sld"), nullptr, 0, 0, {}},
    {0, XM("spare1"), nullptr, 0, 0, {}},
    {0, XM("spare2"), nullptr, 0, 0, {}},
};

#define NONE(name) {0, FISB(name), nullptr, 0, 0, {}}
const WX_PRODUCT kFisbProducts[kWxProductCount] = {
    {0, FISB("nexrad"), FISB_NexradHandler, 0, 0, {}},
    {0, FISB("metar"), FISB_MetarHandler, 0, 0, {}},
    {0, FISB("taf"), FISB_TafHandler, 0, 0, {}},
    {0, FISB("tfr"), FISB_GraphicsHandler, 0, 0, {}},
    NONE("lghtng"),
    NONE("winds00"), NONE("winds03"), NONE("winds06"), NONE("winds09"), NONE("winds12"), NONE("winds15"),
    NONE("winds18"), NONE("winds21"), NONE("winds24"), NONE("winds27"), NONE("winds30"), NONE("winds33"),
    NONE("winds36"), NONE("winds39"), NONE("winds42"),
    NONE("airmets"), NONE("sigmets"), NONE("pireps"), NONE("echo_tops"), NONE("freeze_lev"), NONE("turb"),
    NONE("icing_cip"), NONE("icing_sld"),
    {0, FISB("gndstn"), FISB_GndStnHandler, 0, 0, {}},
    NONE("txttfr"),
};
#undef NONE
#undef WINDS
#undef FISB
#undef XM

static_assert(kScratchSize >= kProductBufSize);

int StatProduct(const char* path, struct stat* st) {
    char mapped[4096];
    return stat(PlatformPath(path, mapped, sizeof mapped), st) == 0 ? 1 : 0;
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// A time 10 s or less before the clock (a time ahead of it counts as old).
bool Recent(time_t t) { return static_cast<uint32_t>(G_dateTime.tvSec - static_cast<int64_t>(t)) <= kSettleSeconds; }
}  // namespace

WX_PRODUCT G_wxXmProducts[kWxProductCount];
WX_PRODUCT G_wxFisbProducts[kWxProductCount];
WX_POLL_STATE G_wxPoll;

namespace {
void FillTables() {
    std::memcpy(G_wxXmProducts, kXmProducts, sizeof G_wxXmProducts);
    std::memcpy(G_wxFisbProducts, kFisbProducts, sizeof G_wxFisbProducts);
}
}  // namespace

void WX_ResetProducts() {
    FillTables();
    G_wxPoll = WX_POLL_STATE{};
}

WX_PRODUCT* WX_ProductTable(int32_t source) {
    // The tables are filled on first use when start-up has not done it (tests).
    if (G_wxXmProducts[0].path == nullptr) FillTables();
    return source == 1 ? G_wxXmProducts : source == 2 ? G_wxFisbProducts : nullptr;
}

void WX_ReadProductFile(WX_PRODUCT* entry) {
    if (entry == nullptr || entry->handler == nullptr || entry->path == nullptr) return;
    struct stat st {};
    if (!StatProduct(entry->path, &st)) return;
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return;
    if (st.st_size == 0) return;
    const int n = FileUnpack(entry->path, 0, G_scratchBuf, kProductBufSize);
    if (n <= static_cast<int>(kPackHeaderSize)) return;
    entry->handler(G_scratchBuf + 12, G_scratchBuf + kPackHeaderSize, n - static_cast<int>(kPackHeaderSize));
}

void WX_ReadFisbNexradProduct() { WX_ReadProductFile(&WX_ProductTable(2)[kWxNexrad]); }

void WX_PollProducts() {
    WX_POLL_STATE& p = G_wxPoll;
    p.source = G_mapWeatherDevice;
    const uint32_t now = GetNowTicks();
    const bool force = G_Wx.forceReload != 0;
    if (!force && now - p.pollTick <= kTicks1s) {
        if (now - p.linkTick > kTicks1s) {
            p.linkTick = now;
            WX_FetchRemote(p.source);
        }
        return;
    }
    p.pollTick = now;
    const int32_t source = p.source;
    WX_PRODUCT* table = WX_ProductTable(source);
    if (table == nullptr) return;
    int32_t& index = p.pollIndex[source - 1];
    for (int k = 0; k < kWxProductCount; ++k) {
        if (index < 0 || index >= kWxProductCount) index = 0;
        WX_PRODUCT& e = table[index];
        bool loaded = false;
        struct stat st {};
        if (e.handler != nullptr && StatProduct(e.path, &st) && st.st_size != 0) {
            bool skip = false;
            if (!force) {
                skip = now - e.loadTick <= kSettleTicks || now - e.fetchTick <= kSettleTicks ||
                       Recent(st.st_ctim.tv_sec) || Recent(st.st_mtim.tv_sec) ||
                       (SameTime(st.st_mtim, e.fileStat.st_mtim) && st.st_size == e.fileStat.st_size);
            }
            if (!skip) {
                e.loadTick = now;
                WX_ReadProductFile(&e);
                e.fileStat = st;
                loaded = true;
            }
        }
        index = (index + 1) % kWxProductCount;
        if (!force && loaded) break;
    }
    G_Wx.forceReload = 0;
}
