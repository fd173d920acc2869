// qxcu_head: a stand-in for the control head on one serial port of a running
// (or starting) cockpit. It sends head commands and prints every line the
// display answers.
//
//   qxcu_head --root=DIR --port=N [INPUT] [options]
//
// Port N (0..4) is the board path /dev/ttyS2, /dev/ttyS1, /dev/ttySPI0,
// /dev/ttyS0 or /dev/ttySPI1 under the root, where a pseudo-terminal is
// linked. INPUT is a script file, a named pipe, or "-" (standard input, also
// the default). Each line is one command such as "$H,270" and goes out ended
// by CR LF; lines beginning with "#" and empty lines are skipped, and a line
// "wait MS" pauses that many milliseconds. A script's lines go out --gap
// apart; a pipe or standard input sends each line as it comes.
//   --gap=MS     time between two script lines (default 300)
//   --exit       end --drain milliseconds after the last line (default: keep
//                the port and print answers until SIGINT or SIGTERM)
//   --drain=MS   see --exit (default 1000)
// Faults, to see the display's framer at work:
//   --bytewise=MS  each command one byte at a time, MS apart
//   --noise        bytes that are no command ("x~" and a CR) before each one
// Output: "> LINE" for each command sent, "< LINE" for each line received.
// Like the serial feeder, it waits until the program has opened the port and
// set its line raw before it sends anything.
#include <fcntl.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tools/pty_link.h"

namespace {
volatile sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }


using Clock = std::chrono::steady_clock;

int Usage() {
    fprintf(stderr, "usage: qxcu_head --root=DIR --port=N [SCRIPT | PIPE | -] [--gap=MS] [--exit] [--drain=MS]\n"
            "                 [--bytewise=MS] [--noise]\n");
    return 2;
}

// The head's side of the line: what arrives is cut into lines and printed.
class Answers {
public:
    void Take(const char* data, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            const char c = data[i];
            if (c == '\n' || c == '\r') {
                if (!pending_.empty()) printf("< %s\n", pending_.c_str());
                pending_.clear();
            } else if (pending_.size() < 1024) {
                pending_ += c;
            }
        }
        fflush(stdout);
    }

private:
    std::string pending_;
};

// A command line as the input gives it, or "" for one to skip.
std::string Command(std::string line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line.empty() || line[0] == '#') return "";
    return line;
}

class Head {
public:
    Head(int fd, int gapMs, int bytewiseMs, bool noise) : fd_(fd), gapMs_(gapMs), bytewiseMs_(bytewiseMs), noise_(noise) {}

    // Reads the answers until the time point (or a stop); false when the
    // port has gone.
    bool ReadUntil(Clock::time_point until) {
        for (;;) {
            if (g_stop) return true;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0) return true;
            if (!WaitAndRead(static_cast<int>(left), -1)) return false;
        }
    }
    // Waits up to ms for answers or input on inFd (-1 none); returns false
    // when the port has gone. inReady tells whether inFd has data.
    bool WaitAndRead(int ms, int inFd, bool* inReady = nullptr) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd_, &set);
        if (inFd >= 0) FD_SET(inFd, &set);
        timeval tv{ms / 1000, (ms % 1000) * 1000};
        const int n = select((fd_ > inFd ? fd_ : inFd) + 1, &set, nullptr, nullptr, &tv);
        if (inReady != nullptr) *inReady = n > 0 && inFd >= 0 && FD_ISSET(inFd, &set);
        if (n <= 0 || !FD_ISSET(fd_, &set)) return n >= 0 || errno == EINTR;
        char buf[512];
        const ssize_t got = read(fd_, buf, sizeof buf);
        if (got > 0) answers_.Take(buf, static_cast<size_t>(got));
        // EIO: the program closed the port; it may open it again.
        if (got < 0 && errno == EIO) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return true;
    }
    // One input line: a wait or a command.
    bool Handle(const std::string& raw) {
        const std::string line = Command(raw);
        if (line.empty()) return true;
        if (line.rfind("wait ", 0) == 0) return ReadUntil(Clock::now() + std::chrono::milliseconds(atoi(line.c_str() + 5)));
        printf("> %s\n", line.c_str());
        fflush(stdout);
        const std::string out = (noise_ ? "x~\r" : "") + line + "\r\n";
        const size_t step = bytewiseMs_ > 0 ? 1 : out.size();
        for (size_t at = 0; at < out.size(); at += step) {
            if (!WriteAll(fd_, out.data() + at, step, 60000)) {
                fprintf(stderr, "qxcu_head: the port does not take data: %s\n", strerror(errno));
                return false;
            }
            if (bytewiseMs_ > 0 && !ReadUntil(Clock::now() + std::chrono::milliseconds(bytewiseMs_))) return false;
        }
        return true;
    }
    int gapMs() const { return gapMs_; }

private:
    int fd_;
    int gapMs_;
    int bytewiseMs_;
    bool noise_;
    Answers answers_;
};

// Lines from a pipe or standard input, sent as they come; false at the end.
bool StreamLines(Head& head, int inFd, std::string& partial) {
    bool ready = false;
    if (!head.WaitAndRead(100, inFd, &ready)) return false;
    if (!ready) return true;
    char buf[512];
    const ssize_t got = read(inFd, buf, sizeof buf);
    if (got == 0) return false;
    if (got < 0) return errno == EAGAIN || errno == EINTR;
    partial.append(buf, static_cast<size_t>(got));
    for (size_t at; (at = partial.find('\n')) != std::string::npos;) {
        const std::string line = partial.substr(0, at);
        partial.erase(0, at + 1);
        if (!head.Handle(line)) return false;
    }
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    std::string root, input = "-";
    int port = -1, gapMs = 300, drainMs = 1000, bytewiseMs = 0;
    bool exitAtEnd = false, inputGiven = false, noise = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--root=", 0) == 0) root = a.substr(7);
        else if (a.rfind("--port=", 0) == 0) port = atoi(a.c_str() + 7);
        else if (a.rfind("--gap=", 0) == 0) gapMs = atoi(a.c_str() + 6);
        else if (a.rfind("--drain=", 0) == 0) drainMs = atoi(a.c_str() + 8);
        else if (a.rfind("--bytewise=", 0) == 0) bytewiseMs = atoi(a.c_str() + 11);
        else if (a == "--noise") noise = true;
        else if (a == "--exit") exitAtEnd = true;
        else if ((a == "-" || a[0] != '-') && !inputGiven) input = a, inputGiven = true;
        else return Usage();
    }
    if (root.empty() || port < 0 || port > 4 || gapMs < 0 || drainMs < 0) return Usage();
    signal(SIGINT, OnSignal);
    signal(SIGTERM, OnSignal);
    signal(SIGPIPE, SIG_IGN);

    // The input: standard input, a pipe (opened for reading and writing, so
    // that it never reads an end while no writer is there), or a script.
    int inFd = -1;
    std::vector<std::string> script;
    struct stat st{};
    if (input == "-") {
        inFd = 0;
    } else if (stat(input.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
        inFd = open(input.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    } else {
        std::ifstream in(input, std::ios::binary);
        if (!in) {
            fprintf(stderr, "qxcu_head: cannot read %s\n", input.c_str());
            return 1;
        }
        for (std::string line; std::getline(in, line);) script.push_back(line);
    }
    if (input != "-" && S_ISFIFO(st.st_mode) && inFd < 0) {
        fprintf(stderr, "qxcu_head: cannot open %s: %s\n", input.c_str(), strerror(errno));
        return 1;
    }

    const std::unique_ptr<PtyLink> pty = PtyLink::AtPort(root, port, "qxcu_head");
    if (!pty) return 1;
    pty->SayWaiting("qxcu_head", port);
    pty->WaitOpened(g_stop);
    if (!g_stop) printf("qxcu_head: the port is open\n");
    fflush(stdout);

    Head head(pty->master(), gapMs, bytewiseMs, noise);
    bool ok = true;
    if (inFd >= 0) {
        std::string partial;
        while (ok && !g_stop) ok = StreamLines(head, inFd, partial);
    } else {
        for (const std::string& line : script) {
            if (g_stop || !ok) break;
            if (Command(line).empty()) continue;
            ok = head.Handle(line);
            if (ok && Command(line).rfind("wait ", 0) != 0)
                ok = head.ReadUntil(Clock::now() + std::chrono::milliseconds(head.gapMs()));
        }
    }
    if (exitAtEnd) {
        head.ReadUntil(Clock::now() + std::chrono::milliseconds(drainMs));
    } else {
        while (!g_stop) head.ReadUntil(Clock::now() + std::chrono::milliseconds(200));
    }
    printf("qxcu_head: done\n");
    fflush(stdout);
    return 0;
}
