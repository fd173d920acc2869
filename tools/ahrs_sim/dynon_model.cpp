/*
 * Turns simulated flight data into a stream of fixed-width text lines with checksums. MakeDynon
 * reads the options into a DynonOptions, and the Dynon built from it keeps them unchanged. The
 * first Step sets the time origin; it and later ones work out which lines have fallen due, have
 * Line() format each for its own due time, spoil some on request and queue them in the base class.
 * Line() depends on nothing but the options and the time passed in, so it can be called apart from
 * the stream.
 */
#include "tools/ahrs_sim/dynon_model.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace ahrssim {
namespace {

constexpr double kDeg = M_PI / 180.0;
// Counted with the preceding LF as column 0, so in a string without that LF the checksum starts at
// index 48.
constexpr size_t kSumColumn = 49;
constexpr size_t kShortLine = 40;
constexpr int kNoiseBytes = 12;

bool ParseDouble(const std::string& s, double* v) {
    if (s.empty() || s.size() > 64) return false;
    char* end = nullptr;
    // strtod reports overflow through errno alone, so it must be cleared first or an earlier error
    // would reject a good number.
    errno = 0;
    *v = strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && errno == 0 && std::isfinite(*v);
}

bool ParseCount(const std::string& s, int* v) {
    // Seven digits at most keeps the value well inside an int.
    if (s.empty() || s.size() > 7) return false;
    char* end = nullptr;
    const long n = strtol(s.c_str(), &end, 10);
    if (end != s.c_str() + s.size() || n <= 0) return false;
    *v = static_cast<int>(n);
    return true;
}

int Clamp(double v, int limit) {
    // The negated comparisons also catch NaN, which gives +limit. Limiting before lround matters
    // for a bank near 90 degrees, where the load factor is huge; a wider number would also shift
    // every later column.
    if (!(v < limit)) return limit;
    if (!(v > -limit)) return -limit;
    return static_cast<int>(lround(v));
}

bool Every(int n, int line) { return n > 0 && line % n == 0; }

}  // namespace

const char* const kDynonUsage =
    "  --roll=DEG --pitch=DEG --heading=DEG   attitude (default 0)\n"
    "  --turn=DEG_S             the heading moves DEG_S degrees a second (right positive)\n"
    "  --airspeed=KT --altitude=FT            the air-data columns (default 0)\n"
    "  --rate=HZ                lines a second (default 64)\n"
    "  --status=HHH             the three status digits (default 000; 040 is BIT10)\n"
    "  --silent-after=S         nothing sent from S seconds after the start on\n"
    "  --bad-checksums[=N]      every Nth line has a wrong checksum (default 1: all)\n"
    "  --short-lines[=N]        every Nth line is cut after 40 characters\n"
    "  --noise[=N]              every Nth line follows 12 bytes of noise\n";

bool ParseDynonOption(const std::string& arg, DynonOptions* o, std::string* error) {
    const size_t eq = arg.find('=');
    const std::string key = arg.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : arg.substr(eq + 1);
    const bool hasValue = eq != std::string::npos;
    double d = 0;
    bool ok = true;
    if (key == "--roll" || key == "--pitch" || key == "--heading" || key == "--turn" || key == "--airspeed" ||
        key == "--altitude" || key == "--rate" || key == "--silent-after") {
        ok = hasValue && ParseDouble(value, &d);
        if (!ok) {
        } else if (key == "--roll") {
            // The comma stores the value even when the range check fails. That does no harm in
            // MakeDynon, which drops the whole option set on a false return.
            ok = fabs(d) <= 180, o->roll = d;
        } else if (key == "--pitch") {
            ok = fabs(d) <= 90, o->pitch = d;
        } else if (key == "--heading") {
            o->heading = d;
        } else if (key == "--turn") {
            o->turnRate = d;
        } else if (key == "--airspeed") {
            ok = d >= 0, o->airspeedKt = d;
        } else if (key == "--altitude") {
            o->altitudeFt = d;
        } else if (key == "--rate") {
            ok = d > 0 && d <= 200, o->rateHz = d;
        } else {
            ok = d >= 0, o->silentAfterS = d;
        }
    } else if (key == "--status") {
        char* end = nullptr;
        const long v = strtol(value.c_str(), &end, 16);
        // Requiring three characters, all consumed, rejects "40" and "0400"; v >= 0 rejects "-40",
        // which strtol would take.
        ok = value.size() == 3 && end == value.c_str() + 3 && v >= 0;
        if (ok) o->status = static_cast<int>(v);
    } else if (key == "--bad-checksums" || key == "--short-lines" || key == "--noise") {
        // Without "=N" the count stays 1, which spoils every line.
        int n = 1;
        ok = !hasValue || ParseCount(value, &n);
        (key == "--bad-checksums" ? o->badChecksumEvery : key == "--short-lines" ? o->shortEvery : o->noiseEvery) = n;
    } else {
        *error = "not a dynon option: " + arg;
        return false;
    }
    if (!ok) *error = "bad value: " + arg;
    return ok;
}

uint8_t DynonLineSum(std::string_view line) {
    unsigned sum = '\n';
    // Stops after index 47, so the result is the same whether or not the line already carries its
    // checksum. Step relies on this when it spoils a finished line.
    for (size_t i = 0; i + 1 < kSumColumn && i < line.size(); ++i) sum += static_cast<uint8_t>(line[i]);
    return static_cast<uint8_t>(sum);
}

std::unique_ptr<AhrsModel> MakeDynon(const std::vector<std::string>& options, std::string* error) {
    DynonOptions o;
    for (const std::string& a : options)
        if (!ParseDynonOption(a, &o, error)) return nullptr;
    return std::make_unique<Dynon>(o);
}

Dynon::Dynon(const DynonOptions& options) : opt_(options) {}

std::string Dynon::Line(int64_t ms) const {
    const double t = static_cast<double>(ms) / 1000.0;
    double heading = fmod(opt_.heading + opt_.turnRate * t, 360.0);
    // fmod keeps the sign of its argument: a turn of -3 degrees a second from heading 0 gives -30
    // after 10 s, which becomes 330.
    if (heading < 0) heading += 360.0;
    int hdg = static_cast<int>(lround(heading));
    // Rounding can reach 360, as 359.6 does, and the column must then read 000.
    if (hdg >= 360) hdg -= 360;
    const double load = 1.0 / cos(opt_.roll * kDeg);
    // Example: 3725400 ms is 37254 tenths, giving hours 1, minutes 2, seconds 5 and tenth 4,
    // printed as 0102054.
    const int64_t tenths = ms / 100;
    const int hh = static_cast<int>(tenths / 36000 % 100), mm = static_cast<int>(tenths / 600 % 60);
    const int ss = static_cast<int>(tenths / 10 % 60), ff = static_cast<int>(tenths % 10);
    char text[80];
    snprintf(text, sizeof text, "%02d%02d%02d%d%+04d%+05d%03d%04d%+05d%+04d%+03d%+03d00%03X00000", hh, mm, ss, ff,
             Clamp(opt_.pitch * 10, 999), Clamp(opt_.roll * 10, 1800), hdg, Clamp(opt_.airspeedKt * 10, 9999),
             Clamp(opt_.altitudeFt, 9999), Clamp(opt_.turnRate * 10, 999), 0, Clamp(load * 10, 99),
             static_cast<unsigned>(opt_.status & 0xFFF));
    std::string line(text);
    char sum[8];
    snprintf(sum, sizeof sum, "%02X0\r\n", DynonLineSum(line));
    return line + sum;
}

void Dynon::Step(int64_t nowMs) {
    if (!started_) {
        started_ = true;
        origin_ = nowMs;
        Log("dynon: %g lines a second, status digits %03X", opt_.rateHz, static_cast<unsigned>(opt_.status & 0xFFF));
    }
    // A clock that steps back leaves the unit's time where it was.
    if (nowMs - origin_ > now_) now_ = nowMs - origin_;
    if (opt_.silentAfterS >= 0 && static_cast<double>(now_) >= opt_.silentAfterS * 1000.0) {
        if (!silentLogged_) Log("silent from now on");
        silentLogged_ = true;
        return;
    }
    const double now = static_cast<double>(now_);
    // After a gap of more than a second the backlog is dropped and the stream resumes at the
    // present time; shorter gaps are caught up line by line.
    if (now - nextOutput_ > 1000) nextOutput_ = now;
    while (nextOutput_ <= now) {
        const int64_t at = static_cast<int64_t>(nextOutput_);
        // Kept as a double because the period is seldom whole: 64 lines a second is 15.625 ms, and
        // rounding would make the rate drift.
        nextOutput_ += 1000.0 / opt_.rateHz;
        const int n = ++sent_;
        std::string line = Line(at);
        if (Every(opt_.noiseEvery, n)) {
            std::string noise;
            for (int i = 0; i < kNoiseBytes; ++i) {
                // The seed starts from a fixed value, so a run with the same options and steps
                // produces the same noise.
                noiseSeed_ = noiseSeed_ * 1103515245u + 12345u;
                char c = static_cast<char>((noiseSeed_ >> 16) & 0xFF);
                // A stray LF would restart the display's column count, so line ends are replaced;
                // one CR is then put in the middle on purpose.
                if (c == '\n' || c == '\r') c = '#';
                noise += c;
            }
            noise[kNoiseBytes / 2] = '\r';
            Queue(noise);
            Log("line %d: %d bytes of noise before it", n, kNoiseBytes);
        }
        // Cutting wins over a bad checksum when both fall on the same line, since a cut line has
        // no checksum column left.
        if (Every(opt_.shortEvery, n)) {
            line = line.substr(0, kShortLine) + "\r\n";
            Log("line %d: cut after %zu characters", n, kShortLine);
        } else if (Every(opt_.badChecksumEvery, n)) {
            char sum[4];
            // One above the true sum, wrapping from FF to 00, so it never matches by chance.
            snprintf(sum, sizeof sum, "%02X", (DynonLineSum(line) + 1) & 0xFF);
            line.replace(kSumColumn - 1, 2, sum);
            Log("line %d: bad checksum %s", n, sum);
        }
        Queue(line);
    }
}

void Dynon::Feed(std::string_view bytes) {
    if (!bytes.empty()) Log("received %zu bytes; the unit takes no input", bytes.size());
}

}  // namespace ahrssim
