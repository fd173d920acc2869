// The NAV source of an SL30: the slot's sentence block turned into the NAV
// part of its source record, and the receiver's OBS kept in step with a
// course the pilot set on the display.
#include <cstring>

#include "core/clock.h"
#include "core/numeric.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/navupdate.h"
#include "devices/serial.h"
#include "devices/sl30.h"

namespace {
constexpr uint32_t kCoursePushTicks = 0xCCC;  // 0.1 s between course sentences of one slot

constexpr uint16_t kNavValid = 1u << 0, kNavLoc = 1u << 2, kNavPresent = 1u << 9, kNavBrg = 1u << 10,
                   kNavBrg2 = 1u << 11, kNavId = 1u << 12;

// The last course sentence of each slot.
struct CoursePush {
    bool sent = false;
    uint32_t tick = 0;
};
CoursePush g_push[3];

// A sentence not heard for 10 s is no longer valid; its line marks the change.
void TimeOut(uint32_t tick, int32_t& valid, const char* line, uint32_t now) {
    if (now - tick <= kNavDataTimeout) return;
    if (valid) SysLog(line, GetTimeString(4));
    valid = 0;
}

// navFlags bits 1..8: the V21 status bits in reverse order.
uint16_t StatusBits(int32_t v21Flags) {
    uint16_t bits = 0;
    for (int k = 0; k < 8; ++k)
        if (v21Flags & (1 << (7 - k))) bits = static_cast<uint16_t>(bits | 1u << (k + 1));
    return bits;
}
}  // namespace

NavPathResult UpdateSl30Source(int32_t slot, int32_t port, NAV_SOURCE* s) {
    NavPathResult result;
    if (slot < 0 || slot > 2) return result;
    SL30_BLOCK& b = G_Sl30Blk[slot];
    const uint32_t now = GetNowTicks();
    s->activePart = 2;
    // Stamped on every call, so that the navigation task's 10 s time-out
    // leaves a receiver on a serial port to this path's own time-outs.
    s->navTime = now;

    TimeOut(b.v21Tick, b.v21Valid, "SL30, V21: Message Timeout @%s\n", now);
    TimeOut(b.v22Tick, b.v22Valid, "SL30, V22: Message Timeout @%s\n", now);
    TimeOut(b.v23Tick, b.v23Valid, "SL30, V23: Message Timeout @%s\n", now);
    TimeOut(b.v24Tick, b.v24Valid, "SL30, V24: Message Timeout @%s\n", now);
    TimeOut(b.v25Tick, b.v25Valid, "SL30, V25: Message Timeout @%s\n", now);
    TimeOut(b.v28Tick, b.v28Valid, "SL30, V28: Message Timeout @%s\n", now);

    const bool valid = b.v21Valid && b.v22Valid;
    s->navFlags = static_cast<uint16_t>(valid ? s->navFlags | kNavValid : s->navFlags & ~kNavValid);
    if (!valid) {
        NavMissingNavData(slot, s, "SL-30: MemSet @%s\n");
        return result;
    }

    if (G_Serial[port].msgParsed != 0) {
        G_Nav.srcChanged[slot] = 1;
        uint16_t flags = static_cast<uint16_t>(kNavValid | StatusBits(b.v21Flags) | kNavPresent);
        s->navFlags = flags;  // the localizer bit the course sentence is judged by
        s->gsDev = static_cast<int16_t>(b.gsDev);
        s->cdiDev = static_cast<int16_t>(b.cdiDev);

        // The course: the display's is pushed to the receiver until it takes
        // it; otherwise the receiver's is taken, while tuned to a VOR.
        if (s->obsMode == 2) {
            CoursePush& p = g_push[slot];
            if (b.v22Value != s->obs && (!p.sent || now - p.tick >= kCoursePushTicks)) {
                p.sent = true;
                p.tick = now;
                SendSl30Course(slot);
            }
        } else if ((flags & kNavLoc) == 0) {
            s->obs = static_cast<int16_t>(b.v22Value);
        }

        if (b.v23Valid && b.v23Flag) flags |= kNavBrg;
        s->brgToStation = static_cast<int16_t>(NavAngle(static_cast<int64_t>(b.v23Value) + 1800));
        if ((flags & kNavLoc) == 0)
            s->cdiDev = static_cast<int16_t>(AngleDiff90(NavAngle(static_cast<int64_t>(s->obs) * 10), s->brgToStation));

        s->freqMhz = static_cast<int16_t>(b.v28Valid ? b.v28ActMhz : 0);
        s->freqKhz = static_cast<int16_t>(b.v28Valid ? b.v28ActKhz : 0);
        if (b.v24Valid && b.v24Flag) flags |= kNavBrg2;
        s->brg2 = static_cast<int16_t>(NavAngle(static_cast<int64_t>(b.v24Value) + 1800));
        s->stbyMhz = static_cast<int16_t>(b.v28Valid ? b.v28StbyMhz : 0);
        s->stbyKhz = static_cast<int16_t>(b.v28Valid ? b.v28StbyKhz : 0);
        if (b.v25Valid && b.v25Flag) flags |= kNavId;
        std::memset(s->navId, 0, sizeof s->navId);
        std::memcpy(s->navId, b.v25Ident, 5);
        s->navFlags = flags;
    }

    NavGoodUpdate(slot);
    return result;
}

void ResetSl30SourceState() {
    for (CoursePush& p : g_push) p = CoursePush{};
}
