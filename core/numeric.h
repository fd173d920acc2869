// Numeric helpers shared by the instruments, air data, AHRS, engine, map and
// weather code: filters kept in caller-owned records, angle
// folding and rotation on fixed-point tables, and small integer helpers.
#pragma once
#include <cstddef>
#include <cstdint>

// Sine and cosine times 2^18, indexed by tenths of a degree (0..3599).
extern const int32_t* const G_sinTable;
extern const int32_t* const G_cosTable;

constexpr int kFilterSamples = 500;

// Window of the last n (value, time) samples, for rates.
struct SAMPLE_RING {
    int32_t n;
    int32_t write;
    int32_t time[kFilterSamples];
    int32_t value[kFilterSamples];
};

struct LOW_PASS {
    int32_t valid;
    int32_t spare;
    int64_t accumulator;
    int32_t gainShift;   // G
    int32_t scaleShift;  // S
    int32_t output;
};

struct SIGNED_LOW_PASS {
    int32_t valid;
    int32_t spare;
    LOW_PASS positive;
    LOW_PASS negative;
    int32_t output;
};

struct FIR_FILTER {
    int32_t valid;
    double tap[8];
    double history[8];
    double period;
    int32_t n;
    double output;
};

struct MEAN_FILTER {
    int32_t mean;
    int32_t sum;
    int32_t samples[kFilterSamples];
    int32_t write;
    int32_t oldest;
    int32_t n;
};

void SampleRingInit(SAMPLE_RING* ring, int32_t n, int32_t value, uint32_t time);
void SampleRingAdd(SAMPLE_RING* ring, int32_t value, uint32_t time);
double SampleRingRate(const SAMPLE_RING* ring);

void LowPassInit(LOW_PASS* lp, int32_t scaleShift, int32_t gainShift, int32_t start);
int32_t LowPassUpdate(LOW_PASS* lp, int32_t x);
void SignedLowPassInit(SIGNED_LOW_PASS* slp, int32_t scaleShift, int32_t gainShift, int32_t start);
int32_t SignedLowPassUpdate(SIGNED_LOW_PASS* slp, int32_t x);

int FirFilterInit(FIR_FILTER* fir, int32_t count, int32_t period, double start);
double FirFilterUpdate(FIR_FILTER* fir, double x);

// The window is clamped to 0..kFilterSamples-1 (the ring keeps one slot between
// the newest and the oldest sample).
void MeanFilterInit(MEAN_FILTER* mf, int32_t value, int32_t n);
int32_t MeanFilterAdd(MEAN_FILTER* mf, int32_t x);

int AngleWithin90(int32_t a, int32_t b);
int32_t AngleDiff90(int32_t a, int32_t b);
float AngleDiff90Deg(float a, float b);
int32_t CosComponent(int32_t a, int32_t b, int32_t v);
int32_t RotateXY(int32_t xy, int32_t angle);

int32_t WrapIndex(int32_t a, int32_t n, int32_t step);
int32_t RoundToStep(float x, int32_t step);
int32_t Clamp(int32_t value, int32_t hi, int32_t lo);
// The nearest integer, halves away from zero (RoundSafe), or the integer part
// (TruncSafe). Not a number gives 0, and the result is limited to +-10^9 so
// that a sum or difference of two such values fits in 32 bits.
int32_t RoundSafe(double v);
int32_t TruncSafe(double v);
float CalcSlope(float x1, float y1, float x2, float y2);
float CalcIntercept(float x, float y, float slope);
// Position of c among the first n characters (stopping at the terminator), or -1.
int FindChar(const char* text, char c, int n);
uint8_t TestFlag(uint8_t byte, uint8_t mask);
uint8_t SetFlag(uint8_t byte, uint8_t mask);
uint8_t ClearFlag(uint8_t byte, uint8_t mask);
uint8_t ToggleFlag(uint8_t byte, uint8_t mask);
// Stable ascending sort by a signed key of 1, 2 or 4 bytes; returns count.
int SortRecords(void* records, size_t keyOffset, size_t keySize, size_t recordSize, int count);
uint8_t GetGpioValue(int pin);
int FrameMarkHook(int phase);
