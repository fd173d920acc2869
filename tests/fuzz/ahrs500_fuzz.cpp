// Bytes from a Crossbow AHRS500 through port 0's ring, in chunks the input
// chooses, to the framer and the parser, with the aiding output and the
// alignment page in between; then the same bytes straight into the parser,
// whole and as every 26-byte window. The first byte picks the slip setting,
// whether the sums of the messages in the input are made good (so that
// mutations reach the decoding) and whether the page runs; the second the
// ticks per chunk. The attitude record must stay inside its ranges, the ring
// inside its size, and the page's step inside -1..15.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "attitude/ahrs500.h"
#include "attitude/ahrs_drivers.h"
#include "attitude_pages/ahrs500_align.h"
#include "core/clock.h"
#include "core/nvram.h"
#include "core/tick.h"
#include "devices/serial.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/port_feed.h"
#include "ui/screen.h"

namespace {

// Every AA 55 with 24 bytes after it gets its sum.
void FixSums(std::string& s) {
    for (size_t i = 0; i + kAhrs500MsgSize <= s.size(); ++i) {
        if (static_cast<uint8_t>(s[i]) != 0xAA || static_cast<uint8_t>(s[i + 1]) != 0x55) continue;
        const uint16_t sum = Ahrs500Checksum(reinterpret_cast<const uint8_t*>(s.data() + i), kAhrs500MsgSize);
        s[i + 24] = static_cast<char>(sum >> 8);
        s[i + 25] = static_cast<char>(sum & 0xFF);
    }
}

void Check() {
    const AHRS_DATA& a = G_Ahrs;
    if (a.validCount > 0) {
        if (a.heading < 0 || a.heading > 3599 || a.roll < -1800 || a.roll > 1799) abort();
        if (a.pitch < -9000 || a.pitch > 9000 || a.loadFactor < -1000 || a.loadFactor > 1000) abort();
        if (a.status < 0 || a.status > 0xFFFF) abort();
    }
    if (SerialRxCount(0) < 0 || SerialRxCount(0) >= kSerialRingSize) abort();
    if (G_MagAlignStep < -1 || G_MagAlignStep > 15) abort();
}

void Parse(const std::string& s, size_t at, size_t n) {
    std::string copy = s.substr(at, n);
    copy.push_back('\0');
    ParseAhrs500Msg(reinterpret_cast<uint8_t*>(copy.data()), static_cast<int32_t>(n), 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    fuzz::Reader in(data, size);
    const uint8_t mode = in.Byte();
    const uint8_t pace = in.Byte();
    TickUseManualClock(0x20000000u + mode);
    ResetSerialState();
    ResetNVRamState();
    ResetAhrsState();
    ResetAhrs500State();
    ResetAhrs500AlignPage();
    fuzz::OnlyDeviceOn(0, 36, ParseAhrs500Msg);
    G_Serial[0].fpFramer = FrameAhrs500Msg;
    G_AhrsPort = 0;
    G_AhrsModel = 0;
    G_NVRam.slipSens = static_cast<uint8_t>((mode >> 5) % 3);
    const bool page = (mode & 0x10) != 0;
    G_pageId = page ? kPageMagAlign : 3;
    G_MagAlignStep = page ? (mode & 0x0F) - 1 : 0;
    G_timerSecs = pace;
    const uint32_t ticks = static_cast<uint32_t>(pace) * 257u;

    size_t got = 0;
    const uint8_t* rest = in.Rest(&got);
    std::string bytes(reinterpret_cast<const char*>(rest), got);
    if ((mode & 0x80) != 0) FixSums(bytes);

    // Chunks of 1..32 bytes, their lengths taken from the bytes themselves.
    size_t at = 0;
    while (at < bytes.size()) {
        const size_t chunk = 1 + static_cast<uint8_t>(bytes[at]) % 32;
        const size_t n = chunk < bytes.size() - at ? chunk : bytes.size() - at;
        fuzz::FeedPort(0, reinterpret_cast<const uint8_t*>(bytes.data() + at), n, n, FrameAhrs500Msg);
        at += n;
        TickAdvanceManual(ticks);
        if ((at & 7) == 0) SendAhrs500Aiding(0);
        if (page) {
            if ((at & 15) == 0) TimerTick();
            Ahrs500MagAlignPage();
        }
        Check();
    }
    // Straight into the parser: the whole input and every window of a message's size.
    Parse(bytes, 0, bytes.size());
    for (size_t i = 0; i + kAhrs500MsgSize <= bytes.size() && i < 4096; ++i) {
        Parse(bytes, i, kAhrs500MsgSize);
        Check();
    }
    G_pageId = 0;
    StepAhrs500Pulse();
    if (Ahrs500PulseRunning()) abort();
    return 0;
}
