// Obstacles and traffic in the scene: cones for the obstacles of the map's
// square cache that lie in the view, filed by how close their tops come to the
// eye, and spheres and diamonds for the targets of the freshest traffic block.
#include <cstdint>

#include "core/geodesy.h"
#include "core/syslog.h"
#include "mapdata/maprecords.h"
#include "svn/flightdata_merge.h"
#include "svn/svn_build.h"
#include "svn/svn_state.h"
#include "weather/traffic.h"

namespace {

// Refills the obstacle and traffic lists of G_svn from empty on each call of the two entry points.
// Obstacles pass a box test for their square, then tests of height, distance and view, and end in
// one of three cone lists. Traffic goes from one block through a view test and a distance test
// into the sphere or the diamond list. Both paths read the eye altitude and the view boxes in
// G_svn.svn, which must be up to date before the call.
constexpr int32_t kQuarterDegree = 65536, kThirdDegree = 87381;
constexpr uint32_t kListedCones = 50, kListedTargets = 10;
constexpr uint32_t kBadCountLogged = 5;

void Empty(auto& list) { list.numInstances = list.numVertices = list.numTriangles = 0; }

// The bounds are inclusive. Of cell only the lower corner is compared, so it suits the box of a
// single position and not a wide one.
bool InBox(const GRID_BOX& b, const GRID_BOX& cell) {
    return cell.minCol >= b.minCol && cell.minCol <= b.maxCol && cell.minRow >= b.minRow && cell.minRow <= b.maxRow;
}

// Whether a square's obstacles may touch the lookup lines. The square's
// obstacle box is used: its vector box is all zero without vector data.
bool SquareNearView(const MAP_SQUARE& sq, const SVN_MESH& mesh) {
    int32_t lo[2], hi[2];
    MapBoxCorners(sq.obstacleBox, lo, hi);
    GRID_BOX box;
    GridBoxFromTwoPositions(&box, lo, hi);
    return !GridBoxesDisjoint(&box, &mesh.lookupBox);
}

void FileCone(const int32_t* pos, int16_t top) {
    SVN_STATE& s = G_svn;
    const float eye = SVN_GetEyeAltitude();
    const float position[3] = {SVN_SceneX(&s.svn, pos), 0.0f, SVN_GridRow(&s.svn, pos)};
    // The cone stands on height 0 with its tip at the obstacle's top, so its size is the scaled
    // altitude of the top.
    const float size = static_cast<float>(static_cast<float>(top) * kSvnHeightExaggeration * kSvnFeetToScene);
    const int32_t t = top;
    SVN_OBSTACLE_LIST* lists[3] = {&s.obstacles100, &s.obstacles600, &s.obstacles2000};
    const int32_t margins[3] = {100, 600, 2000};
    for (int i = 0; i < 3; ++i) {
        // The tightest margin is tried first. For a top of 1200, an eye at 1250 is below 1300 and
        // selects the first list, 1500 the second, 3100 the third, and from 3200 up no cone is
        // filed. When a list already holds 50 cones, the obstacle moves on to the next wider one.
        if (eye < static_cast<float>(t + margins[i]) && lists[i]->numInstances < kListedCones) {
            SVN_ListAddCone(lists[i], position, size);
            return;
        }
    }
}

void WalkSquare(const MAP_SQUARE& sq) {
    const SVN_MESH& mesh = G_svn.svn;
    const uint32_t n = sq.numObstacles < static_cast<uint32_t>(kSqObstacles) ? sq.numObstacles : kSqObstacles;
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t idx = sq.obstacleOrder[i];
        if (idx < 0 || static_cast<uint32_t>(idx) >= n) continue;
        const MAP_OBSTACLE& o = sq.obstacles[idx];
        // The distances run parallel to obstacleOrder, so they are indexed by i and not by idx.
        const int32_t d = sq.obstacleDist[i];
        if (o.height < 250) continue;
        if (d > kQuarterDegree && o.height < 1000) continue;
        // This ends the walk instead of skipping one entry, which relies on distances that do not
        // decrease along the order.
        if (d > kThirdDegree) return;
        const int32_t pos[2] = {o.lat, o.lon};
        GRID_BOX cell;
        GridBoxFromPosition(&cell, pos);
        if (!InBox(mesh.viewWedge.wholeBox, cell)) continue;
        FileCone(pos, o.elevation);
    }
}

}  // namespace

void SVN_buildObstacles() {
    SVN_STATE& s = G_svn;
    Empty(s.obstacles100);
    Empty(s.obstacles600);
    Empty(s.obstacles2000);
    for (const MAP_SQUARE& sq : G_mapCache) {
        if (sq.numObstacles == 0 || !SquareNearView(sq, s.svn)) continue;
        WalkSquare(sq);
    }
}

void SVN_buildTraffic() {
    SVN_STATE& s = G_svn;
    // Both lists are emptied before the block is looked up, so that no old targets stay in the
    // scene when there is no usable block.
    Empty(s.trafficSpheres);
    Empty(s.trafficDiamonds);
    const TRAFFIC_BLOCK* block = Traffic_FreshestBlock();
    if (block == nullptr) return;
    uint32_t n = block->count;
    if (n > static_cast<uint32_t>(kTrafficTargets)) {
        // A bad block lasts until its source sends another: log it a few times.
        if (G_svnObjectStats.badTrafficCount++ < kBadCountLogged)
            SysLog("TRAFFIC: numThreats out of bounds --> %d\n", block->count);
        n = kTrafficTargets;
    }
    if (block->status1 < 2 || n == 0) return;
    const GEO_POS here{G_FlightData.lat, G_FlightData.lon};
    const float eye = SVN_GetEyeAltitude();
    for (uint32_t i = 0; i < n; ++i) {
        const TRAFFIC_TARGET& t = block->targets[i];
        const int32_t pos[2] = {t.lat, t.lon};
        GRID_BOX cell;
        GridBoxFromPosition(&cell, pos);
        if (!InBox(s.svn.viewWedge.wholeBox, cell)) continue;
        // The negated comparison also drops a target whose distance is not a number.
        if (!(CalcFlatDistance(here, GEO_POS{t.lat, t.lon}) <= 0.1f)) continue;
        const float height = (eye + static_cast<float>(t.relAlt)) * kSvnHeightExaggeration;
        const float position[3] = {SVN_SceneX(&s.svn, pos), static_cast<float>(height * kSvnFeetToScene),
                                   SVN_GridRow(&s.svn, pos)};
        // Advisories are tested first. A target with flags of both groups still gets a diamond
        // once 10 spheres are listed.
        if ((t.flags & (kTrafficAdvisory | kTrafficResolution)) != 0 && s.trafficSpheres.numInstances < kListedTargets)
            SVN_ListAddSphere(&s.trafficSpheres, position);
        else if ((t.flags & (kTrafficOther | kTrafficProximate)) != 0 &&
                 s.trafficDiamonds.numInstances < kListedTargets)
            SVN_ListAddDiamond(&s.trafficDiamonds, position);
    }
}
