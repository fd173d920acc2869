// The Crossbow 'UU'-packet AHRS: the framer on the receive ring, the CRC, the
// packet handlers (attitude "AU", the acknowledgements of the alignment page,
// the error packet and the diagnostic packets), the "GP" requests at a hard
// failure and the "GD" aiding packet.
//
// The acknowledgement and error packets are reported on standard output (a
// bench console), the rest in the system log.
#include "attitude/uu_ahrs.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "attitude/ahrs_drivers.h"
#include "attitude/airdata_sampling.h"
#include "core/chars.h"
#include "core/clock.h"
#include "core/crc.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/serial.h"
#include "autopilot/ap_control.h"

// Turns the byte stream of a serial port into attitude values in G_Ahrs. FrameAhrs525Msg finds and
// collects a packet in the receive ring and passes it to ParseUuPacket, which checks the CRC and
// picks a handler by type. Attitude packets are scaled, given a rebuilt status word, filtered and
// published, while the others move the alignment step or leave a line of text. Framing state is
// kept for each port, but the settle counter and the filters are single, so they serve one unit at
// a time.
UU_STATE G_UuState;
UU_RUN G_UuRun;

namespace {

constexpr uint32_t kTicks1s = 32768;
// The mask replaces a modulo, so kSerialRingSize must be a power of two. It also brings index -1
// round to the last byte of the ring.
constexpr int32_t kMask = kSerialRingSize - 1;
constexpr int32_t kIas25 = 250;  // tenths of a knot
// Takes tenths of a knot to 1/128 m/s: 1000 (100 kt) becomes about 6585.
constexpr double kTenthKtTo128thMs = 0.05144444704055787 * 128.0;

int32_t Wrap(int32_t i) { return i & kMask; }

bool Dropped() { return G_modules[MOD_AHRS].netState == 3; }

// Payload word i (16-bit big-endian) of a packet from its type on.
uint16_t Word(const uint8_t* pkt, int i) {
    // Two type bytes and the length byte come before the payload, hence the 3. Word 18 takes bytes
    // 39 and 40.
    return static_cast<uint16_t>((pkt[3 + 2 * i] << 8) | pkt[4 + 2 * i]);
}
int32_t Signed(const uint8_t* pkt, int i) { return static_cast<int16_t>(Word(pkt, i)); }

// raw * scale / 65536, rounded toward minus infinity.
int32_t Scale(int32_t raw, int32_t scale) { return (raw * scale) >> 16; }

bool Type(const uint8_t* pkt, char a, char b) { return pkt[0] == static_cast<uint8_t>(a) && pkt[1] == static_cast<uint8_t>(b); }

bool LongEnough(int32_t n, int32_t need) {
    if (n >= need) return true;
    ++G_UuRun.shortPackets;
    return false;
}

// A bad-CRC line at most once a second.
bool CrcLineDue(uint32_t* stamp, int32_t* logged) {
    // The stamp moves only when a line is due, so continuous errors still give one line a second.
    // The logged flag lets the first error through whatever the clock reads.
    const uint32_t now = GetNowTicks();
    if (*logged && TicksSince(now, *stamp) < kTicks1s) return false;
    *stamp = now;
    *logged = 1;
    return true;
}

void LogDiagnostic(const char* name, const uint8_t* pkt, int32_t length, int32_t* logs) {
    if (*logs >= kUuMaxLogs) return;
    ++*logs;
    // Two characters a byte plus the terminator. The packet pointer is already past the two 'U's,
    // so the format puts them back as 5555.
    char hex[2 * kUuPacketMax + 1];
    BytesToHex(pkt, length, hex, sizeof hex);
    SysLog("AHRS: %s: <5555%s>\n", name, hex);
}

// The result is the low-pass shift, and Attitude also takes the value 4 as the sign to leave out
// the mean filter.
int32_t SlipGain() {
    switch (G_NVRam.slipSens) {
        case 0: return 6;  // "SB SLOW"
        case 2: return 4;  // "SB FAST"
        default: return 5;
    }
}

void Attitude(const uint8_t* pkt, int32_t n, bool crcOk, uint16_t given, uint16_t calc, int32_t port) {
    if (Dropped() || G_NVRam.systemMode == 3 || G_NVRam.systemMode == 4) return;
    UU_STATE& s = G_UuState;
    // The unit settles after start and after each power cycle.
    if (s.auCount <= kUuSettlePackets) ++s.auCount;
    // Packets are counted before their CRC is looked at, so damaged ones also use up the settling
    // time. Number 74 is still dropped and number 75 is the first one used.
    if (s.auCount <= kUuSettlePackets) return;
    if (!crcOk) {
        if (CrcLineDue(&G_UuRun.auCrcTime, &G_UuRun.auCrcLogged))
            SysLog("AHRS: Bad CRC AU: pkt=%4x  calc=%4x \n", given, calc);
        return;
    }
    // The last word read is number 18, which ends at payload byte 38.
    if (!LongEnough(n, 38)) return;

    AHRS_DATA& a = G_Ahrs;
    // A full turn is 65536 counts, so 16384 gives 900 (90.0 degrees) here and 9000 for pitch,
    // which is kept in hundredths. The largest product, 32768 * 36000, still fits in 32 bits.
    a.roll = Scale(Signed(pkt, 0), 3600);
    a.pitch = Scale(Signed(pkt, 1), 36000);
    a.heading = Scale(Signed(pkt, 2), 3600);
    // The raw angle is signed: -16384 scales to -900 and becomes 2700.
    if (a.heading < 0) a.heading += 3600;
    a.rollRate = Scale(Signed(pkt, 3), 12600);
    a.pitchRate = Scale(Signed(pkt, 4), 12600);
    const int32_t yawRate = Scale(Signed(pkt, 5), 12600);
    a.accX = Scale(Signed(pkt, 6), 20000);
    a.accY = Scale(Signed(pkt, 7), 20000);
    // The unit's vertical value lacks 1 g: a raw 0 is stored as 1000 milli-g.
    a.accZ = Scale(Signed(pkt, 8), 20000) + 1000;
    const uint16_t u = Word(pkt, 18);
    a.prevStatus = u;

    // The status word, rebuilt from the unit's own.
    const int32_t before = a.status;
    int32_t st = 0;
    if (u & 0x0001) {
        st |= AHRS_BIT_HARD_FAILURE;
        // The previous status is compared so that the two requests go out when the failure begins
        // and not again with every packet that repeats it.
        if ((before & AHRS_BIT_HARD_FAILURE) == 0) {
            SendUuRequest(port, "T1");
            SendUuRequest(port, "F7");
        }
    }
    if (u & 0x0006) st |= AHRS_BIT_ALGORITHM;
    if (u & 0x0020) st |= (1 << 12) | (1 << 13);
    if (u & 0x2000) st |= AHRS_BIT_MAG_ERROR;
    // This bit has the opposite sense to the others: clear means that aiding is off.
    if ((u & 0x4000) == 0) st |= AHRS_BIT_AIDING_DISABLED;
    a.status = st;
    if ((st & AHRS_BIT_ALGORITHM) == 0) a.alignProgress = 0;

    if (a.heading < 0) a.heading += 3600;
    ApplyAhrsOffsets(&a, reinterpret_cast<const uint8_t*>(&G_NVRam) + kNVAhrsBlockOffset);

    // Slip ball: low-pass, then (not with "SB FAST") an 8-sample mean.
    const int32_t gain = SlipGain();
    // Each filter is seeded with its first sample, so its output starts at the measured value and
    // does not climb from zero.
    if (!s.slipStarted) {
        LowPassInit(&s.slipLp, 8, gain, a.accY);
        MeanFilterInit(&s.slipMean, a.accY, 8);
        s.slipStarted = 1;
    }
    s.slipLp.gainShift = gain;
    int32_t slip = LowPassUpdate(&s.slipLp, a.accY);
    if (gain != 4) slip = MeanFilterAdd(&s.slipMean, slip);
    a.slip = slip;
    // Load factor in hundredths of g.
    if (!s.loadStarted) {
        LowPassInit(&s.loadLp, 8, 2, a.accZ);
        s.loadStarted = 1;
    }
    // Milli-g to hundredths of g, so 1000 becomes 100; the limits are plus and minus 10 g.
    int32_t lf = static_cast<int32_t>(std::lround(LowPassUpdate(&s.loadLp, a.accZ) * 0.1));
    if (lf > 1000) lf = 1000;
    if (lf < -1000) lf = -1000;
    a.loadFactor = lf;
    if (!s.yawStarted) {
        LowPassInit(&s.yawLp, 8, 4, yawRate);
        s.yawStarted = 1;
    }
    a.yawRate = LowPassUpdate(&s.yawLp, yawRate);

    a.kind = 2;
    // The stored extremes are left alone while the algorithm flag or bit 1 or 3 is set, since one
    // false peak would stay in G_NVRam.
    if ((st & ((1 << 1) | (1 << 3) | AHRS_BIT_ALGORITHM)) == 0) {
        if (lf > G_NVRam.gMeterMax) G_NVRam.gMeterMax = lf;
        if (lf < G_NVRam.gMeterMin) G_NVRam.gMeterMin = lf;
    }
    // Reloaded only here, so a packet rejected above does not renew the attitude's validity.
    a.validCount = kAhrsValidCount;
    if (port >= 0 && port < kSerialPortCount) G_Serial[port].msgParsed = 1;
    ApAttitudeUpdate();
    if (G_NetLinkOn != 0 && G_modules[MOD_AHRS].netMode == NET_TXD) QXS_fileBroadcast(kNetItemAhrs);
}

void WriteBadCrc(uint16_t given, uint16_t calc) { printf("Bad 525 CRC! file=%4x  calc=%4x \n", given, calc); }

}  // namespace

uint16_t CalcAhrs525Crc(const uint8_t* bytes, int32_t count) {
    if (bytes == nullptr || count <= 0) return 0x1D0F;
    return CalcCrc16(bytes, static_cast<size_t>(count), 0x1D0F);
}

void ResetUuState() {
    G_UuState = {};
    // A zeroed frame would count as collecting a packet from ring index 0.
    for (UU_FRAME& f : G_UuState.frame) f.hunting = 1;
    G_UuRun = {};
}

void ResetUuPacketCount() { G_UuState.auCount = 0; }

void SendUuRequest(int32_t port, const char type[2]) {
    uint8_t p[9] = {'U', 'U', 'G', 'P', 2, static_cast<uint8_t>(type[0]), static_cast<uint8_t>(type[1]), 0, 0};
    const uint16_t crc = CalcAhrs525Crc(p + 2, 5);
    p[7] = static_cast<uint8_t>(crc >> 8);
    p[8] = static_cast<uint8_t>(crc);
    SerialWrite(port, p, sizeof p);
    ++G_UuRun.requests;
}

void BuildUuAiding(uint8_t out[18]) {
    std::memset(out, 0, 18);
    out[0] = 'U';
    out[1] = 'U';
    out[2] = 'G';
    out[3] = 'D';
    out[4] = 11;
    // The flag says whether the air data, the OAT included, can be used; the
    // true airspeed comes from both, so it is sent only under a set flag (0,
    // not available, otherwise), as in the AHRS500's aiding message.
    const bool valid = AirDataValid() && G_AirData.oatValid != 0;
    out[5] = valid ? 1 : 0;
    uint32_t speed = 0;
    if (valid && G_AirData.tas >= kIas25) {
        // A speed of 1000 tenths gives 6585, sent as 0x19 0xB9. The 16-bit field is full at about
        // 995 kt, where the value is held.
        const double v = std::round(G_AirData.tas * kTenthKtTo128thMs);
        speed = v > 65535.0 ? 65535u : static_cast<uint32_t>(v);
    }
    out[6] = static_cast<uint8_t>(speed >> 8);
    out[7] = static_cast<uint8_t>(speed);
    // The CRC covers type, length and 11 payload bytes, 14 in all; payload bytes after the speed
    // stay zero.
    const uint16_t crc = CalcAhrs525Crc(out + 2, 14);
    out[16] = static_cast<uint8_t>(crc >> 8);
    out[17] = static_cast<uint8_t>(crc);
}

void SendUuAiding(int32_t port) {
    uint8_t p[18];
    BuildUuAiding(p);
    SerialWrite(port, p, sizeof p);
}

void ParseUuPacket(const uint8_t* pkt, int32_t length, int32_t port) {
    // The length is tested against 5 first, so that pkt[2] can be read.
    if (pkt == nullptr || length < 5 || length < pkt[2] + 5) {
        ++G_UuRun.shortPackets;
        return;
    }
    if (Dropped()) return;
    const int32_t n = pkt[2];
    // With n = 38 the CRC runs over 41 bytes and is itself found at indexes 41 and 42.
    const uint16_t calc = CalcAhrs525Crc(pkt, n + 3);
    const uint16_t given = static_cast<uint16_t>((pkt[n + 3] << 8) | pkt[n + 4]);
    const bool ok = calc == given;
    if (!ok) ++G_UuRun.badCrc;

    if (Type(pkt, 'A', 'U')) {
        // A failed CRC is passed on and not dropped here, because Attitude counts the packet
        // towards settling.
        Attitude(pkt, n, ok, given, calc, port);
    } else if (Type(pkt, 'C', 'D')) {
        if (ok && LongEnough(n, 2)) {
            ++G_MagAlignStep;
            printf("%d Got CD:  %04X\n", G_MagAlignStep, Word(pkt, 0));
        }
    } else if (Type(pkt, 'C', 'B')) {
        if (ok && LongEnough(n, 4)) {
            ++G_MagAlignStep;
            printf("%d Got CB:  P=%d  R=%d\n", G_MagAlignStep, Scale(Signed(pkt, 0), 36000), Scale(Signed(pkt, 1), 36000));
        }
    } else if (Type(pkt, 'S', 'F')) {
        if (!ok) {
            WriteBadCrc(given, calc);
        } else if (LongEnough(n, 2)) {
            // Logs the step before raising it, whereas the printed acknowledgements show the step
            // after.
            SysLog("AHRS: %d Rcvd SF:  %04X\n", G_MagAlignStep, Word(pkt, 0));
            ++G_MagAlignStep;
        }
    } else if (Type(pkt, 'W', 'C')) {
        if (ok && LongEnough(n, 2)) {
            ++G_MagAlignStep;
            printf("%d Got WC:  %04X\n", G_MagAlignStep, Word(pkt, 0));
        }
    } else if (pkt[0] == 0x15 && pkt[1] == 0x15) {
        if (LongEnough(n, 2)) {
            // The seven bytes are type, length, one word and CRC; they are printed even when the
            // CRC is wrong.
            for (int i = 0; i < 7; ++i) printf("%02x ", pkt[i]);
            printf("\n");
            if (ok) printf("Error pkt: %04x\n", Word(pkt, 0));
            else WriteBadCrc(given, calc);
        }
    } else if (Type(pkt, 'F', '7')) {
        if (ok) LogDiagnostic("F7", pkt, n + 5, &G_UuRun.f7Logs);
        else if (CrcLineDue(&G_UuRun.f7CrcTime, &G_UuRun.f7CrcLogged))
            SysLog("AHRS: Bad CRC F7: pkt=%4x  calc=%4x \n", given, calc);
    } else if (Type(pkt, 'T', '1')) {
        if (ok) LogDiagnostic("T1", pkt, n + 5, &G_UuRun.t1Logs);
    } else if (Type(pkt, 'T', '0')) {
        if (ok) LogDiagnostic("T0", pkt, n + 5, &G_UuRun.t0Logs);
    } else {
        ++G_UuRun.unknownTypes;
    }
    fflush(stdout);
}

void FrameAhrs525Msg(int32_t port) {
    if (port < 0 || port >= kSerialPortCount) return;
    UU_FRAME& f = G_UuState.frame[port];
    // Resetting the frame along with the ring keeps a half-collected packet from being continued
    // with later bytes.
    if (Dropped()) {
        SerialFlushRx(port);
        f = {1, 0, 0, 0, 0};
        return;
    }
    SERIAL_RX_BUF& s = G_SerialRx[port];
    s.rP = Wrap(s.rP);
    // The end is taken once, so bytes arriving during the loop wait for the next call.
    const int32_t end = Wrap(s.wP);
    while (s.rP != end) {
        const int32_t i = s.rP;
        const uint8_t b = s.ring[i];
        s.rP = Wrap(i + 1);
        if (f.hunting) {
            if (f.prevU && b == 'U') {
                f.start = Wrap(i - 1);
                // The first 'U' is itself counted as tossed, so a clean start shows 1. One stray
                // byte before "UU" gives 2 and is logged as 1.
                if (f.tossed > 1) {
                    ++G_UuRun.resyncs;
                    G_UuRun.tossedBytes += static_cast<uint32_t>(f.tossed - 1);
                    if (G_UuRun.resyncLogs < kUuMaxLogs) {
                        ++G_UuRun.resyncLogs;
                        SysLog("Port:%d, %d tossed for resync eom:%d, bom:%d, rP:%d, wP:%d @%s\n", port, f.tossed - 1,
                               s.eom, s.bom, s.rP, s.wP, GetTimeString(4));
                    }
                }
                f.hunting = 0;
                f.count = 2;
                f.tossed = 0;
                f.prevU = 0;
            } else {
                ++f.tossed;
                f.prevU = b == 'U';
            }
            continue;
        }
        ++f.count;
        // The count includes both 'U's, so the length byte at start + 4 has arrived once it
        // reaches 5. A packet with n = 38 is whole at 45.
        if (f.count < 5) continue;
        const int32_t n = s.ring[Wrap(f.start + 4)];
        if (f.count < n + 7) continue;
        // Whole: the type through the CRC into the message buffer.
        s.bom = Wrap(f.start + 2);
        s.eom = i;
        const int32_t length = SerialCopyMsg(&s);
        f.hunting = 1;
        f.prevU = 0;
        f.tossed = 0;
        ParseUuPacket(s.msg, length, port);
        if (Dropped()) return;
    }
}
