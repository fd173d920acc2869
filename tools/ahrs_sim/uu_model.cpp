/*
 * Emulates a unit that exchanges binary packets framed by "UU", a length and a CRC. Step follows
 * the power pin, sends the attitude packets that are due and, once its time comes, the calibration
 * result. Feed collects received bytes until a whole packet is there and passes it to Handle,
 * which checks the CRC, answers and may schedule that calibration result through cdAt_. Everything
 * sent as a packet is built by UuPacket, and both directions use UuCrc. Step should run before
 * Feed, because replies are timed from the last Step.
 */
#include "tools/ahrs_sim/uu_model.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace ahrssim {

namespace {

// High byte first; negative values go out in two's complement, so -1 becomes FF FF.
std::string Be16(int v) { return std::string{static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)}; }
// The reverse of Be16, but unsigned: the result is 0 to 65535. The caller must make sure that at +
// 1 lies inside p.
int Word(std::string_view p, size_t at) { return (static_cast<uint8_t>(p[at]) << 8) | static_cast<uint8_t>(p[at + 1]); }
// Maps a range of fullScale, centred on zero, onto 16 signed bits: 90 degrees of 360 gives 16384.
// Exactly +180 would be 32768, one too many, and is held at 32767.
int Raw(double v, double fullScale) {
    const double r = std::round(v * 65536.0 / fullScale);
    return r > 32767 ? 32767 : r < -32768 ? -32768 : static_cast<int>(r);
}

}  // namespace

const char* const kUuUsage =
    "  --roll=DEG --pitch=DEG --heading=DEG  attitude (a bank is flown as a coordinated turn)\n"
    "  --status=WORD       the unit's status word (default 0x4000; bit 0 hard failure)\n"
    "  --rate=HZ           attitude packets a second (default 25)\n"
    "  --taxi=S            seconds from the calibration's start to its data (default 3)\n"
    "  --bad-checksums[=N]  every Nth packet with a wrong CRC (default 1: all)\n"
    "  --false-preamble[=N] a false UU before every Nth packet\n"
    "  --noise[=N]          stray bytes before every Nth packet\n";

uint16_t UuCrc(std::string_view bytes) {
    uint16_t crc = 0x1D0F;
    for (char c : bytes) {
        crc ^= static_cast<uint16_t>(static_cast<uint8_t>(c) << 8);
        for (int i = 0; i < 8; ++i) crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    }
    return crc;
}

// The CRC covers type, length and payload but not the "UU". The length is a single byte, so a
// payload must not exceed 255 bytes.
std::string UuPacket(std::string_view type, std::string_view payload) {
    std::string body(type);
    body += static_cast<char>(payload.size());
    body += payload;
    return "UU" + body + Be16(UuCrc(body));
}

bool ParseUuOption(const std::string& arg, UuOptions* o, std::string* error) {
    const size_t eq = arg.find('=');
    const std::string key = arg.substr(0, eq), value = eq == std::string::npos ? "" : arg.substr(eq + 1);
    char* end = nullptr;
    // The value is read both as a decimal number and as an integer before the key is known; each
    // option then picks the reading it needs and its check. Base 0 lets the status word be given
    // as 0x4000 or 16384.
    const double d = strtod(value.c_str(), &end);
    const bool num = !value.empty() && *end == 0 && std::isfinite(d);
    const long w = strtol(value.c_str(), &end, 0);
    const bool word = !value.empty() && *end == 0 && w >= 0 && w <= 0xFFFF;
    bool ok = num;
    // Here and below the value is stored even when ok is false, so the caller must discard the
    // options on failure.
    if (key == "--root") ok = true, o->root = value;
    else if (key == "--roll") o->roll = d;
    else if (key == "--pitch") o->pitch = d;
    else if (key == "--heading") o->heading = d;
    else if (key == "--rate") ok = num && d > 0 && d <= 200, o->rateHz = d;
    else if (key == "--taxi") ok = num && d >= 0, o->taxiSeconds = d;
    else if (key == "--status") ok = word, o->status = static_cast<int>(w);
    else if (key == "--bad-checksums" || key == "--false-preamble" || key == "--noise") {
        // Without a count every packet is spoilt, as with the other models.
        const long n = eq == std::string::npos ? 1 : w;
        ok = eq == std::string::npos || (word && n >= 1);
        (key == "--bad-checksums" ? o->badCrcEvery : key == "--false-preamble" ? o->falsePreambleEvery : o->noiseEvery) =
            static_cast<int>(n);
    }
    else ok = false;
    if (!ok) *error = "bad uu option: " + arg;
    return ok;
}

// The pin file is read anew on every call, so a change takes effect at the next Step or Feed. No
// root, an unreadable file or an empty one counts as powered; a first character of '0' is what
// switches the unit off.
bool Uu::Powered() const {
    if (opt_.root.empty()) return true;
    FILE* f = fopen((opt_.root + "/sys/class/gpio/gpio180/value").c_str(), "r");
    if (!f) return true;
    const int c = fgetc(f);
    fclose(f);
    return c != '0';
}

void Uu::SendAttitude() {
    ++sent_;
    const double rad = opt_.roll * M_PI / 180.0;
    // The floor of 0.1 limits the load to 10 g and avoids dividing by zero at a 90 degree bank.
    const double gz = 1.0 / std::max(0.1, std::cos(rad));  // a coordinated turn: no side force
    // A 20 degree bank gives about 3.4 degrees a second.
    const double yawRate = std::tan(rad) * 9.81 / 60.0 * 180.0 / M_PI;  // at about 117 kt
    // The heading is taken at now_, so packets caught up within one Step carry the same heading.
    double heading = std::fmod(opt_.heading + yawRate * static_cast<double>(now_) / 1000.0, 360.0);
    // Brought into -180 to 180 because Raw cannot hold more: 270 becomes -90 and is sent as
    // -16384.
    if (heading > 180) heading -= 360;
    if (heading < -180) heading += 360;
    std::string p = Be16(Raw(opt_.roll, 360)) + Be16(Raw(opt_.pitch, 360)) + Be16(Raw(heading, 360));
    p += Be16(0) + Be16(0) + Be16(Raw(yawRate, 1260));
    p += Be16(0) + Be16(0) + Be16(Raw((gz - 1.0) * 1000.0, 20000));
    p += std::string(18, '\0') + Be16(opt_.status) + std::string(4, '\0');
    std::string pkt = UuPacket("AU", p);
    // XOR with a nonzero value changes the last CRC byte whatever it was.
    if (opt_.badCrcEvery && sent_ % opt_.badCrcEvery == 0) pkt.back() = static_cast<char>(pkt.back() ^ 0x5A);
    if (opt_.noiseEvery && sent_ % opt_.noiseEvery == 0) Queue("\x01\x7f\x00noise");
    // Looks like a packet of type QQ with two payload bytes; a reader that believes it takes the
    // real packet's "UU" for the CRC.
    if (opt_.falsePreambleEvery && sent_ % opt_.falsePreambleEvery == 0) Queue(std::string("UUQQ\x02zz", 7));
    Queue(pkt);
}

void Uu::Step(int64_t nowMs) {
    if (!started_) started_ = true, origin_ = nowMs;
    if (nowMs - origin_ > now_) now_ = nowMs - origin_;
    const bool powered = Powered();
    if (powered != wasPowered_) {
        Log("power %s", powered ? "on" : "off: silent");
        wasPowered_ = powered;
        // Restarting the schedule at the present keeps the packets missed while unpowered from
        // being sent in a burst.
        nextAu_ = static_cast<double>(now_);
    }
    // A calibration result that falls due without power stays pending and goes out at the first
    // powered Step.
    if (!powered) return;
    const double period = 1000.0 / opt_.rateHz;
    while (nextAu_ <= static_cast<double>(now_)) {
        SendAttitude();
        nextAu_ += period;
    }
    if (cdAt_ >= 0 && now_ >= cdAt_) {
        cdAt_ = -1;
        Queue(UuPacket("CD", Be16(0x0001) + std::string(8, '\0')));
        Log("taxi circle complete: CD sent");
    }
}

void Uu::Feed(std::string_view bytes) {
    if (!Powered()) return;
    in_.append(bytes);
    for (;;) {
        const size_t at = in_.find("UU");
        if (at == std::string::npos) {
            // A last single 'U' may be the first half of a preamble split over two calls, so it is
            // kept.
            if (!in_.empty() && in_.back() == 'U') in_.erase(0, in_.size() - 1);
            else in_.clear();
            return;
        }
        if (at > 0) {
            Log("%zu bytes before a packet start dropped", at);
            in_.erase(0, at);
        }
        if (in_.size() < 5) return;
        const size_t n = static_cast<uint8_t>(in_[4]);
        // The frame is n + 7 bytes: two of preamble, two of type, the length, the payload and two
        // of CRC. An incomplete one waits for the next call.
        if (in_.size() < n + 7) return;
        // Handle gets a view into in_, so the bytes may be erased only after it returns.
        Handle(std::string_view(in_).substr(2, n + 5));
        in_.erase(0, n + 7);
    }
}

// Expects p to start at the type and be n + 5 bytes long: the length at 2, the payload from 3, the
// CRC at n + 3. A bad CRC or a wrong GD length is counted but gets no reply.
void Uu::Handle(std::string_view p) {
    const size_t n = static_cast<uint8_t>(p[2]);
    const std::string type(p.substr(0, 2));
    const uint16_t calc = UuCrc(p.substr(0, n + 3)), given = static_cast<uint16_t>(Word(p, n + 3));
    if (calc != given) {
        ++badPackets_;
        Log("%s: bad CRC %04X (calc %04X): ignored", type.c_str(), given, calc);
        return;
    }
    if (type == "GD") {
        if (n != 11) {
            ++badPackets_;
            Log("GD: length %zu, not 11: ignored", n);
            return;
        }
        ++aidingGood_;
        // The speed is in 1/128 m/s: 6585 is 51.4 m/s, logged as 100.0 kt.
        Log("GD ok: airspeed %.1f kt, air data %s", Word(p, 4) / 128.0 / 0.5144444, p[3] ? "valid" : "invalid");
    } else if (type == "SF" && n >= 3) {
        Log("SF field 0x%04X: leveling done, acknowledged", Word(p, 4));
        Queue(UuPacket("SF", Be16(Word(p, 4)) + std::string(1, '\0')));
    } else if (type == "WC" && n >= 2) {
        const int cmd = Word(p, 3);
        Queue(UuPacket("WC", Be16(cmd)));
        if (cmd == 0x000C) {
            // A second start command before the result replaces the earlier due time.
            cdAt_ = now_ + static_cast<int64_t>(opt_.taxiSeconds * 1000.0);
            Log("WC 0x000C: iron calibration started, acknowledged");
        } else if (cmd == 0x000E) {
            Queue(UuPacket("CB", Be16(Raw(opt_.pitch, 360)) + Be16(Raw(opt_.roll, 360))));
            Log("WC 0x000E: iron calibration saved, acknowledged, CB sent");
        } else {
            Log("WC 0x%04X: acknowledged", cmd);
        }
    } else if (type == "GP" && n == 2) {
        const std::string want(p.substr(3, 2));
        const size_t size = want == "T0" ? 28 : want == "T1" ? 32 : want == "F7" ? 134 : 0;
        if (size == 0) {
            Queue(UuPacket("\x15\x15", Be16(0x0002)));
            Log("GP %s: unknown, error packet sent", want.c_str());
        } else {
            std::string data(size, '\0');
            // Each byte holds its own index, so a misplaced or lost byte shows up at the receiver;
            // the sizes stay below 256, so no value repeats.
            for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i);
            Queue(UuPacket(want, data));
            Log("GP %s: sent", want.c_str());
        }
    } else {
        // Known types with a length they do not accept, such as a GP without exactly two bytes,
        // also end up here.
        ++badPackets_;
        Queue(UuPacket("\x15\x15", Be16(0x0001)));
        Log("%s (n=%zu): not a command of this unit, error packet sent", type.c_str(), n);
    }
}

}  // namespace ahrssim
