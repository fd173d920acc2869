// VP-X frames: the check byte, the receive framer on a port's ring, the parser
// with its table of handlers by class, and the common send path.
//
//   E7 7E major minor dest 01 00 n  payload[n]  check
//   check = ~(XOR of the n + 8 bytes before it)
//
// Classes (major/minor, in = controller to display, out = display to it):
//   0x10 system:  0 -, 1 start-up query (out, 3) / version (in, 3), 2 boot loader (out, 0), 3 -
//   0x11 config:  0 pin spec (4), 1 system (2), 2 trim (7), 3 flaps (11), 4 wig-wag (4),
//                 5 spec query (out, 1), 6 ack (in, 2), 7 label (in, 17), 8 pin query (out, 1),
//                 9 enable query (out, 2) / enable (in, 2)
//   0x12 status:  0 system (12), 1 currents (66), 2 flap and trim state (18), 3 status codes (35)
//   0x13 command: 0 power (2), 1 trim jog (3), 2 flap jog (2), 3 wig-wag (1)
//   0x14 clear:   0 device clear (1)
//   0x15 EFIS:    0 EFIS data (13)
#include <algorithm>
#include <cstring>

#include "core/netlink.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/serial.h"
#include "vpx/vpx_link.h"
#include "vpx/vpx_internal.h"

namespace {

constexpr int kLogLimit = 9;
int32_t g_checkLogs = 0;  // VPX_CheckCrc's three warnings
int32_t g_parseLogs = 0;  // the parser's two messages

// Per port: bytes counted and the expected length of the frame being
// collected. The hunting flag is the port's G_SerialFramerState (1 hunting),
// which the port set-up resets when it reopens the port.
int32_t g_count[kSerialPortCount];
int32_t g_expected[kSerialPortCount];

constexpr VpxHandler kClass10[] = {VPX_RxIgnore, VPX_RxVersion, VPX_RxIgnore, VPX_RxIgnore};
constexpr VpxHandler kClass11[] = {VPX_RxDevSpec,  VPX_RxSystemCfg, VPX_RxTrimCfg,  VPX_RxFlapCfg, VPX_RxWigwagCfg,
                                   VPX_RxIgnore,   VPX_RxSpecAck,   VPX_RxDevLabel, VPX_RxIgnore,  VPX_RxDevEnable};
constexpr VpxHandler kClass12[] = {VPX_RxStatus, VPX_RxCurrents, VPX_RxMotorState, VPX_RxDevStatus};
constexpr VpxHandler kClass13[] = {VPX_RxIgnore, VPX_RxIgnore, VPX_RxIgnore, VPX_RxIgnore};
constexpr VpxHandler kClass14[] = {VPX_RxIgnore};
constexpr VpxHandler kClass15[] = {VPX_RxIgnore};

struct VpxClass {
    const VpxHandler* handlers;
    uint8_t count;
};
constexpr VpxClass kDispatch[6] = {
    {kClass10, 4}, {kClass11, 10}, {kClass12, 4}, {kClass13, 4}, {kClass14, 1}, {kClass15, 1},
};

// What the display sends: class and payload length.
struct VpxCommand {
    uint8_t major, minor, n;
};
constexpr VpxCommand kCommands[] = {
    {0x10, 1, 3}, {0x11, 0, 4}, {0x11, 1, 2}, {0x11, 2, 7}, {0x11, 3, 11}, {0x11, 4, 4},
    {0x11, 5, 1}, {0x11, 8, 1}, {0x11, 9, 2}, {0x13, 0, 2}, {0x13, 1, 3},  {0x13, 2, 2},
    {0x13, 3, 1}, {0x14, 0, 1}, {0x15, 0, 13},
};

void CheckWarning(const char* fmt, int a = 0, int b = 0) {
    if (++g_checkLogs <= kLogLimit) SysLog(fmt, a, b);
}

}  // namespace

VPX_COUNTERS G_vpxCounters;

uint8_t VPX_CalcCheck(const uint8_t* bytes, int32_t count) {
    uint8_t x = 0;
    for (int32_t i = 0; i < count; ++i) x = static_cast<uint8_t>(x ^ bytes[i]);
    return static_cast<uint8_t>(x ^ 0xFF);
}

int VPX_CheckCrc(const uint8_t* frame, int32_t length) {
    if (static_cast<uint32_t>(length) <= 7) {
        CheckWarning("WARNING: VPX_CheckCrc len(%d) < sizeof(VPX_HEADER)(%d) \n", length, kVpxHeaderSize);
        return 0;
    }
    const int32_t msgSize = frame[7] + 9;
    if (length < msgSize) {
        CheckWarning("WARNING: VPX_CheckCrc len(%d) < msgSize(%d)\n", length, msgSize);
        return 0;
    }
    if (frame[msgSize - 1] == VPX_CalcCheck(frame, msgSize - 1)) return 1;
    CheckWarning("WARNING: VPX_CheckCrc crc Fail\n");
    return 0;
}

int32_t VPX_BuildFrame(uint8_t major, uint8_t minor, uint8_t destination, const uint8_t* payload, int32_t n,
                       uint8_t* out) {
    n = std::clamp(n, 0, kVpxMaxPayload);
    std::memset(out, 0, kVpxFrameSize);
    const uint8_t header[kVpxHeaderSize] = {kVpxSync0, kVpxSync1, major, minor, destination, 1, 0,
                                            static_cast<uint8_t>(n)};
    std::memcpy(out, header, sizeof header);
    if (n > 0) std::memcpy(out + kVpxHeaderSize, payload, static_cast<size_t>(n));
    out[kVpxHeaderSize + n] = VPX_CalcCheck(out, kVpxHeaderSize + n);
    return n + 9;
}

int VPX_IsCommandClass(uint8_t major, uint8_t minor, uint8_t n) {
    for (const VpxCommand& c : kCommands)
        if (c.major == major && c.minor == minor && c.n == n) return 1;
    return 0;
}

// The common tail of the senders: to the port, or as item 24 to the display
// that has the controller.
void VpxSend(uint8_t major, uint8_t minor, uint8_t destination, const uint8_t* payload, int32_t n) {
    uint8_t frame[kVpxFrameSize];
    const int32_t size = VPX_BuildFrame(major, minor, destination, payload, n, frame);
    if (G_vpxPort != kVpxRemotePort) {
        SerialWrite(G_vpxPort, frame, size);
        return;
    }
    std::memcpy(G_Vpx.msg, frame, kVpxFrameSize);
    QXS_fileBroadcast(kNetItemVpx);
}

void VPX_FrameRx(int32_t port) {
    if (port < 0 || port >= kSerialPortCount) return;
    SERIAL_RX_BUF& rx = G_SerialRx[port];
    if (rx.rP >= kSerialRingSize || rx.rP < 0) rx.rP = 0;
    const int32_t wP = rx.wP;
    int32_t& hunting = G_SerialFramerState[port];
    while (rx.rP != wP) {
        const int32_t rP = rx.rP;
        if (hunting != 0) {
            const int32_t b0 = (rP + kSerialRingSize - 7) % kSerialRingSize;
            const int32_t b1 = (rP + kSerialRingSize - 6) % kSerialRingSize;
            if (rx.ring[b0] == kVpxSync0 && rx.ring[b1] == kVpxSync1) {
                rx.bom = b0;
                rx.eom = rP;
                g_count[port] = kVpxHeaderSize;
                g_expected[port] = rx.ring[rP] + 9;
                hunting = 0;
            }
        } else if (++g_count[port] >= g_expected[port]) {
            rx.eom = rP;
            const int32_t bom = rx.bom;  // the copy moves bom to the end
            const int32_t length = SerialCopyMsg(&rx);
            if (VPX_CheckCrc(rx.msg, length)) {
                if (G_Serial[port].fpMsgParse != nullptr) G_Serial[port].fpMsgParse(rx.msg, length, port);
            } else {
                // The next header may begin one byte after the rejected E7.
                rx.rP = (bom + 7) % kSerialRingSize;
            }
            hunting = 1;
            g_count[port] = 0;
        }
        rx.rP = (rx.rP + 1) % kSerialRingSize;
    }
}

void VPX_ParseMsg(uint8_t* frame, int32_t length, int32_t) {
    uint8_t* const msg = G_Vpx.msg;
    int32_t held = kVpxFrameSize;
    if (frame != msg) {
        if (frame == nullptr || length <= 9 || frame[0] != kVpxSync0 || frame[1] != kVpxSync1) return;
        held = std::min(length, kVpxFrameSize);
        std::memset(msg, 0, kVpxFrameSize);
        std::memcpy(msg, frame, static_cast<size_t>(held));
    }
    // A frame longer than the buffer is rejected as a bad check is, without
    // reading past the 75 bytes held.
    if (!VPX_CheckCrc(msg, held)) {
        if (msg[7] + 9 > kVpxFrameSize) ++G_vpxCounters.oversize;
        else ++G_vpxCounters.badCheck;
        if (++g_parseLogs <= kLogLimit) SysLog("INFO: VPX CRC Not Valid %d %d\n", length, msg[7] + 9);
        return;
    }
    ++G_vpxCounters.good;
    G_Vpx.lastRxTick = GetNowTicks();
    if (G_modules[MOD_VPX].netState == 1) QXS_fileBroadcast(kNetItemVpx);
    const uint8_t index = static_cast<uint8_t>(msg[2] - 0x10);
    const uint8_t minor = msg[3];
    if (index <= 5 && minor < kDispatch[index].count && kDispatch[index].handlers[minor] != nullptr) {
        kDispatch[index].handlers[minor](msg);
        return;
    }
    ++G_vpxCounters.unknown;
    if (++g_parseLogs <= kLogLimit)
        SysLog("INFO: VPX_ParseMsg: Unknown packet type. Major: 0x%02x Minor: 0x%02x\n", msg[2], msg[3]);
}

void ResetVpxFrameState() {
    g_checkLogs = g_parseLogs = 0;
    std::memset(g_count, 0, sizeof g_count);
    std::memset(g_expected, 0, sizeof g_expected);
    G_vpxCounters = {};
}
