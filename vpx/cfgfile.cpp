// The display's copy of the VP-X configuration, cfg/QXSVPX.QXC: one table of
// keys (name, field, range) drives the writer, the reader and the range checks;
// the fixed defaults; the SAVE of a set-up page and the restore to a
// replaced controller.
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "core/cfgfile.h"
#include "core/files.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "engine/calibration.h"
#include "engine/engine.h"
#include "ui/messages.h"
#include "vpx/vpx_link.h"

namespace {

constexpr int32_t kCfgFileIndex = 10;  // QXSVPX
constexpr int32_t kCfgExtIndex = 1;    // QXC
constexpr uint32_t kRestoreGap = 164;  // 5 ms between the frames of a restore
constexpr int kRangeLogLimit = 10;

// The records of the file, each sent as one frame by a restore.
enum Record : int32_t { kRecFlap = 0, kRecRoll = 29, kRecPitch = 30, kRecWigwag = 31, kRecSystem = 32, kRecCount = 33 };

enum class Kind : uint8_t { Label, Bit, U8, U16, I32 };

struct Key {
    const char* suffix;
    Kind kind;
    uint16_t offset;   // into the record's structure (not for labels)
    uint8_t bit;       // Bit: which bit of the byte at offset
    int32_t min, max;  // the field's range (Bit: any number, its lowest bit counts)
    int32_t also;      // one more value allowed outside the range (-1 none), "none" of a slot field
    bool slotBreaker;  // the range is the slot's breaker range
};

constexpr int32_t kAny = INT32_MIN;

constexpr Key kFlapKeys[] = {
    {"LABEL", Kind::Label, 0, 0, 0, 0, -1, false},
    {"CTRL_TYPE", Kind::Bit, offsetof(VPX_FLAP_CFG, flags), 7, kAny, 0, -1, false},
    {"ENABLE", Kind::Bit, offsetof(VPX_FLAP_CFG, flags), 6, kAny, 0, -1, false},
    {"POLARITY", Kind::Bit, offsetof(VPX_FLAP_CFG, flags), 5, kAny, 0, -1, false},
    {"UP_POSN", Kind::U8, offsetof(VPX_FLAP_CFG, up), 0, 0, 255, -1, false},
    {"DN_POSN", Kind::U8, offsetof(VPX_FLAP_CFG, down), 0, 0, 255, -1, false},
    {"MID_1_POSN", Kind::U8, offsetof(VPX_FLAP_CFG, mid1), 0, 0, 255, -1, false},
    {"MID_2_POSN", Kind::U8, offsetof(VPX_FLAP_CFG, mid2), 0, 0, 255, -1, false},
    {"BREAKER", Kind::U8, offsetof(VPX_FLAP_CFG, breaker), 0, 1, 10, -1, false},
    {"OVERSPEED_POSN", Kind::U8, offsetof(VPX_FLAP_CFG, overspeed), 0, 0, 255, -1, false},
    {"MAX_SPEED", Kind::U16, offsetof(VPX_FLAP_CFG, maxSpeed), 0, 0, 500, -1, false},
    {"ENDPOINT_DURATION", Kind::U16, offsetof(VPX_FLAP_CFG, endpointDuration), 0, 0, 30, -1, false},
};
constexpr Key kPinKeys[] = {
    {"LABEL", Kind::Label, 0, 0, 0, 0, -1, false},
    {"ENABLE", Kind::I32, offsetof(VPX_DEVICE, enable), 0, 0, 1, -1, false},
    {"BREAKER", Kind::I32, offsetof(VPX_DEVICE, breakerAmps), 0, 0, 0, -1, true},
    {"SWITCH", Kind::I32, offsetof(VPX_DEVICE, switchId), 0, 0, 13, -1, false},
    // Any number: the fixed defaults make it 0 or 1.
    {"FAULT", Kind::I32, offsetof(VPX_DEVICE, fault), 0, kAny, 0, -1, false},
};
constexpr Key kRollKeys[] = {
    {"LABEL", Kind::Label, 0, 0, 0, 0, -1, false},
    {"ENABLE", Kind::Bit, offsetof(VPX_TRIM_CFG, flags), 6, kAny, 0, -1, false},
    {"POLARITY", Kind::Bit, offsetof(VPX_TRIM_CFG, flags), 5, kAny, 0, -1, false},
    {"UP_POSN", Kind::U8, offsetof(VPX_TRIM_CFG, up), 0, 0, 255, -1, false},
    {"DN_POSN", Kind::U8, offsetof(VPX_TRIM_CFG, down), 0, 0, 255, -1, false},
    {"MID_POSN", Kind::U8, offsetof(VPX_TRIM_CFG, mid), 0, 0, 255, -1, false},
};
constexpr Key kPitchKeys[] = {
    {"LABEL", Kind::Label, 0, 0, 0, 0, -1, false},
    {"ENABLE", Kind::Bit, offsetof(VPX_TRIM_CFG, flags), 6, kAny, 0, -1, false},
    {"POLARITY", Kind::Bit, offsetof(VPX_TRIM_CFG, flags), 5, kAny, 0, -1, false},
    {"UP_POSN", Kind::U8, offsetof(VPX_TRIM_CFG, up), 0, 0, 255, -1, false},
    {"DN_POSN", Kind::U8, offsetof(VPX_TRIM_CFG, down), 0, 0, 255, -1, false},
    {"MID_POSN", Kind::U8, offsetof(VPX_TRIM_CFG, mid), 0, 0, 255, -1, false},
    {"LOW_POWER", Kind::U8, offsetof(VPX_TRIM_CFG, lowPower), 0, 40, 90, -1, false},
    {"LOW_POWER_SPEED", Kind::U16, offsetof(VPX_TRIM_CFG, lowPowerSpeed), 0, 0, 300, -1, false},
};
constexpr Key kWigwagKeys[] = {
    {"LABEL", Kind::Label, 0, 0, 0, 0, -1, false},
    {"DEV1", Kind::U8, offsetof(VPX_WIGWAG_CFG, dev1), 0, 4, 28, 255, false},
    {"DEV2", Kind::U8, offsetof(VPX_WIGWAG_CFG, dev2), 0, 4, 28, 255, false},
    {"WARMUP", Kind::U8, offsetof(VPX_WIGWAG_CFG, warmup), 0, 5, 60, -1, false},
    {"SPEED", Kind::U8, offsetof(VPX_WIGWAG_CFG, speed), 0, 0, 200, -1, false},
};
// FIELD_BAK: 4..28 but 26, or 255 (checked below).
constexpr Key kSystemKeys[] = {
    {"OVERVOLTSEL", Kind::U8, offsetof(VPX_SYSTEM_CFG, overVoltSel), 0, 0, 1, -1, false},
    {"FIELD_BAK", Kind::U8, offsetof(VPX_SYSTEM_CFG, fieldBak), 0, 4, 28, 255, false},
};

struct RecordKeys {
    const Key* keys;
    int count;
};

template <size_t N>
constexpr RecordKeys Keys(const Key (&k)[N]) {
    return {k, static_cast<int>(N)};
}

// Where the records of the file live: in the mirror, or in the picture of a
// controller that never reported them.
struct Records {
    VPX_FLAP_CFG* flap;
    VPX_TRIM_CFG* roll;
    VPX_TRIM_CFG* pitch;
    VPX_WIGWAG_CFG* wigwag;
    VPX_SYSTEM_CFG* system;
    VPX_DEVICE* dev;  // kVpxDevices
};

Records Mirror() {
    return {&G_Vpx.flapCfg, &G_Vpx.rollCfg, &G_Vpx.pitchCfg, &G_Vpx.wigwagCfg, &G_Vpx.systemCfg, G_Vpx.dev};
}

// The keys, the prefix, the record's bytes and the label's slot of a record.
struct RecordView {
    RecordKeys keys;
    const char* prefix;
    uint8_t* base;
    int32_t labelSlot;  // -1: no label
};

template <typename T>
uint8_t* RecordBytes(T* record) {
    return reinterpret_cast<uint8_t*>(record);
}

RecordView View(int32_t rec, const Records& r = Mirror()) {
    switch (rec) {
    case kRecFlap: return {Keys(kFlapKeys), "FLAPS", RecordBytes(r.flap), 0};
    case kRecRoll: return {Keys(kRollKeys), "ROLL_TRIM", RecordBytes(r.roll), kVpxRollSlot};
    case kRecPitch: return {Keys(kPitchKeys), "PITCH_TRIM", RecordBytes(r.pitch), kVpxPitchSlot};
    case kRecWigwag: return {Keys(kWigwagKeys), "WIGWAG", RecordBytes(r.wigwag), 31};
    case kRecSystem: return {Keys(kSystemKeys), "SYSTEM", RecordBytes(r.system), -1};
    default: return {Keys(kPinKeys), G_vpxSlots[rec].prefix, RecordBytes(&r.dev[rec]), rec};
    }
}

// How each record came out of the last read. A restore sends the records
// taken; a refused one stays with the controller and fails the restore. A
// record that holds nothing but what a SAVE writes for a record the
// controller never reported (the set-up mode does not query it) is left out
// as well, but is no failure: there is nothing of it to restore.
enum class ReadResult : uint8_t { Taken, Refused, NeverReported };
ReadResult g_readResult[kRecCount];
int32_t g_rangeLogs = 0;

// Decimal as the file layer reads numbers: leading white space and a sign,
// digits up to the first other character; saturated to int32. 0 when there is
// no number.
int64_t ParseNumber(const char* s) {
    const char* p = s;
    const char* end = s + kCfgTextSize;
    while (p < end && *p != '\0' && std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    int64_t v = 0;
    while (p < end && *p >= '0' && *p <= '9') {
        if (v < (int64_t{1} << 40)) v = v * 10 + (*p - '0');
        ++p;
    }
    return negative ? -v : v;
}

bool InRange(const Key& k, int32_t rec, int64_t v) {
    if (k.kind == Kind::Bit || k.min == kAny) return v >= INT32_MIN && v <= INT32_MAX;
    int32_t lo = k.min, hi = k.max;
    if (k.slotBreaker) {
        lo = G_vpxSlots[rec].breakerMin;
        hi = G_vpxSlots[rec].breakerMax;
    }
    if (k.also >= 0 && v == k.also) return true;
    if (rec == kRecSystem && k.offset == offsetof(VPX_SYSTEM_CFG, fieldBak) && v == 26) return false;
    return v >= lo && v <= hi;
}

void StoreNumber(const Key& k, uint8_t* base, int64_t v) {
    uint8_t* f = base + k.offset;
    switch (k.kind) {
    case Kind::Bit: {
        const uint8_t mask = static_cast<uint8_t>(1u << k.bit);
        *f = static_cast<uint8_t>((v & 1) != 0 ? (*f | mask) : (*f & ~mask));
        break;
    }
    case Kind::U8: *f = static_cast<uint8_t>(v); break;
    case Kind::U16: {
        const uint16_t w = static_cast<uint16_t>(v);
        std::memcpy(f, &w, 2);
        break;
    }
    case Kind::I32: {
        const int32_t w = static_cast<int32_t>(v);
        std::memcpy(f, &w, 4);
        break;
    }
    case Kind::Label: break;
    }
}

int32_t ReadNumber(const Key& k, const uint8_t* base) {
    const uint8_t* f = base + k.offset;
    switch (k.kind) {
    case Kind::Bit: return (*f >> k.bit) & 1;
    case Kind::U8: return *f;
    case Kind::U16: {
        uint16_t w = 0;
        std::memcpy(&w, f, 2);
        return w;
    }
    case Kind::I32: {
        int32_t w = 0;
        std::memcpy(&w, f, 4);
        return w;
    }
    case Kind::Label: break;
    }
    return 0;
}

// A label value into a 16-byte name: at most 16 bytes taken, leading white
// space removed (leaving at most 15 characters), trailing white space trimmed
// within the first 11 characters.
void StoreLabel(char* name, const char* value) {
    char raw[16];
    size_t n = 0;
    while (n < sizeof raw && value[n] != '\0') {
        raw[n] = value[n];
        ++n;
    }
    size_t i = 0;
    while (i < n && std::isspace(static_cast<unsigned char>(raw[i]))) ++i;
    std::memset(name, 0, 16);
    size_t len = n - i;
    if (len > 15) len = 15;
    std::memcpy(name, raw + i, len);
    for (size_t end = len < 11 ? len : 11; end > 0 && std::isspace(static_cast<unsigned char>(name[end - 1])); --end)
        name[end - 1] = '\0';
}

void SetName(VPX_DEVICE* dev, int32_t slot, const char* text, bool alsoWhenBlank) {
    char* name = dev[slot].name;
    if (name[0] == '\0' || (alsoWhenBlank && name[0] == ' ')) std::strncpy(name, text, sizeof dev[0].name);
}

// The fixed defaults of the records (the roll jog's axis aside).
void FixedDefaults(const Records& r) {
    r.roll->flags = static_cast<uint8_t>(r.roll->flags | 0x80);
    r.roll->lowPower = 40;
    r.pitch->lowPower = 40;
    VPX_DEVICE* dev = r.dev;
    SetName(dev, 0, "FLAPS", true);
    SetName(dev, 1, "STARTER", false);
    SetName(dev, 2, "EFIS", false);
    SetName(dev, 3, "FIELD_PRI", false);
    SetName(dev, 29, "ROLL_TRIM", false);
    SetName(dev, 30, "PITCH_TRIM", false);
    SetName(dev, 31, "WIGWAG", false);
    for (int32_t s : {29, 30}) dev[s].breakerAmps = 2;
    for (int32_t s : {0, 1, 29, 30}) dev[s].switchId = 12;
    for (int32_t s : {0, 1, 3, 29, 30}) dev[s].fault = 0;
    for (int32_t s : {1, 2, 3}) dev[s].enable = 1;
    for (int32_t s = 0; s < kVpxOutputs; ++s) dev[s].fault = dev[s].fault != 0 ? 1 : 0;
}

// The records of a controller that never reported: zeros and the fixed
// defaults, as a SAVE then writes them.
const Records& NeverReportedRecords() {
    static struct {
        VPX_FLAP_CFG flap;
        VPX_TRIM_CFG roll, pitch;
        VPX_WIGWAG_CFG wigwag;
        VPX_SYSTEM_CFG system;
        VPX_DEVICE dev[kVpxDevices];
    } blank{};
    static const Records records = [] {
        const Records r{&blank.flap, &blank.roll, &blank.pitch, &blank.wigwag, &blank.system, blank.dev};
        FixedDefaults(r);
        return r;
    }();
    return records;
}

void ParseRecord(int32_t rec) {
    const RecordView v = View(rec);
    const uint8_t* blank = View(rec, NeverReportedRecords()).base;
    // The pair of each key, the last one of the file winning: one walk over
    // the pairs, matching the record's prefix first.
    constexpr int kMaxKeys = 12;
    int found[kMaxKeys];
    for (int& f : found) f = -1;
    char name[32];
    const size_t prefixLen = std::strlen(v.prefix);
    for (int p = 0; p < G_cfgNumPairs && p < kCfgMaxPairs; ++p) {
        const char* key = G_cfgKeys[p];
        if (std::strncmp(key, v.prefix, prefixLen) != 0 || key[prefixLen] != '.') continue;
        for (int i = 0; i < v.keys.count && i < kMaxKeys; ++i) {
            snprintf(name, sizeof name, "%s.%s", v.prefix, v.keys.keys[i].suffix);
            if (std::strncmp(key, name, sizeof name) == 0) found[i] = p;
        }
    }
    // Labels are the display's own and never sent: only the numbers tell
    // whether the controller ever reported the record.
    bool neverReported = true;
    for (int i = 0; i < v.keys.count && i < kMaxKeys; ++i) {
        const Key& k = v.keys.keys[i];
        if (found[i] >= 0 && k.kind != Kind::Label && ParseNumber(G_cfgValues[found[i]]) != ReadNumber(k, blank))
            neverReported = false;
    }
    bool refused = false;
    for (int i = 0; i < v.keys.count && i < kMaxKeys; ++i) {
        const Key& k = v.keys.keys[i];
        if (found[i] < 0) continue;
        snprintf(name, sizeof name, "%s.%s", v.prefix, k.suffix);
        const char* value = G_cfgValues[found[i]];
        if (k.kind == Kind::Label) {
            if (v.labelSlot >= 0) StoreLabel(G_Vpx.dev[v.labelSlot].name, value);
            continue;
        }
        const int64_t number = ParseNumber(value);
        if (!InRange(k, rec, number)) {
            refused = true;
            if (!neverReported && ++g_rangeLogs <= kRangeLogLimit)
                SysLog("WARNING: QXSVPX.QXC %s, %.20s out of range, not taken\n", name, value);
            continue;
        }
        StoreNumber(k, v.base, number);
    }
    g_readResult[rec] = !refused ? ReadResult::Taken : neverReported ? ReadResult::NeverReported : ReadResult::Refused;
}

void SetInstCurve(int32_t inst, std::initializer_list<std::pair<int32_t, int32_t>> points) {
    INST_CAL& cal = G_instCal[inst];
    cal.NUM_CAL_PTS = static_cast<int32_t>(points.size());
    int i = 0;
    for (const auto& p : points) {
        cal.points[i].DISPLAY_VALUE = p.first;
        cal.points[i].AD_VALUE = p.second;
        ++i;
    }
    WriteEngineCalFile();
    LoadEngineCalFile();
}

// The boot loader's unlock value: 8 hex digits; absent or unreadable, unset.
constexpr char kBootUnlockKey[] = "SYSTEM.BOOT_UNLOCK";

void ParseBootUnlock() {
    VPX_SetBootUnlock(false, 0);
    for (int p = 0; p < G_cfgNumPairs && p < kCfgMaxPairs; ++p) {
        if (std::strncmp(G_cfgKeys[p], kBootUnlockKey, kCfgTextSize) != 0) continue;
        const char* s = G_cfgValues[p];
        int i = 0;
        while (i < kCfgTextSize && s[i] == ' ') ++i;
        uint32_t v = 0;
        int digits = 0;
        for (; i < kCfgTextSize && std::isxdigit(static_cast<unsigned char>(s[i])) && digits < 9; ++i, ++digits)
            v = v * 16 + static_cast<uint32_t>(std::isdigit(static_cast<unsigned char>(s[i])) ? s[i] - '0'
                                                                                            : (s[i] | 0x20) - 'a' + 10);
        const bool rest = i < kCfgTextSize && s[i] != '\0' && !std::isspace(static_cast<unsigned char>(s[i]));
        if (digits != 8 || rest) {
            SysLog("WARNING: QXSVPX.QXC %s is not 8 hex digits, not taken\n", kBootUnlockKey);
            VPX_SetBootUnlock(false, 0);
        } else {
            VPX_SetBootUnlock(true, v);
        }
    }
}

}  // namespace

void VPX_SetFixedDefaults() {
    G_Vpx.rollJog.axis = 1;
    FixedDefaults(Mirror());
}

int VPX_WriteCfg() {
    ClearCfgPairs();
    VPX_SetFixedDefaults();
    int n = 0;
    char key[32];
    for (int32_t rec = 0; rec < kRecCount; ++rec) {
        const RecordView v = View(rec);
        for (int i = 0; i < v.keys.count; ++i) {
            const Key& k = v.keys.keys[i];
            snprintf(key, sizeof key, "%s.%s", v.prefix, k.suffix);
            if (k.kind == Kind::Label) StageCfgPair(n++, key, "%.16s", VPX_DeviceName(v.labelSlot));
            else StageCfgPair(n++, key, "%d", static_cast<int>(ReadNumber(k, v.base)));
        }
    }
    // Only an installer who has the boot loader's value sets it; never a default.
    if (VPX_BootUnlockSet()) StageCfgPair(n++, kBootUnlockKey, "%08X", static_cast<unsigned>(VPX_BootUnlockValue()));
    return n;
}

void VPX_SaveCfgFile() {
    const int count = VPX_WriteCfg();
    if (writedatabyline(count, kCfgFileIndex, kCfgExtIndex) <= 0)
        ShowMessage(2, 320, 240, 32768, "Writing QXSVPX.QXC ... ERROR");
    else
        ShowMessage(6, 320, 240, 32768, "Writing QXSVPX.QXC ... DONE");
}

void VPX_LoadCfgFile() {
    readdatabyline(kCfgFileIndex, kCfgExtIndex);
    VPX_ParseCfg();
}

void VPX_ParseCfg() {
    for (ReadResult& r : g_readResult) r = ReadResult::Taken;
    for (int32_t rec = 0; rec < kRecCount; ++rec) ParseRecord(rec);
    ParseBootUnlock();
    VPX_SetFixedDefaults();
}

void VPX_SaveEditedDevice() {
    const int32_t d = G_vpxEditDevice;
    if (d == 0) {
        VPX_SendFlapCfg();
        if ((G_Vpx.flapCfg.flags & kVpxCfgEnable) != 0)
            SetInstCurve(FLAP_ANG, {{0, G_Vpx.flapCfg.up}, {1000, G_Vpx.flapCfg.down}});
    } else if (d == kVpxRollSlot || d == kVpxPitchSlot) {
        VPX_SendTrimCfg(d);
        const VPX_TRIM_CFG& c = d == kVpxRollSlot ? G_Vpx.rollCfg : G_Vpx.pitchCfg;
        if ((c.flags & kVpxCfgEnable) != 0)
            SetInstCurve(d == kVpxRollSlot ? AIL_TRIM : ELEV_TRIM, {{0, c.up}, {500, c.mid}, {1000, c.down}});
    } else if (d == kVpxDevWigwag) {
        VPX_SendWigwagCfg();
    } else if (d == kVpxDevSystem) {
        VPX_SendSystemCfg();
    } else if (d >= 1 && d <= 28) {
        const VPX_DEVICE& dev = G_Vpx.dev[d];
        SysLog("INFO: VPX DevSpec: Pin: 0x%02X Breaker: 0x%02X Switch: 0x%02X Fault: 0x%02X\n", d, dev.breakerAmps,
               dev.switchId, dev.fault);
        VPX_SendDevSpec(d, dev.breakerAmps, dev.switchId, dev.fault);
    }
    VPX_SaveCfgFile();
    VPX_SendSpecQuery(d);
}

int VPX_RestoreCal() {
    SysLog("INFO: Restoring VP-X calibration from QXSVPX.QXC File\n");
    char path[64];
    snprintf(path, sizeof path, "./cfg/%s.%s", "QXSVPX", "QXC");
    if (!FileExists(path)) return 0;
    VPX_LoadCfgFile();
    // A record with a value out of range is not sent: the controller keeps
    // its own, and the restore reports failure. One the controller never
    // reported is not sent either, and fails nothing.
    bool all = true;
    auto send = [&all](int32_t rec, auto fn) {
        if (g_readResult[rec] != ReadResult::Taken) {
            if (g_readResult[rec] == ReadResult::Refused) all = false;
            return;
        }
        fn();
        BlockingDelay(kRestoreGap);
    };
    send(kRecFlap, [] { VPX_SendFlapCfg(); });
    send(kRecRoll, [] { VPX_SendTrimCfg(kVpxRollSlot); });
    send(kRecPitch, [] { VPX_SendTrimCfg(kVpxPitchSlot); });
    for (int32_t s = 1; s <= 28; ++s) {
        send(s, [s] {
            const VPX_DEVICE& d = G_Vpx.dev[s];
            VPX_SendDevSpec(s, d.breakerAmps, d.switchId, d.fault);
        });
    }
    send(kRecWigwag, [] { VPX_SendWigwagCfg(); });
    send(kRecSystem, [] { VPX_SendSystemCfg(); });
    VPX_Init();
    return all ? 1 : 0;
}

void ResetVpxCfgState() { g_rangeLogs = 0; }
