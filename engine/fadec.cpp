// The FADEC link: 98-byte binary frames of an SBC-100 (device kind 9) or an
// SBC-250 (kind 10) engine controller cut out of the port's receive ring,
// checked, and turned into instrument values, the fuel totals and the
// controller status that the status displays show.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/serial.h"
#include "engine/cfgread.h"
#include "engine/engine.h"
#include "panel/iop.h"
#include "records/airdata.h"

int32_t G_fadecSearching[9] = {1, 1, 1, 1, 1, 1, 0, 0, 0};
int32_t G_fadecCount[9] = {};
int32_t G_fadecCrcErrors = 0;
static_assert(kSerialPortCount == 9, "one framer state per serial port");

namespace {

constexpr int32_t kRingMask = kSerialRingSize - 1;
constexpr int32_t kFreshCount = 40;
constexpr int32_t kErrorsLogged = 4;
constexpr uint8_t kSyncSbc100[4] = {0xFE, 0xFE, 0xFE, 0xFE};
constexpr uint8_t kSyncSbc250[4] = {0xFC, 0xFD, 0xFE, 0xFF};

int32_t Wrap(int32_t i) { return i & kRingMask; }

bool Sbc100() { return G_fadec.kind == kFadecSbc100; }

uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// v rounded half away from zero, held to the int32 range (no number gives 0).
int32_t RoundHalfAway(double v) {
    if (std::isnan(v)) return 0;
    v = v >= 0 ? v + 0.5 : v - 0.5;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// A total narrowed to single precision, then rounded; totals beyond the
// float range (a damaged record) are held at the int32 ends.
int32_t RoundNarrowed(double v) {
    if (std::isnan(v)) return 0;
    if (v > 3.0e38) return INT32_MAX;
    if (v < -3.0e38) return INT32_MIN;
    return RoundHalfAway(static_cast<float>(v));
}

// A reading in the display unit (single precision) as tenths.
int32_t Tenths(float v) { return RoundHalfAway(static_cast<double>(v) * 10.0); }

// The instrument's own analog input is connected: its filtered value lies
// within the channel's input limits.
bool LocalSensorIn(int32_t inst) {
    const ANALOG_CHANNEL& c = G_analogChannels[inst];
    return c.value >= c.lowLimit && c.value <= c.highLimit;
}

// Without the limits of a good ENGINE.QXD the reading shows as failed.
void Put(int32_t inst, float reading, bool valid) {
    G_instValue[inst].value = Tenths(reading);
    G_instValue[inst].sensorValid = valid && !EngineFileRefused(ENG_FILE_ENGINE_QXD) ? 1 : 0;
}

// The same for an instrument this display may measure itself: untouched while
// its own sensor reads in range.
void PutUnlessLocal(int32_t inst, float reading, bool valid) {
    if (!LocalSensorIn(inst)) Put(inst, reading, valid);
}

float Word(const uint8_t* m, int at, float factor) { return static_cast<float>(Be16(m + at)) * factor; }
float SignedWord(const uint8_t* m, int at, float factor) {
    return static_cast<float>(static_cast<int16_t>(Be16(m + at))) * factor;
}

bool Bit(uint32_t word, int bit) { return ((word >> bit) & 1u) != 0; }

// The fuel burned since the previous frame at flow f (units per hour) leaves
// the totals; the first frame after start only starts the timer. The timer
// runs on across a data time-out, so the first frame after a gap counts the
// whole gap at its flow.
void IntegrateFuel(float f) {
    const uint32_t now = GetNowTicks();
    if (G_fadec.flowTimerOn == 0) {
        G_fadec.flowTick = now;
        G_fadec.flowTimerOn = 1;
        return;
    }
    const float ticks = static_cast<float>(now - G_fadec.flowTick);
    const int32_t ms = static_cast<int32_t>(ticks * 0.030517576f);
    const double hours = static_cast<double>(ms) * 2.7777777777777776e-07;
    const double burned = hours * static_cast<double>(f);
    G_fadec.flowTick = now;
    G_NVRam.galsUsed += 10.0 * burned;
    G_NVRam.galsRem -= 10.0 * burned;
    G_instValue[FUEL_COMP].value = RoundNarrowed(G_NVRam.galsUsed);
    G_instValue[FUEL_COMP].auxValue = RoundNarrowed(G_NVRam.galsRem);
}

void CountCheckError() {
    if (G_fadecCrcErrors < INT32_MAX) ++G_fadecCrcErrors;
}

}  // namespace

int32_t CalcFadecCrc(const uint8_t* msg, int32_t length) {
    if (msg == nullptr) return 0;
    if (length > kFadecFrameSize) {
        CountCheckError();
        if (G_fadecCrcErrors <= kErrorsLogged)
            SysLog("ERROR: CalcFadecCrc Msg Too Big:%d chars\n", static_cast<int>(length));
        return 0;
    }
    if (length != kFadecFrameSize) return 0;  // a frame is 98 bytes, nothing less
    const uint16_t check = Be16(msg + 96);
    uint16_t sum = 0;
    bool good;
    if (Sbc100()) {
        for (int i = 0; i < 88; i += 2) sum = static_cast<uint16_t>(sum + Be16(msg + i));
        for (int i = 88; i < 96; ++i) sum = static_cast<uint16_t>(sum + msg[i]);
        sum = static_cast<uint16_t>(sum + check);
        good = sum == 0;
    } else {
        for (int i = 0; i < 96; ++i) sum = static_cast<uint16_t>(sum + msg[i]);
        good = sum == check;
    }
    if (good) return 1;
    CountCheckError();
    if (G_fadecCrcErrors <= kErrorsLogged)
        SysLog("ERROR: CalcFadecCrc Calc:0x%04x, Msg:0x%04x\n", static_cast<unsigned>(sum),
               static_cast<unsigned>(check));
    return 0;
}

void FadecFramer(int32_t port) {
    if (port < 0 || port >= kSerialPortCount) return;
    SERIAL_RX_BUF& s = G_SerialRx[port];
    if (s.rP < 0 || s.rP >= kSerialRingSize) s.rP = 0;
    const uint8_t* sync = Sbc100() ? kSyncSbc100 : kSyncSbc250;
    const int32_t end = Wrap(s.wP);
    int32_t& searching = G_fadecSearching[port];
    int32_t& count = G_fadecCount[port];
    while (s.rP != end) {
        const int32_t i = s.rP;
        if (searching == 1) {
            if (s.ring[Wrap(i - 3)] == sync[0] && s.ring[Wrap(i - 2)] == sync[1] && s.ring[Wrap(i - 1)] == sync[2] &&
                s.ring[i] == sync[3]) {
                s.bom = s.eom = Wrap(i - 3);
                count = 4;
                searching = 0;
            }
        } else if (++count > kFadecFrameSize - 1) {
            // The 98th byte: the frame is bom..i. A rejected frame is searched
            // again from the byte after its first sync byte.
            s.eom = i;
            s.rP = Wrap(s.bom + 3);
            const int32_t length = SerialCopyMsg(&s);
            if (CalcFadecCrc(s.msg, length)) {
                if (G_Serial[port].fpMsgParse != nullptr) G_Serial[port].fpMsgParse(s.msg, length, port);
                s.rP = Wrap(s.eom);
            }
            searching = 1;
            count = 0;
        }
        s.rP = Wrap(s.rP + 1);
    }
}

void ParseFadecMsg(uint8_t* msg, int32_t length, int32_t port) {
    if (msg == nullptr || length < kFadecFrameSize) return;
    FADEC_STATE& f = G_fadec;
    const bool sbc100 = Sbc100();
    for (int i = 0; i < 26; ++i) f.frameWords[i] = Be16(msg + 2 * i);
    if (sbc100) {
        f.engMode = msg[88];
        f.mixCalMode = msg[89];
        std::memcpy(f.faultBytes, msg + 90, sizeof f.faultBytes);
    } else {
        f.hsa = msg[83];
        f.engMode = msg[84];
        f.mixCalMode = msg[85];
        f.ctrlStatus = Be16(msg + 86);
        for (int i = 0; i < 4; ++i) f.faultWords[i] = Be16(msg + 88 + 2 * i);
    }
    f.checkWord = Be16(msg + 96);

    // The other variant's status fields are 0, so each test fires for its own.
    const uint32_t fault1 = f.faultWords[0], fault2 = f.faultWords[1];
    const uint32_t byte3 = f.faultBytes[2], byte6 = f.faultBytes[5];
    Put(RPM, Word(msg, 8, 0.0625f), true);
    if (sbc100)
        PutUnlessLocal(MANIFOLD, Word(msg, 10, 0.003976601641625166f), !Bit(byte3, 0));
    else
        PutUnlessLocal(MANIFOLD, Word(msg, 10, 0.00390625f), !Bit(fault1, 8));
    // The outside pressure at sea level without valid air data.
    const int32_t pressAlt = AirDataValid() ? G_AirData.pressAlt : 0;
    const float a = static_cast<float>(14.434 - 0.0004 * static_cast<double>(pressAlt));
    PutUnlessLocal(FUEL_PSI, Word(msg, 12, 0.001953125f) - a, sbc100 || !Bit(fault1, 9));
    float flow = 0.0f;
    if (!sbc100) {
        flow = Word(msg, 6, 0.001953125f);
        Put(FUEL_FLOW, flow, true);
        IntegrateFuel(flow);
    }
    PutUnlessLocal(OIL_PSI, Word(msg, 48, 0.001953125f), !(Bit(fault2, 0) || Bit(byte6, 1)));
    PutUnlessLocal(OIL_TEMP, SignedWord(msg, 50, 0.015625f), !(Bit(fault2, 1) || Bit(byte6, 0)));
    PutUnlessLocal(CARB_TEMP, SignedWord(msg, 14, 0.015625f), !(Bit(fault1, 10) || Bit(byte3, 2)));
    for (int c = 0; c < 6; ++c) Put(EGT_1 + c, Word(msg, 32 + 2 * c, 0.0625f), true);
    if (!sbc100) Put(TIT_1, Word(msg, 46, 0.0625f), true);
    for (int c = 0; c < 6; ++c) Put(CHT_1 + c, Word(msg, 16 + 2 * c, 0.015625f), true);
    Put(HP, Word(msg, 4, sbc100 ? 0.00390625f : 0.001953125f), true);

    f.freshCount = kFreshCount;
    if (port >= 0 && port < kSerialPortCount) G_Serial[port].msgParsed = 1;
}

void ResetFadecState() {
    G_fadec = {};
    for (int p = 0; p < kSerialPortCount; ++p) {
        G_fadecSearching[p] = p <= kSerialNoPort ? 1 : 0;
        G_fadecCount[p] = 0;
    }
    G_fadecCrcErrors = 0;
}
