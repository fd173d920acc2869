// GRL2 primitives: the shapes that pages build their faces from.
#include "grl2/grl2_prims.h"

#include <cmath>
#include <cstdint>

#include "core/syslog.h"
#include "grl2/drawtext.h"
#include "grl2/palette.h"

namespace {

constexpr float kTwoPi = 6.2831855f;      // circles and map shapes
constexpr float kSweepWrap = 6.283185f;   // an arc whose end lies before its start
constexpr float kRoundRectTurn = 6.28318f;
constexpr double kPi = 3.14159265358979323846;

// Nearest integer, halves away from zero; NaN gives 0, huge values are held.
int64_t RoundAway(double x) {
    if (std::isnan(x)) return 0;
    // The cap comes before the cast because converting a double outside the int64_t range is
    // undefined. An infinite quotient stops here too.
    if (x > 1e9) return 1000000000;
    if (x < -1e9) return -1000000000;
    return static_cast<int64_t>(x >= 0.0 ? x + 0.5 : x - 0.5);
}
// Drops the fraction, so 12.75 gives 12 where RoundAway gives 13; NaN and huge values are treated
// the same way in both.
int64_t Trunc(double x) {
    if (std::isnan(x)) return 0;
    if (x > 1e9) return 1000000000;
    if (x < -1e9) return -1000000000;
    return static_cast<int64_t>(x);
}

// Segment counts are compared with their limits as unsigned numbers: a
// negative count takes the upper limit.
uint32_t Limit(int64_t s, uint32_t lo, uint32_t hi) {
    // The upper test comes first and takes negatives with it: with limits 10 and 50, -3 gives 50
    // and 4 gives 10.
    if (s < 0 || s > static_cast<int64_t>(hi)) return hi;
    if (s < static_cast<int64_t>(lo)) return lo;
    return static_cast<uint32_t>(s);
}

// pi / r (or 2 pi / r) worked out in double precision and taken as a float.
float PerSegment(double numerator, float r) { return static_cast<float>(numerator / static_cast<double>(r)); }

// An end before the start gets one turn added: start 5, end 1 gives about 2.283. Equal angles give
// 0, not a full circle, and an end more than a turn below the start still gives a negative sweep.
float Sweep(float start, float end) { return start <= end ? end - start : end - start + kSweepWrap; }

// Keeps the high flag bits except 0x200 and drops the primitive byte, which goes to
// GRL2_AddCommand separately: 0x0106 becomes 0x0100 plus GRL2_VERTS.
uint16_t ModeFlags(uint16_t mode) { return static_cast<uint16_t>((mode & 0xFD00) | GRL2_VERTS); }

// Writes vertices behind the command just opened.
struct VertexWriter {
    GRL2_DRAW_LIST* list;
    // Offset from numverts of the next free vertex. Nothing else may append to the list between
    // opening the command and Commit, or the offset would point at the wrong place.
    uint32_t written = 0;

    // Copies the list's current colour into the vertex, so the colour must be set before the shape
    // is appended.
    void Put(float x, float y) {
        const float* c = list->color;
        Put(x, y, c[0], c[1], c[2], c[3]);
    }
    void Put(float x, float y, float r, float g, float b, float a) {
        list->vertaddr[list->numverts + written] = GRL2_VERTEX{GRL2_NdcX(x), GRL2_NdcY(y), r, g, b, a};
        ++written;
    }
    void Commit() { GRL2_CommitVertices(list, written); }
};

// Index of the newest command, so it has to be taken before another command is appended.
int LastHandle(const GRL2_DRAW_LIST* list) { return static_cast<int>(list->numcmds) - 1; }

// The point at angle a on a circle: a = 0 straight below the centre.
inline float OnCircleX(float cx, float r, float a) { return cx + r * std::sin(a); }
// Screen y grows downwards, so adding the cosine puts angle 0 below the centre; a quarter turn
// then lands at cx + r, on the right.
inline float OnCircleY(float cy, float r, float a) { return cy + r * std::cos(a); }

float g_dialPoints[kGrl2DialPoints][2];
char g_dialLabels[kGrl2DialPoints][kGrl2DialLabelSize];
constexpr int kMaxDashes = 512;
// Shared by GRL2_Ticks and GRL2_DrawDashLine. Each fills it and hands it to GRL2_AddPoints, which
// writes the points out as vertices before returning, so the next call may overwrite it. The size
// is 512 dashes of two points of two floats, 2048 floats.
float g_pointScratch[2 * 2 * kMaxDashes];  // ticks (360 points) and dashes (1024 points)

}  // namespace

int GRL2_AddPoints(GRL2_DRAW_LIST* list, const float* points, int stride, int n, float dx, float dy,
                   uint16_t mode) {
    // Refused input returns before a command is opened, so the list stays unchanged.
    if (list == nullptr || points == nullptr || n < 2 || stride < 2) return 0;
    const int prim = mode & 0xFF;
    uint32_t announced;
    if (prim == GRL2_LINE_LOOP)
        announced = 2u * static_cast<uint32_t>(n) + 1u;
    else if (prim == GRL2_LINE_STRIP)
        announced = 2u * static_cast<uint32_t>(n - 1);
    else
        announced = static_cast<uint32_t>(n);
    if (!GRL2_AddCommand(list, prim, ModeFlags(mode), announced, "GRL2_AddPoints")) return 0;
    VertexWriter w{list};
    auto put = [&](int k) {
        const float* p = points + static_cast<size_t>(k) * static_cast<size_t>(stride);
        // A stride of 2 to 5 uses x and y, skips the remaining floats and takes the list's colour.
        if (stride >= 6)
            w.Put(p[0] + dx, p[1] + dy, p[2], p[3], p[4], p[5]);
        else
            w.Put(p[0] + dx, p[1] + dy);
    };
    // Each inner point is written twice, as the end of one segment and the start of the next. Four
    // points give 0-1, 1-2, 2-3, six vertices; a loop adds 3-0 and makes eight.
    if (prim == GRL2_LINE_LOOP || prim == GRL2_LINE_STRIP) {
        for (int k = 0; k + 1 < n; ++k) {
            put(k);
            put(k + 1);
        }
        if (prim == GRL2_LINE_LOOP) {
            put(n - 1);
            put(0);
        }
    } else {
        for (int k = 0; k < n; ++k) put(k);
    }
    w.Commit();
    return LastHandle(list);
}

int GRL2_Rect(GRL2_DRAW_LIST* list, float x0, float y0, float x1, float y1, uint16_t mode) {
    if (list == nullptr) return 0;
    // The corners run round the perimeter, so the same four points serve as a fan and as a loop; a
    // zigzag order would cross over itself.
    const float pts[8] = {x0, y0, x0, y1, x1, y1, x1, y0};
    return GRL2_AddPoints(list, pts, 2, 4, 0.0f, 0.0f, mode);
}

int GRL2_Circle(GRL2_DRAW_LIST* list, float cx, float cy, float r, uint16_t mode) {
    if (list == nullptr) return 0;
    // One segment per pi / r radians: r = 10 gives 20 segments, r = 30 would give 60 and is held
    // at 50. A radius of 0 makes the divisor infinite and s 0, which the test below keeps out of
    // the step division.
    const uint32_t s = Limit(RoundAway(kTwoPi / PerSegment(kPi, r)), 0, 50);
    const bool disc = (mode & 0xFF) == GRL2_TRIFAN;
    const uint32_t announced = disc ? 2 * s + 1 : 2 * s;
    if (!GRL2_AddCommand(list, disc ? GRL2_TRIFAN : GRL2_LINES, ModeFlags(mode), announced, "GRL2_Circle")) return 0;
    VertexWriter w{list};
    if (disc) w.Put(cx, cy);
    if (s > 0) {
        const float step = kTwoPi / static_cast<float>(s);
        for (uint32_t i = 0; i < s; ++i) {
            const float a0 = static_cast<float>(i) * step, a1 = static_cast<float>(i + 1) * step;
            w.Put(OnCircleX(cx, r, a0), OnCircleY(cy, r, a0));
            w.Put(OnCircleX(cx, r, a1), OnCircleY(cy, r, a1));
        }
    }
    w.Commit();
    return LastHandle(list);
}

int GRL2_ELLIPSELINE(GRL2_DRAW_LIST* list, float cx, float cy, float a, float b, float rotation) {
    if (list == nullptr) return 0;
    int64_t raw = RoundAway(kTwoPi / PerSegment(kPi, a > b ? a : b));
    // Vertices are consumed in pairs, each pair one dash and the space to the next pair a gap, so
    // the count must be even. A longer semi-axis of 10.5 gives 21, raised to 22 vertices or 11
    // dashes.
    if (raw > 0 && (raw & 1)) ++raw;
    const uint32_t s = Limit(raw, 0, 50);
    // Without GRL2_VERTS: recolouring by handle leaves the ellipse alone.
    if (!GRL2_AddCommand(list, GRL2_LINES, 0, s, "GRL2_ELLIPSELINE")) return 0;
    const double rad = static_cast<double>(rotation) * kPi / 180.0;
    const float cr = static_cast<float>(std::cos(rad)), sr = static_cast<float>(std::sin(rad));
    VertexWriter w{list};
    if (s > 0) {
        const float step = kTwoPi / static_cast<float>(s);
        for (uint32_t i = 0; i < s; ++i) {
            const float t = static_cast<float>(i) * step, ct = std::cos(t), st = std::sin(t);
            // The ellipse point (a cos t, b sin t) is rotated, then moved to the centre. With y
            // downwards a positive rotation turns clockwise on the screen.
            w.Put(cx + a * ct * cr - b * st * sr, cy + b * st * cr + a * ct * sr);
        }
    }
    w.Commit();
    return LastHandle(list);
}

int GRL2_RoundRect(GRL2_DRAW_LIST* list, float cx, float cy, float w, float r, uint16_t mode) {
    if (list == nullptr) return 0;
    // r = 20 gives 20 steps: vertices 0 to 10 climb the right cap from its bottom to its top, 11
    // to 20 come down the left one.
    int64_t n = RoundAway(r / 2.0f) + 10;
    if (n <= 0 || n > 1000) n = 10;  // a cap radius of nonsense draws the smallest stadium
    const uint32_t count = static_cast<uint32_t>(n);
    if (!GRL2_AddCommand(list, mode & 0xFF, ModeFlags(mode), count + 1, "GRL2_RoundRect")) return 0;
    const float step = kRoundRectTurn / static_cast<float>(count);
    const float right = cx + w / 2.0f, left = cx - w / 2.0f;
    VertexWriter vw{list};
    for (uint32_t i = 0; i <= count / 2; ++i) {
        const float a = static_cast<float>(i) * step;
        vw.Put(OnCircleX(right, r, a), OnCircleY(cy, r, a));
    }
    for (uint32_t i = count / 2 + 1; i <= count; ++i) {
        const float a = static_cast<float>(i) * step;
        vw.Put(OnCircleX(left, r, a), OnCircleY(cy, r, a));
    }
    // Repeats the starting point, which closes the straight bottom edge.
    vw.Put(right, cy + r);
    vw.Commit();
    return LastHandle(list);
}

int GRL2_CircleMap(GRL2_DRAW_LIST* list, float cx, float cy, float r, int dashed) {
    if (list == nullptr) return 0;
    const int64_t raw = RoundAway(kTwoPi / PerSegment(2.0 * kPi, r));
    // Small dashed circles are drawn solid, with no minimum segment count.
    const bool solidSmall = dashed && static_cast<double>(r) < 12.566370614359172;
    if (solidSmall) dashed = 0;
    const uint32_t s = Limit(raw, solidSmall ? 0 : 10, 75);
    if (!GRL2_AddCommand(list, GRL2_LINES, GRL2_VERTS, 2 * s, "GRL2_CircleMap")) return 0;
    VertexWriter w{list};
    // For a small dashed circle s may be 0. The step is then infinite, but the loop does not run
    // and the command stays without vertices.
    const float step = kTwoPi / static_cast<float>(s);
    for (uint32_t i = 0; i < s; ++i) {
        if (dashed && (i & 1)) continue;
        const float a0 = static_cast<float>(i) * step, a1 = static_cast<float>(i + 1) * step;
        w.Put(OnCircleX(cx, r, a0), OnCircleY(cy, r, a0));
        w.Put(OnCircleX(cx, r, a1), OnCircleY(cy, r, a1));
    }
    w.Commit();
    return LastHandle(list);
}

int GRL2_ArcMap(GRL2_DRAW_LIST* list, float cx, float cy, float r, float start, float end, int dashed) {
    if (list == nullptr) return 0;
    // Unlike GRL2_CircleMap, which draws a small dashed circle solid, a small dashed arc is left
    // out altogether.
    if (dashed && static_cast<double>(r) < 12.566370614359172) return 0;
    const float sweep = Sweep(start, end);
    // The count is r scaled by the share of a full turn: a quarter arc of radius 60 gets 15
    // segments.
    const uint32_t s = Limit(RoundAway(sweep / PerSegment(2.0 * kPi, r)), dashed ? 0 : 10, 75);
    if (!GRL2_AddCommand(list, GRL2_LINES, GRL2_VERTS, 2 * s, "GRL2_Arc")) return 0;
    VertexWriter w{list};
    const float step = sweep / static_cast<float>(s);
    for (uint32_t i = 0; i < s; ++i) {
        if (dashed && (i & 1)) continue;
        const float a0 = start + static_cast<float>(i) * step, a1 = start + static_cast<float>(i + 1) * step;
        const float x0 = OnCircleX(cx, r, a0), y0 = OnCircleY(cy, r, a0);
        const float x1 = OnCircleX(cx, r, a1), y1 = OnCircleY(cy, r, a1);
        // Segments whose ends fall on the same device coordinates are dropped. A solid arc with a
        // sweep of 0 loses all ten this way.
        if (GRL2_NdcX(x0) == GRL2_NdcX(x1) && GRL2_NdcY(y0) == GRL2_NdcY(y1)) continue;
        w.Put(x0, y0);
        w.Put(x1, y1);
    }
    w.Commit();
    return LastHandle(list);
}

int GRL2_Arc(GRL2_DRAW_LIST* list, float cx, float cy, float r, float start, float end) {
    if (list == nullptr) return 0;
    const float sweep = Sweep(start, end);
    // Truncates where GRL2_ArcMap rounds: a quarter arc of radius 51 works out at 12.75 and gets
    // 12 segments here, 13 there.
    const uint32_t s = Limit(Trunc(sweep / PerSegment(2.0 * kPi, r)), 10, 50);
    if (!GRL2_AddCommand(list, GRL2_LINES, GRL2_VERTS, 2 * s, "GRL2_Arc")) return 0;
    VertexWriter w{list};
    const float step = sweep / static_cast<float>(s);
    for (uint32_t i = 0; i < s; ++i) {
        const float a0 = start + static_cast<float>(i) * step, a1 = start + static_cast<float>(i + 1) * step;
        w.Put(OnCircleX(cx, r, a0), OnCircleY(cy, r, a0));
        w.Put(OnCircleX(cx, r, a1), OnCircleY(cy, r, a1));
    }
    w.Commit();
    return LastHandle(list);
}

int GRL2_Hemisphere(GRL2_DRAW_LIST* list, float cx, float cy, float r, float start, float end, uint16_t mode) {
    if (list == nullptr) return 0;
    const float sweep = Sweep(start, end);
    const uint32_t s = Limit(Trunc(sweep / PerSegment(2.0 * kPi, r)), 10, 50);
    if (!GRL2_AddCommand(list, mode & 0xFF, ModeFlags(mode), s + 1, "GRL2_Hemisphere")) return 0;
    VertexWriter w{list};
    const float step = sweep / static_cast<float>(s);
    // Writes the arc points once each and no centre vertex, so a fan spreads from the first arc
    // point and fills up to the chord.
    for (uint32_t i = 0; i <= s; ++i) {
        const float a = start + static_cast<float>(i) * step;
        w.Put(OnCircleX(cx, r, a), OnCircleY(cy, r, a));
    }
    w.Commit();
    return LastHandle(list);
}

namespace {

// A quarter band of radius 40 works out at 10 and is raised to 20.
uint32_t BandSegments(float r, float sweep) { return Limit(RoundAway(sweep / PerSegment(2.0 * kPi, r)), 20, 50); }

// One strip of a band: for each angle the inner vertex, then the outer one.
int BandStrip(GRL2_DRAW_LIST* list, float cx, float cy, uint32_t s, float start, float sweep, float rIn,
              const float* colIn, float rOut, const float* colOut) {
    if (!GRL2_AddCommand(list, GRL2_TRISTRIP, GRL2_VERTS, 2 * (s + 1), "GRL2_WideArc")) return 0;
    VertexWriter w{list};
    const float step = sweep / static_cast<float>(s);
    for (uint32_t i = 0; i <= s; ++i) {
        const float a = start + static_cast<float>(i) * step;
        w.Put(OnCircleX(cx, rIn, a), OnCircleY(cy, rIn, a), colIn[0], colIn[1], colIn[2], colIn[3]);
        w.Put(OnCircleX(cx, rOut, a), OnCircleY(cy, rOut, a), colOut[0], colOut[1], colOut[2], colOut[3]);
    }
    w.Commit();
    return LastHandle(list);
}

}  // namespace

int GRL2_WideArc(GRL2_DRAW_LIST* list, float cx, float cy, float r, float width, float start, float end,
                 uint16_t /*mode*/) {
    if (list == nullptr) return 0;
    const float sweep = Sweep(start, end);
    const float col[4] = {list->color[0], list->color[1], list->color[2], list->color[3]};
    return BandStrip(list, cx, cy, BandSegments(r, sweep), start, sweep, r - width / 2.0f, col, r + width / 2.0f,
                     col);
}

int GRL2_WideArcShaded(GRL2_DRAW_LIST* list, float cx, float cy, float r, float width, float start, float end) {
    if (list == nullptr) return 0;
    const float sweep = Sweep(start, end);
    const uint32_t s = BandSegments(r, sweep);
    const float full[4] = {list->color[0], list->color[1], list->color[2], list->color[3]};
    // The edge alpha is fixed at 0.5 whatever alpha the list colour has; the other components are
    // halved.
    const float half[4] = {full[0] / 2.0f, full[1] / 2.0f, full[2] / 2.0f, 0.5f};
    // Both strips use the same s, start and sweep, so their vertices coincide along radius r. If
    // the second strip is refused the first stays in the list, and the returned handle covers the
    // inner half alone.
    if (!BandStrip(list, cx, cy, s, start, sweep, r, full, r + width / 2.0f, half)) return 0;
    return BandStrip(list, cx, cy, s, start, sweep, r - width / 2.0f, half, r, full);
}

int GRL2_Ticks(GRL2_DRAW_LIST* list, float cx, float cy, float r1, float r2, float start, float step, int count) {
    if (list == nullptr || count <= 0) return 0;
    if (count > kGrl2DialPoints / 2) count = kGrl2DialPoints / 2;
    for (int i = 0; i < count; ++i) {
        const double d = (static_cast<double>(start) + i * static_cast<double>(step)) * kPi / 180.0;
        const float sd = static_cast<float>(std::sin(d)), cd = static_cast<float>(std::cos(d));
        // Sine added to x and cosine taken from y give clockwise degrees from the top, unlike
        // OnCircleX and OnCircleY: 90 degrees lies to the right.
        g_pointScratch[4 * i + 0] = cx + r1 * sd;
        g_pointScratch[4 * i + 1] = cy - r1 * cd;
        g_pointScratch[4 * i + 2] = cx + r2 * sd;
        g_pointScratch[4 * i + 3] = cy - r2 * cd;
    }
    return GRL2_AddPoints(list, g_pointScratch, 2, 2 * count, 0.0f, 0.0f, GRL2_MODE_LINES);
}

int GRL2_DrawDashLine(GRL2_DRAW_LIST* list, const float* p1, const float* p2, float dash, float gap,
                      uint16_t colorIndex, float penWidth) {
    if (list == nullptr || p1 == nullptr || p2 == nullptr) {
        SysLog("WARNING: Zero pointer passed to GRL2_DrawDashLine()\n");
        return 0;
    }
    const float ddx = p2[0] - p1[0], ddy = p2[1] - p1[1];
    const float len = std::sqrt(ddx * ddx + ddy * ddy);
    const float period = dash + gap;
    // Counts whole periods: length 105 with dash 6 and gap 4 gives 10 dashes, and the last 5
    // pixels stay blank.
    int64_t k = period > 0.0f ? Trunc(len / period) : 0;
    // A line too short for one period, or a period that is not positive, becomes one solid
    // segment.
    if (len < dash || k <= 0) {
        k = 1;
        dash = len;
        gap = 0.0f;
    }
    if (k > kMaxDashes) k = kMaxDashes;
    // Pen and colour must go in before the dashes they apply to. Neither is put back afterwards.
    if (GRL2_GetPenWidth(list) != penWidth) GRL2_PenWidth(list, penWidth);
    if (GRL2_GetColorIndex(list) != colorIndex) GRL2_SetColorIndex(list, colorIndex);

    float* pts = g_pointScratch;
    if (p1[0] != p2[0]) {
        const float m = ddy / ddx;
        // The cosine projects lengths along the line onto x: from (0, 0) to (30, 40) it is 0.6, so
        // a dash of 5 advances x by 3 and the slope moves y by 4. It is never negative, hence the
        // sign change for lines running left.
        float stepDash = dash * std::cos(std::atan(m)), stepGap = gap * std::cos(std::atan(m));
        if (p2[0] < p1[0]) {
            stepDash = -stepDash;
            stepGap = -stepGap;
        }
        float x = p1[0];
        for (int64_t i = 0; i < k; ++i) {
            const float xe = x + stepDash;
            pts[4 * i + 0] = x;
            pts[4 * i + 1] = p1[1] + m * (x - p1[0]);
            pts[4 * i + 2] = xe;
            pts[4 * i + 3] = p1[1] + m * (xe - p1[0]);
            x = xe + stepGap;
        }
    } else {
        // A vertical line has no finite slope, so it steps along y. Two equal points also come
        // here and give one segment of zero length.
        float stepDash = dash, stepGap = gap;
        if (p2[1] < p1[1]) {
            stepDash = -stepDash;
            stepGap = -stepGap;
        }
        float y = p1[1];
        for (int64_t i = 0; i < k; ++i) {
            pts[4 * i + 0] = p1[0];
            pts[4 * i + 1] = y;
            pts[4 * i + 2] = p1[0];
            pts[4 * i + 3] = y + stepDash;
            y += stepDash + stepGap;
        }
    }
    return GRL2_AddPoints(list, pts, 2, static_cast<int>(2 * k), 0.0f, 0.0f, GRL2_MODE_LINES);
}

const float* GRL2_DialPoints(float cx, float cy, float r, float start, float step, int* count) {
    if (count == nullptr) return &g_dialPoints[0][0];
    if (*count > kGrl2DialPoints) *count = kGrl2DialPoints;
    for (int i = 0; i < *count; ++i) {
        // With start 0 and step 30, point 1 is at -30 degrees, which the subtracted sine places
        // right of the top.
        const double a = (static_cast<double>(start) - i * static_cast<double>(step)) * kPi / 180.0;
        g_dialPoints[i][0] = cx - r * static_cast<float>(std::sin(a));
        g_dialPoints[i][1] = cy - r * static_cast<float>(std::cos(a));
    }
    return &g_dialPoints[0][0];
}

char* GRL2_GetDialLabels(int slot, int* size) {
    if (slot > kGrl2DialPoints - 1) slot = kGrl2DialPoints - 1;
    if (slot < 0) slot = 0;
    if (size != nullptr) *size = kGrl2DialLabelSize;
    // The caller writes its text straight into the slot, where it stays for GRL2_DrawDialLabels to
    // show.
    return g_dialLabels[slot];
}

void GRL2_DrawDialLabels(float size, int labelCount, float cx, float cy, float r, float start, float step,
                         int pointCount) {
    const int n = pointCount < kGrl2DialPoints ? pointCount : kGrl2DialPoints;
    for (int i = 0; i < n && i < labelCount; ++i) {
        // Same angles as GRL2_DialPoints, worked out here so that the point table keeps its
        // contents.
        const double a = (static_cast<double>(start) - i * static_cast<double>(step)) * kPi / 180.0;
        const float x = cx - r * static_cast<float>(std::sin(a)), y = cy - r * static_cast<float>(std::cos(a));
        // Ends the text at 15 characters even if the caller filled all 16 bytes, so that %s stops
        // inside the slot.
        g_dialLabels[i][kGrl2DialLabelSize - 1] = '\0';
        DrawText(kColorWhite, size, DT_TALL | DT_INERT_080 | DT_VCENTER | DT_CENTER, x, y, "%s", g_dialLabels[i]);
    }
}
