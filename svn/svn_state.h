// The synthetic-vision state: one static record G_svn with the frame of the
// terrain mesh on the graphics processor, the scene programs, the terrain
// buffers, the per-frame scene lists, the mesh under construction and the build
// flags; the small routines that place scene objects (grid boxes, the view
// wedge, matrices, the lookup-line rasteriser); the accessors of the rest of the
// display. Main loop only.
//
// Scene units: x = terrain-grid column x lonScale, z = terrain-grid row (rows
// grow southwards), y = height x 1.5 (one unit is one cell of 1/120 degree).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "grl2/backend.h"
#include "grl2/texture.h"
#include "mapdata/geometry.h"
#include "mapdata/mapqueue.h"

// ---- scene geometry -----------------------------------------------------------

// Feet to scene y (with the height exaggeration 1.5), and metres to scene y.
constexpr double kSvnFeetToScene = 0.0003291576676880407;
// The most overlay vertices and scene glyph vertices the renderer draws.
constexpr uint32_t kSvnOverlayVertsDrawn = 1999;
constexpr uint32_t kSvnSceneTextVertsDrawn = 359;
constexpr double kSvnMetresToScene = 0.0010799136069114472;
constexpr float kSvnHeightExaggeration = 1.5f;

// GRID_BOX (mapdata/geometry.h): terrain-grid cells of the mesh frame.

// The view wedge: a sector seen from its apex. Points are latitude, longitude
// (int32, 2^-18 degree).
struct SVN_WEDGE {
    int32_t apex[2], right[2], left[2];
    float rangeNm;
    float widthDeg;
    float headingDeg;
    GRID_BOX wholeBox;  // apex, right, left
    GRID_BOX farBox;    // right, left
    GRID_BOX leftBox;   // apex, left
    GRID_BOX rightBox;  // apex, right
};

// ---- the terrain mesh ---------------------------------------------------------

// A lookup line: one grid row of the region to mesh. The rasteriser marks the
// cells the polygon's edges pass; the mesh steps read the span start..end.
// The polygon is up to about 130 / cos(latitude) columns wide and 130 rows
// deep; 640 columns hold it up to 78 degrees, where the vertex cap cuts the
// mesh anyway.
constexpr uint32_t kSvnLookupLines = 131;
constexpr uint32_t kSvnLookupColumns = 640;
constexpr uint16_t kSvnLookupEmptyStart = 0xFFFF;
struct SVN_LOOKUP_LINE {
    uint8_t marks[kSvnLookupColumns];
    uint16_t count;  // end - start + 1; 0 while no edge touched the line
    uint16_t start;  // first marked column; 0xFFFF while empty
    uint16_t end;    // last marked column; 0 while empty
};

// One terrain vertex as the vertex buffer takes it (36 bytes).
struct SVN_VERTEX {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
    float code;  // terrain code 0..255
};
static_assert(sizeof(SVN_VERTEX) == 36);
struct SVN_TRIANGLE {
    uint16_t v[3];
};
static_assert(sizeof(SVN_TRIANGLE) == 6);

constexpr uint32_t kSvnMaxVertices = 32768;
constexpr uint32_t kSvnMaxTriangles = 65536;

struct SVN_MESH {
    int32_t originLat, originLon;  // aircraft position at step 0, 2^-18 degree
    float lonScale;                // cosine of the origin latitude in 5-degree bands
    float eyeAttitude[3];          // roll, pitch, heading at step 0, degrees
    float originCol;               // terrain-grid column of the origin
    float eyeHeight;               // eye height at step 0, scene units
    float originRow;               // terrain-grid row of the origin
    GRID_BOX lookupBox;            // cells of the lookup lines
    SVN_WEDGE viewWedge;           // 40 NM, 73.3333 degrees about the heading
    int32_t wedgePoints[3][2];     // apex, right, left (the map draws them)
    SVN_LOOKUP_LINE lookup[kSvnLookupLines];
    uint32_t numlookuplines;
    uint8_t useCount[kSvnMaxVertices];
    SVN_VERTEX vertices[kSvnMaxVertices];
    uint32_t numvertices;
    SVN_TRIANGLE triangles[kSvnMaxTriangles];
    float faceNormals[kSvnMaxTriangles][3];
    uint32_t numtriangles;
};

// ---- object models and lists ----------------------------------------------------

struct SVN_OBJ_VERTEX {
    float x, y, z;
    float nx, ny, nz;
};
static_assert(sizeof(SVN_OBJ_VERTEX) == 24);

struct SVN_MODEL {
    uint32_t numVertices;
    uint32_t numTriangles;
    SVN_OBJ_VERTEX vertices[92];
    SVN_TRIANGLE triangles[180];
    float origin[3];
};

template <uint32_t kVertices, uint32_t kTriangles>
struct SVN_OBJECT_LIST {
    uint32_t numInstances;
    uint32_t numVertices;
    uint32_t numTriangles;
    SVN_OBJ_VERTEX vertices[kVertices];
    SVN_TRIANGLE triangles[kTriangles];
};
using SVN_OBSTACLE_LIST = SVN_OBJECT_LIST<350, 300>;
using SVN_SPHERE_LIST = SVN_OBJECT_LIST<920, 1800>;
using SVN_DIAMOND_LIST = SVN_OBJECT_LIST<100, 160>;

// ---- highway in the sky --------------------------------------------------------

struct SVN_PATH_SET {
    uint32_t numLines;      // at most 400
    uint32_t numTextVerts;  // at most 480
    float pathColor[4];
    float lines[400][2][3];
    float textVerts[480][5];  // x, y, z, u, v
};

// Work state of the vector-area build (boxes and counters between steps).
struct SVN_VECTOR_WORK {
    GRID_BOX viewBox;
    uint32_t slot;
    uint32_t kind;
    uint32_t warnings;
};

// ---- the record ---------------------------------------------------------------

// One scene program and its uniform locations (-1: the program has none;
// 0: not looked up, never used).
struct SVN_PROGRAM {
    uint32_t program;  // 0 when it could not be built
    int32_t modelLoc;      // mModel
    int32_t colorLoc;      // color; vColors in the terrain program
    int32_t lightLoc;      // vLight
    int32_t transRotLoc;   // vTransRot
    int32_t samplerLoc;    // sTexture
    int32_t specAreaLoc;   // vSpecArea
    int32_t specColorLoc;  // vSpecColor
};

struct SVN_STATE {
    // The frame of the mesh now in the GL buffers.
    int32_t originLat, originLon;
    float lonScale;
    float originCol;
    float eyeHeight;
    float originRow;
    // The eye of the current frame.
    float eyeX, eyeY, eyeZ;
    // The scene programs; the three list programs are the GRL2 library's.
    SVN_PROGRAM terrainProgram, litProgram, flatProgram, colorProgram;
    const GRL2_PROGRAM* listColorProgram;
    const GRL2_PROGRAM* listTextProgram;
    const GRL2_PROGRAM* listImageProgram;
    SVN_PROGRAM sceneTextureProgram;
    // The GRL2 library's four textures, in the order it makes them.
    GRL2_TEXTURE* fontTexture;
    GRL2_TEXTURE* font2Texture;
    GRL2_TEXTURE* symbolTexture;
    GRL2_TEXTURE* pictureTexture;
    uint32_t groundTex;
    uint32_t drawnTriangles;
    uint32_t vertBuf, triBuf;
    float overlayLines[200][2][3];
    uint32_t numOverlayLines;
    // The renderer draws these two lists only while their counts stay below
    // the arrays' sizes (kSvnOverlayVertsDrawn, kSvnSceneTextVertsDrawn), so the
    // builders append whole triangles and whole texts within those counts.
    float overlayVerts[2000][7];  // x, y, z, r, g, b, a
    uint32_t numOverlayVerts;
    float sceneTextVerts[360][5];  // x, y, z, u, v
    uint32_t numSceneTextVerts;
    SVN_OBSTACLE_LIST obstacles100, obstacles600, obstacles2000;
    SVN_SPHERE_LIST trafficSpheres;
    SVN_DIAMOND_LIST trafficDiamonds;
    SVN_PATH_SET pathSets[3];
    SVN_MESH svn;
    float vectorVerts[10000][6];  // x, y, z, nx, ny, nz
    uint32_t numVectorVerts;
    SVN_VECTOR_WORK vectorWork;
    float skyVertices[11][7];
    float skyMatrix[16], sceneMatrix[16];
    float viewWidth, viewHeight, viewX, viewY;
    float viewAspect, nearPlane, horizonDistance;
    float viewPitch, viewRollNeg, viewHeading;
    float vSpecColor[4], vSpecArea[4];
    uint32_t tawsEnabled, tawsArmed;
    uint32_t built;           // a complete mesh is in the GL buffers
    uint32_t rebuildRequest;  // a new mesh is wanted (new terrain centre)
    uint32_t meshPending;     // step 0 started a mesh not uploaded yet
    uint32_t numRunwayVerts, numRunwayTextVerts;
    float runwayVerts[720][7];
    float runwayTextVerts[720][5];
    uint32_t vectorsChanged;
    uint32_t obstacleRebuild;
    int32_t obstacleEyeAlt;
};
extern SVN_STATE G_svn;

// The terrain colours of the scene (the vColors uniform): the map's terrain
// colours x 1.5 / 256, alpha 1, not clamped.
extern float G_svnTerrainColors[256][4];
// The ground texture: 128 x 128 opaque grey 4-4-4-4 texels.
constexpr int kSvnGroundSize = 128;
using SvnGroundTexels = std::array<uint16_t, kSvnGroundSize * kSvnGroundSize>;
extern const SvnGroundTexels G_svnGroundTexels;
extern SVN_MODEL G_svnSphereModel, G_svnDiamondModel;

// Sizes of the terrain buffers.
constexpr size_t kSvnVertBufBytes = size_t{kSvnMaxVertices} * sizeof(SVN_VERTEX);        // 1,179,648
constexpr size_t kSvnTriBufBytes = size_t{kSvnMaxTriangles} * sizeof(SVN_TRIANGLE);      // 393,216
static_assert(kSvnVertBufBytes == 1179648 && kSvnTriBufBytes == 393216);

// ---- GL programs ---------------------------------------------------------------

// Compiles one shader: its name, or 0 (the compiler's log on standard output).
uint32_t SVN_compileShader(uint32_t type, const char* source);
// Compiles both stages and links them with the five attribute slots: the
// program's name, or 0 ("SVN_buildShader: no link" logged).
uint32_t SVN_buildShader(const char* vertexSource, const char* fragmentSource);

// ---- object models --------------------------------------------------------------

// Radii of the two model tables (100 ft and 150 ft in scene units).
constexpr float kSvnSphereRadius = 0.03291576728224754f;
constexpr float kSvnDiamondRadius = 0.049373649060726166f;
// An ellipsoid of stacks x slices around position (rx across, ry up) into a
// target: vertices and triangles are its next free entries, vertexCount and
// triangleCount its running counts (read to offset the indices, then raised).
// The number of triangles written. The caller keeps room for
// 2 + (max(stacks, 2) - 1) x slices vertices and 2 x slices x max(stacks - 1, 1)
// triangles; slices outside 1..1000 write nothing.
int SVN_BuildEllipsoid(SVN_OBJ_VERTEX* vertices, uint32_t* vertexCount, SVN_TRIANGLE* triangles,
                       uint32_t* triangleCount, const float* position, float rx, float ry, int stacks, int slices);
// A six-sided cone of height size on position (7 vertices, 6 triangles).
int SVN_BuildCone(SVN_OBJ_VERTEX* vertices, uint32_t* vertexCount, SVN_TRIANGLE* triangles, uint32_t* triangleCount,
                  const float* position, float size);
// An octagonal double pyramid (10 vertices, 16 triangles).
int SVN_BuildDiamond(SVN_OBJ_VERTEX* vertices, uint32_t* vertexCount, SVN_TRIANGLE* triangles,
                     uint32_t* triangleCount, const float* position, float radius);
// A sphere of 10 x 10 (92 vertices, 180 triangles).
int SVN_BuildSphere(SVN_OBJ_VERTEX* vertices, uint32_t* vertexCount, SVN_TRIANGLE* triangles,
                    uint32_t* triangleCount, const float* position, float radius);
// One obstacle cone into a list (normals doubled); a full list takes nothing.
void SVN_ListAddCone(SVN_OBSTACLE_LIST* list, const float* position, float size);
// One instance of a model table into a list, normals x 1.3 (spheres) or 1.5
// (diamonds); nothing when the model would not fit.
void SVN_ListAddSphere(SVN_SPHERE_LIST* list, const float* position);
void SVN_ListAddDiamond(SVN_DIAMOND_LIST* list, const float* position);
// Clears and builds the two model tables (SVN_Init; tests).
void SVN_BuildModels();
// Lines of the object passes: the first five of each kind are logged, the rest
// only counted here.
struct SVN_OBJECT_STATS {
    uint32_t badTrafficCount;  // "TRAFFIC: numThreats out of bounds"
};
extern SVN_OBJECT_STATS G_svnObjectStats;

// ---- accessors and the rebuild test ------------------------------------------------

void SVN_ClearBuilt();
int SVN_IsBuilt();
void SVN_RequestRebuild();
void SVN_SetVectorsChanged();
// 1 when step 0 must start a new mesh: none built, a request pending, or the
// aircraft turned more than 5 degrees or moved more than one arc minute.
int SVN_NeedRebuild();
// End of the upload step: flags cleared, the drawn frame takes the mesh's.
void SVN_BuildDone();
// Writes "/media/card/G_svn": the record, then the four textures' texels.
void SVN_DumpState(const SVN_STATE* state);

// ---- matrices (16 floats, m[i][j] at 4i + j, handed to GL unchanged) -------------

void Mat4Identity(float* m);
void Mat4Multiply(float* result, const float* a, const float* b);
void Mat4Scale(float* m, float sx, float sy, float sz);
void Mat4Translate(float* m, float tx, float ty, float tz);
void Mat4Rotate(float* m, float angleDeg, float x, float y, float z);
void Mat4Frustum(float* m, float left, float right, float bottom, float top, float nearZ, float farZ);
void Mat4Perspective(float* m, float fovyDeg, float aspect, float nearZ, float farZ);

// ---- scene geometry routines -------------------------------------------------------

// SvnNearest, SvnSaturate16 and GridBoxAroundPoint: mapdata/geometry.h.

// Grid column and row of a position (latitude, longitude) in a mesh's frame,
// and its scene x.
float SVN_GridCol(const SVN_MESH* mesh, const int32_t* position);
float SVN_GridRow(const SVN_MESH* mesh, const int32_t* position);
float SVN_SceneX(const SVN_MESH* mesh, const int32_t* position);

void GridBoxReset(GRID_BOX* box);
void GridBoxFromPosition(GRID_BOX* box, const int32_t* position);
void GridBoxAddPosition(GRID_BOX* box, const int32_t* position);
// The same on a cell (column, row) and on two and three positions, and the
// diagnostic prints of a box and a cell on standard output.
void GridBoxAddCell(GRID_BOX* box, const int16_t* cell);
void GridBoxFromTwoPositions(GRID_BOX* box, const int32_t* a, const int32_t* b);
void GridBoxFromThreePositions(GRID_BOX* box, const int32_t* a, const int32_t* b, const int32_t* c);
void GridBoxPrint(const GRID_BOX* box);
void GridCellPrint(const int16_t* cell);

void Vec3RotateX(float* v, float s, float angle);
void Vec3RotateY(float* v, float s, float angle);
void Vec3RotateZ(float* v, float s, float angle);
float* Vec3Normalize(float* v);
void TriangleNormal(float* out, const float* a, const float* b, const float* c);

float TerrainGridHeightM(const int32_t* position);

void SVN_WedgeBuild(SVN_WEDGE* wedge, const int32_t* apex, float rangeNm, float headingDeg, float widthDeg);
int SVN_WedgeOutside(const SVN_WEDGE* wedge, const int32_t* position);

// ---- the lookup-line rasteriser -----------------------------------------------------

// Cells are (column, row) int16 pairs.
void SVN_OffsetCell(const SVN_MESH* mesh, int16_t* cell, float heading, float offset, float distance);
void SVN_RasterLine(const int16_t* from, const int16_t* to, const GRID_BOX* box, SVN_MESH* mesh);
void SVN_MarkLookupCell(SVN_MESH* mesh, uint32_t x, uint32_t y, uint8_t value);
