// The Dynon AHRS lines: the framer on the port's receive ring and the parser
// into G_Ahrs (layout in attitude/dynon.h).
//
// The values are taken as the unit's columns stand: pitch x 10 into hundredths,
// roll as tenths, heading x 10, the lateral column x -10, the vertical column
// as it is; the slip ball gets the lateral value x 10 and the load factor the
// vertical one x 10, limited to +-999. The G-meter extremes follow every line.
#include "attitude/dynon.h"

#include <cstring>

#include "attitude/ahrs_drivers.h"
#include "core/clock.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/serial.h"

DYNON_RUN G_DynonRun;

namespace {

constexpr int32_t kMask = kSerialRingSize - 1;
constexpr uint32_t kTicks1s = 32768;  // the dropped-line log lines at most once a second
constexpr uint8_t kCr = '\r', kLf = '\n';
constexpr int32_t kBitPowerFail = 1 << 3;

bool LogDue(int32_t* logged, uint32_t* last, uint32_t now) {
    if (*logged && TicksSince(now, *last) < kTicks1s) return false;
    *logged = 1;
    *last = now;
    return true;
}

// Columns from..to as a decimal number: copied into a buffer of zeros and read
// with leading blanks and a sign, up to the first other character.
int32_t Decimal(const uint8_t* msg, int from, int to) {
    char field[8] = {};
    std::memcpy(field, msg + from, static_cast<size_t>(to - from + 1));
    int i = 0;
    while (field[i] == ' ' || (field[i] >= '\t' && field[i] <= '\r')) ++i;
    int32_t sign = 1;
    if (field[i] == '+' || field[i] == '-') sign = field[i++] == '-' ? -1 : 1;
    int32_t v = 0;
    for (; i < 8 && field[i] >= '0' && field[i] <= '9'; ++i) v = v * 10 + (field[i] - '0');
    return sign * v;
}

int HexDigit(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A status digit that is not hexadecimal counts as 0.
int32_t StatusDigit(uint8_t c) {
    const int d = HexDigit(c);
    return d < 0 ? 0 : d;
}

}  // namespace

void ResetDynonState() { G_DynonRun = {}; }

uint8_t DynonChecksum(const uint8_t* msg) {
    uint32_t sum = 0;
    for (int i = 0; i < kDynonChecksumAt; ++i) sum += msg[i];
    return static_cast<uint8_t>(sum);
}

void FrameDynonMsg(int32_t port) {
    if (port < 0 || port >= kSerialPortCount) return;
    SERIAL_RX_BUF& s = G_SerialRx[port];
    if (s.rP < 0 || s.rP > kMask) s.rP = 0;
    const int32_t end = s.wP & kMask;
    while (s.rP != end) {
        const int32_t i = s.rP;
        s.rP = (i + 1) & kMask;
        if (s.ring[i] != kLf || s.ring[(i - 1) & kMask] != kCr) continue;
        s.eom = (i - 1) & kMask;
        const SerialParseFn parse = G_Serial[port].fpMsgParse;
        if (parse != nullptr) {
            const int32_t length = SerialCopyMsg(&s);
            parse(s.msg, length, port);
        } else {
            SysLog("G_Serial[%d].fpMsgParse is NULL\n", port);
        }
        // The next message starts at this LF.
        s.eom = s.bom = i;
    }
}

void ParseDynonMsg(uint8_t* msg, int32_t length, int32_t port) {
    if (msg == nullptr) return;
    if (G_modules[MOD_AHRS].netState == 3) return;
    DYNON_RUN& run = G_DynonRun;
    const uint32_t now = GetNowTicks();
    if (length < kDynonMinLength) {
        ++run.shortLines;
        if (LogDue(&run.shortLogged, &run.shortLogTime, now))
            SysLog("ParseDynonMsg() numChars:%d, @%s\n", length, GetTimeString(4));
        return;
    }
    const int hi = HexDigit(msg[kDynonChecksumAt]), lo = HexDigit(msg[kDynonChecksumAt + 1]);
    if (hi < 0 || lo < 0 || DynonChecksum(msg) != hi * 16 + lo) {
        ++run.badChecksums;
        if (LogDue(&run.crcLogged, &run.crcLogTime, now)) SysLog("ERROR: Bad Dynon CRC @%s\n", GetTimeString(4));
        return;
    }
    ++run.goodLines;

    AHRS_DATA& a = G_Ahrs;
    a.pitch = Decimal(msg, 8, 11) * 10;
    a.roll = Decimal(msg, 12, 16);
    a.heading = Decimal(msg, 17, 19) * 10;
    a.yawRate = Decimal(msg, 29, 32);
    a.accY = Decimal(msg, 33, 35) * -10;
    a.accZ = Decimal(msg, 36, 38);
    a.status = StatusDigit(msg[41]) * 65536 + StatusDigit(msg[42]) * 256 + StatusDigit(msg[43]);
    if ((a.status & (kBitPowerFail | AHRS_BIT_ALGORITHM)) == 0) a.alignProgress = 0;
    a.slip = a.accY * 10;
    int32_t lf = a.accZ * 10;
    if (lf >= 1000) lf = 999;
    if (lf <= -1000) lf = -999;
    a.loadFactor = lf;
    if (lf > G_NVRam.gMeterMax) G_NVRam.gMeterMax = lf;
    if (lf < G_NVRam.gMeterMin) G_NVRam.gMeterMin = lf;
    a.validCount = kAhrsValidCount;
    if (port >= 0 && port < kSerialPortCount) G_Serial[port].msgParsed = 1;
}
