// Calibration curves: the linear pieces between the points of an instrument's
// curve, the choice of the piece for a value, and the piece search of the
// tables that use the same pieces (tanks, horsepower).
#include <cmath>
#include <cstdint>

#include "core/syslog.h"
#include "records/engine_values.h"

namespace {
bool ValidInst(int32_t inst) { return inst >= 0 && inst < INST_COUNT; }

// Between a and b, ends included, in either direction.
bool Between(int32_t v, int32_t a, int32_t b) { return (a <= v && v <= b) || (b <= v && v <= a); }

// One zero-slope line per instrument until its curve is rebuilt: the selector
// runs 20 times a second and would otherwise fill the log.
bool g_zeroSlopeLogged[INST_COUNT];
}  // namespace

void BuildCalCurve(int32_t inst) {
    if (!ValidInst(inst)) return;
    INST_CAL& c = G_instCal[inst];
    g_zeroSlopeLogged[inst] = false;
    if (c.NUM_CAL_PTS > kCalMaxPoints) c.NUM_CAL_PTS = kCalMaxPoints;
    if (c.NUM_CAL_PTS < 0) c.NUM_CAL_PTS = 0;
    const int k = c.NUM_CAL_PTS;
    if (k <= 1) {
        c.segments[0] = {1.0f, 0.0f, G_instLimits[inst].MIN};
        c.segments[1] = {1.0f, 0.0f, G_instLimits[inst].MAX};
        c.NUM_CAL_PTS = 2;
        return;
    }
    for (int i = 0; i + 1 < k; ++i) {
        const auto& p0 = c.points[i];
        const auto& p1 = c.points[i + 1];
        CAL_SEGMENT& s = c.segments[i];
        s.start = p0.AD_VALUE;
        // 64-bit differences: points from a file may lie anywhere in the int32 range.
        const int64_t dRaw = int64_t{p1.AD_VALUE} - p0.AD_VALUE;
        const int64_t dDisplay = int64_t{p1.DISPLAY_VALUE} - p0.DISPLAY_VALUE;
        s.slope = dRaw == 0 ? 1.0f : static_cast<float>(dDisplay) / static_cast<float>(dRaw);
        s.offset = static_cast<float>(p0.DISPLAY_VALUE) - static_cast<float>(p0.AD_VALUE) * s.slope;
    }
    c.segments[k - 1] = c.segments[k - 2];
}

void SelectCalSegment(int32_t inst, int32_t v, int32_t mode) {
    if (!ValidInst(inst)) return;
    const INST_CAL& c = G_instCal[inst];
    INST_GAUGE& g = G_instGauge[inst];
    int k = c.NUM_CAL_PTS;
    if (k > kCalMaxPoints) k = kCalMaxPoints;
    if (k < 2) {
        // No curve: display = raw.
        g.slope = 1.0f;
        g.offset = 0.0f;
        return;
    }
    auto column = [&](int i) { return mode == 1 ? c.points[i].AD_VALUE : c.points[i].DISPLAY_VALUE; };
    const int32_t first = column(0);
    const int32_t last = column(k - 1);
    int seg;
    if (Between(v, first, last)) {
        if (k - 2 <= 0) {
            seg = 0;
        } else {
            seg = k - 2;
            bool found = false;
            for (int i = 0; i <= k - 3; ++i) {
                if (Between(v, column(i), column(i + 1))) {
                    seg = i;  // the last match wins
                    found = true;
                }
            }
            if (!found) seg = k - 2;
        }
    } else if (first < last) {
        seg = v < first ? 0 : k - 1;
    } else {
        seg = v > first ? 0 : k - 1;
    }
    g.slope = c.segments[seg].slope;
    g.offset = c.segments[seg].offset;
    // The slope x 100000 truncated to an integer is 0 (or no number at all):
    // callers divide by it.
    const double scaled = static_cast<double>(g.slope) * 100000.0;
    if (!(std::fabs(scaled) >= 1.0)) {
        g.slope = 1.0f;
        if (!g_zeroSlopeLogged[inst]) {
            g_zeroSlopeLogged[inst] = true;
            SysLog("InstNum:%d ZERO Slope Corrected\n", static_cast<int>(inst));
        }
    }
}

int32_t FindCalSegment(const CAL_SEGMENT* table, int32_t count, int32_t v) {
    if (table == nullptr || count < 2) return -1;
    const int32_t first = table[0].start;
    const int32_t last = table[count - 1].start;
    if (first <= v && v <= last) {
        for (int32_t i = 0; i <= count - 3; ++i) {
            const int32_t a = table[i].start, b = table[i + 1].start;
            if ((a <= v && v < b) || (b < v && v <= a)) return i;
        }
        return count - 2 > 0 ? count - 2 : 0;
    }
    if (first < last) return v <= first ? 0 : count - 1;
    return v >= first ? 0 : count - 1;
}

void ResetCalSegmentLog() {
    for (bool& b : g_zeroSlopeLogged) b = false;
}
