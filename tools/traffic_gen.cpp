// traffic_gen: a traffic receiver on a serial port's pty, with targets circling
// the own ship.
//
//   traffic_gen --root=DIR --port=N --mode=gdl90|tis|tcas [options]
//
// gdl90: an ADS-B receiver: heartbeat and own-ship report each second, then a
//        traffic report per target. It reads the display's own-ship message
//        251, prints each one ("251 lat ... lon ... alt ... utc ... speed ...
//        track ...") and circles the targets around that position (around
//        --lat/--lon until a 251 with a position arrives).
// tis:   a TIS transponder: one stuffed traffic message (0x8C) each second, the
//        targets by magnetic bearing and range from the own ship.
// tcas:  an ARINC 429 TCAS adapter: each second the words of every intruder
//        (labels 032 range, 232 altitude, 132 bearing), an own-aircraft word
//        (301) and the end of the cycle (367), one hex line each.
// Options:
//   --targets=N        targets (default 4, at most 32)
//   --classes=LIST     per target, comma-separated: ta (advisory), ra (the
//                      second advisory class, TCAS only), prox, other; the
//                      default cycles ta, prox, other, other. A class places
//                      the target: ta 2 NM and 300 ft above, prox 4.5 NM and
//                      800 ft below, other from 7 NM and 2000 ft above.
//   --trends=LIST      per target: up, down, level (default up, down, level)
//   --callsigns=LIST   per target (gdl90; default N825V, DAL123, UAL9, N12AB);
//                      "none" sends blank call signs
//   --bad=K            every K-th frame or line goes out spoiled (bad CRC or
//                      checksum, or a lower-case line)
//   --lat=D --lon=D    the own position until the display sends one
//   --speed=DEG        degrees per second of the circling (default 2)
//   --seconds=S        end after S seconds (default: run until SIGINT/SIGTERM)
//   --uplinks=FILE     gdl90: also FIS-B uplinks, 10 a second, from the "+"
//                      lines of a dump978 capture (432 payload bytes in hex
//                      up to the ';'; the file may be gzip-compressed), each
//                      as uplink message 7 with an invalid time of reception,
//                      the file repeated from its start at its end
#include <poll.h>
#include <zlib.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/gdl90_wire.h"
#include "tools/pty_link.h"
#include "tools/tcas_wire.h"
#include "tools/tis_wire.h"

namespace {
volatile sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

enum class Cls { Ta, Ra, Prox, Other };
enum class Trend { Up, Down, Level };

struct Target {
    Cls cls;
    Trend trend;
    std::string callsign;
    double rangeNm;
    int relAlt;  // ft
    double phase;  // degrees
};

struct Options {
    std::string root, mode = "gdl90";
    int port = -1;
    int targets = 4;
    std::vector<std::string> classes, trends, callsigns;
    long bad = 0;
    double lat = 44.4, lon = -71.4;
    double speed = 2.0;
    double seconds = 0;
    std::string uplinks;
};

constexpr int kUplinksPerSecond = 10;

// The uplink payloads of a dump978 capture: "+" lines of hex up to ';'.
std::vector<std::vector<uint8_t>> ReadUplinks(const std::string& path) {
    std::vector<std::vector<uint8_t>> out;
    gzFile f = gzopen(path.c_str(), "rb");
    if (f == nullptr) return out;
    char line[4096];
    while (gzgets(f, line, sizeof line) != nullptr) {
        if (line[0] != '+') continue;
        std::vector<uint8_t> payload;
        for (const char* p = line + 1; p[0] != '\0' && p[1] != '\0' && p[0] != ';'; p += 2) {
            const char hex[3] = {p[0], p[1], 0};
            char* end = nullptr;
            const long v = strtol(hex, &end, 16);
            if (end != hex + 2) break;
            payload.push_back(static_cast<uint8_t>(v));
        }
        if (payload.size() == gdl90wire::kUplinkPayload) out.push_back(payload);
    }
    gzclose(f);
    return out;
}

std::vector<std::string> Split(const std::string& s) {
    std::vector<std::string> out;
    std::stringstream in(s);
    std::string item;
    while (std::getline(in, item, ',')) out.push_back(item);
    return out;
}

int Usage() {
    fprintf(stderr,
            "usage: traffic_gen --root=DIR --port=N [--mode=gdl90|tis|tcas] [--targets=N] [--classes=LIST]\n"
            "       [--trends=LIST] [--callsigns=LIST|none] [--bad=K] [--lat=D --lon=D] [--speed=DEG] [--seconds=S]\n"
            "       [--uplinks=FILE]\n");
    return 2;
}

std::vector<Target> MakeTargets(const Options& o) {
    static const char* const kCycle[] = {"ta", "prox", "other", "other"};
    static const char* const kTrends[] = {"up", "down", "level"};
    static const char* const kCallsigns[] = {"N825V", "DAL123", "UAL9", "N12AB"};
    std::vector<Target> t;
    int others = 0;
    for (int i = 0; i < o.targets; ++i) {
        const std::string c = i < static_cast<int>(o.classes.size()) ? o.classes[i] : kCycle[i % 4];
        const std::string tr = i < static_cast<int>(o.trends.size()) ? o.trends[i] : kTrends[i % 3];
        Target x{};
        x.cls = c == "ta" ? Cls::Ta : c == "ra" ? Cls::Ra : c == "prox" ? Cls::Prox : Cls::Other;
        x.trend = tr == "up" ? Trend::Up : tr == "down" ? Trend::Down : Trend::Level;
        if (o.callsigns.size() == 1 && o.callsigns[0] == "none") x.callsign = "";
        else x.callsign = i < static_cast<int>(o.callsigns.size()) ? o.callsigns[i] : kCallsigns[i % 4];
        switch (x.cls) {
            case Cls::Ta: x.rangeNm = 2.0, x.relAlt = 300; break;
            case Cls::Ra: x.rangeNm = 1.5, x.relAlt = -200; break;
            case Cls::Prox: x.rangeNm = 4.5, x.relAlt = -800; break;
            case Cls::Other: x.rangeNm = 7.0 + 1.5 * others++, x.relAlt = 2000; break;
        }
        x.phase = 360.0 * i / std::max(1, o.targets) + 20.0;
        t.push_back(x);
    }
    return t;
}

// Destination on the sphere: from (lat, lon) degrees, bearing degrees, range NM.
void Destination(double lat, double lon, double bearing, double nm, double* outLat, double* outLon) {
    const double d = nm / 3437.746770784939, b = bearing * M_PI / 180.0;
    const double la = lat * M_PI / 180.0, lo = lon * M_PI / 180.0;
    const double la2 = std::asin(std::sin(la) * std::cos(d) + std::cos(la) * std::sin(d) * std::cos(b));
    const double lo2 = lo + std::atan2(std::sin(b) * std::sin(d) * std::cos(la), std::cos(d) - std::sin(la) * std::sin(la2));
    *outLat = la2 * 180.0 / M_PI;
    *outLon = lo2 * 180.0 / M_PI;
}

class Writer {
public:
    Writer(int fd, long bad) : fd_(fd), bad_(bad) {}
    // True when this one is to go out spoiled.
    bool Spoil() { return bad_ > 0 && ++n_ % bad_ == 0; }
    bool Send(const std::string& bytes) { return WriteAll(fd_, bytes.data(), bytes.size(), 5000); }

private:
    int fd_;
    long bad_;
    long n_ = 0;
};

std::string Gdl90Frame(uint8_t id, const uint8_t* payload, size_t size, bool spoil) {
    const std::vector<uint8_t> f = gdl90wire::Frame(id, payload, size, spoil);
    return std::string(f.begin(), f.end());
}
std::string Gdl90Frame(uint8_t id, const std::vector<uint8_t>& payload, bool spoil) {
    return Gdl90Frame(id, payload.data(), payload.size(), spoil);
}

// A traffic (20) or own-ship (10) report: 120 kt, NIC 10, NACp 9, airborne.
std::string ReportFrame(uint8_t id, uint32_t address, double lat, double lon, int altFt, double trackDeg, int vvFpm,
                        const std::string& callsign, bool spoil) {
    gdl90wire::Report r;
    r.address = address;
    r.lat = lat;
    r.lon = lon;
    r.altitudeFt = altFt;
    r.hvelKt = 120;
    r.vvelFpm = vvFpm;
    r.trackDeg = trackDeg;
    r.callsign = callsign;
    const std::array<uint8_t, gdl90wire::kReportSize> p = gdl90wire::ReportPayload(r);
    return Gdl90Frame(id, p.data(), p.size(), spoil);
}

// Reads what the display sent, prints every message 251 and takes its position.
void ReadDisplay(int fd, gdl90wire::Scanner& scanner, double* lat, double* lon, double* alt) {
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) return;
        uint8_t chunk[512];
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0) return;
        scanner.Feed(chunk, static_cast<size_t>(n));
        gdl90wire::Message m;
        while (scanner.Next(&m)) {
            gdl90wire::DisplayOwnship msg;
            if (m.id != gdl90wire::kDisplayOwnshipId ||
                !gdl90wire::ReadDisplayOwnship(m.payload.data(), m.payload.size(), &msg))
                continue;
            printf("251 lat %.6f lon %.6f alt %.0f utc %.2f speed %.2f track %.1f\n", msg.lat, msg.lon, msg.altitudeFt,
                   static_cast<double>(msg.utcSeconds), msg.speedMs, msg.trackDeg);
            fflush(stdout);
            if (msg.lat != 0.0 || msg.lon != 0.0) {
                *lat = msg.lat;
                *lon = msg.lon;
                *alt = msg.altitudeFt;
            }
        }
    }
}

int TrendFpm(Trend t) { return t == Trend::Up ? 640 : t == Trend::Down ? -640 : 0; }

void SendGdl90(Writer& w, const std::vector<Target>& targets, double lat, double lon, double alt, double t) {
    std::string out;
    out += Gdl90Frame(gdl90wire::kHeartbeatId, {0x81, 0x41, 0, 0, 0, 0}, w.Spoil());
    out += ReportFrame(gdl90wire::kOwnshipId, 0xC0FFEE, lat, lon, static_cast<int>(alt), 0.0, 0, "OWNSHIP", w.Spoil());
    for (size_t i = 0; i < targets.size(); ++i) {
        const Target& x = targets[i];
        const double bearing = x.phase + t;
        double tl = 0, to = 0;
        Destination(lat, lon, bearing, x.rangeNm, &tl, &to);
        out += ReportFrame(gdl90wire::kTrafficId, 0xA00000 + static_cast<uint32_t>(i), tl, to,
                           static_cast<int>(alt) + x.relAlt, bearing + 90.0, TrendFpm(x.trend), x.callsign, w.Spoil());
    }
    w.Send(out);
}

void SendTis(Writer& w, const std::vector<Target>& targets, double t) {
    const size_t n = std::min<size_t>(targets.size(), 20);
    std::vector<uint8_t> data = {2, 0, static_cast<uint8_t>(n), 0, 0, 0, 0, 0};
    for (size_t i = 0; i < n; ++i) {
        const Target& x = targets[i];
        const int bearing = static_cast<int>(std::lround(std::fmod(x.phase + t, 360.0)));
        const int trackCode = static_cast<int>(std::lround(std::fmod(x.phase + t + 90.0, 360.0) / 45.0)) % 8;
        const int16_t rel = static_cast<int16_t>(x.relAlt / 100);
        data.insert(data.end(), {static_cast<uint8_t>(x.cls == Cls::Ta || x.cls == Cls::Ra ? 1 : 0),
                                 static_cast<uint8_t>(x.trend == Trend::Up ? 1 : x.trend == Trend::Down ? 2 : 0),
                                 static_cast<uint8_t>(trackCode), static_cast<uint8_t>(std::lround(x.rangeNm * 8)),
                                 static_cast<uint8_t>(bearing), static_cast<uint8_t>(bearing >> 8),
                                 static_cast<uint8_t>(rel), static_cast<uint8_t>(static_cast<uint16_t>(rel) >> 8)});
    }
    const std::vector<uint8_t> frame = tiswire::Frame(tiswire::kTrafficId, data, w.Spoil());
    w.Send(std::string(frame.begin(), frame.end()));
}

std::string TcasLine(uint32_t w, bool spoil) { return tcaswire::Line(w, spoil); }

void SendTcas(Writer& w, const std::vector<Target>& targets, double t) {
    std::string out;
    for (size_t i = 0; i < targets.size() && i < 32; ++i) {
        const Target& x = targets[i];
        const uint32_t slot = static_cast<uint32_t>(i) << 10, ssm = 3u << 29;
        const uint32_t range = static_cast<uint32_t>(std::lround(x.rangeNm * 16)) & 0x7FF;
        const uint32_t trend = x.trend == Trend::Up ? 1 : x.trend == Trend::Down ? 2 : 0;
        const uint32_t alt = static_cast<uint32_t>(x.relAlt / 100) & 0xFF;
        const uint32_t threat = x.cls == Cls::Other ? 0 : x.cls == Cls::Ta ? 1 : x.cls == Cls::Ra ? 2 : 3;
        double rel = std::fmod(x.phase + t, 360.0);
        if (rel > 180.0) rel -= 360.0;  // relative to the heading, taken as north
        const uint32_t brg = static_cast<uint32_t>(std::lround(rel / 180.0 * 1023.0)) & 0x7FF;
        out += TcasLine(26u | slot | ssm | range << 18, w.Spoil());
        out += TcasLine(154u | slot | ssm | trend << 19 | alt << 21, w.Spoil());
        out += TcasLine(90u | slot | ssm | threat << 15 | brg << 18, w.Spoil());
    }
    out += TcasLine(193u | 3u << 29, false);
    out += TcasLine(247u | 3u << 24 | 3u << 29, false);
    w.Send(out);
}
}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char* key) { return a.substr(std::strlen(key)); };
        if (a.rfind("--root=", 0) == 0) o.root = value("--root=");
        else if (a.rfind("--port=", 0) == 0) o.port = atoi(value("--port=").c_str());
        else if (a.rfind("--mode=", 0) == 0) o.mode = value("--mode=");
        else if (a.rfind("--targets=", 0) == 0) o.targets = atoi(value("--targets=").c_str());
        else if (a.rfind("--classes=", 0) == 0) o.classes = Split(value("--classes="));
        else if (a.rfind("--trends=", 0) == 0) o.trends = Split(value("--trends="));
        else if (a.rfind("--callsigns=", 0) == 0) o.callsigns = Split(value("--callsigns="));
        else if (a.rfind("--bad=", 0) == 0) o.bad = atol(value("--bad=").c_str());
        else if (a.rfind("--lat=", 0) == 0) o.lat = atof(value("--lat=").c_str());
        else if (a.rfind("--lon=", 0) == 0) o.lon = atof(value("--lon=").c_str());
        else if (a.rfind("--speed=", 0) == 0) o.speed = atof(value("--speed=").c_str());
        else if (a.rfind("--seconds=", 0) == 0) o.seconds = atof(value("--seconds=").c_str());
        else if (a.rfind("--uplinks=", 0) == 0) o.uplinks = value("--uplinks=");
        else return Usage();
    }
    if (o.root.empty() || o.port < 0 || o.port > 4 || o.targets < 0 || o.targets > 32 ||
        (o.mode != "gdl90" && o.mode != "tis" && o.mode != "tcas"))
        return Usage();
    signal(SIGINT, OnSignal);
    signal(SIGTERM, OnSignal);
    signal(SIGPIPE, SIG_IGN);
    std::vector<std::vector<uint8_t>> uplinks;
    if (!o.uplinks.empty()) {
        if (o.mode != "gdl90") return Usage();
        uplinks = ReadUplinks(o.uplinks);
        if (uplinks.empty()) {
            fprintf(stderr, "traffic_gen: no uplinks in %s\n", o.uplinks.c_str());
            return 1;
        }
    }
    size_t nextUplink = 0;
    std::unique_ptr<PtyLink> pty = PtyLink::AtPort(o.root, o.port, "traffic_gen");
    if (!pty) return 1;
    pty->SayWaiting("traffic_gen", o.port);
    if (!pty->WaitOpened(g_stop)) return 0;
    printf("traffic_gen: %s, %d targets, %zu uplinks\n", o.mode.c_str(), o.targets, uplinks.size());
    fflush(stdout);
    const std::vector<Target> targets = MakeTargets(o);
    Writer w(pty->master(), o.bad);
    gdl90wire::Scanner fromDisplay;
    double lat = o.lat, lon = o.lon, alt = 4500.0;
    const auto start = std::chrono::steady_clock::now();
    auto next = start;
    while (!g_stop) {
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (o.seconds > 0 && elapsed >= o.seconds) break;
        if (std::chrono::steady_clock::now() >= next) {
            const double t = elapsed * o.speed;
            if (o.mode == "gdl90") SendGdl90(w, targets, lat, lon, alt, t);
            else if (o.mode == "tis") SendTis(w, targets, t);
            else SendTcas(w, targets, t);
            if (!uplinks.empty()) {
                std::string out;
                for (int k = 0; k < kUplinksPerSecond; ++k) {
                    std::vector<uint8_t> message = {0xFF, 0xFF, 0xFF};  // time of reception not valid
                    const std::vector<uint8_t>& payload = uplinks[nextUplink++ % uplinks.size()];
                    message.insert(message.end(), payload.begin(), payload.end());
                    out += Gdl90Frame(gdl90wire::kUplinkId, message, w.Spoil());
                }
                w.Send(out);
            }
            next += std::chrono::seconds(1);
        }
        if (o.mode == "gdl90") ReadDisplay(pty->master(), fromDisplay, &lat, &lon, &alt);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}
