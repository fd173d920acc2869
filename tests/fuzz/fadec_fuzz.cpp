// Bytes from a FADEC through a port's ring, in chunks the input chooses, to
// the framer, the frame check and the parser. The first byte picks the
// variant (bit 0: SBC-100 or SBC-250), the port (bits 1-3), whether frames
// in the input get their good check word (bit 4, so that mutations reach the
// parser) and where the ring's indexes start (bits 5-7: near its end, so
// that frames straddle it). Then the check straight over the whole input and
// over every 98-byte window, and the parser over every window. Nothing may be
// read outside the ring or the frame (the sanitizers tell), the ring indexes
// stay inside the ring, the framer's count inside a frame, and the values the
// parser writes inside what 16-bit words give.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/nvram.h"
#include "core/tick.h"
#include "devices/serial.h"
#include "engine/engine.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/port_feed.h"

namespace {

uint16_t Be16(const std::string& s, size_t at) {
    return static_cast<uint16_t>((static_cast<uint8_t>(s[at]) << 8) | static_cast<uint8_t>(s[at + 1]));
}

// Every sync pattern of the variant with a whole frame after it gets its check word.
void FixChecks(std::string& s, bool sbc100) {
    static constexpr uint8_t kSync[2][4] = {{0xFC, 0xFD, 0xFE, 0xFF}, {0xFE, 0xFE, 0xFE, 0xFE}};
    const uint8_t* sync = kSync[sbc100 ? 1 : 0];
    for (size_t i = 0; i + kFadecFrameSize <= s.size(); ++i) {
        const auto b = [&](size_t k) { return static_cast<uint8_t>(s[i + k]); };
        if (b(0) != sync[0] || b(1) != sync[1] || b(2) != sync[2] || b(3) != sync[3]) continue;
        uint16_t sum = 0;
        if (sbc100) {
            for (size_t k = 0; k < 88; k += 2) sum = static_cast<uint16_t>(sum + Be16(s, i + k));
            for (size_t k = 88; k < 96; ++k) sum = static_cast<uint16_t>(sum + b(k));
            sum = static_cast<uint16_t>(0x10000 - sum);
        } else {
            for (size_t k = 0; k < 96; ++k) sum = static_cast<uint16_t>(sum + b(k));
        }
        s[i + 96] = static_cast<char>(sum >> 8);
        s[i + 97] = static_cast<char>(sum & 0xFF);
    }
}

void Check(int32_t port) {
    const SERIAL_RX_BUF& r = G_SerialRx[port];
    if (r.rP < 0 || r.rP >= kSerialRingSize || r.wP < 0 || r.wP >= kSerialRingSize) abort();
    if (r.bom < 0 || r.bom >= kSerialRingSize || r.eom < 0 || r.eom >= kSerialRingSize) abort();
    if (G_fadecCount[port] < 0 || G_fadecCount[port] > kFadecFrameSize) abort();
    // Words of at most 65535 scaled by at most 1/16, in tenths.
    for (int32_t n : {RPM, EGT_1, EGT_6, TIT_1, CHT_1, HP, FUEL_FLOW, OIL_PSI, MANIFOLD})
        if (G_instValue[n].value < 0 || G_instValue[n].value > 40960) abort();
    for (int32_t n : {OIL_TEMP, CARB_TEMP})
        if (G_instValue[n].value < -5120 || G_instValue[n].value > 5120) abort();
    if (G_fadec.freshCount != 0 && G_fadec.freshCount != 40) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    fuzz::Reader in(data, size);
    const uint8_t mode = in.Byte();
    const bool sbc100 = (mode & 1) != 0;
    const int32_t port = ((mode >> 1) & 7) % kSerialPortCount;
    TickUseManualClock(0x40000000u + mode);
    ResetSerialState();
    ResetNVRamState();
    ResetEngineState();
    G_NVRam.galsUsed = 10.0;
    G_NVRam.galsRem = 500.0;
    G_fadec.inUse = 1;
    G_fadec.kind = sbc100 ? kFadecSbc100 : kFadecSbc250;
    G_Serial[port].func = G_fadec.kind;
    G_Serial[port].fpFramer = FadecFramer;
    G_Serial[port].fpMsgParse = ParseFadecMsg;
    const int32_t start = kSerialRingSize - 1 - static_cast<int32_t>((mode >> 5) * 37);
    G_SerialRx[port].wP = G_SerialRx[port].rP = start;

    size_t got = 0;
    const uint8_t* rest = in.Rest(&got);
    std::string bytes(reinterpret_cast<const char*>(rest), got);
    if ((mode & 0x10) != 0) FixChecks(bytes, sbc100);

    // Chunks of 1..64 bytes, their lengths taken from the bytes themselves.
    size_t at = 0;
    while (at < bytes.size()) {
        const size_t chunk = 1 + static_cast<uint8_t>(bytes[at]) % 64;
        const size_t n = chunk < bytes.size() - at ? chunk : bytes.size() - at;
        fuzz::FeedPort(port, reinterpret_cast<const uint8_t*>(bytes.data() + at), n, n, FadecFramer);
        TickAdvanceManual(3277u * (1u + (static_cast<uint8_t>(bytes[at]) & 7u)));
        at += n;
        Check(port);
    }
    // Straight into the check and the parser: the whole input and every frame-sized window.
    std::string copy = bytes;
    CalcFadecCrc(reinterpret_cast<const uint8_t*>(copy.data()), static_cast<int32_t>(copy.size()));
    for (size_t i = 0; i + kFadecFrameSize <= bytes.size() && i < 2048; ++i) {
        copy = bytes.substr(i, kFadecFrameSize);
        CalcFadecCrc(reinterpret_cast<const uint8_t*>(copy.data()), kFadecFrameSize);
        ParseFadecMsg(reinterpret_cast<uint8_t*>(copy.data()), kFadecFrameSize, port);
        Check(port);
    }
    ClearEngineValues();
    return 0;
}
