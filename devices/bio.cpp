// The CO and blood-oxygen monitor's "$PCOG" sentences: the framer that cuts
// them out of the port's ring and the parser that fills G_Bio.
#include <climits>
#include <cstring>

#include "core/tick.h"
#include "devices/bio_monitor.h"
#include "devices/serial.h"
#include "ui/alerts.h"

int32_t G_bioBadSentences = 0;

namespace {

constexpr int32_t kHoldSteps = 40;  // 8 s of 200 ms steps
constexpr int32_t kBioAlertSlot = 67;
constexpr int32_t kBioAlertSound = 14;
constexpr int32_t kHLength = 40;  // the H sentence's characters past this are cut off

// 1 while a message has started ('$' seen) and its CR LF has not come.
int32_t g_inMessage[kSerialPortCount] = {};

// A decimal number in characters from..to (inclusive, clipped to the message):
// leading spaces, a sign, then digits up to the first other character; 0 when
// there are none, saturated at the int32 limits.
int32_t Number(const uint8_t* msg, int32_t length, int32_t from, int32_t to) {
    if (to >= length) to = length - 1;
    int32_t i = from;
    while (i <= to && msg[i] == ' ') ++i;
    bool negative = false;
    if (i <= to && (msg[i] == '-' || msg[i] == '+')) negative = msg[i++] == '-';
    int64_t v = 0;
    for (; i <= to && msg[i] >= '0' && msg[i] <= '9'; ++i) {
        v = v * 10 + (msg[i] - '0');
        if (v > INT32_MAX) v = static_cast<int64_t>(INT32_MAX) + 1;
    }
    if (negative) v = -v;
    if (v > INT32_MAX) return INT32_MAX;
    return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v);
}

void SetBit(uint8_t& bits, uint8_t mask, bool on) {
    bits = static_cast<uint8_t>(on ? bits | mask : bits & ~mask);
}

int32_t HexValue(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

// The oximeter's sentence: its alarm characters, heart rate, saturation,
// five values and text.
void ParseH(const uint8_t* msg, int32_t length, uint32_t now) {
    if (length < kHLength || msg[6] != '1') return;
    length = kHLength;
    uint8_t& a = G_Bio.bioAlarms;
    SetBit(a, kBioAlarmH4, msg[8] != '0');
    SetBit(a, kBioAlarmH5, msg[9] != '0' || (a & kBioAlarmH4) != 0);
    SetBit(a, kBioAlarmSpo2, msg[10] != '0' && (a & kBioAlarmH5) == 0);
    SetBit(a, kBioAlarmCheck, msg[11] != '0');
    SetBit(G_Bio.bioItems, 0x01, (HexValue(msg[12]) & 1) != 0);
    const int32_t rate = Number(msg, length, 13, 15);
    if (rate > 30 && rate < 180) G_Bio.heartRate = rate;
    const int32_t spo2 = Number(msg, length, 16, 18);
    if (spo2 > 50 && spo2 <= 100) G_Bio.spo2 = spo2;
    for (int32_t k = 0; k < 5; ++k) G_Bio.hValues[k] = Number(msg, length, 19 + 3 * k, 21 + 3 * k);
    memcpy(G_Bio.hText, msg + 34, sizeof G_Bio.hText);
    G_Bio.hTextEnd[0] = 0;
    G_Bio.hTick = now;
    G_Bio.bioItems |= kBioItemH;
    G_BioRemoteHold = kHoldSteps;  // oximeter data alone time out too
}

}  // namespace

void FrameBioMsg(int32_t port) {
    if (port < 0 || port >= kSerialPortCount) return;
    SERIAL_RX_BUF& s = G_SerialRx[port];
    if (s.rP < 0 || s.rP >= kSerialRingSize) s.rP = 0;
    if (s.wP < 0 || s.wP >= kSerialRingSize) s.wP = 0;
    while (s.rP != s.wP) {
        const uint8_t c0 = s.ring[s.rP];
        const uint8_t c1 = s.ring[(s.rP + kSerialRingSize - 1) % kSerialRingSize];
        if (c0 == '$') {
            s.bom = s.eom = s.rP;
            g_inMessage[port] = 1;
        } else if (g_inMessage[port] != 0) {
            const int32_t used = (s.rP - s.bom + kSerialRingSize) % kSerialRingSize + 1;
            if (c0 == '\n' && c1 == '\r') {
                s.eom = s.rP;
                g_inMessage[port] = 0;
                if (SerialHasParser(port)) {
                    const int32_t n = SerialCopyMsg(&s);
                    G_Serial[port].fpMsgParse(s.msg, n, port);
                }
            } else if (used >= kSerialMsgMax) {
                g_inMessage[port] = 0;  // no end in sight: wait for the next '$'
            }
        }
        s.rP = (s.rP + 1) % kSerialRingSize;
    }
}

void ParseBioMsg(uint8_t* msg, int32_t length, int32_t) {
    if (msg == nullptr || length <= 8 || memcmp(msg, "$PCOG", 5) != 0) {
        ++G_bioBadSentences;
        return;
    }
    const uint32_t now = GetNowTicks();
    if (msg[5] == 'H') {
        ParseH(msg, length, now);
        return;
    }
    if (memcmp(msg + 5, "452", 3) != 0) return;  // someone else's: not counted
    uint8_t& a = G_Bio.bioAlarms;
    if (memcmp(msg + 8, "CO", 2) == 0) {
        if (length < 18) return;
        G_Bio.coPpm = Number(msg, length, 13, 17);
        SetBit(a, kBioAlarmCoNormal, msg[11] == '0');
        SetBit(a, kBioAlarmCoFault, msg[11] != '0');
        SetBit(a, kBioAlarmCo, msg[12] != '0');
        G_Bio.coTick = now;
        G_BioRemoteHold = kHoldSteps;
        G_Bio.bioItems |= kBioItemCo;
    } else if (memcmp(msg + 8, "CP", 2) == 0) {
        if (length < 19) return;
        G_Bio.cpValue = Number(msg, length, 12, 18);
        SetBit(a, kBioAlarmCp, msg[11] != '0');
        G_Bio.cpTick = now;
        G_Bio.bioItems |= kBioItemCp;
    } else if (memcmp(msg + 8, "CT", 2) == 0) {
        if (length <= 20) return;
        G_Bio.ctValue1 = Number(msg, length, 11, length - 1);
        G_Bio.ctValue2 = Number(msg, length, 15, 20);
        G_Bio.ctTick = now;
        G_Bio.bioItems |= kBioItemCt;
    } else if (memcmp(msg + 8, "SN", 2) == 0) {
        G_Bio.snTick = now;
        G_Bio.bioItems |= kBioItemSn;
    } else if (memcmp(msg + 8, "SW", 2) == 0) {
        G_Bio.swTick = now;
        G_Bio.bioItems |= kBioItemSw;
    } else {
        ++G_bioBadSentences;
    }
}

void BioPortSetup() {
    G_bioPresent = 1;
    G_BioSource = 1;
    ArmAlert(kBioAlertSlot, 1, kBioAlertSound);
}

void ResetBioState() {
    G_Bio = BIO_RECORD{};
    G_BioRemoteHold = 0;
    G_bioPresent = 0;
    G_BioSource = 2;
    G_bioBadSentences = 0;
    G_bioPopup = BIO_POPUP{};
    memset(g_inMessage, 0, sizeof g_inMessage);
}

int32_t BioPageHook(int32_t value) { return value; }
