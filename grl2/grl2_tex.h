// The picture texture's buffer, texture uploads, indexed chart pages and the
// BMP loader (the texture records are in texture.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "grl2/texture.h"

// Holders of the picture texture (its `content` word).
enum : uint32_t {
    GRL2_PICTURE_NONE = 0,
    GRL2_PICTURE_STARTUP = 1,   // start-up picture, or the chart of elevation colours
    GRL2_PICTURE_AIRCRAFT = 2,  // aircraft picture of the aircraft pages
    GRL2_PICTURE_MAP = 3,       // map background (RGB bytes)
    GRL2_PICTURE_CHART = 4,     // chart page (GRL2_UploadIndexedImage)
};

constexpr size_t kPictureBufSize = 3145728;    // 1024 x 1024 x 3
constexpr size_t kPictureRowBytes4444 = 2048;  // a row of 1024 4-4-4-4 texels
constexpr int kPictureTexels = 1024;           // texels a row, rows
constexpr size_t kBitmapWorkSize = 5242880;    // LoadBitmap's read buffer
extern uint8_t G_pictureBuf[kPictureBufSize];

// Uploads the whole texture when uploadPending is set, then clears it; else
// nothing (no GL call). format/type: GL_RGBA + GL_UNSIGNED_SHORT_4_4_4_4 or
// GL_RGB + GL_UNSIGNED_BYTE.
void GRL2_UploadTexture(GRL2_TEXTURE* tex, uint32_t format, uint32_t type);

// A 4-4-4-4 texel from 8-bit red, green and blue: high nibbles, full opacity.
constexpr uint16_t GRL2_Texel4444(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint16_t>(((r & 0xF0) << 8) | ((g & 0xF0) << 4) | (b & 0xF0) | 0x0F);
}

// An 8-bit indexed page image (BMP layout: 14-byte file header, info header)
// converted through a table of 256 4-4-4-4 colours into the picture texture,
// which then holds `content` 4 and is uploaded. Every size of the image is
// checked against `capacity` (bytes readable from `image`) and the texture
// first; a bad image is logged and refused (returns 0) with the picture
// texture untouched. Returns 1 when converted.
int GRL2_ConvertIndexedImage(const uint8_t* image, size_t capacity, const uint16_t colours[256]);
// Converts the chart page whose BMP header lies at `header` inside the page
// buffer (bufferSize bytes) and uploads it; a header outside the buffer is
// logged and refused.
void GRL2_UploadIndexedImage(const uint8_t* buffer, size_t bufferSize, const uint8_t* header,
                             const uint16_t colours[256]);

// Reads a BMP picture (8-bit indexed or 24-bit, uncompressed, 40-byte info
// header) through FILE slot 26 into `dest` as 4-4-4-4 texels in rows of 1024
// texels, bottom row of the picture first. The 36 info-header bytes after
// its size word are copied to `info36`. Returns 0 on success, 1 on failure;
// on failure `dest` is untouched.
int LoadBitmap(const char* path, void* dest, size_t destCapacity, uint8_t* info36);
