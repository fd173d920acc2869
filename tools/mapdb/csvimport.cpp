// The OurAirports CSV files into the writer's input.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <unordered_map>

#include "tools/mapdb/mapwriter.h"

namespace mapdb {

namespace {

// One CSV record: fields split at commas outside quotes, "" inside quotes a quote.
bool ReadRecord(std::istream& is, std::vector<std::string>* fields) {
    fields->clear();
    std::string line;
    if (!std::getline(is, line)) return false;
    std::string f;
    bool quoted = false;
    for (size_t i = 0;; ++i) {
        if (i == line.size()) {
            if (quoted) {  // a quoted field runs on over the line end
                std::string next;
                if (!std::getline(is, next)) break;
                f += '\n';
                line = next;
                i = static_cast<size_t>(-1);
                continue;
            }
            break;
        }
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') f += '"', ++i;
            else if (c == '"') quoted = false;
            else f += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields->push_back(f);
            f.clear();
        } else if (c != '\r') {
            f += c;
        }
    }
    fields->push_back(f);
    return true;
}

// The rows of a file as maps from column name to text.
struct Table {
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> rows;
    int Col(const char* name) const {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return static_cast<int>(i);
        return -1;
    }
};

bool ReadTable(const std::string& path, Table* t) {
    std::ifstream is(path);
    if (!is || !ReadRecord(is, &t->names)) return false;
    std::vector<std::string> f;
    while (ReadRecord(is, &f))
        if (f.size() >= t->names.size()) t->rows.push_back(f);
    return true;
}

const std::string& Get(const std::vector<std::string>& row, int col) {
    static const std::string empty;
    return col >= 0 && static_cast<size_t>(col) < row.size() ? row[col] : empty;
}

double Num(const std::string& s, double fallback = 0) {
    if (s.empty()) return fallback;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    return end == s.c_str() || !std::isfinite(v) ? fallback : v;
}

int32_t Fixed(double deg) { return static_cast<int32_t>(std::lround(deg * 262144.0)); }

int16_t Clamp16(double v) { return static_cast<int16_t>(std::clamp(std::lround(v), -32768L, 32767L)); }
uint16_t ClampU16(double v) { return static_cast<uint16_t>(std::clamp(std::lround(v), 0L, 65535L)); }

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// A string table: index of a text, added when new; beyond the table's size
// the empty entry 0 (counted).
struct Strings {
    std::vector<std::string>* table;
    size_t size;
    size_t maxLen;
    bool emptyFirst;
    std::unordered_map<std::string, uint32_t> index{};
    uint32_t Of(std::string s, int* full) {
        if (s.size() > maxLen) s.resize(maxLen);
        if (emptyFirst && table->empty()) table->push_back("");
        if (s.empty() && emptyFirst) return 0;
        auto it = index.find(s);
        if (it != index.end()) return it->second;
        if (table->size() >= size) {
            ++*full;
            return 0;
        }
        const auto n = static_cast<uint32_t>(table->size());
        table->push_back(s);
        index.emplace(s, n);
        return n;
    }
};

// Frequency classes: 4 air traffic control, 5 weather broadcasts, 6 the rest.
uint8_t FreqClass(const std::string& type) {
    static const char* atc[] = {"TWR", "GND", "CLD", "APP", "DEP", "CNTR", "CTR", "ARR", "APP/DEP", "ARTC", "GCO",
                                "CLSB", "RMP", "STAR"};
    static const char* wx[] = {"ATIS", "AWOS", "ASOS", "PMSV", "INFO"};
    for (const char* t : atc)
        if (type == t) return 4;
    for (const char* t : wx)
        if (type == t) return 5;
    return 6;
}

// Navaid type bits: 0 VOR, 1 DME, 2 TACAN, 3 fan marker, 4 NDB, 5 other.
uint32_t NavaidBits(const std::string& type) {
    if (type == "VOR") return 1u;
    if (type == "VOR-DME") return 1u | 2u;
    if (type == "VORTAC") return 1u | 2u | 4u;
    if (type == "TACAN") return 4u;
    if (type == "DME") return 2u;
    if (type == "NDB") return 16u;
    if (type == "NDB-DME") return 16u | 2u;
    if (type.find("MARKER") != std::string::npos) return 8u;
    return 32u;
}

bool InBox(const Box& b, double lat, double lon) {
    return lat >= b.latMin && lat <= b.latMax && lon >= b.lonMin && lon <= b.lonMax;
}

}  // namespace

bool ImportOurAirports(const std::string& folder, const Box& box, Input* in, Stats* stats) {
    Stats local;
    Stats& st = stats != nullptr ? *stats : local;
    Table apt, rwy, frq, nav;
    if (!ReadTable(folder + "/us-airports.csv", &apt) || !ReadTable(folder + "/us-runways.csv", &rwy) ||
        !ReadTable(folder + "/us-airport-frequencies.csv", &frq) || !ReadTable(folder + "/us-navaids.csv", &nav))
        return false;

    Strings cities{&in->cities, kCityNameCount, kCityNameLen - 1, true};
    Strings states{&in->states, kStateNameCount, kStateNameLen - 1, true};
    Strings designators{&in->runwayNames, kRunwayNameCount, kRunwayNameLen - 1, true};
    Strings surfaces{&in->surfaceNames, kSurfaceNameCount, kSurfaceNameLen - 1, true};
    Strings freqTypes{&in->freqTypes, kFreqTypeCount, kFreqTypeLen - 1, true};
    Strings freqNames{&in->freqNames, kFreqNameCount, kFreqNameLen - 1, true};

    // Airports, keyed by their OurAirports id.
    std::map<std::string, size_t> byRef;
    const int cId = apt.Col("id"), cIdent = apt.Col("ident"), cType = apt.Col("type"), cName = apt.Col("name"),
              cLat = apt.Col("latitude_deg"), cLon = apt.Col("longitude_deg"), cElev = apt.Col("elevation_ft"),
              cRegion = apt.Col("iso_region"), cCity = apt.Col("municipality"), cGps = apt.Col("gps_code"),
              cLocal = apt.Col("local_code");
    for (const auto& row : apt.rows) {
        const std::string& type = Get(row, cType);
        if (type != "small_airport" && type != "medium_airport" && type != "large_airport" && type != "seaplane_base") {
            ++st.notAirports;
            continue;
        }
        const double lat = Num(Get(row, cLat), 1000), lon = Num(Get(row, cLon), 1000);
        if (!InBox(box, lat, lon)) {
            ++st.outsideBox;
            continue;
        }
        std::string ident = Get(row, cIdent);
        if (!ValidIdent(ident)) ident = Get(row, cGps);
        if (!ValidIdent(ident)) ident = Get(row, cLocal);
        if (!ValidIdent(ident)) {
            ++st.badIdent;
            continue;
        }
        Airport a;
        MAP_AIRPORT& r = a.rec;
        r.lat = Fixed(lat);
        r.lon = Fixed(lon);
        std::memcpy(r.ident, ident.data(), ident.size());
        const std::string& name = Get(row, cName);
        std::memcpy(r.name, name.data(), std::min(name.size(), sizeof r.name - 1));
        r.cityIndex = static_cast<uint16_t>(cities.Of(Get(row, cCity), &st.tableFull));
        std::string region = Get(row, cRegion);
        if (region.rfind("US-", 0) == 0) region = region.substr(3);
        r.stateIndex = static_cast<uint16_t>(states.Of(region, &st.tableFull));
        r.elevation = Clamp16(Num(Get(row, cElev)));
        r.patternAlt = -10000;
        r.aptFlags = 1u | (1u << 8);  // public airport
        const MAP_POINT p{r.lat, r.lon};
        MapBoxFromPoints(&r.box, &p, &p);
        byRef.emplace(Get(row, cId), in->airports.size());
        in->airports.push_back(std::move(a));
    }

    const int rRef = rwy.Col("airport_ref"), rLen = rwy.Col("length_ft"), rWid = rwy.Col("width_ft"),
              rSurf = rwy.Col("surface"), rClosed = rwy.Col("closed"), rLe = rwy.Col("le_ident"),
              rHe = rwy.Col("he_ident"), rLeLat = rwy.Col("le_latitude_deg"), rLeLon = rwy.Col("le_longitude_deg"),
              rLeEl = rwy.Col("le_elevation_ft"), rHeLat = rwy.Col("he_latitude_deg"),
              rHeLon = rwy.Col("he_longitude_deg"), rHeEl = rwy.Col("he_elevation_ft");
    for (const auto& row : rwy.rows) {
        auto it = byRef.find(Get(row, rRef));
        if (it == byRef.end() || Get(row, rClosed) == "1") continue;
        Airport& a = in->airports[it->second];
        MAP_RUNWAY w{};
        std::string name = Upper(Get(row, rLe));
        if (!Get(row, rHe).empty()) name.append(1, '/').append(Upper(Get(row, rHe)));
        w.nameIndex = static_cast<uint8_t>(designators.Of(name, &st.tableFull));
        w.surface = static_cast<uint8_t>(surfaces.Of(Upper(Get(row, rSurf)), &st.tableFull));
        w.length = ClampU16(Num(Get(row, rLen)));
        w.width = ClampU16(Num(Get(row, rWid)));
        if (!Get(row, rLeLat).empty() && !Get(row, rLeLon).empty())
            w.lat1 = Fixed(Num(Get(row, rLeLat))), w.lon1 = Fixed(Num(Get(row, rLeLon)));
        if (!Get(row, rHeLat).empty() && !Get(row, rHeLon).empty())
            w.lat2 = Fixed(Num(Get(row, rHeLat))), w.lon2 = Fixed(Num(Get(row, rHeLon)));
        w.elev1 = Get(row, rLeEl).empty() ? int16_t{-10000} : Clamp16(Num(Get(row, rLeEl)));
        w.elev2 = Get(row, rHeEl).empty() ? int16_t{-10000} : Clamp16(Num(Get(row, rHeEl)));
        if (w.length > a.rec.longestRunway) a.rec.longestRunway = w.length;
        for (const MAP_POINT& q : {MAP_POINT{w.lat1, w.lon1}, MAP_POINT{w.lat2, w.lon2}})
            if (q.lat != 0 || q.lon != 0) MapBoxAddPoint(&a.rec.box, &q);
        a.runways.push_back(w);
    }

    const int fRef = frq.Col("airport_ref"), fType = frq.Col("type"), fDesc = frq.Col("description"),
              fMhz = frq.Col("frequency_mhz");
    for (const auto& row : frq.rows) {
        auto it = byRef.find(Get(row, fRef));
        if (it == byRef.end()) continue;
        Airport& a = in->airports[it->second];
        const std::string type = Upper(Get(row, fType));
        MAP_FREQ f{};
        f.freq = static_cast<uint32_t>(std::lround(Num(Get(row, fMhz)) * 1000.0));
        f.typeIndex = static_cast<uint16_t>(freqTypes.Of(type, &st.tableFull));
        f.descIndex = static_cast<uint16_t>(freqNames.Of(Get(row, fDesc), &st.tableFull));
        f.freqClass = FreqClass(type);
        if (type == "TWR") a.rec.aptFlags |= kAptTowered;
        a.freqs.push_back(f);
    }

    const int nIdent = nav.Col("ident"), nName = nav.Col("name"), nType = nav.Col("type"),
              nFreq = nav.Col("frequency_khz"), nLat = nav.Col("latitude_deg"), nLon = nav.Col("longitude_deg"),
              nElev = nav.Col("elevation_ft");
    for (const auto& row : nav.rows) {
        const double lat = Num(Get(row, nLat), 1000), lon = Num(Get(row, nLon), 1000);
        if (!InBox(box, lat, lon)) {
            ++st.outsideBox;
            continue;
        }
        const std::string& ident = Get(row, nIdent);
        if (!ValidIdent(ident) || ident.size() > 5) {
            ++st.badIdent;
            continue;
        }
        MAP_NAVAID n{};
        n.lat = Fixed(lat);
        n.lon = Fixed(lon);
        n.typeBits = NavaidBits(Get(row, nType));
        std::memcpy(n.ident, ident.data(), ident.size());
        const std::string& name = Get(row, nName);
        std::memcpy(n.name, name.data(), std::min(name.size(), sizeof n.name - 1));
        n.elevation = Clamp16(Num(Get(row, nElev)));
        n.freq = static_cast<uint32_t>(std::lround(Num(Get(row, nFreq))));
        in->navaids.push_back(n);
    }
    return true;
}

}  // namespace mapdb
