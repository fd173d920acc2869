// Helpers of the tests that run cockpit (and its neighbours) as processes.
#pragma once
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_support.h"

namespace cockpitrun {

// The process tests serialise among themselves: most run cockpit and its peers
// on the programs' own ports, which two tests at once would share. ctest runs
// them through private_net (tests/support/private_net.cpp), each program in a
// network namespace of its own; there they need no turns. Elsewhere (no
// namespace, or a test program run by hand) they take turns through this lock.
class ProcessTestLock {
public:
    ProcessTestLock() {
        if (getenv("COCKPIT_TEST_PRIVATE_NET") != nullptr) return;
        fd_ = open("/tmp/cockpit_process_tests.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd_ < 0 || flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
        // Said, so that a test's time on a shared machine reads as its own
        // time plus the wait.
        const auto start = std::chrono::steady_clock::now();
        flock(fd_, LOCK_EX);
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        fprintf(stderr, "process test lock: waited %lld ms for other process tests\n",
                static_cast<long long>(waited.count()));
    }
    ~ProcessTestLock() {
        if (fd_ >= 0) close(fd_);
    }
    ProcessTestLock(const ProcessTestLock&) = delete;
    ProcessTestLock& operator=(const ProcessTestLock&) = delete;

private:
    int fd_ = -1;
};

// A child process that the test can signal and wait for.
class Child {
public:
    Child() = default;
    ~Child() { Kill(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Everything the child needs is built before the fork: a test runs peer
    // threads, and a child of a threaded process may not allocate (a lock
    // another thread held at the fork stays held in the child for ever).
    bool Start(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& cwd,
               bool quiet = true, const std::string& outputPath = "") {
        std::vector<std::string> envText;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            bool replaced = false;
            for (const auto& o : env) replaced = replaced || o.compare(0, name.size() + 1, name + "=") == 0;
            if (!replaced) envText.push_back(entry);
        }
        envText.insert(envText.end(), env.begin(), env.end());
        std::vector<char*> envp;
        for (auto& e : envText) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> argText = args;
        std::vector<char*> argv;
        for (auto& a : argText) argv.push_back(a.data());
        argv.push_back(nullptr);
        const char* dir = cwd.empty() ? nullptr : cwd.c_str();
        const char* out = outputPath.empty() ? nullptr : outputPath.c_str();
        pid_ = fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            if (dir != nullptr && chdir(dir) != 0) _exit(127);
            if (out != nullptr) {
                // Standard output and error into the file.
                int fd = open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (fd < 0) _exit(127);
                dup2(fd, 1);
                dup2(fd, 2);
                close(fd);
            } else if (quiet) {
                int null = open("/dev/null", O_WRONLY);
                if (null >= 0) {
                    dup2(null, 1);
                    close(null);
                }
            }
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        return true;
    }
    pid_t pid() const { return pid_; }
    void Signal(int sig) const {
        if (pid_ > 0 && !done_) kill(pid_, sig);
    }
    // Waits at most timeoutMs; true when it ended.
    bool Wait(int timeoutMs) {
        if (done_) return true;
        if (pid_ <= 0) return false;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            int st = 0;
            pid_t w = waitpid(pid_, &st, WNOHANG);
            if (w == pid_) {
                done_ = true;
                status_ = st;
                return true;
            }
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    void Kill() {
        if (pid_ > 0 && !done_) {
            kill(pid_, SIGKILL);
            int st = 0;
            waitpid(pid_, &st, 0);
            done_ = true;
            status_ = st;
        }
    }
    bool Exited() const { return done_ && WIFEXITED(status_); }
    int ExitCode() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }
    int TermSignal() const { return done_ && WIFSIGNALED(status_) ? WTERMSIG(status_) : 0; }

private:
    pid_t pid_ = -1;
    bool done_ = false;
    int status_ = 0;
};

// Waits until the file holds text (at most timeoutMs).
inline bool WaitForText(const std::string& path, const std::string& text, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (testsupport::ReadFile(path).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return testsupport::ReadFile(path).find(text) != std::string::npos;
}

inline bool WaitForPath(const std::string& path, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (testsupport::Exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return testsupport::Exists(path);
}

// Waits until the process ignores the signal (its SigIgn mask in /proc).
inline bool WaitIgnoring(pid_t pid, int sig, int timeoutMs) {
    const std::string path = "/proc/" + std::to_string(pid) + "/status";
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string text = testsupport::ReadFile(path);
        size_t at = text.find("SigIgn:");
        if (at != std::string::npos) {
            unsigned long long mask = std::stoull(text.substr(at + 7), nullptr, 16);
            if (mask & (1ull << (sig - 1))) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Listens on one module port of the display link as a third party would and
// keeps the last payload of every item a display sends there (header off).
class LinkItemWatch {
public:
    explicit LinkItemWatch(int port) {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        int on = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        ok_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        thread_ = std::thread([this] { Run(); });
    }
    ~LinkItemWatch() {
        stop_ = true;
        thread_.join();
        if (fd_ >= 0) close(fd_);
    }
    LinkItemWatch(const LinkItemWatch&) = delete;
    LinkItemWatch& operator=(const LinkItemWatch&) = delete;
    bool ok() const { return ok_; }
    // The last payload of the item, empty before one came.
    std::vector<uint8_t> Last(int item) {
        std::lock_guard<std::mutex> l(lock_);
        const auto it = last_.find(item);
        return it == last_.end() ? std::vector<uint8_t>{} : it->second;
    }
    // The address the last datagram of the item came from, "" before one came.
    std::string LastSender(int item) {
        std::lock_guard<std::mutex> l(lock_);
        const auto it = sender_.find(item);
        return it == sender_.end() ? std::string() : it->second;
    }

private:
    static constexpr ssize_t kHeader = 14;  // a link datagram's header: type 6, version 3, item at byte 3
    void Run() {
        pollfd p{fd_, POLLIN, 0};
        uint8_t buf[4096];
        while (!stop_) {
            if (poll(&p, 1, 100) <= 0) continue;  // an fd of -1 only waits
            sockaddr_in from{};
            socklen_t fromLen = sizeof from;
            const ssize_t n = recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
            if (n < kHeader || buf[0] != 6 || buf[1] != 3) continue;
            char text[INET_ADDRSTRLEN] = "";
            inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
            std::lock_guard<std::mutex> l(lock_);
            last_[buf[3]].assign(buf + kHeader, buf + n);
            sender_[buf[3]] = text;
        }
    }
    int fd_ = -1;
    bool ok_ = false;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::map<int, std::vector<uint8_t>> last_;
    std::map<int, std::string> sender_;
    std::thread thread_;
};

// A port offset (COCKPIT_PORT_OFFSET) under which the programs' ports are
// free now, so that a test's cockpit meets no other one; -1 when none is found.
// The salt spreads the tests of one run apart.
inline int FreeLinkOffset(int salt) { return testsupport::FreePortOffset(salt); }

// The environment of a headless cockpit run.
inline std::vector<std::string> HeadlessEnv(std::vector<std::string> more = {}) {
    more.push_back("EGL_PLATFORM=surfaceless");
    more.push_back("MESA_SHADER_CACHE_DISABLE=true");
    return more;
}

// Where the strings appear in text, in this order; -1 for the first one
// missing or out of order (its index is reported through `failed`).
inline bool InOrder(const std::string& text, const std::vector<std::string>& items, size_t* failed) {
    size_t pos = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        size_t at = text.find(items[i], pos);
        if (at == std::string::npos) {
            *failed = i;
            return false;
        }
        pos = at + items[i].size();
    }
    return true;
}

}  // namespace cockpitrun
