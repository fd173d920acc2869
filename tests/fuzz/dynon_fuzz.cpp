// Bytes from a Dynon AHRS through port 0's ring, in chunks the input chooses,
// to the framer and the parser, and the same bytes straight into the parser
// as whole messages and line by line. The first byte picks the checksum
// handling, the link state and where the ring's indices start (at 0, past
// the ring's end, below 0, or just before the end so that lines wrap); the
// second the ticks per chunk. With the checksums fixed, every line's sum is
// recomputed so that mutations reach the columns. The record must stay inside
// what its columns can give and the ring's indices inside the ring.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "attitude/ahrs_drivers.h"
#include "attitude/dynon.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/tick.h"
#include "devices/serial.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The sum of a line as the display reads it: the LF before it is column 0.
void FixChecksum(std::string& line) {
    if (line.size() < kDynonChecksumAt + 1) return;
    const std::string msg = "\n" + line;
    const uint8_t sum = DynonChecksum(reinterpret_cast<const uint8_t*>(msg.data()));
    const char* hex = "0123456789ABCDEF";
    line[kDynonChecksumAt - 1] = hex[sum >> 4];
    line[kDynonChecksumAt] = hex[sum & 15];
}

// The parser on an exact-size copy, so that a read past its end is caught.
void ParseCopy(const char* data, size_t size) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size + 1]);
    std::memcpy(copy.get(), data, size);
    copy[size] = 0;
    ParseDynonMsg(copy.get(), static_cast<int32_t>(size), 0);
}

void Check() {
    const AHRS_DATA& a = G_Ahrs;
    if (a.validCount != 0 && a.validCount != kAhrsValidCount) abort();
    if (a.loadFactor < -999 || a.loadFactor > 999) abort();
    if (a.pitch < -99990 || a.pitch > 99990 || a.roll < -99999 || a.roll > 99999) abort();
    if (a.heading < -9990 || a.heading > 9990 || a.status < 0 || a.status > 0xF0F0F) abort();
    if (G_NVRam.gMeterMax > 999 || G_NVRam.gMeterMin < -999) abort();
    const SERIAL_RX_BUF& s = G_SerialRx[0];
    if (s.rP < 0 || s.rP >= kSerialRingSize || s.wP < 0 || s.wP >= kSerialRingSize) abort();
    if (SerialRxCount(0) != 0) abort();  // the framer takes everything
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
    ResetDynonState();
    G_Serial[0].func = 28;
    G_Serial[0].fpFramer = FrameDynonMsg;
    G_Serial[0].fpMsgParse = ParseDynonMsg;
    G_AhrsPort = 0;
    G_AhrsModel = 1;
    const int savedNet = G_modules[MOD_AHRS].netState;
    G_modules[MOD_AHRS].netState = (mode & 2) ? 3 : 0;
    SERIAL_RX_BUF& ring = G_SerialRx[0];
    switch ((mode >> 2) & 3) {
        case 1: ring.rP = kSerialRingSize + pace; break;
        case 2: ring.rP = -1 - pace; break;
        case 3: ring.rP = ring.wP = ring.bom = ring.eom = kSerialRingSize - 40; break;
        default: break;
    }
    const uint32_t ticks = static_cast<uint32_t>(pace) * 257u;

    size_t got = 0;
    const uint8_t* rest = in.Rest(&got);
    std::string text(reinterpret_cast<const char*>(rest), got);
    if (mode & 1) {
        std::string fixed;
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            const bool lf = end != std::string::npos;
            if (!lf) end = text.size();
            std::string line = text.substr(at, end - at);
            FixChecksum(line);
            fixed += line;
            if (lf) fixed += '\n';
            at = end + 1;
        }
        text = fixed;
    }
    // Through the ring in chunks of 1..16 bytes, their lengths taken from the text.
    size_t at = 0;
    while (at < text.size()) {
        const size_t chunk = 1 + static_cast<uint8_t>(text[at]) % 16;
        const size_t n = chunk < text.size() - at ? chunk : text.size() - at;
        SerialRxPut(0, reinterpret_cast<const uint8_t*>(text.data() + at), static_cast<int32_t>(n));
        at += n;
        FrameDynonMsg(0);
        TickAdvanceManual(ticks);
        Check();
    }
    FrameDynonMsg(0);  // the next pass of the main loop, also when nothing arrived
    Check();
    // Straight into the parser: the whole text, and each line with the LF before it.
    ParseCopy(text.data(), text.size());
    Check();
    size_t from = 0;
    while (from < text.size()) {
        size_t lf = text.find('\n', from + 1);
        if (lf == std::string::npos) lf = text.size();
        ParseCopy(text.data() + from, lf - from);
        Check();
        from = lf;
    }
    G_modules[MOD_AHRS].netState = savedNet;
    return 0;
}
