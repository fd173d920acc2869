// fadec_sim: a FADEC engine controller on one serial port of a running (or
// starting) cockpit: a pty linked at the port's path, on which it sends its
// 98-byte frames without pause, paced as a line of the baud rate would carry
// them.
//
//   fadec_sim --root=DIR --port=N --kind=9|10 [options]
//
// Port N (0..4) is the board path /dev/ttyS2, /dev/ttyS1, /dev/ttySPI0,
// /dev/ttyS0 or /dev/ttySPI1 under the root; kind 9 is the SBC-100, kind 10
// the SBC-250 (the port's SERIALn_FUNC in cfg/SYSTEM.QXD).
// Values (engineering units; defaults a cruise at 2400 RPM):
//   --rpm=R --manifold=INHG --fuel-press=PSI (absolute) --flow=UNITS_PER_HOUR
//   --hp=PERCENT --oil-press=PSI --oil-temp=DEG --carb-temp=DEG
//   --egt=D[,D...] --cht=D[,D...] (one value for every cylinder, or up to six)
//   --tit=DEG
// Status: --hsa=B --mode=B --mixcal=B (bytes), --ctrl=W (SBC-250 control
// status word), --faults=V[,V...] (SBC-250: up to four fault words; SBC-100:
// up to six fault bytes); numbers may be hexadecimal (0x..).
// Line:
//   --baud=B        pacing (default 9600 for kind 9, 19200 for kind 10)
//   --bad-every=N   every Nth frame goes out with a wrong check word
//   --split=K       each frame in writes of at most K bytes
//   --garbage=G     G bytes of noise before the first frame
//   --count=C       end after C frames, once the program has read them (the
//                   pty then hangs up); by default the
//                   controller sends until SIGINT or SIGTERM
// It waits until the program has opened the port and set its line before
// sending, and prints one line when it starts and one when it ends.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tools/fadec_sim/fadec_frame.h"
#include "tools/pty_link.h"

namespace {
volatile sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

int Usage() {
    fprintf(stderr,
            "usage: fadec_sim --root=DIR --port=N --kind=9|10 [--rpm=R] [--manifold=INHG] [--fuel-press=PSI]\n"
            "         [--flow=GPH] [--hp=PCT] [--oil-press=PSI] [--oil-temp=D] [--carb-temp=D] [--egt=D[,D..]]\n"
            "         [--cht=D[,D..]] [--tit=D] [--hsa=B] [--mode=B] [--mixcal=B] [--ctrl=W] [--faults=V[,V..]]\n"
            "         [--baud=B] [--bad-every=N] [--split=K] [--garbage=G] [--count=C]\n");
    return 2;
}

bool Number(const char* s, double* out) {
    char* end = nullptr;
    *out = strtod(s, &end);
    return end != s && *end == '\0';
}

bool Integer(const char* s, long* out) {
    char* end = nullptr;
    *out = strtol(s, &end, 0);
    return end != s && *end == '\0';
}

// A comma list of numbers (strtod or, with hex, strtol base 0).
bool List(const char* s, std::vector<double>* out) {
    out->clear();
    std::string text(s);
    size_t at = 0;
    while (at <= text.size()) {
        const size_t comma = text.find(',', at);
        const std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        long l = 0;
        double d = 0;
        if (Integer(item.c_str(), &l))
            out->push_back(static_cast<double>(l));
        else if (Number(item.c_str(), &d))
            out->push_back(d);
        else
            return false;
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return !out->empty();
}

// Six cylinder values from a list: one value for all, else the list in order.
bool Cylinders(const char* s, double* six) {
    std::vector<double> v;
    if (!List(s, &v) || v.size() > 6) return false;
    for (size_t c = 0; c < 6; ++c) six[c] = v.size() == 1 ? v[0] : (c < v.size() ? v[c] : 0.0);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string root;
    long port = -1, kind = 0, baud = 0, badEvery = 0, split = 0, garbage = 0, count = 0;
    fadecframe::Values v;
    v.rpm = 2400;
    v.manifold = 24.5;
    v.fuelPress = 39.0;
    v.fuelFlow = 10.0;
    v.hp = 65.0;
    v.oilPress = 60.0;
    v.oilTemp = 180.0;
    v.carbTemp = 40.0;
    for (int c = 0; c < 6; ++c) {
        v.egt[c] = 1350.0 + 10.0 * c;
        v.cht[c] = 350.0 + 5.0 * c;
    }
    v.tit = 1450.0;
    v.mixCalMode = 4;
    v.engMode = 5;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const char* eq = strchr(a, '=');
        if (eq == nullptr) return Usage();
        const std::string key(a, static_cast<size_t>(eq - a));
        const char* val = eq + 1;
        long l = 0;
        std::vector<double> list;
        bool ok = true;
        if (key == "--root") root = val;
        else if (key == "--port") ok = Integer(val, &port) && port >= 0 && port <= 4;
        else if (key == "--kind") ok = Integer(val, &kind) && (kind == 9 || kind == 10);
        else if (key == "--rpm") ok = Number(val, &v.rpm);
        else if (key == "--manifold") ok = Number(val, &v.manifold);
        else if (key == "--fuel-press") ok = Number(val, &v.fuelPress);
        else if (key == "--flow") ok = Number(val, &v.fuelFlow);
        else if (key == "--hp") ok = Number(val, &v.hp);
        else if (key == "--oil-press") ok = Number(val, &v.oilPress);
        else if (key == "--oil-temp") ok = Number(val, &v.oilTemp);
        else if (key == "--carb-temp") ok = Number(val, &v.carbTemp);
        else if (key == "--egt") ok = Cylinders(val, v.egt);
        else if (key == "--cht") ok = Cylinders(val, v.cht);
        else if (key == "--tit") ok = Number(val, &v.tit);
        else if (key == "--hsa" || key == "--mode" || key == "--mixcal") {
            ok = Integer(val, &l) && l >= 0 && l <= 255;
            uint8_t& b = key == "--hsa" ? v.hsa : key == "--mode" ? v.engMode : v.mixCalMode;
            b = static_cast<uint8_t>(l);
        } else if (key == "--ctrl") {
            ok = Integer(val, &l) && l >= 0 && l <= 0xFFFF;
            v.ctrlStatus = static_cast<uint16_t>(l);
        } else if (key == "--faults") {
            ok = List(val, &list) && list.size() <= 6;
            for (size_t k = 0; ok && k < list.size(); ++k) {
                if (k < 4) v.faultWords[k] = static_cast<uint16_t>(list[k]);
                v.faultBytes[k] = static_cast<uint8_t>(list[k]);
            }
        } else if (key == "--baud") ok = Integer(val, &baud) && baud >= 300 && baud <= 1000000;
        else if (key == "--bad-every") ok = Integer(val, &badEvery) && badEvery >= 0;
        else if (key == "--split") ok = Integer(val, &split) && split >= 0;
        else if (key == "--garbage") ok = Integer(val, &garbage) && garbage >= 0 && garbage <= 1000000;
        else if (key == "--count") ok = Integer(val, &count) && count >= 0;
        else ok = false;
        if (!ok) {
            fprintf(stderr, "fadec_sim: bad option %s\n", a);
            return Usage();
        }
    }
    if (root.empty() || port < 0 || kind == 0) return Usage();
    if (baud == 0) baud = kind == 9 ? 9600 : 19200;
    if (split <= 0 || split > static_cast<long>(fadecframe::kFrameSize)) split = fadecframe::kFrameSize;

    signal(SIGINT, OnSignal);
    signal(SIGTERM, OnSignal);
    signal(SIGPIPE, SIG_IGN);
    std::unique_ptr<PtyLink> pty = PtyLink::AtPort(root, static_cast<int>(port), "fadec_sim");
    if (!pty) return 1;
    pty->SayWaiting("fadec_sim", static_cast<int>(port));
    if (!pty->WaitOpened(g_stop)) return 0;
    printf("fadec_sim: kind %ld (%s) at %ld baud, %.1f RPM\n", kind, kind == 9 ? "SBC-100" : "SBC-250", baud, v.rpm);
    fflush(stdout);

    // Bytes go out on a schedule of 10 bit times each from the start.
    const auto start = std::chrono::steady_clock::now();
    long long sent = 0;
    auto send = [&](const uint8_t* data, size_t n) {
        if (!WriteAll(pty->master(), data, n, 60000)) return false;
        sent += static_cast<long long>(n);
        const auto due = start + std::chrono::microseconds(sent * 10LL * 1000000LL / baud);
        std::this_thread::sleep_until(due);
        return true;
    };
    // Noise: never a sync pattern (no byte at or above 0xFC).
    uint32_t seed = 12345;
    for (long g = 0; g < garbage && !g_stop; ++g) {
        seed = seed * 1103515245u + 12345u;
        const uint8_t b = static_cast<uint8_t>((seed >> 16) % 0xF0);
        if (!send(&b, 1)) break;
    }
    uint8_t frame[fadecframe::kFrameSize];
    fadecframe::Build(static_cast<int>(kind), v, frame);
    uint8_t bad[fadecframe::kFrameSize];
    std::memcpy(bad, frame, sizeof bad);
    bad[97] = static_cast<uint8_t>(bad[97] ^ 0x5A);
    long frames = 0;
    bool ok = true;
    while (!g_stop && ok && (count == 0 || frames < count)) {
        ++frames;
        const uint8_t* f = badEvery > 0 && frames % badEvery == 0 ? bad : frame;
        for (size_t at = 0; at < fadecframe::kFrameSize && ok; at += static_cast<size_t>(split)) {
            const size_t n = std::min(static_cast<size_t>(split), fadecframe::kFrameSize - at);
            ok = send(f + at, n);
        }
    }
    printf("fadec_sim: %ld frames sent\n", frames);
    fflush(stdout);
    // The hang-up at the end throws away what the program has not read yet.
    if (ok && count > 0) pty->WaitDrained(g_stop, 60);
    return ok ? 0 : 1;
}
