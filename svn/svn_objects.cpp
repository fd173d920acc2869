// Object models of the scene: indexed, lit triangle meshes of ellipsoids (the
// obstacle cone, the traffic diamond and sphere), the two model tables and the
// copying of instances into the object lists.
#include <cmath>
#include <cstring>

#include "svn/svn_state.h"

// Builds ellipsoid meshes with smoothed normals and appends them, placed in the scene, to
// fixed-size vertex and triangle lists. One generator makes the three shapes: cones are generated
// straight into an obstacle list because their size varies, while the sphere and the diamond are
// generated into model tables and copied from there. SVN_BuildModels therefore has to run before a
// sphere or diamond is added. The instances of a list share its vertex array, so triangle indices
// are shifted by the number of vertices already there, and an instance that does not fit is left
// out whole.
SVN_OBJECT_STATS G_svnObjectStats;

namespace {

constexpr int kMaxSlices = 1000;

void AddTo(float* n, const float* add) {
    n[0] += add[0];
    n[1] += add[1];
    n[2] += add[2];
}

void SetTriangle(SVN_TRIANGLE* t, uint32_t a, uint32_t b, uint32_t c) {
    t->v[0] = static_cast<uint16_t>(a);
    t->v[1] = static_cast<uint16_t>(b);
    t->v[2] = static_cast<uint16_t>(c);
}

// Appends a model to a list: positions moved, normals scaled, indices offset.
template <uint32_t kV, uint32_t kT>
void AddModel(SVN_OBJECT_LIST<kV, kT>* list, const SVN_MODEL& model, const float* position, float normalScale) {
    const uint32_t nv = model.numVertices, nt = model.numTriangles;
    // These limits equal the size of the sphere with its 10 stacks and 10 slices: 1 + 9 * 10 + 1 =
    // 92 vertices and 10 + 8 * 20 + 10 = 180 triangles. A finer sphere would be refused here until
    // they are raised.
    if (nv > 92 || nt > 180) return;
    // The fill counts are compared with the capacities first, because the unsigned subtractions
    // would wrap to huge values if a list were overfull.
    if (list->numVertices > kV || nv > kV - list->numVertices || list->numTriangles > kT ||
        nt > kT - list->numTriangles)
        return;
    const uint32_t base = list->numVertices;
    for (uint32_t i = 0; i < nv; ++i) {
        const SVN_OBJ_VERTEX& m = model.vertices[i];
        // The normals end up normalScale long, 1.3 for spheres and 1.5 for diamonds, so code
        // reading a list must not count on unit length.
        list->vertices[base + i] = SVN_OBJ_VERTEX{m.x + position[0], m.y + position[1], m.z + position[2],
                                                  m.nx * normalScale, m.ny * normalScale, m.nz * normalScale};
    }
    for (uint32_t i = 0; i < nt; ++i) {
        const uint16_t* v = model.triangles[i].v;
        SetTriangle(&list->triangles[list->numTriangles + i], v[0] + base, v[1] + base, v[2] + base);
    }
    list->numVertices += nv;
    list->numTriangles += nt;
    ++list->numInstances;
}

}  // namespace

// Lays out a top pole, S - 1 rings and, from two stacks up, a bottom pole. A single stack gives an
// open cone with its apex at ry and one ring at height 0. The array pointers address the first
// free entries, whereas the counts are running totals, read as index base and then increased. The
// caller must provide the room. Returns the number of triangles added, or 0 with nothing written
// when slices is outside 1 to 1000.
int SVN_BuildEllipsoid(SVN_OBJ_VERTEX* vertices, uint32_t* vertexCount, SVN_TRIANGLE* triangles,
                       uint32_t* triangleCount, const float* position, float rx, float ry, int stacks, int slices) {
    if (slices < 1 || slices > kMaxSlices) return 0;
    const int S = stacks < 2 ? 2 : stacks;
    const bool bottom = stacks >= 2;
    const uint32_t ns = static_cast<uint32_t>(slices);
    // The diamond, 2 stacks and 8 slices, has 1 + 8 + 1 = 10 vertices; the cone, 1 stack and 6
    // slices, has 1 + 6 = 7.
    const uint32_t V = 1 + static_cast<uint32_t>(S - 1) * ns + (bottom ? 1 : 0);
    // Slice directions, k = 0 .. slices.
    double cosK[kMaxSlices + 1], sinK[kMaxSlices + 1];
    for (int k = 0; k <= slices; ++k) {
        const double a = 2.0 * M_PI * k / slices;
        cosK[k] = std::cos(a);
        sinK[k] = std::sin(a);
    }
    vertices[0] = SVN_OBJ_VERTEX{0.0f, ry, 0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t v = 1;
    for (int i = 1; i < S; ++i) {
        const double phi = M_PI / S * i;
        const float r = static_cast<float>(std::sin(phi)) * rx;
        const float y = static_cast<float>(std::cos(phi)) * ry;
        for (int k = 0; k < slices; ++k)
            vertices[v++] = SVN_OBJ_VERTEX{static_cast<float>(r * cosK[k]), y, static_cast<float>(-r * sinK[k]),
                                           0.0f, 0.0f, 0.0f};
    }
    if (bottom) vertices[v++] = SVN_OBJ_VERTEX{0.0f, -ry, 0.0f, 0.0f, 0.0f, 0.0f};

    // Ring j (1 .. S - 1), slice k.
    auto ring = [ns](int j, uint32_t k) { return 1 + static_cast<uint32_t>(j - 1) * ns + k % ns; };
    uint32_t t = 0;
    for (uint32_t k = 1; k <= ns; ++k) SetTriangle(&triangles[t++], 0, k, k == ns ? 1 : k + 1);
    for (int j = 1; stacks > 2 && j < S - 1; ++j) {
        for (uint32_t k = 0; k < ns; ++k) {
            // Slice k + 1 wraps round in ring(), so the last quad of a band joins the first one.
            const uint32_t a = ring(j, k), a2 = ring(j, k + 1), c = ring(j + 1, k), c2 = ring(j + 1, k + 1);
            SetTriangle(&triangles[t++], a, c, c2);
            SetTriangle(&triangles[t++], c2, a2, a);
        }
    }
    if (bottom) {
        const uint32_t B = V - 1;
        // The slices are taken in reverse here, so that the bottom triangles, like the others, run
        // counterclockwise seen from outside.
        for (uint32_t k = 0; k < ns; ++k) SetTriangle(&triangles[t++], B, ring(S - 1, k + 1), ring(S - 1, k));
    }
    const uint32_t T = t;

    // Normals: the face normal of every second triangle on the vertices of it
    // and of the next one.
    for (uint32_t f = 0; f < T; f += 2) {
        const uint16_t* tv = triangles[f].v;
        float n[3];
        TriangleNormal(n, &vertices[tv[0]].x, &vertices[tv[1]].x, &vertices[tv[2]].x);
        for (uint32_t g = f; g < T && g <= f + 1; ++g)
            for (uint16_t idx : triangles[g].v) AddTo(&vertices[idx].nx, n);
    }
    const uint32_t base = *vertexCount;
    if (base != 0)
        for (uint32_t i = 0; i < T; ++i)
            for (uint16_t& idx : triangles[i].v) idx = static_cast<uint16_t>(idx + base);
    for (uint32_t i = 0; i < V; ++i) {
        vertices[i].x += position[0];
        vertices[i].y += position[1];
        vertices[i].z += position[2];
        Vec3Normalize(&vertices[i].nx);
    }
    vertices[0].nx = vertices[0].nz = 0.0f;
    vertices[0].ny = 1.0f;
    if (bottom) {
        vertices[V - 1].nx = vertices[V - 1].nz = 0.0f;
        vertices[V - 1].ny = -1.0f;
    }
    *vertexCount += V;
    *triangleCount += T;
    return static_cast<int>(T);
}

int SVN_BuildCone(SVN_OBJ_VERTEX* vertices, uint32_t* vertexCount, SVN_TRIANGLE* triangles, uint32_t* triangleCount,
                  const float* position, float size) {
    return SVN_BuildEllipsoid(vertices, vertexCount, triangles, triangleCount, position, size * 0.25f, size, 1, 6);
}

int SVN_BuildDiamond(SVN_OBJ_VERTEX* vertices, uint32_t* vertexCount, SVN_TRIANGLE* triangles,
                     uint32_t* triangleCount, const float* position, float radius) {
    return SVN_BuildEllipsoid(vertices, vertexCount, triangles, triangleCount, position, radius, radius, 2, 8);
}

int SVN_BuildSphere(SVN_OBJ_VERTEX* vertices, uint32_t* vertexCount, SVN_TRIANGLE* triangles,
                    uint32_t* triangleCount, const float* position, float radius) {
    return SVN_BuildEllipsoid(vertices, vertexCount, triangles, triangleCount, position, radius, radius, 10, 10);
}

void SVN_ListAddCone(SVN_OBSTACLE_LIST* list, const float* position, float size) {
    // The size of one cone as SVN_BuildCone makes it. These numbers must follow its stack and
    // slice arguments, since the generator checks no capacity.
    constexpr uint32_t kV = 7, kT = 6;
    constexpr uint32_t capV = sizeof list->vertices / sizeof list->vertices[0];
    constexpr uint32_t capT = sizeof list->triangles / sizeof list->triangles[0];
    if (list->numVertices > capV - kV || list->numTriangles > capT - kT) return;
    const uint32_t first = list->numVertices;
    // The generator raises both counts of the list itself, so the loop below finds the new
    // vertices between first and the new count.
    SVN_BuildCone(&list->vertices[first], &list->numVertices, &list->triangles[list->numTriangles],
                  &list->numTriangles, position, size);
    for (uint32_t i = first; i < list->numVertices; ++i) {
        list->vertices[i].nx *= 2.0f;
        list->vertices[i].ny *= 2.0f;
        list->vertices[i].nz *= 2.0f;
    }
    ++list->numInstances;
}

void SVN_ListAddSphere(SVN_SPHERE_LIST* list, const float* position) {
    AddModel(list, G_svnSphereModel, position, 1.3f);
}

void SVN_ListAddDiamond(SVN_DIAMOND_LIST* list, const float* position) {
    AddModel(list, G_svnDiamondModel, position, 1.5f);
}

void SVN_BuildModels() {
    SVN_MODEL& sphere = G_svnSphereModel;
    // Clearing sets the counts to 0, which the generator takes as index base, and the origin to
    // zero, so that AddModel can place a copy by adding a position.
    memset(&sphere, 0, sizeof sphere);
    SVN_BuildSphere(sphere.vertices, &sphere.numVertices, sphere.triangles, &sphere.numTriangles, sphere.origin,
                    kSvnSphereRadius);
    SVN_MODEL& diamond = G_svnDiamondModel;
    memset(&diamond, 0, sizeof diamond);
    SVN_BuildDiamond(diamond.vertices, &diamond.numVertices, diamond.triangles, &diamond.numTriangles,
                     diamond.origin, kSvnDiamondRadius);
}
