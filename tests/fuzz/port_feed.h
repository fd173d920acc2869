// The common path of the fuzz targets of serial-port protocols: one device on
// the ports, and bytes go into
// a port's receive ring piece by piece, the port's framer cuts messages out of
// it and hands them to the parser set on the port, and after each piece the
// target runs its own updates and checks.
#pragma once
#include <cstddef>
#include <cstdint>

#include "devices/serial.h"

namespace fuzz {

// Leaves one device on the serial ports: port gets the device kind func and
// parse as its parser, every other port is disabled.
inline void OnlyDeviceOn(int32_t port, int32_t func, SerialParseFn parse) {
    for (int p = 0; p < kSerialUartCount; ++p) G_Serial[p].func = 0;
    G_Serial[port].func = func;
    G_Serial[port].fpMsgParse = parse;
}

// Puts data into port's ring in pieces of at most piece bytes (the last may
// be shorter), running framer after each and then afterPiece().
template <typename AfterPiece>
void FeedPort(int32_t port, const uint8_t* data, size_t size, size_t piece, SerialFramerFn framer,
              AfterPiece afterPiece) {
    for (size_t at = 0; at < size; at += piece) {
        const size_t n = size - at < piece ? size - at : piece;
        SerialRxPut(port, data + at, static_cast<int32_t>(n));
        framer(port);
        afterPiece();
    }
}

// The same without a step of the target's own after each piece.
inline void FeedPort(int32_t port, const uint8_t* data, size_t size, size_t piece, SerialFramerFn framer) {
    FeedPort(port, data, size, piece, framer, [] {});
}

}  // namespace fuzz
