#include "tools/gdl90_wire.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gdl90wire {

namespace {

struct CrcTable {
    uint16_t entry[256];
    CrcTable() {
        for (unsigned i = 0; i < 256; ++i) {
            unsigned crc = i << 8;
            for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
            entry[i] = static_cast<uint16_t>(crc);
        }
    }
};
const CrcTable& Table() {
    static const CrcTable table;
    return table;
}

void Escaped(uint8_t b, std::vector<uint8_t>* out) {
    if (b == kFlag || b == kEscape) {
        out->push_back(kEscape);
        out->push_back(static_cast<uint8_t>(b ^ kEscapeXor));
    } else {
        out->push_back(b);
    }
}

void Put24(uint8_t* at, int32_t v) {
    at[0] = static_cast<uint8_t>(v >> 16);
    at[1] = static_cast<uint8_t>(v >> 8);
    at[2] = static_cast<uint8_t>(v);
}

int32_t Angle24(double degrees) {
    return static_cast<int32_t>(std::lround(degrees * 8388608.0 / 180.0)) & 0xFFFFFF;
}

uint64_t Le(const uint8_t* at, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | at[i];
    return v;
}
double LeDouble(const uint8_t* at) {
    const uint64_t v = Le(at, 8);
    double d;
    std::memcpy(&d, &v, sizeof d);
    return d;
}
float LeFloat(const uint8_t* at) {
    const uint32_t v = static_cast<uint32_t>(Le(at, 4));
    float f;
    std::memcpy(&f, &v, sizeof f);
    return f;
}

}  // namespace

uint16_t CrcTableEntry(uint8_t i) { return Table().entry[i]; }

uint16_t Crc(const uint8_t* bytes, size_t count) {
    const CrcTable& t = Table();
    uint16_t crc = 0;
    for (size_t i = 0; i < count; ++i) crc = static_cast<uint16_t>(t.entry[crc >> 8] ^ (crc << 8) ^ bytes[i]);
    return crc;
}

std::vector<uint8_t> Frame(uint8_t id, const uint8_t* payload, size_t size, bool corruptCrc) {
    std::vector<uint8_t> message(1 + size);
    message[0] = id;
    if (size > 0) std::memcpy(message.data() + 1, payload, size);
    uint16_t crc = Crc(message.data(), message.size());
    if (corruptCrc) crc ^= 0x0101;
    message.push_back(static_cast<uint8_t>(crc));
    message.push_back(static_cast<uint8_t>(crc >> 8));
    std::vector<uint8_t> out;
    out.reserve(2 * message.size() + 2);
    out.push_back(kFlag);
    for (uint8_t b : message) Escaped(b, &out);
    out.push_back(kFlag);
    return out;
}

int CrcGood(const uint8_t* message, size_t size) {
    if (message == nullptr || size < 3) return 0;
    const uint16_t crc = Crc(message, size - 2);
    return message[size - 2] == (crc & 0xFF) && message[size - 1] == (crc >> 8) ? 1 : 0;
}

void Scanner::Feed(const uint8_t* bytes, size_t count) { pending_.insert(pending_.end(), bytes, bytes + count); }

bool Scanner::Next(Message* out) {
    for (;;) {
        const auto open = std::find(pending_.begin(), pending_.end(), kFlag);
        pending_.erase(pending_.begin(), open);  // bytes outside any frame
        if (pending_.empty()) return false;
        const auto close = std::find(pending_.begin() + 1, pending_.end(), kFlag);
        if (close == pending_.end()) {
            if (pending_.size() > kFrameMax) {  // the closing flag was lost
                ++malformed_;
                pending_.erase(pending_.begin());
                continue;
            }
            return false;
        }
        if (static_cast<size_t>(close - pending_.begin()) + 1 > kFrameMax) {
            ++malformed_;
            pending_.erase(pending_.begin(), close);
            continue;
        }
        // Unescape the bytes between the flags; the closing flag stays, as it
        // may open the next frame.
        std::vector<uint8_t> message;
        bool broken = false;
        for (auto it = pending_.begin() + 1; it != close; ++it) {
            if (*it != kEscape) {
                message.push_back(*it);
            } else if (it + 1 == close) {
                broken = true;
            } else {
                ++it;
                message.push_back(static_cast<uint8_t>(*it ^ kEscapeXor));
            }
        }
        const bool empty = close == pending_.begin() + 1;  // two flags in a row
        pending_.erase(pending_.begin(), close);
        if (empty) continue;
        if (broken || message.size() < 3) {
            ++malformed_;
            continue;
        }
        if (!CrcGood(message.data(), message.size())) {
            ++badCrc_;
            continue;
        }
        out->id = message[0];
        out->payload.assign(message.begin() + 1, message.end() - 2);
        return true;
    }
}

std::array<uint8_t, kReportSize> ReportPayload(const Report& r) {
    std::array<uint8_t, kReportSize> p{};
    p[0] = static_cast<uint8_t>((r.alert ? 0x10 : 0x00) | (r.addressType & 0x0F));
    Put24(&p[1], static_cast<int32_t>(r.address & 0xFFFFFF));
    Put24(&p[4], Angle24(r.lat));
    Put24(&p[7], Angle24(r.lon));
    const int altitude = std::clamp((r.altitudeFt + 1000) / 25, 0, 0xFFE);
    p[10] = static_cast<uint8_t>(altitude >> 4);
    p[11] = static_cast<uint8_t>((altitude & 0x0F) << 4 | (r.misc & 0x0F));
    p[12] = static_cast<uint8_t>((r.nic & 0x0F) << 4 | (r.nacp & 0x0F));
    const int hv = std::clamp(r.hvelKt, 0, 0xFFE);
    const int vv = std::clamp(r.vvelFpm / 64, -509, 509) & 0xFFF;
    p[13] = static_cast<uint8_t>(hv >> 4);
    p[14] = static_cast<uint8_t>((hv & 0x0F) << 4 | vv >> 8);
    p[15] = static_cast<uint8_t>(vv);
    const double track = std::fmod(std::fmod(r.trackDeg, 360.0) + 360.0, 360.0);
    p[16] = static_cast<uint8_t>(std::lround(track * 256.0 / 360.0) & 0xFF);
    p[17] = r.emitter;
    for (size_t i = 0; i < 8; ++i) p[18 + i] = i < r.callsign.size() ? static_cast<uint8_t>(r.callsign[i]) : ' ';
    p[26] = static_cast<uint8_t>(r.priority << 4);
    return p;
}

int ReadDisplayOwnship(const uint8_t* payload, size_t size, DisplayOwnship* out) {
    if (payload == nullptr || size != kDisplayOwnshipSize) return 0;
    out->lat = LeDouble(payload + 8);
    out->lon = LeDouble(payload + 16);
    out->altitudeFt = LeDouble(payload + 24);
    out->utcSeconds = LeFloat(payload + 32);
    out->speedMs = LeDouble(payload + 40);
    out->trackDeg = LeDouble(payload + 48);
    return 1;
}

}  // namespace gdl90wire
