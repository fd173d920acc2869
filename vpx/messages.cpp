// What the VP-X sends and where it lands in G_Vpx: the handlers of the frame
// table, the fixed slot table and the readers of the mirror that the alerts,
// the knob and the trim and flap instruments use.
#include <cstring>
#include <initializer_list>
#include <utility>

#include "core/netlink.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "engine/calibration.h"
#include "engine/engine.h"
#include "ui/messages.h"
#include "vpx/vpx_link.h"
#include "vpx/vpx_internal.h"

// The row order is fixed, because the handlers below index G_Vpx.dev by the same numbering:
// VPX_RxFlapCfg writes dev[0], the FLAPS row. The wig-wag is the last row, 31, behind the 31
// outputs 0 to 30.
const VPX_SLOT G_vpxSlots[kVpxDevices] = {
    {"FLAPS", "FLAPS", 1, 10},       {"STARTER", "STARTER", 1, 10}, {"EFIS", "EFIS", 1, 5},
    {"FIELD_PRI", "FIELD_PRI", 1, 5}, {"5A-1", nullptr, 1, 5},      {"5A-2", nullptr, 1, 5},
    {"5A-3", nullptr, 1, 5},         {"5A-4", nullptr, 1, 5},       {"5A-5", nullptr, 1, 5},
    {"5A-6", nullptr, 1, 5},         {"5A-7", nullptr, 1, 5},       {"5A-8", nullptr, 1, 5},
    {"5A-9", nullptr, 1, 5},         {"5A-10", nullptr, 1, 5},      {"5A-11", nullptr, 1, 5},
    {"5A-12", nullptr, 1, 5},        {"5A-13", nullptr, 1, 5},      {"10A-1", nullptr, 1, 10},
    {"10A-2", nullptr, 1, 10},       {"10A-3", nullptr, 1, 10},     {"10A-4", nullptr, 1, 10},
    {"10A-5", nullptr, 1, 10},       {"10A-6", nullptr, 1, 10},     {"15A-1", nullptr, 5, 15},
    {"15A-2", nullptr, 5, 15},       {"15A-3", nullptr, 5, 15},     {"3A-1", nullptr, 1, 3},
    {"2A-1", nullptr, 1, 2},         {"2A-2", nullptr, 1, 2},       {"ROLL_TRIM", "ROLL_TRIM", 2, 2},
    {"PITCH_TRIM", "PITCH_TRIM", 2, 2}, {"WIGWAG", "WIGWAG", 0, 0},
};

namespace {

constexpr int kAckLogLimit = 9;
int32_t g_ackLogs = 0;
int32_t g_versionLogs = 0;
constexpr int kVersionLogLimit = 5;

// Handlers get no length. VPX_ParseMsg zero-fills the buffer before it copies a frame in, so a
// payload shorter than a handler expects reads as zeros, not as bytes of the frame before.
const uint8_t* Payload(const uint8_t* frame) { return frame + kVpxHeaderSize; }

// The curve of a trim or flap instrument from the controller's positions:
// display values 0, 500, 1000 (or 0, 1000) at the given raw positions.
void SetCurve(int32_t inst, std::initializer_list<std::pair<int32_t, int32_t>> points) {
    // Clearing the entry first drops points of an earlier curve, and BuildCalCurve comes last
    // because it works from the finished points. With raw positions 20, 120 and 230 for display
    // values 0, 500 and 1000, a reading of 120 stands for 500, the middle.
    INST_CAL& cal = G_instCal[inst];
    std::memset(&cal, 0, sizeof cal);
    cal.NUM_CAL_PTS = static_cast<int32_t>(points.size());
    int i = 0;
    for (const auto& p : points) {
        cal.points[i].DISPLAY_VALUE = p.first;
        cal.points[i].AD_VALUE = p.second;
        ++i;
    }
    BuildCalCurve(inst);
}

}  // namespace

void VPX_RxIgnore(const uint8_t*) {}

void VPX_RxVersion(const uint8_t* frame) {
    const uint8_t* p = Payload(frame);
    // Hardware 0 would switch the VP-X off until the next start: not taken.
    if (p[0] == 0) {
        if (++g_versionLogs <= kVersionLogLimit)
            SysLog("WARNING: VPX version answer with hardware 0 ignored (SW:%d.%d)\n", p[1], p[2]);
        return;
    }
    G_Vpx.hwVersion = p[0];
    G_Vpx.swMajor = p[1];
    G_Vpx.swMinor = p[2];
    // A configured hardware type that differs from the reported one is replaced and the link
    // started afresh. VPX_Init zeroes hwVersion again, so the next version answer has to fill it
    // in; that one matches hwMode and causes no further restart. hwMode 0 means not installed and
    // is left alone.
    int32_t& installed = G_modules[MOD_VPX].hwMode;
    if (installed != 0 && installed != G_Vpx.hwVersion) {
        installed = G_Vpx.hwVersion;
        // This also wipes G_Vpx.msg, the buffer the frame lies in, so nothing may be read from p
        // after it.
        VPX_Init();
    }
}

void VPX_RxDevSpec(const uint8_t* frame) {
    const uint8_t* p = Payload(frame);
    const uint8_t pin = p[0];
    // The pin indexes the arrays below, so a number beyond the outputs is dropped before any
    // write.
    if (pin >= kVpxOutputs) return;
    std::memcpy(G_Vpx.specCopy[pin], p, 4);
    G_Vpx.specTick[pin] = GetNowTicks();
    VPX_DEVICE& d = G_Vpx.dev[pin];
    d.breakerAmps = p[1];
    d.switchId = p[2];
    d.fault = p[3];
}

void VPX_RxSystemCfg(const uint8_t* frame) {
    std::memcpy(&G_Vpx.systemCfg, Payload(frame), sizeof(VPX_SYSTEM_CFG));
    G_Vpx.systemTick = GetNowTicks();
}

// One message serves both trims: the top bit of the first byte picks roll, otherwise pitch. The
// first five bytes are copied as they come, and the 16-bit speed is read separately through
// VpxGet16.
void VPX_RxTrimCfg(const uint8_t* frame) {
    const uint8_t* p = Payload(frame);
    const bool roll = (p[0] & 0x80) != 0;
    VPX_TRIM_CFG& cfg = roll ? G_Vpx.rollCfg : G_Vpx.pitchCfg;
    std::memcpy(&cfg, p, 5);
    cfg.lowPowerSpeed = VpxGet16(p + 5);
    const bool enabled = (p[0] & kVpxCfgEnable) != 0;
    if (!roll) G_Vpx.pitchTick = GetNowTicks();
    G_Vpx.dev[roll ? kVpxRollSlot : kVpxPitchSlot].enable = enabled ? 1 : 0;
    // The payload order is low end, high end, centre, hence p[1], p[3], p[2] for rising display
    // values. A disabled trim leaves the instrument's present curve in place.
    if (enabled) SetCurve(roll ? AIL_TRIM : ELEV_TRIM, {{0, p[1]}, {500, p[3]}, {1000, p[2]}});
}

// Seven single bytes, then two 16-bit values at offsets 7 and 9, make up the 11 bytes. Flaps have
// no centre position, so their curve has just the two ends.
void VPX_RxFlapCfg(const uint8_t* frame) {
    const uint8_t* p = Payload(frame);
    VPX_FLAP_CFG& cfg = G_Vpx.flapCfg;
    std::memcpy(&cfg, p, 7);
    cfg.maxSpeed = VpxGet16(p + 7);
    cfg.endpointDuration = VpxGet16(p + 9);
    const bool enabled = (p[0] & kVpxCfgEnable) != 0;
    G_Vpx.dev[0].enable = enabled ? 1 : 0;
    G_Vpx.dev[0].breakerAmps = p[5];
    if (enabled) SetCurve(FLAP_ANG, {{0, p[1]}, {1000, p[2]}});
}

void VPX_RxWigwagCfg(const uint8_t* frame) {
    std::memcpy(&G_Vpx.wigwagCfg, Payload(frame), sizeof(VPX_WIGWAG_CFG));
    G_Vpx.wigwagTick = GetNowTicks();
}

// The system and the wig-wag have records of their own because their numbers are not outputs;
// other acknowledgements go by pin. A number that fits none of the three is not stored.
void VPX_RxSpecAck(const uint8_t* frame) {
    const uint8_t* p = Payload(frame);
    const uint32_t now = GetNowTicks();
    if (p[0] == kVpxDevSystem) {
        G_Vpx.systemAck = {p[0], p[1], now};
    } else if (p[0] == kVpxDevWigwag) {
        G_Vpx.wigwagAck = {p[0], p[1], now};
    } else if (p[0] < kVpxOutputs) {
        G_Vpx.pinAck[p[0]][0] = p[0];
        G_Vpx.pinAck[p[0]][1] = p[1];
        G_Vpx.pinAckTick[p[0]] = now;
    }
    if (++g_ackLogs <= kAckLogLimit && p[1] != 0)
        SysLog("INFO_VPX: Spec Ack Returned Pin ID: 0x%02X, Err: 0x%02X\n", p[0], p[1]);
}

void VPX_RxDevLabel(const uint8_t* frame) {
    const uint8_t* p = Payload(frame);
    // Marked before the checks, so an answer with an empty label still counts as seen while the
    // name held in dev stays as it was.
    G_Vpx.labelSeen[p[0]] = 1;
    if (p[0] >= kVpxOutputs || p[1] == 0) return;
    std::memcpy(G_Vpx.labelCopy[p[0]], p, 17);
    std::memcpy(G_Vpx.dev[p[0]].name, p + 1, sizeof G_Vpx.dev[0].name);
}

void VPX_RxDevEnable(const uint8_t* frame) {
    const uint8_t* p = Payload(frame);
    G_Vpx.enableSeen[p[0]] = 1;
    if (p[0] >= kVpxOutputs) return;
    std::memcpy(G_Vpx.enableCopy[p[0]], p, 2);
    // The trim and flap configuration handlers write this field for their own slots as well; the
    // frame that arrived last wins.
    G_Vpx.dev[p[0]].enable = p[1];
}

void VPX_RxStatus(const uint8_t* frame) {
    const uint8_t* p = Payload(frame);
    VPX_STATUS& s = G_Vpx.status;
    // The raw bytes go in one byte past the start of the structure. The 16-bit values are decoded
    // after this copy, so the decoded ones are what remains. VPX_MonitorLink waits for
    // totalCurrent to turn nonzero before it goes online.
    std::memcpy(reinterpret_cast<uint8_t*>(&s) + 1, p, 12);
    s.totalCurrent = VpxGet16(p + 0);
    s.mainVolts = VpxGet16(p + 2);
    s.auxVolts = VpxGet16(p + 4);
    s.steady = (p[9] & 0x40) != 0 ? 1 : 0;
    if ((p[9] & 0x80) != 0) ShowMessage(22, 320, 120, 32768, " STARTER ");
}

// Four bytes of on bits come first, then a 16-bit current per output in tenths. Output 10 has its
// bit at p[1], bit 2, and its current at p[24]; a raw 57 gives 5.7.
void VPX_RxCurrents(const uint8_t* frame) {
    const uint8_t* p = Payload(frame);
    for (int k = 0; k < kVpxOutputs; ++k) {
        VPX_DEVICE& d = G_Vpx.dev[k];
        const bool on = (p[k / 8] & (1u << (k % 8))) != 0;
        // Bit 0 is on and bit 1 is off, so exactly one of them is set after this frame; the fault
        // bit of VPX_RxDevStatus is kept.
        d.flags = (d.flags & ~3u) | (on ? 1u : 2u);
        d.current = static_cast<float>(VpxGet16(p + 4 + 2 * k)) * 0.1f;
    }
}

void VPX_RxMotorState(const uint8_t* frame) { std::memcpy(G_Vpx.motorState, Payload(frame), kVpxMotorStateSize); }

// Laid out like the currents, with one code byte per output after the four bytes of fault bits:
// output 10 has its bit at p[1], bit 2, and its code at p[14]. Only flag bit 2 changes, so the on
// and off bits survive.
void VPX_RxDevStatus(const uint8_t* frame) {
    const uint8_t* p = Payload(frame);
    for (int k = 0; k < kVpxOutputs; ++k) {
        VPX_DEVICE& d = G_Vpx.dev[k];
        const bool fault = (p[k / 8] & (1u << (k % 8))) != 0;
        d.flags = fault ? (d.flags | 4u) : (d.flags & ~4u);
        d.statusCode = p[4 + k];
    }
}

// The trim and flap channels of the controller's mirror are the instruments'.
static_assert(kVpxChannelPitchTrim == ELEV_TRIM && kVpxChannelRollTrim == AIL_TRIM && kVpxChannelFlap == FLAP_ANG);

void ResetVpxRxState() { g_ackLogs = g_versionLogs = 0; }
