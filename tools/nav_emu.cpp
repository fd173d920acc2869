// nav_emu: a navigation device on one serial port of a running (or starting)
// cockpit, flying a leg as nmea_leg does: the aviation-format GPS navigator,
// the ARINC 429 adapter of a GPS and VOR/ILS navigator, or the SL30 receiver
// with its VOR (or localizer) at the leg's end. It prints what the display
// sends back, one readable line per item, frame or sentence.
//
//   nav_emu --device=avtn|arinc|sl30 --root=DIR --port=N --from=LAT,LON --to=LAT,LON [options]
//   nav_emu --device=... --tty=/dev/ttyUSB0 ...      a real serial adapter
//   nav_emu --device=... --seconds=S --out=FILE ...  S seconds of traffic into a file
// Port N (0..4) is the board path /dev/ttyS2, /dev/ttyS1, /dev/ttySPI0,
// /dev/ttyS0 or /dev/ttySPI1 under the root; the configured device kind of the
// port must match (22 aviation, 5 ARINC, 4 SL30).
//   --speed=KT --offset=NM --alt=FT --var=DEG --from-id=ID --to-id=ID
//                     the leg, as for nmea_leg (the flight starts over at its end)
//   --freq=MHZ        the station's frequency (default 113.90)
//   --standby=MHZ     the SL30's standby frequency (default 110.30)
//   --loc             the station is a localizer (course: --obs)
//   --station-id=ID   the station's identifier (default the --to-id)
//   --obs=DEG         the receiver's OBS at start (default the leg's magnetic course)
//   --switch-after=S  ARINC: label 100 reports NAV instead of GPS after S seconds
//   --version=TEXT    ARINC: the adapter's version (default V1.23)
//   --integrity-fail  ARINC: label 261 reports an integrity failure
//   --new-version=TEXT ARINC: the version after a software load (default V2.00);
//                     the adapter's boot loader answers "x" at 19200 baud, takes
//                     Intel HEX after "^" and restarts on "x", "R"
//   --fault=sum|length --fault-every=N
//                     spoil every N-th message: a wrong sum (aviation: an item
//                     without its CR) or a wrong length (ARINC: a data count 4
//                     too high; SL30: past 25 characters; aviation: a block cut
//                     to 117 bytes)
//   --silence=FROM,TO send nothing from FROM to TO seconds
//   --seconds=S       end after S seconds, or when the port has not been opened
//                     within S seconds (default: until SIGINT or SIGTERM)
//   --quiet           print nothing of what the display sends
// Commands on standard input, one a line: "nav" and "gps" (ARINC: the active
// part of the navigator), "obs N" (SL30: the receiver's OBS). SIGUSR1 and
// SIGUSR2 switch the ARINC navigator to NAV and to GPS.
// On a pty the emulator waits until the program has opened the port and set
// its line raw, and the flight starts then.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tools/arinc_boot_model.h"
#include "tools/nav_emu_model.h"
#include "tools/pty_link.h"

namespace {
volatile sig_atomic_t g_stop = 0;
volatile sig_atomic_t g_switch = 0;  // 1 NAV, 2 GPS
void OnSignal(int) { g_stop = 1; }
void OnUsr(int sig) { g_switch = sig == SIGUSR1 ? 1 : 2; }


int Usage() {
    fprintf(stderr,
            "usage: nav_emu --device=avtn|arinc|sl30 (--root=DIR --port=N | --tty=PATH | --out=FILE --seconds=S)\n"
            "               --from=LAT,LON --to=LAT,LON [--speed=KT] [--offset=NM] [--alt=FT] [--var=DEG]\n"
            "               [--from-id=ID] [--to-id=ID] [--freq=MHZ] [--standby=MHZ] [--loc] [--station-id=ID]\n"
            "               [--obs=DEG] [--switch-after=S] [--version=TEXT] [--new-version=TEXT] [--integrity-fail]\n"
            "               [--fault=sum|length --fault-every=N] [--silence=FROM,TO] [--seconds=S] [--quiet]\n");
    return 2;
}

bool Pair(const char* arg, leg::Pos* p) { return std::sscanf(arg, "%lf,%lf", &p->lat, &p->lon) == 2; }

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

int main(int argc, char** argv) {
    navemu::Options o;
    std::string kindName, root, tty, outPath, newVersion = "V2.00";
    int port = -1;
    double seconds = -1;
    bool haveFrom = false, haveTo = false, quiet = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        auto val = [a](const char* key) -> const char* {
            const size_t n = std::strlen(key);
            return std::strncmp(a, key, n) == 0 ? a + n : nullptr;
        };
        if (const char* v = val("--device=")) kindName = v;
        else if (const char* v = val("--root=")) root = v;
        else if (const char* v = val("--port=")) port = std::atoi(v);
        else if (const char* v = val("--tty=")) tty = v;
        else if (const char* v = val("--out=")) outPath = v;
        else if (const char* v = val("--from=")) haveFrom = Pair(v, &o.leg.from);
        else if (const char* v = val("--to=")) haveTo = Pair(v, &o.leg.to);
        else if (const char* v = val("--speed=")) o.leg.speed = std::atof(v);
        else if (const char* v = val("--offset=")) o.leg.offset = std::atof(v);
        else if (const char* v = val("--alt=")) o.leg.alt = std::atof(v);
        else if (const char* v = val("--var=")) o.leg.var = std::atof(v);
        else if (const char* v = val("--from-id=")) o.fromId = std::string(v).substr(0, 5);
        else if (const char* v = val("--to-id=")) o.toId = std::string(v).substr(0, 5);
        else if (const char* v = val("--freq=")) o.freq = std::atof(v);
        else if (const char* v = val("--standby=")) o.standby = std::atof(v);
        else if (std::strcmp(a, "--loc") == 0) o.localizer = true;
        else if (const char* v = val("--station-id=")) o.stationId = std::string(v).substr(0, 5);
        else if (const char* v = val("--obs=")) o.obs = std::atof(v);
        else if (const char* v = val("--switch-after=")) o.switchAfter = std::atof(v);
        else if (const char* v = val("--version=")) o.version = v;
        else if (const char* v = val("--new-version=")) newVersion = v;
        else if (std::strcmp(a, "--integrity-fail") == 0) o.integrityFail = true;
        else if (const char* v = val("--fault=")) {
            if (std::strcmp(v, "sum") == 0) o.fault = navemu::Options::Fault::kSum;
            else if (std::strcmp(v, "length") == 0) o.fault = navemu::Options::Fault::kLength;
            else return Usage();
        } else if (const char* v = val("--fault-every=")) o.faultEvery = std::atoi(v);
        else if (const char* v = val("--silence=")) {
            if (std::sscanf(v, "%lf,%lf", &o.silenceFrom, &o.silenceTo) != 2) return Usage();
        } else if (const char* v = val("--seconds=")) seconds = std::atof(v);
        else if (std::strcmp(a, "--quiet") == 0) quiet = true;
        else {
            fprintf(stderr, "nav_emu: unknown argument %s\n", a);
            return Usage();
        }
    }
    navemu::Kind kind{};
    const bool toFile = !outPath.empty();
    if (!navemu::KindFromName(kindName, &kind) || !haveFrom || !haveTo || !(o.leg.speed > 0) ||
        std::fabs(o.leg.from.lat) > 89 || std::fabs(o.leg.to.lat) > 89 ||
        (toFile ? seconds <= 0 : (tty.empty() && (root.empty() || port < 0 || port > 4))) ||
        o.freq < 108 || o.freq >= 118)
        return Usage();
    std::unique_ptr<navemu::Device> dev = navemu::MakeDevice(kind, o);
    // The ARINC adapter's boot loader, reached only through a pty (its speed).
    std::unique_ptr<navemu::ArincBootLoader> boot;
    if (kind == navemu::Kind::kArinc) boot = std::make_unique<navemu::ArincBootLoader>(newVersion);

    if (toFile) {
        // The traffic of S seconds, in steps of 50 ms.
        FILE* f = std::fopen(outPath.c_str(), "wb");
        if (f == nullptr) {
            std::perror(outPath.c_str());
            return 1;
        }
        for (double t = 0; t < seconds; t += 0.05) {
            const std::string bytes = dev->Output(t);
            std::fwrite(bytes.data(), 1, bytes.size(), f);
        }
        std::fclose(f);
        return 0;
    }

    signal(SIGINT, OnSignal);
    signal(SIGTERM, OnSignal);
    signal(SIGUSR1, OnUsr);
    signal(SIGUSR2, OnUsr);
    signal(SIGPIPE, SIG_IGN);
    const char* prefix = kindName.c_str();

    std::unique_ptr<PtyLink> pty;
    int fd = -1;
    if (tty.empty()) {
        pty = PtyLink::AtPort(root, port, "nav_emu");
        if (!pty) return 1;
        fd = pty->master();
        pty->SayWaiting(("nav_emu " + kindName).c_str(), port);
        if (!pty->WaitOpened(g_stop, seconds)) g_stop = 1;
    } else {
        fd = OpenRawTty(tty, kind == navemu::Kind::kArinc ? B57600 : B9600, true, "nav_emu");
        if (fd < 0) return 1;
    }
    if (!g_stop) printf("nav_emu %s: flying the leg\n", prefix);
    fflush(stdout);

    const double start = Now();
    bool stdinOpen = true;
    std::string stdinLine;
    std::vector<std::string> lines;
    while (!g_stop) {
        const double t = Now() - start;
        if (seconds > 0 && t >= seconds) break;
        if (g_switch != 0) {
            dev->Command(g_switch == 1 ? "nav" : "gps");
            printf("nav_emu %s: %s\n", prefix, g_switch == 1 ? "NAV" : "GPS");
            g_switch = 0;
        }
        const std::string out = boot && boot->running() ? std::string() : dev->Output(t);
        if (!out.empty() && !WriteAll(fd, out.data(), out.size(), 5000)) {
            fprintf(stderr, "nav_emu %s: the port does not take data: %s\n", prefix, strerror(errno));
            break;
        }
        pollfd p[2] = {{fd, POLLIN, 0}, {stdinOpen ? 0 : -1, POLLIN, 0}};
        poll(p, 2, 50);
        // No program holds the port (it was closed): the master reports a
        // hang-up at once, so wait the step all the same.
        if (p[0].revents & POLLHUP) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        char buf[4096];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            lines.clear();
            dev->Input(buf, static_cast<size_t>(n), &lines);
            if (boot) {
                const bool at19200 = pty && pty->SlaveSpeed() == B19200;
                // The boot loader's events are printed even when quiet.
                std::vector<std::string> events;
                const std::string reply = boot->Input(buf, static_cast<size_t>(n), at19200, &events);
                for (const std::string& e : events) printf("nav_emu %s: %s\n", prefix, e.c_str());
                if (!reply.empty() && !WriteAll(fd, reply.data(), reply.size(), 5000)) break;
                std::string version;
                if (boot->TakeRestart(&version) && !version.empty())
                    static_cast<navemu::ArincDevice*>(dev.get())->SetVersion(version);
            }
            if (!quiet)
                for (const std::string& l : lines) printf("%s\n", l.c_str());
        }
        if (stdinOpen && (p[1].revents & (POLLIN | POLLHUP))) {
            const ssize_t m = read(0, buf, sizeof buf);
            if (m <= 0) stdinOpen = false;
            for (ssize_t i = 0; i < m; ++i) {
                if (buf[i] != '\n') {
                    stdinLine += buf[i];
                    continue;
                }
                printf("nav_emu %s: %s %s\n", prefix, stdinLine.c_str(),
                       dev->Command(stdinLine) ? "done" : "(not a command of this device)");
                stdinLine.clear();
            }
        }
        fflush(stdout);
    }
    if (fd >= 0 && !pty) close(fd);
    printf("nav_emu %s: ended\n", prefix);
    return 0;
}
