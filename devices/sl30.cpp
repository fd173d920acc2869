// SL30 VOR/ILS receiver: the "$PMRRV2x" sentences into the block of the
// port's navigation-source slot, and the course sentence back to the receiver
// (protocol note in sl30.h).
#include "devices/sl30.h"

#include <cstdio>
#include <cstring>

#include "core/clock.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "devices/nmea.h"
#include "devices/protocols.h"
#include "devices/serial.h"

SL30_BLOCK G_Sl30Blk[kSl30BlockCount];

namespace {
constexpr uint32_t kTicks1s = 32768;
constexpr int32_t kDataStart = 8;

// Checksum failures of every SL30 port, and the one-a-second limit that the
// checksum and receiver-error lines share.
int32_t g_crcErrors = 0;
bool g_logged = false;
uint32_t g_logTick = 0;

bool LogAllowed() {
    const uint32_t now = GetNowTicks();
    if (g_logged && now - g_logTick <= kTicks1s) return false;
    g_logged = true;
    g_logTick = now;
    return true;
}

int32_t SlotOfPort(int32_t port) {
    for (int32_t n = 0; n < 3; ++n)
        if (G_Nav.srcPort[n] == port) return n;
    return -1;
}

// The data characters of a sentence whose checksum is good: from position 8
// up to the two checksum characters before the CR. A field past them is empty.
struct Data {
    const uint8_t* s;
    int32_t end;  // one past the last data character
    bool Has(int32_t i) const { return i >= kDataStart && i < end; }
    uint8_t At(int32_t i) const { return Has(i) ? s[i] : 0; }
    // The decimal number in count characters from i: leading spaces skipped,
    // ended by the first other non-digit; empty is 0.
    int32_t Number(int32_t i, int32_t count) const {
        int32_t v = 0;
        int32_t k = i;
        while (k < i + count && At(k) == ' ') ++k;
        for (; k < i + count && At(k) >= '0' && At(k) <= '9'; ++k) v = v * 10 + (At(k) - '0');
        return v;
    }
    // A signed byte from two characters: (c << 4) | (c' & 15).
    int32_t SignedByte(int32_t i) const {
        if (!Has(i)) return 0;
        return static_cast<int8_t>(static_cast<uint8_t>((At(i) << 4) | (At(i + 1) & 15)));
    }
    // The nibble character - '0' with its four bits in reverse order.
    int32_t ReversedNibble(int32_t i) const {
        if (!Has(i)) return 0;
        const int32_t v = (At(i) - '0') & 15;
        return (v & 1) << 3 | (v & 2) << 1 | (v & 4) >> 1 | (v & 8) >> 3;
    }
    int32_t Flag() const { return At(kDataStart) == 'V' ? 1 : 0; }
};

// V22 to V24: the flag, and the number of so many digits at 9.
void Reading(const Data& d, int32_t digits, uint32_t now, int32_t& flag, int32_t& value, uint32_t& tick,
             int32_t& valid) {
    flag = d.Flag();
    value = d.Number(9, digits);
    tick = now;
    valid = 1;
}

void Decode(SL30_BLOCK& b, char id, const Data& d, uint32_t now) {
    switch (id) {
    case '1':
        b.cdiDev = d.SignedByte(8);
        b.gsDev = d.SignedByte(10);
        b.v21Flags = d.ReversedNibble(12) | d.ReversedNibble(13) << 4;
        b.v21Tick = now;
        b.v21Valid = 1;
        break;
    case '2':
        Reading(d, 3, now, b.v22Flag, b.v22Value, b.v22Tick, b.v22Valid);
        break;
    case '3':
        Reading(d, 4, now, b.v23Flag, b.v23Value, b.v23Tick, b.v23Valid);
        break;
    case '4':
        Reading(d, 4, now, b.v24Flag, b.v24Value, b.v24Tick, b.v24Valid);
        break;
    case '5':
        b.v25Flag = d.Flag();
        std::memset(b.v25Ident, 0, sizeof b.v25Ident);
        for (int32_t i = 0; i < 7 && d.Has(9 + i); ++i) {
            const char c = static_cast<char>(d.At(9 + i));
            b.v25Ident[i] = c == ' ' ? '\0' : c;
        }
        b.v25Tick = now;
        b.v25Valid = 1;
        break;
    case '7':
        b.v27Value = d.Number(9, 1);
        b.v27Tick = now;
        b.v27Valid = 1;
        if (LogAllowed()) SysLog("SL-30: V27 NAV COMM ERROR:%d @%s\n", static_cast<int>(b.v27Value), GetTimeString(4));
        break;
    case '8':
        b.v28ActMhz = d.Has(8) ? d.At(8) + 48 : 0;
        b.v28ActKhz = d.Has(9) ? (d.At(9) * 25 - 1200) / 10 : 0;
        b.v28StbyMhz = d.Has(10) ? d.At(10) + 48 : 0;
        b.v28StbyKhz = d.Has(11) ? (d.At(11) * 25 - 1200) / 10 : 0;
        b.v28Status = d.At(12);
        b.v28Tick = now;
        b.v28Valid = 1;
        break;
    default:
        break;
    }
}

void ChecksumFailed(char id) {
    ++g_crcErrors;
    if (!LogAllowed()) return;
    const int n = static_cast<int>(g_crcErrors);
    const char* t = GetTimeString(4);
    switch (id) {
    case '1': SysLog("MSG_ERR:%d VOR V21 CRC @%s \n", n, t); break;
    case '2': SysLog("MSG_ERR:%d VOR V22 CRC @%s \n", n, t); break;
    case '3': SysLog("MSG_ERR:%d VOR V23 CRC @%s \n", n, t); break;
    case '4': SysLog("MSG_ERR:%d VOR V24 CRC @%s \n", n, t); break;
    case '5': SysLog("MSG_ERR:%d VOR V25 CRC @%s \n", n, t); break;
    case '7': SysLog("MSG_ERR:%d VOR V27 CRC @%s \n", n, t); break;
    default: SysLog("MSG_ERR:%d VOR V28 CRC @%s \n", n, t); break;
    }
}
}  // namespace

void ParseSl30Msg(uint8_t* msg, int32_t length, int32_t port) {
    if (msg == nullptr || length <= 0 || port < 0 || port >= kSerialUartCount) return;
    const int32_t slot = SlotOfPort(port);
    if (slot < 0) return;
    const void* nul = std::memchr(msg, 0, static_cast<size_t>(length));
    const int32_t n = nul == nullptr ? length : static_cast<int32_t>(static_cast<const uint8_t*>(nul) - msg);
    if (n < kDataStart || msg[0] != '$' || msg[6] != '2') return;
    const char id = static_cast<char>(msg[7]);
    if (id < '1' || id > '8' || id == '6') return;
    // A sentence that fails its checksum is dropped, but the receiver is
    // talking: the port is marked as for a good one.
    if (!CalcNmeaVorCrc(reinterpret_cast<const char*>(msg), length)) {
        ChecksumFailed(id);
        G_Serial[port].msgParsed = 1;
        return;
    }
    const void* cr = std::memchr(msg, '\r', static_cast<size_t>(n));
    const int32_t c = cr == nullptr ? n : static_cast<int32_t>(static_cast<const uint8_t*>(cr) - msg);
    Decode(G_Sl30Blk[slot], id, Data{msg, c - 2}, GetNowTicks());
    G_Serial[port].msgParsed = 1;
}

void ClearSl30Blocks() { std::memset(G_Sl30Blk, 0, sizeof G_Sl30Blk); }

void SendSl30Course(int32_t row) {
    if (row < 0 || row > 3) return;
    const NAV_SOURCE* s = NavSource(row);
    const int32_t port = s->port;
    if (port < 1 || port > 4 || G_Serial[port].func != kSerialKindSl30) return;
    if (s->navFlags & 4) return;  // tuned to a localizer: no course to set
    char text[24];
    const int len = std::snprintf(text, sizeof text, "$PMRRV34%03d", static_cast<int>(s->obs));
    if (len <= 0 || len >= static_cast<int>(sizeof text)) return;
    uint8_t sum = 0;
    for (int i = 6; i < len; ++i) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(text[i]));
    SerialPrintf(port, "%s%c%c\r\n", text, (sum >> 4) | 0x30, (sum & 15) | 0x30);
}

void ResetSl30State() {
    ClearSl30Blocks();
    g_crcErrors = 0;
    g_logged = false;
    g_logTick = 0;
    ResetSl30SourceState();
}
