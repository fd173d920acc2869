#include "tools/uat/products.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

void PutLe32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutLeFloat(uint8_t* at, double d) {
    const float f = static_cast<float>(d);
    uint32_t v;
    std::memcpy(&v, &f, sizeof v);
    PutLe32(at, v);
}

// Text reports with their trailing line feeds and spaces cut.
std::string Trimmed(const std::string& s) {
    size_t end = s.size();
    while (end > 0 && (s[end - 1] == '\n' || s[end - 1] == ' ')) --end;
    return s.substr(0, end);
}

bool IsMetar(const std::string& type) { return type == "METAR" || type == "SPECI"; }
bool IsTaf(const std::string& type) { return type.compare(0, 3, "TAF") == 0; }

}  // namespace

void UatProducts::AddUplink(const UAT_UPLINK& uplink, uint32_t heard) {
    AddGroundStation(uplink.station, heard);
    for (const UAT_APDU& apdu : uplink.apdus) {
        ++productCounts_[apdu.productId];
        if (apdu.segmented) continue;  // the pieces of a longer product are not joined
        if (apdu.productId == kUatProductText) AddText(apdu);
        if (apdu.productId == kUatProductNexradRegional || apdu.productId == kUatProductNexradConus)
            AddNexrad(apdu);
    }
}

void UatProducts::AddText(const UAT_APDU& apdu) {
    for (const UAT_TEXT_REPORT& r : UAT_TextReports(UAT_DecodeDlac(apdu.data, apdu.size))) {
        ++textReports_;
        std::string body = r.time.empty() ? r.text : r.time + " " + r.text;
        body = Trimmed(body);
        if (IsMetar(r.type)) {
            Store(&metar_, r.location, r.location + " " + body);
            changed_ |= 1u << kUatMetar;
        } else if (IsTaf(r.type)) {
            Store(&taf_, r.location, "FT " + r.location + " " + body);
            changed_ |= 1u << kUatTaf;
        }
    }
}

void UatProducts::Store(TextTable* table, const std::string& station, std::string record) {
    if (record.size() >= kUatTextRecord) record.resize(kUatTextRecord - 1);
    const auto found = table->index.find(station);
    if (found != table->index.end()) {
        table->records[found->second] = std::move(record);
    } else if (table->records.size() < kUatMaxStations) {
        table->index.emplace(station, table->records.size());
        table->records.push_back(std::move(record));
    }
}

std::vector<uint8_t> UatProducts::Records(const TextTable& table) {
    std::vector<uint8_t> out(4 + table.records.size() * kUatTextRecord, 0);
    PutLe32(out.data() + 0, static_cast<uint32_t>(table.records.size()));
    for (size_t i = 0; i < table.records.size(); ++i)
        std::memcpy(out.data() + 4 + i * kUatTextRecord, table.records[i].data(), table.records[i].size());
    return out;
}

int UAT_FileBlocks(const UAT_NEXRAD_BLOCK& block, UAT_NEXRAD_BLOCK out[2]) {
    out[0] = block;
    if (block.block < kUatFirstHighBlock) return 1;
    const uint32_t high = block.block - kUatFirstHighBlock;
    const uint32_t band = high / kUatBlocksHighBand, column = high % kUatBlocksHighBand;
    const uint32_t extent = block.scale == 1 ? 5 : block.scale == 2 ? 9 : 1;
    const uint32_t fileBand = kUatFirstHighBlock + band * kUatBlocksPerBand;
    out[1] = block;
    out[0].block = fileBand + 2 * column;
    out[1].block = fileBand + (2 * column + extent) % kUatBlocksPerBand;
    // 32 columns by 4 rows of bins: the west half's column j and the east
    // half's column 16 + j each fill columns 2j and 2j + 1 of their block.
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 32; ++col)
            for (int half = 0; half < 2; ++half)
                out[half].bins[row * 32 + col] = block.bins[row * 32 + half * 16 + col / 2];
    return 2;
}

void UatProducts::AddNexrad(const UAT_APDU& apdu) {
    std::vector<UAT_NEXRAD_BLOCK> decoded;
    if (UAT_DecodeNexrad(apdu, &decoded) == 0) return;
    const bool conus = apdu.productId == kUatProductNexradConus;
    std::vector<UAT_NEXRAD_BLOCK> placed;
    for (const UAT_NEXRAD_BLOCK& d : decoded) {
        UAT_NEXRAD_BLOCK two[2];
        const int n = UAT_FileBlocks(d, two);
        placed.insert(placed.end(), two, two + n);
    }
    for (const UAT_NEXRAD_BLOCK& d : placed) {
        const uint8_t flags = static_cast<uint8_t>(d.scale | (conus ? kUatConusFlag : 0));
        const uint32_t key = d.block | static_cast<uint32_t>(flags) << 20;
        auto it = blocks_.find(key);
        if (it == blocks_.end()) {
            if (blocks_.size() >= kUatMaxBlocks) continue;
            it = blocks_.emplace(key, Block{}).first;
        }
        Block& b = it->second;
        b.block = d.block;
        b.flags = flags;
        b.productId = static_cast<uint8_t>(apdu.productId);
        b.minutes = static_cast<uint16_t>(apdu.hour * 60 + apdu.minute);
        b.empty = d.empty;
        std::memcpy(b.bins, d.bins, sizeof b.bins);
        changed_ |= 1u << kUatNexrad;
    }
}

std::vector<uint8_t> UatProducts::Nexrad() const {
    uint32_t arrays = 0;
    for (const auto& [key, b] : blocks_) arrays += b.empty ? 0 : 1;
    const size_t n = blocks_.size();
    std::vector<uint8_t> out(12 + 12 * n + kUatNexradBins * static_cast<size_t>(arrays), 0);
    PutLe32(out.data() + 0, kUatNexradMagic);
    PutLe32(out.data() + 4, static_cast<uint32_t>(n));
    PutLe32(out.data() + 8, arrays);
    size_t record = 12;
    size_t bins = 12 + 12 * n;
    uint32_t index = 0;
    for (const auto& [key, b] : blocks_) {
        PutLe32(out.data() + record, b.block);
        out[record + 4] = b.flags;
        out[record + 5] = b.productId;
        const uint16_t array = b.empty ? 0xFFFF : static_cast<uint16_t>(index++);
        out[record + 6] = static_cast<uint8_t>(array);
        out[record + 7] = static_cast<uint8_t>(array >> 8);
        PutLe32(out.data() + record + 8, b.minutes);
        record += 12;
        if (!b.empty) {
            std::memcpy(out.data() + bins, b.bins, kUatNexradBins);
            bins += kUatNexradBins;
        }
    }
    return out;
}

void UatProducts::AddGroundStation(const UAT_STATION& s, uint32_t heard) {
    const float lat = static_cast<float>(s.lat), lon = static_cast<float>(s.lon);
    GroundStation* slot = nullptr;
    for (GroundStation& g : stations_)
        if (g.site == s.tisbSite && g.lat == lat && g.lon == lon) slot = &g;
    if (slot == nullptr) {
        if (stations_.size() < kUatGroundStations) {
            stations_.push_back(GroundStation{lat, lon, static_cast<uint8_t>(s.tisbSite), 0, 0, 0, 0});
            slot = &stations_.back();
        } else {  // the station heard longest ago gives way
            slot = &stations_[0];
            for (GroundStation& g : stations_)
                if (g.heard < slot->heard) slot = &g;
            *slot = GroundStation{lat, lon, static_cast<uint8_t>(s.tisbSite), 0, 0, 0, 0};
        }
    }
    slot->slot = static_cast<uint8_t>(s.slot);
    slot->flags = static_cast<uint8_t>((s.positionValid ? 1 : 0) | (s.utcCoupled ? 2 : 0) | (s.appDataValid ? 4 : 0));
    ++slot->uplinks;
    slot->heard = heard;
    changed_ |= 1u << kUatGndStn;
}

std::vector<uint8_t> UatProducts::GroundStations() const {
    std::vector<uint8_t> out(kUatGroundStationSize, 0);
    PutLe32(out.data() + 0, static_cast<uint32_t>(stations_.size()));
    for (size_t i = 0; i < stations_.size(); ++i) {
        const GroundStation& g = stations_[i];
        const size_t at = 4 + i * kUatGroundStationEntry;
        PutLeFloat(out.data() + at, g.lat);
        PutLeFloat(out.data() + at + 4, g.lon);
        out[at + 8] = g.site;
        out[at + 9] = g.slot;
        out[at + 10] = g.flags;
        PutLe32(out.data() + at + 12, g.uplinks);
        PutLe32(out.data() + at + 16, g.heard);
    }
    return out;
}

bool UatProducts::TakeChanged(UatProduct product) {
    const uint32_t bit = 1u << product;
    const bool was = (changed_ & bit) != 0;
    changed_ &= ~bit;
    return was;
}

// ---- the graphics description file

namespace {

constexpr size_t kYearDigit = 9, kTimeOption = 36, kTimeFormat = 37, kStart = 38, kStop = 42;
constexpr size_t kGeometry = 46, kItemCount = 48, kItems = 57;
constexpr uint8_t kFormatMonthDay = 1;
constexpr uint8_t kPolygonMsl = 3, kPolygonAgl = 4, kPrismMsl = 7, kPrismAgl = 8;
constexpr size_t kVertexSize = 12, kPrismSize = 36;
constexpr size_t kMaxVertices = (kUatGraphicRecord - kItems) / kVertexSize;  // 192

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// A whole field as a finite number within a bound.
bool Number(std::string_view field, double bound, double* out) {
    const std::string s(field);
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (s.empty() || end != s.c_str() + s.size() || !std::isfinite(v) || std::fabs(v) > bound) return false;
    *out = v;
    return true;
}

// "a,b" or "a,b,c" with each part a number within its bound.
bool Tuple(std::string_view field, const double* bounds, size_t count, double* out) {
    for (size_t i = 0; i < count; ++i) {
        const size_t comma = field.find(',');
        const bool last = i + 1 == count;
        if (last != (comma == std::string_view::npos)) return false;
        if (!Number(field.substr(0, comma), bounds[i], &out[i])) return false;
        if (!last) field.remove_prefix(comma + 1);
    }
    return true;
}

// Month, day, hour and minute (UTC) of now plus minutes into 4 bytes.
void PutTime(uint8_t* at, time_t now, double minutes, uint8_t* yearDigit) {
    const time_t t = now + static_cast<time_t>(minutes * 60);
    tm u{};
    gmtime_r(&t, &u);
    at[0] = static_cast<uint8_t>(u.tm_mon + 1);
    at[1] = static_cast<uint8_t>(u.tm_mday);
    at[2] = static_cast<uint8_t>(u.tm_hour);
    at[3] = static_cast<uint8_t>(u.tm_min);
    *yearDigit = static_cast<uint8_t>((u.tm_year + 1900) % 10);
}

constexpr double kMaxMinutes = 527040;  // a year
constexpr double kMaxFeet = 100000;
constexpr double kMaxRadius = 500;      // NM

// The time fields of one record; false for a word that is no time.
bool PutTimes(uint8_t* r, std::string_view start, std::string_view stop, time_t now) {
    r[kTimeFormat] = kFormatMonthDay;
    if (start == "always") {
        std::memset(r + kStart, 0xFF, 8);
        return true;
    }
    uint8_t option = 0;
    double minutes = 0;
    if (start != "-") {
        if (!Number(start, kMaxMinutes, &minutes)) return false;
        PutTime(r + kStart, now, minutes, &r[kYearDigit]);
        option |= 1;
    }
    if (stop != "-") {
        if (!Number(stop, kMaxMinutes, &minutes)) return false;
        PutTime(r + kStop, now, minutes, &r[kYearDigit]);
        option |= 2;
    }
    r[kTimeOption] = option;
    return true;
}

// One description line into record r; false when it does not read.
bool ParseObject(const std::vector<std::string_view>& f, time_t now, uint8_t* r) {
    if (f.size() < 5 || (f[1] != "msl" && f[1] != "agl")) return false;
    const bool agl = f[1] == "agl";
    if (!PutTimes(r, f[2], f[3], now)) return false;
    if (f[0] == "polygon") {
        const size_t count = f.size() - 4;
        if (count < 3 || count > kMaxVertices) return false;
        r[kGeometry] = agl ? kPolygonAgl : kPolygonMsl;
        r[kItemCount] = static_cast<uint8_t>(count);
        static constexpr double kBounds[3] = {90, 180, kMaxFeet};
        for (size_t i = 0; i < count; ++i) {
            double v[3];
            if (!Tuple(f[4 + i], kBounds, 3, v)) return false;
            uint8_t* at = r + kItems + i * kVertexSize;
            PutLeFloat(at, v[1]);
            PutLeFloat(at + 4, v[0]);
            PutLe32(at + 8, static_cast<uint32_t>(static_cast<int32_t>(v[2])));
        }
        return true;
    }
    if (f[0] == "prism") {
        if (f.size() != 11) return false;
        static constexpr double kBounds[2] = {90, 180};
        double first[2], second[2], bottom, top, axis, cross, angle;
        if (!Tuple(f[4], kBounds, 2, first) || !Tuple(f[5], kBounds, 2, second) || !Number(f[6], kMaxFeet, &bottom) ||
            !Number(f[7], kMaxFeet, &top) || !Number(f[8], kMaxRadius, &axis) || !Number(f[9], kMaxRadius, &cross) ||
            !Number(f[10], 360, &angle) || axis < 0 || cross < 0)
            return false;
        r[kGeometry] = agl ? kPrismAgl : kPrismMsl;
        r[kItemCount] = 1;
        uint8_t* at = r + kItems;
        PutLeFloat(at, second[1]);
        PutLeFloat(at + 4, second[0]);
        PutLeFloat(at + 8, first[1]);
        PutLeFloat(at + 12, first[0]);
        PutLe32(at + 16, static_cast<uint32_t>(static_cast<int32_t>(bottom)));
        PutLe32(at + 20, static_cast<uint32_t>(static_cast<int32_t>(top)));
        PutLeFloat(at + 24, axis);
        PutLeFloat(at + 28, cross);
        PutLe32(at + 32, static_cast<uint32_t>(static_cast<int32_t>(angle)));
        static_assert(kPrismSize == 36);
        return true;
    }
    return false;
}

}  // namespace

bool UAT_ParseGraphics(std::string_view text, time_t now, std::vector<uint8_t>* product, std::string* error) {
    std::vector<uint8_t> out(4, 0);
    uint32_t count = 0;
    int lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const size_t hash = line.find('#');
        if (hash != std::string_view::npos) line = line.substr(0, hash);
        const std::vector<std::string_view> f = Fields(line);
        if (f.empty()) continue;
        if (count == kUatMaxGraphics) {
            *error = "line " + std::to_string(lineNumber) + ": more than 150 objects";
            return false;
        }
        std::vector<uint8_t> record(kUatGraphicRecord, 0);
        PutLe32(record.data(), count + 1);
        if (!ParseObject(f, now, record.data())) {
            *error = "line " + std::to_string(lineNumber) + ": not an object: " + std::string(line);
            return false;
        }
        out.insert(out.end(), record.begin(), record.end());
        ++count;
    }
    PutLe32(out.data() + 0, count);
    *product = std::move(out);
    return true;
}
