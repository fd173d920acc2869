// The VP-X boot loader model (see vpx_boot_model.h).
#include "tools/vpx_box/vpx_boot_model.h"

#include <algorithm>
#include <cstdio>

namespace vpxbox {

namespace {
// A command frame is the sync pair, a letter, a count of 16-bit words and one more header byte,
// then twice that count of payload bytes. Answers go back without any such framing.
constexpr uint8_t kSync0 = 0x69, kSync1 = 0x96;
constexpr size_t kHeader = 5;

// Yields 0 when the payload is too short, so a truncated command acts on address 0 or length 0
// instead of reading past the end.
uint32_t Le16(const std::vector<uint8_t>& p, size_t at) {
    return at + 1 < p.size() ? static_cast<uint32_t>(p[at] | (p[at + 1] << 8)) : 0;
}
}  // namespace

BootLoader::BootLoader(BootOptions options)
    : opt_(std::move(options)), flash_(kFlashSize, 0xFF), written_(kFlashSize, 0), checked_(kFlashSize, 0) {}

void BootLoader::Receive(const uint8_t* data, size_t size) {
    rx_.insert(rx_.end(), data, data + size);
    for (;;) {
        // Hunt for the sync pair; bytes before it are noise.
        size_t s = 0;
        while (s + 1 < rx_.size() && !(rx_[s] == kSync0 && rx_[s + 1] == kSync1)) ++s;
        // The hunt stops on the last byte, which stays buffered, so a sync pair split between two
        // calls is still found.
        if (s > 0) rx_.erase(rx_.begin(), rx_.begin() + static_cast<std::ptrdiff_t>(s));
        if (rx_.size() < kHeader) return;
        // A count of 3 gives 5 + 6 = 11 bytes; until they have all arrived the frame stays in rx_
        // for the next call.
        const size_t total = kHeader + 2u * rx_[3];
        if (rx_.size() < total) return;
        lastFrame_.assign(rx_.begin(), rx_.begin() + static_cast<std::ptrdiff_t>(total));
        const std::vector<uint8_t> payload(rx_.begin() + kHeader, rx_.begin() + static_cast<std::ptrdiff_t>(total));
        const uint8_t letter = rx_[2];
        rx_.erase(rx_.begin(), rx_.begin() + static_cast<std::ptrdiff_t>(total));
        Command(letter, payload);
    }
}

void BootLoader::Answer(const std::vector<uint8_t>& bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }

void BootLoader::Command(uint8_t letter, const std::vector<uint8_t>& p) {
    commands_ += static_cast<char>(letter);
    if (letter == '!') {
        // The low byte comes first: payload bytes 2 to 5 of 78 56 34 12 (hex) give 0x12345678.
        const uint32_t value = p.size() >= 6 ? static_cast<uint32_t>(p[2] | (p[3] << 8) | (p[4] << 16) | (p[5] << 24)) : 0;
        if (Le16(p, 0) != 3 || (opt_.checkUnlock && value != opt_.unlock)) {
            log_.push_back("boot: start refused (wrong unlock value)");
            return;
        }
        unlocked_ = true;
        log_.push_back("boot: started");
        // Silence on '!' drops only the answer: the loader is unlocked by then and goes on to obey
        // later commands.
        if (opt_.silentOn != '!') Answer({'!', '!', '!'});
        return;
    }
    if (!unlocked_) {
        log_.push_back(std::string("boot: '") + static_cast<char>(letter) + "' before the start, ignored");
        return;
    }
    // Here silence drops the whole command: a silenced 'P' stores nothing, and a silenced 'X'
    // never sets exited_.
    if (opt_.silentOn == static_cast<char>(letter)) return;
    switch (letter) {
    case 'Q': Answer(std::vector<uint8_t>(opt_.queryAnswer.begin(), opt_.queryAnswer.end())); break;
    case 'S':
        if (opt_.wrongSignature) Answer({0x01, 0x97, 0x1E});
        else Answer({0x01, 0x98, 0x1E});
        break;
    case 'E':
        std::fill(flash_.begin(), flash_.end(), 0xFF);
        std::fill(written_.begin(), written_.end(), 0);
        std::fill(checked_.begin(), checked_.end(), 0);
        log_.push_back("boot: flash erased");
        Answer({'e'});
        break;
    case 'P': {
        // The address counts 16-bit words, so 0x100 means byte 0x200.
        const size_t at = 2u * Le16(p, 0);
        programSizes_.push_back(p.size());
        for (size_t i = 2; i < p.size() && at + i - 2 < kFlashSize; ++i) {
            flash_[at + i - 2] = p[i];
            written_[at + i - 2] = 1;
            // A rewritten byte must be read back again before it counts as verified.
            checked_[at + i - 2] = 0;
        }
        Answer({'p'});
        break;
    }
    case 'R': {
        // Unlike the address, the length is in bytes.
        const size_t at = 2u * Le16(p, 0), n = Le16(p, 2);
        ++reads_;
        std::vector<uint8_t> bytes;
        for (size_t i = 0; i < n && at + i < kFlashSize; ++i) {
            uint8_t b = flash_[at + i];
            // A flipCount of 0 flips every read of the byte; with 2, the third read is the first
            // to return the true value.
            const bool flip = opt_.flipAt >= 0 && at + i == static_cast<size_t>(opt_.flipAt) &&
                              (opt_.flipCount == 0 || flipsDone_ < opt_.flipCount);
            if (flip) {
                ++flipsDone_;
                b = static_cast<uint8_t>(b ^ 0x01);
            } else {
                // Only a true value marks the byte, so a flipped read alone leaves it unverified.
                checked_[at + i] = 1;
            }
            bytes.push_back(b);
        }
        Answer(bytes);
        break;
    }
    case 'X':
        exited_ = true;
        log_.push_back(Verified() ? "boot: exit, image verified" : "boot: exit, image NOT verified");
        break;
    case 'V': Answer({'v', '1'}); break;
    default: log_.push_back("boot: unknown command"); break;
    }
}

// True once each written byte other than 0xFF has been read back unflipped since its last write;
// false when there is no such byte, as after an erase alone.
bool BootLoader::Verified() const {
    bool any = false;
    for (size_t i = 0; i < kFlashSize; ++i) {
        // An odd chunk's pad byte writes FF, which the erase left there anyway.
        if (written_[i] == 0 || flash_[i] == 0xFF) continue;
        any = true;
        if (checked_[i] == 0) return false;
    }
    return any;
}

// The swap empties the queue, so each answer is handed out once.
std::vector<uint8_t> BootLoader::TakeOutput() {
    std::vector<uint8_t> o;
    o.swap(out_);
    return o;
}

std::vector<std::string> BootLoader::TakeLog() {
    std::vector<std::string> l;
    l.swap(log_);
    return l;
}

}  // namespace vpxbox
