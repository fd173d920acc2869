#include "tools/uat/uplink.h"

#include <cstring>

namespace {

// Reads bit fields most significant bit first; past the end it reads zeros
// and remembers that it did.
class Bits {
public:
    Bits(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint32_t Take(int count) {
        uint32_t v = 0;
        for (int i = 0; i < count; ++i, ++pos_) {
            const size_t byte = pos_ / 8;
            if (byte >= size_) {
                over_ = true;
                v <<= 1;
                continue;
            }
            v = (v << 1) | ((data_[byte] >> (7 - pos_ % 8)) & 1u);
        }
        return v;
    }
    size_t BytesUsed() const { return (pos_ + 7) / 8; }
    bool Over() const { return over_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool over_ = false;
};

// 24-bit angle units of the header: 360 degrees in 2^24.
constexpr double kAngleUnit = 360.0 / 16777216.0;

// DLAC code to character: 0 end of text, 27 not used, 28 tab, 29 record
// separator, 30 line feed, 31 change cipher (not used by FIS-B text).
constexpr char kDlac[64] = {
    '\0', 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O',
    'P',  'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', '\0', '\t', '\x1e', '\n', '\0',
    ' ',  '!', '"', '#', '$', '%', '&', '\'', '(', ')', '*', '+', ',', '-', '.', '/',
    '0',  '1', '2', '3', '4', '5', '6', '7', '8', '9', ':', ';', '<', '=', '>', '?',
};
constexpr int kDlacEnd = 0;
constexpr int kDlacTab = 28;

// Next space-separated word of text from pos; pos moves past it and one space.
std::string_view Word(std::string_view text, size_t* pos) {
    const size_t start = *pos;
    size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    *pos = end < text.size() ? end + 1 : end;
    return text.substr(start, end - start);
}

}  // namespace

bool UAT_DecodeApdu(const uint8_t* data, size_t size, UAT_APDU* out) {
    *out = UAT_APDU{};
    Bits b(data, size);
    b.Take(3);  // A, G and P flags
    out->productId = static_cast<int>(b.Take(11));
    out->segmented = b.Take(1) != 0;
    out->timeOption = static_cast<int>(b.Take(2));
    if (out->timeOption >= 2) {
        out->month = static_cast<int>(b.Take(4));
        out->day = static_cast<int>(b.Take(5));
    }
    out->hour = static_cast<int>(b.Take(5));
    out->minute = static_cast<int>(b.Take(6));
    if (out->timeOption == 1 || out->timeOption == 3) out->second = static_cast<int>(b.Take(6));
    if (out->segmented) {
        out->fileId = static_cast<int>(b.Take(10));
        out->fileLength = static_cast<int>(b.Take(9));
        out->apduNumber = static_cast<int>(b.Take(9));
    }
    if (b.Over()) return false;
    const size_t header = b.BytesUsed();
    out->data = data + header;
    out->size = size - header;
    return true;
}

bool UAT_DecodeUplink(const uint8_t* payload, size_t size, UAT_UPLINK* out) {
    *out = UAT_UPLINK{};
    if (payload == nullptr || size != kUatUplinkPayload) return false;
    Bits h(payload, kUatUplinkHeader);
    UAT_STATION& s = out->station;
    const uint32_t lat = h.Take(23);
    const uint32_t lon = h.Take(24);
    s.lat = lat * kAngleUnit;
    if (s.lat > 90) s.lat -= 180;
    s.lon = lon * kAngleUnit;
    if (s.lon > 180) s.lon -= 360;
    s.positionValid = h.Take(1) != 0;
    s.utcCoupled = h.Take(1) != 0;
    h.Take(1);
    s.appDataValid = h.Take(1) != 0;
    s.slot = static_cast<int>(h.Take(5));
    s.tisbSite = static_cast<int>(h.Take(4));

    size_t at = kUatUplinkHeader;
    while (at + 2 <= size) {
        const size_t length = (static_cast<size_t>(payload[at]) << 1) | (payload[at + 1] >> 7);
        const int type = payload[at + 1] & 0x0F;
        if (length == 0) break;
        if (at + 2 + length > size) break;  // runs past the payload
        ++out->frames;
        const uint8_t* data = payload + at + 2;
        at += 2 + length;
        if (type != kUatFrameFisb) {
            ++out->otherFrames;
            continue;
        }
        UAT_APDU apdu;
        if (UAT_DecodeApdu(data, length, &apdu))
            out->apdus.push_back(apdu);
        else
            ++out->badApdus;
    }
    return true;
}

std::string UAT_DecodeDlac(const uint8_t* data, size_t size) {
    std::string text;
    Bits b(data, size);
    const size_t codes = size * 8 / 6;
    bool tab = false;
    for (size_t i = 0; i < codes; ++i) {
        const int code = static_cast<int>(b.Take(6));
        if (tab) {
            text.append(static_cast<size_t>(code), ' ');
            tab = false;
        } else if (code == kDlacEnd) {
            break;
        } else if (code == kDlacTab) {
            tab = true;
        } else if (kDlac[code] != '\0') {
            text.push_back(kDlac[code]);
        }
    }
    return text;
}

std::vector<UAT_TEXT_REPORT> UAT_TextReports(std::string_view text) {
    std::vector<UAT_TEXT_REPORT> reports;
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find('\x1e', from);
        if (end == std::string_view::npos) end = text.size();
        std::string_view record = text.substr(from, end - from);
        from = end + 1;
        while (!record.empty() && (record.front() == '\n' || record.front() == ' ')) record.remove_prefix(1);
        if (record.empty()) continue;
        UAT_TEXT_REPORT r;
        size_t pos = 0;
        r.type = Word(record, &pos);
        r.location = Word(record, &pos);
        if (r.location.empty()) continue;
        // A time is six digits and a Z; a report without one goes on with its text.
        const size_t save = pos;
        const std::string_view time = Word(record, &pos);
        if (time.size() == 7 && time[6] == 'Z' && time.find_first_not_of("0123456789") == 6)
            r.time = time;
        else
            pos = save;
        r.text = record.substr(pos);
        reports.push_back(std::move(r));
    }
    return reports;
}

int UAT_DecodeNexrad(const UAT_APDU& apdu, std::vector<UAT_NEXRAD_BLOCK>* out) {
    if (apdu.data == nullptr || apdu.size < 4) return 0;
    const uint8_t* d = apdu.data;
    const bool runLength = (d[0] & 0x80) != 0;
    const bool south = (d[0] & 0x40) != 0;
    UAT_NEXRAD_BLOCK block;
    block.scale = (d[0] >> 4) & 3;
    block.block = (static_cast<uint32_t>(d[0] & 0x0F) << 16) | (static_cast<uint32_t>(d[1]) << 8) | d[2];
    if (runLength) {
        size_t bin = 0;
        for (size_t i = 3; i < apdu.size; ++i) {
            const size_t run = (d[i] >> 3) + 1u;
            if (bin + run > kUatNexradBins) return 0;
            std::memset(block.bins + bin, d[i] & 7, run);
            bin += run;
        }
        if (south) return 0;
        out->push_back(block);
        return 1;
    }
    // Empty blocks: the low 4 bits of byte 3 give the bitmap's length in
    // bytes, counting byte 3, whose high 4 bits name the next 4 blocks; each
    // further byte names 8 more, lowest bit first. The blocks wrap within
    // the reference block's band.
    if (south) return 0;
    const uint32_t length = d[3] & 0x0F;
    if (length > apdu.size - 3) return 0;
    const uint32_t first = block.block;
    const uint32_t band = first >= kUatFirstHighBlock ? kUatBlocksHighBand : kUatBlocksPerBand;
    const uint32_t base = first >= kUatFirstHighBlock ? kUatFirstHighBlock : 0;
    const uint32_t bandStart = base + (first - base) / band * band;
    const uint32_t column = first - bandStart;
    int added = 0;
    block.empty = true;
    out->push_back(block);
    ++added;
    for (uint32_t i = 0; i < length; ++i) {
        const uint8_t bits = i == 0 ? static_cast<uint8_t>(d[3] & 0xF0) : d[3 + i];
        for (uint32_t j = 0; j < 8; ++j) {
            if ((bits & (1u << j)) == 0) continue;
            const uint32_t offset = 8 * i + j - 3;  // the bitmap's bit 3 is the reference block
            block.block = bandStart + (column + offset) % band;
            out->push_back(block);
            ++added;
        }
    }
    return added;
}

void UAT_BlockCorner(uint32_t block, double* lat, double* lon) {
    *lat = static_cast<double>(block / kUatBlocksPerBand) / 15.0;
    double west = static_cast<double>(block % kUatBlocksPerBand) * 0.8;
    if (west > 180) west -= 360;
    *lon = west;
}
