/*
 * Emulates a sensor that streams text sentences and answers '$' commands with checksums. Feed
 * assembles lines and Handle verifies and dispatches them: to the register reads and writes, to
 * the save and restart commands, or to the boot loader once FWU has been taken. Step finishes a
 * pending upgrade and then streams whatever the registers ask for. The settings exist twice:
 * writes change current_, WNV copies it to saved_, and Restart goes back to saved_. Replies and
 * streamed sentences leave through Send, which adds the checksum and applies the silence and
 * checksum faults. WriteVn100Image stands apart and creates firmware files for an upgrade.
 */
#include "tools/ahrs_sim/vn100_model.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace ahrssim {
namespace {

constexpr double kGravity = 9.80665;
constexpr double kDeg = M_PI / 180.0;
constexpr double kKnot = 0.5144444;  // m/s
constexpr int64_t kRestartMs = 100;  // a restarted unit is silent this long
// Counts the leading '$' but not the line end, except for a CR.
constexpr size_t kMaxCommand = 256;
constexpr const char* kBanner = "VectorNav Bootloader v1.2.0.4\r\n";
// Without the ':' that starts a line in an image file, because the boot loader compares it with
// the bare hexadecimal field.
constexpr const char* kEndRecord = "00000001FF";

// Error codes of "$VNERR".
enum VnError { kErrChecksum = 3, kErrCommand = 4, kErrTooFew = 5, kErrTooMany = 6, kErrParameter = 7,
               kErrRegister = 8, kErrOverflow = 2 };

// The registers held as settings (and 50, the aiding speed): value count and
// how many of the leading values are integers.
struct RegDef {
    int id;
    int count;
    int ints;
};
// {51, 3, 1} means three values, the first an integer. Each id here needs an entry of the same
// length in Factory(), since RegisterText looks it up without a check. Register 23 holds a 3 by 3
// matrix row by row and then three offsets.
constexpr RegDef kRegs[] = {
    {6, 1, 1},  {7, 1, 1},  {23, 12, 0}, {26, 9, 0}, {30, 7, 7},
    {35, 4, 4}, {44, 3, 3}, {50, 3, 0},  {51, 3, 1},
};
constexpr int kRates[] = {1, 2, 4, 5, 10, 20, 25, 40, 50, 100, 200};

// Null for registers 1, 3, 4 and 252 too: they can be read but are not held as settings, so
// callers treat them separately.
const RegDef* FindReg(int id) {
    for (const RegDef& r : kRegs)
        if (r.id == id) return &r;
    return nullptr;
}

bool ParseDouble(std::string_view text, double* v) {
    if (text.empty() || text.size() > 64) return false;
    // strtod needs a terminated string, which a view into a command line is not.
    const std::string s(text);
    char* end = nullptr;
    errno = 0;
    *v = strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && errno == 0 && std::isfinite(*v);
}

bool ParseInt(std::string_view text, int* v) {
    if (text.empty() || text.size() > 10) return false;
    const std::string s(text);
    char* end = nullptr;
    const long n = strtol(s.c_str(), &end, 10);
    // The narrow range makes the cast to int lossless.
    if (end != s.c_str() + s.size() || n < -1000000 || n > 1000000) return false;
    *v = static_cast<int>(n);
    return true;
}

// Seven significant digits at most and no trailing zeros, so 0.1 reads back as "0.1".
std::string FormatValue(double v, bool integer) {
    char t[48];
    if (v == 0) v = 0;  // no "-0"
    if (integer) snprintf(t, sizeof t, "%lld", static_cast<long long>(std::llround(v)));
    else snprintf(t, sizeof t, "%.7g", v);
    return t;
}

// Empty fields are kept: "a,,b" gives three parts and an empty text gives one, so the first
// element always exists. The parts are views into text, which must outlive them.
std::vector<std::string_view> Split(std::string_view text, char sep) {
    std::vector<std::string_view> out;
    size_t at = 0;
    for (;;) {
        const size_t next = text.find(sep, at);
        out.push_back(text.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
        if (next == std::string_view::npos) return out;
        at = next + 1;
    }
}

bool IsHex(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// Printable form of a received line for the log.
std::string Printable(std::string_view s) {
    std::string out;
    for (unsigned char c : s) {
        if (c >= 32 && c < 127) {
            out += static_cast<char>(c);
        } else {
            char t[8];
            snprintf(t, sizeof t, "\\x%02X", c);
            out += t;
        }
    }
    return out;
}

// Body-to-earth rotation (north, east, down) of yaw, pitch, roll in radians.
void Rotation(double yaw, double pitch, double roll, double r[3][3]) {
    // Rows are north, east and down, columns the body's x, y and z. With yaw 90 degrees and the
    // rest zero, the first column is (0, 1, 0): the nose points east.
    const double cy = cos(yaw), sy = sin(yaw), cp = cos(pitch), sp = sin(pitch), cr = cos(roll), sr = sin(roll);
    const double m[3][3] = {{cp * cy, sr * sp * cy - cr * sy, cr * sp * cy + sr * sy},
                            {cp * sy, sr * sp * sy + cr * cy, cr * sp * sy - sr * cy},
                            {-sp, sr * cp, cr * cp}};
    memcpy(r, m, sizeof m);
}

// An earth vector in the body frame (the transpose applied).
void ToBody(const double r[3][3], const double earth[3], double body[3]) {
    // A rotation's transpose is its inverse, so no matrix inversion is needed. With the nose east,
    // a north vector comes out on negative y, to the left.
    for (int j = 0; j < 3; ++j) body[j] = r[0][j] * earth[0] + r[1][j] * earth[1] + r[2][j] * earth[2];
}

// Fails on a wrong number of values before writing anything; a bad value further on leaves the
// ones before it already written to out.
bool ParseList(const std::string& text, double* out, size_t n) {
    const std::vector<std::string_view> parts = Split(text, ',');
    if (parts.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (!ParseDouble(parts[i], &out[i])) return false;
    return true;
}

bool IsVersion(const std::string& v) {
    const std::vector<std::string_view> parts = Split(v, '.');
    int n = 0;
    for (std::string_view p : parts)
        if (p.empty() || !ParseInt(p, &n) || n < 0) return false;
    return !parts.empty() && v.size() < 32;
}

}  // namespace

uint8_t VnXor(std::string_view text) {
    uint8_t x = 0;
    for (char c : text) x ^= static_cast<uint8_t>(c);
    return x;
}

// Same polynomial as UuCrc, but it starts from 0, so the two are not interchangeable.
uint16_t VnCrc16(std::string_view text) {
    uint16_t crc = 0;
    for (char c : text) {
        crc ^= static_cast<uint16_t>(static_cast<uint8_t>(c) << 8);
        for (int i = 0; i < 8; ++i)
            crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

// The field strength follows from the angle to the pole: 0.312 gauss, all horizontal, at 90
// degrees from it and 0.624 straight down at the pole. Position 0,0 lies about 87 degrees away,
// which gives roughly 0.312 horizontal and 0.033 down.
void DipoleField(double latDeg, double lonDeg, double* h, double* z) {
    const double poleLat = 80.08 * kDeg, poleLon = -72.21 * kDeg;
    const double lat = latDeg * kDeg, lon = lonDeg * kDeg;
    // Angle between the position and the dipole's pole.
    const double c = sin(lat) * sin(poleLat) + cos(lat) * cos(poleLat) * cos(lon - poleLon);
    // Rounding can push c slightly past 1, where acos would return NaN.
    const double theta = acos(std::fmax(-1.0, std::fmin(1.0, c)));
    *h = 0.312 * sin(theta);
    *z = 0.624 * cos(theta);
}

const char* const kVn100Usage =
    "  --roll=DEG --pitch=DEG --heading=DEG   fixed attitude (default 0)\n"
    "  --taxi[=SECONDS[:TURNS]] taxi circles to the right, one per SECONDS (default 30);\n"
    "                           with TURNS, that many from the first calibration\n"
    "                           measurement read (register 252), standing before and after\n"
    "  --hard-iron=X,Y,Z        magnetometer offset, gauss (default 0,0,0)\n"
    "  --soft-iron=A,B,C | 9 values   magnetometer scale: diagonal or the matrix row by row\n"
    "  --field=H,Z              earth's field, horizontal and down, gauss\n"
    "  --field-at=LAT,LON       the dipole field at a position (default 0,0)\n"
    "  --uptime=S               run time at the start (\"T\" counts from it)\n"
    "  --firmware=VERSION       firmware reported (default 1.1.144.2)\n"
    "  --upgrade-to=VERSION     firmware after a completed upgrade (default unchanged)\n"
    "  --silent-after=S         nothing sent from S seconds after the start on\n"
    "  --no-status              no \"S\" field\n"
    "  --no-aiding-ack[=FROM:UNTIL]  register-50 writes are not acknowledged (between\n"
    "                           FROM and UNTIL seconds after the start)\n"
    "  --readback-offset=KT     register-50 value read back KT knots off the written one\n"
    "  --bad-checksums[=N]      every Nth sentence sent has a wrong checksum (default 1: all)\n"
    "  --status=HEX[:FROM[:UNTIL]]  status bits reported (from FROM to UNTIL seconds after\n"
    "                           the start; repeatable), e.g. 0002 a bad attitude solution\n"
    "  --fw-code=K:CODE[:TIMES] the boot loader answers record K (from 0) with CODE\n"
    "                           (every time, or the first TIMES times)\n";

// Values may be partly stored before a check fails, so the options are usable only after a true
// return.
bool ParseVn100Option(const std::string& arg, Vn100Options* o, std::string* error) {
    const size_t eq = arg.find('=');
    const std::string key = arg.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : arg.substr(eq + 1);
    const bool hasValue = eq != std::string::npos;
    double d = 0;
    bool ok = true;
    if (key == "--roll" || key == "--pitch" || key == "--heading" || key == "--uptime" || key == "--silent-after" ||
        key == "--readback-offset") {
        ok = hasValue && ParseDouble(value, &d);
        if (ok && key == "--roll") o->roll = d;
        else if (ok && key == "--pitch") o->pitch = d;
        else if (ok && key == "--heading") o->heading = d;
        else if (ok && key == "--uptime") ok = d >= 0, o->uptimeS = d;
        else if (ok && key == "--silent-after") ok = d >= 0, o->silentAfterS = d;
        else if (ok) o->readbackOffsetKt = d;
    } else if (key == "--taxi") {
        // The default is set first and a given value overwrites it. "--taxi=40:2" means 40 seconds
        // a circle and two circles.
        o->taxiSeconds = 30;
        if (hasValue) {
            const std::vector<std::string_view> parts = Split(value, ':');
            ok = parts.size() <= 2 && ParseDouble(parts[0], &o->taxiSeconds) && o->taxiSeconds > 0 &&
                 (parts.size() == 1 || (ParseDouble(parts[1], &o->taxiTurns) && o->taxiTurns > 0));
        }
    } else if (key == "--hard-iron") {
        ok = ParseList(value, o->hardIron.data(), 3);
    } else if (key == "--soft-iron") {
        double v[9];
        // The first attempt fails on the count alone when nine values are given. Three values
        // become the diagonal of the matrix.
        if (ParseList(value, v, 3)) o->softIron = {v[0], 0, 0, 0, v[1], 0, 0, 0, v[2]};
        else if (ParseList(value, v, 9)) std::copy(v, v + 9, o->softIron.begin());
        else ok = false;
    } else if (key == "--field") {
        double v[2];
        ok = ParseList(value, v, 2);
        // fieldSet keeps the constructor from replacing the field with the default one.
        if (ok) o->fieldH = v[0], o->fieldZ = v[1], o->fieldSet = true;
    } else if (key == "--field-at") {
        double v[2];
        ok = ParseList(value, v, 2) && fabs(v[0]) <= 90;
        if (ok) DipoleField(v[0], v[1], &o->fieldH, &o->fieldZ), o->fieldSet = true;
    } else if (key == "--firmware" || key == "--upgrade-to") {
        ok = IsVersion(value);
        (key == "--firmware" ? o->firmware : o->upgradeTo) = value;
    } else if (key == "--no-status" && !hasValue) {
        o->noStatus = true;
    } else if (key == "--no-aiding-ack") {
        o->noAidingAck = true;
        if (hasValue) {
            double v[2];
            const std::vector<std::string_view> parts = Split(value, ':');
            ok = parts.size() == 2 && ParseDouble(parts[0], &v[0]) && ParseDouble(parts[1], &v[1]) && v[0] >= 0 &&
                 v[1] > v[0];
            if (ok) o->noAidingAckFrom = v[0], o->noAidingAckUntil = v[1];
        }
    } else if (key == "--status") {
        const std::vector<std::string_view> parts = Split(value, ':');
        // An end of -1 means no end. "0002:10:20" reports bit 0x0002 from 10 s up to, but not
        // including, 20 s; further --status options add further windows.
        Vn100Options::StatusBits b{0, 0, -1};
        ok = hasValue && parts.size() <= 3 && parts[0].size() <= 4 && IsHex(parts[0]) &&
             (parts.size() < 2 || (ParseDouble(parts[1], &b.from) && b.from >= 0)) &&
             (parts.size() < 3 || (ParseDouble(parts[2], &b.until) && b.until > b.from));
        if (ok) {
            b.bits = static_cast<unsigned>(strtoul(std::string(parts[0]).c_str(), nullptr, 16));
            o->status.push_back(b);
        }
    } else if (key == "--bad-checksums") {
        o->badChecksumEvery = 1;
        if (hasValue) ok = ParseInt(value, &o->badChecksumEvery) && o->badChecksumEvery > 0;
    } else if (key == "--fw-code") {
        const std::vector<std::string_view> parts = Split(value, ':');
        // Times of -1 means always. "3:5:2" answers record 3 with code 5 on its first two tries.
        Vn100Options::FwCode c{0, 0, -1};
        ok = (parts.size() == 2 || parts.size() == 3) && ParseInt(parts[0], &c.record) && c.record >= 0 &&
             ParseInt(parts[1], &c.code) && c.code >= 0 && c.code <= 255 &&
             (parts.size() == 2 || (ParseInt(parts[2], &c.times) && c.times > 0));
        if (ok) o->fwCodes.push_back(c);
    } else {
        *error = "unknown option for vn100: " + arg;
        return false;
    }
    if (!ok) *error = "bad value: " + arg;
    return ok;
}

// Besides the starting settings this defines which registers current_ and saved_ contain. Register
// 23 starts as the identity with no offsets, so the streamed field is the raw one, and zeros at
// the front of register 30 leave out the T and S fields.
Vn100::Registers Vn100::Factory() {
    return {
        {6, {14}},
        {7, {40}},
        {23, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}},
        {26, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        {30, {0, 0, 0, 0, 1, 0, 1}},
        {35, {1, 1, 1, 1}},
        {44, {1, 3, 5}},
        {50, {0, 0, 0}},
        {51, {1, 0.1, 0.01}},
    };
}

Vn100::Vn100(const Vn100Options& options) : opt_(options), firmware_(options.firmware) {
    if (!opt_.fieldSet) DipoleField(0, 0, &opt_.fieldH, &opt_.fieldZ);
    // Both copies start equal, so a restart without an earlier WNV returns to the factory values.
    current_ = saved_ = Factory();
    uptimeAtBoot_ = opt_.uptimeS;
}

// The taxi runs from the start, or with a number of turns from the first
// measurement read (the display's calibration) until they are done.
double Vn100::TaxiTurned() const {
    // The result is in turns, not degrees: 45 s at 30 s a circle is 1.5. With a turn count it
    // stops there, so the unit stays on its final heading.
    if (opt_.taxiSeconds <= 0) return 0;
    if (opt_.taxiTurns <= 0) return static_cast<double>(now_) / 1000.0 / opt_.taxiSeconds;
    if (taxiFrom_ < 0) return 0;
    return std::fmin(static_cast<double>(now_ - taxiFrom_) / 1000.0 / opt_.taxiSeconds, opt_.taxiTurns);
}

// Sensors uses this for the turn rate, which has to drop to zero at the moment TaxiTurned stops
// growing.
bool Vn100::Taxiing() const {
    return opt_.taxiSeconds > 0 && (opt_.taxiTurns <= 0 || (taxiFrom_ >= 0 && TaxiTurned() < opt_.taxiTurns));
}

unsigned Vn100::Status() const {
    unsigned u = 0;
    const std::vector<double>& mag = current_.at(44);
    if (mag[0] == 1 && mag[1] == 3) u |= 0x0400;  // the onboard iron estimate in use
    const double s = static_cast<double>(now_) / 1000.0;
    // The windows run on the unit's time since the first Step, and a restart does not reset them.
    // Overlapping windows are combined.
    for (const Vn100Options::StatusBits& b : opt_.status)
        if (s >= b.from && (b.until < 0 || s < b.until)) u |= b.bits;
    return u & 0xFFFF;
}

// A negative silentAfterS turns the fault off.
bool Vn100::Silent() const { return opt_.silentAfterS >= 0 && now_ >= opt_.silentAfterS * 1000.0; }

void Vn100::Attitude(double* yaw, double* pitch, double* roll) const {
    double y = opt_.heading;
    y += 360.0 * TaxiTurned();
    // Brought into the range above -180 up to and including 180: a heading of 270 with half a turn
    // done is 450, then 90.
    y = fmod(y, 360.0);
    if (y > 180) y -= 360;
    if (y <= -180) y += 360;
    *yaw = y;
    *pitch = opt_.pitch;
    *roll = opt_.roll;
}

void Vn100::Sensors(double mag[3], double acc[3], double gyro[3]) const {
    double yaw, pitch, roll;
    Attitude(&yaw, &pitch, &roll);
    double r[3][3];
    Rotation(yaw * kDeg, pitch * kDeg, roll * kDeg, r);
    // No east component, so yaw is measured from magnetic north.
    const double field[3] = {opt_.fieldH, 0, opt_.fieldZ};
    // A positive rate about the down axis is a turn to the right; 30 s a circle is about 0.209
    // rad/s.
    const double turn[3] = {0, 0, Taxiing() ? 2 * M_PI / opt_.taxiSeconds : 0};
    double m[3];
    ToBody(r, field, m);
    ToBody(r, turn, gyro);
    // A banked unit is in a coordinated turn: no side force, the lift carrying
    // the weight (1 / cos roll in g); level, it reads -g on z.
    const double cosRoll = std::fmax(cos(roll * kDeg), 0.1);
    acc[0] = kGravity * sin(pitch * kDeg);
    acc[1] = 0;
    // At a 60 degree bank and level pitch this is -19.6 m/s2, twice the weight.
    acc[2] = -kGravity * cos(pitch * kDeg) / cosRoll;
    const std::array<double, 9>& s = opt_.softIron;
    // The matrix acts on the true field and the offset is added after it; the correction in
    // StreamDue has to undo the two in the opposite order.
    for (int i = 0; i < 3; ++i) mag[i] = s[3 * i] * m[0] + s[3 * i + 1] * m[1] + s[3 * i + 2] * m[2] + opt_.hardIron[i];
}

// These are the uncorrected magnetometer values: register 23 is not applied here, so a calibration
// can work from the distorted field.
std::string Vn100::Measurement() const {
    double mag[3], acc[3], gyro[3];
    Sensors(mag, acc, gyro);
    char t[256];
    snprintf(t, sizeof t, "%+.5f,%+.5f,%+.5f,%+.4f,%+.4f,%+.4f,%+.6f,%+.6f,%+.6f", mag[0], mag[1], mag[2], acc[0],
             acc[1], acc[2], gyro[0], gyro[1], gyro[2]);
    return t;
}

// The register must be one of the four handled first or one that FindReg knows, because def is
// used unchecked. ReadRegister and WriteRegister both test this before calling.
std::string Vn100::RegisterText(int reg) const {
    if (reg == 1) return opt_.modelText;
    if (reg == 3) return opt_.serialText;
    if (reg == 4) return firmware_;
    if (reg == 252) return Measurement();
    const RegDef* def = FindReg(reg);
    std::string text;
    const std::vector<double>& v = current_.at(reg);
    for (size_t i = 0; i < v.size(); ++i) {
        if (i) text += ',';
        text += FormatValue(v[i], static_cast<int>(i) < def->ints);
    }
    return text;
}

// body excludes the '$' and the '*', the same span Handle checks on received lines. bits is 16 for
// the CRC; another value gives the 8-bit XOR.
void Vn100::Send(std::string_view body, int bits) {
    // Returning before the count keeps suppressed sentences out of the sequence used for bad
    // checksums.
    if (Silent()) {
        if (!silentLogged_) Log("silent from now on (fault)");
        silentLogged_ = true;
        return;
    }
    unsigned sum = bits == 16 ? VnCrc16(body) : VnXor(body);
    ++sentCount_;
    // Replies and errors count as well as streamed sentences. Flipping the lowest bit guarantees a
    // mismatch.
    if (opt_.badChecksumEvery > 0 && sentCount_ % opt_.badChecksumEvery == 0) sum ^= 0x01;
    char tail[16];
    snprintf(tail, sizeof tail, bits == 16 ? "*%04X\r\n" : "*%02X\r\n", sum);
    std::string s = "$";
    s.append(body);
    s += tail;
    Queue(s);
}

void Vn100::SendError(int code, const char* why) {
    Log("  refused (%s): $VNERR,%02d", why, code);
    char body[16];
    snprintf(body, sizeof body, "VNERR,%02d", code);
    Send(body, checksumBits());
}

void Vn100::Step(int64_t nowMs) {
    if (!started_) {
        started_ = true;
        origin_ = nowMs;
    }
    if (nowMs - origin_ > now_) now_ = nowMs - origin_;
    // Done before StreamDue so that the restart's silent period already holds in this Step. The
    // version changes first because Restart logs it.
    if (upgradeRestartAt_ >= 0 && now_ >= upgradeRestartAt_) {
        upgradeRestartAt_ = -1;
        if (!opt_.upgradeTo.empty()) firmware_ = opt_.upgradeTo;
        Restart("upgrade complete", false);
    }
    StreamDue();
}

void Vn100::StreamDue() {
    // Nothing is streamed in the boot loader or during the short silence after a restart.
    if (bootLoader_ || now_ < outputFrom_) return;
    const int type = static_cast<int>(current_[6][0]);
    const double rate = current_[7][0];
    if (type == 0 || rate <= 0) {
        // Moving the due time along while output is off prevents a burst of old sentences when it
        // is switched on again.
        nextOutput_ = static_cast<double>(now_);
        return;
    }
    // More than a second behind, the backlog is dropped.
    if (static_cast<double>(now_) - nextOutput_ > 1000) nextOutput_ = static_cast<double>(now_);
    while (nextOutput_ <= static_cast<double>(now_)) {
        // Sentences caught up within one Step all show the state at now_, unlike their due times.
        nextOutput_ += 1000.0 / rate;
        double yaw, pitch, roll, mag[3], acc[3], gyro[3], comp[3];
        Attitude(&yaw, &pitch, &roll);
        Sensors(mag, acc, gyro);
        const std::vector<double>& c = current_[23];
        // Subtracts the offset, then applies the matrix. With soft iron 2 and hard iron 0.1 on an
        // axis, a field of 0.3 measures 0.7; an offset of 0.1 and a factor of 0.5 bring back 0.3.
        for (int i = 0; i < 3; ++i) {
            comp[i] = 0;
            for (int j = 0; j < 3; ++j) comp[i] += c[3 * i + j] * (mag[j] - c[9 + j]);
        }
        char body[256];
        int n = snprintf(body, sizeof body,
                         "%s,%+08.3f,%+08.3f,%+08.3f,%+07.4f,%+07.4f,%+07.4f,%+07.3f,%+07.3f,%+07.3f,%+09.6f,%+09.6f,"
                         "%+09.6f",
                         type == 246 ? "VNYMF" : "VNYMR", yaw, pitch, roll, comp[0], comp[1], comp[2], acc[0], acc[1],
                         acc[2], gyro[0], gyro[1], gyro[2]);
        const std::vector<double>& comm = current_[30];
        if (comm[0] != 0) {
            // The T field counts 200 a second from the boot: 3 s of initial uptime plus 1.5 s
            // running gives 900.
            const double count = (uptimeAtBoot_ + static_cast<double>(now_ - bootAt_) / 1000.0) * 200.0;
            n += snprintf(body + n, sizeof body - static_cast<size_t>(n), ",T%lu",
                          static_cast<unsigned long>(std::fmin(count, 4294967295.0)));
        }
        if (comm[1] != 0 && !opt_.noStatus) snprintf(body + n, sizeof body - static_cast<size_t>(n), ",S%04X", Status());
        Send(body, 8);
    }
}

// Writes not saved with WNV are lost here. A factory restart replaces saved_ as well, so later
// restarts keep the factory values.
void Vn100::Restart(const char* why, bool factory) {
    ++resets_;
    if (factory) saved_ = Factory();
    current_ = saved_;
    bootLoader_ = false;
    bannerSent_ = false;
    bootAt_ = now_;
    // The --uptime value applies to the first boot; after a restart T counts from zero.
    uptimeAtBoot_ = 0;
    outputFrom_ = now_ + kRestartMs;
    nextOutput_ = static_cast<double>(outputFrom_);
    Log("restart (%s): firmware %s, settings as saved", why, firmware_.c_str());
}

// An empty in_ means no command has begun, and bytes other than '$' are then skipped. A command
// may arrive over several calls.
void Vn100::Feed(std::string_view bytes) {
    for (char c : bytes) {
        if (in_.empty()) {
            if (c == '$') {
                in_.assign(1, '$');
            } else if (c == ' ' && bootLoader_ && !bannerSent_) {
                bannerSent_ = true;
                Log("boot loader: banner");
                if (!Silent()) Queue(kBanner);
            }
            continue;
        }
        if (c == '\n') {
            std::string line;
            // Emptying in_ before Handle runs leaves it ready for the next command, whatever the
            // handling does.
            line.swap(in_);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            Handle(line);
        } else if (c == '$') {
            Log("incomplete command dropped: %s", Printable(in_).c_str());
            // A '$' inside a command means its line end was lost, so the new command starts here
            // and the old one gets no reply.
            in_.assign(1, '$');
        } else {
            in_ += c;
            if (in_.size() > kMaxCommand) {
                Log("command without line end dropped after %zu characters", in_.size());
                // With in_ empty again, the rest of the long line is skipped up to the next '$'.
                in_.clear();
                if (!bootLoader_) SendError(kErrOverflow, "too long");
            }
        }
    }
}

// Expects the line with its '$' and without its line end. The checks run in order: checksum
// present, checksum right, name well formed, command known. The first failure ends the handling.
void Vn100::Handle(std::string_view line) {
    Log("cmd %s", Printable(line).c_str());
    // A faulty line in the boot loader is answered only if it was meant as a record; other lines
    // there are just logged.
    const bool record = bootLoader_ && line.substr(0, 7) == "$VNBLD,";
    const size_t star = line.find('*');
    if (star == std::string_view::npos) {
        if (record) Log("  refused: no checksum");
        else if (!bootLoader_) SendError(kErrCommand, "no checksum");
        else Log("  ignored: no checksum");
        return;
    }
    const std::string_view body = line.substr(1, star - 1);
    const std::string_view digits = line.substr(star + 1);
    // The running firmware tells the checksum by its length; the boot loader
    // takes the CRC only.
    const int bits = bootLoader_ || digits.size() == 4 ? 16 : 8;
    if (bits == 16 && !bootLoader_) Log("  (CRC-16 checksum)");
    const unsigned computed = bits == 16 ? VnCrc16(body) : VnXor(body);
    // Two digits are needed for the XOR and four for the CRC, so "*5" fails even if its value
    // would match.
    const bool formOk = digits.size() == static_cast<size_t>(bits / 4) && IsHex(digits);
    if (!formOk || strtoul(std::string(digits).c_str(), nullptr, 16) != computed) {
        Log("  bad checksum \"%s\": %d-bit checksum is %0*X", Printable(digits).c_str(), bits, bits / 4, computed);
        if (record) {
            // The record is not stored, so the sender can repeat it under the same number.
            Send("VNBLD,05", 16);
            Log("  boot loader: record %zu code 5 (checksum)", records_.size());
        } else if (!bootLoader_) {
            SendError(kErrChecksum, "checksum");
        }
        return;
    }
    const std::vector<std::string_view> fields = Split(body, ',');
    const std::string_view name = fields[0];
    if (name.size() != 5 || name.substr(0, 2) != "VN") {
        if (!bootLoader_) SendError(kErrCommand, "not a command");
        return;
    }
    if (bootLoader_) {
        HandleBootLoader(name, fields);
        return;
    }
    const std::string_view cmd = name.substr(2);
    if (cmd == "RRG") {
        ReadRegister(fields);
        return;
    }
    if (cmd == "WRG") {
        WriteRegister(fields);
        return;
    }
    // Filtered before the acknowledgement below, so that an unknown name cannot be echoed as
    // accepted.
    if (cmd != "WNV" && cmd != "RST" && cmd != "RFS" && cmd != "TAR" && cmd != "FWU") {
        SendError(kErrCommand, "unknown command");
        return;
    }
    if (fields.size() > 1) {
        SendError(kErrTooMany, "no fields expected");
        return;
    }
    // Sent before the command acts, so the acknowledgement of FWU still carries the 8-bit checksum
    // and that of RST leaves ahead of the restart.
    Send(name, 8);
    Log("  acknowledged");
    if (cmd == "WNV") {
        saved_ = current_;
        Log("  settings saved");
    } else if (cmd == "RST") {
        Restart("reset command", false);
    } else if (cmd == "RFS") {
        Restart("factory settings", true);
    } else if (cmd == "FWU") {
        bootLoader_ = true;
        bannerSent_ = false;
        upgradeDone_ = false;
        // Forgetting the records and the used fault counts makes every upgrade start again at
        // record 0 with its --fw-code faults renewed.
        records_.clear();
        fwCodeUsed_.clear();
        Log("  boot loader: waiting for a blank; checksums now CRC-16");
    }
}

void Vn100::ReadRegister(const std::vector<std::string_view>& fields) {
    if (fields.size() < 2) return SendError(kErrTooFew, "no register");
    if (fields.size() > 2) return SendError(kErrTooMany, "a read takes the register only");
    int reg = 0;
    if (!ParseInt(fields[1], &reg)) return SendError(kErrParameter, "register number");
    if (reg != 1 && reg != 3 && reg != 4 && reg != 252 && !FindReg(reg))
        return SendError(kErrRegister, "no such register");
    // Must come before the reply is built: the first reading then already shows the turn rate,
    // while the heading is still the starting one.
    if (reg == 252 && opt_.taxiTurns > 0 && taxiFrom_ < 0) {
        taxiFrom_ = now_;
        Log("  taxiing %g turns", opt_.taxiTurns);
    }
    char head[24];
    // At least two digits: register 6 is answered as 06 and 252 as it is.
    snprintf(head, sizeof head, "VNRRG,%02d,", reg);
    const std::string reply = head + RegisterText(reg);
    Send(reply, 8);
    Log("  reply $%s", reply.c_str());
}

// Everything is validated before current_ changes, so a refused write leaves the register as it
// was. The change lasts until a restart unless WNV saves it.
void Vn100::WriteRegister(const std::vector<std::string_view>& fields) {
    if (fields.size() < 2) return SendError(kErrTooFew, "no register");
    int reg = 0;
    if (!ParseInt(fields[1], &reg)) return SendError(kErrParameter, "register number");
    const RegDef* def = FindReg(reg);
    if (!def) {
        const bool readOnly = reg == 1 || reg == 3 || reg == 4 || reg == 252;
        return SendError(kErrRegister, readOnly ? "read-only" : "no such register");
    }
    // Without the command name and register number: "VNWRG,07,40" has one value.
    const size_t n = fields.size() - 2;
    if (n < static_cast<size_t>(def->count)) return SendError(kErrTooFew, "too few values");
    if (n > static_cast<size_t>(def->count)) return SendError(kErrTooMany, "too many values");
    std::vector<double> v(n);
    for (size_t i = 0; i < n; ++i) {
        bool ok = false;
        if (static_cast<int>(i) < def->ints) {
            int k = 0;
            // Integer settings are limited to 0 to 255; tighter limits for single registers follow
            // below.
            ok = ParseInt(fields[2 + i], &k) && k >= 0 && k <= 255;
            v[i] = k;
        } else {
            ok = ParseDouble(fields[2 + i], &v[i]);
        }
        if (!ok) return SendError(kErrParameter, "bad value");
    }
    if (reg == 6 && v[0] != 0 && v[0] != 14 && v[0] != 246) return SendError(kErrParameter, "async type");
    if (reg == 7) {
        bool known = false;
        // The rate has to be in kRates exactly; besides being a rule of the unit, this keeps zero
        // out of the period calculation in StreamDue.
        for (int r : kRates) known = known || v[0] == r;
        if (!known) return SendError(kErrParameter, "async rate");
    }
    if (reg == 44 && (v[0] > 2 || v[1] > 3 || v[2] < 1 || v[2] > 5))
        return SendError(kErrParameter, "magnetometer calibration control");
    if (reg == 50 && opt_.readbackOffsetKt != 0) {
        // Stored with the offset, so the reply and later reads both show it. The register is in
        // m/s: 2 kt adds about 1.03.
        v[0] += opt_.readbackOffsetKt * kKnot;
        Log("  aiding speed read back %+.1f kt off (fault)", opt_.readbackOffsetKt);
    }
    current_[reg] = v;
    // The value has already been stored at this point, so a later read returns it although the
    // write got no answer.
    if (reg == 50 && opt_.noAidingAck && now_ >= opt_.noAidingAckFrom * 1000 &&
        (opt_.noAidingAckUntil < 0 || now_ < opt_.noAidingAckUntil * 1000)) {
        Log("  not acknowledged (fault)");
        return;
    }
    char head[24];
    snprintf(head, sizeof head, "VNWRG,%02d,", reg);
    const std::string reply = head + RegisterText(reg);
    Send(reply, 8);
    Log("  reply $%s", reply.c_str());
}

void Vn100::HandleBootLoader(std::string_view name, const std::vector<std::string_view>& fields) {
    if (name == "VNRST") {
        Restart(upgradeDone_ ? "reset in the boot loader" : "reset in the boot loader, upgrade incomplete", false);
        return;
    }
    if (name != "VNBLD") {
        Log("  ignored in the boot loader");
        return;
    }
    // Accepted records are the only ones stored, so their number is the index of the record now
    // expected, and a repeated record keeps its index.
    const int k = static_cast<int>(records_.size());
    int code = 0;
    const char* why = "taken";
    std::string rec;
    for (size_t i = 1; i < fields.size(); ++i) {
        if (i > 1) rec += ',';
        rec.append(fields[i]);
    }
    bool injected = false;
    for (const Vn100Options::FwCode& f : opt_.fwCodes) {
        // The first matching entry that is not used up wins. A configured code of 0 accepts the
        // record without the checks below.
        if (f.record == k && (f.times < 0 || fwCodeUsed_[k] < f.times)) {
            ++fwCodeUsed_[k];
            code = f.code;
            why = "(fault)";
            injected = true;
            break;
        }
    }
    if (!injected) {
        if (!bannerSent_) code = 7, why = "before the banner";
        else if (fields.size() != 2 || !IsHex(rec)) code = 1, why = "not a hexadecimal record";
    }
    char body[24];
    // The code is sent in hexadecimal, though the option and the log give it in decimal: 16 goes
    // out as 10.
    snprintf(body, sizeof body, "VNBLD,%02X", code);
    Send(body, 16);
    Log("  boot loader: record %d code %d %s", k, code, why);
    // A refused record leaves the upgrade where it is and waits for another try.
    if (code != 0) return;
    records_.push_back(rec);
    if (rec == kEndRecord) {
        upgradeDone_ = true;
        // The restart is left to Step, so the answer to the end record goes out before the new
        // firmware starts.
        upgradeRestartAt_ = now_ + kRestartMs;
        Log("  boot loader: end record after %d records", k);
    }
}

// Writes two files into dir, which must already exist: the image and a small text file naming its
// version and file. The records hold pseudo-random bytes from a fixed seed, so equal arguments
// give equal files.
bool WriteVn100Image(const std::string& dir, const std::string& version, int records, std::string* error) {
    if (!IsVersion(version) || records < 0) {
        *error = "bad version or record count";
        return false;
    }
    const std::string name = "VN100_" + version + ".vnx";
    std::ofstream image(dir + "/" + name, std::ios::binary);
    uint32_t seed = 12345;
    for (int i = 0; i < records && image; ++i) {
        // A 16-byte data record of a HEX image: count, address, type, data, sum.
        uint8_t bytes[20] = {16, static_cast<uint8_t>((i * 16) >> 8), static_cast<uint8_t>(i * 16), 0};
        for (int b = 0; b < 16; ++b) {
            seed = seed * 1103515245u + 12345u;
            bytes[4 + b] = static_cast<uint8_t>(seed >> 16);
        }
        uint8_t sum = 0;
        for (int b = 0; b < 20; ++b) sum = static_cast<uint8_t>(sum + bytes[b]);
        image << ':';
        char hex[4];
        for (int b = 0; b < 20; ++b) {
            snprintf(hex, sizeof hex, "%02X", bytes[b]);
            image << hex;
        }
        // The two's complement of the sum, so all the bytes of a record including this one add up
        // to 0 modulo 256.
        snprintf(hex, sizeof hex, "%02X", static_cast<uint8_t>(-sum) & 0xFF);
        image << hex << "\r\n";
    }
    image << ':' << kEndRecord << "\r\n";
    std::ofstream info(dir + "/ahrsInfo.txt", std::ios::binary);
    info << "Version:" << version << "\r\nFileName:" << name << "\r\n";
    if (!image || !info) {
        *error = "cannot write into " + dir;
        return false;
    }
    return true;
}

}  // namespace ahrssim
