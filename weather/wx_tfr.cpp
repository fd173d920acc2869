// The XM TFR product: an XML document, a TFRSET of TFR elements, read into
// G_Wx.tfr in the map's airspace layout, so that the map draws the
// restrictions with its airspace drawing.
//
// The document is outside input and is often not well-formed XML (a Latin-1
// degree sign, a "<" inside a name, bytes after the root), so it is read with
// a small scanner of our own rather than an XML parser: elements are found by
// their tags, an element's content runs to its first closing tag of the same
// name, and whatever cannot be read that way is passed over. Nothing is
// expanded or fetched. The closing-tag searches inside a TFR are bounded by
// that TFR's own size (and a small reserve the document shares), so that no
// document costs more than linear time and a TFR that spends its budget is
// dropped alone: the TFRs after it are still read.
#include <strings.h>
#include <sys/time.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include "core/cfgfile.h"
#include "core/files.h"
#include "core/geodesy.h"
#include "core/syslog.h"
#include "weather/wxhandlers.h"
#include "weather/wxstate.h"

namespace {

constexpr size_t kChildLimit = 2048;  // a child whose content is this long or longer is not read
// What the searches inside one TFR may examine: this many times the TFR's
// size (a well-formed TFR needs about twice), and what is left of a reserve
// shared by the whole document, so that a small document is not held to a
// few kilobytes.
constexpr size_t kSearchFactor = 32;
constexpr size_t kSearchReserve = size_t{1} << 20;
constexpr size_t kMaxClosableName = 16;
constexpr uint32_t kThirtyDays = 2592000;
constexpr size_t kCardFileMax = 5242879;
constexpr int16_t kEmptyBox = 32580;

uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// ---- the scanner ------------------------------------------------------------

// One start tag: the name is everything between "<" and ">", attributes
// included; the content begins after the ">".
struct Element {
    std::string_view name;
    size_t contentBegin;
};

// The element's name without the "/" of an empty element ("<EXPIRES/>").
std::string_view BareName(std::string_view name) {
    return !name.empty() && name.back() == '/' ? name.substr(0, name.size() - 1) : name;
}

class Scanner {
public:
    explicit Scanner(std::string_view doc) : d_(doc) {}

    std::string_view Doc() const { return d_; }
    // The searches from here on are inside a TFR element of span bytes and
    // are held to its budget.
    void OpenTfr(size_t span) {
        allowance_ = kSearchFactor * span;
        inTfr_ = true;
        exhausted_ = false;
    }
    void CloseTfr() { inTfr_ = false; }
    // True once the searches inside the open TFR have used up its budget:
    // that TFR is read no further.
    bool Exhausted() const { return exhausted_; }
    // The bytes every closing-tag search of this document has examined.
    uint64_t Work() const { return work_; }

    // The next start tag at or after *pos, before end: a "<" not followed by
    // "/", up to the next ">"; a "<" before that ">" means no element there.
    // *pos moves past the tag's "<".
    bool NextElement(size_t* pos, size_t end, Element* e) const {
        const std::string_view w = d_.substr(0, end < d_.size() ? end : d_.size());
        size_t i = *pos;
        while (i < w.size()) {
            i = w.find('<', i);
            if (i == std::string_view::npos || i + 1 >= w.size()) break;
            if (w[i + 1] == '/') {
                i += 2;
                continue;
            }
            const size_t close = w.find_first_of("<>", i + 1);
            if (close == std::string_view::npos) break;
            if (w[close] == '<') {
                i = close;
                continue;
            }
            e->name = w.substr(i + 1, close - i - 1);
            e->contentBegin = close + 1;
            *pos = i + 1;
            return true;
        }
        *pos = end;
        return false;
    }

    // The distance from the element's content to its first closing tag
    // before end; 0 for an empty element ("<X/>"); -1 when there is none, or
    // the name is too long to be closed.
    long ContentLength(const Element& e, size_t end) {
        if (!e.name.empty() && e.name.back() == '/') return 0;
        if (e.name.size() > kMaxClosableName || e.contentBegin > end) return -1;
        char tag[kMaxClosableName + 4];
        tag[0] = '<', tag[1] = '/';
        std::memcpy(tag + 2, e.name.data(), e.name.size());
        tag[e.name.size() + 2] = '>';
        const size_t needle = e.name.size() + 3;
        const size_t window = end - e.contentBegin;
        // Inside a TFR the search looks no further than the budget reaches.
        size_t searched = window;
        if (inTfr_) searched = exhausted_ ? 0 : std::min(window, allowance_ + reserve_);
        const char* from = d_.data() + e.contentBegin;
        const auto* hit = static_cast<const char*>(memmem(from, searched, tag, needle));
        const size_t cost = hit == nullptr ? searched : static_cast<size_t>(hit - from) + needle;
        work_ += cost;
        if (inTfr_) {
            Charge(cost);
            if (hit == nullptr && searched < window) exhausted_ = true;
            if (exhausted_) return -1;
        }
        return hit == nullptr ? -1 : static_cast<long>(hit - from);
    }
    // Where the walk goes on after an element of that content length.
    static size_t After(const Element& e, long length) {
        return length <= 0 && !e.name.empty() && e.name.back() == '/'
                   ? e.contentBegin
                   : e.contentBegin + static_cast<size_t>(length) + e.name.size() + 3;
    }

private:
    // A search's cost (at most what is left) to the open TFR's budget, then
    // to the reserve. Outside a TFR nothing is charged: each search there
    // either ends the walk or moves it past what it examined.
    void Charge(size_t cost) {
        const size_t own = cost < allowance_ ? cost : allowance_;
        allowance_ -= own;
        reserve_ -= cost - own;
    }

    std::string_view d_;
    size_t allowance_ = 0;
    size_t reserve_ = kSearchReserve;
    bool inTfr_ = false;
    bool exhausted_ = false;
    uint64_t work_ = 0;
};

// An element's text: up to its content length or its first "<", the five
// entities (in any letter case) replaced by their characters, any other "&"
// as written. Bounded by its length, not by a terminator: a NUL is a
// character like another.
struct Text {
    char s[kChildLimit + 1];
    size_t n;
};

void ContentText(std::string_view doc, size_t begin, size_t length, Text* out) {
    static constexpr struct {
        const char* entity;
        char c;
    } kEntities[] = {{"&amp;", '&'}, {"&gt;", '>'}, {"&lt;", '<'}, {"&apos;", '\''}, {"&quot;", '"'}};
    const std::string_view content = doc.substr(begin, length);
    out->n = 0;
    for (size_t i = 0; i < content.size() && content[i] != '<' && out->n < kChildLimit; ++i) {
        char c = content[i];
        if (c == '&') {
            for (const auto& e : kEntities) {
                const size_t len = std::strlen(e.entity);
                if (content.size() - i >= len && strncasecmp(content.data() + i, e.entity, len) == 0) {
                    c = e.c;
                    i += len - 1;
                    break;
                }
            }
        }
        out->s[out->n++] = c;
    }
    out->s[out->n] = '\0';
}

// ---- numbers and times --------------------------------------------------------

struct Cursor {
    const char* p;
    const char* end;
    bool AtDigit() const { return p < end && *p >= '0' && *p <= '9'; }
    char Peek() const { return p < end ? *p : '\0'; }
};

Cursor Read(const Text& t) { return Cursor{t.s, t.s + t.n}; }

// Leading digits (no sign), held below 10^9.
uint32_t Decimal(Cursor* c) {
    uint32_t v = 0;
    for (; c->AtDigit(); ++c->p)
        if (v < 100000000) v = v * 10 + static_cast<uint32_t>(*c->p - '0');
    return v;
}

// Month, day, year, hour, minute and second, each followed by one
// separator; "P" after the last separator is afternoon. UTC; the seconds are
// not used. 0 for an empty text or a time outside 1970..2106.
uint32_t TimeText(const Text& text) {
    if (text.n == 0) return 0;
    uint32_t v[6];
    Cursor c = Read(text);
    for (uint32_t& x : v) {
        x = Decimal(&c);
        if (c.p < c.end) ++c.p;
    }
    if (c.Peek() == 'P') v[3] += 12;
    tm t{};
    t.tm_mon = static_cast<int>(v[0] % 100000) - 1;
    t.tm_mday = static_cast<int>(v[1] % 100000);
    t.tm_year = static_cast<int>(v[2] % 100000) - 1900;
    t.tm_hour = static_cast<int>(v[3] % 100000);
    t.tm_min = static_cast<int>(v[4] % 100000);
    const time_t s = timegm(&t);
    return s < 0 || s > static_cast<time_t>(UINT32_MAX) ? 0 : static_cast<uint32_t>(s);
}

// An altitude: optional "-", digits, then the reference letter ("A" above
// ground, "M" above sea level), held to 16 bits.
int16_t Altitude(const Text& text, char* reference) {
    Cursor c = Read(text);
    const bool negative = c.Peek() == '-';
    if (negative) ++c.p;
    const int64_t v = Decimal(&c);
    *reference = c.Peek();
    const int64_t s = negative ? -v : v;
    return static_cast<int16_t>(s > INT16_MAX ? INT16_MAX : s < INT16_MIN ? INT16_MIN : s);
}

// ---- the boundary notation -------------------------------------------------

struct BoundReader {
    Cursor c;
    bool More() const { return c.p < c.end; }
    void SkipBlanks() {
        while (c.p < c.end && (*c.p == ' ' || *c.p == '\t' || *c.p == '\n' || *c.p == '\r')) ++c.p;
    }
    char Next() { return c.p < c.end ? *c.p++ : '\0'; }
    char Letter() {
        SkipBlanks();
        return Next();
    }
    // Digits and ".", as a decimal number.
    double Number() {
        SkipBlanks();
        char digits[32];
        size_t n = 0;
        for (; c.p < c.end && ((*c.p >= '0' && *c.p <= '9') || *c.p == '.'); ++c.p)
            if (n + 1 < sizeof digits) digits[n++] = *c.p;
        digits[n] = '\0';
        return n == 0 ? 0.0 : std::strtod(digits, nullptr);
    }
    // A hemisphere letter and a number; S and W are negative.
    double Coordinate() {
        const char h = Letter();
        const double v = Number();
        return h == 'S' || h == 's' || h == 'W' || h == 'w' ? -v : v;
    }
    // Latitude and longitude in 2^-18 degree; false outside +-90 / +-180.
    bool Position(int32_t* lat, int32_t* lon) {
        const double la = Coordinate(), lo = Coordinate();
        if (!(std::fabs(la) <= 90.0) || !(std::fabs(lo) <= 180.0)) return false;
        *lat = static_cast<int32_t>(la * 262144.0);
        *lon = static_cast<int32_t>(lo * 262144.0);
        return true;
    }
};

// Reads a boundary into the block's points, for the record, until the text
// ends or the block holds all its points.
void ReadBoundary(const Text& text, WX_TFR_RECORD* rec) {
    WX_TFR_BLOCK& b = G_Wx.tfr;
    BoundReader r{Read(text)};
    bool ringStart = false, outer = false;
    while (r.More() && b.pointCount < kWxTfrPoints) {
        const char c = r.Next();
        MAP_AIRSPACE_POINT e{};
        bool ok = false;
        switch (c) {
        case 'B':
            ringStart = outer = true;
            continue;
        case 'R':
            ringStart = true;
            outer = false;
            continue;
        case 'L':
            ok = r.Position(&e.lat, &e.lon);
            e.kindBits = kTfrLine;
            break;
        case 'C': {
            ok = r.Position(&e.lat, &e.lon);
            r.Next();  // the separator
            double nm = r.Number();
            if (nm < 0.0 || nm > 100.0) {
                SysLog("WX: tfrirc (%d)\n", static_cast<int>(std::fmin(nm, 2147483647.0)));
                nm = 5.0;
            }
            e.radius = static_cast<int32_t>(nm * 4369.066666666667);
            e.kindBits = kTfrCircle;
            break;
        }
        case 'A': {
            const char d = r.Letter();
            GEO_POS centre{}, start{};
            ok = r.Position(&centre.lat, &centre.lon);
            ok = r.Position(&start.lat, &start.lon) && ok;
            double deg = CalcFlatDistance(centre, start);
            if (!(deg <= 100.0)) {
                SysLog("WX: tfrira (%d)\n", std::isfinite(deg) ? static_cast<int>(deg) : 0);
                deg = 5.0;
            }
            // The start on the ring, the centre after it until the record is finished.
            e.lat = start.lat, e.lon = start.lon;
            e.a1 = centre.lat, e.a2 = centre.lon;
            e.radius = static_cast<int32_t>(deg * 262144.0);
            e.kindBits = d == '-' ? kTfrArcCcw : kTfrArcCw;
            break;
        }
        default:
            continue;
        }
        if (!ok) continue;
        e.colourBits = static_cast<uint8_t>((ringStart ? kTfrRingStart : 0) | (outer ? kTfrOuterRing : 0));
        ringStart = false;
        b.points[b.pointCount++] = e;
        ++rec->airspace.numPoints;
    }
}

// ---- finishing a record ------------------------------------------------------

void Widen(MAP_BBOX* box, int64_t lat, int64_t lon) {
    auto coord = [](int64_t c) {
        const int64_t v = c * 180 / 262144;
        return static_cast<int16_t>(v > INT16_MAX ? INT16_MAX : v < INT16_MIN ? INT16_MIN : v);
    };
    const int16_t la = coord(lat), lo = coord(lon);
    if (la < box->latMin) box->latMin = la;
    if (la > box->latMax) box->latMax = la;
    if (lo < box->lonMin) box->lonMin = lo;
    if (lo > box->lonMax) box->lonMax = lo;
}

void SizeFlags(MAP_AIRSPACE* a, int32_t radius) {
    if (radius > 174762.67) a->label1 |= kTfrRadiusTwoThirds;
    else if (radius > 87381.33) a->label1 |= kTfrRadiusThird;
}

// The angle of P about the centre, as the map's arcs take it (2^-18 radian).
int32_t ArcAngle(const GEO_POS& p, const GEO_POS& c) {
    const double x = (p.lon - static_cast<double>(c.lon)) / 262144.0 * std::cos(p.lat * M_PI / 180.0 / 262144.0);
    const double y = -(p.lat - static_cast<double>(c.lat)) / 262144.0;
    return static_cast<int32_t>(std::atan2(x, y) * 262144.0);
}

// Box, open windows, line and arc ends, arc angles and size flags of the
// record whose points begin at first.
void FinishRecord(WX_TFR_RECORD* rec, uint32_t first) {
    MAP_AIRSPACE& a = rec->airspace;
    a.box = MAP_BBOX{kEmptyBox, kEmptyBox, -kEmptyBox, -kEmptyBox};
    const uint32_t product = G_Wx.tfr.productTime.sec;
    for (uint32_t w = 0; w < rec->windowCount && w < kWxTfrWindows; ++w) {
        if (rec->windowStart[w] == 0) rec->windowStart[w] = product - kThirtyDays;
        if (rec->windowEnd[w] == 0) rec->windowEnd[w] = product + kThirtyDays;
    }
    const uint32_t n = a.numPoints;
    if (first > kWxTfrPoints || n > kWxTfrPoints - first) return;
    MAP_AIRSPACE_POINT* pts = &G_Wx.tfr.points[first];
    // The positions on the rings as read, before arcs take their centres.
    GEO_POS pos[kWxTfrPoints];
    for (uint32_t i = 0; i < n; ++i) pos[i] = GEO_POS{pts[i].lat, pts[i].lon};
    uint32_t ringStart = 0;
    for (uint32_t i = 0; i < n; ++i) {
        MAP_AIRSPACE_POINT& e = pts[i];
        if ((e.colourBits & kTfrRingStart) != 0 && (e.colourBits & kTfrOuterRing) == 0) ringStart = i;
        const bool last = i + 1 == n;
        if ((e.kindBits & kTfrLine) != 0) {
            const bool closes = last || (pts[i + 1].colourBits & kTfrRingStart) != 0;
            const GEO_POS end = closes ? pos[ringStart] : pos[i + 1];
            e.a1 = end.lat, e.a2 = end.lon;
            Widen(&a.box, e.lat, e.lon);
            Widen(&a.box, end.lat, end.lon);
        } else if ((e.kindBits & kTfrCircle) != 0) {
            Widen(&a.box, static_cast<int64_t>(e.lat) - e.radius, static_cast<int64_t>(e.lon) - e.radius);
            Widen(&a.box, static_cast<int64_t>(e.lat) + e.radius, static_cast<int64_t>(e.lon) + e.radius);
            if (n == 1) e.kindBits |= kTfrSingleCircle;
            SizeFlags(&a, e.radius);
        } else if ((e.kindBits & kTfrArcCw) != 0) {
            const GEO_POS start = pos[i], end = last ? pos[ringStart] : pos[i + 1];
            const GEO_POS centre{e.a1, e.a2};
            Widen(&a.box, start.lat, start.lon);
            Widen(&a.box, end.lat, end.lon);
            e.lat = centre.lat, e.lon = centre.lon;
            const int32_t from = ArcAngle(start, centre), to = ArcAngle(end, centre);
            const bool clockwise = e.kindBits == kTfrArcCw;
            e.a1 = clockwise ? to : from;
            e.a2 = clockwise ? from : to;
            SizeFlags(&a, e.radius);
        }
    }
}

// ---- the walk -----------------------------------------------------------------

bool Is(std::string_view name, const char* want) { return name == want; }

// ACTIVE or EXPIRES: the time of its TEXT child. False when the TFR cannot
// be read (a TEXT too long) or its search budget is spent.
bool ReadTimeChild(Scanner& s, const Element& child, long length, WX_TFR_RECORD* rec, uint32_t* active) {
    const size_t end = child.contentBegin + static_cast<size_t>(length);
    size_t pos = child.contentBegin;
    Element t;
    long textLength = -1;
    while (textLength < 0 && s.NextElement(&pos, end, &t)) {
        if (BareName(t.name) != "TEXT") continue;
        textLength = s.ContentLength(t, end);  // an unclosed TEXT is passed over
        if (s.Exhausted()) return false;
    }
    if (textLength >= static_cast<long>(kChildLimit)) {
        SysLog("WX: tfrdtl\n");
        return false;
    }
    if (static_cast<size_t>(length) >= kChildLimit) return true;  // the child is not read
    uint32_t when = 0;
    if (textLength >= 0) {
        Text text;
        ContentText(s.Doc(), t.contentBegin, static_cast<size_t>(textLength), &text);
        when = TimeText(text);
    }
    if (BareName(child.name) == "ACTIVE") {
        *active = when;
    } else if (rec->windowCount < kWxTfrWindows) {
        rec->windowStart[rec->windowCount] = *active;
        rec->windowEnd[rec->windowCount] = when;
        ++rec->windowCount;
        *active = 0;
    } else {
        SysLog("WX: out of tfr times!\n");
    }
    return true;
}

// One other child of a TFR element, read from its text.
void ReadChild(std::string_view name, const Text& text, WX_TFR_RECORD* rec) {
    MAP_AIRSPACE& a = rec->airspace;
    if (Is(name, "ID")) {
        Cursor c = Read(text);
        rec->id = Decimal(&c);
    } else if (Is(name, "NAME")) {
        std::memset(rec->name, 0, sizeof rec->name);
        std::memcpy(rec->name, text.s, text.n < sizeof rec->name ? text.n : sizeof rec->name);
    } else if (Is(name, "TYPE")) {
        std::memset(rec->type, 0, sizeof rec->type);
        std::memcpy(rec->type, text.s, text.n < sizeof rec->type - 1 ? text.n : sizeof rec->type - 1);
    } else if (Is(name, "BOUND")) {
        ReadBoundary(text, rec);
    } else if (Is(name, "MINALT") || Is(name, "MAXALT")) {
        char ref = 0;
        const int16_t v = Altitude(text, &ref);
        if (Is(name, "MINALT")) {
            a.floor = v == 0 ? -10000 : v;
            if (ref == 'A') a.label2 |= kTfrFloorAgl;
            else if (ref == 'M') a.label1 |= kTfrFloorMsl;
        } else {
            a.ceiling = v;
            if (ref == 'A') a.label2 |= kTfrCeilingAgl;
            else if (ref == 'M') a.label1 |= kTfrCeilingMsl;
        }
    }
}

bool IsKnownChild(std::string_view name) {
    return Is(name, "ID") || Is(name, "NAME") || Is(name, "BOUND") || Is(name, "MINALT") || Is(name, "MAXALT") ||
           Is(name, "TYPE");
}

WX_TFR_RECORD* NewRecord() {
    WX_TFR_BLOCK& b = G_Wx.tfr;
    WX_TFR_RECORD* rec = &b.records[b.recordCount++];
    std::memset(rec, 0, sizeof *rec);
    rec->airspace.cls = 'T';
    return rec;
}

enum class TfrRead { kRead, kDropped, kFailed };

// The content [begin, end) of a TFR element into a new record. A child that
// is not closed is passed over. When the TFR's searches spend its budget the
// record and its points are dropped (kDropped) and the walk goes on; when the
// TFR cannot be read (a time text too long) they are dropped too and the
// walk ends (kFailed).
TfrRead ReadTfr(Scanner& s, size_t begin, size_t end) {
    WX_TFR_BLOCK& b = G_Wx.tfr;
    const uint32_t pointsBefore = b.pointCount;
    WX_TFR_RECORD* rec = NewRecord();
    uint32_t active = 0;
    size_t pos = begin;
    Element child;
    TfrRead result = TfrRead::kRead;
    while (result == TfrRead::kRead && s.NextElement(&pos, end, &child)) {
        const long n = s.ContentLength(child, end);
        if (s.Exhausted()) {
            result = TfrRead::kDropped;
            break;
        }
        if (n < 0) continue;
        pos = Scanner::After(child, n);
        const std::string_view name = BareName(child.name);
        if (Is(name, "ACTIVE") || Is(name, "EXPIRES")) {
            if (!ReadTimeChild(s, child, n, rec, &active))
                result = s.Exhausted() ? TfrRead::kDropped : TfrRead::kFailed;
        } else if (IsKnownChild(name) && static_cast<size_t>(n) < kChildLimit) {
            Text text;
            ContentText(s.Doc(), child.contentBegin, static_cast<size_t>(n), &text);
            ReadChild(name, text, rec);
        }
    }
    if (result != TfrRead::kRead) {
        --b.recordCount;
        b.pointCount = pointsBefore;
    }
    return result;
}

// A TFR element: a name that begins with "TFR" whose fourth character is not
// "S" (TFRSET and its like are passed over).
bool IsTfrName(std::string_view name) { return name.substr(0, 3) == "TFR" && (name.size() < 4 || name[3] != 'S'); }

// The bytes the last document's closing-tag searches examined.
uint64_t g_searchWork = 0;

// Walks the document's elements: each TFR is read up to its closing tag,
// every other element (the TFRSET, TFRCOUNT, anything unknown) is passed
// over. A TFR that spends its search budget is dropped and the walk goes on
// after it; an unclosed or unreadable TFR ends the walk. False when any TFR
// was dropped or the walk ended early.
bool ReadDocument(std::string_view doc) {
    WX_TFR_BLOCK& b = G_Wx.tfr;
    Scanner s(doc);
    size_t pos = 0;
    Element e;
    bool whole = true;
    while (s.NextElement(&pos, doc.size(), &e)) {
        pos = e.contentBegin;
        if (BareName(e.name) == "TFRCOUNT" || !IsTfrName(e.name)) continue;
        const long n = s.ContentLength(e, doc.size());
        if (n < 0) {
            whole = false;
            break;
        }
        const size_t tagAt = e.contentBegin - e.name.size() - 2;  // its "<"
        pos = Scanner::After(e, n);
        if (b.recordCount >= kWxTfrRecords) continue;
        s.OpenTfr(pos - tagAt);
        const TfrRead r = ReadTfr(s, e.contentBegin, e.contentBegin + static_cast<size_t>(n));
        s.CloseTfr();
        if (r != TfrRead::kRead) whole = false;
        if (r == TfrRead::kFailed) break;
    }
    g_searchWork = s.Work();
    return whole;
}

}  // namespace

void WX_TfrHandler(const uint8_t* stamp, const uint8_t* data, int32_t length) {
    g_searchWork = 0;
    if (data == nullptr || length < 2) return;
    const int32_t h = WX_ProductHeaderLen(data);
    if (length < h) return;
    WX_TFR_BLOCK& b = G_Wx.tfr;
    std::memset(&b, 0, sizeof b);
    b.valid = 1;
    if (stamp != nullptr) b.stamp = XM_FILE_STAMP{Le32(stamp), static_cast<int32_t>(Le32(stamp + 4))};
    if (length >= 14) b.productTime = WX_PRODUCT_TIME{Le32(data + 10), 0};

    const std::string_view doc(reinterpret_cast<const char*>(data + h), static_cast<size_t>(length - h));
    if (!ReadDocument(doc)) SysLog("WX: pertfr\n");  // once a load, however many TFRs were lost
    uint32_t first = 0;
    for (uint32_t i = 0; i < b.recordCount; ++i) {
        FinishRecord(&b.records[i], first);
        first += b.records[i].airspace.numPoints;
    }
}

void WX_LoadTfrFile() {
    const int n = ReadWholeFile("/media/card/TFR.xml", kFileRead, G_scratchBuf, kCardFileMax);
    SysLog("INFO: WX Loading TFR from card\n");
    if (n <= 0) return;
    timeval now{};
    gettimeofday(&now, nullptr);
    uint8_t stamp[8];
    const uint32_t sec = static_cast<uint32_t>(now.tv_sec), usec = static_cast<uint32_t>(now.tv_usec);
    for (int i = 0; i < 4; ++i) {
        stamp[i] = static_cast<uint8_t>(sec >> (8 * i));
        stamp[4 + i] = static_cast<uint8_t>(usec >> (8 * i));
    }
    WX_TfrHandler(stamp, G_scratchBuf, n);
    G_Wx.tfr.fromCard = 1;
    G_Wx.tfr.valid = 1;
}

uint64_t WX_TfrSearchWork() { return g_searchWork; }
