// Status broadcasts (items 27, 36, 41 of the display link), the periodic
// housekeeping of the main thread and the listener of the displays' commands.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/netlink.h"
#include "core/syslog.h"
#include "platform/net.h"
#include "satwxd/xmdata.h"
#include "satwxd/xmlink.h"

// Keeps the displays informed and takes their commands. XM_Housekeeping works in passes on the
// main thread: it polls the receiver, sends channel records and the status through one broadcast
// socket, and reopens that socket after a failed send has closed it. XM_StoreChannelInfo turns a
// receiver answer into a record and marks it pending, so that a housekeeping pass sends it.
// QXS_NetworkThread listens beside this, filters datagrams with XM_AcceptCommand and passes them
// to XM_HandleCommand; a wanted channel index crosses to the main thread through the atomic
// G_xmHk.requested.
XM_HOUSEKEEPING G_xmHk;
XM_CHANNEL_INFO G_xmChannels[kXmChannels];
// 1 while a stored record waits to be sent: XM_StoreChannelInfo sets it and XM_Housekeeping clears
// it.
uint8_t G_xmChannelPending[kXmChannels];

namespace {

XmSendObserverFn g_observer = nullptr;

// Gives the address in network byte order, so it compares directly with sin_addr.s_addr, or 0 when
// the text is no IPv4 address. Callers must treat 0 as "no address".
uint32_t LinkAddress(int host) {
    char text[32];
    in_addr a{};
    if (inet_pton(AF_INET, PlatformLinkAddress(host, text, sizeof text), &a) != 1) return 0;
    return a.s_addr;
}

void CloseBroadcast() {
    if (G_xm.bcSocket >= 0) close(G_xm.bcSocket);
    // -1 marks the socket as closed; a second close of the old number could hit a descriptor
    // opened since.
    G_xm.bcSocket = -1;
}

// One datagram to the broadcast address, from the own unit's address.
ssize_t SendDatagram(const uint8_t* data, size_t size) {
    if (G_xm.bcSocket < 0) return -1;
    // Until ConnectToBroadCast has set the own unit, the source address is passed as 0.
    const uint32_t own = G_xm.ownUnit > 0 ? LinkAddress(G_xm.ownUnit) : 0;
    return PlatformSendBroadcast(G_xm.bcSocket, PlatformPort(kXmBroadcastPort), data, size, own);
}

}  // namespace

void XM_SetSendObserver(XmSendObserverFn fn) { g_observer = fn; }

void XM_SetStatusTime() {
    timeval now{};
    XM_Now(&now);
    if (G_xm.rxTime.tv_sec == 0) {
        G_xmStatus.time = static_cast<uint32_t>(now.tv_sec);
        G_xmStatus.usec = static_cast<int32_t>(now.tv_usec);
        return;
    }
    // Receiver time plus the time since it came; the microseconds may be negative.
    G_xmStatus.time = static_cast<uint32_t>(G_xm.rxTime.tv_sec + (now.tv_sec - G_xm.rxTimeLocal.tv_sec));
    // Example: receiver time 100.2 s arrived at local 50.9 s and it is now 53.1 s. The seconds
    // give 100 + 3 = 103, the microseconds 200000 + 100000 - 900000 = -600000, together 102.4 s.
    // Readers have to add both fields, as no carry is made here.
    G_xmStatus.usec = static_cast<int32_t>(G_xm.rxTime.tv_usec + (now.tv_usec - G_xm.rxTimeLocal.tv_usec));
}

int XM_Broadcast(int type, const void* payload, int length) {
    // The datagram buffer on the stack holds kXmMaxPayload bytes after the header, so a longer
    // payload has to be refused before the copy.
    if (length < 0 || length > kXmMaxPayload) return -1;
    uint8_t datagram[kNetHeaderSize + kXmMaxPayload];
    NET_HEADER h{};
    h.magic0 = 6;
    h.magic1 = 3;
    h.version = 1;
    h.type = static_cast<uint8_t>(type);
    h.length = static_cast<uint16_t>(length);
    // The number is used up even when the send fails, so sequence numbers count attempts rather
    // than deliveries.
    h.seq = G_xmHk.sequence++;
    memcpy(datagram, &h, sizeof h);
    if (length > 0) memcpy(datagram + kNetHeaderSize, payload, static_cast<size_t>(length));
    // The observer gets the finished datagram before the send, and so sees it even while no socket
    // is open.
    if (g_observer) g_observer(datagram, kNetHeaderSize + length);
    const ssize_t n = SendDatagram(datagram, static_cast<size_t>(kNetHeaderSize + length));
    if (n < 0) ++G_xmHk.sendFailures;
    return static_cast<int>(n);
}

int XM_BroadcastChannel(int channel) {
    if (channel < 0 || channel >= kXmChannels || G_xm.bcSocket < 0) return -1;
    const int n = XM_Broadcast(XM_ITEM_CHANNEL, &G_xmChannels[channel], sizeof(XM_CHANNEL_INFO));
    // Closing on failure is what triggers recovery: XM_Housekeeping connects again when it finds
    // bcSocket below 0 and the status due.
    if (n < 0) CloseBroadcast();
    return n;
}

int XM_OwnUnit() { return PlatformOwnUnit(kUnitPrimary); }

void ConnectToBroadCast() {
    CloseBroadcast();
    // The new socket stays in a local until bind has succeeded. On an early return G_xm.bcSocket
    // is therefore still -1, and housekeeping tries again on a later pass.
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        XM_Log("ERROR: ConnectToBroadCast #1 %s\n", strerror(errno));
        return;
    }
    int on = 1;
    if (setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        XM_Log("ERROR: ConnectToBroadCast #2 %s\n", strerror(errno));
        close(s);
        return;
    }
    if (setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
        XM_Log("ERROR: ConnectToBroadCast #3\n");
        close(s);
        return;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(PlatformPort(kXmBroadcastPort));
    if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        XM_Log("ERROR: ConnectToBroadCast #4 %s\n", strerror(errno));
        close(s);
        return;
    }
    G_xm.bcSocket = s;
    G_xm.ownUnit = XM_OwnUnit();
    G_xmStatus.serverUnit = G_xm.ownUnit;
    G_xmStatus.broadcastOpen = 1;
}

int XM_Housekeeping() {
    const double now = XM_Seconds();
    if (!G_xmHk.started) {
        G_xmHk.started = 1;
        // Starting the timer at the first pass delays the first signal request instead of sending
        // it at once.
        G_xmHk.lastSignal = now;
    }
    if (!XM_DisplayAlive()) {
        XM_ExitLost();
        exit(0);
    }
    int result = 0;
    if (G_xm.rxSocket >= 0) {
        bool connected = true;
        // The cast cuts the fraction off, so the request is due after 2 full seconds: 1.9 becomes
        // 1 and waits, 2.0 becomes 2 and goes.
        if (static_cast<long>(now - G_xmHk.lastSignal) > 1) {
            result = XM_SignalStatusReq(1);
            // The clock is read again because the request itself may have taken time; the interval
            // counts from its end.
            G_xmHk.lastSignal = XM_Seconds();
            // The request can lose the receiver, in which case the channel queries below must not
            // run.
            connected = G_xm.rxSocket >= 0;
        }
        for (int i = 0; connected && i < kXmChannelsPerPass; ++i) {
            const int channel = G_xmHk.channelIndex;
            // On failure channelIndex has not moved yet, so polling resumes with the same channel
            // after the reconnection.
            if (XM_ChannelInfoReq(channel, 1) != 0) {
                XM_Log("Error updating channel status.\n");
                XM_ResetConnection();
                return -1;
            }
            if (G_xm.bcSocket >= 0) {
                if (XM_BroadcastChannel(channel) >= 0) {
                    const int requested = G_xmHk.requested.load();
                    if (requested >= 0 && requested < kXmChannels) G_xmChannelPending[requested] = 0;
                }
                G_xmHk.requested.store(-1);
            }
            G_xmHk.channelIndex = (G_xmHk.channelIndex + 1) % kXmChannels;
        }
    }
    const double t = XM_Seconds();
    // lastStatus moves on only after a status was sent. After a connection attempt or a failed
    // send the status thus remains due, and the next pass tries again without waiting.
    if (static_cast<long>(t - G_xmHk.lastStatus) > 1) {
        if (G_xm.bcSocket < 0) {
            ConnectToBroadCast();
            if (G_xm.bcSocket < 0) return result;
            // The status must name the files on disk before it first goes out on the new socket;
            // the next pass sends it.
            XM_FindNewestFiles();
        } else {
            XM_SetStatusTime();
            if (XM_Broadcast(XM_ITEM_STATUS, &G_xmStatus, sizeof G_xmStatus) < 0) {
                CloseBroadcast();
                return result;
            }
            G_xmHk.lastStatus = t;
        }
    }
    if (G_xm.bcSocket >= 0) {
        // Sends at most one pending record per pass. With the cursor at 5 and channel 7 pending, 5
        // and 6 are passed over, 7 is sent and the cursor rests there; the next pass finds 7
        // cleared and walks on. Continuing from the cursor keeps low channels from crowding out
        // high ones.
        for (int i = 0; i < kXmChannels; ++i) {
            const int c = G_xmHk.scanCursor;
            if (G_xmChannelPending[c]) {
                G_xmChannelPending[c] = 0;
                XM_BroadcastChannel(c);
                break;
            }
            G_xmHk.scanCursor = (c + 1) % kXmChannels;
        }
    }
    return result;
}

void XM_StoreChannelInfo(const uint8_t* f, int length) {
    if (length < 9) return;
    // Bytes past the end of a short answer read as 0, so a missing flag byte leaves its text
    // empty. An answer of 20 bytes can still fill the name, but no category, artist or title.
    auto b = [&](int i) -> uint8_t { return i < length ? f[i] : 0; };
    const int channel = f[8];
    XM_CHANNEL_INFO& r = G_xmChannels[channel];
    // Clearing first removes longer texts of an earlier answer and supplies the zeros that end the
    // new ones.
    memset(&r, 0, sizeof r);
    r.channel = channel;
    r.attribute = b(7);
    if (b(9) != 0) {
        r.name[0] = static_cast<char>(b(9));
        // At most 14 characters follow the first, filling name[0] to name[14]; name[15] stays 0 as
        // the terminator.
        for (int i = 0; i < 14 && b(10 + i) != 0; ++i) r.name[1 + i] = static_cast<char>(b(10 + i));
    }
    if (b(26) != 0)
        for (int i = 0; i < 16; ++i) r.category[i] = b(28 + i);
    if (b(44) != 0) {
        for (int i = 0; i < 16; ++i) r.artist[i] = b(45 + i);
        for (int i = 0; i < 16; ++i) r.title[i] = b(61 + i);
    }
    G_xmChannelPending[channel] = 1;
}

bool XM_AcceptCommand(const uint8_t* d, int length, uint32_t sender) {
    if (length < kNetHeaderSize || d[3] > kXmMaxCommandType) return false;
    // The sender must have the link address of one of the units. The test for 0 matters because
    // LinkAddress returns 0 on failure, which would otherwise match a sender of 0.
    for (int u = kUnitFirst; u <= kUnitLast; ++u)
        if (sender != 0 && sender == LinkAddress(u)) return true;
    return false;
}

void XM_HandleCommand(const uint8_t* d, int length) {
    if (length < kNetHeaderSize + 1) return;
    switch (d[3]) {
        case XM_ITEM_SELECT:
            // The channel is in the second payload byte, so this command needs one byte more than
            // the check above ensures.
            if (length >= kNetHeaderSize + 2) XM_SelectChannel(1, d[15], 0, 0, 1, 0);
            break;
        case XM_ITEM_VOLUME:
            XM_SetVolume(d[14] > kXmMaxVolume ? kXmMaxVolume : d[14], 0);
            break;
        case XM_ITEM_MUTE:
            XM_SetMute(d[14], 0);
            break;
        case XM_ITEM_CHANNEL_INDEX:
            // Stored unchecked; XM_Housekeeping tests the range before using it as an index.
            G_xmHk.requested.store(d[14]);
            break;
        default:
            break;
    }
}

void* QXS_NetworkThread(void*) {
    char port[8];
    snprintf(port, sizeof port, "%u", PlatformPort(kXmCommandPort));
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* res = nullptr;
    if (getaddrinfo(nullptr, port, &hints, &res) != 0 || res == nullptr) {
        XM_Log("ERROR: Port:%d failed to open getaddrinfo()\n", kXmCommandPort);
        return nullptr;
    }
    int s = socket(res->ai_family, res->ai_socktype | SOCK_CLOEXEC, res->ai_protocol);
    if (s < 0) {
        freeaddrinfo(res);
        XM_Log("ERROR: QXS_NetworkThread: Unable to create listener.\n");
        return nullptr;
    }
    int on = 1;
    if (setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
        XM_Log("ERROR: QXS_NetworkThread: unable to apply addr reuse to socket\n");
    // The timeout of about 1/60 s makes recvfrom return -1 when nothing came, and the loop below
    // just goes round again.
    timeval tv{0, 16666};
    if (setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0)
        XM_Log("ERROR QXS_NetworkThread: unable to apply timeout to socket\n");
    if (setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0)
        XM_Log("ERROR QXS_NetworkThread: unable to apply broadcast to socket\n");
    if (bind(s, res->ai_addr, res->ai_addrlen) != 0) {
        freeaddrinfo(res);
        close(s);
        XM_Log("ERROR: QXS_NetworkThread: Unable to bind socket %d\n", kXmCommandPort);
        return nullptr;
    }
    // Freed only now because bind still needed ai_addr from this list.
    freeaddrinfo(res);
    sleep(1);
    uint8_t buf[kXmBufferSize];
    for (;;) {
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        const ssize_t n = recvfrom(s, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n <= 0) continue;
        if (XM_AcceptCommand(buf, static_cast<int>(n), from.sin_addr.s_addr))
            XM_HandleCommand(buf, static_cast<int>(n));
    }
}

// Closes the sockets before their numbers are overwritten, as otherwise the descriptors would
// leak. The send observer stays installed.
void XM_ResetState() {
    XM_CloseReceiver();
    if (G_xm.bcSocket >= 0) close(G_xm.bcSocket);
    G_xm.bcSocket = -1;
    G_xm.displayPid = 0;
    G_xm.timeOffset = 0;
    G_xm.demo = 0;
    G_xm.activationRequired.store(0);
    G_xm.restart.store(0);
    G_xm.connectAttempts = 0;
    G_xm.connectFailuresLogged = 0;
    G_xm.rxTime = timeval{};
    G_xm.rxTimeLocal = timeval{};
    G_xm.ownUnit = 0;
    memset(&G_xmStatus, 0, sizeof G_xmStatus);
    G_xmLink.rxFill = 0;
    G_xmLink.put.store(0);
    G_xmLink.get.store(0);
    G_xmLink.queueRefused = 0;
    memset(G_xmLink.selection, 0, sizeof G_xmLink.selection);
    G_xmLink.softCycleInterval = kXmSoftCycleFirst;
    G_xmLink.lastNexrad = 0;
    G_xmLink.errorWarnings = 0;
    G_xmResp = XM_RESPONSE_STATE{};
    memset(G_xmChannels, 0, sizeof G_xmChannels);
    memset(G_xmChannelPending, 0, sizeof G_xmChannelPending);
    G_xmHk.started = 0;
    G_xmHk.lastSignal = 0;
    G_xmHk.lastStatus = 0;
    G_xmHk.channelIndex = 0;
    G_xmHk.scanCursor = 0;
    // -1 stands for "no request"; 0 would ask for channel 0.
    G_xmHk.requested.store(-1);
    G_xmHk.sequence = 0;
    G_xmHk.sendFailures = 0;
}
