#include "platform/net.h"

#include <cstdio>
#include <cstdlib>

const char* PlatformLinkAddress(int host, char* out, size_t outSize) {
#ifdef COCKPIT_BOARD
    snprintf(out, outSize, "192.168.0.%d", host & 0xFF);
#else
    snprintf(out, outSize, "127.0.0.%d", host & 0xFF);
#endif
    return out;
}

const char* PlatformBroadcastAddress() {
#ifdef COCKPIT_BOARD
    return "192.168.0.255";
#else
    return "127.255.255.255";
#endif
}

const char* PlatformWxBoxAddress(char* out, size_t outSize) { return PlatformLinkAddress(70, out, outSize); }

uint16_t PlatformPort(uint16_t boardPort) {
    const char* s = getenv("COCKPIT_PORT_OFFSET");
    long offset = s ? strtol(s, nullptr, 10) : 0;
    long port = static_cast<long>(boardPort) + offset;
    if (port <= 0 || port > 65535) port = boardPort;
    return static_cast<uint16_t>(port);
}
