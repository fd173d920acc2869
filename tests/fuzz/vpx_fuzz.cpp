// The three inputs of the VP-X link. The first byte picks the input (bits
// 0-1: 0 serial bytes, 1 a display-link item 24 to the display without the
// wire, 2 one to the display with it, 3 the settings file), whether frames in
// the input get their right check byte (bit 2, so that mutations reach the
// handlers), where the ring's indexes start (bits 3-5: near its end) and the
// selected device (bits 6-7: a slot, the wig-wag, or far outside). Nothing may
// be read outside the ring, the frame, the link item or the staged pairs (the
// sanitizers tell); the framer's state stays a flag, the ring indexes inside
// the ring, and every name of the device table ends within its 17 bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/netlink.h"
#include "core/nvram.h"
#include "core/tick.h"
#include "devices/serial.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/port_feed.h"
#include "vpx/vpx_link.h"

namespace {

constexpr int32_t kPort = 3;

// Every E7 7E with a whole frame after it gets its check byte.
void FixChecks(std::string& s) {
    for (size_t i = 0; i + 8 < s.size(); ++i) {
        if (static_cast<uint8_t>(s[i]) != 0xE7 || static_cast<uint8_t>(s[i + 1]) != 0x7E) continue;
        const size_t n = static_cast<uint8_t>(s[i + 7]);
        if (i + n + 9 > s.size()) continue;
        uint8_t x = 0;
        for (size_t k = 0; k < n + 8; ++k) x = static_cast<uint8_t>(x ^ static_cast<uint8_t>(s[i + k]));
        s[i + n + 8] = static_cast<char>(x ^ 0xFF);
    }
}

void Check() {
    const SERIAL_RX_BUF& r = G_SerialRx[kPort];
    if (r.rP < 0 || r.rP >= kSerialRingSize || r.wP < 0 || r.wP >= kSerialRingSize) abort();
    if (G_SerialFramerState[kPort] != 0 && G_SerialFramerState[kPort] != 1) abort();
    for (const VPX_DEVICE& d : G_Vpx.dev)
        if (d.nameEnd != 0 || strnlen(d.name, sizeof d.name + 1) > sizeof d.name) abort();
}

void Item(const std::string& payload, bool wire) {
    MODULE_CFG& m = G_modules[MOD_VPX];
    m.netMode = wire ? NET_TXD : NET_RCV;
    m.netState = wire ? 1 : 2;
    G_vpxPort = wire ? kPort : kVpxRemotePort;
    static uint32_t seq = 1;
    uint8_t d[kNetHeaderSize + kVpxFrameSize] = {};
    const NET_HEADER h{6, 3, 1, 24, kVpxFrameSize, ++seq, 0};
    std::memcpy(d, &h, sizeof h);
    std::memcpy(d + kNetHeaderSize, payload.data(), payload.size() < kVpxFrameSize ? payload.size() : kVpxFrameSize);
    NetRxVpx(d, static_cast<int32_t>(sizeof d));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    fuzz::Reader in(data, size);
    const uint8_t mode = in.Byte();
    TickUseManualClock(0x50000000u + mode);
    ResetSerialState();
    ResetVpxState();
    G_modules[MOD_VPX] = G_moduleDefaults[MOD_VPX];
    G_modules[MOD_VPX].hwMode = 1;
    NetSetItemData(kNetItemVpx, G_Vpx.msg, G_Vpx.msg, sizeof G_Vpx.msg);  // as the program binds item 24
    G_NVRam.systemMode = 0;
    static const int32_t kSelected[4] = {9, 254, 31, 100000};
    G_vpxSelDevice = kSelected[mode >> 6];
    size_t got = 0;
    const uint8_t* rest = in.Rest(&got);
    std::string bytes(reinterpret_cast<const char*>(rest), got);
    if ((mode & 4) != 0 && (mode & 3) != 3) FixChecks(bytes);

    switch (mode & 3) {
    case 0: {
        G_Serial[kPort].func = 23;
        G_Serial[kPort].fpFramer = VPX_FrameRx;
        G_Serial[kPort].fpMsgParse = VPX_ParseMsg;
        G_SerialRx[kPort].wP = G_SerialRx[kPort].rP = kSerialRingSize - 1 - static_cast<int32_t>(((mode >> 3) & 7) * 29);
        size_t at = 0;
        while (at < bytes.size()) {
            const size_t chunk = 1 + static_cast<uint8_t>(bytes[at]) % 80;
            const size_t n = chunk < bytes.size() - at ? chunk : bytes.size() - at;
            fuzz::FeedPort(kPort, reinterpret_cast<const uint8_t*>(bytes.data() + at), n, n, VPX_FrameRx);
            TickAdvanceManual(1638);
            VPX_MonitorLink();
            at += n;
            Check();
        }
        break;
    }
    case 1:
    case 2:
        for (size_t at = 0; at < bytes.size() || at == 0; at += kVpxFrameSize) {
            Item(bytes.substr(at, kVpxFrameSize), (mode & 3) == 2);
            Check();
            if (bytes.empty()) break;
        }
        break;
    default:
        fuzz::WriteFile("cfg/QXSVPX.QXC", bytes.data(), bytes.size());
        VPX_LoadCfgFile();
        Check();
        if (VPX_WriteCfg() != kVpxCfgPairs) abort();
        VPX_RestoreCal();
        break;
    }
    // The senders and readers over whatever the input left in the mirror.
    VPX_SendDevicePower(1);
    VPX_SendEfisData();
    for (int32_t k = -1; k <= 33; ++k) VPX_CircuitStatus(k, nullptr);
    Check();
    return 0;
}
