// The highway in the sky: the course source's flight plan as strings of wire
// boxes along its legs, with the vertical-path labels and waypoint names on
// the first box of each segment, and a shrinking funnel on the approach.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/geodesy.h"
#include "core/nvram.h"
#include "core/log_sites.h"
#include "core/syslog.h"
#include "devices/navdata.h"
#include "grl2/palette.h"
#include "autopilot/ap_control.h"
#include "mapdata/flight_plans.h"
#include "svn/flightdata_merge.h"
#include "svn/svn_build.h"
#include "svn/svn_hits.h"
#include "svn/svn_state.h"
#include "svn/svn_text3d.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kNmPerRad = 3437.746770784939;
constexpr double kBoxSpacing = 9.5556774e-05;  // radians, about 1996 ft
constexpr uint32_t kPathLines = 400, kPathTextVerts = 480;

HITS_SEGMENT g_segments[kHitsSegments];
uint32_t g_numSegments;

// The box: front rectangle and four depth edges, 700 ft wide, 200 ft tall
// (exaggerated) and 100 ft deep.
constexpr float kW = 0.11520518362522125f, kH = 0.049373649060726166f, kD = 0.03291576728224754f;
constexpr float kBox[16][3] = {
    {-kW, kH, 0},  {-kW, -kH, 0}, {-kW, -kH, 0}, {kW, -kH, 0}, {kW, -kH, 0},  {kW, kH, 0},
    {kW, kH, 0},   {-kW, kH, 0},  {-kW, kH, 0},  {-kW, kH, kD}, {-kW, -kH, 0}, {-kW, -kH, kD},
    {kW, -kH, 0},  {kW, -kH, kD}, {kW, kH, 0},   {kW, kH, kD},
};

GEO_POS Geo(const int32_t* p) { return GEO_POS{p[0], p[1]}; }
void Put(int32_t* out, const GEO_POS& g) {
    out[0] = g.lat;
    out[1] = g.lon;
}

// The identifier of a waypoint, at most its 8 characters.
void Ident(const FLT_PLAN_WP& wp, char* out, size_t size) { snprintf(out, size, "%.8s", wp.ident); }

HITS_SEGMENT* AddSegment(const GEO_POS& from, const GEO_POS& to, float startAlt, float endAlt,
                         const FLT_PLAN_WP& w) {
    if (g_numSegments >= kHitsSegments) return nullptr;
    HITS_SEGMENT* seg = &g_segments[g_numSegments++];
    memset(seg, 0, sizeof *seg);
    Put(seg->fromPos, from);
    Put(seg->toPos, to);
    seg->startAlt = startAlt;
    seg->endAlt = endAlt;
    seg->segFlags[0] = w.seqFlags;
    seg->segFlags[1] = w.vnavFlags;
    seg->segFlags[2] = w.rwyFlags;
    seg->segFlags[3] = w.setFlags;
    return seg;
}

void SetLabel(HITS_SEGMENT* seg, const char* text) {
    const int n = snprintf(seg->label, sizeof seg->label, "%s", text);
    seg->labelLen = n < 0 ? 0 : n;
    seg->labelled = 1;
}
void SetName(HITS_SEGMENT* seg, const FLT_PLAN_WP& p) {
    char id[9];
    Ident(p, id, sizeof id);
    const int n = snprintf(seg->name, sizeof seg->name, "%s", id);
    seg->nameLen = n < 0 ? 0 : n;
}

// The label of a level part after a change: the change ends there.
void EndOfChange(HITS_SEGMENT* seg, int32_t* v) {
    if (*v == 0 || seg == nullptr) return;
    SetLabel(seg, *v == 1 ? "TOP OF CLIMB" : "BOTTOM OF DESCENT");
    *v = 0;
}

float TargetAlt(const FLT_PLAN_WP& wp, float eye) {
    float a = static_cast<float>(FltPlanTargetAlt(&wp, eye));
    if (a != eye) a += G_FlightData.eyeAltOffset;
    return a;
}

// Segments of the leg ending at w (from p): the level part, the change, and
// the level part or the explicit segment after it.
void LegSegments(const FLT_PLAN_WP& p, const FLT_PLAN_WP& w, float eye, const NAV_SOURCE& src, int32_t* v) {
    const float a = TargetAlt(p, eye), b = TargetAlt(w, eye);
    const int32_t pPos[2] = {p.lat, p.lon}, wPos[2] = {w.lat, w.lon};
    const int32_t start[2] = {w.todPos.lat, w.todPos.lon}, end[2] = {w.crossPos.lat, w.crossPos.lon};
    HITS_SEGMENT* before = nullptr;
    if (!SamePoint(pPos, start)) {
        before = AddSegment(Geo(pPos), w.todPos, a, a, w);
        if (before != nullptr) {
            SetName(before, p);
            EndOfChange(before, v);
        }
    }
    if (!SamePoint(start, end)) {
        HITS_SEGMENT* seg = AddSegment(w.todPos, w.crossPos, a, b, w);
        if (seg != nullptr) {
            if (before == nullptr) SetName(seg, p);
            const char* label = nullptr;
            if (a == b) {
                *v = 0;
            } else if (*v == 0) {
                label = a < b ? "BOTTOM OF CLIMB" : "TOP OF DESCENT";
                *v = a < b ? 1 : 2;
            } else if (*v == 1) {
                label = a < b ? "CONTINUE CLIMB" : "TOP OF CLIMB";
                if (!(a < b)) *v = 2;
            } else {
                label = a < b ? "BOTTOM OF DESCENT" : "CONTINUE DESCENT";
                if (a < b) *v = 1;
            }
            if (label != nullptr) SetLabel(seg, label);
            // Bring the path's start to where the aircraft is on the vertical path.
            if (G_NVRam.apVertMode == 5 && (src.gpsFlags & 0x004) && (src.gpsFlags & 0x800) &&
                G_Autopilot.vert.gpCaptured == 0) {
                const int16_t vdev = src.vdev;
                const double d = static_cast<double>(vdev) - static_cast<double>(FltPlanTargetAltDelta());
                const double dist = CalcDistanceNm(GEO_POS{G_FlightData.lat, G_FlightData.lon}, w.crossPos);
                if (d != 0.0 && dist != 0.0 && std::isfinite(d) && std::isfinite(dist)) {
                    const double g = std::atan(std::fabs(d) / dist);
                    const double len = CalcDistanceNm(w.todPos, w.crossPos);
                    const double corr = std::tan(g) * len;
                    seg->startAlt = static_cast<float>(d > 0 ? seg->startAlt - corr : seg->startAlt + corr);
                }
            }
        }
    }
    const int32_t gStart[2] = {w.glidePos.lat, w.glidePos.lon}, gEnd[2] = {w.aimPos.lat, w.aimPos.lon};
    if (!SamePoint(end, wPos) && !(w.setFlags & kSetApproachDefaults)) {
        EndOfChange(AddSegment(w.crossPos, Geo(wPos), b, b, w), v);
    } else if ((w.setFlags & kSetApproachDefaults) && !SamePoint(gStart, gEnd)) {
        const float off = G_FlightData.eyeAltOffset;
        HITS_SEGMENT* seg = AddSegment(w.glidePos, w.aimPos, w.patternAlt + off, w.fieldElev + off, w);
        if (seg != nullptr) seg->labelled = seg->explicitSeg = seg->funnel = 1;
    }
}

int32_t TruncInt(double x) {
    if (!(x > -2147483648.0 && x < 2147483648.0)) return 0;
    return static_cast<int32_t>(x);
}

struct BoxView {
    SVN_WEDGE wedge;
    bool near;
};

// Boxes of one segment; false once a set is full (the build ends).
bool SegmentBoxes(const HITS_SEGMENT& seg, const BoxView& view) {
    SVN_STATE& s = G_svn;
    const SVN_MESH* mesh = &s.svn;
    const GEO_POS from = Geo(seg.fromPos), to = Geo(seg.toPos);
    const GEO_POS aircraft{G_FlightData.lat, G_FlightData.lon};
    const double brg = CalcBearingRad(from, to);
    const double len = CalcCentralAngle(from, to);
    if (!(len > 0.0) || !std::isfinite(len) || !std::isfinite(brg)) return true;
    double spacing = kBoxSpacing;
    int32_t k = TruncInt(std::floor(len / spacing));
    if (seg.funnel && k <= 9) {
        spacing = len * 0.1;
        k = 11;
    } else if (k <= 0) {
        return true;
    }
    const bool active = (seg.segFlags[0] & kSeqActive) != 0;
    int32_t first = 0, last;
    if (!active) {
        last = k < 5 ? k : 5;
    } else if (k <= 25) {
        last = k;
    } else {
        const double lenNm = len * kNmPerRad, span = spacing * kNmPerRad;
        const double b = CalcBearingRad(from, aircraft);
        const double r = CalcDistanceNm(from, aircraft);
        const double diff = std::fabs(AngleDiffDeg(static_cast<float>(brg * 180.0 / kPi), static_cast<float>(b * 180.0 / kPi)));
        const int32_t t = TruncInt(diff);
        double lo, hi;
        if (t < 90) {
            const double along = std::cos(t * kPi / 180.0) * r;
            lo = along - 15.0 * span;
            hi = lo + 30.0 * span;
            lo = lo < 0.0 ? 0.0 : lo > lenNm ? lenNm : lo;
            hi = hi < 0.0 ? 0.0 : hi > lenNm ? lenNm : hi;
        } else {
            lo = 0.0;
            hi = spacing * 51566.20156177408;
            hi = hi > lenNm ? lenNm : hi;
        }
        first = TruncInt(lo / kNmPerRad / spacing);
        last = TruncInt(hi / kNmPerRad / spacing);
    }
    float pitch = 0.0f;
    double step = 0.0;
    if (seg.startAlt != seg.endAlt) {
        const double rise = static_cast<double>(seg.endAlt) - seg.startAlt;
        step = rise * spacing / len;
        pitch = static_cast<float>(std::atan(std::fabs(rise) / (len * kNmPerRad) * 0.0001645788272713867));
        if (seg.startAlt < seg.endAlt) pitch = -pitch;
    }
    const bool climbing = seg.startAlt < seg.endAlt;
    double alt = seg.startAlt + step * first;
    GEO_POS prev = from;
    for (int32_t i = first; i < last; ++i, alt += step) {
        const GEO_POS p = i == 0 ? from : *CalcDestinationRad(i * spacing, brg, from);
        const GEO_POS previous = prev;
        prev = p;
        if (view.near && !active && !seg.explicitSeg && i > first + 2) break;
        if (step != 0.0 && (climbing ? alt >= seg.endAlt : alt < seg.endAlt)) {
            alt = seg.endAlt;
            pitch = 0.0f;
        }
        int32_t pos[2];
        Put(pos, p);
        bool visible;
        if (!seg.explicitSeg) {
            visible = SVN_WedgeOutside(&view.wedge, pos) == 0;
        } else {
            const int32_t col = SvnNearest(SVN_GridCol(mesh, pos)), row = SvnNearest(SVN_GridRow(mesh, pos));
            const GRID_BOX& box = mesh->lookupBox;
            visible = col >= box.minCol && col <= box.maxCol && row >= box.minRow && row <= box.maxRow;
        }
        if (!visible) continue;
        const int setIndex = (i == 0 && seg.labelled) ? 2 : (!active && !seg.explicitSeg) ? 1 : 0;
        SVN_PATH_SET& set = s.pathSets[setIndex];
        if (set.numLines + 8 >= kPathLines) {
            SysLog("DEBUG: HITS hit max vertices %d\n", static_cast<int>(set.numLines));
            return false;
        }
        const float cx = SVN_SceneX(mesh, pos);
        const float cy = static_cast<float>(alt * 1.5 * kSvnFeetToScene);
        const float cz = SVN_GridRow(mesh, pos);
        const double h = i == first ? brg + kPi : CalcBearingRad(p, previous);
        const float scale = seg.funnel ? static_cast<float>(1.0 - 0.9 * i / k) : 1.0f;
        for (int n = 0; n < 16; ++n) {
            float v[3] = {kBox[n][0] * scale, kBox[n][1] * scale, kBox[n][2] * scale};
            if (pitch != 0.0f) Vec3RotateX(v, 1.0f, pitch);
            if (h != 0.0) Vec3RotateY(v, 1.0f, static_cast<float>(-h));
            float* out = set.lines[set.numLines + n / 2][n % 2];
            out[0] = v[0] + cx;
            out[1] = v[1] + cy;
            out[2] = v[2] + cz;
        }
        set.numLines += 8;
        if (i == first && first == 0 && (seg.labelLen > 0 || seg.nameLen > 0)) {
            float at[3] = {cx, static_cast<float>(cy - 0.024686825076603053), cz};
            const float angleY = static_cast<float>(-h + kPi);
            const char* texts[2] = {seg.labelLen > 0 ? seg.label : nullptr, seg.nameLen > 0 ? seg.name : nullptr};
            for (const char* text : texts) {
                if (text != nullptr && set.numTextVerts < kPathTextVerts) {
                    const int n = SVN_DispText3D(&set.textVerts[set.numTextVerts], kPathTextVerts - set.numTextVerts,
                                                 50.0f, 1.0f, at, pitch, angleY, "%s", text);
                    if (n > 0 && static_cast<uint32_t>(n) <= kPathTextVerts - set.numTextVerts)
                        set.numTextVerts += static_cast<uint32_t>(n);
                }
                at[1] = static_cast<float>(at[1] + 0.024686825);
            }
        }
    }
    return true;
}

}  // namespace

const HITS_SEGMENT* SVN_HitsSegments(uint32_t* count) {
    if (count != nullptr) *count = g_numSegments;
    return g_segments;
}

void SVN_buildHits() {
    SVN_STATE& s = G_svn;
    const float eye = SVN_GetEyeAltitude();
    for (int n = 0; n < 3; ++n) {
        SVN_PATH_SET& set = s.pathSets[n];
        set.numLines = 0;
        set.numTextVerts = 0;
        memcpy(set.pathColor, G_palette[n == 1 ? 16 : 17], sizeof set.pathColor);
    }
    g_numSegments = 0;
    const int32_t crs = G_Nav.crsSel;
    const FLT_PLAN* plan = FltPlanGet(crs);
    if (plan == nullptr || crs < 0 || crs >= 5) return;
    NAV_SOURCE src;
    memcpy(&src, G_Nav.src[crs], sizeof src);
    const int32_t n = plan->count, a = plan->curLeg;
    if (!plan->valid || n <= 1 || a == 0) return;
    const int32_t last = a <= 13 ? a + 1 : kFltPlanWpts;
    if (last > n || a < 0 || a > n) {
        if (LogSiteDue(kLogSiteHitsIndexes)) SysLog("DEBUG: HITS Indexes out of range\n");
        return;
    }
    int32_t v = 0;
    for (int32_t i = a; i <= last && i < kFltPlanWpts; ++i) {
        const FLT_PLAN_WP& w = plan->wp[i];
        const int32_t prev = w.prev;
        // The predecessor only inside the plan.
        if (prev < 0 || prev >= kFltPlanWpts || prev >= n || !(w.seqFlags & kSeqInRoute)) continue;
        LegSegments(plan->wp[prev], w, eye, src, &v);
    }
    if (g_numSegments == 0) return;
    const float delta = FltPlanTargetAltDelta(), dist = FltPlanVnavDistFt();
    double range = 0.005 * std::fabs(delta) + 0.002 * std::fabs(dist);
    range = !(range >= 1.4) ? 1.4 : range > 6.5 ? 6.5 : range;
    BoxView view;
    const int32_t apex[2] = {G_FlightData.lat, G_FlightData.lon};
    SVN_WedgeBuild(&view.wedge, apex, static_cast<float>(range), G_FlightData.trueTrack, 30.0f);
    view.near = std::fabs(delta) <= 1000.0f && std::fabs(dist) <= 6076.1157f;
    for (uint32_t k = 0; k < g_numSegments; ++k)
        if (!SegmentBoxes(g_segments[k], view)) return;
}
