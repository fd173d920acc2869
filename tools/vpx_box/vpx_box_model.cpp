// The VP-X controller model (see vpx_box_model.h).
#include "tools/vpx_box/vpx_box_model.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace vpxbox {

namespace {

constexpr double kStatusEvery = 0.5, kCurrentsEvery = 0.5, kMotorEvery = 0.25, kDevStatusEvery = 1.0;
constexpr double kJogHold = 0.35;  // a jog moves the motor this long after its last command
constexpr int kMotorStepsPerSecond = 40;

const char* const kNames[31] = {"FLAPS",    "STARTER",  "EFIS",     "FIELD_PRI", "NAV LIGHTS", "STROBES",
                                "LANDING",  "TAXI",     "PITOT",    "AVIONICS",  "COM 1",      "COM 2",
                                "XPDR",     "AUTOPILOT", "FUEL PUMP", "ENG INST", "CABIN",     "AUX 17",
                                "AUX 18",   "AUX 19",   "AUX 20",   "AUX 21",    "AUX 22",     "AUX 23",
                                "AUX 24",   "AUX 25",   "AUX 26",   "AUX 27",    "AUX 28",     "ROLL_TRIM",
                                "PITCH_TRIM"};

// The breaker range of each output, as the controller checks a write.
void BreakerRange(int pin, int* lo, int* hi) {
    *lo = 1;
    *hi = 5;
    if (pin <= 1 || (pin >= 17 && pin <= 22)) *hi = 10;
    if (pin >= 23 && pin <= 25) {
        *lo = 5;
        *hi = 15;
    }
    if (pin == 26) *hi = 3;
    if (pin == 27 || pin == 28) *hi = 2;
    if (pin >= 29) *lo = *hi = 2;
}

std::string Hex(const std::vector<uint8_t>& p) {
    std::string s;
    char b[4];
    for (uint8_t v : p) {
        snprintf(b, sizeof b, " %02X", v);
        s += b;
    }
    return s;
}

uint8_t Move(uint8_t pos, int dir, int steps) {
    const int v = pos + (dir != 0 ? steps : -steps);
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

}  // namespace

std::vector<uint8_t> BuildFrame(uint8_t major, uint8_t minor, uint8_t dest, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> f;
    f.reserve(payload.size() + 9);
    f = {0xE7, 0x7E, major, minor, dest, 0x01, 0x00, static_cast<uint8_t>(payload.size())};
    f.insert(f.end(), payload.begin(), payload.end());
    uint8_t x = 0;
    for (uint8_t b : f) x = static_cast<uint8_t>(x ^ b);
    f.push_back(static_cast<uint8_t>(~x));
    return f;
}

bool FrameCheckOk(const std::vector<uint8_t>& f) {
    if (f.size() < 9 || f.size() != static_cast<size_t>(f[7]) + 9) return false;
    uint8_t x = 0;
    for (size_t i = 0; i + 1 < f.size(); ++i) x = static_cast<uint8_t>(x ^ f[i]);
    return f.back() == static_cast<uint8_t>(~x);
}

Model::Model(uint8_t hw, uint8_t swMajor, uint8_t swMinor) : hw_(hw), swMajor_(swMajor), swMinor_(swMinor) {
    outputs_.resize(31);
    for (int k = 0; k < 31; ++k) {
        Output& o = outputs_[static_cast<size_t>(k)];
        o.name = kNames[k];
        o.on = k < 17 && k != 1;
        o.current = static_cast<uint16_t>(o.on ? 8 + (k * 7) % 40 : 0);
        int lo = 1, hi = 5;
        BreakerRange(k, &lo, &hi);
        o.breaker = static_cast<uint8_t>(hi);
        o.switchId = static_cast<uint8_t>(k <= 1 || k >= 29 ? 12 : 11);
        o.enable = k < 17 || k >= 29 ? 1 : 0;
    }
}

uint16_t Model::TotalCurrent() const {
    if (zeroCurrent_) return 0;
    unsigned sum = 0;
    for (const Output& o : outputs_)
        if (o.on) sum += o.current;
    if (starter_) sum += 1500;
    return static_cast<uint16_t>(sum > 0xFFFF ? 0xFFFF : sum);
}

void Model::Send(uint8_t major, uint8_t minor, uint8_t dest, const std::vector<uint8_t>& payload) {
    if (Silent()) return;
    std::vector<uint8_t> f = BuildFrame(major, minor, dest, payload);
    if (badChecks_ > 0) {
        --badChecks_;
        f.back() = static_cast<uint8_t>(f.back() ^ 0x5A);
    }
    out_.insert(out_.end(), f.begin(), f.end());
}

void Model::Ack(uint8_t device, uint8_t error) {
    Send(0x11, 6, 0, {device, error});
    if (error != 0) Log("ack device " + std::to_string(device) + " error " + std::to_string(error));
}

void Model::AnswerSpec(uint8_t d) {
    if (d == 253) {
        Send(0x11, 1, 253, {systemCfg_[0], systemCfg_[1]});
        return;
    }
    if (d == 254) {
        Send(0x11, 4, 254, {wigwagCfg_[0], wigwagCfg_[1], wigwagCfg_[2], wigwagCfg_[3]});
        return;
    }
    if (d > 30) return;
    const Output& o = outputs_[d];
    if (d == 0) Send(0x11, 3, 0, std::vector<uint8_t>(flapCfg_, flapCfg_ + 11));
    else if (d == 29) Send(0x11, 2, 29, std::vector<uint8_t>(rollCfg_, rollCfg_ + 7));
    else if (d == 30) Send(0x11, 2, 30, std::vector<uint8_t>(pitchCfg_, pitchCfg_ + 7));
    else Send(0x11, 0, d, {d, o.breaker, o.switchId, o.fault});
    std::vector<uint8_t> label(17, 0);
    label[0] = d;
    for (size_t i = 0; i < o.name.size() && i < 16; ++i) label[i + 1] = static_cast<uint8_t>(o.name[i]);
    Send(0x11, 7, 0, label);
    Send(0x11, 9, 0, {d, o.enable});
}

void Model::Handle(uint8_t major, uint8_t minor, uint8_t dest, const std::vector<uint8_t>& p) {
    auto at = [&p](size_t i) -> uint8_t { return i < p.size() ? p[i] : 0; };
    switch ((major << 8) | minor) {
    case 0x1001: Send(0x10, 1, 0, {hw_, swMajor_, swMinor_}); break;
    case 0x1002:
        Log("boot loader switch requested");
        bootRequested_ = true;
        break;
    case 0x1100: {
        const uint8_t pin = at(0);
        int lo = 0, hi = 0;
        BreakerRange(pin, &lo, &hi);
        uint8_t err = 0;
        if (pin < 1 || pin > 28) err = 2;
        else if (at(1) < lo || at(1) > hi) err = 3;
        else if (at(2) > 13) err = 4;
        if (err == 0) {
            Output& o = outputs_[pin];
            o.breaker = at(1);
            o.switchId = at(2);
            o.fault = at(3);
        }
        Ack(pin, err);
        break;
    }
    case 0x1101: {
        const uint8_t f = at(1);
        const bool ok = f == 255 || (f >= 4 && f <= 28 && f != 26);
        if (ok) {
            systemCfg_[0] = at(0);
            systemCfg_[1] = f;
        }
        Ack(253, ok ? 0 : 9);
        break;
    }
    case 0x1102: {
        uint8_t* cfg = dest == 29 ? rollCfg_ : pitchCfg_;
        const bool ok = at(4) >= 40 && at(4) <= 90;
        if (ok)
            for (size_t i = 0; i < 7; ++i) cfg[i] = at(i);
        Ack(dest, ok ? 0 : 1);
        break;
    }
    case 0x1103: {
        const bool ok = at(5) >= 1 && at(5) <= 10;
        if (ok)
            for (size_t i = 0; i < 11; ++i) flapCfg_[i] = at(i);
        Ack(0, ok ? 0 : 3);
        break;
    }
    case 0x1104: {
        auto lamp = [](uint8_t v) { return v == 255 || (v >= 4 && v <= 28); };
        const bool ok = lamp(at(0)) && lamp(at(1));
        if (ok)
            for (size_t i = 0; i < 4; ++i) wigwagCfg_[i] = at(i);
        Ack(254, ok ? 0 : 8);
        break;
    }
    case 0x1105: AnswerSpec(at(0)); break;
    case 0x1108:
    case 0x1109:
        if (at(0) <= 30) AnswerSpec(at(0));
        break;
    case 0x1300:
        if (at(0) <= 30) outputs_[at(0)].on = at(1) != 0;
        break;
    case 0x1301:
        if (at(0) == 1) {
            rollJogUntil_ = at(1) != 0 ? now_ + kJogHold : -1;
            rollDir_ = at(2);
        } else {
            pitchJogUntil_ = at(1) != 0 ? now_ + kJogHold : -1;
            pitchDir_ = at(2);
        }
        break;
    case 0x1302:
        flapJogUntil_ = at(0) != 0 ? now_ + kJogHold : -1;
        flapDir_ = at(1);
        break;
    case 0x1303: wigwagSteady_ = at(0) != 0; break;
    case 0x1400:
        if (at(0) <= 30) outputs_[at(0)].status = 0;
        break;
    case 0x1500: break;
    default: Log("unknown class"); break;
    }
}

void Model::Frame(const std::vector<uint8_t>& f) {
    ++framesRx_;
    const std::vector<uint8_t> p(f.begin() + 8, f.end() - 1);
    char head[64];
    snprintf(head, sizeof head, "rx %02X/%02X dest %d len %d:", f[2], f[3], f[4], f[7]);
    Log(head + Hex(p));
    Handle(f[2], f[3], f[4], p);
}

void Model::Receive(const uint8_t* data, size_t size) {
    rx_.insert(rx_.end(), data, data + size);
    size_t at = 0;
    while (rx_.size() - at >= 9) {
        if (rx_[at] != 0xE7 || rx_[at + 1] != 0x7E) {
            ++at;
            continue;
        }
        const size_t n = static_cast<size_t>(rx_[at + 7]) + 9;
        if (rx_.size() - at < n) break;
        std::vector<uint8_t> f(rx_.begin() + static_cast<std::ptrdiff_t>(at),
                               rx_.begin() + static_cast<std::ptrdiff_t>(at + n));
        if (FrameCheckOk(f)) {
            Frame(f);
            at += n;
        } else {
            Log("rx frame with a bad check dropped");
            ++at;
        }
    }
    rx_.erase(rx_.begin(), rx_.begin() + static_cast<std::ptrdiff_t>(at));
    if (rx_.size() > 4096) rx_.clear();
}

void Model::Step(double seconds) {
    const double end = now_ + seconds;
    while (now_ < end) {
        const double dt = std::min(end - now_, 1.0 / kMotorStepsPerSecond);
        now_ += dt;
        motorTick_ += dt;
        if (motorTick_ >= 1.0 / kMotorStepsPerSecond) {
            motorTick_ = 0;
            if (now_ < flapJogUntil_) flapPos_ = Move(flapPos_, flapDir_, 2);
            if (now_ < pitchJogUntil_) pitchPos_ = Move(pitchPos_, pitchDir_, 2);
            if (now_ < rollJogUntil_) rollPos_ = Move(rollPos_, rollDir_ == 0 ? 1 : 0, 2);
        }
        if (now_ >= nextStatus_) {
            nextStatus_ = now_ + kStatusEvery;
            const uint16_t total = TotalCurrent();
            const uint8_t flags = static_cast<uint8_t>((wigwagFlash_ ? 0x10 : 0) | (wigwagSteady_ ? 0x40 : 0) |
                                                       (starter_ ? 0x80 : 0));
            Send(0x12, 0, 0, {static_cast<uint8_t>(total >> 8), static_cast<uint8_t>(total), 0, 140, 0, 139, 0, 0, 0,
                              flags, 0, 0});
        }
        if (now_ >= nextCurrents_) {
            nextCurrents_ = now_ + kCurrentsEvery;
            std::vector<uint8_t> p(66, 0);
            for (int k = 0; k < 31; ++k) {
                const Output& o = outputs_[static_cast<size_t>(k)];
                if (o.on) p[static_cast<size_t>(k / 8)] = static_cast<uint8_t>(p[static_cast<size_t>(k / 8)] | (1u << (k % 8)));
                const uint16_t c = o.on && !zeroCurrent_ ? o.current : 0;
                p[static_cast<size_t>(4 + 2 * k)] = static_cast<uint8_t>(c >> 8);
                p[static_cast<size_t>(5 + 2 * k)] = static_cast<uint8_t>(c);
            }
            Send(0x12, 1, 0, p);
        }
        if (now_ >= nextMotor_) {
            nextMotor_ = now_ + kMotorEvery;
            std::vector<uint8_t> p(18, 0);
            p[0] = 0x80;
            p[1] = 0x80;
            p[2] = flapPos_;
            p[3] = pitchPos_;
            p[4] = rollPos_;
            Send(0x12, 2, 0, p);
        }
        if (now_ >= nextDevStatus_) {
            nextDevStatus_ = now_ + kDevStatusEvery;
            std::vector<uint8_t> p(35, 0);
            for (int k = 0; k < 31; ++k) {
                const uint8_t s = outputs_[static_cast<size_t>(k)].status;
                if (s != 0) p[static_cast<size_t>(k / 8)] = static_cast<uint8_t>(p[static_cast<size_t>(k / 8)] | (1u << (k % 8)));
                p[static_cast<size_t>(4 + k)] = s;
            }
            Send(0x12, 3, 0, p);
        }
    }
}

bool Model::Command(const std::string& line) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    if (cmd.empty() || cmd[0] == '#') return true;
    auto number = [&in](long def) {
        long v = def;
        in >> v;
        return v;
    };
    auto onOff = [&in]() {
        std::string w;
        in >> w;
        return w.empty() || w == "on" || w == "1";
    };
    bool ok = true;
    if (cmd == "fault") {
        const long pin = number(-1), code = number(8);
        ok = pin >= 0 && pin <= 30 && code >= 0 && code <= 255;
        if (ok) outputs_[static_cast<size_t>(pin)].status = static_cast<uint8_t>(code);
    } else if (cmd == "clear") {
        const long pin = number(-1);
        ok = pin >= 0 && pin <= 30;
        if (ok) outputs_[static_cast<size_t>(pin)].status = 0;
    } else if (cmd == "starter") {
        starter_ = onOff();
    } else if (cmd == "wigwag") {
        std::string w;
        in >> w;
        wigwagFlash_ = w == "flash";
        wigwagSteady_ = w == "steady";
        ok = w == "flash" || w == "steady" || w == "off";
    } else if (cmd == "silence") {
        silentUntil_ = now_ + static_cast<double>(number(3600));
    } else if (cmd == "talk") {
        silentUntil_ = -1;
    } else if (cmd == "zero-current") {
        zeroCurrent_ = onOff();
    } else if (cmd == "garbage") {
        const long n = number(64);
        uint32_t seed = 99;
        for (long i = 0; i < n && i < 100000; ++i) {
            seed = seed * 1103515245u + 12345u;
            out_.push_back(i % 16 == 0 ? 0xE7 : i % 16 == 1 ? 0x7E : static_cast<uint8_t>(seed >> 16));
        }
    } else if (cmd == "bad-check") {
        badChecks_ = static_cast<int>(number(1));
    } else if (cmd == "oversize") {
        Send(0x12, 1, 0, std::vector<uint8_t>(100, 0x11));
    } else if (cmd == "unknown") {
        Send(0x16, 0, 0, {1, 2, 3});
    } else if (cmd == "version") {
        hw_ = static_cast<uint8_t>(number(hw_));
        swMajor_ = static_cast<uint8_t>(number(swMajor_));
        swMinor_ = static_cast<uint8_t>(number(swMinor_));
        Send(0x10, 1, 0, {hw_, swMajor_, swMinor_});
    } else if (cmd == "label") {
        const long pin = number(-1);
        std::string rest;
        std::getline(in, rest);
        while (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
        ok = pin >= 0 && pin <= 30;
        if (ok) outputs_[static_cast<size_t>(pin)].name = rest.substr(0, 16);
    } else {
        ok = false;
    }
    Log(ok ? "command: " + line : "command not understood: " + line);
    return ok;
}

std::vector<uint8_t> Model::TakeOutput() {
    std::vector<uint8_t> out;
    out.swap(out_);
    return out;
}

std::vector<std::string> Model::TakeLog() {
    std::vector<std::string> out;
    out.swap(log_);
    return out;
}

}  // namespace vpxbox
