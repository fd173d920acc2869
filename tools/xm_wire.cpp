#include "tools/xm_wire.h"

namespace xmwire {

std::vector<uint8_t> Frame(uint8_t code, const std::vector<uint8_t>& payload) {
    const size_t length = payload.size() + 1;
    std::vector<uint8_t> f;
    f.reserve(payload.size() + 7);
    f = {kStart0, kStart1, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length), code};
    f.insert(f.end(), payload.begin(), payload.end());
    f.push_back(kTrailer);
    f.push_back(kTrailer);
    return f;
}

void Scanner::Feed(const uint8_t* bytes, size_t count) { pending_.insert(pending_.end(), bytes, bytes + count); }

bool Scanner::Next(Message* out) {
    size_t at = 0;
    bool found = false;
    for (;;) {
        while (at + 1 < pending_.size() && !(pending_[at] == kStart0 && pending_[at + 1] == kStart1)) ++at;
        if (at + 4 > pending_.size()) break;  // the length is not here yet
        const size_t length = static_cast<size_t>(pending_[at + 2]) << 8 | pending_[at + 3];
        if (length == 0) {
            ++malformed_;
            at += 2;
            continue;
        }
        const size_t whole = length + 6;
        if (pending_.size() - at < whole) break;
        const uint8_t* f = pending_.data() + at;
        if (f[whole - 2] != kTrailer || f[whole - 1] != kTrailer) {
            ++malformed_;
            at += 2;
            continue;
        }
        out->code = f[4];
        out->payload.assign(f + 5, f + whole - 2);
        at += whole;
        found = true;
        break;
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(at));
    return found;
}

}  // namespace xmwire
