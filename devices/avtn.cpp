// RS-232 aviation data format input: the items of one STX..ETX block, each a
// letter, its fixed-length text and a CR, decoded into the block of the
// navigation-source slot the port serves.
#include "devices/avtn.h"

#include <cstring>

#include "core/clock.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "devices/protocols.h"
#include "devices/serial.h"

AVTN_BLOCK G_AvtnBlk[kAvtnBlockCount];

namespace {
constexpr uint32_t kTicks1s = 32768;
constexpr uint32_t kRouteTimeout = 0x50000;  // 10 s after the last 'w' item
constexpr int32_t kMinMessage = 118;         // a block shorter than this is refused
constexpr int16_t kNoAltitude = 0x7FFF;

// The short-message line goes out at most once a second.
bool g_shortLogged = false;
uint32_t g_shortTick = 0;

bool IsLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool IsPrintable(uint8_t c) { return c >= 0x20 && c <= 0x7E; }

// The decimal number of the n characters at p: leading spaces skipped, then
// digits up to the first other character. A field that is empty (or starts
// with NUL) or holds no digit gives 0.
int32_t FieldNumber(const uint8_t* p, int32_t n) {
    int32_t i = 0;
    while (i < n && p[i] == ' ') ++i;
    int32_t v = 0;
    for (; i < n && IsDigit(p[i]); ++i) v = v * 10 + (p[i] - '0');
    return v;
}

// The feet of an altitude item, kept off the "none" value and inside int16.
int16_t Altitude(int32_t feet) {
    if (feet > kNoAltitude - 1) return kNoAltitude - 1;
    if (feet < INT16_MIN) return INT16_MIN;
    return static_cast<int16_t>(feet);
}

// An identifier of up to n characters into out (NUL-padded to size): it ends
// at its first unprintable character, trailing white space removed.
void Identifier(const uint8_t* p, int32_t n, char* out, size_t size) {
    std::memset(out, 0, size);
    int32_t len = 0;
    while (len < n && len < static_cast<int32_t>(size) - 1 && IsPrintable(p[len])) ++len;
    while (len > 0 && p[len - 1] == ' ') --len;
    std::memcpy(out, p, static_cast<size_t>(len));
}

// A position of the route items: sign bit, degrees, minutes (6 bits) and
// hundredths of a minute (7 bits).
double RoutePosition(bool negative, int32_t degrees, uint8_t minutes, uint8_t hundredths) {
    const double v = degrees + ((minutes & 0x3F) + (hundredths & 0x7F) * 0.01) / 60.0;
    return negative ? -v : v;
}

// 'w': one waypoint of the navigator's route.
void RouteItem(AVTN_BLOCK* blk, const uint8_t* item) {
    const int32_t n = (IsDigit(item[1]) && IsDigit(item[2])) ? (item[1] - '0') * 10 + (item[2] - '0') : 0;
    if (n < 1 || n > kAvtnRouteWpts) return;
    if (n == 1) std::memset(blk->wpt, 0, sizeof blk->wpt);
    const uint8_t c = item[3];
    AVTN_ROUTE_WPT& w = blk->wpt[n - 1];
    std::memset(&w, 0, sizeof w);
    w.number = static_cast<uint8_t>(n);
    w.flags = static_cast<uint8_t>(((c >> 6) & 1) << 1 | ((c >> 5) & 1) << 2 | (c & 31) << 3);
    if (c & 0x20) blk->activeWpt = static_cast<uint8_t>(n - 1);
    blk->numRouteWpts = static_cast<uint8_t>(c & 31);
    Identifier(item + 4, 5, w.ident, sizeof w.ident);
    const double lat = RoutePosition((item[9] & 0x80) != 0, item[9] & 0x7F, item[10], item[11]);
    const double lon = RoutePosition((item[12] & 0x80) != 0, item[13], item[14], item[15]);
    // A waypoint off the earth is kept out of the route.
    if (lat >= -90.0 && lat <= 90.0 && lon >= -180.0 && lon <= 180.0) {
        w.present = 1;
        w.lat = static_cast<float>(lat);
        w.lon = static_cast<float>(lon);
    }
    blk->routeTick = GetNowTicks();
}

// Where the CR of an item stands (0: the letter is no item of the format).
int32_t CrPosition(const uint8_t* item, int32_t remaining) {
    auto crAt = [&](int32_t p) { return p < remaining && item[p] == '\r'; };
    switch (item[0]) {
        case 'A': return 10;
        case 'B': return 11;
        case 'C': case 'D': return 4;
        case 'E': case 'G': case 'S': case 'c': case 'v': return 6;
        case 'I': case 'L': case 'Q': case 'h': case 't': return 5;
        case 'K':
            for (int32_t p = 4; p <= 6; ++p)
                if (crAt(p)) return p;
            return 4;
        case 'T': return 10;
        case 'l': case 'a': return 7;
        case 'p': return remaining > 1 && (item[1] == '-' || item[1] == '+') ? 6 : 0;
        case 'z': return remaining > 1 && IsDigit(item[1]) ? 6 : 0;
        case 'w': return 18;
        case 'Z': return 15;
        default: return 0;
    }
}
}  // namespace

int32_t ParseAvtnItem(AVTN_BLOCK* blk, const uint8_t* item, int32_t remaining) {
    if (item == nullptr || remaining <= 0) return 0;
    const int32_t cr = CrPosition(item, remaining);
    if (cr == 0 || cr >= remaining || item[cr] != '\r') {
        // Not an item of the format, or its CR out of place: through the next CR.
        const void* next = std::memchr(item + 1, '\r', static_cast<size_t>(remaining - 1));
        return next == nullptr ? remaining : static_cast<int32_t>(static_cast<const uint8_t*>(next) - item) + 1;
    }
    const uint8_t* f = item + 1;  // the item's text: f[k] is character k + 1
    switch (item[0]) {
        case 'A':
            blk->latHemi = static_cast<char>(item[1]);
            blk->lat = static_cast<float>(FieldNumber(item + 3, 2) + FieldNumber(item + 6, 4) * 0.0001666);
            break;
        case 'B':
            blk->lonHemi = static_cast<char>(item[1]);
            blk->lon = static_cast<float>(FieldNumber(item + 3, 3) + FieldNumber(item + 7, 4) * 0.0001666);
            break;
        case 'C': blk->track = static_cast<float>(FieldNumber(f, 3)); break;
        case 'D': blk->groundSpeed = static_cast<float>(FieldNumber(f, 3)); break;
        case 'E': blk->distance = f[0] == '-' ? 0.0f : static_cast<float>(FieldNumber(f, 5) * 0.1); break;
        case 'G':
            if (item[1] == '-') {
                blk->xteDir = 'R';
                blk->xte = 0.0f;
            } else {
                blk->xteDir = static_cast<char>(item[1]);
                blk->xte = static_cast<float>(FieldNumber(item + 2, 4) * 0.01);
            }
            break;
        case 'I': blk->desiredTrack = f[0] == '-' ? 0.0f : static_cast<float>(FieldNumber(f, 4) * 0.1); break;
        case 'K': Identifier(f, cr - 1, blk->destId, sizeof blk->destId); break;
        case 'L': blk->bearing = static_cast<float>(FieldNumber(f, 4) * 0.1); break;
        case 'Q':
            if (item[1] == '-') {
                blk->magVarDir = 'E';
                blk->magVar = 0.0f;
            } else {
                blk->magVarDir = static_cast<char>(item[1]);
                blk->magVar = static_cast<float>(FieldNumber(item + 2, 3) * 0.1);
            }
            break;
        case 'S': blk->navStatus = item[5] == 'f' ? 'V' : '-'; break;
        case 'T': blk->navStatus = item[4] == 'A' ? 'V' : '-'; break;
        case 'l': blk->distDest = static_cast<float>(FieldNumber(f, 6) * 0.1); break;
        case 'p': {
            const int32_t v = FieldNumber(item + 2, 4) * 10;
            blk->altitude = Altitude(item[1] == '-' ? -v : v);
            break;
        }
        case 'z': blk->altitude = Altitude(FieldNumber(f, 5)); break;
        case 'w': RouteItem(blk, item); break;
        default: break;  // known, carries nothing this display uses
    }
    blk->valid = 1;
    blk->tick = GetNowTicks();
    return cr + 1;
}

int32_t AvtnSlotOfPort(int32_t port) {
    for (int32_t n = 0; n < 3; ++n)
        if (G_Nav.srcPort[n] == port) return n;
    for (int32_t n = 0; n < 3; ++n) {
        const int32_t p = G_Nav.srcPort[n];
        if (p >= 1 && p <= 4 && G_Serial[p].func == kSerialKindArinc) return n;
    }
    return -1;
}

void ParseAvaiationMsg(uint8_t* msg, int32_t length, int32_t port) {
    if (msg == nullptr || port < 0 || port >= kSerialPortCount) return;
    if (length < kMinMessage) {
        const uint32_t now = GetNowTicks();
        if (!g_shortLogged || now - g_shortTick > kTicks1s) {
            g_shortLogged = true;
            g_shortTick = now;
            SysLog("MSG_ERR(port%d):  ParseAvaiationMsg numBytes:%d @%s \n", static_cast<int>(port),
                   static_cast<int>(length), GetTimeString(4));
        }
        return;
    }
    const int32_t slot = AvtnSlotOfPort(port);
    if (slot < 0) return;
    AVTN_BLOCK* blk = &G_AvtnBlk[slot];
    for (int32_t i = 0; i < length;) {
        if (!IsLetter(msg[i])) {
            ++i;
            continue;
        }
        i += ParseAvtnItem(blk, msg + i, length - i);
    }
    if (blk->numRouteWpts != 0 && GetNowTicks() - blk->routeTick > kRouteTimeout) {
        blk->numRouteWpts = 0;
        std::memset(blk->wpt, 0, sizeof blk->wpt);
    }
    G_Serial[port].msgParsed = 1;
}

void ClearAvtnBlocks() {
    std::memset(&G_AvtnBlk[0], 0, sizeof G_AvtnBlk[0]);
    for (AVTN_BLOCK& b : G_AvtnBlk) b.altitude = kNoAltitude;
}

void ResetAvtnState() {
    std::memset(G_AvtnBlk, 0, sizeof G_AvtnBlk);
    g_shortLogged = false;
    g_shortTick = 0;
}
