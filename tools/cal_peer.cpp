// cal_peer: an outside calibration computer on the display's calibration
// port. It sends "$QXSCAL" sentences with their checksum filled in and
// prints the display's answers.
//
//   cal_peer --root=DIR [--port=1] [items...] [options]   a pty linked at port N's path
//   cal_peer --device=/dev/ttyUSB0 [items...] [options]   a real serial adapter
//
// Items, run in the order given:
//   --sequence=save|airspeed|altitude   a reference sequence: the five file
//                    saves, the 16-point airspeed or the 23-point altitude
//                    calibration (the number of points, then per point a SET
//                    of its display value and a REC of the A/D reading)
//   --send=BODY      one sentence, BODY as "CAL_FIELD,ACTION[,VALUE]"
//   FILE             a script: one BODY (or a whole "$QXSCAL,...*" line, whose
//                    checksum is made again) per line; "#" lines are skipped
// Options:
//   --gap=MS         pause between sentences (default 200), so that each REC
//                    catches the reading of its moment
//   --timeout=S      how long to wait for the answer of a GET (default 5)
//   --exit           end after the items (exit status 1 when a GET went
//                    unanswered or an answer had a bad checksum); by default
//                    the peer keeps the port and prints answers until SIGINT
//                    or SIGTERM
// Before the items the peer sends a GET every half second until the display
// answers one: the port carries the sentences only while the display's
// auto-calibration page runs. Sent lines are printed "> ...", answers
// "< ... ok" (or "BAD CHECKSUM"); other bytes on the line are only counted.
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tools/cal_peer_core.h"
#include "tools/pty_link.h"

namespace {

volatile sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

using Clock = std::chrono::steady_clock;

constexpr const char* kProbe = "ALTITUDE.NUM_CAL_PTS,GET,";

struct Peer {
    int fd = -1;
    std::string pending;
    bool badChecksum = false;

    // Reads and prints answers for up to ms; returns the answers seen.
    std::vector<calpeer::Answer> Read(int ms) {
        std::vector<calpeer::Answer> got;
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (g_stop == 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0) break;
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
            char buf[512];
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) {
                usleep(20000);  // a pty whose other side is closed reports EIO
                continue;
            }
            pending.append(buf, static_cast<size_t>(n));
            if (pending.size() > 65536) pending.clear();
            for (std::string line : calpeer::TakeLines(&pending)) {
                // Whatever the port carried before it was handed over (another
                // device kind's output) is shown but not judged.
                const size_t at = line.find("$QXSCAL");
                if (at == std::string::npos) {
                    printf("? %zu bytes that are no answer\n", line.size());
                    continue;
                }
                line.erase(0, at);
                calpeer::Answer a;
                const bool answer = calpeer::ParseAnswer(line, &a);
                const bool ok = calpeer::ChecksumOk(line);
                if (!ok) badChecksum = true;
                printf("< %s %s\n", line.c_str(), ok ? "ok" : "BAD CHECKSUM");
                if (answer) got.push_back(a);
            }
            fflush(stdout);
        }
        return got;
    }
    bool Send(const std::string& body, bool quiet = false) {
        const std::string s = calpeer::Sentence(body);
        if (!quiet) {
            printf("> %s\n", s.substr(0, s.size() - 2).c_str());
            fflush(stdout);
        }
        return WriteAll(fd, s.data(), s.size(), 2000);
    }
};

// The field a GET body asks for; empty for any other body.
std::string GetField(const std::string& body) {
    const std::string line = calpeer::Sentence(body);
    const size_t a = line.find(',');
    const size_t b = a == std::string::npos ? a : line.find(',', a + 1);
    if (b == std::string::npos || (line.compare(b, 5, ",GET,") != 0 && line.compare(b, 5, ",GET*") != 0)) return "";
    return line.substr(a + 1, b - a - 1);
}

bool HasField(const std::vector<calpeer::Answer>& answers, const std::string& field) {
    for (const calpeer::Answer& a : answers)
        if (a.field == field) return true;
    return false;
}

int Usage() {
    fprintf(stderr,
            "usage: cal_peer (--root=DIR [--port=N] | --device=PATH) [--sequence=save|airspeed|altitude]...\n"
            "                [--send=BODY]... [FILE]... [--gap=MS] [--timeout=S] [--exit]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string root, device;
    int port = 1, gapMs = 200, timeoutS = 5;
    bool exitAfter = false;
    std::vector<std::string> bodies;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--root=", 0) == 0) root = a.substr(7);
        else if (a.rfind("--device=", 0) == 0) device = a.substr(9);
        else if (a.rfind("--port=", 0) == 0) port = atoi(a.c_str() + 7);
        else if (a.rfind("--gap=", 0) == 0) gapMs = atoi(a.c_str() + 6);
        else if (a.rfind("--timeout=", 0) == 0) timeoutS = atoi(a.c_str() + 10);
        else if (a == "--exit") exitAfter = true;
        else if (a.rfind("--send=", 0) == 0) bodies.push_back(a.substr(7));
        else if (a.rfind("--sequence=", 0) == 0) {
            const std::vector<std::string> seq = calpeer::ReferenceSequence(a.substr(11));
            if (seq.empty()) {
                fprintf(stderr, "cal_peer: no sequence named %s\n", a.c_str() + 11);
                return 2;
            }
            bodies.insert(bodies.end(), seq.begin(), seq.end());
        } else if (a.rfind("--", 0) == 0) {
            return Usage();
        } else {
            std::ifstream in(a);
            if (!in) {
                fprintf(stderr, "cal_peer: cannot read %s\n", a.c_str());
                return 2;
            }
            std::string line;
            while (std::getline(in, line)) {
                while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
                if (!line.empty() && line[0] != '#') bodies.push_back(line);
            }
        }
    }
    if ((root.empty() == device.empty()) || port < 0 || port > 4 || gapMs < 0 || timeoutS < 0) return Usage();
    signal(SIGINT, OnSignal);
    signal(SIGTERM, OnSignal);
    signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<PtyLink> pty;
    Peer peer;
    if (!root.empty()) {
        pty = PtyLink::AtPort(root, port, "cal_peer");
        if (!pty) return 1;
        pty->SayWaiting("cal_peer", port);
        if (!pty->WaitOpened(g_stop)) return 1;
        peer.fd = pty->master();
    } else {
        peer.fd = OpenRawTty(device, B9600, true, "cal_peer");
        if (peer.fd < 0) return 1;
    }

    // Wait for the display to take the sentences.
    printf("cal_peer: the port is open; asking until the display answers\n");
    fflush(stdout);
    bool ready = false;
    while (g_stop == 0 && !ready) {
        peer.Send(kProbe, true);
        ready = HasField(peer.Read(500), GetField(kProbe));
    }
    if (ready) {
        printf("cal_peer: the display answers\n");
        fflush(stdout);
    }

    int unanswered = 0;
    for (const std::string& body : bodies) {
        if (g_stop != 0) break;
        if (!peer.Send(body)) {
            fprintf(stderr, "cal_peer: the port takes no more bytes\n");
            return 1;
        }
        const std::string field = GetField(body);
        if (field.empty()) {
            peer.Read(gapMs);
            continue;
        }
        bool answered = false;
        const auto end = Clock::now() + std::chrono::seconds(timeoutS);
        while (g_stop == 0 && !answered && Clock::now() < end) answered = HasField(peer.Read(100), field);
        if (!answered) {
            ++unanswered;
            printf("cal_peer: no answer for %s\n", field.c_str());
        }
        peer.Read(gapMs);
    }
    printf("cal_peer: done, %zu sentences\n", bodies.size());
    fflush(stdout);
    if (exitAfter) return unanswered == 0 && !peer.badChecksum ? 0 : 1;
    while (g_stop == 0) peer.Read(500);
    if (device.empty()) return 0;
    close(peer.fd);
    return 0;
}
