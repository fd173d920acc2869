// ButIO per frame: the work the I/O processor link does every 25 ms.
#include <benchmark/benchmark.h>

#include <array>

#include "core/clock.h"
#include "core/tick.h"
#include "platform/counter.h"
#include "panel/buttons.h"
#include "panel/iop.h"
#include "ui/knobs.h"

namespace {

// A frame as the processor sends it: one key packet (no key down), every
// analog slot, the selected inputs and both pulse records.
std::array<uint8_t, kIopFrameLongSize> TypicalFrame(int packetsPerBlock) {
    // Zeroed first, so any byte the calls below leave alone goes out as 0, and two calls with the
    // same argument build the same frame.
    std::array<uint8_t, kIopFrameLongSize> f{};
    IOP_PACKET packets[kIopPacketsPerBlock];
    for (IOP_PACKET& p : packets) p = IopEncodeKeyPacket(0, 0, 0, 0, 0, false);
    // The same packets go into each of the four blocks: 1 per block makes 4 in the frame, 8 make
    // 32. packetsPerBlock must not exceed kIopPacketsPerBlock, the size of the array.
    for (int b = 0; b < 4; ++b) IopPutPackets(f.data(), b, packets, packetsPerBlock);
    for (const IopAnalogGroup& g : kIopAnalogGroups) {
        // Slots are 8 bytes apart, and each group's eight values climb from 1000 to 1259, so
        // neighbouring slots differ.
        for (int j = 0; j < 8; ++j) IopPutAnalogSlot(f.data() + g.offset + 8 * j, 1000 + 37 * j);
    }
    for (int s = 0; s < kIopSelectedSlots; ++s) IopPutSelectedSlot(f.data() + kIopSelectedOffset + 8 * s, s, 2800);
    IopPutAltitude18(f.data() + kIopAltitude18Offset, 16000);
    IopPutPulseRecord(f.data() + kIopRpmPulseOffset, {1000, 40000, 20000, 39000, 40, 32768});
    IopPutPulseRecord(f.data() + kIopFuelPulseOffset, {5000, 40000, 20000, 39000, 80, 32768});
    return f;
}

void Setup() {
    TickUseManualClock(1000000);
    InitAnalogChannels();
    ResetButtonState();
    G_upTime = 100;
    G_keyEvent = 0;
}

void BM_ButIO_Frame516(benchmark::State& state) {
    Setup();
    const auto frame = TypicalFrame(1);
    for (auto _ : state) {
        // The buffer has the long size, but only its first kIopFrameSize bytes are handed over.
        ButIO(frame.data(), static_cast<int32_t>(kIopFrameSize));
        benchmark::DoNotOptimize(G_analogChannels[0].value);
    }
    // The manual clock is process-wide, so it is switched off before another benchmark runs.
    PlatformUseManualCounter(false);
}
BENCHMARK(BM_ButIO_Frame516);

void BM_ButIO_Frame720_32Packets(benchmark::State& state) {
    Setup();
    // 8 packets in each of 4 blocks give the 32 of the name.
    const auto frame = TypicalFrame(8);
    for (auto _ : state) {
        ButIO(frame.data(), static_cast<int32_t>(kIopFrameLongSize));
        benchmark::DoNotOptimize(G_analogChannels[0].value);
    }
    PlatformUseManualCounter(false);
}
BENCHMARK(BM_ButIO_Frame720_32Packets);

}  // namespace
