/*
 * Filters, angle maths and byte helpers built mostly from integer arithmetic. Each filter works on
 * a record its Init function must fill before the first update, since the updates trust the
 * indices, shifts and counts stored there. The integer angle functions take tenths of a degree,
 * and CosComponent and RotateXY scale by 2^18 table entries, then shift right by 18. CosComponent
 * first folds its angle through AngleDiff90, while SortRecords relies on two private helpers that
 * treat records as plain bytes.
 */
#include "core/numeric.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/gpio.h"
#include "core/nvram.h"

namespace {
struct TrigTables {
    int32_t sin[3600];
    int32_t cos[3600];
    TrigTables() {
        for (int i = 0; i < 3600; ++i) {
            double r = i * M_PI / 1800.0;
            sin[i] = static_cast<int32_t>(std::sin(r) * 262144.0);
            cos[i] = static_cast<int32_t>(std::cos(r) * 262144.0);
        }
    }
};
// Filled by a constructor at start-up, so static initialisers in other source files must not count
// on the tables being ready.
const TrigTables kTrig;

}  // namespace

const int32_t* const G_sinTable = kTrig.sin;
const int32_t* const G_cosTable = kTrig.cos;

void SampleRingInit(SAMPLE_RING* ring, int32_t n, int32_t value, uint32_t time) {
    memset(ring, 0, sizeof *ring);
    ring->n = n < 1 ? 1 : (n > kFilterSamples ? kFilterSamples : n);
    // With n equal to kFilterSamples the write index wraps to 0 instead of pointing past the
    // arrays.
    ring->write = ring->n % kFilterSamples;
    // Filling every slot makes the rate 0 until a differing value is added.
    for (int i = 0; i < kFilterSamples; ++i) {
        ring->time[i] = static_cast<int32_t>(time);
        ring->value[i] = value;
    }
}

void SampleRingAdd(SAMPLE_RING* ring, int32_t value, uint32_t time) {
    ring->value[ring->write] = value;
    ring->time[ring->write] = static_cast<int32_t>(time);
    ring->write = ring->write >= kFilterSamples - 1 ? 0 : ring->write + 1;
}

double SampleRingRate(const SAMPLE_RING* ring) {
    int newest = (ring->write + kFilterSamples - 1) % kFilterSamples;
    // The old sample lies n intervals behind the newest: write 2 and n 4 compare slots 1 and 497.
    // The second modulo handles a negative remainder.
    int old = ((ring->write + kFilterSamples - 1 - ring->n) % kFilterSamples + kFilterSamples) % kFilterSamples;
    // Unsigned subtraction keeps the interval right when the time counter wraps past 2^32.
    uint32_t dt = static_cast<uint32_t>(ring->time[newest]) - static_cast<uint32_t>(ring->time[old]);
    if (dt == 0) dt = 1;
    return static_cast<double>(ring->value[newest] - ring->value[old]) / static_cast<double>(dt);
}

void LowPassInit(LOW_PASS* lp, int32_t scaleShift, int32_t gainShift, int32_t start) {
    lp->valid = 1;
    lp->spare = 0;
    lp->scaleShift = scaleShift;
    lp->gainShift = gainShift;
    lp->accumulator = static_cast<int64_t>(start) * (int64_t{1} << scaleShift);
    lp->output = start;
}

// Each call closes 1/2^gainShift of the gap to x. The accumulator holds scaleShift fraction bits,
// so small steps are not lost. With scaleShift 8, gainShift 2, start 0 and x 100, the accumulator
// goes to 6400 and 11200, giving 25, then 43.
int32_t LowPassUpdate(LOW_PASS* lp, int32_t x) {
    int64_t target = static_cast<int64_t>(x) * (int64_t{1} << lp->scaleShift);
    lp->accumulator += (target - lp->accumulator) >> lp->gainShift;
    lp->output = static_cast<int32_t>(lp->accumulator >> lp->scaleShift);
    return lp->output;
}

void SignedLowPassInit(SIGNED_LOW_PASS* slp, int32_t scaleShift, int32_t gainShift, int32_t start) {
    int32_t mag = start < 0 ? -start : start;
    slp->valid = 1;
    slp->spare = 0;
    LowPassInit(&slp->positive, scaleShift, gainShift, mag);
    LowPassInit(&slp->negative, scaleShift, gainShift, -mag);
    slp->positive.output = 0;
    slp->negative.output = 0;
    slp->output = 0;
}

// Both halves follow the magnitude of every input, one as plus and one as minus, so when x changes
// sign the output switches sides at once instead of creeping through zero.
int32_t SignedLowPassUpdate(SIGNED_LOW_PASS* slp, int32_t x) {
    int32_t mag = x < 0 ? -x : x;
    int32_t pos = LowPassUpdate(&slp->positive, mag);
    int32_t neg = LowPassUpdate(&slp->negative, -mag);
    slp->output = x >= 0 ? pos : neg;
    return slp->output;
}

int FirFilterInit(FIR_FILTER* fir, int32_t count, int32_t period, double start) {
    memset(fir, 0, sizeof *fir);
    fir->n = count < 1 ? 1 : (count > 8 ? 8 : count);
    for (int k = 0; k < fir->n; ++k) {
        // The taps add up to 32768, which FirFilterUpdate divides out again, making this a plain
        // average of n inputs.
        fir->tap[k] = 32768.0 / fir->n;
        fir->history[k] = start;
    }
    fir->period = period;
    fir->valid = 1;
    return 1;
}

double FirFilterUpdate(FIR_FILTER* fir, double x) {
    const double p = fir->period;
    double sum = fir->tap[0] * x;
    // Runs from the oldest slot down, so each value is copied before it is overwritten.
    for (int k = fir->n - 1; k >= 1; --k) {
        fir->history[k] = fir->history[k - 1];
        double h = fir->history[k];
        // Moves the old value to within half a period of x, for the sum only. With period 3600, x
        // 10 and 3590 before it, 3590 counts as -10 and two taps average 0. The output is not
        // wrapped: 3590 after 10 gives 3600.
        if (p != 0.0) {
            if (h - x > p / 2) h -= p;
            else if (h - x < -p / 2) h += p;
        }
        sum += fir->tap[k] * h;
    }
    fir->history[0] = x;
    fir->output = sum / 32768.0;
    return fir->output;
}

void MeanFilterInit(MEAN_FILTER* mf, int32_t value, int32_t n) {
    memset(mf, 0, sizeof *mf);
    if (n < 0) n = 0;
    if (n > kFilterSamples - 1) n = kFilterSamples - 1;
    mf->mean = value;
    mf->n = n;
    for (int i = 0; i < n; ++i) mf->samples[i] = value;
    mf->write = n;
    mf->sum = n * value;
    mf->oldest = 0;
}

int32_t MeanFilterAdd(MEAN_FILTER* mf, int32_t x) {
    mf->samples[mf->write] = x;
    mf->write = mf->write >= kFilterSamples - 1 ? 0 : mf->write + 1;
    // The new sample is stored before the oldest is subtracted. With n 0 both are the same slot,
    // so the sum stays 0. With n 4 and all samples 10, adding 20 gives 50 and a mean of 13.
    mf->sum = mf->sum + x - mf->samples[mf->oldest];
    mf->oldest = mf->oldest >= kFilterSamples - 1 ? 0 : mf->oldest + 1;
    mf->mean = mf->n == 0 ? x : static_cast<int32_t>(std::lround(static_cast<float>(mf->sum) / mf->n));
    return mf->mean;
}

int AngleWithin90(int32_t a, int32_t b) {
    int32_t d = std::abs(a - b);
    if (d > 1800) d = 3600 - d;
    return d < 901 ? 1 : 0;
}

// Folds the difference onto a line, so opposite directions count as 0. Both angles are expected in
// 0..3599. The sign is that of the sine of b - a: 100 and 3500 give -200, 2000 and 100 give +100.
// Exactly 900 apart is +900 either way round.
int32_t AngleDiff90(int32_t a, int32_t b) {
    int32_t d = std::abs(a - b);
    if (d > 1800) d = 3600 - d;
    bool sameSide = d <= 900;
    if (!sameSide) d = 1800 - d;
    int32_t c = a - (b % 3600);
    if ((c >= 1 && c <= 899) || (c >= 1801 && c <= 2699) || (c >= -1799 && c <= -901) ||
        (c >= -3599 && c <= -2701))
        d = -d;
    if (!sameSide) d = -d;
    return d;
}

float AngleDiff90Deg(float a, float b) {
    float d = std::fabs(a - b);
    if (d > 180.0f) d = 360.0f - d;
    bool sameSide = d <= 90.0f;
    if (!sameSide) d = 180.0f - d;
    float c = a - b;
    // One added turn is enough only for angles within 0..360.
    if (c < 0.0f) c += 360.0f;
    if ((c > 0 && c < 90) || (c > 180 && c < 270) || (c > -180 && c < -90) || (c > -360 && c < -270)) d = -d;
    if (!sameSide) d = -d;
    return d;
}

int32_t CosComponent(int32_t a, int32_t b, int32_t v) {
    if (v <= 50) return -1;
    int32_t d = std::abs(AngleDiff90(b, a)) % 900;
    return static_cast<int32_t>((static_cast<int64_t>(G_cosTable[d]) * v) >> 18);
}

// Takes x from the low 16 bits and y from the high 16, both signed. An angle of 900 turns (100, 0)
// into (0, -100).
int32_t RotateXY(int32_t xy, int32_t angle) {
    int64_t x = static_cast<int16_t>(static_cast<uint32_t>(xy) & 0xFFFF);
    int64_t y = static_cast<int16_t>(static_cast<uint32_t>(xy) >> 16);
    int32_t i = ((angle + 7200) % 3600 + 3600) % 3600;
    int64_t c = G_cosTable[i], s = G_sinTable[i];
    int64_t xr = (c * x + s * y) >> 18;
    int64_t yr = (c * y - s * x) >> 18;
    // Narrowing to 16 bits first keeps the sign bits of a negative x out of the y half.
    uint32_t packed = (static_cast<uint32_t>(static_cast<uint16_t>(xr))) |
                      (static_cast<uint32_t>(static_cast<uint16_t>(yr)) << 16);
    return static_cast<int32_t>(packed);
}

// One n is added below zero, so a step back must not exceed n: 0 with step -1 and n 5 gives 4.
int32_t WrapIndex(int32_t a, int32_t n, int32_t step) {
    if (n == 0) return 0;
    a += step;
    if (a < 0) a += n;
    return std::abs(a % n);
}

int32_t RoundToStep(float x, int32_t step) {
    if (step == 0) return static_cast<int32_t>(std::lround(x));
    return step * static_cast<int32_t>(std::lround(x / static_cast<float>(step)));
}

int32_t Clamp(int32_t value, int32_t hi, int32_t lo) {
    if (value > hi) return hi;
    if (value > lo) return value;
    return lo;
}

int32_t RoundSafe(double v) {
    // NaN fails both limit comparisons below, so it has to be caught first.
    if (std::isnan(v)) return 0;
    if (v > 1e9) return 1000000000;
    if (v < -1e9) return -1000000000;
    return static_cast<int32_t>(std::lround(v));
}

int32_t TruncSafe(double v) {
    if (std::isnan(v)) return 0;
    if (v > 1e9) return 1000000000;
    if (v < -1e9) return -1000000000;
    return static_cast<int32_t>(v);
}

// A vertical line gives slope 0, with which CalcIntercept returns y unchanged.
float CalcSlope(float x1, float y1, float x2, float y2) { return x2 == x1 ? 0.0f : (y2 - y1) / (x2 - x1); }

float CalcIntercept(float x, float y, float slope) { return y - slope * x; }

int FindChar(const char* text, char c, int n) {
    for (int i = 0; i < n && text[i] != '\0'; ++i)
        if (text[i] == c) return i;
    return -1;
}

// Returns the masked bits, not 0 or 1: 0x0C with mask 0x08 gives 8.
uint8_t TestFlag(uint8_t byte, uint8_t mask) { return byte & mask; }
uint8_t SetFlag(uint8_t byte, uint8_t mask) { return byte | mask; }
uint8_t ClearFlag(uint8_t byte, uint8_t mask) { return byte & static_cast<uint8_t>(~mask); }
uint8_t ToggleFlag(uint8_t byte, uint8_t mask) { return byte ^ mask; }

namespace {
// Expects a pointer to the key itself; memcpy allows it to be unaligned.
int32_t ReadKey(const uint8_t* rec, size_t keySize) {
    switch (keySize) {
        case 1: return static_cast<int8_t>(rec[0]);
        case 2: { int16_t v; memcpy(&v, rec, 2); return v; }
        case 4: { int32_t v; memcpy(&v, rec, 4); return v; }
        default: return 0;
    }
}

void SwapRecords(uint8_t* a, uint8_t* b, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        uint8_t t = a[i];
        a[i] = b[i];
        b[i] = t;
    }
}
}  // namespace

int SortRecords(void* records, size_t keyOffset, size_t keySize, size_t recordSize, int count) {
    auto* base = static_cast<uint8_t*>(records);
    // An unsupported key size leaves the records untouched, yet count is still returned.
    if (keySize != 1 && keySize != 2 && keySize != 4) return count;
    for (int i = 1; i < count; ++i) {
        // Move record i down past every larger key; equal keys keep their order.
        for (int j = i; j > 0; --j) {
            uint8_t* cur = base + static_cast<size_t>(j) * recordSize;
            uint8_t* prev = cur - recordSize;
            // Records before i are already sorted, so the first key that is not larger ends the
            // search.
            if (ReadKey(prev + keyOffset, keySize) <= ReadKey(cur + keyOffset, keySize)) break;
            SwapRecords(prev, cur, recordSize);
        }
    }
    return count;
}

// Folds the pin into 0..191: -5 reads entry 5 and 192 reads entry 0.
uint8_t GetGpioValue(int pin) { return G_gpioValues[std::abs(pin) % 192]; }


int FrameMarkHook(int phase) { return 0; }
