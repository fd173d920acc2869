// An in-process receiver box for the satwxd tests: one end of a socket pair
// is the server's receiver socket, a thread on the other end answers each
// command like the box (or as the test decides) and moves the driven server
// clock on by a step per command.
#pragma once
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "satwxd/xmlink.h"

namespace xmtest {

using Frame = std::vector<uint8_t>;

// A frame with its code and payload, built by the server's frame code.
inline Frame MakeFrame(uint8_t code, const std::vector<uint8_t>& payload) {
    // Five bytes go in front of the payload, the code last among them, and two behind it, so a
    // 3-byte payload makes a 10-byte frame.
    Frame f(payload.size() + 7);
    f[4] = code;
    std::copy(payload.begin(), payload.end(), f.begin() + 5);
    f.resize(static_cast<size_t>(XM_BuildFrame(f.data(), static_cast<int>(payload.size()))));
    return f;
}

// Power-up answer with status, detail and radio id.
inline Frame PowerUpAnswer(uint8_t status, uint8_t detail, const char* radioId = "RADIO001", uint8_t puByte = 1) {
    std::vector<uint8_t> p(26, 0);
    p[0] = status;
    p[1] = detail;
    p[8] = puByte;
    // Exactly eight characters are copied with no look at the terminator, so radioId must have
    // eight readable bytes; they fill payload bytes 18 to 25, the end of the 26.
    for (int i = 0; i < 8; ++i) p[18 + i] = static_cast<uint8_t>(radioId[i]);
    return MakeFrame(XM_ANS_POWER_UP, p);
}

struct Command {
    uint8_t code;
    std::vector<uint8_t> payload;
};

// Set the callbacks before Start: the box thread reads them without a lock. From then on the
// command list is shared under mu_, until Stop joins the thread.
class FakeBox {
public:
    // What the box answers to a command (empty: nothing).
    using Answer = std::function<std::vector<Frame>(const Command&)>;

    // Points the global G_xm.rxSocket at the server's end, so a second box would take over from
    // the first. This class closes only its own end, fd_.
    explicit FakeBox(int stepMs = 10) : stepMs_(stepMs) {
        int sv[2];
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv);
        G_xm.rxSocket = sv[0];
        fd_ = sv[1];
        answer_ = [](const Command& c) { return Standard(c); };
    }
    ~FakeBox() { Stop(); }
    FakeBox(const FakeBox&) = delete;
    FakeBox& operator=(const FakeBox&) = delete;

    void SetAnswer(Answer a) { answer_ = std::move(a); }
    // Called before each answer on the box thread (may move the clock, note NEXRAD ...).
    void SetOnCommand(std::function<void(const Command&)> f) { onCommand_ = std::move(f); }
    void Start() { thread_ = std::thread([this] { Run(); }); }
    // The join comes before the close, so the thread never polls a closed descriptor. A second
    // call does nothing, which lets the destructor follow an explicit Stop. The flag is not
    // cleared, so a box runs only once.
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }
    int fd() const { return fd_; }
    // Returns a copy, so a test can walk the list while the box thread appends to it.
    std::vector<Command> Commands() {
        std::lock_guard<std::mutex> l(mu_);
        return commands_;
    }
    size_t CountCode(uint8_t code) {
        size_t n = 0;
        for (const Command& c : Commands()) n += c.code == code;
        return n;
    }
    void Send(const Frame& f) { (void)!write(fd_, f.data(), f.size()); }

    // The answers of a box that does everything asked.
    static std::vector<Frame> Standard(const Command& c) {
        // Reads a missing payload byte as 0, so a short command still gets its answer.
        auto arg = [&](size_t i) -> uint8_t { return i < c.payload.size() ? c.payload[i] : 0; };
        switch (c.code) {
            case XM_CMD_POWER_UP: return {PowerUpAnswer(1, 0)};
            case XM_CMD_POWER_DOWN: return {MakeFrame(XM_ANS_POWER_DOWN, {1, 0, 0})};
            case XM_CMD_VOLUME: return {MakeFrame(XM_ANS_VOLUME, {1})};
            case XM_CMD_MUTE: return {MakeFrame(XM_ANS_MUTE, {1})};
            case XM_CMD_DATA_CHANNEL: return {MakeFrame(XM_ANS_DATA_CHANNEL, {1})};
            case XM_CMD_SELECT: return {MakeFrame(XM_ANS_SELECT, {1, 0, arg(1), 0, 0})};
            case XM_CMD_CHANNEL_INFO: {
                std::vector<uint8_t> p(72, 0);
                p[0] = 1;
                p[3] = arg(1);
                p[4] = 'C';
                p[5] = 'H';
                return {MakeFrame(XM_ANS_CHANNEL_INFO, p)};
            }
            case XM_CMD_SIGNAL: return {MakeFrame(XM_ANS_SIGNAL, {1, 0, 3, 3})};
            case XM_CMD_SERVICE:
                if (arg(0) == XM_SUB_PING) return {MakeFrame(XM_ANS_SERVICE, {XM_SUB_PING, 1})};
                if (arg(0) == 68) return {MakeFrame(XM_ANS_SERVICE, {XM_SUB_FIRMWARE, 'F', 'W', '1', 0})};
                return {MakeFrame(XM_ANS_SERVICE,
                                  {XM_SUB_MONITOR, 1, 0, arg(1)})};
            case XM_CMD_RELAY: return {MakeFrame(XM_ANS_RELAY, {9, 0, arg(2)})};
            case XM_CMD_TEST: return {MakeFrame(XM_ANS_TEST, {arg(0), 1})};
            case XM_CMD_TIME_MON: return {MakeFrame(XM_ANS_TIME_MON, {1})};
            // An unknown code gets no answer, though Run has already recorded it and moved the
            // clock.
            default: return {};
        }
    }

private:
    void Run() {
        std::vector<uint8_t> in;
        while (!stop_) {
            uint8_t buf[2048];
            pollfd p{fd_, POLLIN, 0};
            // The 5 ms timeout bounds how long Stop waits for the thread to see the flag.
            if (poll(&p, 1, 5) <= 0) continue;
            const ssize_t n = recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
            if (n <= 0) {
                // Once the server's end is closed, poll reports readiness at once each time; the
                // pause keeps the loop from spinning until Stop.
                usleep(1000);
                continue;
            }
            in.insert(in.end(), buf, buf + n);
            size_t pos = 0;
            while (in.size() - pos >= 7) {
                // The big-endian length counts all but six bytes of the frame: 00 04 means 10
                // bytes, with the payload at 5 to 7.
                const size_t len = (static_cast<size_t>(in[pos + 2]) << 8 | in[pos + 3]) + 6;
                // An incomplete frame stays in the buffer until later reads bring the rest.
                if (in.size() - pos < len) break;
                Command c{in[pos + 4], std::vector<uint8_t>(in.begin() + static_cast<long>(pos) + 5,
                                                            in.begin() + static_cast<long>(pos + len) - 2)};
                pos += len;
                {
                    // Recorded before the answer goes out, so a test that has seen the answer
                    // finds the command in the list. The lock ends before the callbacks, which may
                    // therefore call Commands().
                    std::lock_guard<std::mutex> l(mu_);
                    commands_.push_back(c);
                }
                XM_AdvanceClock(stepMs_);
                if (onCommand_) onCommand_(c);
                for (const Frame& f : answer_(c)) Send(f);
            }
            in.erase(in.begin(), in.begin() + static_cast<long>(pos));
        }
    }

    int fd_ = -1;
    int stepMs_;
    // Atomic because Stop sets it on the caller's thread while Run reads it.
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mu_;
    std::vector<Command> commands_;
    Answer answer_;
    std::function<void(const Command&)> onCommand_;
};

}  // namespace xmtest
