// ap_servo: an autopilot servo computer on a serial port (device kind 31) of
// a running (or starting) cockpit. It reads the display's "$PTFSB" engage and
// disengage requests and its "$GPRMC" sentences, and reports its state in
// "$PTFSA" status sentences: after every request and every RMC, and once a
// period besides.
//
//   ap_servo --root=DIR --port=N [options]     a pty linked at port N's path
//   ap_servo --device=/dev/ttyUSB0 [options]   a real serial adapter (9600 baud)
//   ap_servo --root=DIR --port=N --send "COMMAND"   to the emulator running there
//
// Port N (0..4) is the board path /dev/ttyS2, /dev/ttyS1, /dev/ttySPI0,
// /dev/ttyS0 or /dev/ttySPI1 under the root.
//   --engaged=0|1|2   the state it starts in (default 0)
//   --mode=1|2        the engaged value it reports once engaged (default 1)
//   --trim=UP|DN|none the trim it reports (default none)
//   --period=S        a status every S seconds besides the answers (default 1;
//                     0: answers only)
//   --silent          start silent: it reads, and reports nothing
//   --silent-after=S  fall silent S seconds after it was first engaged
//   --bad-checksum    report with wrong checksums
//   --quiet           print nothing
// Commands, one per line on stdin or through --send: "engage", "disengage",
// "mode 1|2", "trim UP|DN|none", "silent", "talk", "badsum on|off", "quit".
// It prints each request, the first RMC and every 25th, and each status sent.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "tools/ap_servo_wire.h"
#include "tools/pty_link.h"

namespace {
volatile sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }


double Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

int Usage() {
    fprintf(stderr,
            "usage: ap_servo (--root=DIR --port=N | --device=PATH) [--engaged=0|1|2] [--mode=1|2] [--trim=UP|DN|none]\n"
            "                [--period=S] [--silent] [--silent-after=S] [--bad-checksum] [--quiet]\n"
            "       ap_servo --root=DIR --port=N --send COMMAND\n");
    return 2;
}

// The command socket of the emulator serving port N under a root.
std::string CommandPath(const std::string& root, int port) {
    return root + "/dev/ap_servo" + std::to_string(port) + ".cmd";
}

bool FillAddress(const std::string& path, sockaddr_un* a) {
    std::memset(a, 0, sizeof *a);
    a->sun_family = AF_UNIX;
    if (path.size() >= sizeof a->sun_path) return false;
    std::memcpy(a->sun_path, path.c_str(), path.size() + 1);
    return true;
}

int SendCommand(const std::string& path, const std::string& command) {
    sockaddr_un a;
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || !FillAddress(path, &a) ||
        sendto(fd, command.data(), command.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0) {
        fprintf(stderr, "ap_servo: no emulator at %s: %s\n", path.c_str(), strerror(errno));
        if (fd >= 0) close(fd);
        return 1;
    }
    close(fd);
    return 0;
}

// The servo computer: its state and what it reports.
struct Servo {
    int engaged = 0;      // 0, or the engaged value it reports
    int mode = 1;         // the engaged value once engaged
    std::string trim;     // "UP", "DN" or ""
    bool silent = false;
    bool badChecksum = false;
    bool quiet = false;
    double silentAfter = -1;  // seconds after the first engage; -1 never
    double engagedAt = -1;
    long rmcCount = 0;
    int fd = -1;

    void Say(const char* fmt, const std::string& text) const {
        if (quiet) return;
        printf(fmt, text.c_str());
        fflush(stdout);
    }
    void Report() {
        if (silent || fd < 0) return;
        char s[96];
        const size_t n = apwire::StatusSentence(s, sizeof s, engaged, trim, badChecksum);
        if (n == 0) return;
        if (!WriteAll(fd, s, n, 2000)) return;
        Say("ap_servo: sent %s", std::string(s, n - 2) + "\n");
    }
    void Engage(bool on) {
        engaged = on ? mode : 0;
        if (on && engagedAt < 0) engagedAt = Now();
    }
    // One command; false for an unknown one.
    bool Command(std::string c) {
        while (!c.empty() && (c.back() == '\n' || c.back() == '\r' || c.back() == ' ')) c.pop_back();
        if (c == "engage") Engage(true);
        else if (c == "disengage") Engage(false);
        else if (c == "mode 1" || c == "mode 2") {
            mode = c.back() - '0';
            if (engaged) engaged = mode;
        } else if (c == "trim UP") trim = "UP";
        else if (c == "trim DN") trim = "DN";
        else if (c == "trim none") trim.clear();
        else if (c == "silent") silent = true;
        else if (c == "talk") silent = false;
        else if (c == "badsum on") badChecksum = true;
        else if (c == "badsum off") badChecksum = false;
        else if (c == "quit") g_stop = 1;
        else if (c.empty()) return true;
        else {
            Say("ap_servo: unknown command \"%s\"\n", c);
            return false;
        }
        Say("ap_servo: %s\n", c);
        if (c != "silent" && c != "quit") Report();
        return true;
    }
    // One sentence from the display, '$' to its line end.
    void Sentence(const std::string& s) {
        const apwire::Line kind = apwire::ReadLine(s);
        switch (kind) {
        case apwire::Line::kEngage:
        case apwire::Line::kDisengage:
            // The answer first: once the line is printed, whatever it brought is on the port.
            Engage(kind == apwire::Line::kEngage);
            Report();
            Say("ap_servo: request %s\n", s);
            break;
        case apwire::Line::kBadRequest:
            Say("ap_servo: bad request %s\n", s);
            break;
        case apwire::Line::kRmc:
            Report();
            if (rmcCount++ % 25 == 0) Say("ap_servo: RMC %s\n", s);
            break;
        case apwire::Line::kOther:
            break;
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::string root, device, send;
    int port = -1;
    double period = 1.0;
    Servo servo;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--root=", 0) == 0) root = a.substr(7);
        else if (a.rfind("--port=", 0) == 0) port = atoi(a.c_str() + 7);
        else if (a.rfind("--device=", 0) == 0) device = a.substr(9);
        else if (a == "--send" && i + 1 < argc) send = argv[++i];
        else if (a.rfind("--engaged=", 0) == 0) servo.engaged = atoi(a.c_str() + 10);
        else if (a.rfind("--mode=", 0) == 0) servo.mode = atoi(a.c_str() + 7);
        else if (a.rfind("--trim=", 0) == 0) servo.trim = a.substr(7) == "none" ? "" : a.substr(7);
        else if (a.rfind("--period=", 0) == 0) period = atof(a.c_str() + 9);
        else if (a == "--silent") servo.silent = true;
        else if (a.rfind("--silent-after=", 0) == 0) servo.silentAfter = atof(a.c_str() + 15);
        else if (a == "--bad-checksum") servo.badChecksum = true;
        else if (a == "--quiet") servo.quiet = true;
        else return Usage();
    }
    if (device.empty() && (root.empty() || port < 0 || port > 4)) return Usage();
    if (servo.engaged < 0 || servo.engaged > 2 || servo.mode < 1 || servo.mode > 2 || servo.trim.size() > 19 ||
        period < 0)
        return Usage();
    if (!send.empty()) return root.empty() ? Usage() : SendCommand(CommandPath(root, port), send);
    if (servo.engaged) servo.engagedAt = Now();
    signal(SIGINT, OnSignal);
    signal(SIGTERM, OnSignal);
    signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<PtyLink> pty;
    int cmd = -1;
    std::string cmdPath;
    if (device.empty()) {
        pty = PtyLink::AtPort(root, port, "ap_servo");
        if (!pty) return 1;
        servo.fd = pty->master();
        cmdPath = CommandPath(root, port);
        sockaddr_un a;
        unlink(cmdPath.c_str());
        cmd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (cmd >= 0 && (!FillAddress(cmdPath, &a) || bind(cmd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)) {
            close(cmd);
            cmd = -1;
        }
        servo.Say("ap_servo: port %s; waiting for the port to be opened\n",
                  std::to_string(port) + " is " + pty->linkPath() + " -> " + pty->slaveName() + ", commands " + cmdPath);
        pty->WaitOpened(g_stop);
    } else {
        servo.fd = OpenRawTty(device, B9600, false, "ap_servo");
        if (servo.fd < 0) return 1;
    }
    servo.Say("ap_servo: %s\n", std::string("running, ") + (servo.silent ? "silent" : "reporting"));

    std::string line, input;
    bool inSentence = false;
    bool stdinOpen = true;
    double nextReport = Now();
    while (!g_stop) {
        pollfd p[3] = {{servo.fd, POLLIN, 0}, {stdinOpen ? 0 : -1, POLLIN, 0}, {cmd, POLLIN, 0}};
        const int r = poll(p, 3, 50);
        if (r < 0 && errno != EINTR) break;
        char buf[512];
        if (p[0].revents & POLLIN) {
            const ssize_t n = read(servo.fd, buf, sizeof buf);
            for (ssize_t i = 0; i < n; ++i) {
                const char c = buf[i];
                if (c == '$' && !inSentence) {
                    inSentence = true;
                    line.clear();
                }
                if (!inSentence) continue;
                if (c == '\n' || line.size() > 1024) {
                    servo.Sentence(line);
                    inSentence = false;
                } else if (c != '\r') {
                    line += c;
                }
            }
        }
        // A pty whose display closed it reports a hang-up: wait for the next open.
        if ((p[0].revents & POLLHUP) && pty) usleep(50000);
        if (p[1].revents & (POLLIN | POLLHUP)) {
            const ssize_t n = read(0, buf, sizeof buf);
            if (n <= 0) {
                stdinOpen = false;
            } else {
                input.append(buf, static_cast<size_t>(n));
                for (size_t nl; (nl = input.find('\n')) != std::string::npos; input.erase(0, nl + 1))
                    servo.Command(input.substr(0, nl));
            }
        }
        if (cmd >= 0 && (p[2].revents & POLLIN)) {
            const ssize_t n = recv(cmd, buf, sizeof buf - 1, 0);
            if (n > 0) servo.Command(std::string(buf, static_cast<size_t>(n)));
        }
        const double now = Now();
        if (servo.silentAfter >= 0 && servo.engagedAt >= 0 && !servo.silent &&
            now - servo.engagedAt >= servo.silentAfter) {
            servo.silent = true;
            servo.Say("ap_servo: %s\n", "silent");
        }
        if (period > 0 && now >= nextReport) {
            servo.Report();
            nextReport = now + period;
        }
    }
    if (cmd >= 0) {
        close(cmd);
        unlink(cmdPath.c_str());
    }
    if (!pty && servo.fd >= 0) close(servo.fd);
    return 0;
}
