// The step-by-step scene build: the terrain mesh (lookup lines, airport
// flattening, vertices, triangles, normals), the builder's cycle, the sky and
// ground backdrop, terrain awareness, the overlay lists and the renderer.
#pragma once
#include <cstddef>
#include <cstdint>

#include "map/map_page.h"
#include "svn/svn_state.h"

// The builder's cycle, the warning counters of the mesh steps and the counts
// of the map's loads the build flags have taken (SVN_TakeMapNews).
struct SVN_BUILD_STATE {
    int32_t step;         // next step 0..7
    uint32_t frameCount;  // frames drawn with a mesh (blink phase)
    uint32_t vertexWarnings, triangleWarnings, surfaceWarnings, normalizeWarnings;
    MAP_LOAD_NEWS newsTaken;
};
extern SVN_BUILD_STATE G_svnBuild;
extern int32_t G_svnStepsPerCall;  // 8 at start, then 1
extern int32_t G_svnFirstDraw;     // 1 until the first SVN_draw
extern float G_svnProjection[16];
extern float G_svnLight[3], G_svnObjectLight[3];
// G_svnAirports (map/map_page.h), the airports ahead that the map fills: their
// runways are built and the terrain under them is flattened to the field
// elevation.

// Back to the start state (tests): mesh, flags, cycle and lists cleared, what
// the map's loads reported so far taken as seen; the GL objects and programs
// are kept.
void SVN_ResetBuild();

// ---- terrain mesh -----------------------------------------------------------------

void SVN_buildLookupLines(SVN_MESH* mesh, const float* attitude);
void SVN_flattenAirports();
void SVN_flattenAirport(const MAP_BBOX* box, float feet);
void SVN_buildVerticesList(SVN_MESH* mesh);
void SVN_buildTriangleList(SVN_MESH* mesh);
void SVN_buildFaceNormals(SVN_MESH* mesh);
void SVN_buildSurfaceNormals(SVN_MESH* mesh);
void SVN_normalizeVertexNormals(SVN_MESH* mesh);
void SVN_buildMesh(SVN_MESH* mesh, const float* attitude);
// Diagnostic dumps of the mesh on standard output, one line per element.
void SVN_DumpFaceNormals(const SVN_MESH* mesh);
void SVN_DumpTriangles(const SVN_MESH* mesh);
void SVN_DumpVertices(const SVN_MESH* mesh);
// The cosine of a latitude (2^-18 degree) reduced to its 5-degree band.
float SVN_LonScale(int32_t lat);

// ---- backdrop, awareness, overlays -------------------------------------------------

void SVN_buildSky();
// Terrain code of an altitude in feet (saturated; NaN gives the code of 0 ft).
int32_t SVN_TawsCode(float feet);
void SVN_TawsCheck();
void SVN_ResetOverlays();
void SVN_AddQuadOutline(const float corners[4][3]);
void SVN_AddWideSegment(float dx, float dz, float x0, float z0, float x1, float z1, float w, float e, float y0,
                        float y1, float r, float g, float b);

// ---- the renderer ---------------------------------------------------------------------

float SVN_ViewSceneX(const int32_t* position);
float SVN_ViewGridRow(const int32_t* position);
// The view arithmetic of a frame without GL: eye, view box, planes, matrices.
void SVN_SetupView();
void SVN_DrawTerrain(uint32_t triangles, int32_t stride);
// One object list in the lit program's current colour: slot 0 from the
// positions, slot 1 from the normals (3 floats each, both with the given
// stride in bytes), then triangleCount x 3 16-bit indices from client memory.
void SVN_DrawObjectList(const float* vertices, int32_t stride, const float* normals, const uint16_t* triangles,
                        uint32_t triangleCount);
// SVN_draw's passes, in its order; each sets the depth test it needs, so that
// one can be drawn alone after SVN_DrawBegin (the pass benchmark does).
void SVN_DrawBegin();  // first-draw build, view, viewport, line width, buffers unbound
int SVN_DrawActive();  // the frame of the last SVN_DrawBegin draws a scene (else backdrop only)
void SVN_DrawBackdrop();
void SVN_DrawTerrainPass();
void SVN_DrawVectorPass();
void SVN_DrawObjectPass();
void SVN_DrawOverlayPass();
void SVN_DrawPathPass();
void SVN_DrawRunwayPass();
void SVN_DrawEnd();  // depth test off, flush, error check, full-screen viewport
void SVN_FirstDraw();
// The height read-out "AGL: <height> <altitude source>" (SVN_UpdateAglText);
// 0 (nothing) while synthetic vision is off.
int SVN_FormatAglText(char* text, size_t size);

// The scene objects, built by the object step of the scene builder after the
// mesh: vector areas when the cached sets changed, obstacle cones when the eye
// moved 50 ft, then every step the runways of the airports ahead, the highway
// in the sky (when on) and the traffic.
// Vector areas: every cached vector set whose box meets the view, walked
// area by area; one area's stored triangles laid at its lowest terrain.
void SVN_buildVectors(SVN_MESH* mesh);
void SVN_addVectorBlock(SVN_MESH* mesh, VECTOR_BLOCK* block, int32_t kind);
void SVN_addVectorTriangles(SVN_MESH* mesh, const MAP_POINT* points, uint32_t pointCount, const MAP_POINT* triangles,
                            uint32_t triangleCount, uint32_t outlineCount);
void SVN_buildObstacles();
int SVN_buildCheckRunways(MAP_ITEM* item);
void SVN_buildSelectedRunways(MAP_ITEM* item);
void SVN_buildHits();
void SVN_buildTraffic();
