/*
 * Builds the bytes that three navigation devices send while flying one leg, and parses what the
 * display sends back. In each model Output() asks Due() which messages fall at t, builds them from
 * StateAt(t), passes them through Emit(), where a scripted fault may spoil one, and returns them
 * through Sent(). Input() gathers chunks in rx_, cuts whole messages from it, reports them as
 * lines and keeps an unfinished one for the next call. The message builders are const and take any
 * t, but Output() moves timers and the message counter, so its t must go forward.
 */
#include "tools/nav_emu_model.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace navemu {

using leg::Wrap180;
using leg::Wrap360;

namespace {

constexpr char kStx = 0x02, kEtx = 0x03;

// The attribute lets the compiler check the arguments against the format; it needs a declaration
// of its own because GCC refuses it on a definition.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* fmt, ...) {
    // Longer results are cut to 255 characters by vsnprintf.
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

long Clamp(long v, long lo, long hi) { return std::min(hi, std::max(lo, v)); }

// Printable characters as they are, the others as \xNN.
std::string Readable(const std::string& s) {
    std::string out;
    // The unsigned char matters for bytes from 0x80 up: as a negative char, 0x85 would reach %02X
    // as FFFFFF85.
    for (unsigned char c : s) out += (c >= 0x20 && c < 0x7F) ? std::string(1, static_cast<char>(c)) : Format("\\x%02X", c);
    return out;
}

// Tenths of a degree, 0..3599.
long Tenths(double degrees) { return Clamp(std::lround(Wrap360(degrees) * 10.0), 0, 3600) % 3600; }

// Degrees, hundredths of a minute (rounded), for the A and B items.
void DegHundredths(double angle, int* deg, long* hund) {
    // The sign is dropped here, so callers take the hemisphere letter from the angle itself.
    const double a = std::fabs(angle);
    *deg = static_cast<int>(a);
    *hund = std::lround((a - *deg) * 6000.0);
    // Rounding can reach a whole degree, which has to be carried: 12.99999 gives 12 and 6000, sent
    // as 13 and 0.
    if (*hund >= 6000) {
        *hund = 0;
        ++*deg;
    }
}

// The two's-complement field of n bits below the sign bit 31.
long BnrValue(uint32_t w, int n) {
    // Reverses BnrWord for the same number of bits. With n = 12 and a word holding -2048, bits
    // 19..30 read 2048 and the sign bit takes off 4096, giving -2048 again.
    long v = static_cast<long>((w >> (31 - n)) & ((1u << n) - 1));
    if (w & 0x80000000u) v -= 1L << n;
    return v;
}

// Ssm(3) is 0x600, the two status bits that ArincDevice::Input tests before it decodes a word.
constexpr uint32_t Ssm(int ssm) { return static_cast<uint32_t>(ssm & 3) << 9; }
constexpr uint32_t Label(int label) { return static_cast<uint32_t>(label) & 0xFF; }

// The navigator's equipment identifier (label 371).
// Label 371: the manufacturer (bits 21..26, 24 Garmin) and the equipment type
// (bits 13..20: 17 VOR receiver, 11 GPS).
constexpr uint32_t kEquipVor = 17, kEquipGps = 11;
uint32_t EquipmentWord(uint32_t type) { return (24u << 21) | (type << 13) | Ssm(3) | Label(0371); }

}  // namespace

// Each part is truncated, so no carry can arise, unlike in DegHundredths: 12.5078125 gives 12, 30
// and 46 (30.46875 minutes), where DegHundredths rounds to 3047. The sign is lost and callers
// encode it separately.
Dmh SplitDegrees(double angle) {
    const double a = std::fabs(angle);
    Dmh d{};
    d.deg = static_cast<int>(a);
    const double m = (a - d.deg) * 60.0;
    d.min = static_cast<int>(m);
    d.hund = static_cast<int>((m - d.min) * 100.0);
    return d;
}

// A t before zero counts as zero, and a later one wraps: on a 600-second leg t = 1250 is second
// 50. A leg of one second or less stays at its start, which also keeps a zero duration out of
// fmod.
leg::LegState Device::StateAt(double t) const {
    const double duration = opt_.leg.Duration();
    const double tt = duration > 1 ? std::fmod(std::max(0.0, t), duration) : 0.0;
    return leg::StateAt(opt_.leg, tt);
}

bool Device::Due(double t, double period, double* next) {
    // The next event is counted from the last due time, not from t, so irregular polling doesn't
    // make the rate drift: with period 1, a call at 0.3 sets next to 1.0.
    if (t < *next) return false;
    *next += period;
    // After a long gap the missed events are skipped instead of sent in a burst: next = 2 at t =
    // 5.2 becomes 6.2.
    if (*next <= t) *next = t + period;
    return true;
}

void Device::Emit(std::string* out, const std::string& message) {
    // One counter covers all message types of the device and is raised before the test, so
    // faultEvery = 3 spoils the 3rd, 6th and 9th message whatever they are.
    ++messages_;
    const bool spoil = opt_.fault != Options::Fault::kNone && opt_.faultEvery > 0 && messages_ % opt_.faultEvery == 0;
    *out += spoil ? Spoil(message, opt_.fault) : message;
}

std::string Device::Sent(double t, const std::string& out) const {
    // The end of the silence is exclusive, and the default of -1 for both ends gives an empty
    // interval. Timers and the message counter have already moved on by now, so messages inside
    // the silence are lost, not delayed.
    return (t >= opt_.silenceFrom && t < opt_.silenceTo) ? std::string() : out;
}

// ---------------------------------------------------------------------------
// Aviation format

std::string AvtnDevice::Block(double t) const {
    const leg::LegState s = StateAt(t);
    // Variation is positive to the west, so adding it turns a true angle into a magnetic one: 90
    // true with 10 west is 100.
    const double var = opt_.leg.var;
    std::string b(1, kStx);
    auto item = [&b](const std::string& text) { b += text + '\r'; };
    item(Format("z%05ld", Clamp(std::lround(opt_.leg.alt), 0, 99999)));
    int deg = 0;
    long hund = 0;
    DegHundredths(s.here.lat, &deg, &hund);
    item(Format("A%c %02d %04ld", s.here.lat < 0 ? 'S' : 'N', deg, hund));
    DegHundredths(s.here.lon, &deg, &hund);
    item(Format("B%c %03d %04ld", s.here.lon < 0 ? 'W' : 'E', deg, hund));
    // The modulo turns a track that rounds up to 360 into 000.
    item(Format("C%03ld", std::lround(Wrap360(s.track + var)) % 360));
    item(Format("D%03ld", Clamp(std::lround(opt_.leg.speed), 0, 999)));
    item(Format("E%05ld", Clamp(std::lround(s.range * 10), 0, 99999)));
    // Hundredths with the side as a letter: an xte of 1.25 is sent as GR0125, and zero falls under
    // L.
    item(Format("G%c%04ld", s.xte > 0 ? 'R' : 'L', Clamp(std::lround(std::fabs(s.xte) * 100), 0, 9999)));
    item(Format("I%04ld", Tenths(s.course + var)));
    // The format both pads and cuts the identifier, so the item keeps its width of five
    // characters.
    item(Format("K%-5.5s", opt_.toId.c_str()));
    item(Format("L%04ld", Tenths(s.toWpt + var)));
    item(Format("Q%c%03ld", var < 0 ? 'E' : 'W', Clamp(std::lround(std::fabs(var) * 10), 0, 999)));
    item("S-----");
    item("T---------");
    item(Format("l%06ld", Clamp(std::lround(s.range * 10), 0, 999999)));
    // The route: the origin and the active waypoint, their positions in binary.
    const leg::Pos points[2] = {opt_.leg.from, opt_.leg.to};
    const std::string ids[2] = {opt_.fromId, opt_.toId};
    // The variation in sixteenths of a degree, sent below as a 16-bit two's-complement number,
    // high byte first: 5 gives 80 (0x0050), -3.5 gives -56 (0xFFC8).
    const long v = std::lround(var * 10 * 1.6);
    for (int n = 1; n <= 2; ++n) {
        const leg::Pos p = points[n - 1];
        std::string w = Format("w%02d", n);
        // The low bits hold the sequence number and 0x20 marks the active waypoint, so the
        // destination's byte is 0x22. Input() reads the same layout back.
        w += static_cast<char>(n | (n == 2 ? 0x20 : 0));
        w += Format("%-5.5s", ids[n - 1].c_str());
        const Dmh la = SplitDegrees(p.lat), lo = SplitDegrees(p.lon);
        // Latitude degrees fit in seven bits, which leaves bit 7 for south. Longitude degrees need
        // all eight, so west gets a byte of its own before them.
        w += static_cast<char>((p.lat < 0 ? 0x80 : 0) | (la.deg & 0x7F));
        w += static_cast<char>(la.min & 0x3F);
        w += static_cast<char>(la.hund & 0x7F);
        w += static_cast<char>(p.lon < 0 ? 0x80 : 0);
        w += static_cast<char>(lo.deg & 0xFF);
        w += static_cast<char>(lo.min & 0x3F);
        w += static_cast<char>(lo.hund & 0x7F);
        w += static_cast<char>((v >> 8) & 0xFF);
        w += static_cast<char>(v & 0xFF);
        item(w);
    }
    b += kEtx;
    return b;
}

std::string AvtnDevice::Output(double t) {
    std::string out;
    if (Due(t, 1.0, &next_)) Emit(&out, Block(t));
    return Sent(t, out);
}

std::string AvtnDevice::Spoil(const std::string& m, Options::Fault fault) const {
    std::string s = m;
    // Cut, but still ending as a block ends (CR ETX), so that it is framed.
    if (fault == Options::Fault::kLength) return s.substr(0, 115) + '\r' + kEtx;
    // The first CR ends the altitude item. With a space in its place that item runs into the next
    // one, as in "z03500 AN 47 3047", while the rest of the block is unchanged.
    const size_t cr = s.find('\r');
    if (cr != std::string::npos) s[cr] = ' ';
    return s;
}

// The display's blocks: STX, items ended by CR LF, ETX. A route item carries
// nine binary bytes (which may look like CR, LF or ETX), so items are cut by
// their form, not by searching.
void AvtnDevice::Input(const char* data, size_t n, std::vector<std::string>* lines) {
    rx_.append(data, n);
    for (;;) {
        const size_t stx = rx_.find(kStx);
        if (stx == std::string::npos) {
            rx_.clear();
            return;
        }
        // Whatever precedes the STX is dropped. An unfinished block stays in rx_ and is parsed
        // again from its STX on the next call, which is why the items are collected in a local
        // list.
        rx_.erase(0, stx);
        std::vector<std::string> items;
        size_t p = 1;
        bool complete = false;
        while (p < rx_.size()) {
            // An ETX counts as the end only where an item could begin; inside a route item the
            // same byte value is data and is stepped over.
            if (rx_[p] == kEtx) {
                complete = true;
                ++p;
                break;
            }
            // A route item without data is just "wNN" and CR LF. It has to be tested before the
            // full form, whose fixed length would swallow the items after it.
            if (rx_[p] == 'w' && p + 4 < rx_.size() && rx_.compare(p + 3, 2, "\r\n") == 0) {
                items.push_back(rx_.substr(p, 3) + "  (no route)");
                p += 5;
                continue;
            }
            if (rx_[p] == 'w') {
                // A full route item takes 20 bytes: 18 of content, then CR LF. With fewer at hand
                // the parse stops and waits for more.
                if (p + 19 >= rx_.size()) break;
                const std::string w = rx_.substr(p, 18);
                const auto u = [&w](int i) { return static_cast<unsigned char>(w[static_cast<size_t>(i)]); };
                // The masks remove the flag bits, and the signs are applied only once degrees and
                // minutes have been added up as a magnitude.
                double lat = (u(9) & 0x7F) + ((u(10) & 0x3F) + (u(11) & 0x7F) * 0.01) / 60.0;
                double lon = u(13) + ((u(14) & 0x3F) + (u(15) & 0x7F) * 0.01) / 60.0;
                if (u(9) & 0x80) lat = -lat;
                if (u(12) & 0x80) lon = -lon;
                // The cast to 16 bits restores the sign: 0xFFC8 reads as -56.
                const int var = static_cast<int16_t>((u(16) << 8) | u(17));
                items.push_back(Format("w%.2s seq %d%s%s id \"%.5s\" %.4f %.4f var %d", w.c_str() + 1, u(3) & 0x1F,
                                       (u(3) & 0x20) ? " active" : "", (u(3) & 0x40) ? " parity" : "", w.c_str() + 4,
                                       lat, lon, var));
                p += 20;  // and CR LF
                continue;
            }
            const size_t end = rx_.find("\r\n", p);
            const size_t etx = rx_.find(kEtx, p);
            // When the ETX comes before any CR LF, the text up to it is kept as a last,
            // unterminated item, and p is left on the ETX so that the next pass closes the block.
            if (end == std::string::npos || (etx != std::string::npos && etx < end)) {
                if (etx == std::string::npos) break;  // more to come
                items.push_back(Readable(rx_.substr(p, etx - p)));
                p = etx;
                continue;
            }
            items.push_back(Readable(rx_.substr(p, end - p)));
            p = end + 2;
        }
        if (!complete) {
            // Erasing the STX makes the outer loop search for a later one, so a block that never
            // ends can't hold up the input or let rx_ grow without limit.
            if (rx_.size() > 8192) rx_.erase(0, 1);  // no end in sight: look for the next block
            else return;
            continue;
        }
        // Only the finished block is removed, and the loop goes on, so one call can report several
        // blocks. lastItems_ changes only here and so describes the latest complete block.
        rx_.erase(0, p);
        ++blocks_;
        lastItems_ = items;
        lines->push_back(Format("avtn< block %d, %zu items", blocks_, items.size()));
        for (const std::string& i : items) lines->push_back("avtn<   " + i);
    }
}

// ---------------------------------------------------------------------------
// ARINC adapter

uint32_t BnrWord(int label, double value, double lsb, int bits, int ssm) {
    // The range is that of bits + 1 bits with the sign: for 12 bits -4096..4095, and values
    // outside it stick at the ends instead of wrapping.
    const long max = (1L << bits) - 1;
    const long v = Clamp(std::lround(value / lsb), -max - 1, max);
    const uint32_t field = static_cast<uint32_t>(v) & ((1u << (bits + 1)) - 1);
    // The shift puts the sign on bit 31. With bits up to 20 the field stays clear of the status in
    // bits 9 and 10. Example: AngleWord(0100, 90) has v = 2048, or 0x800, and gives 0x40000640.
    return (field << (31 - bits)) | Ssm(ssm) | Label(label);
}

uint32_t AngleWord(int label, double degrees, int ssm) {
    // Wrapping comes first because the field is signed: 270 becomes -90 and is sent as -2048,
    // whereas unwrapped it would be clamped near 180.
    return BnrWord(label, Wrap180(degrees), 180.0 / 4096.0, 12, ssm);
}

std::string ArincFrame(char type, int number, const std::vector<uint32_t>& words, const std::string& extra) {
    std::string data;
    for (uint32_t w : words)
        for (int shift = 24; shift >= 0; shift -= 8) data += static_cast<char>((w >> shift) & 0xFF);
    data += extra;
    // The sum covers the data bytes only, not the type, number or length before them.
    unsigned sum = 0;
    for (unsigned char c : data) sum += c;
    std::string f;
    f += kStx;
    f += '$';
    f += type;
    f += static_cast<char>('0' + number);
    // The length is a single byte, so the words and extra bytes together must not exceed 255.
    // Spoil() relies on this byte being at index 4 and on the sum being fourth from the end.
    f += static_cast<char>(data.size());
    f += data;
    f += static_cast<char>(sum & 0xFF);
    f += "\r\n";
    f += kEtx;
    return f;
}

ArincDevice::ArincDevice(const Options& o) : Device(o), utcStart_(o.utcStart ? o.utcStart : std::time(nullptr)) {}

std::string ArincDevice::A0() const {
    // The version is cut or padded with spaces to exactly five characters, so the frame length
    // doesn't vary with it.
    std::string v = opt_.version.substr(0, 5);
    v.resize(5, ' ');
    return ArincFrame('A', 0, {}, v);
}

std::string ArincDevice::V1(double t) const {
    const leg::LegState s = StateAt(t);
    const double var = opt_.leg.var;
    const long f = std::lround(opt_.freq * 100);
    // Decimal digits for the frequency word: 113.90 gives f = 11390, mhz = 13 and hund = 90, hence
    // the digits 1, 3, 9, 0. The clamp keeps the tens digit at 7 or less, which is what bits
    // 29..31 can hold.
    const long mhz = Clamp(f / 100, 100, 179) - 100, hund = f % 100;
    const uint32_t freq = (static_cast<uint32_t>(mhz / 10) << 29) | (static_cast<uint32_t>(mhz % 10) << 25) |
                          (static_cast<uint32_t>(hund / 10) << 21) | (static_cast<uint32_t>(hund % 10) << 17) |
                          (opt_.localizer ? 0x10000u : 0u) | Ssm(3) | Label(034);
    // Without a set OBS the course is taken at the station's end: the bearing back to the origin,
    // reversed and made magnetic. Sl30Device starts from the same angle, rounded to whole degrees.
    const double obs = opt_.obs >= 0 ? opt_.obs : Wrap360(leg::Bearing(opt_.leg.to, opt_.leg.from) + 180 + var);
    const double toStation = Wrap360(s.toWpt + var);
    // The localizer's deviation: full scale (150) at 2.5 degrees off its course.
    const double locDev = Wrap180(toStation - obs) / 2.5 * 150.0;
    // Status 3 marks normal operation and 1 no computed data. Label 173 therefore has a valid
    // deviation only with a localizer, and label 174 is sent as zero without valid data in either
    // case.
    return ArincFrame('V', 1,
                      {freq, AngleWord(0100, obs),
                       BnrWord(0173, opt_.localizer ? locDev : 0, 400.0 / 4096, 12, opt_.localizer ? 3 : 1),
                       BnrWord(0174, 0, 800.0 / 4096, 12, 1), AngleWord(0222, toStation), EquipmentWord(kEquipVor)});
}

std::string ArincDevice::G1(double t) const {
    const leg::LegState s = StateAt(t);
    const double var = opt_.leg.var;
    // Label 261: approach mode 0, en-route phase, the integrity discrete.
    const uint32_t discretes = (opt_.integrityFail ? 1u << 26 : 0u) | Ssm(3) | Label(0261);
    // Label 100: the course, bits 14-15 the active part (1 GPS, 2 NAV), bit 13
    // set while the desired track is the navigator's own (not an OBS).
    const uint32_t course = AngleWord(0100, s.course + var) | (nav_ ? 2u << 14 : 1u << 14) | (1u << 13);
    // Cross-track goes out in hundredths with a step of 0.390625, which makes one unit 1/256 of a
    // mile: an xte of 1.0 is sent as 256.
    return ArincFrame('G', 1,
                      {discretes, course, AngleWord(0114, s.course), AngleWord(0115, s.toWpt),
                       BnrWord(0116, s.xte * 100, 0.390625, 15), BnrWord(0117, 0, 1, 14),
                       BnrWord(0326, 200, 0.390625, 15), BnrWord(0327, 0, 0.0626, 15),
                       BnrWord(0121, 0, 1.0986328, 14)});
}

std::string ArincDevice::G2(double t) const {
    const leg::LegState s = StateAt(t);
    // Miles over knots, in minutes: 10 NM at 120 knots is 5. The cap below is the most nine bits
    // can hold, and it also keeps an infinite quotient, from a zero speed with distance left, away
    // from lround.
    const double minutes = s.range / opt_.leg.speed * 60.0;
    // Several values are scaled by ten together with their step: 120 knots is 1200 / 1.25 = 960,
    // that is eighths of a knot, the scale in which Input() reads label 312 as well.
    return ArincFrame('G', 2,
                      {BnrWord(0310, s.here.lat, 180.0 / 1048576, 20), BnrWord(0311, s.here.lon, 180.0 / 1048576, 20),
                       BnrWord(0320, Wrap180(s.track + opt_.leg.var) * 10, 1800.0 / 32768, 15),
                       BnrWord(0312, opt_.leg.speed * 10, 1.25, 15), AngleWord(0313, s.track),
                       BnrWord(0251, s.range * 10, 1.25, 15), BnrWord(0252, std::min(minutes, 511.0), 1, 9)});
}

std::string ArincDevice::G3(double t) const {
    const std::time_t now = utcStart_ + static_cast<std::time_t>(t);
    std::tm tm{};
    gmtime_r(&now, &tm);
    const uint32_t day = static_cast<uint32_t>(tm.tm_mday), month = static_cast<uint32_t>(tm.tm_mon + 1),
                   year = static_cast<uint32_t>((tm.tm_year + 1900) % 100);
    // One decimal digit per field. The tens of the day need two bits and the tens of the month
    // only one, so the fields are packed without gaps from bit 31 down to 13.
    const uint32_t date = ((day / 10) << 30) | ((day % 10) << 26) | ((month / 10) << 25) | ((month % 10) << 21) |
                          ((year / 10) << 17) | ((year % 10) << 13) | Ssm(3) | Label(0260);
    const uint32_t h = static_cast<uint32_t>(tm.tm_hour), m = static_cast<uint32_t>(tm.tm_min),
                   sec = static_cast<uint32_t>(tm.tm_sec);
    // The last digit is tenths of a minute, not seconds: 45 s gives 7.
    const uint32_t time = ((h / 10) << 29) | ((h % 10) << 25) | ((m / 10) << 21) | ((m % 10) << 17) |
                          ((sec / 6) << 13) | Ssm(3) | Label(0125);
    // Label 147: east positive.
    const uint32_t var = BnrWord(0147, -opt_.leg.var * 10, 1800.0 / 4096, 12);
    // This frame has room for four characters where A0 sends five, so "V1.23" appears here as
    // "V1.2".
    std::string version = opt_.version.substr(0, 4);
    version.resize(4, ' ');
    return ArincFrame('G', 3, {date, time, EquipmentWord(kEquipGps), var}, version);
}

std::string ArincDevice::Output(double t) {
    // The timed switch happens once. Command() sets switched_ too, so a typed "gps" or "nav"
    // cancels a pending switch and isn't overridden later; SetNav() leaves the switch pending.
    // This runs before the frames are built so that G1 shows the new mode in the same call.
    if (!switched_ && opt_.switchAfter >= 0 && t >= opt_.switchAfter) {
        switched_ = true;
        nav_ = true;
    }
    std::string out;
    if (Due(t, 5.0, &nextA_)) Emit(&out, A0());
    if (Due(t, 0.2, &nextFast_)) {
        Emit(&out, V1(t));
        Emit(&out, G1(t));
        Emit(&out, G2(t));
    }
    if (Due(t, 1.0, &nextG3_)) Emit(&out, G3(t));
    return Sent(t, out);
}

std::string ArincDevice::Spoil(const std::string& m, Options::Fault fault) const {
    std::string s = m;
    // Raising the length by 4, one word, leaves data and sum as they were, so a reader that trusts
    // it looks for the sum beyond the real one.
    if (fault == Options::Fault::kLength) s[4] = static_cast<char>(s[4] + 4);
    else s[s.size() - 4] = static_cast<char>(s[s.size() - 4] + 1);
    return s;
}

bool ArincDevice::Command(const std::string& line) {
    if (line == "nav") nav_ = true;
    else if (line == "gps") nav_ = false;
    else return line.empty();
    switched_ = true;
    return true;
}

// The display's frame: '$', 0x1C, six words least significant byte first,
// the brightness, three zeros, '*', the sum of bytes 2..29, CR LF. At start it
// also sends the single letters 'x' and 'R'.
void ArincDevice::Input(const char* data, size_t n, std::vector<std::string>* lines) {
    rx_.append(data, n);
    size_t p = 0;
    while (p < rx_.size()) {
        const unsigned char c = static_cast<unsigned char>(rx_[p]);
        if (c == '$') {
            // Too few bytes for a whole frame: the loop ends with p on the '$', and the erase at
            // the end keeps the rest for the next call.
            if (rx_.size() - p < 34) break;
            const auto u = [&](size_t i) { return static_cast<unsigned char>(rx_[p + i]); };
            if (u(1) != 0x1C || u(30) != '*' || u(32) != '\r' || u(33) != '\n') {
                ++bad_;
                // Only the '$' is skipped, since it may have been a data byte and the real frame
                // may start among the bytes after it.
                ++p;
                continue;
            }
            unsigned sum = 0;
            for (size_t i = 2; i < 30; ++i) sum += u(i);
            std::vector<uint32_t> words;
            std::string line = "arinc<";
            for (size_t k = 0; k < 6; ++k) {
                const size_t o = 2 + 4 * k;
                // The top byte is widened before its shift because a byte promoted to int would
                // overflow at 24 bits.
                const uint32_t w = u(o) | (u(o + 1) << 8) | (u(o + 2) << 16) | (static_cast<uint32_t>(u(o + 3)) << 24);
                words.push_back(w);
                line += Format(" %03o:%08X", w & 0xFF, w);
                switch (w & 0xFF) {
                    case 0100:
                        // A word with both status bits clear is listed raw, without a decoded
                        // value.
                        if (w & 0x600) line += Format("(crs %.0f)", Wrap360(BnrValue(w, 12) * 180.0 / 4096));
                        break;
                    case 0320:
                    case 0314:
                        // The upper half as a signed number, 32768 to 180 degrees: 0x4000 is 16384
                        // and shows as 90.0.
                        if (w & 0x600) line += Format("(hdg %.1f)", Wrap360(static_cast<int16_t>(w >> 16) / 182.0444));
                        break;
                    case 0312:
                        if (w & 0x600) line += Format("(gs %.1f)", (w >> 16) / 8.0);
                        break;
                    default: break;
                }
            }
            line += Format(" bright %u", u(26));
            // A frame with a wrong sum is still printed and consumed, but lastWords_ and bright_
            // keep the values of the last good one.
            if ((sum & 0xFF) != u(31)) {
                ++bad_;
                line += Format(" SUM ERROR (sum %02X, sent %02X)", sum & 0xFF, u(31));
            } else {
                ++frames_;
                lastWords_ = words;
                bright_ = u(26);
            }
            lines->push_back(line);
            p += 34;
        } else if (c == 'x' || c == 'R') {
            lines->push_back(Format("arinc< command %c", c));
            ++p;
        } else {
            // Stray bytes count here one by one, so bad_ is not purely a number of frames.
            ++bad_;
            ++p;
        }
    }
    rx_.erase(0, p);
}

// ---------------------------------------------------------------------------
// SL30

std::string Sl30Sentence(const std::string& id, const std::string& data) {
    // The "$PMRRV" prefix is outside the sum. For "24" with "N0000" the characters add up to
    // 0x174, of which 0x74 is sent as "74". Half-bytes above 9 become the characters after '9', so
    // 11 is ';', not 'B'.
    const std::string body = id + data;
    unsigned sum = 0;
    for (unsigned char c : body) sum += c;
    std::string s = "$PMRRV" + body;
    s += static_cast<char>('0' + ((sum >> 4) & 15));
    s += static_cast<char>('0' + (sum & 15));
    return s + "\r\n";
}

Sl30Device::Sl30Device(const Options& o) : Device(o) {
    const double inbound = Wrap360(leg::Bearing(o.leg.to, o.leg.from) + 180 + o.leg.var);
    // The modulo is needed after rounding, since 359.7 becomes 360.
    obs_ = static_cast<int>(std::lround(o.obs >= 0 ? o.obs : inbound)) % 360;
}

void Sl30Device::Needle(double t, int* dev, bool* to) const {
    const leg::LegState s = StateAt(t);
    const double toStation = Wrap360(s.toWpt + opt_.leg.var);
    const double radial = Wrap360(leg::Bearing(opt_.leg.to, s.here) + opt_.leg.var);
    // Within 90 degrees of the OBS the station is ahead (TO). With OBS 90 and the station at 92, d
    // is 2, and 2 / 10 * 127 rounds to 25.
    const double d = Wrap180(toStation - obs_);
    double deg = 0, full = 10;
    *to = true;
    if (opt_.localizer) {
        deg = d;
        full = 2.5;
    } else if (std::fabs(d) <= 90) {
        deg = d;
    } else {
        // Past the station the deviation comes from the radial with the order reversed, so a
        // positive needle still means that the course lies to the right: OBS 90 on radial 94 gives
        // -4 and dev -51.
        deg = Wrap180(obs_ - radial);
        *to = false;
    }
    *dev = static_cast<int>(Clamp(std::lround(deg / full * 127), -127, 127));
}

std::string Sl30Device::V21(double t) const {
    int dev = 0;
    bool to = true;
    Needle(t, &dev, &to);
    // A negative deviation goes out as a two's-complement byte: -51 is 0xCD, sent as '<' and '='.
    const unsigned u = static_cast<unsigned>(dev) & 0xFF;
    // Status: bit 1 localizer, bit 2 FROM, bit 3 TO, bit 7 deviation valid.
    const unsigned x = (opt_.localizer ? 0x02u : (to ? 0x08u : 0x04u)) | 0x80u;
    std::string d;
    d += static_cast<char>('0' + (u >> 4));
    d += static_cast<char>('0' + (u & 15));
    d += "00";  // no glideslope
    d += static_cast<char>('0' + (x >> 4));
    d += static_cast<char>('0' + (x & 15));
    return Sl30Sentence("21", d);
}

std::string Sl30Device::V22() const { return Sl30Sentence("22", Format("V%03d", obs_)); }

std::string Sl30Device::V23(double t) const {
    const leg::LegState s = StateAt(t);
    const double radial = Wrap360(leg::Bearing(opt_.leg.to, s.here) + opt_.leg.var);
    return Sl30Sentence("23", Format("V%04ld", Tenths(radial)));
}

std::string Sl30Device::V24() const { return Sl30Sentence("24", "N0000"); }

std::string Sl30Device::V25() const {
    const std::string id = opt_.stationId.empty() ? opt_.toId : opt_.stationId;
    return Sl30Sentence("25", Format("V%-5.5s", id.c_str()));
}

std::string Sl30Device::V28() const {
    auto pair = [](double mhz) {
        // Two characters per frequency: whole MHz less 48, then the 25 kHz step counted from '0'.
        // 113.90 gives 65 ('A') and (900 + 1200) / 25 = 84 ('T'). Rounding puts two-decimal values
        // back on their channel: .97 and .98 both give step 39, or .975.
        const long f = std::lround(mhz * 100);
        std::string p;
        p += static_cast<char>(Clamp(f / 100, 108, 137) - 48);
        p += static_cast<char>(std::lround(((f % 100) * 10 + 1200) / 25.0));
        return p;
    };
    return Sl30Sentence("28", pair(opt_.freq) + pair(opt_.standby) + "0");
}

std::string Sl30Device::Output(double t) {
    std::string out;
    // Both timers start at zero, so the first call sends all six sentences, the fast group first.
    if (Due(t, 0.5, &nextFast_)) {
        Emit(&out, V21(t));
        Emit(&out, V22());
        Emit(&out, V23(t));
    }
    if (Due(t, 1.0, &nextSlow_)) {
        Emit(&out, V24());
        Emit(&out, V25());
        Emit(&out, V28());
    }
    return Sent(t, out);
}

std::string Sl30Device::Spoil(const std::string& m, Options::Fault fault) const {
    std::string s = m;
    const size_t sum = s.size() - 4;  // the two sum characters before CR LF
    // The ten zeros go in before the sum, which isn't recomputed.
    if (fault == Options::Fault::kLength) return s.insert(sum, 10, '0');
    // Any character but '0' turns into '0', and '0' into '1', so the sum is sure to differ.
    s[sum + 1] = static_cast<char>(s[sum + 1] == '0' ? '1' : '0');
    return s;
}

bool Sl30Device::Command(const std::string& line) {
    int v = 0;
    if (std::sscanf(line.c_str(), "obs %d", &v) == 1) {
        // The double modulo brings negative input into 0..359 as well: -10 becomes 350.
        obs_ = ((v % 360) + 360) % 360;
        return true;
    }
    return line.empty();
}

// "$PMRRV34nnn" with its sum and CR LF: the course the display sets.
void Sl30Device::Input(const char* data, size_t n, std::vector<std::string>* lines) {
    rx_.append(data, n);
    for (;;) {
        const size_t start = rx_.find('$');
        if (start == std::string::npos) {
            rx_.clear();
            return;
        }
        const size_t end = rx_.find("\r\n", start);
        if (end == std::string::npos) {
            rx_.erase(0, start);
            // A sentence of over 256 bytes without an end loses its '$', so that the next call
            // looks for a later start.
            if (rx_.size() > 256) rx_.erase(0, 1);
            return;
        }
        const std::string s = rx_.substr(start, end - start);
        rx_.erase(0, end + 2);
        // Thirteen characters are the eight of the prefix, three digits and two of the sum. The
        // length is checked first, which keeps the fixed indexes below within the string.
        bool ok = s.size() == 13 && s.compare(0, 8, "$PMRRV34") == 0;
        for (size_t i = 8; ok && i < 11; ++i) ok = s[i] >= '0' && s[i] <= '9';
        if (ok) {
            unsigned sum = 0;
            // Starts at the identifier, as Sl30Sentence does: "34090" adds up to 0x100, so
            // "$PMRRV3409000" is accepted.
            for (size_t i = 6; i < 11; ++i) sum += static_cast<unsigned char>(s[i]);
            ok = static_cast<unsigned char>(s[11]) == (0x30 | ((sum >> 4) & 15)) &&
                 static_cast<unsigned char>(s[12]) == (0x30 | (sum & 15));
        }
        if (ok) {
            const int course = std::atoi(s.substr(8, 3).c_str());
            // The list keeps the course as sent, while the OBS is reduced: 360 is stored as 360
            // but sets 0. The new OBS shows in the next V21 and V22.
            courses_.push_back(course);
            obs_ = course % 360;
            lines->push_back("sl30< " + s + Format("  course %03d, sum ok: OBS %03d", course, obs_));
        } else {
            ++bad_;
            lines->push_back("sl30< " + Readable(s) + "  (not a good course sentence)");
        }
    }
}

bool KindFromName(const std::string& name, Kind* kind) {
    // An unknown name leaves *kind unchanged.
    if (name == "avtn") *kind = Kind::kAvtn;
    else if (name == "arinc") *kind = Kind::kArinc;
    else if (name == "sl30") *kind = Kind::kSl30;
    else return false;
    return true;
}

std::unique_ptr<Device> MakeDevice(Kind kind, const Options& o) {
    switch (kind) {
        case Kind::kAvtn: return std::make_unique<AvtnDevice>(o);
        case Kind::kArinc: return std::make_unique<ArincDevice>(o);
        case Kind::kSl30: return std::make_unique<Sl30Device>(o);
    }
    // Reached only with a value outside the enumerators; callers get no device then.
    return nullptr;
}

}  // namespace navemu
