// The link to the XM receiver box: frames, the commands with their answers,
// the command queue of the listener, the frame splitter and the receive loop
// with the periodic soft-cycle of the receiver.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/syslog.h"
#include "satwxd/xmlink.h"

XM_LINK G_xmLink;

namespace {

std::mutex g_producers;  // the listener and the main thread both queue

bool WriteAll(int fd, const uint8_t* data, int length) {
    if (fd < 0) return false;
    int done = 0;
    while (done < length) {
        ssize_t n = send(fd, data + done, static_cast<size_t>(length - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<int>(n);
    }
    return true;
}

// Builds and sends (or queues) one command: code, payload, awaited answer.
int Command(uint8_t code, std::initializer_list<int> payload, int answer, int sub, int wait) {
    uint8_t frame[32];
    frame[4] = code;
    int n = 0;
    for (int b : payload) frame[5 + n++] = static_cast<uint8_t>(b);
    const int length = XM_BuildFrame(frame, n);
    return XM_SendCommand(frame, length, answer, sub, wait);
}

}  // namespace

int XM_SendQueued() {
    const int get = G_xmLink.get.load(std::memory_order_relaxed);
    if (get == G_xmLink.put.load(std::memory_order_acquire)) return 0;
    const int next = (get + 1) % kXmQueueSlots;
    XM_QUEUE_SLOT slot = G_xmLink.queue[next];
    G_xmLink.get.store(next, std::memory_order_release);
    if (WriteAll(G_xm.rxSocket, slot.frame, slot.length)) XM_ReceiveLoop(slot.answer, slot.sub, 0);
    return 1;
}

int XM_BuildFrame(uint8_t* frame, int payloadLength) {
    const int l = payloadLength + 1;
    frame[0] = 0x5A;
    frame[1] = 0xA5;
    frame[2] = static_cast<uint8_t>(l >> 8);
    frame[3] = static_cast<uint8_t>(l);
    frame[l + 4] = 0xED;
    frame[l + 5] = 0xED;
    return l + 6;
}

int XM_SendCommand(const uint8_t* frame, int length, int answer, int sub, int wait) {
    if (length <= 0 || length > kXmBufferSize) return -1;
    if (wait) {
        if (!WriteAll(G_xm.rxSocket, frame, length)) return -1;
        return XM_ReceiveLoop(answer, sub, 0);
    }
    std::lock_guard<std::mutex> lock(g_producers);
    const int put = G_xmLink.put.load(std::memory_order_relaxed);
    const int next = (put + 1) % kXmQueueSlots;
    if (next == G_xmLink.get.load(std::memory_order_acquire)) {
        // Full: the slot would overwrite one not yet sent.
        if (G_xmLink.queueRefused++ < 5) XM_Log("WARNING: command queue full, command 0x%02X refused\n", frame[4]);
        return -1;
    }
    XM_QUEUE_SLOT& slot = G_xmLink.queue[next];
    memcpy(slot.frame, frame, static_cast<size_t>(length));
    slot.length = length;
    slot.answer = answer;
    slot.sub = sub;
    G_xmLink.put.store(next, std::memory_order_release);
    return 0;
}

int XM_ParseFrames(uint8_t* bytes, int* count, int answer, int sub, int loopMode) {
    const int n = *count;
    int pos = 0;
    int result = 0;
    while (pos + 1 < n) {
        if (bytes[pos] != 0x5A || bytes[pos + 1] != 0xA5) {
            ++pos;
            continue;
        }
        if (n - pos < 7) break;
        const int frameLength = (bytes[pos + 2] << 8 | bytes[pos + 3]) + 6;
        if (frameLength > n - pos) break;
        const uint8_t* frame = bytes + pos;
        pos += frameLength;
        if (XM_HandleResponse(frame, frameLength) == -1) {
            result = -1;
            break;
        }
        if (!loopMode) {
            const bool match = answer == XM_ANS_SERVICE ? frameLength > 5 && frame[5] == sub : frame[4] == answer;
            if (match) {
                result = 1;
                break;
            }
        }
    }
    // A start byte alone at the end may begin a frame: it stays too.
    const int rest = n - pos;
    if (rest >= 2 || (rest == 1 && bytes[pos] == 0x5A)) {
        memmove(bytes, bytes + pos, static_cast<size_t>(rest));
        *count = rest;
    } else {
        *count = 0;
    }
    return result;
}

int XM_ReceiveLoop(int answer, int sub, int loopMode) {
    const double start = XM_Seconds();
    for (;;) {
        if (G_xmLink.rxFill > kXmBufferSize - 1) G_xmLink.rxFill = 0;
        if (G_xm.rxSocket < 0) return -1;
        pollfd p{G_xm.rxSocket, POLLIN, 0};
        // Waiting for data in loop mode ends in time for the housekeeping of
        // the next second, so that a quiet receiver does not hold the status
        // broadcasts back; an awaited answer has the socket's 5 s.
        const int wait = loopMode ? 1000 : kXmSocketTimeoutMs;
        const int ready = poll(&p, 1, XM_RealWaitMs(wait, loopMode != 0));
        if (ready == 0) {
            // The receive time-out: on the driven clock the wait counts whole.
            if (XM_ClockDriven()) XM_AdvanceClock(wait);
        } else if (ready < 0 && errno != EINTR) {
            const int e = errno;
            XM_Log("ERROR - Communication Error (unable to read from socket) %d <%s>. Restarting Connection\n", e,
                   strerror(e));
            XM_CloseReceiver();
            return -1;
        } else if (ready > 0) {
            ssize_t got = recv(G_xm.rxSocket, G_xmLink.rx + G_xmLink.rxFill,
                               static_cast<size_t>(kXmBufferSize - G_xmLink.rxFill), MSG_DONTWAIT);
            if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                const int e = errno;
                XM_Log("ERROR - Communication Error (unable to read from socket) %d <%s>. Restarting Connection\n",
                       e, strerror(e));
                XM_CloseReceiver();
                return -1;
            }
            if (got == 0) {
                // The box closed the connection: every further read returns at
                // once, so waiting out the answer would only spin.
                XM_Log("ERROR - Communication Error (connection closed by receiver). Restarting Connection\n");
                XM_CloseReceiver();
                return -1;
            }
            if (got > 0) {
                G_xmLink.rxFill += static_cast<int>(got);
                const int r = XM_ParseFrames(G_xmLink.rx, &G_xmLink.rxFill, answer, sub, loopMode);
                if (r == -1) {
                    if (G_xmLink.errorWarnings < 10) {
                        ++G_xmLink.errorWarnings;
                        XM_Log("WARNING - XM reciever indicated an error, attempting reconnect\n");
                    }
                    return -1;
                }
                if (!loopMode && r == 1) return 0;
            }
        }
        XM_SendQueued();
        const double now = XM_Seconds();
        if (!loopMode) {
            if (now - start > kXmAnswerWait) {
                XM_Log("WARNING - No response from command in 20 seconds\n");
                return -2;
            }
            continue;
        }
        if (now - start > G_xmLink.softCycleInterval && G_xmLink.lastNexrad > 0 &&
            now - G_xmLink.lastNexrad < kXmNexradRecent) {
            if (G_xmLink.softCycleInterval == kXmSoftCycleFirst) {
                XM_Log("INFO: Run time greater then 30 Minutes, performing soft cycle\n");
                G_xmLink.softCycleInterval = kXmSoftCycleLater;
            } else {
                XM_Log("INFO: Run time greater then 48 hours, performing soft cycle\n");
            }
            if (XM_PowerDownReq(1) == 0) return 1;
            XM_Log("ERROR: Power Down\n");
            return -1;
        }
        if (XM_Housekeeping() != 0) return -2;
        if (G_xm.activationRequired.load() || G_xm.restart.load()) return -1;
    }
}

void XM_NoteNexradArrival() { G_xmLink.lastNexrad = XM_Seconds(); }

int PowerUpReq(int wait) { return Command(XM_CMD_POWER_UP, {16, 16, 16, 1}, XM_ANS_POWER_UP, 0, wait); }
int XM_PowerDownReq(int wait) { return Command(XM_CMD_POWER_DOWN, {0}, XM_ANS_POWER_DOWN, 0, wait); }
int XM_SetVolume(int volume, int wait) {
    if (volume > kXmMaxVolume) volume = kXmMaxVolume;
    if (volume < 0) volume = 0;
    return Command(XM_CMD_VOLUME, {volume}, XM_ANS_VOLUME, 0, wait);
}
int XM_SelectChannel(int mode, int channel, int dataFlag, int zero, int kind, int wait) {
    return Command(XM_CMD_SELECT, {mode, channel, dataFlag, zero, kind}, XM_ANS_SELECT, 0, wait);
}
int XM_DataChannelReq(int channel, int flag, int wait) {
    return Command(XM_CMD_DATA_CHANNEL, {channel, flag}, XM_ANS_DATA_CHANNEL, 0, wait);
}
int XM_SetMute(int mute, int wait) { return Command(XM_CMD_MUTE, {mute}, XM_ANS_MUTE, 0, wait); }
int XM_ChannelInfoReq(int channel, int wait) {
    return Command(XM_CMD_CHANNEL_INFO, {7, channel, 0}, XM_ANS_CHANNEL_INFO, 0, wait);
}
int XM_SignalStatusReq(int wait) { return Command(XM_CMD_SIGNAL, {}, XM_ANS_SIGNAL, 0, wait); }
int XM_MonitorService(int service, int wait) {
    const int all = service == 255 ? 1 : 0;
    return Command(XM_CMD_SERVICE, {16, service, all, all}, XM_ANS_SERVICE, XM_SUB_MONITOR, wait);
}
int PingReq(int wait) { return Command(XM_CMD_SERVICE, {XM_SUB_PING}, XM_ANS_SERVICE, XM_SUB_PING, wait); }
int FWVerReq(int wait) { return Command(XM_CMD_SERVICE, {68}, XM_ANS_SERVICE, XM_SUB_FIRMWARE, wait); }
int XM_RelayDataReq(int argument, int wait) {
    return Command(XM_CMD_RELAY, {9, 0, argument}, XM_ANS_RELAY, 0, wait);
}
int XM_RelayDataReq3(int wait) { return XM_RelayDataReq(3, wait); }
int TimeMonReq(int wait) { return Command(XM_CMD_TIME_MON, {1}, XM_ANS_TIME_MON, 0, wait); }
int SoftCycle(int wait) {
    XM_Log("INFO: Performing soft-cycle\n");
    int r = XM_PowerDownReq(wait);
    if (r != 0) return r;
    return PowerUpReq(wait);
}

int XM_TestExchange(int wait) {
    uint8_t frame[16];
    frame[4] = XM_CMD_TEST;
    frame[5] = 2;
    frame[6] = 1;
    frame[7] = 1;
    const int length = XM_BuildFrame(frame, 3);
    for (int i = 0; i < length; ++i) printf("0x%02X ", frame[i]);
    printf("\n");
    fflush(stdout);
    return XM_SendCommand(frame, length, XM_ANS_TEST, 0, wait);
}
