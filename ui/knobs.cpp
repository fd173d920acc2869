// The knobs: records, allowed-function masks and the choice of a function.
#include "ui/knobs.h"

#include <initializer_list>

#include "core/netlink.h"
#include "core/nvram.h"
#include "core/tick.h"
#include "records/map_view_record.h"
#include "records/menu.h"
#include "records/nav.h"
#include "records/setup_mode.h"
#include "ui/screen.h"

namespace {
constexpr KNOB kKnobRightStart = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr KNOB kKnobLeftStart = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}  // namespace

KNOB G_knobRight = kKnobRightStart;
KNOB G_knobLeft = kKnobLeftStart;
int32_t G_knobSelectMode = 0;

void ResetKnobState() {
    G_knobRight = kKnobRightStart;
    G_knobLeft = kKnobLeftStart;
    G_knobSelectMode = 0;
}

namespace {

constexpr uint32_t Bit(int32_t f) { return 1u << f; }

constexpr uint32_t kListStepTicks = 3277;    // 0.1 s between two list steps by pushing
constexpr uint32_t kTurnSwapTicks = 98304;   // a push within 3 s of a turn swaps ALT/VSPD, HDG/CRS
constexpr uint16_t kNavHdgBugOn = 0x10, kNavAltBugOn = 0x20, kNavSpdBugOn = 0x40;


uint32_t ComputeMask() {
    uint32_t m = Bit(KNOB_DIM) | Bit(KNOB_CRS);
    if (G_NVRam.systemMode == SYSMODE_PLAYBACK) m |= Bit(KNOB_FASTF);
    const uint16_t navFlags = G_Nav.flags;
    if (ModuleInstalled(MOD_AIR)) {
        m |= Bit(KNOB_BARO) | Bit(KNOB_VSPD);
        if (navFlags & kNavAltBugOn) m |= Bit(KNOB_ALT) | Bit(KNOB_MINS);
        if (navFlags & kNavSpdBugOn) m |= Bit(KNOB_SPD);
    }
    if (ModuleInstalled(MOD_AHRS) && (navFlags & kNavHdgBugOn)) m |= Bit(KNOB_HDG);
    m |= Bit(KNOB_ZOOM);
    if (G_NVRam.wxOpts & 0x20) m |= Bit(KNOB_WINDS);
    return m;
}

// Functions 1..9 and 14 follow the user's choice on the KNOB CONFIG overlay,
// the others follow the allowed mask; then the page decides ZOOM, WINDS, DIM
// and VP-X.
uint32_t CandidateMask(const KNOB& knob) {
    const uint32_t word = G_NVRam.knobFuncMask[knob.knobNum == 1 ? 1 : 0];
    uint32_t m = (word | 0xFFFFBC00u) & (knob.allowedMask | 0x43FEu);
    if (!G_mapRegion.active) {
        m &= ~Bit(KNOB_WINDS);
    } else {
        m |= Bit(KNOB_ZOOM);
        if (G_mapWnds != 0)
            m |= Bit(KNOB_WINDS);
        else
            m &= ~Bit(KNOB_WINDS);
    }
    if (CheckScreenPage(G_pageId)) {
        m |= Bit(KNOB_DIM);
        if (knob.knobNum == 0 && G_checkPage == kCheckPageVpx)
            m |= Bit(KNOB_VPX);
        else
            m &= ~Bit(KNOB_VPX);
    }
    return m;
}

}  // namespace

KNOB* KnobByNum(int32_t knobNum) {
    if (knobNum == 0) return &G_knobRight;
    if (knobNum == 1) return &G_knobLeft;
    return nullptr;
}

void InitKnobs() {
    const uint8_t funcs = G_NVRam.knobFuncs;
    G_knobRight.knobNum = 0;
    G_knobRight.present = 1;
    G_knobRight.detents = 0;
    G_knobRight.function = G_knobRight.savedFunction = funcs & 0x0F;
    G_knobLeft.knobNum = 1;
    G_knobLeft.present = TwoKnobPanel() ? 1 : 0;
    G_knobLeft.detents = 0;
    G_knobLeft.function = G_knobLeft.savedFunction = (funcs >> 4) & 0x0F;
}

void UpdateKnobMasks() {
    const uint32_t mask = ComputeMask();
    for (KNOB* k : {&G_knobRight, &G_knobLeft}) {
        k->function = k->savedFunction;
        k->listOpen = 0;
        k->allowedMask = mask;
    }
    if (!TwoKnobPanel()) {
        G_knobLeft.allowedMask = 0;
        G_knobLeft.function = KNOB_NONE;
    }
}

void SetKnobFunction(KNOB* knob, int32_t f) {
    if (knob == nullptr || f < 0 || f >= KNOB_FUNC_COUNT) return;
    knob->allowedMask |= Bit(f);
    knob->function = f;
    if ((f >= KNOB_BARO && f <= KNOB_ZOOM) || f == KNOB_WINDS) knob->savedFunction = f;
    if (f >= KNOB_BARO && f <= KNOB_ZOOM && (G_menuPath == kMenuTop || G_menuPath == kMenuMap)) {
        uint8_t funcs = G_NVRam.knobFuncs;
        if (knob->knobNum == 1)
            funcs = static_cast<uint8_t>((funcs & 0x0F) | (f << 4));
        else
            funcs = static_cast<uint8_t>((funcs & 0xF0) | f);
        G_NVRam.knobFuncs = funcs;
        WriteNVRam(1);
    }
}

int32_t NextKnobFunction(int32_t knobNum, int32_t direction) {
    KNOB* knob = KnobByNum(knobNum);
    if (knob == nullptr) return KNOB_NONE;
    const int32_t step = direction <= -1 ? -1 : 1;
    if (knob->quickSelect) {
        int32_t pos = 4;
        for (int32_t i = 0; i < 4; ++i)
            if (G_knobQuickCycle[i] == knob->function) pos = i;
        pos = (pos + step) % 4;
        if (pos < 0) pos = 3;
        SetKnobFunction(knob, G_knobQuickCycle[pos]);
    } else {
        const uint32_t m = CandidateMask(*knob);
        int32_t f = knob->function;
        for (int n = 0; n < 32; ++n) {
            f += step;
            if (G_knobSelectMode == 1) {
                f = f < 1 ? 1 : f > 31 ? 31 : f;
            } else {
                if (f <= 0) f = 31;
                if (f > 31) f = 1;
            }
            if (m & Bit(f)) {
                SetKnobFunction(knob, f);
                break;
            }
        }
    }
    if (knob->function == KNOB_ZOOM) G_mapRegion.redraw = 1;
    return knob->function;
}

void KnobPushSelect(int32_t knobNum) {
    KNOB* knob = KnobByNum(knobNum);
    if (knob == nullptr) return;
    const uint32_t now = GetNowTicks();
    if (knob->listOpen) {
        if (G_knobSelectMode == 1) {
            knob->listOpen = 0;
            WriteNVRam(0);
        } else if (now - knob->listTick > kListStepTicks) {
            knob->listTick = now;
            NextKnobFunction(knobNum, 1);
        }
        return;
    }
    if (now - knob->lastTurnTick < kTurnSwapTicks) {
        switch (knob->function) {
        case KNOB_ALT: SetKnobFunction(knob, KNOB_VSPD); return;
        case KNOB_VSPD: SetKnobFunction(knob, KNOB_ALT); return;
        case KNOB_HDG: SetKnobFunction(knob, KNOB_CRS); return;
        case KNOB_CRS: SetKnobFunction(knob, KNOB_HDG); return;
        default: break;
        }
    }
    knob->listOpen = 1;
    knob->listTick = now;
}
