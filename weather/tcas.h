// ARINC 429 TCAS traffic: one word per line as 8 upper-case hex characters and
// CR LF. Intruder words (labels 032 range, 232 relative altitude, 132 bearing)
// are kept per slot; the end-of-cycle word (367) rebuilds the intruder list,
// the own-aircraft words (301, 013) rebuild the block G_trafficTcas.
#pragma once
#include <cstdint>

constexpr int kTcasSlots = 32;
constexpr uint32_t kTcasWordAge = 163840;    // 5 s
constexpr uint32_t kTcasBlockAge = 327680;   // 10 s

struct TCAS_INTRUDER {
    int32_t valid;
    uint32_t time;
    int32_t number;
    int32_t trend;
    int32_t threat;
    int32_t rangeCnm;  // hundredths of a NM
    int32_t relAltFt;
    int32_t bearing;   // tenths, relative to the heading
};
struct TCAS_STATE {
    uint32_t words[3][kTcasSlots];   // 032, 232, 132
    uint32_t ticks[3][kTcasSlots];
    uint32_t ownWords[3];            // 301, 013, 377
    int32_t count;
    TCAS_INTRUDER intruders[kTcasSlots];
    int32_t rawFlag;
    uint32_t rawTick;
    int32_t dataFlag;
    uint32_t dataTick;
    uint32_t badLines;
    int32_t synced[9];  // per port: the first line end seen
};
extern TCAS_STATE G_tcas;

void TCAS_FindFrame(int32_t port);
void TCAS_Parse(uint8_t* msg, int32_t length, int32_t port);
void TCAS_DecodeIntruders(int32_t mode);
int TCAS_BuildBlock();
void TCAS_AgeTargets();
// The 32-bit value of a line rearranged into ARINC 429 bit order (bit 0 = ARINC
// bit 1, the label in the low byte).
uint32_t TCAS_WordFromHex(uint32_t h);
// The reverse, for the generators and tests.
uint32_t TCAS_HexFromWord(uint32_t w);
// Label helpers: the bits of a byte reversed; a label written in decimal digits
// of its octal form (130 for octal 130) as the label byte.
uint8_t TCAS_ReverseByte(uint8_t b);
uint8_t TCAS_LabelByte(int32_t octalDigits);
// Fields of a word: signed n bits below the sign (bit 28), unsigned top n bits
// of the data field, each scaled to the full scale and rounded half away from 0.
int32_t TCAS_SignedField(uint32_t w, int n, double fullScale);
int32_t TCAS_UnsignedField(uint32_t w, int n, double fullScale);
void ResetTcasState();
