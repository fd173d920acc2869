// The course and bearing pointers' source records and their kinds.
#include "devices/cdi_source.h"

namespace {
// Record 0..3 of a selection, or null.
NAV_SOURCE* Selected(int32_t sel) { return sel < 0 || sel > 3 ? nullptr : NavSource(sel); }
NAV_SOURCE* Cdi() { return Selected(G_Nav.crsSel); }
NAV_SOURCE* Brg() { return Selected(G_Nav.brgSel); }
}  // namespace

int32_t NavSourceKind(const NAV_SOURCE* s) {
    if (s == nullptr) return kSrcKindNone;
    if (s->kind == 1 || (s->kind == 3 && s->activePart == 1)) return kSrcKindGps;
    if (s->kind == 2 || (s->kind == 3 && s->activePart == 2)) return kSrcKindNav;
    return kSrcKindNone;
}

int32_t GetCdiSource(NAV_SOURCE** out) {
    if (out != nullptr) *out = Cdi();
    return GetCdiSourceKind();
}
int32_t GetCdiSourceKind() { return NavSourceKind(Cdi()); }

int32_t GetBrgSource(NAV_SOURCE** out) {
    if (out != nullptr) *out = Brg();
    return GetBrgSourceKind();
}
int32_t GetBrgSourceKind() { return NavSourceKind(Brg()); }
