// The XM TFR product: an XML document, a TFRSET of TFR elements, read with
// libxml2's streaming reader into G_Wx.tfr in the map's airspace layout, so
// that the map draws the restrictions with its airspace drawing.
//
// The document is outside input. Before libxml2 sees it, a small pass keeps
// the reading of the five entities in any letter case and of a lone "&", and
// refuses a document type declaration; libxml2 then runs without network,
// DTD loading or entity substitution, within its default limits, and the walk
// holds the nesting depth and the element count.
#include <libxml/tree.h>
#include <libxml/xmlreader.h>
#include <strings.h>
#include <sys/time.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <string>

#include "core/cfgfile.h"
#include "core/files.h"
#include "core/geodesy.h"
#include "core/syslog.h"
#include "weather/wxhandlers.h"
#include "weather/wxstate.h"

namespace {

constexpr int kMaxDepth = 32;           // deepest element of a document
constexpr int kMaxElements = 65536;     // elements of a document
constexpr size_t kChildLimit = 2048;    // a child whose content is this long or longer is not read
constexpr uint32_t kThirtyDays = 2592000;
constexpr size_t kCardFileMax = 5242879;
constexpr int16_t kEmptyBox = 32580;

uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// ---- the entity pass ------------------------------------------------------

// Copies the document for libxml2: the five entities in any letter case in
// their own spelling, every other "&" as "&amp;" (so that it reads as itself,
// and no other entity or character reference is ever expanded). 0 when the
// document declares a document type.
bool EntityPass(const uint8_t* in, size_t length, std::string* out) {
    static constexpr const char* kEntities[] = {"&amp;", "&gt;", "&lt;", "&apos;", "&quot;"};
    static constexpr char kDoctype[] = "<!DOCTYPE";
    constexpr size_t kDoctypeLen = sizeof kDoctype - 1;
    out->clear();
    out->reserve(length + length / 8 + 16);
    const char* s = reinterpret_cast<const char*>(in);
    for (size_t i = 0; i < length; ++i) {
        if (s[i] == '<' && length - i >= kDoctypeLen && strncasecmp(s + i, kDoctype, kDoctypeLen) == 0) return false;
        if (s[i] != '&') {
            out->push_back(s[i]);
            continue;
        }
        const char* known = nullptr;
        for (const char* e : kEntities) {
            const size_t n = std::strlen(e);
            if (length - i >= n && strncasecmp(s + i, e, n) == 0) known = e;
        }
        if (known == nullptr) {
            out->append("&amp;");
            continue;
        }
        out->append(known);
        i += std::strlen(known) - 1;
    }
    return true;
}

// ---- texts of the elements -------------------------------------------------

// The element's text up to its first child that is not text, at most
// size - 1 characters, terminated.
void ContentText(const xmlNode* node, char* out, size_t size) {
    size_t n = 0;
    for (const xmlNode* c = node->children; c != nullptr && c->type == XML_TEXT_NODE; c = c->next) {
        for (const xmlChar* p = c->content; p != nullptr && *p != 0 && n + 1 < size; ++p)
            out[n++] = static_cast<char>(*p);
    }
    out[n] = '\0';
}

// The length of the element's content as written (markup included).
size_t ContentLength(xmlNode* node) {
    xmlBufferPtr buf = xmlBufferCreate();
    if (buf == nullptr) return SIZE_MAX;
    size_t n = 0;
    for (xmlNode* c = node->children; c != nullptr && n < kChildLimit; c = c->next) {
        xmlBufferEmpty(buf);
        const int k = xmlNodeDump(buf, node->doc, c, 0, 0);
        n += k < 0 ? kChildLimit : static_cast<size_t>(xmlBufferLength(buf));
    }
    xmlBufferFree(buf);
    return n;
}

const xmlNode* ChildNamed(const xmlNode* node, const char* name) {
    for (const xmlNode* c = node->children; c != nullptr; c = c->next)
        if (c->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(c->name), name) == 0) return c;
    return nullptr;
}

bool Is(const xmlChar* name, const char* want) { return std::strcmp(reinterpret_cast<const char*>(name), want) == 0; }

// Leading digits (no sign), held below 10^9.
uint32_t Decimal(const char** text) {
    const char* p = *text;
    uint32_t v = 0;
    while (*p >= '0' && *p <= '9') {
        if (v < 100000000) v = v * 10 + static_cast<uint32_t>(*p - '0');
        ++p;
    }
    *text = p;
    return v;
}

// Month, day, year, hour, minute and second, each followed by one
// separator; "P" after the last separator is afternoon. UTC; the seconds are
// not used. 0 for an empty text or a time outside 1970..2106.
uint32_t TimeText(const char* text) {
    if (*text == '\0') return 0;
    uint32_t v[6];
    const char* p = text;
    for (uint32_t& x : v) {
        x = Decimal(&p);
        if (*p != '\0') ++p;
    }
    if (*p == 'P') v[3] += 12;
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
int16_t Altitude(const char* text, char* reference) {
    const bool negative = *text == '-';
    if (negative) ++text;
    const int64_t v = Decimal(&text);
    *reference = *text;
    const int64_t s = negative ? -v : v;
    return static_cast<int16_t>(s > INT16_MAX ? INT16_MAX : s < INT16_MIN ? INT16_MIN : s);
}

// ---- the boundary notation -------------------------------------------------

struct BoundReader {
    const char* p;
    void SkipBlanks() {
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
    }
    char Letter() {
        SkipBlanks();
        return *p != '\0' ? *p++ : '\0';
    }
    // Digits and ".", as a decimal number.
    double Number() {
        SkipBlanks();
        char digits[32];
        size_t n = 0;
        while ((*p >= '0' && *p <= '9') || *p == '.') {
            if (n + 1 < sizeof digits) digits[n++] = *p;
            ++p;
        }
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
void ReadBoundary(const char* text, WX_TFR_RECORD* rec) {
    WX_TFR_BLOCK& b = G_Wx.tfr;
    BoundReader r{text};
    bool ringStart = false, outer = false;
    while (*r.p != '\0' && b.pointCount < kWxTfrPoints) {
        const char c = *r.p++;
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
            if (*r.p != '\0') ++r.p;  // the separator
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

// The streaming reader with the document's limits: every node it stops at
// is checked, and an expanded element is checked throughout.
class TfrReader {
public:
    TfrReader(const std::string& doc)
        : r_(xmlReaderForMemory(doc.data(), static_cast<int>(doc.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING)) {
        if (r_ != nullptr) xmlTextReaderSetStructuredErrorHandler(r_, [](void*, xmlErrorPtr) {}, nullptr);
    }
    ~TfrReader() {
        if (r_ != nullptr) xmlFreeTextReader(r_);
    }
    TfrReader(const TfrReader&) = delete;
    TfrReader& operator=(const TfrReader&) = delete;

    // 1 at a node, 0 at the end, -1 on an error or a limit passed.
    int Read() { return Checked(xmlTextReaderRead(r_)); }
    // Past the current node's subtree, whose elements are counted and checked.
    int Next() {
        if (xmlTextReaderNodeType(r_) == XML_READER_TYPE_ELEMENT && xmlTextReaderIsEmptyElement(r_) == 0 &&
            Expand() == nullptr)
            return -1;
        return NextExpanded();
    }
    // The same after Expand.
    int NextExpanded() { return Checked(xmlTextReaderNext(r_)); }
    // The current element with its subtree, or none when it cannot be read or
    // passes the limits.
    xmlNode* Expand() {
        xmlNode* node = xmlTextReaderExpand(r_);
        if (node == nullptr) return nullptr;
        return Subtree(node->children, xmlTextReaderDepth(r_) + 1) ? node : nullptr;
    }
    bool Ok() const { return r_ != nullptr; }
    int Type() { return xmlTextReaderNodeType(r_); }
    int Depth() { return xmlTextReaderDepth(r_); }
    bool Empty() { return xmlTextReaderIsEmptyElement(r_) == 1; }
    const xmlChar* Name() { return xmlTextReaderConstName(r_); }

private:
    int Checked(int rc) {
        if (rc != 1) return rc < 0 ? -1 : 0;
        const int type = xmlTextReaderNodeType(r_);
        if (type == XML_READER_TYPE_DOCUMENT_TYPE || xmlTextReaderDepth(r_) > kMaxDepth) return -1;
        if (type == XML_READER_TYPE_ELEMENT && ++elements_ > kMaxElements) return -1;
        return 1;
    }
    // Counts and checks the elements below a node (Next then passes them).
    bool Subtree(const xmlNode* node, int depth) {
        for (; node != nullptr; node = node->next) {
            if (node->type != XML_ELEMENT_NODE) continue;
            if (depth > kMaxDepth || ++elements_ > kMaxElements) return false;
            if (!Subtree(node->children, depth + 1)) return false;
        }
        return true;
    }
    xmlTextReaderPtr r_;
    int elements_ = 0;
};

// One child of a TFR element; false when the TFR cannot be read.
bool ReadChild(const xmlChar* name, xmlNode* node, WX_TFR_RECORD* rec, uint32_t* active) {
    const bool active0 = Is(name, "ACTIVE"), expires = Is(name, "EXPIRES");
    char text[kChildLimit];
    if (active0 || expires) {
        const xmlNode* t = ChildNamed(node, "TEXT");
        uint32_t when = 0;
        if (t != nullptr) {
            if (ContentLength(const_cast<xmlNode*>(t)) >= kChildLimit) {
                SysLog("WX: tfrdtl\n");
                return false;
            }
            if (ContentLength(node) >= kChildLimit) return true;
            ContentText(t, text, sizeof text);
            when = TimeText(text);
        } else if (ContentLength(node) >= kChildLimit) {
            return true;
        }
        if (active0) {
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
    const bool known = Is(name, "ID") || Is(name, "NAME") || Is(name, "BOUND") || Is(name, "MINALT") ||
                       Is(name, "MAXALT") || Is(name, "TYPE");
    if (!known || ContentLength(node) >= kChildLimit) return true;
    ContentText(node, text, sizeof text);
    MAP_AIRSPACE& a = rec->airspace;
    if (Is(name, "ID")) {
        const char* p = text;
        rec->id = Decimal(&p);
    } else if (Is(name, "NAME")) {
        std::memset(rec->name, 0, sizeof rec->name);
        std::memcpy(rec->name, text, strnlen(text, sizeof rec->name));
    } else if (Is(name, "TYPE")) {
        std::memset(rec->type, 0, sizeof rec->type);
        std::memcpy(rec->type, text, strnlen(text, sizeof rec->type - 1));
    } else if (Is(name, "BOUND")) {
        ReadBoundary(text, rec);
    } else {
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
    return true;
}

WX_TFR_RECORD* NewRecord() {
    WX_TFR_BLOCK& b = G_Wx.tfr;
    WX_TFR_RECORD* rec = &b.records[b.recordCount++];
    std::memset(rec, 0, sizeof *rec);
    rec->airspace.cls = 'T';
    return rec;
}

// The TFR element at the reader: its children into a new record. Returns
// the reader's next step (1, 0 at the end, -1 when the TFR or the document
// cannot be read: the record and its points are dropped).
int ReadTfr(TfrReader& r) {
    WX_TFR_BLOCK& b = G_Wx.tfr;
    const uint32_t pointsBefore = b.pointCount;
    WX_TFR_RECORD* rec = NewRecord();
    uint32_t active = 0;
    int rc = 1;
    if (!r.Empty()) {
        const int depth = r.Depth();
        rc = r.Read();
        while (rc == 1 && !(r.Type() == XML_READER_TYPE_END_ELEMENT && r.Depth() == depth)) {
            if (r.Type() != XML_READER_TYPE_ELEMENT) {
                rc = r.Read();
                continue;
            }
            const xmlChar* name = r.Name();
            xmlNode* node = r.Expand();
            if (node == nullptr || name == nullptr || !ReadChild(name, node, rec, &active)) {
                rc = -1;
                break;
            }
            rc = r.NextExpanded();
        }
        if (rc == 0) rc = -1;  // the document ended inside the TFR
    }
    if (rc < 0) {
        --b.recordCount;
        b.pointCount = pointsBefore;
        return -1;
    }
    return r.Read();
}

bool IsTfrName(const xmlChar* name) {
    const char* n = reinterpret_cast<const char*>(name);
    return std::strncmp(n, "TFR", 3) == 0 && n[3] != 'S';
}

}  // namespace

void WX_TfrHandler(const uint8_t* stamp, const uint8_t* data, int32_t length) {
    if (data == nullptr || length < 2) return;
    const int32_t h = WX_ProductHeaderLen(data);
    if (length < h) return;
    WX_TFR_BLOCK& b = G_Wx.tfr;
    std::memset(&b, 0, sizeof b);
    b.valid = 1;
    if (stamp != nullptr) b.stamp = XM_FILE_STAMP{Le32(stamp), static_cast<int32_t>(Le32(stamp + 4))};
    if (length >= 14) b.productTime = WX_PRODUCT_TIME{Le32(data + 10), 0};

    std::string doc;
    bool failed = !EntityPass(data + h, static_cast<size_t>(length - h), &doc);
    if (!failed) {
        TfrReader r(doc);
        int rc = r.Ok() ? r.Read() : -1;
        while (rc == 1) {
            const xmlChar* name = r.Type() == XML_READER_TYPE_ELEMENT ? r.Name() : nullptr;
            if (name == nullptr || Is(name, "TFRSET") || Is(name, "TFRCOUNT") || !IsTfrName(name)) rc = r.Read();
            else if (b.recordCount >= kWxTfrRecords) rc = r.Next();
            else rc = ReadTfr(r);
        }
        failed = rc < 0;
    }
    if (failed) SysLog("WX: pertfr\n");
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
