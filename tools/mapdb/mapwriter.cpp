// Writes the map, vector and terrain files.
#include "tools/mapdb/mapwriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <utility>

namespace mapdb {

bool ValidIdent(const std::string& s) {
    if (s.empty() || s.size() > 8) return false;
    for (char c : s)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

namespace {

template <typename T>
void Put(std::vector<uint8_t>* out, const T& v) {
    const size_t at = out->size();
    out->resize(at + sizeof v);
    std::memcpy(out->data() + at, &v, sizeof v);
}

template <typename T>
void PutAt(std::vector<uint8_t>* out, size_t at, const T& v) {
    std::memcpy(out->data() + at, &v, sizeof v);
}

// A fixed-length string table of the entries given; its file offset.
uint32_t PutTable(std::vector<uint8_t>* out, const std::vector<std::string>& entries, size_t length) {
    const auto at = static_cast<uint32_t>(out->size());
    for (const std::string& e : entries) {
        const size_t at = out->size();
        out->resize(at + length, 0);
        std::memcpy(out->data() + at, e.data(), std::min(e.size(), length - 1));
    }
    return at;
}

void CopyText(char* dest, size_t size, const std::string& s) {
    std::memset(dest, 0, size);
    std::memcpy(dest, s.data(), std::min(s.size(), size - 1));
}

std::string FieldText(const char* p, size_t n) { return std::string(p, strnlen(p, n)); }

struct Square {
    std::vector<const Airport*> airports;
    std::vector<const MAP_NAVAID*> navaids;
    std::vector<const MAP_INTERSECTION*> intersections;
    std::vector<const MAP_OBSTACLE*> obstacles;
    std::vector<const Airspace*> airspaces;
};

struct IdentRow {
    std::string ident;
    int kind;  // 1 airport, 2 navaid, 3 intersection: the order of equal identifiers
    size_t seq;
    uint32_t offset;
};

}  // namespace

std::vector<uint8_t> WriteMap(const Input& in, Stats* stats) {
    Stats local;
    Stats& st = stats != nullptr ? *stats : local;

    // Identifiers: valid and one per kind.
    std::set<std::string> seen[4];
    auto keep = [&](const std::string& id, int kind) {
        if (!ValidIdent(id)) {
            ++st.badIdent;
            return false;
        }
        if (!seen[kind].insert(id).second) {
            ++st.duplicateIdent;
            return false;
        }
        return true;
    };
    std::vector<const Airport*> airports;
    std::vector<const MAP_NAVAID*> navaids;
    std::vector<const MAP_INTERSECTION*> intersections;
    for (const Airport& a : in.airports)
        if (keep(FieldText(a.rec.ident, sizeof a.rec.ident), 1)) airports.push_back(&a);
    for (const MAP_NAVAID& n : in.navaids)
        if (keep(FieldText(n.ident, 5), 2)) navaids.push_back(&n);
    for (const MAP_INTERSECTION& x : in.intersections)
        if (keep(FieldText(x.ident, 6), 3)) intersections.push_back(&x);

    // Square bounds.
    int32_t latMin = in.latMin, latMax = in.latMax, lonMin = in.lonMin, lonMax = in.lonMax;
    if (!in.haveBounds) {
        bool any = false;
        auto widen = [&](int32_t lat, int32_t lon) {
            const int32_t la = MapSquareKey(lat), lo = MapSquareKey(lon);
            if (!any) {
                latMin = latMax = la;
                lonMin = lonMax = lo;
                any = true;
            }
            latMin = std::min(latMin, la), latMax = std::max(latMax, la);
            lonMin = std::min(lonMin, lo), lonMax = std::max(lonMax, lo);
        };
        for (const Airport* a : airports) widen(a->rec.lat, a->rec.lon);
        for (const MAP_NAVAID* n : navaids) widen(n->lat, n->lon);
        for (const MAP_INTERSECTION* x : intersections) widen(x->lat, x->lon);
        for (const MAP_OBSTACLE& o : in.obstacles) widen(o.lat, o.lon);
        for (const Airspace& a : in.airspaces)
            if (!a.points.empty()) widen(a.points[0].lat, a.points[0].lon);
        lonMax += 1;  // the empty column east
    }
    const int32_t stride = lonMax - lonMin;
    const int64_t squareCount = std::max<int64_t>(1, static_cast<int64_t>(stride) * (latMax - latMin + 1) + 1);

    // Objects into their key squares, within the squares' room.
    std::map<int64_t, Square> squares;
    auto ordinal = [&](int32_t lat, int32_t lon) -> int64_t {
        const int32_t la = MapSquareKey(lat), lo = MapSquareKey(lon);
        // The east column aliases the next row's first square: nothing goes there.
        if (la < latMin || la > latMax || lo < lonMin || lo >= lonMax) return -1;
        return static_cast<int64_t>(lo - lonMin) + static_cast<int64_t>(stride) * (la - latMin);
    };
    auto place = [&](auto list, auto* obj, size_t room, int32_t lat, int32_t lon, int* kept) {
        const int64_t o = ordinal(lat, lon);
        if (o < 0) {
            ++st.outside;
            return false;
        }
        auto& l = list(squares[o]);
        if (l.size() >= room) {
            ++st.squareFull;
            return false;
        }
        l.push_back(obj);
        ++*kept;
        return true;
    };
    std::vector<IdentRow> idents;
    for (const Airport* a : airports)
        place([](Square& s) -> auto& { return s.airports; }, a, 299, a->rec.lat, a->rec.lon, &st.airports);
    for (const MAP_NAVAID* n : navaids)
        place([](Square& s) -> auto& { return s.navaids; }, n, 19, n->lat, n->lon, &st.navaids);
    for (const MAP_INTERSECTION* x : intersections)
        place([](Square& s) -> auto& { return s.intersections; }, x, 349, x->lat, x->lon, &st.intersections);
    for (const MAP_OBSTACLE& o : in.obstacles)
        place([](Square& s) -> auto& { return s.obstacles; }, &o, 3499, o.lat, o.lon, &st.obstacles);
    for (const Airspace& a : in.airspaces) {
        if (a.points.empty() || a.points.size() > 400) {
            ++st.squareFull;
            continue;
        }
        place([](Square& s) -> auto& { return s.airspaces; }, &a, 99, a.points[0].lat, a.points[0].lon, &st.airspaces);
    }

    std::vector<uint8_t> out;
    MAP_HEADER h{};
    h.version = in.version;
    CopyText(h.effectiveDate, sizeof h.effectiveDate, in.effective);
    CopyText(h.expiryDate, sizeof h.expiryDate, in.expiry);
    CopyText(h.mapName, sizeof h.mapName, in.name);
    h.latMin = latMin, h.latMax = latMax, h.lonMin = lonMin, h.lonMax = lonMax;
    Put(&out, h);

    h.cityTable = PutTable(&out, in.cities, kCityNameLen);
    h.stateTable = PutTable(&out, in.states, kStateNameLen);
    h.spareTable = static_cast<uint32_t>(out.size());
    h.surfaceTable = PutTable(&out, in.surfaceNames, kSurfaceNameLen);
    h.markingTable = PutTable(&out, in.markingNames, kMarkingNameLen);
    h.ilsTable = PutTable(&out, in.ilsNames, kIlsNameLen);
    h.runwayNameTable = PutTable(&out, in.runwayNames, kRunwayNameLen);
    h.freqTypeTable = PutTable(&out, in.freqTypes, kFreqTypeLen);
    h.freqNameTable = PutTable(&out, in.freqNames, kFreqNameLen);

    // Remark strings, then their index.
    std::vector<MAP_REMARK_INDEX> remarkIndex;
    for (const std::string& r : in.remarks) {
        const size_t n = std::min<size_t>(r.size(), kRemarkTextLen);
        remarkIndex.push_back({static_cast<uint32_t>(out.size()), static_cast<uint16_t>(n)});
        const size_t at = out.size();
        out.resize(at + n);
        std::memcpy(out.data() + at, r.data(), n);
    }
    h.remarkIndexTable = static_cast<uint32_t>(out.size());
    for (const MAP_REMARK_INDEX& e : remarkIndex) Put(&out, e);

    // The square index, filled in as the squares are written.
    h.squareIndex = static_cast<uint32_t>(out.size());
    out.resize(out.size() + static_cast<size_t>(squareCount) * sizeof(MAP_SQUARE_HDR), 0);

    for (auto& [o, sq] : squares) {
        MAP_SQUARE_HDR sh{};
        sh.dataOffset = static_cast<uint32_t>(out.size());
        std::vector<MAP_AIRPORT> recs;
        std::vector<MAP_RUNWAY> runways;
        std::vector<MAP_FREQ> freqs;
        std::vector<MAP_REMARK> remarks;
        for (const Airport* a : sq.airports) {
            MAP_AIRPORT r = a->rec;
            const size_t nr = std::min<size_t>({a->runways.size(), 19, 499 - runways.size()});
            const size_t nf = std::min<size_t>({a->freqs.size(), 99, 199 - freqs.size()});
            const size_t nm = std::min<size_t>({a->remarks.size(), 69, 799 - remarks.size()});
            st.runwaysDropped += static_cast<int>(a->runways.size() - nr);
            st.freqsDropped += static_cast<int>(a->freqs.size() - nf);
            st.remarksDropped += static_cast<int>(a->remarks.size() - nm);
            r.firstRunway = static_cast<uint16_t>(runways.size());
            r.numRunways = static_cast<uint8_t>(nr);
            r.firstFreq = static_cast<uint16_t>(freqs.size());
            r.numFreqs = static_cast<uint8_t>(nf);
            r.firstRemark = static_cast<uint16_t>(remarks.size());
            r.numRemarks = static_cast<uint8_t>(nm);
            r.numExtra = 0;
            runways.insert(runways.end(), a->runways.begin(), a->runways.begin() + static_cast<long>(nr));
            freqs.insert(freqs.end(), a->freqs.begin(), a->freqs.begin() + static_cast<long>(nf));
            for (size_t i = 0; i < nm; ++i) remarks.push_back(MAP_REMARK{0, a->remarks[i]});
            recs.push_back(r);
        }
        sh.numNavaids = static_cast<uint16_t>(sq.navaids.size());
        sh.numIntersections = static_cast<uint16_t>(sq.intersections.size());
        sh.numAirports = static_cast<uint16_t>(recs.size());
        sh.numRunways = static_cast<uint16_t>(runways.size());
        sh.numObstacles = static_cast<uint16_t>(sq.obstacles.size());
        sh.numFrequencies = static_cast<uint16_t>(freqs.size());
        sh.numRemarks = static_cast<uint16_t>(remarks.size());
        for (const MAP_NAVAID* n : sq.navaids) {
            idents.push_back({FieldText(n->ident, 5), 2, idents.size(), static_cast<uint32_t>(out.size())});
            Put(&out, *n);
        }
        for (const MAP_INTERSECTION* x : sq.intersections) {
            idents.push_back({FieldText(x->ident, 6), 3, idents.size(), static_cast<uint32_t>(out.size())});
            Put(&out, *x);
        }
        for (const MAP_AIRPORT& r : recs) {
            idents.push_back({FieldText(r.ident, 8), 1, idents.size(), static_cast<uint32_t>(out.size())});
            Put(&out, r);
        }
        for (const MAP_RUNWAY& r : runways) Put(&out, r);
        // Airspaces within the square's room of 2499 elements, then their elements.
        std::vector<MAP_AIRSPACE> spaces;
        std::vector<MAP_AIRSPACE_POINT> points;
        for (const Airspace* a : sq.airspaces) {
            if (points.size() + a->points.size() > 2499) {
                ++st.squareFull;
                continue;
            }
            MAP_AIRSPACE r = a->rec;
            r.firstPoint = static_cast<uint16_t>(points.size());
            r.numPoints = static_cast<uint16_t>(a->points.size());
            points.insert(points.end(), a->points.begin(), a->points.end());
            spaces.push_back(r);
        }
        sh.numAirspaces = sh.numAirspacesDrawn = static_cast<uint16_t>(spaces.size());
        sh.numAirspacePoints = static_cast<uint16_t>(points.size());
        for (const MAP_AIRSPACE& r : spaces) Put(&out, r);
        for (const MAP_AIRSPACE_POINT& p : points) Put(&out, p);
        for (const MAP_OBSTACLE* ob : sq.obstacles) Put(&out, *ob);
        for (const MAP_REMARK& r : remarks) Put(&out, r);
        for (const MAP_FREQ& f : freqs) Put(&out, f);
        sh.dataOffset2 = sh.dataOffset;
        PutAt(&out, h.squareIndex + static_cast<size_t>(o) * sizeof sh, sh);
    }

    // The identifier list, sorted by identifier; of equal ones the airport first.
    std::sort(idents.begin(), idents.end(), [](const IdentRow& a, const IdentRow& b) {
        if (a.ident != b.ident) return a.ident < b.ident;
        if (a.kind != b.kind) return a.kind < b.kind;
        return a.seq < b.seq;
    });
    h.identList = static_cast<uint32_t>(out.size());
    h.identCount = static_cast<uint32_t>(idents.size());
    for (const IdentRow& r : idents) {
        MAP_IDENT e{};
        std::memcpy(e.ident, r.ident.data(), std::min<size_t>(r.ident.size(), 8));
        e.kindByte = in.version == 16 ? static_cast<uint8_t>(r.kind == 2 ? 0x20 : r.kind == 3 ? 0x10 : 0x01)
                                      : static_cast<uint8_t>(r.kind);
        e.recordOffset = r.offset;
        Put(&out, e);
    }
    PutAt(&out, 0, h);
    return out;
}

std::vector<uint8_t> WriteVector(int32_t latMin, int32_t latMax, int32_t lonMin, int32_t lonMax,
                                 const std::vector<VectorSquare>& squares) {
    VECTOR_HEADER h{};
    h.version = 3;
    h.indexOffset = sizeof h;
    const int32_t stride = lonMax - lonMin;
    const int64_t count = std::max<int64_t>(1, static_cast<int64_t>(stride) * (latMax - latMin + 1) + 1);
    std::vector<uint8_t> out(sizeof h + static_cast<size_t>(count) * sizeof(VECTOR_INDEX), 0);
    PutAt(&out, 0, h);
    for (const VectorSquare& s : squares) {
        if (s.lat < latMin || s.lat > latMax || s.lon < lonMin || s.lon > lonMax) continue;
        const int64_t o = static_cast<int64_t>(s.lon - lonMin) + static_cast<int64_t>(stride) * (s.lat - latMin);
        VECTOR_INDEX e{};
        e.dataOffset = static_cast<uint32_t>(out.size());
        e.fineContours = static_cast<uint16_t>(s.fine.size());
        e.finePoints = static_cast<uint32_t>(s.finePoints.size());
        e.coarseContours = static_cast<uint16_t>(s.coarse.size());
        e.coarsePoints = static_cast<uint32_t>(s.coarsePoints.size());
        for (const MAP_CONTOUR& c : s.fine) Put(&out, c);
        for (const MAP_CONTOUR& c : s.coarse) Put(&out, c);
        for (const MAP_POINT& p : s.finePoints) Put(&out, p);
        for (const MAP_POINT& p : s.coarsePoints) Put(&out, p);
        PutAt(&out, h.indexOffset + static_cast<size_t>(o) * sizeof e, e);
    }
    return out;
}

std::vector<uint8_t> WriteTerrain() {
    std::vector<uint8_t> out(sizeof(TERRAIN_HEADER) + 8 * 36 * 72, 0);
    TERRAIN_HEADER h{};
    h.version = 4;
    PutAt(&out, 0, h);
    return out;
}

MAP_HEADER ReadHeader(const std::vector<uint8_t>& file) {
    MAP_HEADER h{};
    if (file.size() >= sizeof h) std::memcpy(&h, file.data(), sizeof h);
    return h;
}

bool SaveFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

bool SaveUsSet(const std::string& folder, const std::vector<uint8_t>& map) {
    const MAP_HEADER h = ReadHeader(map);
    return SaveFile(folder + "/QX2MAPUS.QXM", map) &&
           SaveFile(folder + "/QX2VECUS.QXM", WriteVector(h.latMin, h.latMax, h.lonMin, h.lonMax, {})) &&
           SaveFile(folder + "/QX2TERUS.QXM", WriteTerrain());
}

}  // namespace mapdb
