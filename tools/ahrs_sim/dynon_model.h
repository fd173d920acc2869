// The Dynon model of the AHRS emulator: a receive-only unit streaming
// fixed-column ASCII lines at 115200 baud.
//
// The display counts a line's columns from the LF that ended the line before
// (column 0), so the model lays its line out for that count:
//    1-7  run time HHMMSS and tenths    8-11 pitch, degrees x 10 ("%+04d")
//   12-16 roll, degrees x 10            17-19 heading, degrees 0..359
//   20-23 airspeed, knots x 10          24-28 altitude, feet
//   29-32 rate of turn, degrees x 10/s  33-35 lateral g x 100
//   36-38 vertical g x 10               39-40 angle of attack
//   41-46 status: three hex digits h1 h2 h3 (read by the display as
//         h1 x 65536 + h2 x 256 + h3) and "000"
//   47-48 "00"   49-50 checksum: the sum of columns 0-48 modulo 256, two
//                upper-case hex digits   51 "0"   then CR LF
// which is 53 bytes from the LF through the CR. A bank is flown as a
// coordinated level turn: no lateral g, the vertical 1/cos(bank).
// The unit takes no input; whatever the display sends is logged.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/ahrs_sim/ahrs_model.h"

namespace ahrssim {

struct DynonOptions {
    double roll = 0, pitch = 0, heading = 0;  // degrees, heading magnetic
    double turnRate = 0;                      // degrees a second to the right; the heading moves
    double airspeedKt = 0, altitudeFt = 0;
    double rateHz = 64;                       // lines a second
    int status = 0;                           // the three status digits, 0x000..0xFFF
    double silentAfterS = -1;                 // nothing is sent from then on
    // Faults: every Nth line (0 never).
    int badChecksumEvery = 0;  // its checksum one off
    int shortEvery = 0;        // cut after 40 characters, CR LF
    int noiseEvery = 0;        // 12 bytes of noise (no LF, one lone CR) before it
};

bool ParseDynonOption(const std::string& arg, DynonOptions* o, std::string* error);
extern const char* const kDynonUsage;
// The model from its options; null with *error set on a bad one.
std::unique_ptr<AhrsModel> MakeDynon(const std::vector<std::string>& options, std::string* error);

// The checksum of a line: the LF before it and its first 48 characters.
uint8_t DynonLineSum(std::string_view line);

class Dynon : public AhrsModel {
public:
    explicit Dynon(const DynonOptions& options);
    void Step(int64_t nowMs) override;
    void Feed(std::string_view bytes) override;

    // The line due at the unit's time ms (the attitude then), with CR LF.
    std::string Line(int64_t ms) const;
    int linesSent() const { return sent_; }

private:
    DynonOptions opt_;
    bool started_ = false;
    int64_t origin_ = 0;
    double nextOutput_ = 0;
    int sent_ = 0;
    uint32_t noiseSeed_ = 12345;
    bool silentLogged_ = false;
};

}  // namespace ahrssim
