// serial_feed: replays a file of device traffic into one serial port of a
// running (or starting) cockpit.
//
//   serial_feed --root=DIR --port=N FILE [options]     a pty linked at port N's path
//   serial_feed --device=/dev/ttyUSB0 FILE [options]   a real serial adapter
//
// Port N (0..4) is the board path /dev/ttyS2, /dev/ttyS1, /dev/ttySPI0,
// /dev/ttyS0 or /dev/ttySPI1 under the root. Lines of FILE that begin with "#"
// are skipped and every line is sent ending in CR LF.
//   --hex            each line is hexadecimal text (spaces allowed) sent as
//                    the raw bytes it spells, without a line end (for example
//                    the GDL 90 frames of a recording, one frame a line)
//   --baud=B         pace the bytes as a line of B baud would (default 9600;
//                    also the adapter's speed)
//   --lines=L        pace by L lines per second instead
//   --loop           start over at the end of the file, until stopped
//   --exit           end after the file, once the program has read it (a pty
//                    then hangs up); by default the
//                    feeder keeps the port until SIGINT or SIGTERM
// On a pty the feeder waits until the program has opened the port and set its
// line raw: bytes written before that would be discarded by the open.
//
//   serial_feed --root=DIR --port=N --decode=alt|efis [--count=C]
// reads instead of feeding: it stands in for the peer of an output port and
// prints one line per altitude encoder sentence (alt: "ALT altitude 5000 ft",
// "#AL altitude 5000 ft sum D6 ok") or per EFIS data packet (efis: "EFIS rpm
// 2400 cht ... sum B3 ok"), until stopped or after C of them.
//
//   serial_feed --root=DIR --port=N --echo
// is a loop-back plug: every byte the program writes to the port comes back
// to it as it is, until stopped; "serial_feed: N bytes echoed" at the end.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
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
#include "tools/serial_decode.h"

namespace {
volatile sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }


speed_t SpeedOf(long baud) {
    switch (baud) {
        case 1200: return B1200;
        case 2400: return B2400;
        case 4800: return B4800;
        case 19200: return B19200;
        case 38400: return B38400;
        case 57600: return B57600;
        case 115200: return B115200;
        default: return B9600;
    }
}

int Usage() {
    fprintf(stderr,
            "usage: serial_feed (--root=DIR --port=N | --device=PATH) FILE [--hex] [--baud=B | --lines=L] [--loop] [--exit]\n"
            "       serial_feed (--root=DIR --port=N | --device=PATH) --decode=alt|efis [--count=C]\n"
            "       serial_feed (--root=DIR --port=N | --device=PATH) --echo\n");
    return 2;
}

// A line of hexadecimal text as the bytes it spells (blanks skipped); false
// for any other character or an odd digit count.
bool HexToBytes(const std::string& line, std::string* out) {
    std::string digits;
    for (char c : line) {
        if (c == ' ' || c == '\t') continue;
        if (!isxdigit(static_cast<unsigned char>(c))) return false;
        digits += c;
    }
    if (digits.size() % 2 != 0) return false;
    out->clear();
    for (size_t i = 0; i < digits.size(); i += 2) out->push_back(static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return true;
}

// The file's lines without "#" lines, each ended by CR LF (or, with hex, as raw bytes).
std::vector<std::string> ReadLines(const char* path, bool hex, bool* ok) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    *ok = static_cast<bool>(in);
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        if (!line.empty() && line[0] == '#') continue;
        if (hex) {
            std::string bytes;
            if (!HexToBytes(line, &bytes)) {
                fprintf(stderr, "serial_feed: not a hex line: %s\n", line.c_str());
                *ok = false;
                return {};
            }
            if (!bytes.empty()) lines.push_back(bytes);
            continue;
        }
        lines.push_back(line + "\r\n");
    }
    return lines;
}

void SleepSeconds(double s) {
    if (s > 0) std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

// Reads the port and prints what it decodes, until stopped or after count
// lines (0: no limit).
int Decode(int fd, bool efis, long count, bool isPty) {
    printf("serial_feed: decoding %s\n", efis ? "EFIS data packets" : "altitude encoder sentences");
    fflush(stdout);
    std::string buffer, out;
    long printed = 0;
    while (!g_stop && (count <= 0 || printed < count)) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) continue;
        char chunk[1024];
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0) {
            if (isPty) {
                SleepSeconds(0.05);  // the program closed the port; it may open it again
                continue;
            }
            break;
        }
        buffer.append(chunk, static_cast<size_t>(n));
        if (efis)
            serialdecode::DecodeEfis(buffer, out);
        else
            serialdecode::DecodeAltitude(buffer, out);
        for (size_t nl = out.find('\n'); nl != std::string::npos && (count <= 0 || printed < count);
             nl = out.find('\n')) {
            fwrite(out.data(), 1, nl + 1, stdout);
            out.erase(0, nl + 1);
            ++printed;
        }
        fflush(stdout);
    }
    return 0;
}
// Writes back whatever the port gives, until stopped. A pty's program may
// close and open the port again: its hang-up is waited out.
int Echo(int fd, bool isPty) {
    printf("serial_feed: echoing\n");
    fflush(stdout);
    size_t echoed = 0;
    while (!g_stop) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) continue;
        char chunk[1024];
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0) {
            if (isPty) {
                SleepSeconds(0.05);
                continue;
            }
            break;
        }
        if (!WriteAll(fd, chunk, static_cast<size_t>(n), 2000)) continue;  // nobody reads: the bytes are lost, as on a wire
        echoed += static_cast<size_t>(n);
    }
    printf("serial_feed: %zu bytes echoed\n", echoed);
    fflush(stdout);
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    std::string root, device, file, decode;
    long count = 0;
    int port = -1;
    long baud = 9600;
    double linesPerSecond = 0;
    bool loop = false, exitAtEnd = false, hex = false, echo = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--root=", 0) == 0) root = a.substr(7);
        else if (a.rfind("--port=", 0) == 0) port = atoi(a.c_str() + 7);
        else if (a.rfind("--device=", 0) == 0) device = a.substr(9);
        else if (a.rfind("--baud=", 0) == 0) baud = atol(a.c_str() + 7);
        else if (a.rfind("--lines=", 0) == 0) linesPerSecond = atof(a.c_str() + 8);
        else if (a == "--loop") loop = true;
        else if (a.rfind("--decode=", 0) == 0) decode = a.substr(9);
        else if (a.rfind("--count=", 0) == 0) count = atol(a.c_str() + 8);
        else if (a == "--exit") exitAtEnd = true;
        else if (a == "--hex") hex = true;
        else if (a == "--echo") echo = true;
        else if (a[0] != '-' && file.empty()) file = a;
        else return Usage();
    }
    if ((static_cast<int>(!file.empty()) + static_cast<int>(!decode.empty()) + static_cast<int>(echo)) != 1 || (device.empty() && (root.empty() || port < 0 || port > 4)) || baud <= 0 ||
        (!decode.empty() && decode != "alt" && decode != "efis"))
        return Usage();
    bool ok = !decode.empty() || echo;
    const std::vector<std::string> lines = !file.empty() ? ReadLines(file.c_str(), hex, &ok) : std::vector<std::string>{};
    if (!ok) {
        fprintf(stderr, "serial_feed: cannot read %s\n", file.c_str());
        return 1;
    }
    signal(SIGINT, OnSignal);
    signal(SIGTERM, OnSignal);
    signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<PtyLink> pty;
    int fd = -1;
    if (device.empty()) {
        pty = PtyLink::AtPort(root, port, "serial_feed");
        if (!pty) return 1;
        fd = pty->master();
        pty->SayWaiting("serial_feed", port);
        pty->WaitOpened(g_stop);
    } else {
        fd = OpenRawTty(device, SpeedOf(baud), false, "serial_feed");
        if (fd < 0) return 1;
    }
    if (echo) return Echo(fd, pty != nullptr);
    if (!decode.empty()) return Decode(fd, decode == "efis", count, pty != nullptr);
    if (!g_stop) printf("serial_feed: feeding %s\n", file.c_str());
    fflush(stdout);

    size_t sent = 0;
    do {
        for (const std::string& line : lines) {
            if (g_stop) break;
            if (!WriteAll(fd, line.data(), line.size(), 60000)) {
                fprintf(stderr, "serial_feed: the port does not take data: %s\n", strerror(errno));
                g_stop = 1;
                break;
            }
            sent += line.size();
            SleepSeconds(linesPerSecond > 0 ? 1.0 / linesPerSecond : static_cast<double>(line.size()) * 10.0 / baud);
        }
    } while (loop && !g_stop && !lines.empty());
    printf("serial_feed: %zu bytes sent\n", sent);
    fflush(stdout);
    while (!exitAtEnd && !g_stop) SleepSeconds(0.1);
    // Ending hangs the pty up, which throws away what the program has not
    // read yet: a program slow to start reading still gets the whole file.
    if (exitAtEnd && pty && !pty->WaitDrained(g_stop, 60)) {
        fprintf(stderr, "serial_feed: the program did not read all that was sent\n");
        fflush(stderr);
    }
    if (fd >= 0 && !pty) close(fd);
    return 0;
}
