// Frames the display sends to the VP-X: queries, configuration writes,
// commands, the EFIS data and the switch to the boot loader.
#include <cmath>
#include <cstring>

#include "core/syslog.h"
#include "core/tick.h"
#include "devices/serial.h"
#include "engine/engine.h"
#include "records/flightdata.h"
#include "vpx/vpx_link.h"
#include "vpx/vpx_internal.h"

namespace {

// Keeps the low 8 bits only, so 255 stays 255 and -1 also becomes 255; callers pass values that
// fit a byte.
uint8_t Byte(int32_t v) { return static_cast<uint8_t>(v); }

void Stamp(uint32_t* tick) { *tick = GetNowTicks(); }

// Rounded half away from zero, saturated to the int64 range; NaN gives 0.
int64_t RoundAway(double v) {
    // Infinities are settled here because converting a value out of range to an integer is
    // undefined. The limits used are those of int32, so the cast in Put32 loses nothing.
    if (!std::isfinite(v)) return std::isnan(v) ? 0 : (v > 0 ? INT32_MAX : INT32_MIN);
    // Half is added away from zero and the final cast truncates: 2.5 becomes 3.0 and gives 3, -2.5
    // becomes -3.0 and gives -3.
    v = v >= 0 ? v + 0.5 : v - 0.5;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int64_t>(v);
}

// A 16-bit field: the low 16 bits of the rounded value, which is saturated to
// what 16 bits can carry first (a signed or an unsigned reading).
void Put16(uint8_t* p, double v) {
    int64_t r = RoundAway(v);
    // The accepted range spans both readings: -5 goes out as FF FB, 70000 as FF FF, and -40000 is
    // held at 80 00.
    if (r < -32768) r = -32768;
    if (r > 65535) r = 65535;
    VpxPut16(p, static_cast<uint16_t>(r & 0xFFFF));
}

void Put32(uint8_t* p, double v) {
    // Going through int32 keeps the two's complement pattern of negative altitudes: -2 is sent as
    // FF FF FF FE.
    const uint32_t r = static_cast<uint32_t>(static_cast<int32_t>(RoundAway(v)));
    p[0] = static_cast<uint8_t>(r >> 24);
    p[1] = static_cast<uint8_t>(r >> 16);
    p[2] = static_cast<uint8_t>(r >> 8);
    p[3] = static_cast<uint8_t>(r);
}

// Any device other than the roll slot selects pitch, here and in TrimCfg.
VPX_JOG& TrimJog(int32_t device) { return device == kVpxRollSlot ? G_Vpx.rollJog : G_Vpx.pitchJog; }
VPX_TRIM_CFG& TrimCfg(int32_t device) { return device == kVpxRollSlot ? G_Vpx.rollCfg : G_Vpx.pitchCfg; }

}  // namespace

void VPX_SendStartupQuery() {
    const uint8_t p[3] = {0, 0, 0};
    VpxSend(0x10, 1, 0, p, 3);
}

// The pin goes out twice, as the frame's destination and as the first payload byte.
void VPX_SendDevSpec(int32_t pin, int32_t breaker, int32_t switchId, int32_t fault) {
    const uint8_t p[4] = {Byte(pin), Byte(breaker), Byte(switchId), Byte(fault)};
    VpxSend(0x11, 0, Byte(pin), p, 4);
}

void VPX_SendSystemCfg() {
    uint8_t p[sizeof(VPX_SYSTEM_CFG)];
    // Both fields are single bytes, so the record can be copied as it stands, without byte
    // swapping.
    std::memcpy(p, &G_Vpx.systemCfg, sizeof p);
    VpxSend(0x11, 1, kVpxDevSystem, p, sizeof p);
    Stamp(&G_Vpx.systemTick);
}

void VPX_SendTrimCfg(int32_t device) {
    VPX_TRIM_CFG& cfg = TrimCfg(device);
    // cfg is a reference, so the axis bit is also corrected in G_Vpx. Flags 0x40 become 0xC0 for
    // roll; 0xC0 becomes 0x40 for pitch.
    if (device == kVpxRollSlot) cfg.flags = static_cast<uint8_t>(cfg.flags | 0x80);
    else cfg.flags = static_cast<uint8_t>(cfg.flags & 0x7F);
    uint8_t p[sizeof(VPX_TRIM_CFG)];
    // The five single-byte fields are copied; the speed follows at offset 5, high byte first, so
    // 120 kt is 00 78.
    std::memcpy(p, &cfg, 5);
    VpxPut16(p + 5, cfg.lowPowerSpeed);
    VpxSend(0x11, 2, Byte(device), p, sizeof p);
    Stamp(device == kVpxRollSlot ? &G_Vpx.rollTick : &G_Vpx.pitchTick);
}

void VPX_SendFlapCfg() {
    const VPX_FLAP_CFG& cfg = G_Vpx.flapCfg;
    uint8_t p[sizeof(VPX_FLAP_CFG)];
    // Seven single bytes, then two big-endian words at 7 and 9, fill the 11 bytes. A duration of
    // 1.5 s is held as 15 and sent as 00 0F.
    std::memcpy(p, &cfg, 7);
    VpxPut16(p + 7, cfg.maxSpeed);
    VpxPut16(p + 9, cfg.endpointDuration);
    VpxSend(0x11, 3, 0, p, sizeof p);
    Stamp(&G_Vpx.flapTick);
}

void VPX_SendWigwagCfg() {
    uint8_t p[sizeof(VPX_WIGWAG_CFG)];
    std::memcpy(p, &G_Vpx.wigwagCfg, sizeof p);
    VpxSend(0x11, 4, kVpxDevWigwag, p, sizeof p);
    Stamp(&G_Vpx.wigwagTick);
}

void VPX_SendSpecQuery(int32_t device) {
    // The device being asked about travels in the payload; the destination stays 0.
    const uint8_t p[1] = {Byte(device)};
    VpxSend(0x11, 5, 0, p, 1);
}

void VPX_SendPinQuery(int32_t pin) {
    const uint8_t p[1] = {Byte(pin)};
    VpxSend(0x11, 8, 0, p, 1);
}

void VPX_SendEnableQuery(int32_t pin) {
    const uint8_t p[2] = {Byte(pin), 2};
    VpxSend(0x11, 9, 0, p, 2);
}

// Acts on the current selection, so G_vpxSelDevice must be set before the call. For the wig-wag
// (254) the logged name is empty, as names exist for slots 0 to 31 only.
void VPX_SendDevicePower(int32_t on) {
    SysLog(on != 0 ? "INFO: VPX Sending Power ON to Dev %s\n" : "INFO: VPX Sending Power OFF to Dev %s\n",
           VPX_DeviceName(G_vpxSelDevice));
    const uint8_t p[2] = {Byte(G_vpxSelDevice), Byte(on)};
    VpxSend(0x13, 0, 0, p, 2);
}

void VPX_SendTrimJog(int32_t device) {
    VPX_JOG& jog = TrimJog(device);
    // The axis is derived from the device on each send, so callers need to set only active and
    // direction beforehand.
    jog.axis = device == kVpxRollSlot ? 1 : 0;
    const uint8_t p[3] = {jog.axis, jog.active, jog.direction};
    // VPX_RepeatJogs measures its 0.2 s from this time, so each send restarts the interval.
    Stamp(&jog.sendTick);
    VpxSend(0x13, 1, Byte(device), p, 3);
}

void VPX_SendFlapJog() {
    VPX_JOG& jog = G_Vpx.flapJog;
    // Unlike a trim jog, this payload carries no axis byte.
    const uint8_t p[2] = {jog.active, jog.direction};
    VpxSend(0x13, 2, 0, p, 2);
    Stamp(&jog.sendTick);
}

void VPX_SendWigwagOnOff() {
    // Sends the mirror's current steady byte, so a caller changing the mode must store it there
    // first.
    const uint8_t p[1] = {G_Vpx.status.steady};
    VpxSend(0x13, 3, 0, p, 1);
}

void VPX_SendDeviceClear(int32_t pin) {
    SysLog("INFO: VP-X Sending DeviceClear (%s)\n", VPX_DeviceName(pin));
    const uint8_t p[1] = {Byte(pin)};
    VpxSend(0x14, 0, 0, p, 1);
}

// Air and engine data: speeds in knots, the altitude in feet, fuel pressure and
// RPM in tenths of the instrument value, and the validity flags.
void VPX_SendEfisData() {
    const SVN_DATA& fd = G_FlightData;
    uint8_t p[13];
    Put16(p + 0, fd.ias);
    Put16(p + 2, fd.groundSpeed);
    Put32(p + 4, fd.baroAlt);
    Put16(p + 8, G_instValue[FUEL_PSI].value / 10.0);
    Put16(p + 10, G_instValue[RPM].value / 10.0);
    const bool air = SVN_GetValidByte(1) != 0;
    const bool gps = SVN_GetValidByte(2) != 0;
    // Values are sent even when their flag is clear, so validity rests on this byte alone. Valid
    // air data sets two bits (0xA0); with all four sources valid the byte is 0xF8.
    p[12] = static_cast<uint8_t>((air ? 0xA0 : 0) | (gps ? 0x40 : 0) | (G_instValue[FUEL_PSI].sensorValid ? 0x10 : 0) |
                                 (G_instValue[RPM].sensorValid ? 0x08 : 0));
    VpxSend(0x15, 0, 0x40, p, sizeof p);
}

void VPX_EnterBootLoader() {
    // Needs a controller on a local UART: the port indexes G_Serial later, and the other display's
    // port cannot be switched from here.
    if (G_vpxPort == kVpxRemotePort || G_vpxPort < 0 || G_vpxPort >= kSerialUartCount) return;
    uint8_t frame[kVpxFrameSize];
    // Built and written directly instead of through VpxSend, since 0x10/2 is not among the classes
    // VPX_IsCommandClass accepts. The buffer is full size because VPX_BuildFrame zero-fills 75
    // bytes, though this frame takes only 9.
    const int32_t size = VPX_BuildFrame(0x10, 2, 0, nullptr, 0, frame);
    SerialFlushRx(G_vpxPort);
    SerialWrite(G_vpxPort, frame, size);
    // The command must leave at the old speed, so the wait comes before the port is reopened.
    BlockingDelay(65536);
    G_Vpx.bootMode = 1;
    SysLog("INFO: VPX Changing baud rate for BootLoader\n");
    VpxSetPortMode(VPX_BootRxFramer, VPX_BootRxParse, 0);
}

// G_vpxPort must already be a valid local port; it is not tested here.
void VpxSetPortMode(SerialFramerFn framer, SerialParseFn parser, int32_t baud) {
    SERIAL_PORT& p = G_Serial[G_vpxPort];
    // Framer and parser are replaced before the reopening, so bytes arriving afterwards meet the
    // new pair; the final flush drops what was received until then.
    p.fpFramer = framer;
    p.fpMsgParse = parser;
    p.baud = baud;
    InitUartInt(G_vpxPort, baud);
    SerialFlushRx(G_vpxPort);
}
