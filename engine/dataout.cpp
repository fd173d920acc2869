// Engine data lines on the serial port of device kind 13 (see dataout.h for
// the lines). The port set-up builds the two fixed lines once; the output
// scheduler sends a data line every 50 ms, the header ahead of every 15th and,
// for the first 16 headers, the configuration line ahead of it.
#include "engine/dataout.h"

#include <cstdio>
#include <cstring>

#include "core/tick.h"
#include "devices/serial.h"
#include "engine/engine.h"

ENGINE_OUT_STATE G_engOut = {};

namespace {

constexpr int32_t kCfgValues[5] = {8, 8, 35, 8, 8};
constexpr const char kHeader[] =
    "HDR,AMP1,C1,C2,C3,C4,C5,C6,E1,E2,E3,E4,E5,E6,FF,FQRL,FQRR,FP,MAP,MBUS,OILP,OILT,RPM,TIT,IAT,OAT,";

// value / 10 rounded half away from zero, in 64 bits so that no int32 value
// overflows on the way.
int64_t Tenth(int32_t inst) {
    const int64_t v = G_instValue[inst].value;
    return v >= 0 ? (v + 5) / 10 : (v - 5) / 10;
}

int64_t Raw(int32_t inst) { return G_instValue[inst].value; }

bool Enabled(int32_t inst) { return G_instLimits[inst].ENABLE == 1; }

// The right tanks as a share of their size, 0..5000; without a size, the sum
// of their values.
int64_t RightTanks() {
    int64_t s = 0, c = 0;
    for (int32_t t : {TANK_2, TANK_4}) {
        if (!Enabled(t)) continue;
        s += G_instValue[t].value;
        c += G_instLimits[t].MAX;
    }
    if (c == 0) return s;
    int64_t num = s * 5000, den = c;
    if (den < 0) {
        num = -num;
        den = -den;
    }
    int64_t q = num / den;
    const int64_t rem = num % den;
    if (2 * (rem < 0 ? -rem : rem) >= den) q += num < 0 ? -1 : 1;
    return q < 0 ? 0 : q > 5000 ? 5000 : q;
}

// The 25 fields in the header's order; each is sent as its low 16 bits, so a
// value outside the field's width wraps instead of widening the line.
void DataFields(int64_t out[kEngOutFields]) {
    int i = 0;
    out[i++] = Tenth(Enabled(AMPS_HALL) ? AMPS_HALL : AMPS_SHUNT);
    for (int32_t n = CHT_1; n <= CHT_6; ++n) out[i++] = Tenth(n);
    for (int32_t n = EGT_1; n <= EGT_6; ++n) out[i++] = Tenth(n);
    out[i++] = Raw(FUEL_FLOW);
    out[i++] = (Enabled(TANK_1) ? Raw(TANK_1) : 0) + (Enabled(TANK_3) ? Raw(TANK_3) : 0);
    out[i++] = RightTanks();
    out[i++] = Raw(FUEL_PSI);
    out[i++] = Raw(MANIFOLD);
    out[i++] = Raw(VOLTS);
    out[i++] = Tenth(OIL_PSI);
    out[i++] = Tenth(OIL_TEMP);
    out[i++] = Tenth(RPM);
    out[i++] = Tenth(TIT_1);
    out[i++] = Tenth(CARB_TEMP);
    out[i++] = Tenth(OAT);
}

void Send(const char* line, int32_t length) {
    if (length > 0) SerialWrite(G_EngOutPort, reinterpret_cast<const uint8_t*>(line), length);
}

// The formatted text's length, or 0 when it did not fit.
int32_t Fitted(int n, size_t size) { return n > 0 && static_cast<size_t>(n) < size ? n : 0; }

}  // namespace

int32_t AppendLineCheck(std::span<char> buffer, int32_t length) {
    if (length < 0 || static_cast<size_t>(length) + 7 > buffer.size()) return 0;
    uint32_t sum = 0;
    for (int32_t i = 0; i < length; ++i) sum += static_cast<uint8_t>(buffer[static_cast<size_t>(i)]);
    snprintf(buffer.data() + length, buffer.size() - static_cast<size_t>(length), "%04X\r\n",
             static_cast<unsigned>(sum & 0xFFFF));
    return length + 6;
}

void BuildEngineDataLine() {
    int64_t fields[kEngOutFields];
    DataFields(fields);
    char* line = G_engOut.dataLine;
    const size_t size = sizeof G_engOut.dataLine;
    size_t at = 5;
    memcpy(line, "DATA,", at);
    for (int64_t f : fields) {
        const int n = snprintf(line + at, size - at, "%04X,", static_cast<unsigned>(static_cast<uint16_t>(f)));
        if (Fitted(n, size - at) == 0) {
            G_engOut.dataLength = 0;
            return;
        }
        at += static_cast<size_t>(n);
    }
    G_engOut.dataLength = AppendLineCheck(G_engOut.dataLine, static_cast<int32_t>(at));
}

void InitEngineDataOutput() {
    G_engOut = {};
    G_engOut.startTick = GetNowTicks();
    G_engOut.active = 1;
    const int n = snprintf(G_engOut.cfgLine, sizeof G_engOut.cfgLine, "CFG,%d,%d,%d,%d,%d,", kCfgValues[0],
                           kCfgValues[1], kCfgValues[2], kCfgValues[3], kCfgValues[4]);
    G_engOut.cfgLength = AppendLineCheck(G_engOut.cfgLine, Fitted(n, sizeof G_engOut.cfgLine));
    static_assert(sizeof kHeader + 6 <= sizeof G_engOut.hdrLine);
    memcpy(G_engOut.hdrLine, kHeader, sizeof kHeader);
    G_engOut.hdrLength = AppendLineCheck(G_engOut.hdrLine, static_cast<int32_t>(sizeof kHeader - 1));
}

void SendEngineDataLines() {
    if (G_engOut.active == 0 || G_EngOutPort < 0) return;
    if (G_engOut.cycle == 0) {
        if (G_engOut.cfgSent < kEngOutCfgLines) {
            Send(G_engOut.cfgLine, G_engOut.cfgLength);
            ++G_engOut.cfgSent;
        }
        Send(G_engOut.hdrLine, G_engOut.hdrLength);
    }
    BuildEngineDataLine();
    Send(G_engOut.dataLine, G_engOut.dataLength);
    G_engOut.cycle = G_engOut.cycle >= kEngOutCycle - 1 ? 0 : G_engOut.cycle + 1;
}

void ResetEngineDataOutput() {
    G_engOut = {};
    G_EngOutPort = -1;
}
