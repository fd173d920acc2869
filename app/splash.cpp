// The start-up screen: the liability warning with the logo (static layer) and
// the unit's identity lines (every frame).
#include "app/splash.h"

#include <GLES2/gl2.h>

#include "core/netlink.h"
#include "core/numeric.h"
#include "core/nvram.h"
#include "app/startup.h"
#include "mapdata/mapheader.h"
#include "map/map_page.h"
#include "grl2/drawtext.h"
#include "grl2/grl2.h"
#include "grl2/grl2_prims.h"
#include "grl2/grl2_tex.h"
#include "grl2/grl2_text.h"
#include "ui/screen.h"

namespace {

// DrawText flags of the page: centred, centred with tall lines.
constexpr uint32_t kCentred = DT_TEXT_CENTER, kCentredTall = DT_TALL | DT_TEXT_CENTER;

// The map version the software works with, reported when the loaded one is not.
constexpr int kRequiredMapVersion = 16;

// DrawLiabilityScreen walks these with a fixed count of seven, so the array size and that loop
// must change together. The text wraps by hand: each entry is one centred line of the page.
constexpr const char* kWarningLines[7] = {
    "It is possible for any instrument to fail and display inaccurate readings.",
    "Therefore, you must be able to recognize an instrument failure and you",
    "must be proficient in operating this aircraft safely in spite of an",
    "instrument failure. If you do not have this knowledge, contact the FAA or a ",
    "local flight instructor for training.  The pilot must understand the operation",
    "of this product before flying the aircraft.  Do not allow anyone to operate",
    "this aircraft that does not know the operation of this instrument.",
};

// Indexed by the systemType of the settings record: 0 to 3 have a line of their own, and every
// higher value falls to the last one.
constexpr const char* kModelLines[5] = {
    "QX-30s (CCFL) Series Flight Instrument",
    "QX-30s (LED) Series Flight Instrument",
    "QX-40s (CCFL) Series Flight Instrument",
    "QX-40s (LED) Series Flight Instrument",
    "QX-50s Series Flight Instrument",
};

}  // namespace

bool SplashDemoMode() {
    const uint8_t mode = G_NVRam.systemMode;
    // The mode comes from this unit's own settings, while netState 3 of the attitude module marks
    // the demonstration even when the stored mode is an ordinary one.
    return mode == SYSMODE_GPS_INSTRUMENTS || mode == SYSMODE_SIMULATION || G_modules[MOD_AHRS].netState == 3;
}

void DrawLiabilityScreen() {
    // The function is installed as a region builder, so this test keeps it from adding anything to
    // the lists while another page is laid out.
    if (G_pageId != kPageStartup) return;
    GRL2_SetColorIndex(&G_drawList, 0);
    GRL2_Rect(&G_drawList, 0, 410, 50, 460, GRL2_MODE_TRISTRIP);
    GRL2_Rect(&G_drawList, 100, 240, 540, 438, GRL2_MODE_TRISTRIP);
    GRL2_SetColorIndex(&G_drawList, 31);
    GRL2_Rect(&G_drawList, 100, 265, 540, 435, GRL2_MODE_LINE_LOOP);
    GRL2_SetColorIndex(&G_drawList, 3);
    GRL2_Rect(&G_drawList, 100, 265, 540, 435, GRL2_MODE_TRIFAN);

    DrawText(2, 19, kCentred, 320, 270, "WARNING");
    // The lines fall at y = 290, 310 and so on to 410, which keeps the last one inside the frame
    // that ends at 435.
    for (int i = 0; i < 7; ++i) DrawText(31, 12, kCentredTall, 320, 290.0f + 20.0f * i, "%s", kWarningLines[i]);
    DrawText(14, 19, kCentred, 320, 440, "DO NOT SOLELY RELY ON THIS INSTRUMENT FOR AIRCRAFT FUEL LEVELS");

    // Just the value 1 selects the non-US logo; any other value of the flag falls back to the
    // standard one.
    const char* logo = G_mapNonUs == 1 ? kLogoNonUsPath : kLogoPath;
    uint8_t info[36];
    if (LoadBitmap(logo, G_pictureBuf, kPictureBufSize, info) != 0) return;  // no logo: no picture
    G_pictureTex.uploadPending = 1;
    G_pictureTex.content = GRL2_PICTURE_STARTUP;
    GRL2_UploadTexture(&G_pictureTex, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
    // The picture's rows are stored bottom row first: v runs downwards on the screen.
    GRL2_ChangeTextureText(&G_fontList, G_pictureTex.glName);
    // The texture coordinates are the picture's share of a 1024 x 1024 texture: 640 / 1024 = 0.625
    // across and 186 / 1024 = 0.181640625 down. A logo of another size needs new values here as
    // well as a new rectangle.
    GRL2_AddBitmap(&G_fontList, 0.0f, 0.181640625f, 0.625f, 0.0f, 0, 0, 640, 186, 0);
    // The list goes back to the font's texture, since text added to it afterwards would otherwise
    // take its glyphs from the logo.
    GRL2_ChangeTextureText(&G_fontList, G_fontTex.glName);
}

void DrawSplashInfo() {
    if (G_pageId != kPageStartup) return;
    const uint8_t type = G_NVRam.systemType;
    DrawText(31, 19, kCentred, 320, 127, "%s", kModelLines[type < 4 ? type : 4]);
    const int mapVersion = static_cast<int>(GetMapVersion());
    DrawText(31, 16, kCentred, 320, 147, "Software Version: S%d.%d.%d-MV%d %s", kSwMajor, kSwMinor, kSwBuild,
             mapVersion, kSwSuffix);
    if (G_mapFileState == 0) {
        const int headerVersion = static_cast<int>(G_mapHeader.version);
        // A map version of 0 stands for a file the software cannot work with. The number then
        // shown comes from the file's header, next to the version that is required.
        if (mapVersion != 0) {
            // The header's text fields are printed with their size as the precision, so a field
            // filled to its last byte without a terminator is not read past its end.
            DrawText(31, 16, kCentred, 320, 162, "Map Data File Version: %d (%.*s)", headerVersion,
                     static_cast<int>(sizeof G_mapHeader.mapName), G_mapHeader.mapName);
            DrawText(31, 16, kCentred, 320, 175, "Effective: %.*s", static_cast<int>(sizeof G_mapHeader.effectiveDate),
                     G_mapHeader.effectiveDate);
            DrawText(31, 16, kCentred, 320, 188, "Expires: %.*s", static_cast<int>(sizeof G_mapHeader.expiryDate),
                     G_mapHeader.expiryDate);
        } else {
            DrawText(2, 16, kCentred, 320, 162, "Map Data File Version: %d, is INCOMPATIBLE with Current Software!",
                     headerVersion);
            DrawText(31, 16, kCentred, 320, 175, "Version: %d Required for Operation", kRequiredMapVersion);
        }
    }
    if (SplashDemoMode()) {
        DrawText(14, 27, kCentred, 320, 203, "WARNING: DEMO MODE ENABLED!");
        DrawText(14, 19, kCentred, 320, 223, "DO NOT OPERATE AIRCRAFT IN DEMO MODE!");
    }
}
