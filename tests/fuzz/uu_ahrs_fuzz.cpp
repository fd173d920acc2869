// Bytes from a 'UU'-packet AHRS through port 0's ring, in chunks the input
// chooses, to the framer, and the same bytes cut at the length bytes straight
// into the packet handler. The first byte picks the start (settled or not, a
// hard failure already reported, the alignment page's step, the ring's start
// near its end) and whether "UU" packets in the input get their CRC mended so
// that mutations reach the handlers. The attitude record stays inside its
// ranges and the framer inside the ring whatever arrives.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "attitude/ahrs_drivers.h"
#include "attitude/uu_ahrs.h"
#include "attitude_pages/mag_align.h"
#include "core/nvram.h"
#include "core/tick.h"
#include "devices/serial.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/port_feed.h"

namespace {

// Mends the CRC of every whole "UU" packet in the text.
void FixCrcs(std::string& t) {
    for (size_t at = 0; at + 7 <= t.size(); ++at) {
        if (t[at] != 'U' || t[at + 1] != 'U') continue;
        const size_t n = static_cast<uint8_t>(t[at + 4]);
        if (at + n + 7 > t.size()) break;
        const uint16_t crc = CalcAhrs525Crc(reinterpret_cast<const uint8_t*>(t.data() + at + 2), static_cast<int32_t>(n + 3));
        t[at + n + 5] = static_cast<char>(crc >> 8);
        t[at + n + 6] = static_cast<char>(crc & 0xFF);
        at += n + 6;
    }
}

void Check() {
    const AHRS_DATA& a = G_Ahrs;
    if (a.validCount > 0 && a.kind == 2) {
        if (a.heading < 0 || a.heading > 3599 || a.roll < -1800 || a.roll > 1800) abort();
        if (a.pitch < -9000 || a.pitch > 9000 || a.loadFactor < -1000 || a.loadFactor > 1000) abort();
    }
    const SERIAL_RX_BUF& s = G_SerialRx[0];
    if (s.rP < 0 || s.rP >= kSerialRingSize || SerialRxCount(0) < 0) abort();
    const UU_FRAME& f = G_UuState.frame[0];
    if (!f.hunting && (f.count < 2 || f.count > kUuPacketMax || f.start < 0 || f.start >= kSerialRingSize)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    fuzz::Reader in(data, size);
    const uint8_t mode = in.Byte();
    TickUseManualClock(0x30000000u + mode);
    ResetSerialState();
    ResetNVRamState();
    ResetAhrsState();
    ResetUuState();
    fuzz::OnlyDeviceOn(0, 1, nullptr);
    G_Serial[0].fpFramer = FrameAhrs525Msg;
    G_AhrsPort = 0;
    G_AhrsModel = 2;
    G_NVRam.slipSens = static_cast<uint8_t>(mode % 3);
    if (mode & 0x04) G_UuState.auCount = kUuSettlePackets;
    if (mode & 0x08) G_Ahrs.status = AHRS_BIT_HARD_FAILURE;
    if (mode & 0x10) G_SerialRx[0].rP = G_SerialRx[0].wP = kSerialRingSize - 3;
    G_MagAlignStep = (mode >> 5) * 2;

    size_t got = 0;
    const uint8_t* rest = in.Rest(&got);
    std::string text(reinterpret_cast<const char*>(rest), got);
    if (mode & 0x80) FixCrcs(text);
    // Through the ring in chunks of 1..32 bytes, their lengths from the text.
    size_t at = 0;
    while (at < text.size()) {
        const size_t chunk = 1 + static_cast<uint8_t>(text[at]) % 32;
        const size_t n = chunk < text.size() - at ? chunk : text.size() - at;
        fuzz::FeedPort(0, reinterpret_cast<const uint8_t*>(text.data() + at), n, n, FrameAhrs525Msg, Check);
        at += n;
        TickAdvanceManual(1000);
        if ((at & 15) == 0) UuMagAlignPage();
    }
    // Straight into the handler: pieces cut where their own length byte says,
    // so that short and overlong packets reach it too.
    for (size_t p = 0; p < text.size();) {
        const size_t want = p + 2 < text.size() ? static_cast<uint8_t>(text[p + 2]) + 5u : 5u;
        const size_t n = want < text.size() - p ? want : text.size() - p;
        std::string piece = text.substr(p, n);
        ParseUuPacket(reinterpret_cast<const uint8_t*>(piece.data()), static_cast<int32_t>(piece.size()), 0);
        Check();
        p += n;
    }
    return 0;
}
