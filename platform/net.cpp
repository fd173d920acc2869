/*
 * Builds the IPv4 addresses and ports of the display link and sends its broadcasts. The build
 * macro selects the board's subnet or loopback, and environment variables can adjust some values,
 * each checked for range before use. The sender takes its port as given, so a caller passes it
 * through PlatformPort first.
 */
#include "platform/net.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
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

const char* PlatformLocalHost() {
#ifndef COCKPIT_BOARD
    const char* s = getenv("COCKPIT_LOCAL_HOST");
    in_addr a{};
    if (s != nullptr && inet_pton(AF_INET, s, &a) == 1 && (ntohl(a.s_addr) >> 24) == 127) return s;
#endif
    return "127.0.0.1";
}

int PlatformOwnUnit(int fallback) {
#ifdef COCKPIT_BOARD
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return 0;
    int unit = 0;
    int entries = 0;
    for (ifaddrs* i = list; i != nullptr && entries < 2; i = i->ifa_next) {
        if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
        ++entries;
        char text[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, text, sizeof text);
        if (strncmp(text, "127.", 4) == 0) continue;
        const char* dot = strrchr(text, '.');
        unit = dot ? atoi(dot + 1) : 0;
    }
    freeifaddrs(list);
    return unit;
#else
    const char* s = getenv("COCKPIT_UNIT");
    const long unit = s ? strtol(s, nullptr, 10) : fallback;
    // Text without digits parses as 0 and so ends in fallback too, which is itself returned
    // unchecked.
    return unit > 0 && unit < 255 ? static_cast<int>(unit) : fallback;
#endif
}

const char* PlatformWxBoxAddress(char* out, size_t outSize) { return PlatformLinkAddress(70, out, outSize); }

uint16_t PlatformPort(uint16_t boardPort) {
    const char* s = getenv("COCKPIT_PORT_OFFSET");
    long offset = s ? strtol(s, nullptr, 10) : 0;
    long port = static_cast<long>(boardPort) + offset;
    // Falls back to the unshifted port rather than letting the cast wrap: 50000 with an offset of
    // 20000 would be 70000, so 50000 is used.
    if (port <= 0 || port > 65535) port = boardPort;
    return static_cast<uint16_t>(port);
}

long PlatformSendBroadcast(int fd, uint16_t port, const void* data, size_t size, uint32_t sourceIp) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    if (inet_pton(AF_INET, PlatformBroadcastAddress(), &to.sin_addr) != 1) return -1;
    iovec iov{const_cast<void*>(data), size};
    alignas(cmsghdr) uint8_t control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr msg{};
    msg.msg_name = &to;
    msg.msg_namelen = sizeof to;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    // An IP_PKTINFO control message sets the source for this one datagram without binding the
    // socket. With sourceIp 0 no control data is attached and the kernel picks the source.
    if (sourceIp != 0) {
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = IPPROTO_IP;
        c->cmsg_type = IP_PKTINFO;
        c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        in_pktinfo info{};
        info.ipi_spec_dst.s_addr = sourceIp;
        memcpy(CMSG_DATA(c), &info, sizeof info);
    }
    // The caller must have set SO_BROADCAST on fd, or the kernel refuses a broadcast destination.
    // A full send buffer gives -1 at once instead of waiting.
    return sendmsg(fd, &msg, MSG_DONTWAIT | MSG_NOSIGNAL);
}
