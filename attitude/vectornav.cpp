// The VectorNav VN-100 sentence layer: framing and checksums, the replies and
// acknowledgements, the configuration steps, the attitude sentence into
// G_Ahrs with its filters and composed status, the aiding step with its
// watches, and the reset.
//
// Configuration, one step after a sentence at most every 0.1 s, the first
// unmet item of: register 30 (async output with the "S" status and "T" time
// fields), rate 5 Hz (register 7), reads of registers 1 (model), 3 (serial
// number), 23 (iron compensation), 4 (firmware), 6 (async type), 35 (VPE
// mode), 44 (magnetometer mode) and 7 (25 Hz). A rejected value is written
// and read again. Once configured: "$VNWNV*" when a write asked for it, the
// magnetometer mode every 10 s and register 51 every second. While the
// magnetometer calibration runs, the magnetometer mode is neither read nor
// written back.
#include "attitude/vectornav.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "attitude/ahrs_drivers.h"
#include "attitude/airdata_sampling.h"
#include "core/clock.h"
#include "core/crc.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/log_sites.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/serial.h"
#include "attitude/syscfg.h"
#include "records/flightdata.h"

// Turns received sentences into attitude and status in G_Ahrs and keeps the unit configured and
// supplied with a speed. FrameVnMsg cuts sentences at the line feed and passes them to the port's
// dispatcher; ParseVnMsg checks one, acts on it and then sends at most one configuration or poll
// command, so received traffic sets the pace. Replies and acknowledgements set flags in G_VnState,
// and those flags choose the next command. SendVnAidingStep is called apart from this, watches the
// times and speeds the parser leaves, and resets a silent unit, which clears the flags and starts
// the configuration again.
VN_INFO G_VnInfo;
VN_STATE G_VnState;
VN_RUN G_VnRun;
VN_CAL_HOOKS G_vnCalHooks = {};

namespace {

constexpr uint32_t kTicksStep = 3277;          // 0.1 s between configuration steps
constexpr uint32_t kTicks1s = 32768;
constexpr uint32_t kTicksSave = 65536;         // 2 s between saves
constexpr uint32_t kTicksHold = 163840;        // 5 s: a reset's hold, and the silence watch
constexpr uint32_t kTicksRxFail = 196608;      // 6 s without an aiding or status reply
constexpr uint32_t kTicks10s = 327680;
constexpr uint32_t kTicksHoldEnd = 983040;     // 30 s: the hold ends by itself; poor solution clears
// This amounts to 200 counts a second.
constexpr uint32_t kTransCount30s = 6000;      // the unit's "T" count after 30 s
constexpr int kMaxLogs = 9;
constexpr int kMaxFields = 48;
// One divided by 9.80665, the standard gravity in m/s2.
constexpr double kMs2ToG = 0.10197161961595322;
constexpr double kRadToDeg = 57.29577951308232;
constexpr float kKtToMs = 0.5144445f;
constexpr float kMismatchMs = 10.288889f;      // 20 kt between the speed written and read back
constexpr int32_t kIas25 = 250, kIasMismatch = 287;  // tenths of a knot: 25 kt, and above 28.75 kt

// The closing "*" is part of the match, here and in the other reply tests, so a longer last value
// does not pass: "25*" does not match "250*".
const char kIronIdentity[] = "$VNRRG,23,1,0,0,0,1,0,0,0,1,0,0,0*";
static_assert(sizeof kIronIdentity - 1 == 34);
// The ground-mode write is made from this same text by replacing three letters, so the value
// checked and the value written cannot drift apart.
const char kMagGroundRead[] = "$VNRRG,44,0,1,1*";
static_assert(sizeof kMagGroundRead - 1 == 16);

// Unit status bits 0-1 (quality) and 2 (gyro saturation).
constexpr uint32_t kUnitPoorSolution = 0x2, kUnitGyroSaturation = 0x4;

bool Due(uint32_t now, uint32_t then, uint32_t interval) { return TicksSince(now, then) > interval; }

// Rounded half away from zero into int32; NaN gives 0, the ends saturate.
int32_t Sat32(double v) {
    // NaN and values outside the range are sorted out before the cast, because converting them to
    // int32_t is undefined.
    if (std::isnan(v)) return 0;
    const double r = std::round(v);
    if (r >= 2147483647.0) return INT32_MAX;
    if (r <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(r);
}

// A whole field as a finite number.
bool ParseNum(const char* field, double* out) {
    if (field == nullptr || *field == 0) return false;
    char* end = nullptr;
    const double v = std::strtod(field, &end);
    // The end test refuses text behind the number, such as "12x", and isfinite refuses the "nan"
    // and "inf" that strtod accepts. The output is left untouched on failure.
    if (end == field || *end != 0 || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

// A whole field of 1..10 decimal digits no larger than UINT32_MAX.
bool ParseCount(const char* field, uint32_t* out) {
    uint64_t v = 0;
    int n = 0;
    for (; field[n] != 0; ++n) {
        // Ten digits cannot overflow the 64-bit sum, so the range can be tested once at the end.
        if (field[n] < '0' || field[n] > '9' || n >= 10) return false;
        v = v * 10 + static_cast<uint64_t>(field[n] - '0');
    }
    if (n == 0 || v > UINT32_MAX) return false;
    *out = static_cast<uint32_t>(v);
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Exactly `digits` hexadecimal characters and nothing after them.
bool ParseHexField(const char* field, int digits, uint32_t* out) {
    uint32_t v = 0;
    for (int i = 0; i < digits; ++i) {
        // A field that is too short ends here, since its terminating zero is not a hexadecimal
        // digit, and nothing beyond it is read.
        const int d = HexDigit(field[i]);
        if (d < 0) return false;
        v = (v << 4) | static_cast<uint32_t>(d);
    }
    if (field[digits] != 0) return false;
    *out = v;
    return true;
}

// A working copy of a sentence cut at its first "*" and split at the commas.
char g_work[kSerialMsgMax + 1];
// The returned pointers lead into g_work and hold only until the next call. The sentence itself is
// not changed, so callers can still compare it whole. "$VNWRG,07,5*" gives three fields: "$VNWRG",
// "07" and "5". If there are more than kMaxFields, the last one keeps the remaining text with its
// commas.
int SplitFields(const char* text, int32_t length, char* fields[kMaxFields]) {
    if (length > kSerialMsgMax) length = kSerialMsgMax;
    std::memcpy(g_work, text, static_cast<size_t>(length));
    g_work[length] = 0;
    char* star = std::strchr(g_work, '*');
    if (star != nullptr) *star = 0;
    int n = 0;
    char* p = g_work;
    fields[n++] = p;
    while (n < kMaxFields && (p = std::strchr(p, ',')) != nullptr) {
        *p++ = 0;
        fields[n++] = p;
    }
    return n;
}

void CopyText(char* dst, const char* src) { snprintf(dst, kVnTextSize, "%s", src); }

void LogCommError() {
    // The counter is shared with the unknown-sentence lines of ParseVnMsg, so both together stop
    // at nine.
    if (G_VnRun.commErrLogs >= kMaxLogs) return;
    ++G_VnRun.commErrLogs;
    SysLog("WARNING: QXS AHRS Communications error\n");
}

bool Dropped() {
    return G_modules[MOD_AHRS].netState == 3 || G_NVRam.systemMode == 3 || G_NVRam.systemMode == 4;
}

// The checksum in the current mode: 2 (or 4) hexadecimal characters after the
// first "*" against the value over the characters between "$" and it.
bool ChecksumOk(const uint8_t* msg, int32_t length) {
    if (length < 2 || msg[0] != '$') return false;
    const void* found = std::memchr(msg + 1, '*', static_cast<size_t>(length - 1));
    if (found == nullptr) return false;
    const int32_t star = static_cast<int32_t>(static_cast<const uint8_t*>(found) - msg);
    const int digits = G_VnInfo.checksumMode == 16 ? 4 : 2;
    // There must be enough characters behind the "*" before they are read; whatever follows the
    // digits is not examined.
    if (length - star - 1 < digits) return false;
    uint32_t given = 0;
    for (int i = 1; i <= digits; ++i) {
        const int d = HexDigit(static_cast<char>(msg[star + i]));
        if (d < 0) return false;
        given = (given << 4) | static_cast<uint32_t>(d);
    }
    const char* body = reinterpret_cast<const char*>(msg + 1);
    const size_t n = static_cast<size_t>(star - 1);
    const uint32_t computed = digits == 4 ? VnChecksum16(body, n) : VnChecksum8(body, n);
    return given == computed;
}

bool AllConfirmed(const VN_STATE& s) {
    // The status and time fields are not tested here because ConfigStep does not send the 5 Hz
    // write until they have been seen.
    return s.rate5Set && s.modelRead && s.serialRead && s.ironCalRead && s.firmwareRead && s.asyncTypeOk && s.vpeOk &&
           s.magModeOk && s.rate25Ok;
}

void ReadReg(int32_t port, int reg) { SendVnCmd(port, "$VNRRG,%d*", reg); }

// Every time stamp of the driver to one tick.
void StampAll(VN_STATE& s, uint32_t now) {
    // A stamp left at zero would look old and could trip the silence watch or another timeout at
    // once.
    s.resetTime = s.lastMsgTime = s.statusTime = now;
    s.aidWriteTime = s.aidAckTime = s.aidDisabledTime = now;
    s.poorTime = s.gyroTime = s.statusLogTime = now;
    s.poll44Time = s.poll51Time = s.stepTime = s.saveTime = now;
    s.factoryTime = now;
    s.magcal.cmdTime = now;
}

// The first call after start stamps the clocks, so that a quiet start is
// silence from then on.
void Start(uint32_t now) {
    if (G_VnState.started) return;
    G_VnState.started = 1;
    StampAll(G_VnState, now);
}

// ---------------------------------------------------------------------------
// The status field and the attitude sentence

// A flag of the unit's status word: set (its line logged when it begins)
// while the unit reports it, cleared once it has been quiet for the hold time.
void HoldUnitFlag(bool reported, int32_t* flag, uint32_t* since, uint32_t now, const char* line) {
    VN_STATE& s = G_VnState;
    if (reported) {
        // Only the start of a condition is counted and logged. The time is renewed with each
        // report, so the 30 s run from the last one.
        if (!*flag && ++s.statusLogCount <= kMaxLogs) SysLog(line, GetTimeString(4));
        *flag = 1;
        *since = now;
    } else if (*flag && Due(now, *since, kTicksHoldEnd)) {
        *flag = 0;
    }
}

void ApplyStatusField(uint32_t u, uint32_t now) {
    VN_STATE& s = G_VnState;
    // Stamped ahead of the calibration test, so the status watch in SendVnAidingStep stays content
    // while a calibration ignores the contents.
    s.statusTime = now;
    s.statusReceived = 1;
    if (s.magCalActive) return;
    // 1, 2: poor solution and gyro saturation, logged when they begin.
    HoldUnitFlag((u & kUnitPoorSolution) != 0, &s.poorSolution, &s.poorTime, now,
                 "WARNING: AHRS reported Poor Attitude Solution @ %s\n");
    HoldUnitFlag((u & kUnitGyroSaturation) != 0, &s.gyroSaturation, &s.gyroTime, now,
                 "WARNING: AHRS reported Gyro Saturation @ %s\n");
    // 3. Attitude indeterminate.
    int32_t status = G_Ahrs.status;
    // More than 25 kt from either source; the airspeed is in tenths of a knot, the ground speed in
    // knots.
    const bool moving = AirDataIas() > kIas25 || G_FlightData.groundSpeed > 25.0f;
    // Lost aiding makes the attitude indeterminate only when moving, while each of the other
    // conditions is enough by itself.
    const bool indeterminate = s.transCount < kTransCount30s || s.resetHold || s.gyroSaturation || s.poorSolution ||
                               ((status & AHRS_BIT_AIDING_DISABLED) != 0 && moving);
    if (indeterminate) {
        // Progress restarts when the flag goes from clear to set, not with each further status
        // that keeps it set.
        if ((status & AHRS_BIT_ALGORITHM) == 0) G_Ahrs.alignProgress = 0;
        status |= AHRS_BIT_ALGORITHM;
        // The first status handled here after a reset uses up the hold: it is marked
        // indeterminate, and later ones depend on the other conditions.
        s.resetHold = 0;
    } else {
        status &= ~AHRS_BIT_ALGORITHM;
        G_Ahrs.alignProgress = 0;
    }
    // 4. Magnetometer leveling and iron calibration invalid.
    constexpr int32_t kIronBits = (1 << 12) | (1 << 13);
    if (s.ironCalRequired) status |= kIronBits;
    else status &= ~kIronBits;
    G_Ahrs.status = status;
    // 5. A bad or untracked solution whose status changed.
    const uint32_t quality = u & 3;
    if (quality >= 2 && static_cast<int32_t>(u) != G_Ahrs.prevStatus) {
        // After 10 s the first line sets the count to 1, and three more changes may follow before
        // it is quiet until the next 10 s are over. HoldUnitFlag raises the same counter, which
        // can use up some of these lines.
        if (Due(now, s.statusLogTime, kTicks10s)) {
            s.statusLogCount = 1;
            s.statusLogTime = now;
            SysLog("INFO: AHRS Status: %04x\n", static_cast<unsigned>(u));
        } else if (++s.statusLogCount <= 4) {
            SysLog("INFO: AHRS Status: %04x\n", static_cast<unsigned>(u));
        }
    }
    // 6. The unit's own word.
    G_Ahrs.prevStatus = static_cast<int32_t>(u);
}

// What the filters take: beyond 100 g or 10000 degrees a second the unit is
// not measuring, and the filters' sums stay within their words.
int32_t FilterInput(int32_t v) { return v > 100000 ? 100000 : v < -100000 ? -100000 : v; }

// A larger shift filters more slowly. ParseAttitude leaves out the mean filter when the result is
// 4.
int32_t SlipGain() {
    switch (G_NVRam.slipSens) {
        case 0: return 6;  // "SB SLOW"
        case 2: return 4;  // "SB FAST"
        default: return 5; // "SB MED"
    }
}

void ParseAttitude(const char* text, int32_t length, int32_t port, uint32_t now) {
    VN_STATE& s = G_VnState;
    char* f[kMaxFields];
    const int n = SplitFields(text, length, f);
    double v[13] = {};
    if (n < 13) {
        ++G_VnRun.badFields;
        return;
    }
    // All twelve numbers are parsed before G_Ahrs is touched, so one bad field leaves the previous
    // attitude whole. Fields 4 to 6 must be valid too, although their values are not used below.
    for (int i = 1; i <= 12; ++i) {
        if (!ParseNum(f[i], &v[i])) {
            ++G_VnRun.badFields;
            return;
        }
    }
    bool haveS = false, haveT = false;
    uint32_t u = 0, t = 0;
    // The extra fields are told apart by their first letter, so their order does not matter and
    // either may be absent.
    for (int i = 13; i < n; ++i) {
        if (f[i][0] == 'S' && ParseHexField(f[i] + 1, 4, &u)) haveS = true;
        else if (f[i][0] == 'T' && ParseCount(f[i] + 1, &t)) haveT = true;
        else ++G_VnRun.badFields;  // a malformed status or time field is left out
    }

    AHRS_DATA& a = G_Ahrs;
    a.kind = 5;
    s.statusReceived = 0;
    // Tenths of a degree, with halves rounded away from zero: 87.25 gives 873.
    a.heading = Sat32(v[1] * 10.0);
    a.pitch = Sat32(v[2] * 100.0);
    int32_t roll = Sat32(v[3] * 10.0);
    // Both ends of the half turn are pulled in by a tenth, which keeps roll within -179.9 to 179.9
    // degrees.
    if (roll == -1800) roll = -1799;
    if (roll == 1800) roll = 1799;
    a.roll = roll;
    // From m/s2 to milli-g: 9.80665 becomes 1000.
    a.accX = Sat32(v[7] * kMs2ToG * 1000.0);
    a.accY = Sat32(v[8] * kMs2ToG * 1000.0);
    // The sign is turned so that -9.80665 m/s2 reads as +1 g.
    const double gz = -v[9] * kMs2ToG;
    a.accZ = Sat32(gz * 1000.0);
    // From rad/s to tenths of a degree a second: 0.1 becomes 57.
    a.rollRate = Sat32(v[10] * kRadToDeg * 10.0);
    a.pitchRate = Sat32(v[11] * kRadToDeg * 10.0);
    a.yawRate = Sat32(v[12] * kRadToDeg * 10.0);
    if (haveT) {
        if (s.transCount == 0) SysLog("DEBUG: Initial TransCount: %lu\n", static_cast<unsigned long>(t));
        s.transCount = t;
    }
    if (haveS && haveT) s.statusAndTimeSeen = 1;
    // Runs after the time count is stored, because the indeterminate test compares that count with
    // its 30 s limit.
    if (haveS) ApplyStatusField(u, now);

    G_AhrsModel = 5;
    // A heading of -10.0 degrees is held as -100 at this point and becomes 3500.
    if (a.heading < 0) a.heading += 3600;
    ApplyAhrsOffsets(&a, reinterpret_cast<const uint8_t*>(&G_NVRam) + kNVAhrsBlockOffset);

    // Slip ball: low-pass, then (not with "SB FAST") an 8-sample mean.
    const int32_t gain = SlipGain();
    // The limit applies to the filter's input; a.accY keeps the value as measured and corrected.
    const int32_t accY = FilterInput(a.accY);
    if (!s.slipStarted) {
        LowPassInit(&s.slipLp, 8, gain, accY);
        MeanFilterInit(&s.slipMean, accY, 8);
        s.slipStarted = 1;
    }
    // The shift is set again for every sentence, so a changed slip setting works without a restart
    // of the filter.
    s.slipLp.gainShift = gain;
    int32_t slip = LowPassUpdate(&s.slipLp, accY);
    if (gain != 4) slip = MeanFilterAdd(&s.slipMean, slip);
    a.slip = slip;
    // Load factor in hundredths of g.
    const int32_t milliG = FilterInput(Sat32(gz * 1000.0));
    if (!s.loadStarted) {
        LowPassInit(&s.loadLp, 8, 4, milliG);
        s.loadStarted = 1;
    }
    // Milli-g times 0.1 is hundredths of g: 1000 gives 100, and the limits stand at plus and minus
    // 10 g.
    int32_t lf = Sat32(LowPassUpdate(&s.loadLp, milliG) * 0.1);
    if (lf > 1000) lf = 1000;
    if (lf < -1000) lf = -1000;
    a.loadFactor = lf;
    const int32_t yawRate = FilterInput(a.yawRate);
    if (!s.yawStarted) {
        LowPassInit(&s.yawLp, 8, 4, yawRate);
        s.yawStarted = 1;
    }
    a.yawRate = LowPassUpdate(&s.yawLp, yawRate);
    if (lf > G_NVRam.gMeterMax) G_NVRam.gMeterMax = lf;
    if (lf < G_NVRam.gMeterMin) G_NVRam.gMeterMin = lf;

    // Reached only by a fully parsed sentence; the returns for bad fields leave the old count as
    // it was.
    a.validCount = kAhrsValidCount;
    if (port >= 0 && port < kSerialPortCount) G_Serial[port].msgParsed = 1;
    if (G_NetLinkOn != 0 && G_modules[MOD_AHRS].netMode == NET_TXD && G_NVRam.systemMode <= 2) QXS_fileBroadcast(kNetItemAhrs);
}

// ---------------------------------------------------------------------------
// Register replies and write acknowledgements

// The text of a reply from its first value to (not including) the "*".
struct Values {
    const char* text;
    int length;
};
// Points into the caller's text and copies nothing, so the result lasts as long as that text.
// "$VNRRG,07,25*" yields "25" with length 2; a reply without a second comma yields length 0.
Values ReplyValues(const char* text, int32_t length) {
    // "$VNRRG,NN,values*": the values start after the second comma.
    const char* end = static_cast<const char*>(std::memchr(text, '*', static_cast<size_t>(length)));
    if (end == nullptr) end = text + length;
    const char* c1 = static_cast<const char*>(std::memchr(text, ',', static_cast<size_t>(end - text)));
    if (c1 == nullptr) return {end, 0};
    const char* c2 = static_cast<const char*>(std::memchr(c1 + 1, ',', static_cast<size_t>(end - c1 - 1)));
    if (c2 == nullptr) return {end, 0};
    return {c2 + 1, static_cast<int>(end - c2 - 1)};
}

bool Begins(const char* text, int32_t length, const char* prefix) {
    const size_t n = std::strlen(prefix);
    // The length is compared first, so a short sentence is not read past its end.
    return static_cast<size_t>(length) >= n && std::memcmp(text, prefix, n) == 0;
}

// Numbers of fields first..first+count-1, all present and finite.
bool NumFields(char* const* f, int n, int first, int count, double* out) {
    if (n < first + count) return false;
    for (int i = 0; i < count; ++i)
        if (!ParseNum(f[first + i], &out[i])) return false;
    return true;
}

bool ParseReg51(char* const* f, int n) {
    double v[3];
    // Nothing is stored unless all three numbers are good, which keeps the register copy
    // consistent. Both the reply to a read and the acknowledgement of a write come through here.
    if (!NumFields(f, n, 2, 3, v)) return false;
    VN_REG51& r = G_VnState.reg51;
    r.mode = Sat32(v[0]);
    r.velocityTuning = static_cast<float>(v[1]);
    r.rateTuning = static_cast<float>(v[2]);
    r.valid = 1;
    return true;
}

// Handles the reply to a register read. For a setting, a matching value raises its flag, and most
// mismatches send a write and leave the flag clear, so that ConfigStep asks again and the result
// is checked by a fresh read.
void ParseRegReply(const char* text, int32_t length, int32_t port, uint32_t now) {
    VN_STATE& s = G_VnState;
    VN_INFO& info = G_VnInfo;
    char* f[kMaxFields];
    const int n = SplitFields(text, length, f);
    uint32_t reg = 0;
    if (n < 2 || !ParseCount(f[1], &reg)) {
        ++G_VnRun.badFields;
        return;
    }
    const Values val = ReplyValues(text, length);
    char value[kVnTextSize];
    // Taken from the original text so that the commas between the values are kept; the given
    // length stops it ahead of the "*".
    snprintf(value, sizeof value, "%.*s", val.length, val.text);
    switch (reg) {
        case 1:
            CopyText(info.modelText, value);
            if (!s.modelRead)
                SysLog("INFO: AHRS Model: %s\n",
                       G_AhrsModel >= 0 && G_AhrsModel < kAhrsNameCount ? G_ahrsTypeNames[G_AhrsModel] : "?");
            s.modelRead = 1;
            break;
        case 3:
            CopyText(info.serialText, value);
            if (!s.serialRead) SysLog("INFO: AHRS SN: %s\n", info.serialText);
            s.serialRead = 1;
            break;
        case 4: {
            CopyText(info.firmwareText, value);
            info.firmwareNumber = VnFirmwareNumber(info.firmwareText);
            // Remembered before the flag is set, so the log line and the firmware check happen
            // once for each cleared state and not for every reply.
            const bool first = !s.firmwareRead;
            s.firmwareRead = 1;
            if (first) {
                SysLog("INFO: AHRS FW: %s\n", info.firmwareText);
                CheckVnFirmware(port);
            }
            break;
        }
        case 6:
            // Depends on the firmware number, which is why ConfigStep reads register 4 before
            // register 6. A version that VnFirmwareNumber cannot read is 0 and ranks lowest.
            if (info.firmwareNumber < kVnFirmwareYmf) {
                if (Begins(text, length, "$VNRRG,06,14*")) {
                    SysLog("INFO: AHRS Async Type: YMR\n");
                    info.asyncType = kVnAsyncYmr;
                    s.asyncTypeOk = 1;
                } else {
                    SendVnCmd(port, "$VNWRG,06,%d*", kVnAsyncYmr);
                    info.asyncType = kVnAsyncYmr;
                    SysLog("INFO: AHRS Resetting Async Type to YMR\n");
                }
            } else if (Begins(text, length, "$VNRRG,06,246*")) {
                SysLog("INFO: AHRS Async Type: YMF\n");
                info.asyncType = kVnAsyncYmf;
                s.asyncTypeOk = 1;
            } else if (G_VnRun.ymfRewrites < kMaxLogs) {
                // Nine attempts are allowed; without the limit a unit that refuses the type would
                // hold the configuration here for good.
                ++G_VnRun.ymfRewrites;
                SendVnCmd(port, "$VNWRG,06,%d*", kVnAsyncYmf);
                info.asyncType = kVnAsyncYmf;
                SysLog("INFO: AHRS Resetting Async Type to YMF\n");
            } else {
                // A unit that will not take YMF keeps sending YMR.
                SysLog("INFO: AHRS Async Type: YMR\n");
                info.asyncType = kVnAsyncYmr;
                s.asyncTypeOk = 1;
            }
            break;
        case 7:
            if (Begins(text, length, "$VNRRG,07,25*")) {
                s.rate25Ok = 1;
                SysLog("INFO: AHRS Async Rate: %dHz\n", 25);
            } else {
                SendVnCmd(port, "$VNWRG,07,25*");
                SysLog("INFO: AHRS Resetting Async Rate\n");
            }
            break;
        case 23:
            // A real matrix is remembered as a ready-made write. An identity matrix means the unit
            // holds no compensation: the remembered one is sent back if there is one, otherwise a
            // calibration is asked for.
            if (!Begins(text, length, kIronIdentity)) {
                double m[12];
                // Nine matrix elements and three offsets. The early return leaves ironCalRead
                // clear, so the register is read again.
                if (!NumFields(f, n, 2, 12, m)) {  // never remember a write the unit could not take
                    ++G_VnRun.badFields;
                    return;
                }
                snprintf(s.calCmd, sizeof s.calCmd, "$VNWRG,23,%.*s*", val.length, val.text);
                SysLog("INFO: AHRS Iron Cal Matrix: %.*s\n", val.length, val.text);
            } else if (s.calCmd[0] != 0) {
                // Passed as an argument and not as the format, so its text is not interpreted. The
                // acknowledgement of this write raises saveNeeded unless an alignment step was
                // waiting for it.
                SendVnCmd(port, "%s", s.calCmd);
            } else {
                SysLog("INFO: AHRS Magnetometer Iron Cal Req'd\n");
                s.ironCalRequired = 1;
            }
            s.ironCalRead = 1;
            break;
        case 26: {
            static constexpr double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
            VN_MAGCAL& c = s.magcal;
            for (int i = 0; i < 9; ++i) {
                double x = kIdentity[i];
                // An absent element silently takes the identity value, while a malformed one takes
                // it and is counted.
                if (n > 2 + i && !ParseNum(f[2 + i], &x)) {
                    ++G_VnRun.badFields;
                    x = kIdentity[i];
                }
                c.refFrame[i] = x;
            }
            // Stores the transpose beside the matrix: element 1 goes to 3, element 5 to 7.
            for (int r = 0; r < 3; ++r)
                for (int col = 0; col < 3; ++col) c.refFrameT[col * 3 + r] = c.refFrame[r * 3 + col];
            if (G_MagAlignStep == 8) G_MagAlignStep = 9;
            break;
        }
        case 35:
            if (Begins(text, length, "$VNRRG,35,1,0,1,1*")) {
                s.vpeOk = 1;
                SysLog("INFO: AHRS VPE Mode OK\n");
            } else {
                SendVnCmd(port, "$VNWRG,35,1,0,1,1*");
                SysLog("INFO: AHRS Resetting VPE Mode\n");
            }
            break;
        case 42: {
            uint32_t u = 0;
            // A shorter reply is passed over without being counted as bad.
            if (length >= 44 && n > 2) {
                if (ParseHexField(f[2], 4, &u)) ApplyStatusField(u, now);
                else ++G_VnRun.badFields;
            }
            break;
        }
        case 44:
            if (Begins(text, length, kMagGroundRead)) {
                if (!s.magModeOk) SysLog("INFO: AHRS Mag Mode OK\n");
                s.magModeOk = 1;
            } else if (!s.magCalActive) {  // a reply to a read sent before the calibration began
                char write[sizeof kMagGroundRead];
                std::memcpy(write, kMagGroundRead, sizeof write);
                // Changes "$VNRRG,44,0,1,1*" to "$VNWRG,44,0,1,1*"; the copy includes the
                // terminator.
                std::memcpy(write + 3, "WRG", 3);
                SendVnCmd(port, "%s", write);
                SysLog("INFO: AHRS Changing Magnetometer to %s\n", "Ground Mode");
            }
            // Stamped for a good and a bad reply alike, so the periodic check counts its 10 s from
            // the last answer.
            s.poll44Time = now;
            break;
        case 51:
            if (!ParseReg51(f, n)) ++G_VnRun.badFields;
            break;
        case 252:
            // The hook may be unset, in which case the measurement is ignored.
            if (G_vnCalHooks.measure != nullptr) G_vnCalHooks.measure(port, text, length);
            break;
        default:
            break;
    }
}

// The factory-settings sequence after the unit's "$VNRFS": each write again
// every second until its acknowledgement moves the sequence on.
enum FactoryStep : int32_t {
    // The numeric order is the order of the sequence, because FactoryAdvance moves on by adding
    // one.
    kFactoryIdle = 0,
    kFactoryAwaitRfs = 1,
    kFactoryRate = 2,
    kFactoryVpe = 3,
    kFactoryMag = 4,
    kFactoryIron = 5,
    kFactorySave = 6,
};

void FactoryAdvance(int32_t from) {
    VN_STATE& s = G_VnState;
    // An acknowledgement that belongs to another step, or arrives with no sequence running,
    // changes nothing.
    if (s.factoryStep != from) return;
    int32_t next = from + 1;
    // With no stored matrix, step 4 goes straight to 6 and the iron write is skipped.
    if (next == kFactoryIron && s.calCmd[0] == 0) next = kFactorySave;  // nothing remembered to write back
    s.factoryStep = next > kFactorySave ? kFactoryIdle : next;
    // One tick more than a second is taken off because Due asks for strictly more than the
    // interval.
    s.factoryTime = GetNowTicks() - kTicks1s - 1;  // the next write goes at once
}

void FactoryStep(int32_t port, uint32_t now) {
    VN_STATE& s = G_VnState;
    // The idle step and the wait for "$VNRFS" send nothing. An unanswered write leaves the step
    // where it is and goes out again after a second.
    if (s.factoryStep < kFactoryRate || !Due(now, s.factoryTime, kTicks1s)) return;
    s.factoryTime = now;
    switch (s.factoryStep) {
        case kFactoryRate: SendVnCmd(port, "$VNWRG,07,25*"); break;
        case kFactoryVpe: SendVnCmd(port, "$VNWRG,35,1,0,1,1*"); break;
        case kFactoryMag: SendVnCmd(port, "$VNWRG,44,1,3,1*"); break;
        case kFactoryIron: SendVnCmd(port, "%s", s.calCmd); break;
        default: SendVnCmd(port, "$VNWNV*"); break;
    }
}

// A calibration step waiting for this acknowledgement moves on.
bool AdvanceCalStep(int32_t a, int32_t b) {
    // The same register is written at two points of the alignment, hence two step numbers. True
    // tells the caller that the acknowledgement belonged to the alignment, so its usual effect can
    // be left out.
    if (G_MagAlignStep != a && G_MagAlignStep != b) return false;
    G_MagAlignStep = G_MagAlignStep + 1;
    return true;
}

void ParseWriteAck(const char* text, int32_t length, uint32_t now) {
    VN_STATE& s = G_VnState;
    char* f[kMaxFields];
    const int n = SplitFields(text, length, f);
    uint32_t reg = 0;
    if (n < 2 || !ParseCount(f[1], &reg)) {
        ++G_VnRun.badFields;
        return;
    }
    switch (reg) {
        case 6: {
            double v = 0;
            if (!NumFields(f, n, 2, 1, &v)) {
                ++G_VnRun.badFields;
                return;
            }
            // Takes the type the unit reports back, not the one that was asked for.
            G_VnInfo.asyncType = Sat32(v);
            s.asyncTypeOk = 1;
            break;
        }
        case 7:
            FactoryAdvance(kFactoryRate);
            // Leaves before the 5 Hz test, so a rate write made by the alignment does not count as
            // the configuration's own.
            if (AdvanceCalStep(2, 14)) break;
            // Only the 5-Hz write itself, with nothing behind the 5.
            if ((std::strcmp(f[1], "07") == 0 || std::strcmp(f[1], "7") == 0) && n == 3 && std::strcmp(f[2], "5") == 0)
                s.rate5Set = 1;
            break;
        case 23:
            FactoryAdvance(kFactoryIron);
            // Outside the alignment a new compensation must still be saved. Inside it no save is
            // requested here; step 16 waits for the save's reply.
            if (!AdvanceCalStep(6, 10)) s.saveNeeded = 1;
            break;
        case 35:
            FactoryAdvance(kFactoryVpe);
            s.saveNeeded = 1;
            break;
        case 44:
            FactoryAdvance(kFactoryMag);
            AdvanceCalStep(4, 12);
            break;
        case 50: {
            double v = 0;
            if (!NumFields(f, n, 2, 1, &v)) {
                ++G_VnRun.badFields;
                return;
            }
            // Feeds the aiding watch: the time shows that the unit still answers, and the speed is
            // compared with the one last written.
            s.aidAckTime = now;
            s.speedRead = static_cast<float>(v);
            break;
        }
        case 51:
            if (!ParseReg51(f, n)) ++G_VnRun.badFields;
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------
// Configuration and polls after a sentence

void ConfigStep(int32_t port, uint32_t now) {
    VN_STATE& s = G_VnState;
    // Paces the commands. A lost command or reply needs no handling of its own, because the flag
    // stays clear and the same item is sent at the next step.
    if (TicksSince(now, s.stepTime) < kTicksStep) return;
    s.stepTime = now;
    if (!s.statusAndTimeSeen) SendVnCmd(port, "$VNWRG,30,3,1,0,0,1,0,1*");
    else if (!s.rate5Set) SendVnCmd(port, "$VNWRG,07,5*");
    else if (!s.modelRead) ReadReg(port, 1);
    else if (!s.serialRead) ReadReg(port, 3);
    else if (!s.ironCalRead) ReadReg(port, 23);
    else if (!s.firmwareRead) ReadReg(port, 4);
    else if (!s.asyncTypeOk) ReadReg(port, 6);
    else if (!s.vpeOk) ReadReg(port, 35);
    else if (!s.magModeOk && !s.magCalActive) ReadReg(port, 44);  // the calibration holds its own mode
    else if (!s.rate25Ok) ReadReg(port, 7);
}

void ConfiguredStep(int32_t port, uint32_t now) {
    VN_STATE& s = G_VnState;
    // The factory sequence comes first, and while it runs neither the save nor the polls are sent.
    if (s.factoryStep >= kFactoryRate) {
        FactoryStep(port, now);
    } else if (s.saveNeeded && !s.magCalActive && TicksSince(now, s.saveTime) >= kTicksSave) {
        // The request flag is not cleared here but by the unit's "$VNWNV" reply, so a save that
        // goes unanswered is repeated once 2 s have passed.
        s.saveTime = now;
        SendVnCmd(port, "$VNWNV*");
        SysLog("INFO: AHRS Saving Settings \n");
    } else if (!s.magCalActive && Due(now, s.poll44Time, kTicks10s)) {
        // The calibration runs the magnetometer in its own mode: the ground
        // mode written back now would spoil the measurement and could be
        // saved with the compensation.
        s.poll44Time = now;
        ReadReg(port, 44);
    } else if (Due(now, s.poll51Time, kTicks1s)) {
        s.poll51Time = now;
        ReadReg(port, 51);
    }
}

}  // namespace

// ---------------------------------------------------------------------------

uint8_t VnChecksum8(const char* text, size_t length) {
    uint8_t x = 0;
    // An exclusive-or over all characters: "AB" gives 0x41 ^ 0x42 = 0x03.
    for (size_t i = 0; i < length; ++i) x = static_cast<uint8_t>(x ^ static_cast<uint8_t>(text[i]));
    return x;
}

uint16_t VnChecksum16(const char* text, size_t length) { return CalcCrc16(text, length, 0); }

int64_t VnFirmwareNumber(const char* text) {
    int64_t parts[4];
    int count = 0;
    const char* p = text;
    for (;;) {
        int64_t v = 0;
        int digits = 0;
        while (*p >= '0' && *p <= '9') {
            // A part has at most three digits, so it stays below 1000 and cannot run into the part
            // before it.
            if (++digits > 3) return 0;
            v = v * 10 + (*p++ - '0');
        }
        // Rejects an empty part, as in "2..1", and stops a fifth part before it could be stored
        // past the array.
        if (digits == 0 || count == 4) return 0;
        parts[count++] = v;
        if (*p == 0) break;
        if (*p++ != '.') return 0;
    }
    if (count != 4) return 0;
    return ((parts[0] * 1000 + parts[1]) * 1000 + parts[2]) * 1000 + parts[3];
}

void SendVnCmd(int32_t port, const char* fmt, ...) {
    // The extra 8 bytes take up to four checksum digits, CR, LF and the terminator.
    char buf[kVnCmdSize + 8];
    va_list ap;
    va_start(ap, fmt);
    const int n = vsnprintf(buf, kVnCmdSize, fmt, ap);
    va_end(ap);
    if (n <= 0) return;
    // vsnprintf returns the length it wanted, which may exceed the buffer, so it is cut to what
    // was really written.
    size_t len = static_cast<size_t>(n) < static_cast<size_t>(kVnCmdSize) ? static_cast<size_t>(n) : kVnCmdSize - 1;
    const size_t from = buf[0] == '$' ? 1 : 0;
    const char* star = static_cast<const char*>(std::memchr(buf + from, '*', len - from));
    // Callers end the text with "*", and the sum covers what lies between "$" and that mark.
    // "$VNRST*" in 8-bit mode goes out as "$VNRST*4D" with CR and LF.
    const size_t body = (star != nullptr ? static_cast<size_t>(star - buf) : len) - from;
    if (G_VnInfo.checksumMode == 16)
        snprintf(buf + len, 8, "%04X\r\n", static_cast<unsigned>(VnChecksum16(buf + from, body)));
    else
        snprintf(buf + len, 8, "%02X\r\n", static_cast<unsigned>(VnChecksum8(buf + from, body)));
    len += G_VnInfo.checksumMode == 16 ? 6 : 4;
    SerialWrite(port, reinterpret_cast<const uint8_t*>(buf), static_cast<int32_t>(len));
}

// Puts the whole driver back to its start, the log limits and error counts in G_VnRun included,
// which SendVnReset leaves alone. A type of -1 stands for not yet known.
void ResetVnState() {
    G_VnInfo = VN_INFO{};
    G_VnInfo.asyncType = -1;
    G_VnInfo.checksumMode = 8;
    CopyText(G_VnInfo.modelText, "----");
    CopyText(G_VnInfo.serialText, "----");
    CopyText(G_VnInfo.firmwareText, "----");
    G_VnState = VN_STATE{};
    G_VnRun = VN_RUN{};
    if (G_vnCalHooks.reset != nullptr) G_vnCalHooks.reset();
}

void SendVnReset(int32_t port) {
    // Sent before the state is cleared, so that it still carries the checksum in the mode now in
    // use; the 8-bit mode applies from then on.
    SendVnCmd(port, "$VNRST*");
    const uint32_t now = GetNowTicks();
    const int32_t asyncType = G_VnInfo.asyncType;
    G_VnInfo = VN_INFO{};
    G_VnInfo.asyncType = asyncType;
    G_VnInfo.checksumMode = 8;
    CopyText(G_VnInfo.modelText, "----");
    CopyText(G_VnInfo.serialText, "----");
    CopyText(G_VnInfo.firmwareText, "----");
    // The remembered compensation is written back to a unit that lost it, and
    // the calibration page's own record outlives the reset of its exit key.
    char calCmd[kVnCalCmdSize];
    std::memcpy(calCmd, G_VnState.calCmd, sizeof calCmd);
    const VN_MAGCAL magcal = G_VnState.magcal;
    G_VnState = VN_STATE{};
    std::memcpy(G_VnState.calCmd, calCmd, sizeof calCmd);
    // Restored before StampAll, which also renews the command time inside this record.
    G_VnState.magcal = magcal;
    G_VnState.started = 1;
    StampAll(G_VnState, now);
    // Keeps configuration commands back, stops the status watch from running and marks the next
    // status as indeterminate.
    G_VnState.resetHold = 1;
    G_VnState.resetTime = now;
}

// ---------------------------------------------------------------------------
// Framing

void FrameVnMsg(int32_t port) {
    if (!SerialHasParser(port)) {
        SerialFlushRx(port);
        return;
    }
    // While the boot loader's banner is awaited the bytes are not "$" sentences, so they are left
    // to the other framer.
    if (G_VnState.boot.awaitBanner) {
        FrameVnBanner(port);
        return;
    }
    static uint8_t buf[kSerialMsgMax];
    // Peeking leaves the bytes in the port, so an unfinished sentence is simply seen again,
    // longer, at the next call.
    const int32_t n = SerialPeek(port, buf, kSerialMsgMax);
    int32_t i = 0, consumed = 0;
    while (i < n) {
        if (buf[i] != '$') {
            ++i;
            continue;
        }
        const int32_t window = n - i < kVnMaxSentence ? n - i : kVnMaxSentence;
        const void* lf = std::memchr(buf + i, '\n', static_cast<size_t>(window));
        if (lf == nullptr) {
            if (window < kVnMaxSentence) break;  // wait for the rest
            ++G_VnRun.overlongDropped;           // 183 characters without an LF: drop the "$"
            ++i;
            continue;
        }
        const int32_t at = i;
        const int32_t length = static_cast<int32_t>(static_cast<const uint8_t*>(lf) - (buf + at)) + 1;
        i += length;
        // Consumed before the parser runs, which may reset the unit or hand
        // the port to the boot loader's banner wait.
        SerialRead(port, nullptr, i - consumed);
        consumed = i;
        SerialDispatchMsg(port, buf + at, length);
        // Fewer bytes in the port than were still unread in buf mean that the parser took or
        // flushed some, and the copy no longer matches.
        if (G_VnState.boot.awaitBanner || SerialRxCount(port) < n - i) return;  // the rest is not ours any more
    }
    // Removes the stray bytes passed over at the end; a partial sentence begins at i and stays in
    // the port.
    if (i > consumed) SerialRead(port, nullptr, i - consumed);
}

// ---------------------------------------------------------------------------
// Parsing

void ParseVnMsg(uint8_t* msg, int32_t length, int32_t port) {
    if (msg == nullptr || length <= 0) return;
    const uint32_t now = GetNowTicks();
    Start(now);
    VN_STATE& s = G_VnState;
    // 1. Checksum in the current mode.
    if (!ChecksumOk(msg, length)) {
        // The return leaves lastMsgTime alone, so a stream of damaged sentences still counts as
        // silence and ends in a reset.
        ++G_VnRun.badChecksums;
        LogCommError();
        return;
    }
    // 2. Attitude from elsewhere.
    if (Dropped()) return;
    // 3. By sentence.
    const char* text = reinterpret_cast<const char*>(msg);
    if (Begins(text, length, "$VNYMR") || Begins(text, length, "$VNYMF")) {
        ParseAttitude(text, length, port, now);
    } else if (Begins(text, length, "$VNRRG")) {
        ParseRegReply(text, length, port, now);
    } else if (Begins(text, length, "$VNBLD")) {
        ParseVnBootReply(port, text, length);
    } else if (Begins(text, length, "$VNWRG")) {
        ParseWriteAck(text, length, now);
    } else if (Begins(text, length, "$VNRST")) {
        SysLog("INFO: Resetting AHRS\n");
    } else if (Begins(text, length, "$VNFWU")) {
        SysLog("INFO: AHRS Entering Boot Loader\n");
        s.boot.bootMode = 1;
        s.boot.awaitBanner = 1;
        // From here on the unit's sentences are checked, and commands sent, with four checksum
        // digits until a reset goes back to two.
        G_VnInfo.checksumMode = 16;
    } else if (Begins(text, length, "$VNTAR")) {
        SysLog("INFO: Tare Complete\n");
    } else if (Begins(text, length, "$VNWNV")) {
        SysLog("INFO: AHRS Calibration Written to NVRAM\n");
        // Moves the alignment on only if it was waiting for its save; the same reply also follows
        // saves made by the configuration and the factory sequence.
        if (G_MagAlignStep == 16) G_MagAlignStep = 17;
        s.saveNeeded = 0;
        if (s.factoryStep == kFactorySave) {
            s.factoryStep = kFactoryIdle;
            SysLog("INFO: AHRS Set Factory Complete\n");
        }
    } else if (Begins(text, length, "$VNERR")) {
        if (!G_VnRun.vnErrLogged || TicksSince(now, G_VnRun.vnErrTime) >= kTicks1s) {
            G_VnRun.vnErrLogged = 1;
            G_VnRun.vnErrTime = now;
            // The last two characters, CR and LF, are left out of the line.
            SysLog("WARNING: AHRS Error <%.*s>\n", static_cast<int>(length >= 2 ? length - 2 : 0), text);
        }
    } else if (Begins(text, length, "$VNRFS")) {
        if (s.factoryStep == kFactoryAwaitRfs) FactoryAdvance(kFactoryAwaitRfs);
    } else {
        ++G_VnRun.unknownSentences;
        if (G_VnRun.commErrLogs < kMaxLogs) {
            ++G_VnRun.commErrLogs;
            SysLog("DEBUG: Unknown Msg VN-100 <%.*s>\n", static_cast<int>(length < 6 ? length : 6), text);
        }
    }
    // 4. A reset's hold: 5 s of nothing further, ending by itself after 30 s.
    if (s.resetHold) {
        const uint32_t held = TicksSince(now, s.resetTime);
        if (held < kTicksHold) {
            // The time is still renewed, so the deliberate quiet after a reset does not look like
            // a silent unit.
            s.lastMsgTime = now;
            return;
        }
        if (held > kTicksHoldEnd) s.resetHold = 0;
    }
    // 5. Configuration, then the polls.
    if (!s.boot.bootMode) {
        if (!AllConfirmed(s)) ConfigStep(G_AhrsPort, now);
        else ConfiguredStep(G_AhrsPort, now);
    }
    // 6.
    s.lastMsgTime = now;
}

// ---------------------------------------------------------------------------
// Aiding

void SendVnAidingStep(int32_t port) {
    const uint32_t now = GetNowTicks();
    Start(now);
    VN_STATE& s = G_VnState;
    // A working copy: the watches below change it and it is written back once, after the status
    // watch.
    int32_t status = G_Ahrs.status;
    // 1. Silence watch.
    if (Due(now, s.lastMsgTime, kTicksHold)) {
        if (G_VnRun.noDataLogs < kMaxLogs) {
            ++G_VnRun.noDataLogs;
            SysLog("AHRS: No Data for 5 sec, Sending Reset\n");
        }
        // This renews lastMsgTime, so a dead unit gets another reset after a further 5 s and not
        // at every call. The reference s stays good because the state is cleared in place.
        SendVnReset(port);
        s.aidEnable = 0;
    } else {
        s.aidEnable = s.transCount >= kTransCount30s && !s.boot.bootMode && !s.magCalActive;
    }
    // 2. Aiding watch.
    if (s.aidEnable) {
        const uint32_t since = TicksSince(now, s.aidAckTime);
        if (since > kTicksRxFail) {
            if (!s.rxFail && G_VnRun.rxTimeLogs < kMaxLogs) {
                ++G_VnRun.rxTimeLogs;
                SysLog("AHRS: Aiding Failure due to Rx Time (%.3fsec)\n", since / 32768.0);
            }
            s.rxFail = 1;
        } else {
            s.rxFail = 0;
        }
        const float diff = std::fabs(s.speedWritten - s.speedRead);
        // Both speeds are in m/s. NaN would fail any comparison, so it is tested separately and
        // counts as a mismatch.
        if (diff > kMismatchMs || std::isnan(diff)) {
            if (!s.mismatchSeen && G_VnRun.mismatchLogs < kMaxLogs) {
                ++G_VnRun.mismatchLogs;
                SysLog("AHRS: Aiding Failure due to read!=write (%.1f,%.1f)\n", s.speedRead, s.speedWritten);
            }
            s.mismatchSeen = 1;
            // A mismatch is noted at any speed but counts as a failure only above 28.7 kt
            // indicated.
            s.mismatchFail = AirDataIas() > kIasMismatch;
        } else {
            s.mismatchSeen = 0;
            s.mismatchFail = 0;
        }
        if (s.rxFail || s.mismatchFail) {
            if (s.failCount < INT32_MAX) ++s.failCount;
            // The bit is set at the eleventh counted failure. A single good call does not clear
            // the count: that takes a good call more than 10 s after aidDisabledTime.
            if (s.failCount > 10) {
                if ((status & AHRS_BIT_AIDING_DISABLED) == 0) s.aidDisabledTime = now;
                status |= AHRS_BIT_AIDING_DISABLED;
            }
        } else if (Due(now, s.aidDisabledTime, kTicks10s)) {
            status &= ~AHRS_BIT_AIDING_DISABLED;
            s.failCount = 0;
        }
    } else {
        if (s.transCount < kTransCount30s || s.boot.bootMode || s.magCalActive || Dropped()) {
            // Aiding is off on purpose here, so no fault is shown. The time and speeds are made to
            // agree, and the watch starts without an old failure when aiding resumes.
            status &= ~AHRS_BIT_AIDING_DISABLED;
            s.aidAckTime = now;
            s.speedRead = s.speedWritten;
        } else {
            if ((status & AHRS_BIT_AIDING_DISABLED) == 0) s.aidDisabledTime = now;
            status |= AHRS_BIT_AIDING_DISABLED;
        }
        s.rxFail = s.mismatchFail = s.mismatchSeen = 0;
    }
    s.prevAidDisabled = (status & AHRS_BIT_AIDING_DISABLED) != 0;
    // 3. Status watch.
    if (s.resetHold) {
        s.statusTime = now;
    } else {
        const uint32_t since = TicksSince(now, s.statusTime);
        if (since > kTicksRxFail) {
            if (!s.statusFail && G_VnRun.statusTimeLogs < kMaxLogs) {
                ++G_VnRun.statusTimeLogs;
                SysLog("AHRS: Status Failure due to Rx Time (%.3fsec)\n", since / 32768.0);
            }
            s.statusFail = 1;
            // This watch also clears the bit again, as soon as a status field has arrived within
            // the last 6 s.
            status |= AHRS_BIT_COMM_ERROR;
        } else {
            s.statusFail = 0;
            status &= ~AHRS_BIT_COMM_ERROR;
        }
    }
    // Stored for ApplyStatusField as well, which reads the aiding bit from here to judge the
    // attitude.
    G_Ahrs.status = status;
    // 4. Speed source.
    AHRS_STATUS& st = G_AhrsStatus;
    if (st.aidingOn > 2) st.aidingOn = 1;
    const SVN_DATA& fd = G_FlightData;
    const bool gpsUsable = fd.gpsValid != 0 && std::isfinite(fd.gpsSpeed) && fd.gpsSpeed >= 0.0f;
    // With the GPS test page active, zero is used in place of the GPS speed; whether the GPS is
    // usable is decided separately.
    const float gpsKt = fd.gpsTestPage != 0 ? 0.0f : fd.gpsSpeed;
    const float ias = std::isfinite(fd.airIas) ? fd.airIas : 0.0f;
    float kt = 0.0f;
    bool fromAirspeed = false;
    auto fromGps = [&] {
        if (gpsUsable) {
            st.vnAidState = 2;
            kt = gpsKt;
        } else {
            if (LogSiteDue(kLogSiteAhrsAidingSource)) SysLog("WARNING: AHRS Aiding has no valid source\n");
            kt = 0.0f;
        }
    };
    // Setting 1 prefers the airspeed and falls back to GPS, 2 takes GPS alone, and 0 leaves the
    // speed at zero.
    if (st.aidingOn == 1) {
        if (fd.airValid != 0) {
            st.vnAidState = 1;
            if (ias > 25.0f) {
                kt = ias;
                fromAirspeed = true;
            } else {
                // At 25 kt or less the GPS speed is preferred: 20 kt indicated and 12 kt from GPS
                // sends 12.
                kt = gpsUsable ? gpsKt : ias;
            }
        } else {
            fromGps();
        }
    } else if (st.aidingOn == 2) {
        fromGps();
    }
    // The state set above with valid air data is taken back when the airspeed was too low to be
    // the source.
    if (!fromAirspeed) st.vnAidState = 2;
    const float speed = kt * kKtToMs;
    // 5. The aiding write.
    if (s.aidEnable) {
        SendVnCmd(port, "$VNWRG,50,%.1f,0,0*", static_cast<double>(speed));
        // Kept unrounded, while the text carries one decimal. The difference of up to 0.05 m/s is
        // far below the mismatch limit of about 10.3.
        s.speedWritten = speed;
        s.aidWriteTime = now;
    }
}
