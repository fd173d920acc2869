/*
 * Turns engineering values into one FADEC controller frame held in a caller's buffer. Build clears
 * the buffer, places the sync bytes and scaled readings through PutWord, adds the variant's status
 * and fault bytes, and has SetCheck seal the result. Nothing is kept between calls, but the buffer
 * must hold kFrameSize bytes.
 */
#include "tools/fadec_sim/fadec_frame.h"

#include <cmath>
#include <cstring>

namespace fadecframe {
namespace {

// x scaled to a word: rounded, held to the unsigned (or signed) 16-bit range.
uint16_t Scaled(double x, double scale) {
    double v = std::round(x * scale);
    // Written as a negated test so that NaN also becomes 0; converting NaN to an integer would be
    // undefined.
    if (!(v >= 0)) v = 0;
    if (v > 65535) v = 65535;
    return static_cast<uint16_t>(v);
}
uint16_t SignedScaled(double x, double scale) {
    double v = std::round(x * scale);
    if (std::isnan(v)) v = 0;
    if (v < -32768) v = -32768;
    if (v > 32767) v = 32767;
    // The int16_t step gives two's complement: -4 degrees at scale 64 is -256, sent as 0xFF00.
    return static_cast<uint16_t>(static_cast<int16_t>(v));
}

}  // namespace

void PutWord(uint8_t* frame, size_t at, uint16_t word) {
    frame[at] = static_cast<uint8_t>(word >> 8);
    frame[at + 1] = static_cast<uint8_t>(word & 0xFF);
}

uint16_t GetWord(const uint8_t* frame, size_t at) { return static_cast<uint16_t>((frame[at] << 8) | frame[at + 1]); }

uint16_t CheckWord(int kind, const uint8_t* frame) {
    uint16_t sum = 0;
    if (kind == kSbc100) {
        for (size_t i = 0; i < 88; i += 2) sum = static_cast<uint16_t>(sum + GetWord(frame, i));
        for (size_t i = 88; i < 96; ++i) sum = static_cast<uint16_t>(sum + frame[i]);
        return static_cast<uint16_t>(0x10000 - sum);
    }
    // Any kind other than kSbc100 lands here; 96 bytes of at most 255 reach 24480, so this sum
    // can't wrap.
    for (size_t i = 0; i < 96; ++i) sum = static_cast<uint16_t>(sum + frame[i]);
    return sum;
}

void SetCheck(int kind, uint8_t* frame) { PutWord(frame, 96, CheckWord(kind, frame)); }

void Build(int kind, const Values& v, uint8_t* frame) {
    // Fields the variant skips, such as fuel flow and TIT on the SBC-100, therefore go out as 0.
    std::memset(frame, 0, kFrameSize);
    const bool sbc100 = kind == kSbc100;
    static constexpr uint8_t kSync100[4] = {0xFE, 0xFE, 0xFE, 0xFE};
    static constexpr uint8_t kSync250[4] = {0xFC, 0xFD, 0xFE, 0xFF};
    std::memcpy(frame, sbc100 ? kSync100 : kSync250, 4);
    PutWord(frame, 4, Scaled(v.hp, sbc100 ? 256.0 : 512.0));
    if (!sbc100) PutWord(frame, 6, Scaled(v.fuelFlow, 512.0));
    PutWord(frame, 8, Scaled(v.rpm, 16.0));
    // 24.5 inches becomes 6161 on the SBC-100, 6272 on the SBC-250.
    PutWord(frame, 10, Scaled(v.manifold, sbc100 ? 1.0 / 0.003976601641625166 : 256.0));
    PutWord(frame, 12, Scaled(v.fuelPress, 512.0));
    PutWord(frame, 14, SignedScaled(v.carbTemp, 64.0));
    for (int c = 0; c < 6; ++c) {
        PutWord(frame, 16 + 2 * static_cast<size_t>(c), Scaled(v.cht[c], 64.0));
        PutWord(frame, 32 + 2 * static_cast<size_t>(c), Scaled(v.egt[c], 16.0));
    }
    if (!sbc100) PutWord(frame, 46, Scaled(v.tit, 16.0));
    PutWord(frame, 48, Scaled(v.oilPress, 512.0));
    PutWord(frame, 50, SignedScaled(v.oilTemp, 64.0));
    if (sbc100) {
        frame[88] = v.engMode;
        frame[89] = v.mixCalMode;
        std::memcpy(frame + 90, v.faultBytes, 6);
    } else {
        frame[83] = v.hsa;
        frame[84] = v.engMode;
        frame[85] = v.mixCalMode;
        PutWord(frame, 86, v.ctrlStatus);
        for (int i = 0; i < 4; ++i) PutWord(frame, 88 + 2 * static_cast<size_t>(i), v.faultWords[i]);
    }
    // Must stay last: the sum covers bytes 0..95, so any later write there would invalidate it.
    SetCheck(kind, frame);
}

}  // namespace fadecframe
