/*
 * Simulates the unit on a clock that starts at zero with the first Step. Each Step reads the
 * alignment pin, advances the calibration phase and then queues the attitude messages that have
 * come due, so a message carries the status the pin has just caused. The status word is not stored
 * but put together from the phase state whenever it is asked for. Feed works apart from this: it
 * collects aiding bytes, finds whole messages among them and checks their sums. Both report
 * through the base class's log.
 */
#include "tools/ahrs_sim/ahrs500_model.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace ahrssim {
namespace {

constexpr int kMsgSize = 26, kAidingSize = 32;
constexpr int64_t kHoldMs = 1500;  // a high this long starts a phase; shorter is a pulse
constexpr uint16_t kBit9 = 1 << 9, kBit10 = 1 << 10, kBit11 = 1 << 11, kBit12 = 1 << 12, kBit13 = 1 << 13,
                   kBit14 = 1 << 14;
constexpr uint16_t kMagBits = kBit12 | kBit13 | kBit14;
// These status bits come from the calibration state, not straight from the option. BIT10 is left
// out because the option can also hold it on.
constexpr uint16_t kManaged = kBit9 | kBit11 | kMagBits;

bool ParseNumber(const std::string& text, double* v) {
    // Without this test an empty string would pass as 0, since strtod stops at its terminator at
    // once.
    if (text.empty()) return false;
    char* end = nullptr;
    *v = strtod(text.c_str(), &end);
    // The whole text must be used up, so "5x" fails, and so do "inf" and "nan".
    return *end == 0 && std::isfinite(*v);
}

// value x 32768 / full, rounded and held within the word.
int16_t Word(double value, double full) {
    // With full = 180, 90 degrees gives 16384. +180 would give 32768, one more than the word
    // holds, and is held at 32767.
    const double v = std::round(value * 32768.0 / full);
    return static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

// High byte first. The string must already reach past at + 1, as nothing is appended.
void Put(std::string& s, int at, uint16_t v) {
    s[static_cast<size_t>(at)] = static_cast<char>(v >> 8);
    s[static_cast<size_t>(at) + 1] = static_cast<char>(v & 0xFF);
}

const char* PhaseName(Ahrs500::Phase p) {
    switch (p) {
        case Ahrs500::Phase::kLeveling: return "leveling";
        case Ahrs500::Phase::kIron: return "iron";
        case Ahrs500::Phase::kHeading: return "heading";
        default: return "none";
    }
}

}  // namespace

const char* const kAhrs500Usage =
    "  --roll=DEG --pitch=DEG --heading=DEG   fixed attitude (default 0)\n"
    "  --turn=DEG_PER_S         the heading moves (to the right when positive)\n"
    "  --status=WORD            status word, decimal or 0x hex (default 0x7000: the\n"
    "                           magnetometer not yet aligned); bits 9, 11 and 12-14 follow\n"
    "                           the alignment discrete\n"
    "  --rate=HZ                messages a second (default 25; 36 fill 9600 baud)\n"
    "  --init=S                 BIT10 (initialising) for the first S seconds\n"
    "  --bad-checksums[=N]      every Nth message with a wrong sum (default 1: all)\n"
    "  --false-preamble[=N]     a false AA 55 before every Nth message\n"
    "  --noise[=N]              five stray bytes before every Nth message\n"
    "  --level-time=S --iron-init=S --turn-time=S --compute-time=S --heading-time=S\n"
    "  --reinit-time=S          the calibration phases' lengths\n"
    "  --iron-repeats=N         iron computations that ask for a repeat first\n"
    "  --stall-first            the first leveling never finishes\n"
    "  --gpio92=FILE            the display's alignment pin file (ahrs_sim sets it from --root)\n";

bool ParseAhrs500Option(const std::string& arg, Ahrs500Options* o, std::string* error) {
    const size_t eq = arg.find('=');
    const std::string key = arg.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : arg.substr(eq + 1);
    const bool hasValue = eq != std::string::npos;
    double d = 0;
    bool ok = true;
    // For the fault options: without a value N is 1 and each message is hit, while "=3" picks
    // every third. A fraction is cut off.
    auto every = [&](int* n) {
        *n = 1;
        if (hasValue) ok = ParseNumber(value, &d) && d >= 1 && d < 1e6, *n = static_cast<int>(d);
    };
    struct Seconds {
        const char* key;
        double* field;
    };
    const Seconds seconds[] = {{"--level-time", &o->levelSeconds},  {"--iron-init", &o->ironInitSeconds},
                               {"--turn-time", &o->turnSeconds},     {"--compute-time", &o->computeSeconds},
                               {"--heading-time", &o->headingSeconds}, {"--reinit-time", &o->reinitSeconds},
                               {"--init", &o->initSeconds}};
    // A bad length leaves the field at its earlier value.
    for (const Seconds& s : seconds) {
        if (key == s.key) {
            ok = hasValue && ParseNumber(value, &d) && d >= 0;
            if (ok) *s.field = d;
            if (!ok) *error = "bad value: " + arg;
            return ok;
        }
    }
    if (key == "--roll" || key == "--pitch" || key == "--heading" || key == "--turn") {
        ok = hasValue && ParseNumber(value, &d);
        // The chain of conditions selects the field itself, which then takes the value.
        if (ok) (key == "--roll" ? o->roll : key == "--pitch" ? o->pitch : key == "--heading" ? o->heading : o->turnRate) = d;
    } else if (key == "--status") {
        char* end = nullptr;
        // Base 0 takes decimal, 0x hex and, with a leading 0, octal: "010" is 8.
        const unsigned long v = strtoul(value.c_str(), &end, 0);
        ok = hasValue && !value.empty() && *end == 0 && v <= 0xFFFF;
        if (ok) o->status = static_cast<uint16_t>(v);
    } else if (key == "--rate") {
        ok = hasValue && ParseNumber(value, &d) && d > 0 && d <= 100;
        if (ok) o->rateHz = d;
    } else if (key == "--iron-repeats") {
        ok = hasValue && ParseNumber(value, &d) && d >= 0 && d <= 100;
        if (ok) o->ironRepeats = static_cast<int>(d);
    } else if (key == "--stall-first" && !hasValue) {
        // With a value attached the option falls through to the "not an option" error.
        o->stallFirst = true;
    } else if (key == "--bad-checksums") {
        every(&o->badChecksumEvery);
    } else if (key == "--false-preamble") {
        every(&o->falsePreambleEvery);
    } else if (key == "--noise") {
        every(&o->noiseEvery);
    } else if (key == "--gpio92") {
        ok = hasValue && !value.empty();
        o->gpio92Path = value;
    } else {
        *error = "not an option of ahrs500: " + arg;
        return false;
    }
    if (!ok) *error = "bad value: " + arg;
    return ok;
}

uint16_t Ahrs500Sum(std::string_view msg) {
    uint32_t sum = 0;
    // Skips the two preamble bytes and the sum itself: bytes 2-23 of a 26-byte message, 2-29 of a
    // 32-byte one. Writing i + 2 on the left keeps the unsigned size from wrapping on a very short
    // message.
    for (size_t i = 2; i + 2 < msg.size(); ++i) sum += static_cast<uint8_t>(msg[i]);
    return static_cast<uint16_t>(sum % 65535u);
}

std::string Ahrs500Message(double roll, double pitch, double heading, const double rates[3], const double acc[3],
                           uint16_t status, bool badSum) {
    std::string m(kMsgSize, '\0');
    m[0] = static_cast<char>(0xAA);
    m[1] = static_cast<char>(0x55);
    // Heading as the unit sends it: -180..180.
    double h = std::fmod(heading, 360.0);
    // 270 becomes -90, sent as -16384. 180 becomes -180, which fits the word exactly as -32768.
    if (h >= 180) h -= 360;
    if (h < -180) h += 360;
    // Rates are scaled in tenths of a degree a second and accelerations in thousandths of a g: 3
    // degrees a second gives 82, 1 g gives 2185. The y acceleration changes sign on the wire.
    const int16_t w[9] = {Word(roll, 180), Word(pitch, 180), Word(h, 180),
                          Word(rates[0] * 10, 12000), Word(rates[1] * 10, 12000), Word(rates[2] * 10, 12000),
                          Word(acc[0] * 1000, 15000), Word(-acc[1] * 1000, 15000), Word(acc[2] * 1000, 15000)};
    // The nine words fill bytes 2-19. Bytes 20-21 keep the zeros the string was made with.
    for (int i = 0; i < 9; ++i) Put(m, 2 + 2 * i, static_cast<uint16_t>(w[i]));
    Put(m, 22, status);
    // The sum goes in last because it covers the status too. Flipping its lowest bit makes it
    // wrong whatever its value.
    Put(m, 24, static_cast<uint16_t>(Ahrs500Sum(m) ^ (badSum ? 1 : 0)));
    return m;
}

Ahrs500::Ahrs500(const Ahrs500Options& options)
    : opt_(options), magInvalid_(static_cast<uint16_t>(options.status & kMagBits)), repeatsLeft_(options.ironRepeats) {}

uint16_t Ahrs500::status() const {
    // With the default 0x7000, leveling reads 0x7200. Once leveling is done, the start of iron
    // reads 0x6C00: BIT12 gone, BIT11 and BIT10 set.
    uint16_t s = static_cast<uint16_t>((opt_.status & ~kManaged & ~kBit10) | magInvalid_);
    if ((opt_.status & kBit10) != 0 || busy_ || now_ < static_cast<int64_t>(opt_.initSeconds * 1000)) s |= kBit10;
    switch (phase_) {
        case Phase::kLeveling: s |= kBit9; break;
        case Phase::kIron: s |= kBit11; break;
        case Phase::kHeading: s |= kBit9 | kBit11; break;
        default: break;
    }
    return s;
}

void Ahrs500::SetPin(int value) {
    value = value != 0;
    // The pin file is read over and over, so only a change counts. Otherwise each read of a high
    // would restart the hold time.
    if (value == pin_) return;
    pin_ = value;
    Log("discrete 92 -> %d", value);
    if (value) {
        highSince_ = now_;
        startedThisHigh_ = false;
        return;
    }
    const bool pulse = now_ - highSince_ < kHoldMs;
    // The heading phase ends by itself with the pin still high, so its fall arrives here. Being
    // longer than a pulse, it leaves the order of phases alone.
    if (phase_ == Phase::kNone) {
        if (pulse) next_ = Phase::kLeveling;
        return;
    }
    // A fall after the work is done moves on to the next phase, and one before it sends the
    // sequence back to leveling.
    if (pulse || !done_) EndPhase(true, pulse ? "a pulse" : "the discrete fell before the end");
    else EndPhase(false, "done");
}

void Ahrs500::StartPhase() {
    phase_ = next_;
    phaseStart_ = stageStart_ = now_;
    done_ = false;
    busy_ = false;
    iron_ = IronStage::kInit;
    if (phase_ == Phase::kLeveling && opt_.stallFirst && !stalled_) {
        stalled_ = true;
        done_ = false;
        Log("leveling calibration started (it will not finish)");
        // A start far in the future keeps the elapsed time negative, so leveling can't complete
        // and the pin's fall aborts it. stalled_ lets the next attempt run normally.
        phaseStart_ = INT64_MAX / 2;
        return;
    }
    if (phase_ == Phase::kIron) {
        // Iron opens with its initialising stage, hence BIT10. The repeats are refilled and BIT13
        // is set again even if an earlier run had cleared it.
        busy_ = true;
        repeatsLeft_ = opt_.ironRepeats;
        magInvalid_ |= kBit13;
    }
    Log("%s calibration started", PhaseName(phase_));
}

void Ahrs500::EndPhase(bool abort, const char* why) {
    Log("%s calibration %s (%s)", PhaseName(phase_), abort ? "aborted" : "ended", why);
    // Kept because phase_ is cleared before the successor is chosen: leveling, iron, heading, then
    // leveling again.
    const Phase was = phase_;
    phase_ = Phase::kNone;
    busy_ = false;
    if (abort) next_ = Phase::kLeveling;
    else next_ = was == Phase::kLeveling ? Phase::kIron : was == Phase::kIron ? Phase::kHeading : Phase::kLeveling;
}

void Ahrs500::RunPhase() {
    // One high starts at most one phase. Without startedThisHigh_, leveling would begin as soon as
    // heading ended under a pin still held high.
    if (pin_ && !startedThisHigh_ && phase_ == Phase::kNone && now_ - highSince_ >= kHoldMs) {
        startedThisHigh_ = true;
        StartPhase();
    }
    // Taken after a possible StartPhase, so a phase that has just begun counts from zero.
    const int64_t inPhase = now_ - phaseStart_, inStage = now_ - stageStart_;
    auto ms = [](double s) { return static_cast<int64_t>(s * 1000); };
    switch (phase_) {
        case Phase::kLeveling:
            if (!done_ && inPhase >= ms(opt_.levelSeconds) && phaseStart_ <= now_) {
                done_ = true;
                magInvalid_ &= static_cast<uint16_t>(~kBit12);
                Log("leveling done");
            }
            break;
        case Phase::kIron:
            // One Step moves at most one stage, and each stage is timed from its own start. With
            // the default lengths of 2, 6 and 2 seconds iron is done after about 10 seconds, and
            // each repeat adds another 8.
            if (iron_ == IronStage::kInit && inStage >= ms(opt_.ironInitSeconds)) {
                iron_ = IronStage::kTurning;
                stageStart_ = now_;
                busy_ = false;
                Log("iron: turn the aircraft");
            } else if (iron_ == IronStage::kTurning && inStage >= ms(opt_.turnSeconds)) {
                iron_ = IronStage::kComputing;
                stageStart_ = now_;
                busy_ = true;
                Log("iron: turned, computing");
            } else if (iron_ == IronStage::kComputing && inStage >= ms(opt_.computeSeconds)) {
                busy_ = false;
                stageStart_ = now_;
                // A repeat goes back to turning, not to initialising, and leaves BIT13 set.
                if (repeatsLeft_ > 0) {
                    --repeatsLeft_;
                    iron_ = IronStage::kTurning;
                    Log("iron: invalid, turn again");
                } else {
                    iron_ = IronStage::kDone;
                    done_ = true;
                    magInvalid_ &= static_cast<uint16_t>(~kBit13);
                    Log("iron done");
                }
            }
            break;
        case Phase::kHeading:
            // Both limits count from the start of the phase: by default BIT14 clears and BIT10
            // sets at 4 seconds, and the phase ends at 4 + 3 = 7 without waiting for the pin to
            // fall.
            if (!busy_ && !done_ && inPhase >= ms(opt_.headingSeconds)) {
                busy_ = true;
                magInvalid_ &= static_cast<uint16_t>(~kBit14);
                Log("heading offset taken, re-initialising");
            } else if (busy_ && inPhase >= ms(opt_.headingSeconds + opt_.reinitSeconds)) {
                done_ = true;
                EndPhase(false, "re-initialised");
            }
            break;
        default:
            break;
    }
}

void Ahrs500::ReadPin() {
    // At most one read every 20 ms. pinReadAt_ starts at -1000 so that the first Step reads at
    // once.
    if (opt_.gpio92Path.empty() || now_ - pinReadAt_ < 20) return;
    pinReadAt_ = now_;
    std::ifstream f(opt_.gpio92Path);
    char c = 0;
    // A missing file or another character leaves the pin as it was.
    if (f.get(c) && (c == '0' || c == '1')) SetPin(c - '0');
}

void Ahrs500::SendDue() {
    const double period = 1000.0 / opt_.rateHz;
    // The due time advances by the exact period, so fractions such as 27.78 ms at 36 Hz don't add
    // up to drift. After a late Step the backlog goes out together, with the same time and
    // heading.
    while (static_cast<double>(now_) >= nextSend_) {
        nextSend_ += period;
        ++sent_;
        const double t = static_cast<double>(now_) / 1000.0;
        const double heading = opt_.heading + opt_.turnRate * t;
        const double rates[3] = {0, 0, opt_.turnRate};
        const double rr = opt_.roll * M_PI / 180, pr = opt_.pitch * M_PI / 180;
        // Level flight at the bank: the load is along the body's z, one g of
        // lift over the cosine of the bank.
        const double acc[3] = {std::sin(pr), 0, std::cos(pr) / std::max(0.2, std::cos(rr))};
        // The length is given because the bytes include a NUL, which would end a plain C string
        // early.
        if (opt_.noiseEvery > 0 && sent_ % opt_.noiseEvery == 0) Queue(std::string("\x13\x00\x55\x7F\x01", 5));
        if (opt_.falsePreambleEvery > 0 && sent_ % opt_.falsePreambleEvery == 0)
            Queue(std::string("\xAA\x55\x01\x02\x03\x04", 6));
        const bool bad = opt_.badChecksumEvery > 0 && sent_ % opt_.badChecksumEvery == 0;
        Queue(Ahrs500Message(opt_.roll, opt_.pitch, heading, rates, acc, status(), bad));
    }
}

void Ahrs500::Step(int64_t nowMs) {
    if (!started_) {
        started_ = true;
        origin_ = nowMs;
        Log("ahrs500: %.0f messages a second, status 0x%04X", opt_.rateHz, status());
    }
    // The clock never runs backwards, even if a caller passes an earlier time.
    if (nowMs - origin_ > now_) now_ = nowMs - origin_;
    ReadPin();
    RunPhase();
    SendDue();
}

void Ahrs500::Feed(std::string_view bytes) {
    in_.append(bytes);
    size_t at = 0;
    while (true) {
        const size_t start = in_.find("\xAA\x55", at);
        if (start == std::string::npos) {
            if (in_.size() - at > 1) Log("aiding: %zu stray bytes", in_.size() - at - (in_.back() == '\xAA' ? 1 : 0));
            // A trailing AA is kept, as its 55 may arrive with the next call.
            at = in_.back() == '\xAA' ? in_.size() - 1 : in_.size();
            break;
        }
        if (start > at) Log("aiding: %zu stray bytes", start - at);
        // An incomplete message stays in the buffer from its preamble on until more bytes come.
        if (in_.size() - start < kAidingSize) {
            at = start;
            break;
        }
        // The view points into in_, so the buffer may be trimmed only after the loop.
        const std::string_view m(in_.data() + start, kAidingSize);
        const uint16_t given = static_cast<uint16_t>((static_cast<uint8_t>(m[30]) << 8) | static_cast<uint8_t>(m[31]));
        const uint16_t sum = Ahrs500Sum(m);
        const auto u8 = [&](int i) { return static_cast<uint32_t>(static_cast<uint8_t>(m[static_cast<size_t>(i)])); };
        // Speed is in sixteenths of a knot and altitude in tens of feet: 1920 is 120.0 kt, 550 is
        // 5500 ft.
        lastKt_ = static_cast<double>((u8(20) << 8) | u8(21)) / 16.0;
        lastFt_ = static_cast<int32_t>((u8(22) << 24) | (u8(23) << 16) | (u8(24) << 8) | u8(25)) * 10;
        if (given == sum) {
            ++goodAiding_;
            Log("aiding: tas %.1f kt, altitude %d ft, sum %04X good", lastKt_, lastFt_, sum);
        } else {
            ++badAiding_;
            Log("aiding: sum %04X, computed %04X: bad", given, sum);
        }
        // A message with a bad sum is skipped whole too; the search does not look for a preamble
        // inside it.
        at = start + kAidingSize;
    }
    in_.erase(0, at);
}

}  // namespace ahrssim
