// The scene builder's cycle, the sky and ground backdrop, terrain awareness,
// the overlay lists, the renderer of the scene and the AGL read-out.
#include <GLES2/gl2.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/nvram.h"
#include "core/syslog.h"
#include "devices/navdata.h"
#include "engine/engine.h"
#include "grl2/backend.h"
#include "grl2/drawtext.h"
#include "grl2/palette.h"
#include "mapdata/mapdb.h"
#include "mapdata/mapheader.h"
#include "svn/svn.h"
#include "svn/svn_build.h"
#include "ui/screen.h"

SVN_BUILD_STATE G_svnBuild;
int32_t G_svnStepsPerCall = 8;
int32_t G_svnFirstDraw = 1;
float G_svnProjection[16];
float G_svnLight[3], G_svnObjectLight[3];

namespace {

constexpr float kRed[4] = {1, 0, 0, 1};
constexpr float kYellow[4] = {1, 1, 0, 1};
constexpr float kGrey[4] = {0.5f, 0.5f, 0.5f, 1};
constexpr float kWhite[4] = {1, 1, 1, 1};

// Nearest integer of a float for a log line (NaN 0, saturated).
int LogInt(float v) { return SvnNearest(static_cast<double>(v)); }

float Clamp(float v, float lo, float hi) {
    if (!(v >= lo)) return lo;  // NaN gives the lower limit
    return v > hi ? hi : v;
}

void UploadMesh() {
    SVN_STATE& s = G_svn;
    GRL2_BindBuffer(GL_ARRAY_BUFFER, s.vertBuf);
    if (s.svn.numvertices > 0)
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(s.svn.numvertices * sizeof(SVN_VERTEX)),
                        s.svn.vertices);
    GRL2_BindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.triBuf);
    if (s.svn.numtriangles > 0)
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0,
                        static_cast<GLsizeiptr>(s.svn.numtriangles * sizeof(SVN_TRIANGLE)), s.svn.triangles);
}

// Runway airport list of one object step.
struct RUNWAY_LIST {
    int32_t count;
    MAP_ITEM items[10];
};
RUNWAY_LIST g_runwayList;

bool InList(const RUNWAY_LIST& list, const MAP_ITEM& item) {
    for (int32_t i = 0; i < list.count; ++i)
        if (SamePoint(&list.items[i].airport.lat, &item.airport.lat)) return true;
    return false;
}

void LoadRunwaysOf(MAP_ITEM* item) {
    if (item->itemKind == 1 && item->airportLoaded != 0 && item->runwaysLoaded == 0)
        MapLoadRunways(item, &G_mapHeader);
}

void BuildRunwayList() {
    RUNWAY_LIST& list = g_runwayList;
    list.count = 0;
    bool selectedListed = false;
    LoadRunwaysOf(&G_mapSelItem);
    if (SVN_buildCheckRunways(&G_mapSelItem)) {
        list.items[list.count++] = G_mapSelItem;
        selectedListed = true;
    }
    const int32_t src = G_Nav.mapSrc;
    if (src >= 0 && src < static_cast<int32_t>(sizeof G_navWptItems / sizeof G_navWptItems[0])) {
        MAP_ITEM* wpt = &G_navWptItems[src];
        LoadRunwaysOf(wpt);
        if (SVN_buildCheckRunways(wpt) &&
            !(selectedListed && SamePoint(&wpt->airport.lat, &G_mapSelItem.airport.lat)))
            list.items[list.count++] = *wpt;
    }
    const int32_t n = G_svnAirports.count < 0 ? 0 : G_svnAirports.count > 8 ? 8 : G_svnAirports.count;
    for (int32_t i = 0; i < n && list.count < 9; ++i) {
        MAP_ITEM* item = &G_svnAirports.items[i];
        if (item->airportLoaded == 0) continue;
        if (SVN_buildCheckRunways(item) && !InList(list, *item)) list.items[list.count++] = *item;
    }
}

void ObjectStep() {
    SVN_STATE& s = G_svn;
    if (s.vectorsChanged != 0) {
        s.vectorsChanged = 0;
        SVN_buildVectors(&s.svn);
    }
    const float eye = SVN_GetEyeAltitude();
    const double diff = std::trunc(static_cast<double>(s.obstacleEyeAlt) - static_cast<double>(eye));
    if (s.obstacleRebuild != 0 || !(fabs(diff) <= 50.0)) {
        s.obstacleRebuild = 0;
        const double t = std::trunc(static_cast<double>(eye));
        s.obstacleEyeAlt = t > -2147483648.0 && t < 2147483648.0 ? static_cast<int32_t>(t) : 0;
        SVN_buildObstacles();
    }
    SVN_ResetOverlays();
    if (!G_efisRegion.active) return;
    BuildRunwayList();
    s.numRunwayVerts = 0;
    s.numRunwayTextVerts = 0;
    for (int32_t i = 0; i < g_runwayList.count; ++i) SVN_buildSelectedRunways(&g_runwayList.items[i]);
    if (G_NVRam.displayOpts & 0x04) SVN_buildHits();
    SVN_buildTraffic();
}

void RunStep(int32_t step) {
    SVN_STATE& s = G_svn;
    SVN_MESH& mesh = s.svn;
    switch (step) {
        case 0: {
            if (TerrainGridValid() && SVN_NeedRebuild()) {
                const float attitude[3] = {G_FlightData.roll, G_FlightData.pitch, G_FlightData.heading};
                SVN_buildLookupLines(&mesh, attitude);
                s.meshPending = 1;
                s.vectorsChanged = 1;
                s.obstacleRebuild = 1;
            } else {
                G_svnBuild.step = 6;
            }
            break;
        }
        case 1:
            SVN_flattenAirports();
            SVN_buildVerticesList(&mesh);
            break;
        case 2: SVN_buildTriangleList(&mesh); break;
        case 3: SVN_buildFaceNormals(&mesh); break;
        case 4: SVN_buildSurfaceNormals(&mesh); break;
        case 5: SVN_normalizeVertexNormals(&mesh); break;
        case 6:
            UploadMesh();
            s.drawnTriangles = mesh.numtriangles;
            SVN_BuildDone();
            break;
        default: ObjectStep(); break;
    }
}

}  // namespace

void SVN_ResetBuild() {
    SVN_STATE& s = G_svn;
    memset(&s.svn, 0, sizeof s.svn);
    s.originLat = s.originLon = 0;
    s.lonScale = s.originCol = s.eyeHeight = s.originRow = 0.0f;
    s.drawnTriangles = 0;
    s.built = s.rebuildRequest = s.meshPending = 0;
    s.vectorsChanged = s.obstacleRebuild = 0;
    s.obstacleEyeAlt = 0;
    s.tawsArmed = s.tawsEnabled = 0;
    s.numRunwayVerts = s.numRunwayTextVerts = 0;
    s.numVectorVerts = 0;
    SVN_ResetOverlays();
    G_svnBuild = SVN_BUILD_STATE{};
    G_svnBuild.newsTaken = G_mapLoadNews;
    G_svnAgl = SVN_AGL_READOUT{};
    G_svnStepsPerCall = 8;
    G_svnFirstDraw = 1;
}

// ---- the builder ------------------------------------------------------------------

void SVN_buildScene() {
    SVN_TakeMapNews();
    for (int32_t count = 0; count < G_svnStepsPerCall; ++count) {
        RunStep(G_svnBuild.step);
        G_svnBuild.step = (G_svnBuild.step + 1) % 8;
    }
    G_svnStepsPerCall = 1;
}

// ---- backdrop ------------------------------------------------------------------------

void SVN_buildSky() {
    SVN_STATE& s = G_svn;
    const float d = -0.95f * s.horizonDistance;
    memset(s.skyVertices, 0, sizeof s.skyVertices);
    float ground[3] = {0.375f, 0.3125f, 0.1875f};
    const float elev = G_FlightData.terrainElev;
    if (SVN_IsEnabled() && SVN_IsBuilt() && elev != -32768.0f && elev < 5000.0f && elev > -40000.0f) {
        const double c = std::trunc(25.0 + static_cast<double>(elev) * 0.015243291590633166);
        int32_t code = static_cast<int32_t>(c);
        if (code < 0) code = -code;
        if (code > 255) code = 255;
        for (int k = 0; k < 3; ++k) ground[k] = G_svnTerrainColors[code][k] * 0.5f;
    }
    auto set = [&](int i, float x, float y, float z, float r, float g, float b) {
        float* v = s.skyVertices[i];
        v[0] = x, v[1] = y, v[2] = z, v[3] = r, v[4] = g, v[5] = b, v[6] = 1.0f;
    };
    set(0, -70, 0, d, 0, 0, 0);
    set(1, 0, -1, 0, ground[0], ground[1], ground[2]);
    set(2, 70, 0, d, 0, 0, 0);
    set(3, -70, 0, d, 0.4f, 0.4f, 0.6f);
    set(4, 70, 0, d, 0.4f, 0.4f, 0.6f);
    float p[3] = {70, 0, d};
    for (int k = 0; k < 3; ++k) {
        Vec3RotateX(p, 1.0f, 0.5235988f);
        const float c = k == 0 ? 0.4f : 0.1f, b = k == 0 ? 0.6f : 0.3f;
        set(5 + 2 * k, -p[0], p[1], p[2], c, c, b);
        set(6 + 2 * k, p[0], p[1], p[2], c, c, b);
    }
}

// ---- terrain awareness -------------------------------------------------------------------

int32_t SVN_TawsCode(float feet) {
    const double c = std::trunc(25.0 + static_cast<double>(feet) * 0.015243291590633166);
    if (c != c) return 25;
    if (c <= 4.0) return 5;
    if (c >= 256.0) return 256;
    return static_cast<int32_t>(c);
}

void SVN_TawsCheck() {
    SVN_STATE& s = G_svn;
    const float eye = SVN_GetEyeAltitude();
    const float agl = SVN_GetAgl();
    const float v = G_FlightData.ias;
    const float minSpd = static_cast<float>(G_NVRam.svnTawsMinSpd);
    if (v < 25.0f && s.tawsArmed != 0) {
        s.tawsArmed = 0;
        SysLog("INFO: SVN TAWS DISARMED @%d KTS and %d FT AGL\n", LogInt(v), LogInt(agl));
    } else if (v >= 25.0f && agl > 1200.0f && s.tawsArmed == 0) {
        s.tawsArmed = 1;
        SysLog("INFO: SVN TAWS ARMED @%d KTS and %d FT AGL\n", LogInt(v), LogInt(agl));
    }
    bool on = false;
    if (s.tawsArmed == 0) {
        s.tawsEnabled = 0;
    } else if (s.tawsEnabled != 0) {
        if (v < minSpd) {
            s.tawsEnabled = 0;
            SysLog("INFO: SVN TAWS DISABLED @%d KTS and %d FT AGL\n", LogInt(v), LogInt(agl));
        } else {
            on = true;
        }
    } else if (v > minSpd + 5.0f) {
        s.tawsEnabled = 1;
        SysLog("INFO: SVN TAWS ENABLED @%d KTS and %d FT AGL\n", LogInt(v), LogInt(agl));
        on = true;
    }
    const int32_t red = on ? SVN_TawsCode(eye - 100.0f) : 256;
    const int32_t yellow = on ? SVN_TawsCode(eye - 1000.0f) : 256;
    s.vSpecColor[0] = static_cast<float>(red);
    s.vSpecColor[1] = 2.0f;
    s.vSpecColor[2] = static_cast<float>(yellow);
    s.vSpecColor[3] = 1.0f;
    s.vSpecArea[0] = s.eyeX - 12.0f;
    s.vSpecArea[1] = s.eyeX + 12.0f;
    s.vSpecArea[2] = s.eyeZ - 12.0f;
    s.vSpecArea[3] = s.eyeZ + 12.0f;
}

// ---- overlay lists ---------------------------------------------------------------------

void SVN_ResetOverlays() {
    G_svn.numOverlayVerts = 0;
    G_svn.numSceneTextVerts = 0;
    G_svn.numOverlayLines = 0;
}

void SVN_AddQuadOutline(const float corners[4][3]) {
    SVN_STATE& s = G_svn;
    for (int i = 0; i < 4; ++i) {
        if (s.numOverlayLines + 3 > 200) return;
        const float* a = corners[i];
        const float* b = corners[(i + 1) % 4];
        float(*line)[3] = s.overlayLines[s.numOverlayLines++];
        for (int k = 0; k < 3; ++k) {
            line[0][k] = a[k];
            line[1][k] = b[k];
        }
    }
}

void SVN_AddWideSegment(float dx, float dz, float x0, float z0, float x1, float z1, float w, float e, float y0,
                        float y1, float r, float g, float b) {
    SVN_STATE& s = G_svn;
    const float p1[3] = {x0 + e * dx + w * dz, y0, z0 + e * dz - w * dx};
    const float p2[3] = {x0 + e * dx - w * dz, y0, z0 + e * dz + w * dx};
    const float p3[3] = {x1 - e * dx - w * dz, y1, z1 - e * dz + w * dx};
    const float p4[3] = {x1 - e * dx + w * dz, y1, z1 - e * dz - w * dx};
    const float* order[6] = {p1, p2, p3, p4, p3, p1};
    if (s.numOverlayVerts + 6 > kSvnOverlayVertsDrawn) return;
    for (const float* p : order) {
        float* v = s.overlayVerts[s.numOverlayVerts++];
        v[0] = p[0], v[1] = p[1], v[2] = p[2], v[3] = r, v[4] = g, v[5] = b, v[6] = 1.0f;
    }
}

// ---- the renderer -----------------------------------------------------------------------

float SVN_ViewSceneX(const int32_t* position) {
    const SVN_STATE& s = G_svn;
    const double col = static_cast<double>(s.originCol) +
                       (static_cast<double>(position[1]) - static_cast<double>(s.originLon)) * 120.0 / 262144.0;
    return static_cast<float>(col * static_cast<double>(s.lonScale));
}

float SVN_ViewGridRow(const int32_t* position) {
    const SVN_STATE& s = G_svn;
    return static_cast<float>(static_cast<double>(s.originRow) -
                              (static_cast<double>(position[0]) - static_cast<double>(s.originLat)) * 120.0 / 262144.0);
}

namespace {

bool g_active;  // the frame draws an active scene

}  // namespace

void SVN_SetupView() {
    SVN_STATE& s = G_svn;
    const float eyeAlt = SVN_GetEyeAltitude();
    float agl = SVN_GetAgl();
    g_active = SVN_IsEnabled() && SVN_IsBuilt();
    if (g_active) {
        if (!(agl >= 10.0f)) agl = 10.0f;
        s.eyeY = static_cast<float>(static_cast<double>(eyeAlt * kSvnHeightExaggeration) * kSvnFeetToScene);
        if (!std::isfinite(s.eyeY)) s.eyeY = 0.0f;
    } else {
        agl = -1.0f;
        s.eyeY = 0.0f;
    }
    const int32_t pos[2] = {G_FlightData.lat, G_FlightData.lon};
    s.eyeX = SVN_ViewSceneX(pos);
    s.eyeZ = SVN_ViewGridRow(pos);
    s.viewWidth = 960.0f;
    s.viewHeight = 930.0f;
    s.viewAspect = 1.0322580f;
    s.viewY = -155.0f;
    s.viewX = G_efisRegion.variant != 0 ? -310.0f : -160.0f;
    if (agl > 0.0f) {
        const float a = Clamp(agl, 10.0f, 1800.0f);
        s.nearPlane = a * 0.00026f;
        s.horizonDistance = static_cast<float>(2.0 * (0.86898 * sqrt(1.7433751743375174 * static_cast<double>(a))));
    } else {
        s.nearPlane = 0.0036f;
        s.horizonDistance = 100.0f;
    }
    s.nearPlane = Clamp(s.nearPlane, 0.0036f, 0.1f);
    s.horizonDistance = Clamp(s.horizonDistance, 10.0f, 100.0f);
    // Angles that are not numbers draw the scene level and north.
    auto finite = [](float v) { return std::isfinite(v) ? v : 0.0f; };
    s.viewPitch = finite(G_FlightData.pitch);
    s.viewRollNeg = -finite(G_FlightData.roll);
    s.viewHeading = finite(G_FlightData.heading);
    SVN_buildSky();

    Mat4Identity(G_svnProjection);
    Mat4Perspective(G_svnProjection, 930.0f * 0.0833333358168602f, s.viewAspect, s.nearPlane, s.horizonDistance);
    Mat4Scale(G_svnProjection, 1, 1, 1);

    Mat4Identity(s.skyMatrix);
    Mat4Rotate(s.skyMatrix, s.viewRollNeg, 0, 0, 1);
    Mat4Rotate(s.skyMatrix, s.viewPitch, 1, 0, 0);
    if (g_active) Mat4Translate(s.skyMatrix, 0, -s.eyeY, 0);
    Mat4Multiply(s.skyMatrix, s.skyMatrix, G_svnProjection);

    Mat4Identity(s.sceneMatrix);
    Mat4Multiply(s.sceneMatrix, s.sceneMatrix, G_svnProjection);
    Mat4Rotate(s.sceneMatrix, s.viewRollNeg, 0, 0, 1);
    Mat4Rotate(s.sceneMatrix, s.viewPitch, 1, 0, 0);
    Mat4Rotate(s.sceneMatrix, s.viewHeading, 0, -1, 0);
    Mat4Translate(s.sceneMatrix, -s.eyeX, -s.eyeY, -s.eyeZ);

    const float h = -s.viewHeading * 3.14159265f / 180.0f;
    G_svnLight[0] = -0.7745970f, G_svnLight[1] = 0.4472140f, G_svnLight[2] = 0.4472140f;
    Vec3RotateY(G_svnLight, 1.0f, h);
    G_svnObjectLight[0] = 0.0f, G_svnObjectLight[1] = 0.0f, G_svnObjectLight[2] = 1.0f;
    Vec3RotateY(G_svnObjectLight, 1.0f, h);
}

void SVN_DrawTerrain(uint32_t triangles, int32_t stride) {
    glVertexAttribPointer(GRL2_ATTR_POSITION, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
    glVertexAttribPointer(GRL2_ATTR_NORMAL, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(12));
    glVertexAttribPointer(GRL2_ATTR_TEXCOORD, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(24));
    glVertexAttribPointer(GRL2_ATTR_FCOLOR, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(32));
    // The terrain program reads no vColor; its slot stays enabled for the
    // lists, so it is pointed into the bound buffer rather than at a short
    // client array that a driver might still fetch for every index.
    glVertexAttribPointer(GRL2_ATTR_COLOR, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(triangles * 3), GL_UNSIGNED_SHORT, nullptr);
}

void SVN_DrawObjectList(const float* vertices, int32_t stride, const float* normals, const uint16_t* triangles,
                        uint32_t triangleCount) {
    glVertexAttribPointer(GRL2_ATTR_POSITION, 3, GL_FLOAT, GL_FALSE, stride, vertices);
    glVertexAttribPointer(GRL2_ATTR_NORMAL, 3, GL_FLOAT, GL_FALSE, stride, normals);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(triangleCount * 3), GL_UNSIGNED_SHORT, triangles);
}

void SVN_FirstDraw() {
    SVN_buildSky();
    const float attitude[3] = {G_FlightData.roll, G_FlightData.pitch, G_FlightData.heading};
    SVN_buildMesh(&G_svn.svn, attitude);
    UploadMesh();
}

namespace {

// A non-empty object list in a colour of its own.
template <typename List>
void DrawObjectList(const List& list, const float* color) {
    if (list.numInstances == 0 || list.numTriangles == 0) return;
    glUniform4fv(G_svn.litProgram.colorLoc, 1, color);
    SVN_DrawObjectList(&list.vertices[0].x, 24, &list.vertices[0].nx, list.triangles[0].v, list.numTriangles);
}

// Glyph quads of the font atlas. The atlas is premultiplied white, so the
// blend colour tints the ink: runway designators and airport signs take
// palette colour 31 (`tinted`), the highway's labels stay white. The blend
// colour is left at white afterwards.
void GlyphPass(const float (*verts)[5], uint32_t count, bool tinted) {
    const SVN_STATE& s = G_svn;
    glUseProgram(s.sceneTextureProgram.program);
    if (s.fontTexture != nullptr) GRL2_BindTexture(0, GL_TEXTURE_2D, s.fontTexture->glName);
    glUniform1i(s.sceneTextureProgram.samplerLoc, 0);
    glBlendFunc(GL_CONSTANT_COLOR, GL_ONE_MINUS_SRC_ALPHA);
    if (tinted)
        glBlendColor(G_palette[31][0], G_palette[31][1], G_palette[31][2], 1);
    else
        glBlendColor(1, 1, 1, 1);
    glUniformMatrix4fv(s.sceneTextureProgram.modelLoc, 1, GL_FALSE, s.sceneMatrix);
    glVertexAttribPointer(GRL2_ATTR_POSITION, 3, GL_FLOAT, GL_FALSE, 20, &verts[0][0]);
    glVertexAttribPointer(GRL2_ATTR_TEXCOORD, 2, GL_FLOAT, GL_FALSE, 20, &verts[0][3]);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(count));
    glBlendColor(1, 1, 1, 1);
}

void LineSet(const float (*lines)[2][3], uint32_t count, const float* color) {
    const SVN_STATE& s = G_svn;
    glUseProgram(s.flatProgram.program);
    glUniformMatrix4fv(s.flatProgram.modelLoc, 1, GL_FALSE, s.sceneMatrix);
    glUniform4fv(s.flatProgram.colorLoc, 1, color);
    glVertexAttribPointer(GRL2_ATTR_POSITION, 3, GL_FLOAT, GL_FALSE, 12, &lines[0][0][0]);
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(count * 2));
}

}  // namespace

void SVN_DrawBegin() {
    SVN_STATE& s = G_svn;
    if (G_svnFirstDraw != 0) {
        G_svnFirstDraw = 0;
        SVN_FirstDraw();
    }
    SVN_SetupView();
    glViewport(static_cast<int>(s.viewX), static_cast<int>(s.viewY), static_cast<int>(s.viewWidth),
               static_cast<int>(s.viewHeight));
    GRL2_LineWidth(1.0f);
    GRL2_BindBuffer(GL_ARRAY_BUFFER, 0);
    GRL2_BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

int SVN_DrawActive() { return g_active ? 1 : 0; }

void SVN_DrawBackdrop() {
    const SVN_STATE& s = G_svn;

    // The backdrop stands behind everything: it neither tests nor writes
    // depth, so that terrain below sea level still shows in front of its
    // ground, and its sky at 95 % of the far plane is not lost to the depth
    // buffer's rounding at the far end. Its colours are opaque (alpha 1), so
    // blending would give the same pixels at the price of reading each one
    // back: it is drawn with blending off, which also lets Mesa's rasteriser
    // drop the frame's colour clear under it.
    GRL2_EnableDepthTest(0);
    glDepthMask(GL_FALSE);
    glUseProgram(s.colorProgram.program);
    glUniformMatrix4fv(s.colorProgram.modelLoc, 1, GL_FALSE, s.skyMatrix);
    glVertexAttribPointer(GRL2_ATTR_POSITION, 3, GL_FLOAT, GL_FALSE, 28, &s.skyVertices[0][0]);
    glVertexAttribPointer(GRL2_ATTR_COLOR, 4, GL_FLOAT, GL_FALSE, 28, &s.skyVertices[0][3]);
    glDisable(GL_BLEND);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 11);
    glEnable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

void SVN_DrawTerrainPass() {
    SVN_STATE& s = G_svn;
    // Without its buffers (no GL objects made) the terrain is not drawn.
    if (s.drawnTriangles == 0 || s.vertBuf == 0 || s.triBuf == 0) return;
    SVN_TawsCheck();
    GRL2_EnableDepthTest(1);
    GRL2_BindBuffer(GL_ARRAY_BUFFER, s.vertBuf);
    GRL2_BindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.triBuf);
    const SVN_PROGRAM& t = s.terrainProgram;
    glUseProgram(t.program);
    glUniformMatrix4fv(t.modelLoc, 1, GL_FALSE, s.sceneMatrix);
    glUniform4fv(t.colorLoc, 256, &G_svnTerrainColors[0][0]);
    glUniform3fv(t.lightLoc, 1, G_svnLight);
    glUniform4fv(t.specAreaLoc, 1, s.vSpecArea);
    glUniform4fv(t.specColorLoc, 1, s.vSpecColor);
    GRL2_BindTexture(1, GL_TEXTURE_2D, s.groundTex);
    glUniform1i(t.samplerLoc, 1);
    // Terrain is opaque (alpha 1.0 times opaque texels): blending off gives the
    // same pixels without reading the frame back under every fragment.
    glDisable(GL_BLEND);
    SVN_DrawTerrain(s.drawnTriangles, 36);
    glEnable(GL_BLEND);
}

void SVN_DrawVectorPass() {
    const SVN_STATE& s = G_svn;
    if (s.numVectorVerts == 0) return;
    GRL2_BindBuffer(GL_ARRAY_BUFFER, 0);
    GRL2_BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glUseProgram(s.litProgram.program);
    glUniformMatrix4fv(s.litProgram.modelLoc, 1, GL_FALSE, s.sceneMatrix);
    glUniform3fv(s.litProgram.lightLoc, 1, G_svnLight);
    const float water[4] = {G_svnTerrainColors[0][0], G_svnTerrainColors[0][1], G_svnTerrainColors[0][2], 1};
    glUniform4fv(s.litProgram.colorLoc, 1, water);
    glVertexAttribPointer(GRL2_ATTR_POSITION, 3, GL_FLOAT, GL_FALSE, 24, &s.vectorVerts[0][0]);
    glVertexAttribPointer(GRL2_ATTR_NORMAL, 3, GL_FLOAT, GL_FALSE, 24, &s.vectorVerts[0][3]);
    GRL2_EnableDepthTest(0);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(s.numVectorVerts > 10000 ? 10000 : s.numVectorVerts));
}

void SVN_DrawObjectPass() {
    const SVN_STATE& s = G_svn;
    GRL2_BindBuffer(GL_ARRAY_BUFFER, 0);
    GRL2_BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    const uint32_t blink20 = G_svnBuild.frameCount % 20, blink10 = G_svnBuild.frameCount % 10;
    if (s.obstacles100.numInstances + s.obstacles600.numInstances + s.obstacles2000.numInstances != 0) {
        GRL2_EnableDepthTest(1);
        glUseProgram(s.litProgram.program);
        glUniformMatrix4fv(s.litProgram.modelLoc, 1, GL_FALSE, s.sceneMatrix);
        glUniform3fv(s.litProgram.lightLoc, 1, G_svnObjectLight);
        DrawObjectList(s.obstacles100, blink20 == 0 ? kWhite : kRed);
        DrawObjectList(s.obstacles600, blink20 == 0 ? kWhite : kYellow);
        DrawObjectList(s.obstacles2000, blink20 == 0 ? kWhite : kGrey);
    }
    if (s.trafficSpheres.numInstances + s.trafficDiamonds.numInstances != 0) {
        GRL2_EnableDepthTest(1);
        glUseProgram(s.litProgram.program);
        glUniformMatrix4fv(s.litProgram.modelLoc, 1, GL_FALSE, s.sceneMatrix);
        glUniform3fv(s.litProgram.lightLoc, 1, G_svnObjectLight);
        DrawObjectList(s.trafficSpheres, blink10 == 0 ? kWhite : kYellow);
        DrawObjectList(s.trafficDiamonds, blink10 == 0 ? kWhite : kYellow);
    }
}

void SVN_DrawOverlayPass() {
    SVN_STATE& s = G_svn;
    GRL2_EnableDepthTest(0);
    if (s.numOverlayLines != 0) LineSet(s.overlayLines, s.numOverlayLines > 200 ? 200 : s.numOverlayLines, kWhite);
    if (s.numOverlayVerts >= 1 && s.numOverlayVerts <= kSvnOverlayVertsDrawn) {
        glUseProgram(s.colorProgram.program);
        glUniformMatrix4fv(s.colorProgram.modelLoc, 1, GL_FALSE, s.sceneMatrix);
        glVertexAttribPointer(GRL2_ATTR_POSITION, 3, GL_FLOAT, GL_FALSE, 28, &s.overlayVerts[0][0]);
        glVertexAttribPointer(GRL2_ATTR_COLOR, 4, GL_FLOAT, GL_FALSE, 28, &s.overlayVerts[0][3]);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(s.numOverlayVerts));
        if (s.numSceneTextVerts >= 1 && s.numSceneTextVerts <= kSvnSceneTextVertsDrawn)
            GlyphPass(s.sceneTextVerts, s.numSceneTextVerts, true);
        else
            s.numSceneTextVerts = 0;
    } else {
        s.numOverlayVerts = 0;
        s.numSceneTextVerts = 0;
    }
}

void SVN_DrawPathPass() {
    const SVN_STATE& s = G_svn;
    if ((G_NVRam.displayOpts & 0x04) == 0) return;
    GRL2_EnableDepthTest(0);
    const uint32_t blink10 = G_svnBuild.frameCount % 10;
    for (int k = 0; k < 3; ++k) {
        const SVN_PATH_SET& set = s.pathSets[k];
        if (set.numLines != 0) {
            GRL2_LineWidth(2.0f);
            LineSet(set.lines, set.numLines > 400 ? 400 : set.numLines,
                    k == 2 && blink10 == 0 ? kWhite : set.pathColor);
            GRL2_LineWidth(1.0f);
        }
        if (set.numTextVerts != 0) GlyphPass(set.textVerts, set.numTextVerts > 480 ? 480 : set.numTextVerts, false);
    }
}

void SVN_DrawRunwayPass() {
    const SVN_STATE& s = G_svn;
    if (s.numRunwayVerts == 0) return;
    GRL2_EnableDepthTest(1);
    glUseProgram(s.colorProgram.program);
    glUniformMatrix4fv(s.colorProgram.modelLoc, 1, GL_FALSE, s.sceneMatrix);
    glVertexAttribPointer(GRL2_ATTR_POSITION, 3, GL_FLOAT, GL_FALSE, 28, &s.runwayVerts[0][0]);
    glVertexAttribPointer(GRL2_ATTR_COLOR, 4, GL_FLOAT, GL_FALSE, 28, &s.runwayVerts[0][3]);
    // A sign's letters stand a hair in front of its panel, far less than the
    // depth buffer resolves a mile or more away: the panels are pushed back a
    // few depth steps, so that the letters drawn next are never lost behind
    // their own panel while terrain in front still hides both.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 4.0f);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(s.numRunwayVerts > 720 ? 720 : s.numRunwayVerts));
    glPolygonOffset(0.0f, 0.0f);
    glDisable(GL_POLYGON_OFFSET_FILL);
    if (s.numRunwayTextVerts != 0)
        GlyphPass(s.runwayTextVerts, s.numRunwayTextVerts > 720 ? 720 : s.numRunwayTextVerts, true);
}

void SVN_DrawEnd() {
    GRL2_EnableDepthTest(0);
    glFlush();
    GRL2_CheckGLError("SVN_draw");
    glViewport(0, 0, 640, 480);
}

void SVN_draw() {
    SVN_TakeMapNews();
    SVN_DrawBegin();
    SVN_DrawBackdrop();
    if (g_active) {
        SVN_DrawTerrainPass();
        SVN_DrawVectorPass();
        SVN_DrawObjectPass();
        SVN_DrawOverlayPass();
        SVN_DrawPathPass();
        SVN_DrawRunwayPass();
        // The blink phase of the next frame.
        ++G_svnBuild.frameCount;
    }
    SVN_DrawEnd();
}

int SVN_FormatAglText(char* text, size_t size) {
    if (!SVN_IsEnabled()) return 0;
    const SVN_DATA& fd = G_FlightData;
    const char* label = fd.altLabel;
    // A height from the barometric altitude needs valid air data.
    const bool baro = !(fd.altMode == 1 && fd.gpsAlt != kNoGpsAltitude);
    if (!SVN_IsBuilt() || (baro && fd.airValid == 0)) {
        snprintf(text, size, "AGL: --- %.3s", label);
        return 1;
    }
    const int32_t units = G_instLimits[ALTITUDE].UNITS;
    float agl = SVN_GetAgl();
    if (!(units == 0 || units == 2)) agl *= 0.3048f;
    snprintf(text, size, "AGL: %d %.3s", SvnNearest(static_cast<double>(agl)), label);
    return 1;
}

void SVN_UpdateAglText() {
    SVN_TakeMapNews();
    G_svnAgl.shown = SVN_FormatAglText(G_svnAgl.text, sizeof G_svnAgl.text);
}
