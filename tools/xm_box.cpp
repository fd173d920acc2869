// xm_box: a stand-in for the XM weather receiver box, on the box's address
// (127.0.0.70 on a PC) and port 20001 shifted by COCKPIT_PORT_OFFSET. It
// answers satwxd's commands with frames of its own wire code (xm_wire, written
// from the box's frame format, not from satwxd's) and prints one line per
// command received on standard output, and one per frame it could not read.
//
//   xm_box [options]
//     --radio-id=ID         radio id (8 characters, default "XMSTAND1")
//     --firmware=TEXT       firmware version text (default "XMBOX 1.0")
//     --services=LIST       data services confirmed (default 230,231,232,238)
//     --activation          needs activation: power-up answers status 3/9 and
//                           channel 240 is refused until channel 1 was selected
//     --hw-error            power-up answers status 3/20 (hardware error)
//     --silent              accepts the connection and never answers
//     --once                ends after the first connection
//     --delay-ms=N          time the box takes per answer (default 2, the
//                           serial side of the real box is no faster)
//     --script=FILE         timed events, one a line, seconds counted from the
//                           start of the receive loop (the relay request):
//                             <s> error <class> <code>   error report 0xFF
//                             <s> silence                answers nothing more
//                             <s> disconnect             closes the connection
//                             <s> time                   one time answer 0xDF
//                             <s> data <file>            the file's bytes as
//                                                        data packets 0xEA
//                             <s> deactivate             indicator 0xE1
//                             <s> relay <n>              relayed data of n bytes
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/net.h"
#include "tools/xm_wire.h"

namespace {

constexpr uint16_t kBoxPort = 20001;

struct Event {
    double at;
    std::string action;
    std::vector<std::string> args;
    bool done = false;
};

struct Options {
    std::string radioId = "XMSTAND1";
    std::string firmware = "XMBOX 1.0";
    std::set<int> services{230, 231, 232, 238};
    bool activation = false;
    bool hwError = false;
    bool silent = false;
    bool once = false;
    int delayMs = 2;
    std::vector<Event> script;
};

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool SendFrame(int fd, uint8_t code, const std::vector<uint8_t>& payload) {
    const std::vector<uint8_t> frame = xmwire::Frame(code, payload);
    return send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(frame.size());
}

class Session {
public:
    Session(int fd, Options& o) : fd_(fd), o_(o) {
        for (Event& e : o_.script) e.done = false;
    }

    // Answers until the connection ends.
    void Run() {
        xmwire::Scanner in;
        unsigned long malformed = 0;
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            const int r = poll(&p, 1, 50);
            if (r > 0) {
                uint8_t buf[2048];
                const ssize_t n = recv(fd_, buf, sizeof buf, 0);
                if (n <= 0) return;
                in.Feed(buf, static_cast<size_t>(n));
                xmwire::Message m;
                while (in.Next(&m)) Command(m.code, m.payload);
                if (in.Malformed() != malformed) {
                    malformed = in.Malformed();
                    printf("xm_box: unreadable frame (%lu so far)\n", malformed);
                    fflush(stdout);
                }
            }
            if (!Timed()) return;
        }
    }

private:
    void Command(uint8_t code, const std::vector<uint8_t>& p) {
        printf("xm_box: command 0x%02X", code);
        for (uint8_t b : p) printf(" %d", b);
        printf("\n");
        fflush(stdout);
        if (silent_) return;
        if (o_.delayMs > 0) usleep(static_cast<useconds_t>(o_.delayMs) * 1000);
        auto arg = [&](size_t i) -> int { return i < p.size() ? p[i] : 0; };
        switch (code) {
            case xmwire::kPowerUp: {
                std::vector<uint8_t> a(26, 0);
                if (o_.hwError) {
                    a[0] = 3, a[1] = 20;
                } else if (o_.activation && !activated_) {
                    a[0] = 3, a[1] = 9;
                } else {
                    a[0] = 1;
                }
                a[8] = 1;  // frame byte 13: a clean shutdown last time
                for (size_t i = 0; i < 8; ++i) a[18 + i] = i < o_.radioId.size() ? o_.radioId[i] : ' ';
                SendFrame(fd_, xmwire::kPowerUpAnswer, a);
                break;
            }
            case xmwire::kPowerDown: SendFrame(fd_, xmwire::kPowerDownAnswer, {1, 0, 0}); break;
            case xmwire::kVolume: SendFrame(fd_, xmwire::kVolumeAnswer, {1}); break;
            case xmwire::kMute: SendFrame(fd_, xmwire::kMuteAnswer, {1}); break;
            case xmwire::kDataChannel: SendFrame(fd_, xmwire::kDataChannelAnswer, {1}); break;
            case xmwire::kSelectChannel: {
                const int mode = arg(0), channel = arg(1);
                if (mode == 2 && channel == 1) audioSeen_ = true;
                bool good = true;
                if (channel == 240 && o_.activation && !activated_) {
                    good = audioSeen_;
                    if (good) activated_ = true;
                }
                SendFrame(fd_, xmwire::kSelectAnswer,
                          {static_cast<uint8_t>(good ? 1 : 0), 0, static_cast<uint8_t>(channel), 0, 0});
                break;
            }
            case xmwire::kChannelInfo: {
                const int channel = arg(1);
                std::vector<uint8_t> a(72, 0);
                a[0] = 1;
                a[2] = 0x20;                           // frame byte 7
                a[3] = static_cast<uint8_t>(channel);  // frame byte 8
                char name[20];
                snprintf(name, sizeof name, "CH%03d", channel);
                a[4] = 'X';  // frame byte 9, then the text from byte 10
                memcpy(&a[5], name, strlen(name));
                a[21] = 1;  // frame byte 26: category follows
                memcpy(&a[23], "WEATHER", 7);
                SendFrame(fd_, xmwire::kChannelInfoAnswer, a);
                break;
            }
            case xmwire::kSignal: SendFrame(fd_, xmwire::kSignalAnswer, {1, 0, 3, 3}); break;
            case xmwire::kService:
                if (arg(0) == xmwire::kServicePing) {
                    SendFrame(fd_, xmwire::kServiceAnswer, {xmwire::kServicePingAnswer, 1});
                } else if (arg(0) == xmwire::kServiceFirmware) {
                    std::vector<uint8_t> a;
                    a.reserve(o_.firmware.size() + 2);
                    a.push_back(xmwire::kServiceFirmwareAnswer);
                    a.insert(a.end(), o_.firmware.begin(), o_.firmware.end());
                    a.push_back(0);
                    SendFrame(fd_, xmwire::kServiceAnswer, a);
                } else if (arg(0) == xmwire::kServiceMonitor) {
                    const int id = arg(1);
                    SendFrame(fd_, xmwire::kServiceAnswer,
                              {xmwire::kServiceMonitorAnswer, static_cast<uint8_t>(o_.services.count(id) ? 1 : 0), 0,
                               static_cast<uint8_t>(id)});
                }
                break;
            case xmwire::kRelay:
                // The request's argument comes back; the bring-up's (1) starts the script.
                SendFrame(fd_, xmwire::kRelayAnswer, {9, 0, static_cast<uint8_t>(arg(2))});
                if (arg(2) == 1) loopStart_ = Now();
                break;
            case xmwire::kTest: SendFrame(fd_, xmwire::kTestAnswer, {static_cast<uint8_t>(arg(0)), 1}); break;
            case xmwire::kTimeMonitor:
                SendFrame(fd_, xmwire::kTimeMonitorAnswer, {1});
                SendTime();
                break;
            default: break;
        }
    }

    void SendTime() {
        const time_t t = time(nullptr);
        tm u{};
        gmtime_r(&t, &u);
        const int year = u.tm_year + 1900;
        SendFrame(fd_, xmwire::kTime,
                  {static_cast<uint8_t>(year / 100), static_cast<uint8_t>(year % 100), static_cast<uint8_t>(u.tm_mon + 1),
                   static_cast<uint8_t>(u.tm_mday), static_cast<uint8_t>(u.tm_hour), static_cast<uint8_t>(u.tm_min),
                   static_cast<uint8_t>(u.tm_sec)});
    }

    void SendData(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        for (size_t pos = 0; pos < bytes.size(); pos += 400) {
            const size_t n = std::min<size_t>(400, bytes.size() - pos);
            std::vector<uint8_t> a(11 + n, 0);
            a[0] = xmwire::kDataPacket;
            a[5] = static_cast<uint8_t>(n >> 8);  // frame bytes 10, 11
            a[6] = static_cast<uint8_t>(n);
            std::copy(bytes.begin() + static_cast<long>(pos), bytes.begin() + static_cast<long>(pos + n),
                      a.begin() + 11);
            SendFrame(fd_, xmwire::kData, a);
        }
    }

    // The script's events that are due; false when the connection is to end.
    bool Timed() {
        if (loopStart_ == 0) return true;
        const double t = Now() - loopStart_;
        for (Event& e : o_.script) {
            if (e.done || e.at > t) continue;
            e.done = true;
            auto num = [&](size_t i) { return i < e.args.size() ? atoi(e.args[i].c_str()) : 0; };
            if (e.action == "error") {
                SendFrame(fd_, xmwire::kError, {static_cast<uint8_t>(num(0)), static_cast<uint8_t>(num(1))});
            } else if (e.action == "silence") {
                silent_ = true;
            } else if (e.action == "disconnect") {
                return false;
            } else if (e.action == "time") {
                SendTime();
            } else if (e.action == "data" && !e.args.empty()) {
                SendData(e.args[0]);
            } else if (e.action == "deactivate") {
                SendFrame(fd_, xmwire::kDeactivated, {});
            } else if (e.action == "relay") {
                std::vector<uint8_t> a{9, 0, 0};
                for (int i = 0; i < num(0); ++i) a.push_back(static_cast<uint8_t>(i));
                SendFrame(fd_, xmwire::kRelayAnswer, a);
            }
        }
        return true;
    }

    int fd_;
    Options& o_;
    bool silent_ = false;
    bool audioSeen_ = false;
    bool activated_ = false;
    double loopStart_ = 0;
};

bool ReadScript(const char* path, Options& o) {
    std::ifstream f(path);
    if (!f) return false;
    std::string line;
    while (std::getline(f, line)) {
        std::istringstream s(line);
        Event e;
        if (!(s >> e.at >> e.action)) continue;
        std::string a;
        while (s >> a) e.args.push_back(a);
        o.script.push_back(e);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    o.silent = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (strncmp(a, "--radio-id=", 11) == 0) {
            o.radioId = a + 11;
        } else if (strncmp(a, "--firmware=", 11) == 0) {
            o.firmware = a + 11;
        } else if (strncmp(a, "--services=", 11) == 0) {
            o.services.clear();
            std::stringstream s(a + 11);
            std::string item;
            while (std::getline(s, item, ',')) o.services.insert(atoi(item.c_str()));
        } else if (strcmp(a, "--activation") == 0) {
            o.activation = true;
        } else if (strcmp(a, "--hw-error") == 0) {
            o.hwError = true;
        } else if (strcmp(a, "--silent") == 0) {
            o.silent = true;
        } else if (strncmp(a, "--delay-ms=", 11) == 0) {
            o.delayMs = atoi(a + 11);
        } else if (strcmp(a, "--once") == 0) {
            o.once = true;
        } else if (strncmp(a, "--script=", 9) == 0) {
            if (!ReadScript(a + 9, o)) {
                fprintf(stderr, "xm_box: cannot read %s\n", a + 9);
                return 2;
            }
        } else {
            fprintf(stderr, "xm_box: unknown option %s\n", a);
            return 2;
        }
    }
    signal(SIGPIPE, SIG_IGN);
    char host[32];
    PlatformWxBoxAddress(host, sizeof host);
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(PlatformPort(kBoxPort));
    inet_pton(AF_INET, host, &addr.sin_addr);
    if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(s, 1) != 0) {
        fprintf(stderr, "xm_box: cannot listen on %s:%u\n", host, PlatformPort(kBoxPort));
        return 1;
    }
    printf("xm_box: listening on %s:%u\n", host, PlatformPort(kBoxPort));
    fflush(stdout);
    for (;;) {
        const int c = accept(s, nullptr, nullptr);
        if (c < 0) continue;
        printf("xm_box: connected\n");
        fflush(stdout);
        Session session(c, o);
        if (o.silent) {
            // Holds the connection without a word until the other side goes.
            uint8_t buf[512];
            while (recv(c, buf, sizeof buf, 0) > 0) {
            }
        } else {
            session.Run();
        }
        close(c);
        printf("xm_box: disconnected\n");
        fflush(stdout);
        if (o.once) return 0;
    }
}
