// SL30 sentences through the '$' framer, the parser and the navigation-source
// update of port 3 (kind 4) on the manual clock. The first byte chooses the
// course mode, the time between lines and whether the lines get their checksum
// recomputed (so that mutations reach the decoding); the rest is text. The
// source record must stay inside its ranges, and whatever goes back to the
// receiver must be well-formed course sentences.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/files.h"
#include "core/nvram.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "devices/protocols.h"
#include "devices/serial.h"
#include "devices/sl30.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/port_feed.h"

namespace {
constexpr int32_t kPort = 3;
constexpr const char* kOut = "/sl30_tx";

// The two characters before the CR: the sum of the characters from position
// 6 up to them.
void FixChecksum(std::string& line) {
    const size_t cr = line.find('\r');
    if (line.empty() || line[0] != '$' || cr == std::string::npos || cr < 8) return;
    unsigned sum = 0;
    for (size_t i = 6; i < cr - 2; ++i) sum += static_cast<unsigned char>(line[i]);
    line[cr - 2] = static_cast<char>(((sum >> 4) & 15) | 0x30);
    line[cr - 1] = static_cast<char>((sum & 15) | 0x30);
}

bool Angle(int32_t a) { return a >= 0 && a < 3600; }

void CheckRecord() {
    const NAV_SOURCE& s = *NavSource(0);
    if (!Angle(s.brgToStation) || !Angle(s.brg2)) abort();
    if (s.cdiDev < -1800 || s.cdiDev > 1800 || s.gsDev < -128 || s.gsDev > 127) abort();
    if ((s.navFlags & 0xE000) != 0 || s.navId[5] != '\0' || s.navId[7] != '\0') abort();
    for (const SL30_BLOCK& b : G_Sl30Blk) {
        if (b.v25Ident[7] != '\0' || b.v22Value < 0 || b.v22Value > 999) abort();
        if (b.v23Value < 0 || b.v23Value > 9999 || b.v24Value < 0 || b.v24Value > 9999) abort();
    }
}

// Every sentence sent: "$PMRRV34", three digits, the sum characters, CR LF.
void CheckSent() {
    const std::string path = fuzz::Path(kOut);
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return;
    std::string out;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    if (out.size() % 15 != 0) abort();
    for (size_t at = 0; at < out.size(); at += 15) {
        const std::string line = out.substr(at, 15);
        if (line.compare(0, 8, "$PMRRV34") != 0 || line.compare(13, 2, "\r\n") != 0) abort();
        unsigned sum = 0;
        for (size_t i = 6; i < 11; ++i) {
            if (i >= 8 && (line[i] < '0' || line[i] > '9')) abort();
            sum += static_cast<unsigned char>(line[i]);
        }
        if (line[11] != static_cast<char>(((sum >> 4) & 15) | 0x30) || line[12] != static_cast<char>((sum & 15) | 0x30))
            abort();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    fuzz::Reader in(data, size);
    const uint8_t mode = in.Byte();
    TickUseManualClock(0x20000000u + mode);
    ResetSerialState();
    ResetSl30State();
    ResetNavUpdateState();
    ResetNVRamState();
    ClearNavData();
    fuzz::OnlyDeviceOn(kPort, 4, ParseSl30Msg);
    AssignNavSources();
    fuzz::RemoveFile(kOut);
    FileOpen(kOut, kSlotSerial0 + kPort, kFileWrite, nullptr);
    NAV_SOURCE* s = NavSource(0);
    if (mode & 1) {
        s->obsMode = 2;
        s->obs = static_cast<int16_t>((mode >> 1) % 3 * 120);
    }
    const uint32_t step = (mode & 0x10) ? 0x30000u : 1638u;
    const bool fix = (mode & 0x20) == 0;

    size_t got = 0;
    const uint8_t* rest = in.Rest(&got);
    for (std::string line : fuzz::Lines(rest, got)) {
        if (fix) FixChecksum(line);
        line += "\n";
        const auto* bytes = reinterpret_cast<const uint8_t*>(line.data());
        fuzz::FeedPort(kPort, bytes, line.size(), line.size(), SerialFrameNmea, [&] {
            UpdateNavSource(kPort);
            TickAdvanceManual(step);
            CheckRecord();
        });
    }
    FileClose(kSlotSerial0 + kPort);
    CheckSent();
    G_Serial[kPort].fpMsgParse = nullptr;
    return 0;
}
