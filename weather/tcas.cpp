// ARINC 429 TCAS traffic link: the line framer, the word parser with its
// intruder slot store, the intruder list, the block G_trafficTcas and the
// ageing of intruders that stop being reported.
#include <cmath>
#include <cstring>

#include "core/geodesy.h"
#include "core/netlink.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/serial.h"
#include "mapdata/mapgeometry.h"
#include "records/flightdata.h"
#include "weather/tcas.h"
#include "weather/traffic.h"

TCAS_STATE G_tcas;

namespace {
constexpr int kMask = kSerialRingSize - 1;
constexpr uint8_t kLabelRange = 26;      // 032
constexpr uint8_t kLabelAltitude = 154;  // 232
constexpr uint8_t kLabelBearing = 90;    // 132
constexpr uint8_t kLabelOwn301 = 193;    // 301
constexpr uint8_t kLabelOwn013 = 11;     // 013
constexpr uint8_t kLabelCycle = 247;     // 367
constexpr uint8_t kLabelOwn377 = 255;    // 377

int32_t Wrap(int32_t i) { return i & kMask; }
bool WordValid(uint32_t w) { return ((w >> 29) & 3u) >= 2; }
bool IsUpperHex(uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
int32_t Round(double v) { return static_cast<int32_t>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

void BadLine(const char* fmt, int value) {
    if (++G_tcas.badLines <= 9) SysLog(fmt, value);
}

void SwitchToSerial() {
    MODULE_CFG& m = G_modules[MOD_TRAFFIC];
    if (m.netMode == NET_TXD && m.netState == 1 && m.tick[4] == 2) return;
    m.netMode = NET_TXD;
    m.netState = 1;
    m.tick[4] = 2;
    SysLog("INFO: Serial Data Recvd on TCAS port switch to SERIAL\n");
}

uint32_t ClassBit(int32_t threat) {
    switch (threat) {
        case 0: return kTrafficOther;
        case 1: return kTrafficAdvisory;
        case 2: return kTrafficResolution;
        case 3: return kTrafficProximate;
        default: return 0;
    }
}
}  // namespace

void ResetTcasState() { std::memset(&G_tcas, 0, sizeof G_tcas); }

void TCAS_FindFrame(int32_t port) {
    if (port < 0 || port >= kSerialPortCount) return;
    SERIAL_RX_BUF& s = G_SerialRx[port];
    if (s.rP < 0 || s.rP >= kSerialRingSize) s.rP = 0;
    const int32_t end = Wrap(s.wP);
    while (s.rP != end) {
        const int32_t i = s.rP;
        if (s.ring[Wrap(i - 1)] == '\r' && s.ring[i] == '\n') {
            if (G_tcas.synced[port] != 0) {
                s.eom = i;
                const SerialParseFn parse = G_Serial[port].fpMsgParse;
                if (parse != nullptr) {
                    const int32_t length = SerialCopyMsg(&s);
                    parse(s.msg, length, port);
                }
            }
            G_tcas.synced[port] = 1;
            s.bom = Wrap(i + 1);
        }
        s.rP = Wrap(i + 1);
    }
}

void TCAS_Parse(uint8_t* msg, int32_t length, int32_t) {
    if (msg == nullptr) return;
    if (length != 10) {
        BadLine("DEBUG: ARINC_TCAS Invalid Message Size %d\n", length);
        return;
    }
    uint32_t h = 0;
    for (int i = 0; i < 8; ++i) {
        if (!IsUpperHex(msg[i])) {
            BadLine("DEBUG: ARINC_TCAS Invalid Message Content <%c>\n", msg[i]);
            return;
        }
        h = h << 4 | static_cast<uint32_t>(msg[i] <= '9' ? msg[i] - '0' : msg[i] - 'A' + 10);
    }
    const uint32_t w = TCAS_WordFromHex(h);
    const uint32_t now = GetNowTicks();
    const uint32_t slot = (w >> 10) & 31u;
    int32_t mode = 0;
    switch (static_cast<uint8_t>(w & 0xFF)) {
        case kLabelRange: G_tcas.words[0][slot] = w, G_tcas.ticks[0][slot] = now; break;
        case kLabelAltitude: G_tcas.words[1][slot] = w, G_tcas.ticks[1][slot] = now; break;
        case kLabelBearing: G_tcas.words[2][slot] = w, G_tcas.ticks[2][slot] = now; break;
        case kLabelOwn301: G_tcas.ownWords[0] = w, mode = 1; break;
        case kLabelOwn013: G_tcas.ownWords[1] = w, mode = 1; break;
        case kLabelCycle:
            if (((w >> 24) & 0xFu) == 3) mode = 2;
            break;
        case kLabelOwn377: G_tcas.ownWords[2] = w; break;
        default: return;
    }
    if (mode != 0) {
        G_tcas.rawFlag = 1;
        G_tcas.rawTick = now;
        TCAS_DecodeIntruders(mode);
    }
    SwitchToSerial();
}

void TCAS_DecodeIntruders(int32_t mode) {
    const uint32_t now = GetNowTicks();
    if (G_tcas.rawFlag != 0 && now - G_tcas.rawTick < kTcasWordAge) {
        G_tcas.dataFlag = 1;
        G_tcas.dataTick = now;
        if (mode == 2) {
            G_tcas.count = 0;
            std::memset(G_tcas.intruders, 0, sizeof G_tcas.intruders);
            for (int slot = 0; slot < kTcasSlots; ++slot) {
                bool ok = true;
                for (int k = 0; k < 3; ++k)
                    ok = ok && WordValid(G_tcas.words[k][slot]) && now - G_tcas.ticks[k][slot] < kTcasWordAge;
                if (!ok) continue;
                const uint32_t range = G_tcas.words[0][slot], alt = G_tcas.words[1][slot], brg = G_tcas.words[2][slot];
                TCAS_INTRUDER& r = G_tcas.intruders[G_tcas.count++];
                r.valid = 1;
                r.time = now;
                r.number = slot;
                r.trend = static_cast<int32_t>((alt >> 19) & 3u);
                r.threat = static_cast<int32_t>((brg >> 15) & 7u);
                r.rangeCnm = TCAS_UnsignedField(range, 11, 12793.75);
                r.relAltFt = TCAS_SignedField(alt, 7, 12700.0);
                r.bearing = TCAS_SignedField(brg, 10, 1800.0);
            }
        }
    }
    TCAS_BuildBlock();
}

int TCAS_BuildBlock() {
    TRAFFIC_BLOCK& b = G_trafficTcas;
    std::memset(b.targets, 0, sizeof b.targets);
    const uint32_t now = GetNowTicks();
    if (G_tcas.dataFlag == 0 || now - G_tcas.dataTick > kTcasBlockAge) return 0;
    b.status2 = 0;
    b.time = now;
    b.status1 = 4;
    const int32_t count = G_tcas.count < 0 ? 0 : G_tcas.count > kTcasSlots ? kTcasSlots : G_tcas.count;
    b.count = static_cast<uint8_t>(count);
    GEO_POS own{};
    MapOwnShipPosition(&own.lat, &own.lon);
    const float hdg = G_FlightData.heading;
    const int32_t heading = std::isfinite(hdg) && std::fabs(hdg) < 1e6f ? Round(hdg * 10.0) : 0;
    for (int32_t i = 0; i < count; ++i) {
        const TCAS_INTRUDER& r = G_tcas.intruders[i];
        TRAFFIC_TARGET& t = b.targets[i];
        t.altitude = r.relAltFt;
        t.bearing = r.bearing;
        t.track = -1;
        t.range = r.rangeCnm;
        t.relAlt = r.relAltFt;
        t.flags = (r.trend == 1 || r.trend == 2 ? static_cast<uint32_t>(r.trend) : 0u) | ClassBit(r.threat);
        const int64_t dir = ((int64_t{r.bearing} + heading + 3600) % 3600 + 3600) % 3600;
        const GEO_POS* pos = CalcDestination(r.rangeCnm, static_cast<int32_t>(dir), own);
        t.lat = pos->lat;
        t.lon = pos->lon;
    }
    return 1;
}

void TCAS_AgeTargets() {
    const uint32_t now = GetNowTicks();
    TRAFFIC_BLOCK& b = G_trafficTcas;
    const int32_t count = G_tcas.count < 0 ? 0 : G_tcas.count > kTcasSlots ? kTcasSlots : G_tcas.count;
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t age = now - G_tcas.intruders[i].time;
        if (age > kTcasBlockAge) continue;
        G_tcas.intruders[kept] = G_tcas.intruders[i];
        b.targets[kept] = b.targets[i];
        if (age > kTcasWordAge) b.targets[kept].flags |= kTrafficDegraded;
        ++kept;
    }
    for (int32_t i = kept; i < kTcasSlots; ++i) {
        G_tcas.intruders[i] = TCAS_INTRUDER{};
        b.targets[i] = TRAFFIC_TARGET{};
    }
    G_tcas.count = kept;
    b.count = static_cast<uint8_t>(kept);
}
