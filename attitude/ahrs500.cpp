// The Crossbow AHRS500 message layer: the framer on the port's receive ring,
// the attitude message into G_Ahrs with its filters and status lines, and the
// air-data aiding message.
#include "attitude/ahrs500.h"

#include <cmath>

#include "attitude/ahrs_drivers.h"
#include "attitude/airdata_sampling.h"
#include "core/clock.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/serial.h"
#include "autopilot/ap_control.h"

AHRS500_RUN G_Ahrs500Run;

namespace {

constexpr uint8_t kSync0 = 0xAA, kSync1 = 0x55;
constexpr uint32_t kTicksLogGap = 32768;  // one line of each kind a second
enum LogKind { kLogLength = 0, kLogChecksum = 1, kLogFalsePositive = 2 };

// Whether a line of this kind may go out now (and stamps it when so).
bool LogDue(LogKind kind) {
    AHRS500_RUN& r = G_Ahrs500Run;
    const uint32_t now = GetNowTicks();
    if (r.logged[kind] && TicksSince(now, r.logTime[kind]) < kTicksLogGap) return false;
    r.logged[kind] = 1;
    r.logTime[kind] = now;
    return true;
}

int32_t Be16(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>((p[0] << 8) | p[1])); }
uint32_t BeU16(const uint8_t* p) { return static_cast<uint32_t>((p[0] << 8) | p[1]); }

// raw x full / 32768 with the arithmetic shift (toward minus infinity).
int32_t Scale(int32_t raw, int32_t full) { return (raw * full) >> 15; }

// acc += ((x * 256) - acc) >> k; the output is acc >> 8.
int32_t Filter(int32_t* acc, int32_t x, int k) {
    *acc += ((x * 256) - *acc) >> k;
    return *acc >> 8;
}

bool Preamble(const uint8_t* buf, int32_t at, int32_t n) {
    return at + 1 < n && buf[at] == kSync0 && buf[at + 1] == kSync1;
}

}  // namespace

uint16_t Ahrs500Checksum(const uint8_t* msg, int32_t length) {
    uint32_t sum = 0;
    for (int32_t i = 2; i < length - 2; ++i) sum += msg[i];
    return static_cast<uint16_t>(sum % 65535u);
}

void FrameAhrs500Msg(int32_t port) {
    if (!SerialHasParser(port)) {
        SerialFlushRx(port);
        return;
    }
    static uint8_t buf[kSerialMsgMax];
    const int32_t n = SerialPeek(port, buf, kSerialMsgMax);
    int32_t consumed = 0;
    while (consumed < n) {
        // Without a start: everything before a preamble goes; a last 0xAA
        // waits for its successor.
        if (!Preamble(buf, consumed, n)) {
            if (consumed + 1 == n && buf[consumed] == kSync0) break;
            SerialRead(port, nullptr, 1);
            ++consumed;
            continue;
        }
        // With a start s: the message ends at the next preamble more than 25
        // bytes on; preambles inside the data are data.
        const int32_t s = consumed;
        int32_t p = s + kAhrs500MsgSize;
        while (p < n && !Preamble(buf, p, n)) ++p;
        if (p >= n) {
            // Not yet. A start that the whole window cannot end is never ended:
            // drop it, or the ring would fill behind it.
            if (n == kSerialMsgMax && s == 0) {
                ++G_Ahrs500Run.falsePositives;
                if (LogDue(kLogFalsePositive)) SysLog("INFO: AHRS505 False positive\n");
                SerialRead(port, nullptr, 1);
                ++consumed;
                continue;
            }
            break;
        }
        SerialRead(port, nullptr, p - s);
        consumed = p;
        if (p - s == kAhrs500MsgSize) {
            SerialDispatchMsg(port, buf + s, kAhrs500MsgSize);
        } else {
            ++G_Ahrs500Run.falsePositives;
            if (LogDue(kLogFalsePositive)) SysLog("INFO: AHRS505 False positive\n");
        }
    }
}

void ParseAhrs500Msg(uint8_t* msg, int32_t length, int32_t port) {
    if (G_modules[MOD_AHRS].netState == 3 || G_NVRam.systemMode == 3 || G_NVRam.systemMode == 4) return;
    AHRS500_RUN& r = G_Ahrs500Run;
    if (msg == nullptr || length != kAhrs500MsgSize) {
        ++r.badLength;
        if (LogDue(kLogLength)) SysLog("ParseAhrs500Msg() numChars:%d, @%s\n", static_cast<int>(length), GetTimeString(4));
        return;
    }
    const uint16_t calc = Ahrs500Checksum(msg, length);
    const uint32_t given = BeU16(msg + 24);
    if (calc != given) {
        ++r.badChecksum;
        if (LogDue(kLogChecksum))
            SysLog("ERROR: XBOW CRC, Msg:%02x%02x, calc:%04x!=%04x @%s\n", msg[0], msg[1], static_cast<unsigned>(calc),
                   static_cast<unsigned>(given), GetTimeString(4));
        return;
    }
    AHRS_DATA& a = G_Ahrs;
    a.roll = Scale(Be16(msg + 2), 1800);
    a.pitch = Scale(Be16(msg + 4), 18000);
    a.heading = Scale(Be16(msg + 6), 1800);
    a.rollRate = Scale(Be16(msg + 8), 12000);
    a.pitchRate = Scale(Be16(msg + 10), 12000);
    const int32_t yawRate = Scale(Be16(msg + 12), 12000);
    a.accX = Scale(Be16(msg + 14), 15000);
    a.accY = -Scale(Be16(msg + 16), 15000);
    a.accZ = Scale(Be16(msg + 18), 15000);
    const int32_t status = static_cast<int32_t>(BeU16(msg + 22));

    // Status lines: every change in the first 249 messages, then only low
    // bits newly set.
    ++r.messages;
    const int32_t stored = a.status;
    if (r.messages <= 249 && status != stored) {
        SysLog("AHRS: Msg:%d, Status: %04x @%s\n", static_cast<int>(r.messages), static_cast<unsigned>(stored),
               GetTimeString(4));
    } else if ((status & ~stored & 0xFF) != 0) {
        SysLog("AHRS: Lower bit(s) set, Msg:%d, was:0x%04X, now:0x%04X @%s\n", static_cast<int>(r.messages),
               static_cast<unsigned>(stored), static_cast<unsigned>(status), GetTimeString(4));
    }
    a.kind = 0;
    a.status = status;
    a.prevStatus = status;
    if ((status & AHRS_BIT_ALGORITHM) == 0) a.alignProgress = 0;
    if (a.heading < 0) a.heading += 3600;
    ApplyAhrsOffsets(&a, reinterpret_cast<const uint8_t*>(&G_NVRam) + kNVAhrsBlockOffset);

    const int slipK = G_NVRam.slipSens == 0 ? 5 : G_NVRam.slipSens == 2 ? 3 : 4;
    a.slip = Filter(&r.slipAcc, a.accY, slipK);
    int32_t lf = static_cast<int32_t>(std::lround(Filter(&r.loadAcc, a.accZ, 2) * 0.1));
    if (lf > 1000) lf = 1000;
    if (lf < -1000) lf = -1000;
    a.loadFactor = lf;
    a.yawRate = Filter(&r.yawAcc, yawRate, 4);
    constexpr int32_t kNoGMeter = (1 << 1) | (1 << 3) | AHRS_BIT_ALGORITHM;
    if ((status & kNoGMeter) == 0) {
        if (lf > G_NVRam.gMeterMax) G_NVRam.gMeterMax = lf;
        if (lf < G_NVRam.gMeterMin) G_NVRam.gMeterMin = lf;
    }

    a.validCount = kAhrsValidCount;
    if (port >= 0 && port < kSerialPortCount) G_Serial[port].msgParsed = 1;
    ApAttitudeUpdate();
    if (G_NetLinkOn != 0 && G_modules[MOD_AHRS].netMode == NET_TXD) QXS_fileBroadcast(kNetItemAhrs);
}

void BuildAhrs500Aiding(uint8_t out[kAhrs500AidingSize]) {
    for (int i = 0; i < kAhrs500AidingSize; ++i) out[i] = 0xFF;
    out[0] = kSync0;
    out[1] = kSync1;
    const AIR_DATA& air = G_AirData;
    uint32_t speed = 0;
    if (air.validCount > 0 && air.oatValid != 0 && air.tas >= 250) {
        const int64_t v = static_cast<int64_t>(air.tas) * 16 / 10;
        speed = v > 0xFFFF ? 0xFFFF : static_cast<uint32_t>(v);  // the field's end, not a wrap
    }
    out[20] = static_cast<uint8_t>(speed >> 8);
    out[21] = static_cast<uint8_t>(speed);
    // Without valid air data the altitude is not available: its bytes keep
    // the template's 0xFF, as every field the display has no value for.
    if (AirDataValid()) {
        const uint32_t alt = static_cast<uint32_t>(air.pressAlt / 10);
        out[22] = static_cast<uint8_t>(alt >> 24);
        out[23] = static_cast<uint8_t>(alt >> 16);
        out[24] = static_cast<uint8_t>(alt >> 8);
        out[25] = static_cast<uint8_t>(alt);
    }
    uint16_t sum = 0;
    for (int i = 2; i < 30; ++i) sum = static_cast<uint16_t>(sum + out[i]);
    const uint16_t check = static_cast<uint16_t>(sum % 65535u);
    out[30] = static_cast<uint8_t>(check >> 8);
    out[31] = static_cast<uint8_t>(check);
}

void SendAhrs500Aiding(int32_t port) {
    uint8_t msg[kAhrs500AidingSize];
    BuildAhrs500Aiding(msg);
    SerialWrite(port, msg, kAhrs500AidingSize);
}
