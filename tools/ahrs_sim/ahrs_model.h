// The AHRS emulator's models: a unit on a serial line, driven by a clock that
// the holder advances (the real-time program, or a test's manual clock).
//
//   Step(nowMs)   the unit's time moves to nowMs (never backwards); output that
//                 falls due is queued
//   Feed(bytes)   bytes the display sent, handled at the time of the last Step
//   Output()      the bytes queued for the display since the last call
//   TakeLog()     the log lines since the last call (every command received,
//                 its verdict, and what the unit did), each starting with the
//                 unit's time in seconds
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ahrssim {

class AhrsModel {
public:
    virtual ~AhrsModel() = default;
    virtual void Step(int64_t nowMs) = 0;
    virtual void Feed(std::string_view bytes) = 0;
    std::string Output();
    std::vector<std::string> TakeLog();

protected:
    void Log(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void Queue(std::string_view bytes) { out_.append(bytes); }
    int64_t now_ = 0;  // the unit's time, ms since the first Step

private:
    std::string out_;
    std::vector<std::string> log_;
};

// The models the emulator knows, by their --model names.
inline constexpr const char* kModelNames[] = {"vn100", "ahrs500", "uu", "dynon"};

// Makes a model from its name and its options ("--roll=20" and so on). Null
// with *error set for an unknown or unbuilt model or a bad option.
std::unique_ptr<AhrsModel> MakeAhrsModel(std::string_view name, const std::vector<std::string>& options,
                                         std::string* error);

}  // namespace ahrssim
