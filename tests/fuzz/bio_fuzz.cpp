// CO monitor sentences through the '$' framer of kind 24, the parser, the
// hold count-down and the pop-ups on the manual clock. The first byte chooses
// the piece size, the time between pieces and where the data come from; the
// rest is the bytes of the port. The record must stay inside the ranges the
// parser keeps, and the pop-up state must be one of those it posts.
#include <cstdint>
#include <cstdlib>

#include "core/tick.h"
#include "devices/bio_monitor.h"
#include "devices/serial.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/port_feed.h"
#include "ui/messages.h"

namespace {
constexpr int32_t kPort = 2;

void Check() {
    const BIO_RECORD& b = G_Bio;
    if (b.heartRate != 0 && (b.heartRate <= 30 || b.heartRate >= 180)) abort();
    if (b.spo2 != 0 && (b.spo2 <= 50 || b.spo2 > 100)) abort();
    if (b.hTextEnd[0] != 0) abort();
    if ((b.bioAlarms & (kBioAlarmCoNormal | kBioAlarmCoFault)) == (kBioAlarmCoNormal | kBioAlarmCoFault)) abort();
    if ((b.bioItems & 0x80) != 0 || G_BioRemoteHold < 0 || G_BioRemoteHold > 40) abort();
    const uint32_t d = G_bioPopup.duration;
    if (d != 0 && d != 32768u && d != 0x50000u && d != 0x28000u) abort();
    if ((G_bioPopup.reported & ~(kBioAlarmCo | kBioAlarmCp | kBioAlarmCheck)) != 0) abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    fuzz::Reader in(data, size);
    const uint8_t mode = in.Byte();
    TickUseManualClock(0x30000000u + mode);
    ResetSerialState();
    ResetMessageState();
    ResetBioState();
    G_bioPresent = 1;
    G_BioSource = (mode & 0x80) ? 1 : 2;
    fuzz::OnlyDeviceOn(kPort, 24, ParseBioMsg);
    const size_t piece = 1 + (mode & 0x0F) * 17;
    const uint32_t step = (mode & 0x40) ? 6554u : 546u;

    size_t got = 0;
    const uint8_t* rest = in.Rest(&got);
    int frames = 0;
    fuzz::FeedPort(kPort, rest, got, piece, FrameBioMsg, [&] {
        TickAdvanceManual(step);
        CheckBioAlerts();
        if (++frames % 4 == 0 || step > 546u) UpdateBioTimeouts();
        Check();
    });
    G_Serial[kPort].fpMsgParse = nullptr;
    ResetBioState();
    return 0;
}
