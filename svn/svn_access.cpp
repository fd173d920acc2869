// The synthetic-vision accessors: build flags and what the map's loads
// reported to them, the rebuild test of the scene builder, and the state dump.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/files.h"
#include "mapdata/mapqueue.h"
#include "svn/svn.h"
#include "svn/svn_build.h"
#include "svn/svn_state.h"

int SVN_IsBuilt() { return G_svn.built != 0 ? 1 : 0; }
void SVN_ClearBuilt() { G_svn.built = 0; }
void SVN_RequestRebuild() { G_svn.rebuildRequest = 1; }
void SVN_SetVectorsChanged() { G_svn.vectorsChanged = 1; }

void SVN_TakeMapNews() {
    MAP_LOAD_NEWS& taken = G_svnBuild.newsTaken;
    const MAP_LOAD_NEWS& news = G_mapLoadNews;
    if (news.gridResets != taken.gridResets) SVN_ClearBuilt();
    if (news.newCentres != taken.newCentres) SVN_RequestRebuild();
    if (news.vectorLoads != taken.vectorLoads) SVN_SetVectorsChanged();
    taken = news;
}

int SVN_NeedRebuild() {
    const SVN_STATE& s = G_svn;
    if (s.built == 0 || s.rebuildRequest != 0) return 1;
    // A plain difference: 359 against 1 counts as 358.
    if (fabsf(s.svn.eyeAttitude[2] - G_FlightData.heading) > 5.0f) return 1;
    constexpr double kArcMinute = 4369.066666666667;  // 2^-18 degree units
    if (fabs(static_cast<double>(s.svn.originLat) - G_FlightData.lat) > kArcMinute) return 1;
    // |dLon| > one arc minute / lonScale, multiplied out so that a scale of 0
    // divides nothing.
    if (fabs(static_cast<double>(s.svn.originLon) - G_FlightData.lon) * s.svn.lonScale > kArcMinute) return 1;
    return 0;
}

void SVN_BuildDone() {
    SVN_STATE& s = G_svn;
    s.rebuildRequest = 0;
    s.meshPending = 0;
    s.built = 1;
    s.originLat = s.svn.originLat;
    s.originLon = s.svn.originLon;
    s.lonScale = s.svn.lonScale;
    s.originCol = s.svn.originCol;
    s.eyeHeight = s.svn.eyeHeight;
    s.originRow = s.svn.originRow;
}

namespace {

// Bytes of a texture's texels: width x height x 2 (0 for a record that makes
// no sense).
size_t TexelBytes(const GRL2_TEXTURE& t) {
    if (!(t.texWidth >= 1.0f && t.texWidth <= 4096.0f && t.texHeight >= 1.0f && t.texHeight <= 4096.0f)) return 0;
    return static_cast<size_t>(t.texWidth) * static_cast<size_t>(t.texHeight) * 2;
}

void WriteTexels(const GRL2_TEXTURE* record, const GRL2_TEXTURE& fallback) {
    const GRL2_TEXTURE& t = record != nullptr ? *record : fallback;
    size_t left = TexelBytes(t);
    if (t.pixels != nullptr) {
        FileWrite(kSlotWrite, t.pixels, left);
        return;
    }
    static const uint8_t zeros[4096] = {};
    while (left > 0) {
        const size_t n = left < sizeof zeros ? left : sizeof zeros;
        FileWrite(kSlotWrite, zeros, n);
        left -= n;
    }
}

}  // namespace

void SVN_DumpState(const SVN_STATE* state) {
    static const char kPath[] = "/media/card/G_svn";
    DeleteFile(kPath);
    if (!FileOpen(kPath, kSlotWrite, kFileWrite | kFileTrunc, nullptr)) return;
    FileWrite(kSlotWrite, state, sizeof *state);
    WriteTexels(state->fontTexture, G_fontTex);
    WriteTexels(state->font2Texture, G_font2Tex);
    WriteTexels(state->symbolTexture, G_symbolTex);
    WriteTexels(state->pictureTexture, G_pictureTex);
    FileClose(kSlotWrite);
}
