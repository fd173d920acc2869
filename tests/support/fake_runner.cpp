/*
 * Runs a small TCP server on its own thread and gives tests a few socket helpers. The constructor
 * binds a loopback port, publishes its offset in the environment and starts the thread; Run then
 * polls a wake pipe, the listening socket and the clients. Bytes and complete lines are recorded
 * under mutex_, the same lock the answer setters and the getters take, and changed_ wakes tests
 * waiting for them. Stop writes to the pipe and joins the thread.
 */
#include "tests/support/fake_runner.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>

namespace testsupport {

namespace {
uint16_t BoundPort(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}
}  // namespace

// Binding to port 0 lets the kernel choose. The socket is closed before returning, so the port is
// not reserved and the caller should bind it soon.
uint16_t FreeLoopbackPort(int type) {
    int s = socket(AF_INET, type, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(type == SOCK_DGRAM ? INADDR_ANY : INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    uint16_t p = BoundPort(s);
    close(s);
    return p;
}

bool WaitReadable(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, timeoutMs) == 1 && (p.revents & POLLIN);
}

FakeCommandRunner::FakeCommandRunner(uint16_t boardPort) {
    // Sets the default reply before the thread that reads it exists.
    AnswerPid(4242);
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listenFd_, 16) != 0) abort();
    // The offset derived from this port can be negative: with board port 31020, port 40000 gives
    // 8980 and port 30000 gives -1020.
    port_ = BoundPort(listenFd_);
    // PlatformPort(boardPort) now gives our port.
    setenv("COCKPIT_PORT_OFFSET", std::to_string(static_cast<long>(port_) - boardPort).c_str(), 1);
    if (pipe2(wakeFds_, O_CLOEXEC) != 0) abort();
    thread_ = std::thread([this] { Run(); });
}

// Stop must join first, because Run polls the pipe until it ends.
FakeCommandRunner::~FakeCommandRunner() {
    Stop();
    close(wakeFds_[0]);
    close(wakeFds_[1]);
}

// The exchange lets only the first call write and join, so the destructor may follow an explicit
// Stop.
void FakeCommandRunner::Stop() {
    if (stopped_.exchange(true)) return;
    char c = 'x';
    if (write(wakeFds_[1], &c, 1) != 1) abort();
    thread_.join();
}

void FakeCommandRunner::AnswerPid(int pid, bool thenExit) {
    std::lock_guard<std::mutex> lock(mutex_);
    reply_ = "QXEXEC PID " + std::to_string(pid) + "\n";
    if (thenExit) reply_ += "QXEXEC EXIT\n";
}

void FakeCommandRunner::AnswerError(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    reply_ = "QXEXEC ERROR " + text + "\n";
}

void FakeCommandRunner::AnswerRaw(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    reply_ = text;
}

// With an empty reply Run sends nothing, but still records lines and keeps the connection open.
void FakeCommandRunner::StaySilent() {
    std::lock_guard<std::mutex> lock(mutex_);
    reply_.clear();
}

std::vector<std::string> FakeCommandRunner::Lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

std::string FakeCommandRunner::Received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

int FakeCommandRunner::Connections() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return connections_;
}

bool FakeCommandRunner::WaitForLines(size_t count, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return lines_.size() >= count; });
}

bool FakeCommandRunner::WaitForBytes(size_t count, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return received_.size() >= count; });
}

void FakeCommandRunner::Run() {
    std::map<int, std::string> pending;  // client -> bytes after its last line end
    for (;;) {
        std::vector<pollfd> fds;
        fds.push_back({wakeFds_[0], POLLIN, 0});
        fds.push_back({listenFd_, POLLIN, 0});
        for (auto& c : pending) fds.push_back({c.first, POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0) continue;
        if (fds[0].revents) break;
        if (fds[1].revents & POLLIN) {
            int c = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c >= 0) {
                // Creates an empty entry, which puts the client into the next round's poll set.
                pending[c];
                std::lock_guard<std::mutex> lock(mutex_);
                ++connections_;
            }
        }
        // Clients start at index 2, after the pipe and the listener. Looping over fds rather than
        // pending makes erasing entries inside the loop harmless.
        for (size_t i = 2; i < fds.size(); ++i) {
            if (fds[i].revents == 0) continue;
            int c = fds[i].fd;
            char buf[1024];
            ssize_t n = read(c, buf, sizeof buf);
            if (n <= 0) {
                close(c);
                pending.erase(c);
                continue;
            }
            std::string& acc = pending[c];
            acc.append(buf, static_cast<size_t>(n));
            std::string answers;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                received_.append(buf, static_cast<size_t>(n));
                size_t nl;
                // One read may hold several lines or part of one: "ab\ncd" records "ab" and keeps
                // "cd" for the next read. Each line adds one reply.
                while ((nl = acc.find('\n')) != std::string::npos) {
                    lines_.push_back(acc.substr(0, nl));
                    acc.erase(0, nl + 1);
                    answers += reply_;
                }
            }
            // Waiters are woken before the answer is sent, so a recorded line does not mean its
            // reply has gone out.
            changed_.notify_all();
            if (!answers.empty() && send(c, answers.data(), answers.size(), MSG_NOSIGNAL) < 0) {
                close(c);
                pending.erase(c);
            }
        }
    }
    for (auto& c : pending) close(c.first);
    // Closed on this thread before it ends, so the port is already shut when Stop's join returns.
    close(listenFd_);
    listenFd_ = -1;
}

}  // namespace testsupport
