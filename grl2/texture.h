// The four GRL2 textures: font atlas, second font atlas, map symbol atlas and
// the one 1024x1024 picture texture that the map background, chart pages and
// pictures take turns to fill.
#pragma once
#include <cstdint>

struct GRL2_TEXTURE {
    float texWidth;
    float texHeight;
    float uMin, vMin, uMax, vMax;  // the part in use
    uint32_t glName;
    uint32_t uploadPending;  // the texels must be uploaded
    uint32_t content;        // picture texture: what it holds (0 nothing)
    uint8_t* pixels;         // static storage
};

extern GRL2_TEXTURE G_fontTex, G_font2Tex, G_symbolTex, G_pictureTex;

// Creates and uploads the four textures in this order: font atlas, second font
// atlas, symbol atlas, picture. Called by GRL2_Init once the context is current.
void GRL2_InitTextures();
