// Frames of a FADEC engine controller as it sends them: 98 bytes, the sync
// pattern of the variant (SBC-100, device kind 9: FE FE FE FE; SBC-250, kind
// 10: FC FD FE FF), big-endian scaled words, the status bytes and the check
// word of the variant's rule. Shared by tools/fadec_sim and the tests.
#pragma once
#include <cstddef>
#include <cstdint>

namespace fadecframe {

constexpr size_t kFrameSize = 98;
constexpr int kSbc100 = 9;
constexpr int kSbc250 = 10;

// What the controller reports, in engineering units.
struct Values {
    double rpm = 0;          // revolutions per minute
    double manifold = 0;     // inches of mercury
    double fuelPress = 0;    // absolute fuel pressure, psi
    double fuelFlow = 0;     // units per hour (SBC-250 only)
    double hp = 0;           // percent power
    double oilPress = 0;     // psi
    double oilTemp = 0;      // degrees
    double carbTemp = 0;     // degrees
    double egt[6] = {};      // degrees
    double cht[6] = {};      // degrees
    double tit = 0;          // degrees (SBC-250 only)
    uint8_t hsa = 0;         // SBC-250 HSA state
    uint8_t engMode = 0;     // engine (injection) mode
    uint8_t mixCalMode = 0;  // mixture calibration mode
    uint16_t ctrlStatus = 0;       // SBC-250 control status word
    uint16_t faultWords[4] = {};   // SBC-250 fault words 1..4
    uint8_t faultBytes[6] = {};    // SBC-100 fault bytes 1..6
};

// A big-endian word at frame byte at.
void PutWord(uint8_t* frame, size_t at, uint16_t word);
uint16_t GetWord(const uint8_t* frame, size_t at);
// The check word of the kind's rule over bytes 0..95: SBC-100 the word that
// makes the sum of the 44 words of bytes 0..87, the bytes 88..95 and itself
// 0 (modulo 65536); SBC-250 the sum of the bytes 0..95.
uint16_t CheckWord(int kind, const uint8_t* frame);
// Writes the check word into bytes 96..97.
void SetCheck(int kind, uint8_t* frame);
// A whole frame of the kind from the values, with its check word.
void Build(int kind, const Values& v, uint8_t* frame);

}  // namespace fadecframe
