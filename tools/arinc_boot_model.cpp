// The ARINC adapter's boot loader (tools/arinc_boot_model.h).
#include "tools/arinc_boot_model.h"

#include <cstdio>

namespace navemu {

namespace {
constexpr char kXon = 0x11;
constexpr size_t kBlock = 256;

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string Line(const char* fmt, int a) {
    char buf[96];
    std::snprintf(buf, sizeof buf, fmt, a);
    return buf;
}
}  // namespace

bool ArincBootLoader::TakeRestart(std::string* version) {
    if (!restarted_) return false;
    restarted_ = false;
    if (version != nullptr && loaded_) *version = newVersion_;
    loaded_ = false;
    return true;
}

void ArincBootLoader::Record(std::string* out, std::vector<std::string>* lines) {
    inRecord_ = false;
    uint8_t sum = 0;
    for (uint8_t b : rec_) sum = static_cast<uint8_t>(sum + b);
    const uint8_t type = rec_[3];
    if (sum != 0 || type > 5) {
        ++bad_;
        state_ = State::kFailed;
        lines->push_back(Line(sum != 0 ? "boot: checksum error in line %d, stopped" : "boot: unknown record in line %d, stopped", line_));
        return;
    }
    ++good_;
    if (type == 1) {
        state_ = State::kLoaded;
        loaded_ = true;
        *out += '!';
        lines->push_back(Line("boot: end record, %d records loaded", good_));
    }
}

std::string ArincBootLoader::Input(const char* data, size_t n, bool at19200, std::vector<std::string>* lines) {
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        const char c = data[i];
        // "x" then "R" restarts the adapter, whatever runs.
        if (xSeen_ && c == 'R' && state_ != State::kLoading) {
            xSeen_ = false;
            state_ = State::kApplication;
            restarted_ = true;
            lines->push_back(loaded_ ? "boot: restart with the new software" : "boot: restart");
            continue;
        }
        xSeen_ = c == 'x' && state_ != State::kLoading;
        switch (state_) {
            case State::kApplication:
            case State::kWaiting:
            case State::kLoaded:
            case State::kFailed:
                // The end record's line end.
                if (state_ == State::kLoaded && (c == '\r' || c == '\n')) received_ += c;
                if (c == 'x' && at19200) {
                    if (state_ == State::kApplication) lines->push_back("boot: boot loader B1");
                    state_ = State::kWaiting;
                    out += "B1";
                } else if (c == '^' && state_ == State::kWaiting) {
                    state_ = State::kLoading;
                    received_.clear();
                    sinceXon_ = 0;
                    line_ = 1;
                    good_ = bad_ = 0;
                    inRecord_ = false;
                    out += kXon;
                    lines->push_back("boot: loading");
                }
                break;
            case State::kLoading: {
                received_ += c;
                if (c == ':' && !inRecord_) {
                    inRecord_ = true;
                    rec_.clear();
                    digits_ = 0;
                } else if (c == '\n') {
                    ++line_;
                } else if (inRecord_) {
                    const int v = Hex(c);
                    if (v < 0) {
                        ++bad_;
                        state_ = State::kFailed;
                        lines->push_back(Line("boot: bad character in line %d, stopped", line_));
                        break;
                    }
                    if (digits_ % 2 == 0) rec_.push_back(static_cast<uint8_t>(v << 4));
                    else rec_.back() = static_cast<uint8_t>(rec_.back() | v);
                    ++digits_;
                    if (digits_ == 2 * (rec_[0] + 5)) Record(&out, lines);
                } else if (c != '\r') {
                    ++bad_;
                    state_ = State::kFailed;
                    lines->push_back(Line("boot: text outside a record in line %d, stopped", line_));
                    break;
                }
                if (state_ == State::kLoading && ++sinceXon_ == kBlock) {
                    sinceXon_ = 0;
                    out += kXon;
                }
                break;
            }
        }
    }
    return out;
}

}  // namespace navemu
