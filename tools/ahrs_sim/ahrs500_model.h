// The Crossbow AHRS500 model of the AHRS emulator.
//
// The unit streams 26-byte attitude messages (AA 55, roll, pitch, heading,
// the three rates, the three accelerations, an unused word, the status word
// and the sum of bytes 2-23 remainder 65535; big-endian 16-bit values, angles
// full scale +-180 degrees, rates +-1200 degrees a second, accelerations
// +-15 g) and takes the display's 32-byte aiding messages, whose
// sums it checks and whose airspeed and altitude it logs.
//
// The alignment discrete (GPIO 92, read from the display's pin file) drives
// the magnetometer calibrations. Held high for 1.5 s it starts the next
// phase: leveling (BIT9; BIT12 clears when done), iron (BIT11; BIT10 while
// initialising, clear while the aircraft turns, set while computing; BIT13
// clears when done, or stays for a repeat), heading (BIT9 and BIT11; BIT10
// while the unit re-initialises, and BIT14 clears). A phase ends when the
// pin falls after it is done; a fall before, or a high shorter than 1.5 s
// (the display's pulse), aborts it and the next start is leveling again.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/ahrs_sim/ahrs_model.h"

namespace ahrssim {

struct Ahrs500Options {
    double roll = 0, pitch = 0, heading = 0;  // degrees, heading magnetic
    double turnRate = 0;                       // degrees a second to the right (heading moves)
    uint16_t status = 0x7000;                  // the status word's other bits and the start of 12..14
    double rateHz = 25;                        // messages a second (9600 baud takes at most 36)
    double initSeconds = 0;                    // BIT10 set for this long after the start
    // Faults: every Nth message with a wrong sum, after a false preamble, or
    // after noise.
    int badChecksumEvery = 0, falsePreambleEvery = 0, noiseEvery = 0;
    // Phase lengths, seconds.
    double levelSeconds = 5, ironInitSeconds = 2, turnSeconds = 6, computeSeconds = 2, headingSeconds = 4,
           reinitSeconds = 3;
    int ironRepeats = 0;     // iron computations that leave BIT13 set before one clears it
    bool stallFirst = false; // the first leveling never finishes (the display times it out)
    std::string gpio92Path;  // the display's pin file; empty: only SetPin moves it
};

bool ParseAhrs500Option(const std::string& arg, Ahrs500Options* o, std::string* error);
extern const char* const kAhrs500Usage;

// One attitude message: angles in degrees, rates in degrees a second,
// accelerations in g.
std::string Ahrs500Message(double roll, double pitch, double heading, const double rates[3], const double acc[3],
                           uint16_t status, bool badSum);
// The sum of bytes 2..size-3, remainder 65535.
uint16_t Ahrs500Sum(std::string_view msg);

class Ahrs500 : public AhrsModel {
public:
    explicit Ahrs500(const Ahrs500Options& options);
    void Step(int64_t nowMs) override;
    void Feed(std::string_view bytes) override;
    // The alignment discrete as the display drives it, at the time of the last Step.
    void SetPin(int value);

    enum class Phase { kNone, kLeveling, kIron, kHeading };
    Phase phase() const { return phase_; }
    uint16_t status() const;
    int goodAiding() const { return goodAiding_; }
    int badAiding() const { return badAiding_; }
    double lastAidingKt() const { return lastKt_; }
    int lastAidingFt() const { return lastFt_; }
    int sent() const { return sent_; }

private:
    enum class IronStage { kInit, kTurning, kComputing, kDone };
    void StartPhase();
    void EndPhase(bool abort, const char* why);
    void RunPhase();
    void SendDue();
    void ReadPin();

    Ahrs500Options opt_;
    bool started_ = false;
    int64_t origin_ = 0;
    double nextSend_ = 0;
    int sent_ = 0;
    uint16_t magInvalid_;  // bits 12..14
    Phase phase_ = Phase::kNone, next_ = Phase::kLeveling;
    int64_t phaseStart_ = 0;
    bool done_ = false;
    IronStage iron_ = IronStage::kInit;
    int64_t stageStart_ = 0;
    int repeatsLeft_ = 0;
    bool stalled_ = false;  // the first leveling stalled already
    bool busy_ = false;  // BIT10 from the phase
    int pin_ = 0;
    int64_t highSince_ = 0;
    bool startedThisHigh_ = false;
    int64_t pinReadAt_ = -1000;
    std::string in_;
    int goodAiding_ = 0, badAiding_ = 0;
    double lastKt_ = 0;
    int lastFt_ = 0;
};

}  // namespace ahrssim
