// A stand-in for the command runner: a TCP server on 127.0.0.1 that speaks the
// runner's protocol, records every line it receives and never executes
// anything. It listens on a free port and points PlatformPort(31020) at it
// through COCKPIT_PORT_OFFSET, so that tests running side by side never
// collide.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class FakeCommandRunner {
public:
    explicit FakeCommandRunner(uint16_t boardPort = 31020);
    ~FakeCommandRunner();
    FakeCommandRunner(const FakeCommandRunner&) = delete;
    FakeCommandRunner& operator=(const FakeCommandRunner&) = delete;

    uint16_t port() const { return port_; }

    // What it answers to every complete line (the default: "QXEXEC PID 4242"
    // then "QXEXEC EXIT").
    void AnswerPid(int pid, bool thenExit = true);
    void AnswerError(const std::string& text);
    void AnswerRaw(const std::string& text);  // sent as it is
    void StaySilent();

    // Complete lines received so far (without their line end), in order.
    std::vector<std::string> Lines() const;
    // Every byte received so far, in order of arrival.
    std::string Received() const;
    int Connections() const;
    // Wait (in real time) until the runner's thread has seen that much.
    bool WaitForLines(size_t count, int timeoutMs) const;
    bool WaitForBytes(size_t count, int timeoutMs) const;

    // Stops listening: from now on a connect to the port is refused.
    void Stop();

private:
    void Run();

    uint16_t port_ = 0;
    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    std::thread thread_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::string reply_;
    std::vector<std::string> lines_;
    std::string received_;
    int connections_ = 0;
    std::atomic<bool> stopped_{false};
};

// Loopback helpers for the tests of sockets and devices.
// A port that was free a moment ago (SOCK_STREAM or SOCK_DGRAM).
uint16_t FreeLoopbackPort(int type);
// Waits in real time until the descriptor is readable; false on time-out.
bool WaitReadable(int fd, int timeoutMs);

}  // namespace testsupport
