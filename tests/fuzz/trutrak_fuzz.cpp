// The serial autopilot's sentences through the '$' framer and the link's
// parser on port 2 (kind 31). The first byte chooses the system mode, the
// size of the pieces the bytes arrive in and the time between them; the rest
// is text whose lines get their checksum recomputed when they have a '*' and
// bit 3 of the first byte is clear, so that mutations reach the status
// parser. A line that starts with '!' is an engage request of its second
// character instead. The link state must stay inside its ranges whatever
// arrives.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/nvram.h"
#include "core/tick.h"
#include "devices/serial.h"
#include "autopilot/ap_control.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/port_feed.h"

namespace {
constexpr int32_t kPort = 2;

void CheckState() {
    const AUTOPILOT& ap = G_Autopilot;
    if (ap.apEngaged < 0 || ap.apEngaged > 2) abort();
    if (ap.apTrim < -1 || ap.apTrim > 1) abort();
    if ((ap.apLinkAlive != 0 && ap.apLinkAlive != 1) || ap.apDataFlag != ap.apLinkAlive) abort();
    if (ap.apPort != kPort) abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    fuzz::Reader in(data, size);
    const uint8_t mode = in.Byte();
    TickUseManualClock(0x10000000u + mode);
    ResetSerialState();
    ResetNVRamState();
    ResetAutopilotState();
    fuzz::OnlyDeviceOn(kPort, 31, ParseTruTrakMsg);
    TruTrakRequestRescan();
    TruTrakFindPort();
    G_NVRam.systemMode = static_cast<uint8_t>(mode & 7);
    const size_t piece = 1 + ((mode >> 4) & 7) * 3;
    const uint32_t step = (mode & 0x80) ? 0x28000u : 3000u;

    size_t got = 0;
    const uint8_t* rest = in.Rest(&got);
    for (std::string line : fuzz::Lines(rest, got)) {
        if (!line.empty() && line[0] == '!') {
            TruTrakRequestEngage(line.size() > 1 ? static_cast<uint8_t>(line[1]) % 4 : 0);
        } else {
            if ((mode & 0x08) == 0) fuzz::FixNmeaChecksum(line);
            line += "\n";
            fuzz::FeedPort(kPort, reinterpret_cast<const uint8_t*>(line.data()), line.size(), piece, SerialFrameNmea);
        }
        TickAdvanceManual(step);
        TruTrakWatchdog();
        CheckState();
    }
    G_Serial[kPort].fpMsgParse = nullptr;
    return 0;
}
