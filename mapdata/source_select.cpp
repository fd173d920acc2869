// The course and bearing source choice: the next source record to select and
// the selections applied to G_Nav, its copy in the settings record and the
// right knob. Used by the map navigation, the pilot's confirmations, the
// control head and the link.
#include "mapdata/source_select.h"

#include "core/nvram.h"
#include "core/syslog.h"
#include "records/nav.h"
#include "ui/knobs.h"

namespace {

constexpr uint16_t kGpsCdi = 0x01, kNavCdi = 0x02;
constexpr int32_t kNoSource = 4;

// The next present, named source record after index up to record 4; 4 when none.
int32_t NextSource(int32_t index, int32_t keep) {
    if (keep != 0) return index;
    int32_t start = index >= 4 || index < 0 ? 0 : index + 1;
    for (int32_t i = start; i <= 4; ++i) {
        const NAV_SOURCE* s = NavSource(i);
        if (s->nameIdx != kNavSrcNameNone && s->present != 0) return i;
    }
    return kNoSource;
}

}  // namespace

int32_t NextCrsSource(int32_t index, int32_t keep) { return NextSource(index, keep); }
int32_t NextBrgSource(int32_t index, int32_t keep) { return NextSource(index, keep); }

void ApplyCrsSel() {
    const int32_t sel = G_Nav.crsSel;
    uint16_t flags = static_cast<uint16_t>(G_Nav.flags & ~(kGpsCdi | kNavCdi));
    if (sel >= 0 && sel <= 4) {
        SysLog("NAV: crsSel:%d\n", sel);
        const uint8_t part = NavSource(sel)->activePart;
        if (part == 1) flags |= kGpsCdi;
        if (part == 2) flags |= kNavCdi;
    } else {
        SysLog("NAV: No CRS Selected\n");
        G_Nav.crsSel = kNoSource;
    }
    G_Nav.flags = flags;
    G_NVRam.navSel = static_cast<uint8_t>((G_NVRam.navSel & ~0x0E) | ((G_Nav.crsSel & 7) << 1));
    G_NVRam.navFlags = static_cast<uint8_t>((G_NVRam.navFlags & ~0x03) | (flags & 0x03));
    UpdateKnobMasks();
    const bool nav = (flags & kNavCdi) != 0;
    if (!nav && G_knobRight.function == KNOB_CRS) NextKnobFunction(0, 1);
    if (nav && G_knobRight.function != KNOB_CRS) SetKnobFunction(&G_knobRight, KNOB_CRS);
}

void ApplyBrgSel() {
    const int32_t sel = G_Nav.brgSel;
    if (sel >= 0 && sel <= 4) {
        SysLog("NAV: brgSel:%d\n", sel);
    } else {
        SysLog("NAV: No BRG Selected\n");
        G_Nav.brgSel = kNoSource;
    }
    G_NVRam.navSel = static_cast<uint8_t>((G_NVRam.navSel & ~0x70) | ((G_Nav.brgSel & 7) << 4));
}
