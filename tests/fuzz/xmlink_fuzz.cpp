// The receiver link of satwxd on any bytes: the input is a series of parts,
// each a kind byte and its bytes. Even kinds are bytes from the receiver
// (a 2-byte little-endian length and that many bytes), appended to the
// receive buffer and split into frames with every answer handled, in loop
// mode or awaiting the answer code of the kind; odd kinds are command
// datagrams of the displays (a 1-byte length), through the listener's gate
// from a display's address or straight to the command handler. Nothing may
// read or write outside a frame, the buffer or the queue.
#include <arpa/inet.h>

#include <cstdint>
#include <cstring>

#include "platform/net.h"
#include "satwxd/xmdata.h"
#include "satwxd/xmlink.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    XM_ResetState();
    XM_DataChannelReset();
    char text[32];
    in_addr display{};
    inet_pton(AF_INET, PlatformLinkAddress(176, text, sizeof text), &display);
    fuzz::Reader in(data, size);
    while (!in.Empty()) {
        const uint8_t kind = in.Byte();
        size_t n = 0;
        if (kind & 1) {
            const uint8_t* d = in.Take(in.Byte(), &n);
            // The handler gets its own copy of exactly n bytes, as from recvfrom.
            uint8_t datagram[256];
            memcpy(datagram, d, n);
            if (kind & 2) {
                XM_HandleCommand(datagram, static_cast<int>(n));
            } else if (XM_AcceptCommand(datagram, static_cast<int>(n), display.s_addr)) {
                XM_HandleCommand(datagram, static_cast<int>(n));
            }
            continue;
        }
        const uint8_t* bytes = in.Take(in.Le16(), &n);
        while (n > 0) {
            if (G_xmLink.rxFill > kXmBufferSize - 1) G_xmLink.rxFill = 0;
            const size_t room = static_cast<size_t>(kXmBufferSize - G_xmLink.rxFill);
            const size_t part = n < room ? n : room;
            memcpy(G_xmLink.rx + G_xmLink.rxFill, bytes, part);
            G_xmLink.rxFill += static_cast<int>(part);
            bytes += part;
            n -= part;
            const int answer = kind & 0x80 ? 0xCA : kind;
            XM_ParseFrames(G_xmLink.rx, &G_xmLink.rxFill, answer, kind & 0x7F, (kind & 0x40) != 0);
        }
    }
    return 0;
}
