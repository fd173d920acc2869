// Bytes from a VectorNav VN-100 through port 0's ring, in chunks the input
// chooses, to the framer and the parser, with the aiding step and the clock in
// between, starting from any driver state: fresh, configuring, configured,
// holding after a reset, in the boot loader awaiting its banner or past it,
// at the calibration's measurement step, in the factory-settings sequence.
// The first byte picks the state and the checksum handling, the second the
// ticks per chunk; the rest is text whose lines get their checksum of the
// current mode recomputed (when the first byte says so) so that mutations
// reach the sentence handlers. The attitude record and the driver's texts
// must stay inside their ranges whatever arrives.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "attitude/ahrs_drivers.h"
#include "attitude/vectornav.h"
#include "attitude_pages/mag_align.h"
#include "attitude_pages/vectornav_diag.h"
#include "core/nvram.h"
#include "core/tick.h"
#include "devices/serial.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void FixChecksum(std::string& line) {
    const size_t star = line.find('*');
    if (line.empty() || line[0] != '$' || star == std::string::npos) return;
    const int digits = G_VnInfo.checksumMode == 16 ? 4 : 2;
    if (star + digits >= line.size()) return;
    const unsigned sum = digits == 4 ? VnChecksum16(line.data() + 1, star - 1) : VnChecksum8(line.data() + 1, star - 1);
    char hex[8];
    snprintf(hex, sizeof hex, digits == 4 ? "%04X" : "%02X", sum & 0xFFFFu);
    line.replace(star + 1, static_cast<size_t>(digits), hex);
}

void SetState(int state) {
    VN_STATE& s = G_VnState;
    switch (state) {
        case 1:  // configuring: the first half confirmed
            s.statusAndTimeSeen = s.rate5Set = s.modelRead = s.serialRead = 1;
            break;
        case 2:  // configured
        case 7:  // ... and in the factory sequence
            s.statusAndTimeSeen = s.rate5Set = s.modelRead = s.serialRead = s.ironCalRead = 1;
            s.firmwareRead = s.asyncTypeOk = s.vpeOk = s.magModeOk = s.rate25Ok = 1;
            s.saveNeeded = 1;
            snprintf(s.calCmd, sizeof s.calCmd, "$VNWRG,23,1,0,0,0,1,0,0,0,1,0.1,0.2,0.3*");
            if (state == 7) StartVnFactorySettings(0);
            break;
        case 3:  // holding after a reset
            SendVnReset(0);
            break;
        case 4:  // boot loader, awaiting the banner
        case 5:  // boot loader, banner seen
            s.boot.bootMode = 1;
            s.boot.awaitBanner = state == 4;
            s.boot.bannerSeen = state == 5;
            G_VnInfo.checksumMode = 16;
            break;
        case 6:  // the calibration measuring
            s.magCalActive = 1;
            G_MagAlignStep = 9;
            for (int i : {0, 4, 8}) s.magcal.refFrame[i] = 1;
            break;
        default:
            break;
    }
}

bool Terminated(const char* text, size_t size) { return std::memchr(text, 0, size) != nullptr; }

void Check() {
    const AHRS_DATA& a = G_Ahrs;
    if (a.validCount > 0 && a.kind == 5) {
        if (a.heading < 0 || a.heading > 3599 || a.roll < -1800 || a.roll > 1799) abort();
        if (a.pitch < -9000 || a.pitch > 9000 || a.loadFactor < -1000 || a.loadFactor > 1000) abort();
    }
    if (!Terminated(G_VnInfo.modelText, kVnTextSize) || !Terminated(G_VnInfo.serialText, kVnTextSize) ||
        !Terminated(G_VnInfo.firmwareText, kVnTextSize) || !Terminated(G_VnState.calCmd, kVnCalCmdSize))
        abort();
    if (G_VnInfo.checksumMode != 8 && G_VnInfo.checksumMode != 16) abort();
    if (G_VnState.magcal.sampleCount < 0 || G_VnState.magcal.sampleCount > 2000) abort();
    if (SerialRxCount(0) < 0 || SerialRxCount(0) >= kSerialRingSize) abort();
    char lines[kVnDiagLines][kVnDiagWidth];
    const int n = VnDiagLines(lines);
    if (n < 0 || n > kVnDiagLines) abort();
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
    InstallAttitudePagesHooks();  // as the program installs them at start
    ResetVnState();
    G_Serial[0].func = 35;
    G_Serial[0].fpFramer = FrameVnMsg;
    G_Serial[0].fpMsgParse = ParseVnMsg;
    G_AhrsPort = 0;
    G_AhrsModel = 5;
    G_NVRam.slipSens = static_cast<uint8_t>((mode >> 5) % 3);
    G_AhrsStatus.aidingOn = (mode >> 3) & 3;
    SetState(mode & 7);
    const bool fix = (mode & 0x80) != 0;
    const uint32_t ticks = static_cast<uint32_t>(pace) * 257u;

    size_t got = 0;
    const uint8_t* rest = in.Rest(&got);
    std::string text(reinterpret_cast<const char*>(rest), got);
    if (fix) {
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
    // Chunks of 1..16 bytes, their lengths taken from the text itself.
    size_t at = 0;
    while (at < text.size()) {
        const size_t chunk = 1 + static_cast<uint8_t>(text[at]) % 16;
        const size_t n = chunk < text.size() - at ? chunk : text.size() - at;
        SerialRxPut(0, reinterpret_cast<const uint8_t*>(text.data() + at), static_cast<int32_t>(n));
        at += n;
        FrameVnMsg(0);
        TickAdvanceManual(ticks);
        if ((at & 7) == 0) SendVnAidingStep(0);
        if (G_MagAlignStep != 0 && (at & 3) == 0) VnMagCalPage();  // the page moves on with what arrived
        Check();
    }
    for (int i = 0; i < 3; ++i) {
        TickAdvanceManual(65536);
        SendVnAidingStep(0);
        FrameVnMsg(0);
        Check();
    }
    return 0;
}
