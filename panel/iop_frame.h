// The front-panel I/O processor frame: what one read of the SPI node returns.
//
// Both the display (ButIO) and the simulated processor (tools/iop_sim) use these
// definitions, so a frame built here is parsed by the same layout.
//
// A frame is 516 bytes, or 720 when it carries four packet sub-blocks. Words are
// 32-bit little-endian; every multi-byte field is read and written byte-wise.
//
//   offset size  content
//        0   68  sub-block 0: int32 packet count (at most 8), 8 packet slots of 8
//                bytes (bytes 0-3 one IOP_PACKET, 4-7 not interpreted)
//       76   64  analog group 2: channels 18 17 16 11 12 23 25 24
//      180   64  analog group 1: channels 44 19 20 15 47 21 22 14
//      244   64  analog group 3: channels 26..33
//      308   64  analog group 4: channels 34..39 45 45
//      380   56  7 selected-input slots
//      436    3  18-bit input of channel 0 (ALTITUDE)
//      444   24  PULSE_RECORD of channel 10 (RPM)
//      492   24  PULSE_RECORD of channel 13 (FUEL_FLOW)
//      516  204  sub-blocks 1..3 (720-byte frames only), each like sub-block 0
//
// Packet b0 b1 b2 b3:
//   version  b0 'V', b1 major character, b3 minor character (no check byte)
//   empty    all four bytes zero
//   keys     b3 = ~(s + (s >> 8)) & 0xFF, s = b0 + b1 + b2
//            b0 bits 0-4 softkeys 1-5, b0 bit 5 and bit 6 the knob pushes,
//            b1 bits 5-7 keys 8, 9, 10, b2 bit 0 key 11;
//            encoder 1 up b1 bits 2-4, down (b1 bits 0-1) x 2 + b0 bit 7;
//            encoder 2 up b2 bits 4-6, down b2 bits 1-3 (3-bit detent counts).
//   Single-knob panels: knob 0 = encoder 1, key 6 = b0 bit 5, no keys 7-11.
//   Two-knob panels: knob 0 = encoder 2, knob 1 = encoder 1, key 6 = b0 bit 6,
//   key 7 = b0 bit 5, keys 8-11 as above.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#pragma pack(push, 1)
struct IOP_PACKET {
    uint8_t b[4];
};
struct IOP_PACKET_SLOT {
    IOP_PACKET packet;
    uint8_t spare[4];
};
struct IOP_SUBBLOCK {
    uint8_t count[4];  // int32 LE
    IOP_PACKET_SLOT slots[8];
};
struct IOP_ANALOG_SLOT {
    uint8_t b[8];
};
// The processor's pulse counter record, six LE words in this order.
struct PULSE_RECORD {
    uint32_t pulseCount;  // running count of pulses
    uint32_t nowStamp;    // processor time stamp when the frame was made
    uint32_t firstStamp;  // first pulse of the measuring window
    uint32_t lastStamp;   // last pulse of the window
    uint32_t intervals;   // pulse intervals between the two stamps
    uint32_t timeBase;    // stamp units per second (also the time-out)
};
struct IOP_FRAME {
    IOP_SUBBLOCK block0;
    uint8_t spare68[8];
    IOP_ANALOG_SLOT group2[8];
    uint8_t spare140[40];
    IOP_ANALOG_SLOT group1[8];
    IOP_ANALOG_SLOT group3[8];
    IOP_ANALOG_SLOT group4[8];
    uint8_t spare372[8];
    IOP_ANALOG_SLOT selected[7];
    uint8_t altitude18[3];
    uint8_t spare439[5];
    uint8_t rpmPulse[24];  // PULSE_RECORD, LE
    uint8_t spare468[24];
    uint8_t fuelPulse[24];  // PULSE_RECORD, LE
    IOP_SUBBLOCK extra[3];  // 720-byte frames only
};
#pragma pack(pop)

static_assert(sizeof(IOP_PACKET) == 4);
static_assert(sizeof(IOP_PACKET_SLOT) == 8);
static_assert(sizeof(IOP_SUBBLOCK) == 68);
static_assert(sizeof(IOP_ANALOG_SLOT) == 8);
static_assert(sizeof(PULSE_RECORD) == 24);
static_assert(sizeof(IOP_FRAME) == 720);
static_assert(offsetof(IOP_FRAME, group2) == 76);
static_assert(offsetof(IOP_FRAME, group1) == 180);
static_assert(offsetof(IOP_FRAME, group3) == 244);
static_assert(offsetof(IOP_FRAME, group4) == 308);
static_assert(offsetof(IOP_FRAME, selected) == 380);
static_assert(offsetof(IOP_FRAME, altitude18) == 436);
static_assert(offsetof(IOP_FRAME, rpmPulse) == 444);
static_assert(offsetof(IOP_FRAME, fuelPulse) == 492);
static_assert(offsetof(IOP_FRAME, extra) == 516);

constexpr size_t kIopFrameSize = 516;      // the short frame
constexpr size_t kIopFrameLongSize = 720;  // with sub-blocks 1..3
constexpr int kIopPacketsPerBlock = 8;
constexpr size_t kIopBlockOffsets[4] = {0, 516, 584, 652};
constexpr size_t kIopGroup1Offset = offsetof(IOP_FRAME, group1);
constexpr size_t kIopGroup2Offset = offsetof(IOP_FRAME, group2);
constexpr size_t kIopGroup3Offset = offsetof(IOP_FRAME, group3);
constexpr size_t kIopGroup4Offset = offsetof(IOP_FRAME, group4);
constexpr size_t kIopSelectedOffset = offsetof(IOP_FRAME, selected);
constexpr size_t kIopAltitude18Offset = offsetof(IOP_FRAME, altitude18);
constexpr size_t kIopRpmPulseOffset = offsetof(IOP_FRAME, rpmPulse);
constexpr size_t kIopFuelPulseOffset = offsetof(IOP_FRAME, fuelPulse);
constexpr int kIopSelectedSlots = 7;

// The channel each slot of an analog group feeds, in the order ButIO reads them.
struct IopAnalogGroup {
    size_t offset;
    int channels[8];
};
constexpr IopAnalogGroup kIopAnalogGroups[4] = {
    {kIopGroup1Offset, {44, 19, 20, 15, 47, 21, 22, 14}},
    {kIopGroup2Offset, {18, 17, 16, 11, 12, 23, 25, 24}},
    {kIopGroup3Offset, {26, 27, 28, 29, 30, 31, 32, 33}},
    {kIopGroup4Offset, {34, 35, 36, 37, 38, 39, 45, 45}},
};
// Converter input 0..7 of a selected-input slot feeds these channels (inputs 6
// and 7 are crossed: input 6 is BACKVOLTS, input 7 is OAT).
constexpr int kIopSelectedChannels[8] = {0, 1, 2, 3, 4, 5, 7, 6};
constexpr int kIopAltitude18OverRange = 0x7FFF;

// ----------------------------------------------------------------- little endian

inline uint32_t IopGetLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline void IopPutLe32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// ----------------------------------------------------------------------- packets

constexpr uint8_t kIopVersionByte = 0x56;  // 'V'

inline uint8_t IopCheckByte(uint8_t b0, uint8_t b1, uint8_t b2) {
    unsigned s = static_cast<unsigned>(b0) + b1 + b2;
    return static_cast<uint8_t>(~(s + (s >> 8)) & 0xFF);
}
inline bool IopIsEmptyPacket(const IOP_PACKET& p) {
    return p.b[0] == 0 && p.b[1] == 0 && p.b[2] == 0 && p.b[3] == 0;
}

// Key bits (bit k = key k) and detent counts of one accepted key packet, as the
// panel model maps them.
struct IopKeyFields {
    int keyBits;
    int up[2];    // by knob: 0 = G_knobRight, 1 = G_knobLeft
    int down[2];
};

inline IopKeyFields IopDecodeKeyPacket(const IOP_PACKET& p, bool twoKnobs) {
    const uint8_t b0 = p.b[0], b1 = p.b[1], b2 = p.b[2];
    IopKeyFields f{};
    f.keyBits = (b0 & 0x1F) << 1;  // softkeys 1..5
    const int enc1Up = (b1 >> 2) & 7;
    const int enc1Down = ((b1 & 3) << 1) | (b0 >> 7);
    const int enc2Up = (b2 >> 4) & 7;
    const int enc2Down = (b2 >> 1) & 7;
    if (twoKnobs) {
        if (b0 & 0x40) f.keyBits |= 1 << 6;
        if (b0 & 0x20) f.keyBits |= 1 << 7;
        f.keyBits |= ((b1 >> 5) & 7) << 8;  // keys 8, 9, 10
        if (b2 & 1) f.keyBits |= 1 << 11;
        f.up[0] = enc2Up;
        f.down[0] = enc2Down;
        f.up[1] = enc1Up;
        f.down[1] = enc1Down;
    } else {
        if (b0 & 0x20) f.keyBits |= 1 << 6;
        f.up[0] = enc1Up;
        f.down[0] = enc1Down;
    }
    return f;
}

// The inverse, for the simulator and tests: counts are limited to 0..7.
inline IOP_PACKET IopEncodeKeyPacket(int keyBits, int up0, int down0, int up1, int down1,
                                     bool twoKnobs) {
    auto clamp7 = [](int v) { return v < 0 ? 0 : (v > 7 ? 7 : v); };
    uint8_t b0 = static_cast<uint8_t>((keyBits >> 1) & 0x1F);
    uint8_t b1 = 0, b2 = 0;
    int enc1Up, enc1Down, enc2Up = 0, enc2Down = 0;
    if (twoKnobs) {
        if (keyBits & (1 << 6)) b0 |= 0x40;
        if (keyBits & (1 << 7)) b0 |= 0x20;
        b1 |= static_cast<uint8_t>(((keyBits >> 8) & 7) << 5);
        if (keyBits & (1 << 11)) b2 |= 1;
        enc2Up = clamp7(up0);
        enc2Down = clamp7(down0);
        enc1Up = clamp7(up1);
        enc1Down = clamp7(down1);
    } else {
        if (keyBits & (1 << 6)) b0 |= 0x20;
        enc1Up = clamp7(up0);
        enc1Down = clamp7(down0);
    }
    b1 |= static_cast<uint8_t>(enc1Up << 2 | (enc1Down >> 1));
    b0 |= static_cast<uint8_t>((enc1Down & 1) << 7);
    b2 |= static_cast<uint8_t>(enc2Up << 4 | enc2Down << 1);
    return IOP_PACKET{{b0, b1, b2, IopCheckByte(b0, b1, b2)}};
}

inline IOP_PACKET IopVersionPacket(char major, char minor) {
    return IOP_PACKET{{kIopVersionByte, static_cast<uint8_t>(major), 0, static_cast<uint8_t>(minor)}};
}

// -------------------------------------------------------------- analog readings

// Groups 1-4: a 12-bit reading left-justified in bytes 0 and 1.
inline int IopGetAnalogSlot(const uint8_t* slot) { return slot[0] * 16 + (slot[1] >> 4); }
inline void IopPutAnalogSlot(uint8_t* slot, int value) {
    value &= 0xFFF;
    slot[0] = static_cast<uint8_t>(value >> 4);
    slot[1] = static_cast<uint8_t>((value & 15) << 4);
}
// Selected inputs: byte 0 bits 0-2 the converter input, a 15-bit reading.
inline int IopGetSelectedInput(const uint8_t* slot) { return slot[0] & 7; }
inline int IopGetSelectedReading(const uint8_t* slot) { return (slot[1] & 0x7F) * 256 + slot[2]; }
inline void IopPutSelectedSlot(uint8_t* slot, int input, int value) {
    value &= 0x7FFF;
    slot[0] = static_cast<uint8_t>(input & 7);
    slot[1] = static_cast<uint8_t>(value >> 8);
    slot[2] = static_cast<uint8_t>(value & 0xFF);
}
// The 18-bit input; (b0 & 0x30) == 0x30 means over-range.
inline int IopGetAltitude18(const uint8_t* p) {
    if ((p[0] & 0x30) == 0x30) return kIopAltitude18OverRange;
    return static_cast<int>((p[0] * 8192u + p[1] * 32u + (p[2] >> 3)) & 0x3FFFF);
}
// Values of 0x30000 and above (bits 16 and 17 both set) read as over-range.
inline void IopPutAltitude18(uint8_t* p, int value, bool overRange = false) {
    if (overRange) {
        p[0] = 0x30;
        p[1] = p[2] = 0;
        return;
    }
    unsigned v = static_cast<unsigned>(value) & 0x3FFFF;
    p[0] = static_cast<uint8_t>(v >> 13);
    p[1] = static_cast<uint8_t>((v >> 5) & 0xFF);
    p[2] = static_cast<uint8_t>((v & 31) << 3);
}

inline PULSE_RECORD IopGetPulseRecord(const uint8_t* p) {
    return PULSE_RECORD{IopGetLe32(p),      IopGetLe32(p + 4),  IopGetLe32(p + 8),
                        IopGetLe32(p + 12), IopGetLe32(p + 16), IopGetLe32(p + 20)};
}
inline void IopPutPulseRecord(uint8_t* p, const PULSE_RECORD& r) {
    IopPutLe32(p, r.pulseCount);
    IopPutLe32(p + 4, r.nowStamp);
    IopPutLe32(p + 8, r.firstStamp);
    IopPutLe32(p + 12, r.lastStamp);
    IopPutLe32(p + 16, r.intervals);
    IopPutLe32(p + 20, r.timeBase);
}

// ---------------------------------------------------------------- frame builder

// Writes a sub-block's packets (at most 8) and their count.
inline void IopPutPackets(uint8_t* frame, int block, const IOP_PACKET* packets, int count) {
    uint8_t* b = frame + kIopBlockOffsets[block];
    if (count > kIopPacketsPerBlock) count = kIopPacketsPerBlock;
    if (count < 0) count = 0;
    IopPutLe32(b, static_cast<uint32_t>(count));
    for (int i = 0; i < count; ++i) memcpy(b + 4 + 8 * i, packets[i].b, 4);
}

// Puts a raw reading where the frame carries the given channel: every analog
// group slot that feeds it and, for channels 0..7, the selected-input slot
// `selectedSlot` (0..6) when it is not -1; channel 0 also the 18-bit input.
// Returns the number of places written (0: the frame does not carry it).
inline int IopPutChannelReading(uint8_t* frame, int channel, int value, int selectedSlot = -1) {
    int placed = 0;
    for (const IopAnalogGroup& g : kIopAnalogGroups) {
        for (int j = 0; j < 8; ++j) {
            if (g.channels[j] != channel) continue;
            IopPutAnalogSlot(frame + g.offset + 8 * j, value);
            placed++;
        }
    }
    for (int input = 0; input < 8; ++input) {
        if (kIopSelectedChannels[input] != channel || selectedSlot < 0) continue;
        IopPutSelectedSlot(frame + kIopSelectedOffset + 8 * selectedSlot, input, value);
        placed++;
    }
    if (channel == 0) {
        IopPutAltitude18(frame + kIopAltitude18Offset, value);
        placed++;
    }
    return placed;
}
