// The receive rings and the framers of the serial ports. The input is a byte
// stream cut into chunks: each chunk is a length byte and that many bytes of
// traffic. Every framer gets the same chunks, its poll running after each; a
// message must be 1 to 1024 bytes with a NUL after it, and the ring indexes
// must stay inside the ring.
#include <cstdint>
#include <cstdlib>

#include "devices/serial.h"
#include "tests/fuzz/fuzz_support.h"

namespace {
constexpr int32_t kPort = 1;

void Check(uint8_t* msg, int32_t length, int32_t port) {
    if (port != kPort || length < 1 || length > kSerialMsgMax || msg[length] != 0) abort();
}

void CheckIndexes() {
    const SERIAL_RX_BUF& s = G_SerialRx[kPort];
    for (int32_t i : {s.wP, s.rP, s.bom, s.eom})
        if (i < 0 || i >= kSerialRingSize) abort();
    if (SerialRxCount(kPort) < 0 || SerialRxCount(kPort) >= kSerialRingSize) abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    const SerialFramerFn framers[] = {SerialFrameRaw, SerialFrameNmea, SerialFrameStxEtx, SerialFrameNav};
    for (SerialFramerFn framer : framers) {
        SerialResetSlot(kPort, 0);
        G_SerialFramerState[kPort] = G_SerialStxState[kPort] = G_SerialNavState[kPort] = 1;
        G_Serial[kPort].fpMsgParse = Check;
        fuzz::Reader in(data, size);
        while (!in.Empty()) {
            // A length byte of 0..254, or 255 and a byte choosing a run of 1 to 32 KiB.
            size_t want = in.Byte();
            if (want == 255) want = 1024u * (1 + (in.Byte() & 31));
            size_t got = 0;
            const uint8_t* chunk = in.Take(want, &got);
            SerialRxPut(kPort, chunk, static_cast<int32_t>(got));
            framer(kPort);
            CheckIndexes();
        }
    }
    G_Serial[kPort].fpMsgParse = nullptr;
    return 0;
}
