// The ARINC adapter's boot loader, as the adapter runs it for a software load:
// woken by "x" at 19200 baud (it answers "B1"; at any other speed the "x" is
// not understood), it takes "^" and then Intel HEX text, checks every record
// as it arrives, sends XON for each 256 bytes taken (and one at once after the
// "^"), and "!" after the end record. A bad record stops it: it answers
// nothing more. "x" then "R" at any speed restarts the adapter, with the new
// version when a whole image was loaded. The adapter's application is silent
// while the boot loader runs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace navemu {

class ArincBootLoader {
public:
    enum class State { kApplication, kWaiting, kLoading, kLoaded, kFailed };
    explicit ArincBootLoader(std::string newVersion = "V2.00") : newVersion_(std::move(newVersion)) {}
    // Takes bytes from the display, the line at 19200 baud or not; returns the
    // boot loader's answer and appends one readable line per event.
    std::string Input(const char* data, size_t n, bool at19200, std::vector<std::string>* lines);
    State state() const { return state_; }
    // True while the application is stopped.
    bool running() const { return state_ != State::kApplication; }
    // True once after each restart; *version is then the version to report.
    bool TakeRestart(std::string* version);
    // The text taken after "^", as it arrived.
    const std::string& received() const { return received_; }
    int goodRecords() const { return good_; }
    int badRecords() const { return bad_; }

private:
    void Record(std::string* out, std::vector<std::string>* lines);
    State state_ = State::kApplication;
    std::string newVersion_;
    bool loaded_ = false;    // a whole image went in since the last restart
    bool xSeen_ = false;     // the previous byte was "x"
    bool restarted_ = false;
    std::string received_;
    size_t sinceXon_ = 0;
    int line_ = 1;
    // The record being read: its digits so far.
    std::vector<uint8_t> rec_;
    int digits_ = 0;
    bool inRecord_ = false;
    int good_ = 0, bad_ = 0;
};

}  // namespace navemu
