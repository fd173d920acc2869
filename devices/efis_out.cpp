// The EFIS data packet (device kind 6, 9600 baud, every 0.125 s). 16-bit
// fields are big-endian. "x 0.1" is the value times 0.1 rounded half away from
// zero (64-bit arithmetic); "unsigned" sends a result that is negative or has
// bit 15 set as 0; "code" is the signed byte code: 0 -> 0x80, 1..127 as is,
// -1..-127 -> 256 + v, above 127 -> 0x7F, below -127 -> 0x81.
//
//   0  FE FF FE              41 SENSORTEMP x 0.1, low byte
//   3  RPM x 0.1, unsigned   42 CARB_TEMP x 0.1, code
//   5  CHT_1..6 x 0.1, uns.  43 vs x 0.01, low byte
//  17  EGT_1..6 x 0.1, uns.  44 OAT x 0.1, code
//  29  TIT_1..2 x 0.1, uns.  45 OIL_TEMP x 0.1, unsigned
//  33  ias x 0.1 kt, uns.    47 OIL_PSI x 0.1, low byte, 0 when negative
//  35  pressAlt x 0.1, int16 48 MANIFOLD, low 16 bits, unsigned
//  37  VOLTS, unsigned       50 TANK_1 + TANK_3, 52 TANK_2 + TANK_4, unsigned
//  39  FUEL_FLOW, unsigned   54 FUEL_PSI x 0.1, unsigned     56 0
//  58  HOBBS_TIME x 0.1, unsigned   60 FUEL_COMP second value, unsigned
//  62  hours, minutes, seconds of the fuel endurance (settings bytes 164..167)
//  65  hours, minutes again  67 baro x 0.1, int16   69 0
//  71  'l' for 6 or 7 EGT channels, else 'L'
//  72  ones' complement of the 8-bit sum of bytes 3..71
// The fields have no "no data" value of their own: while the air data are not
// valid, ias, pressAlt and vs are sent as 0, and so are SENSORTEMP and OAT
// while their sensors read as failed.
#include "devices/efis_out.h"

#include <cstring>

#include "core/nvram.h"
#include "core/tick.h"
#include "devices/serial.h"
#include "records/airdata.h"
#include "records/engine_values.h"

EFIS_OUT G_EfisOut = {0, 1, {}};
int32_t G_cheltonPort = 0;

namespace {

int64_t Tenth(int64_t v) { return v >= 0 ? (v + 5) / 10 : -((-v + 5) / 10); }
int64_t Hundredth(int64_t v) { return v >= 0 ? (v + 50) / 100 : -((-v + 50) / 100); }

int32_t Live(int32_t inst) { return G_instValue[inst].value; }
// A value of the air data, 0 while they are not valid; a temperature of the
// air-data files, 0 while its sensor reads as failed.
int32_t Air(int32_t value) { return AirDataValid() ? value : 0; }
int32_t AirTemp(int32_t inst) { return G_instValue[inst].sensorValid != 0 ? Live(inst) : 0; }

struct Writer {
    uint8_t* p;
    void Byte(int64_t v) { *p++ = static_cast<uint8_t>(v & 0xFF); }
    void Unsigned(int64_t v) {
        const uint16_t w = v < 0 ? 0 : static_cast<uint16_t>(v & 0xFFFF);
        Word((w & 0x8000u) != 0 ? 0 : w);
    }
    void Signed(int64_t v) {
        const int64_t held = v < -32768 ? -32768 : v > 32767 ? 32767 : v;
        Word(static_cast<uint16_t>(static_cast<int16_t>(held)));
    }
    void Code(int64_t v) {
        if (v == 0) Byte(0x80);
        else if (v > 127) Byte(0x7F);
        else if (v < -127) Byte(0x81);
        else Byte(v < 0 ? 256 + v : v);
    }
    void Word(uint16_t w) {
        Byte(w >> 8);
        Byte(w);
    }
};

}  // namespace

void BuildEfisPacket() {
    uint8_t* const b = G_EfisOut.packet;
    Writer w{b};
    w.Byte(0xFE);
    w.Byte(0xFF);
    w.Byte(0xFE);
    w.Unsigned(Tenth(Live(RPM)));
    for (int32_t inst = CHT_1; inst <= CHT_6; ++inst) w.Unsigned(Tenth(Live(inst)));
    for (int32_t inst = EGT_1; inst <= EGT_6; ++inst) w.Unsigned(Tenth(Live(inst)));
    w.Unsigned(Tenth(Live(TIT_1)));
    w.Unsigned(Tenth(Live(TIT_2)));
    w.Unsigned(Tenth(Air(G_AirData.ias)));
    w.Signed(Tenth(Air(G_AirData.pressAlt)));
    w.Unsigned(Live(VOLTS));
    w.Unsigned(Live(FUEL_FLOW));
    w.Byte(Tenth(AirTemp(SENSORTEMP)));
    w.Code(Tenth(Live(CARB_TEMP)));
    w.Byte(Hundredth(Air(G_AirData.vs)));
    w.Code(Tenth(AirTemp(OAT)));
    w.Unsigned(Tenth(Live(OIL_TEMP)));
    const int64_t oilPsi = Tenth(Live(OIL_PSI));
    w.Byte(oilPsi < 0 ? 0 : oilPsi);
    w.Unsigned(Live(MANIFOLD));
    w.Unsigned(static_cast<int64_t>(Live(TANK_1)) + Live(TANK_3));
    w.Unsigned(static_cast<int64_t>(Live(TANK_2)) + Live(TANK_4));
    w.Unsigned(Tenth(Live(FUEL_PSI)));
    w.Word(0);
    w.Unsigned(Tenth(Live(HOBBS_TIME)));
    w.Unsigned(G_instValue[FUEL_COMP].auxValue);
    // The fuel computer's endurance, as the unsigned count it was sent as.
    const uint32_t t = static_cast<uint32_t>(G_NVRam.enduranceSecs);
    const uint8_t hours = static_cast<uint8_t>((t / 3600) % 3600), minutes = static_cast<uint8_t>((t / 60) % 60);
    w.Byte(hours);
    w.Byte(minutes);
    w.Byte(t % 60);
    w.Byte(hours);
    w.Byte(minutes);
    w.Signed(Tenth(G_AirData.baro));
    w.Word(0);
    w.Byte(G_engineCfg.numEgt == 6 || G_engineCfg.numEgt == 7 ? 'l' : 'L');
    uint32_t sum = 0;
    for (int i = 3; i < kEfisPacketSize - 1; ++i) sum += b[i];
    w.Byte(~sum);
}

void ResetEfisOutput() {
    G_EfisOut = EFIS_OUT{};
    G_EfisOut.sendTick = GetNowTicks();
    G_EfisOut.rebuild = 1;
}

void SendEfisOutput() {
    if (G_EfisOut.rebuild == 1) {
        G_EfisOut.rebuild = 0;
        BuildEfisPacket();
    } else {
        G_EfisOut.rebuild = 1;
    }
    SerialWrite(G_cheltonPort, G_EfisOut.packet, kEfisPacketSize);
    G_EfisOut.sendTick = GetNowTicks();
}

void ResetEfisOutputState() {
    G_EfisOut = EFIS_OUT{0, 1, {}};
    G_cheltonPort = 0;
}

uint8_t EfisLowByte(int32_t value) { return static_cast<uint8_t>(value & 0xFF); }
int32_t EfisByteToSigned(int32_t value) { return value >= 205 ? value - 256 : value; }
