// The VP-X system, wig-wag and output (pin) pages of the set-up mode.
#include <cstdint>
#include <cstdio>

#include "core/numeric.h"
#include "ui/messages.h"
#include "ui/calpage.h"
#include "vpx_pages/config_page.h"
#include "vpx/vpx_link.h"
#include "vpx_pages/vpx_setup_pages.h"

namespace vpxcfg {

namespace {

constexpr uint32_t kNoticeTicks = 163840;  // 5 s
constexpr uint8_t kNone = 255;
constexpr int32_t kSoftwareLoadPage = 256;

PageState g_system = kPageStart, g_wigwag = kPageStart, g_pin = kPageStart;
int32_t g_pinSlot = -1;  // the output the pin page showed last

// The secondary alternator's choices in their order: none, then the outputs
// that can drive a field (26 cannot).
constexpr uint8_t kFieldChoices[] = {kNone, 4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                     16,    17, 18, 19, 20, 21, 22, 23, 24, 25, 27, 28};
constexpr int32_t kFieldCount = static_cast<int32_t>(sizeof kFieldChoices);

uint8_t StepField(uint8_t v, int32_t step) {
    if (step == 0) return v;
    int32_t at = 0;  // a value outside the list counts as none
    for (int32_t i = 0; i < kFieldCount; ++i)
        if (kFieldChoices[i] == v) at = i;
    return kFieldChoices[(at + step + kFieldCount) % kFieldCount];
}

// A wig-wag lamp: 4..28, 255 none; below 4 stays 4, above 28 is none.
uint8_t StepLamp(uint8_t v, int32_t step) {
    if (step == 0) return v;
    const uint8_t n = static_cast<uint8_t>(v + step);
    if (n < 4) return 4;
    if (n > 28) return kNone;
    return n;
}

void LampText(uint8_t slot, char* out, size_t size) {
    if (slot >= 4 && slot <= 28)
        snprintf(out, size, " %.16s (%s) ", G_Vpx.dev[slot].name, G_vpxSlots[slot].prefix);
    else
        snprintf(out, size, " NONE ");
}

int32_t PageEnd(PageState& p, const PageDef& d, int32_t event) {
    int32_t result = d.self;
    if (event != 0) CommonKey(p, d, event, &result);
    return result;
}

}  // namespace

void ResetDevicePages() {
    g_system = g_wigwag = g_pin = kPageStart;
    g_pinSlot = -1;
}

}  // namespace vpxcfg

using namespace vpxcfg;

int32_t VPX_SystemPage(int32_t x, int32_t y) {
    PageState& p = g_system;
    VPX_SYSTEM_CFG& c = G_Vpx.systemCfg;
    const PageDef d{kVpxDevSystem, kVpxDevSystem, false, false, nullptr, 4,
                    G_Vpx.systemTick, G_Vpx.systemAck.tick, G_Vpx.systemAck.error};
    BeginPage(p, d);
    int32_t result = d.self;
    const int32_t event = TakeKey();
    if (ShortKey(event) == kCalKeySelect && (p.item == 2 || p.item == 3)) {
        if (G_Vpx.online == 0) {
            ShowOffline();
        } else if (p.item == 2) {
            if (VPX_RestoreCal() != 0) ShowMessage(kGreen, 320, 240, kNoticeTicks, "VP-X Restore Complete");
            else ShowMessage(kRed, 320, 240, kNoticeTicks, "VP-X Restore Failed");
        } else {
            result = kSoftwareLoadPage;
        }
    } else {
        result = PageEnd(p, d, event);
    }
    const int32_t count = TakeKnob();
    if (count != 0 && p.item == 0) c.overVoltSel = c.overVoltSel == 0 ? 1 : 0;
    if (p.item == 1) c.fieldBak = StepField(c.fieldBak, OddStep(count));

    PageSoftkeys(p.item == 2 || p.item == 3 ? "START" : "", "<-ADJ->");
    const float fx = static_cast<float>(x);
    float row = DrawHeader(fx, static_cast<float>(y), "System Config", nullptr, d);
    char field[32];
    if (c.fieldBak > 30) snprintf(field, sizeof field, " NONE ");
    else snprintf(field, sizeof field, " %s ", G_vpxSlots[c.fieldBak].prefix);
    const char* values[4] = {c.overVoltSel == 0 ? "16 VDC" : "32 VDC", field, p.item == 2 ? " PRESS START " : "",
                             p.item == 3 ? " PRESS START " : ""};
    static constexpr const char* kLabels[4] = {"1. Overvoltage Limit", "2. Secondary Alternator",
                                               "3. Restore VP-X Calibration", "4. Update Software"};
    for (int32_t i = 0; i < 4; ++i, row += kRow) DrawItem(fx, row, kLabels[i], values[i], p.item == i);
    return result;
}

int32_t VPX_WigwagPage(int32_t x, int32_t y) {
    PageState& p = g_wigwag;
    VPX_WIGWAG_CFG& c = G_Vpx.wigwagCfg;
    const PageDef d{kVpxDevWigwag, kVpxDevWigwag, false, false, G_Vpx.dev[31].name, 5,
                    G_Vpx.wigwagTick, G_Vpx.wigwagAck.tick, G_Vpx.wigwagAck.error};
    BeginPage(p, d);
    const int32_t result = PageEnd(p, d, TakeKey());
    const int32_t count = TakeKnob();
    if (count != 0) {
        switch (p.item) {
        case 0: NameKnob(p, d.name, count); break;
        case 1: c.dev1 = StepLamp(c.dev1, OddStep(count)); break;
        case 2: c.dev2 = StepLamp(c.dev2, OddStep(count)); break;
        case 3: c.warmup = static_cast<uint8_t>(Clamp(WrapIndex(c.warmup, 61, count), 60, 5)); break;
        case 4: c.speed = static_cast<uint8_t>(WrapIndex(c.speed, 201, count)); break;
        default: break;
        }
    }

    PageSoftkeys(p.item == 0 ? "DELETE" : "", "<-ADJ->");
    const float fx = static_cast<float>(x);
    float row = DrawHeader(fx, static_cast<float>(y), "WIG-WAG Device Config", nullptr, d);
    DrawNameItem(fx, row, "1. Name", p, d.name);
    char dev1[48], dev2[48], warmup[16], speed[16];
    LampText(c.dev1, dev1, sizeof dev1);
    LampText(c.dev2, dev2, sizeof dev2);
    snprintf(warmup, sizeof warmup, " %d ", c.warmup);
    snprintf(speed, sizeof speed, " %d ", c.speed);
    const char* values[4] = {dev1, dev2, warmup, speed};
    static constexpr const char* kLabels[4] = {"2. Device One", "3. Device Two", "4. Warm Up Period (sec)",
                                               "5. Enable Speed (KTS)"};
    for (int32_t i = 0; i < 4; ++i) DrawItem(fx, row + kRow * static_cast<float>(i + 1), kLabels[i], values[i], p.item == i + 1);
    return result;
}

int32_t VPX_PinPage(int32_t x, int32_t y, int32_t slot) {
    if (slot < 1 || slot > 28) return -1;
    PageState& p = g_pin;
    // Another output's page starts at its entry.
    if (slot != g_pinSlot) {
        p = kPageStart;
        g_pinSlot = slot;
    }
    VPX_DEVICE& dev = G_Vpx.dev[slot];
    int32_t items = 5;
    if (slot == G_Vpx.systemCfg.fieldBak || slot == 2 || slot == 3) items = 3;
    else if (slot == 1) items = 2;
    const PageDef d{slot, slot, true, true, dev.name, items, G_Vpx.specTick[slot], G_Vpx.pinAckTick[slot],
                    G_Vpx.pinAck[slot][1]};
    BeginPage(p, d);
    if (p.item >= items) p.item = 0;
    const int32_t result = PageEnd(p, d, TakeKey());
    const int32_t count = TakeKnob();
    if (count != 0) {
        const VPX_SLOT& s = G_vpxSlots[slot];
        switch (p.item) {
        case 0: NameKnob(p, d.name, count); break;
        case 1: {
            const int64_t b = static_cast<int64_t>(dev.breakerAmps) + OddStep(count);
            dev.breakerAmps = b < s.breakerMin ? s.breakerMin : b > s.breakerMax ? s.breakerMax : static_cast<int32_t>(b);
            break;
        }
        case 2: {
            const int32_t id = ((dev.switchId % 12) + 12) % 12;
            dev.switchId = WrapIndex(id, 12, OddStep(count));
            break;
        }
        case 3: dev.fault = dev.fault != 0 ? 0 : 1; break;
        case 4: dev.enable = dev.enable != 0 ? 0 : 1; break;
        default: break;
        }
    }

    PageSoftkeys(p.item == 0 ? "DELETE" : "", "<-ADJ->");
    const float fx = static_cast<float>(x);
    char title[32];
    snprintf(title, sizeof title, "PIN ID: %s", G_vpxSlots[slot].prefix);
    float row = DrawHeader(fx, static_cast<float>(y), title, nullptr, d);
    DrawNameItem(fx, row, "1. Name", p, d.name);
    char breaker[16], sw[24];
    snprintf(breaker, sizeof breaker, " %d ", static_cast<int>(dev.breakerAmps));
    snprintf(sw, sizeof sw, " %s ", VPX_SwitchName(dev.switchId));
    const char* values[4] = {breaker, sw, dev.fault != 0 ? " ON " : " OFF ", dev.enable != 0 ? " ON " : " OFF "};
    static constexpr const char* kLabels[4] = {"2. Circuit Breaker (Amps)", "3. Switch ID",
                                               "4. Current Fault Checking ON/OFF", "5. Pin Enable ON/OFF"};
    for (int32_t i = 0; i + 1 < items; ++i)
        DrawItem(fx, row + kRow * static_cast<float>(i + 1), kLabels[i], values[i], p.item == i + 1);
    return result;
}
