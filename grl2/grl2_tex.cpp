// The four GRL2 textures, their uploads, chart pages and BMP pictures.
#include "grl2/grl2_tex.h"

#include <GLES2/gl2.h>

#include <cstring>

#include "core/files.h"
#include "core/syslog.h"
#include "grl2/backend.h"
#include "grl2/grl2_text.h"

GRL2_TEXTURE G_fontTex, G_font2Tex, G_symbolTex, G_pictureTex;
alignas(4) uint8_t G_pictureBuf[kPictureBufSize];

namespace {

alignas(4) uint8_t g_bitmapWork[kBitmapWorkSize];  // LoadBitmap reads the pixel data here

constexpr size_t kBmpFileHeader = 14;
constexpr size_t kBmpInfoHeader = 40;
constexpr size_t kBmpHeaders = kBmpFileHeader + kBmpInfoHeader;  // 54
constexpr size_t kMaxColourTable = 256 * 4;

uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
int32_t LeS32(const uint8_t* p) { return static_cast<int32_t>(Le32(p)); }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// A 4-4-4-4 texel stored little-endian at dest.
inline void PutTexel(uint8_t* dest, uint16_t texel) {
    dest[0] = static_cast<uint8_t>(texel & 0xFF);
    dest[1] = static_cast<uint8_t>(texel >> 8);
}

void InitOne(GRL2_TEXTURE* tex, float w, float h, const void* pixels) {
    *tex = GRL2_TEXTURE{};
    tex->texWidth = w;
    tex->texHeight = h;
    GLuint name = 0;
    glGenTextures(1, &name);
    tex->glName = name;
    tex->pixels = static_cast<uint8_t*>(const_cast<void*>(pixels));
    tex->uploadPending = 1;
    GRL2_UploadTexture(tex, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
}

// Rows of a BMP are padded to a multiple of four bytes.
constexpr int64_t RowStride(int64_t bytesPerRow) { return (bytesPerRow + 3) & ~int64_t{3}; }

// Bytes of pixel data that `rows` rows of `rowBytes` need: the last row may come unpadded.
constexpr int64_t PixelBytes(int64_t rowBytes, int64_t rows) {
    return rows <= 0 ? 0 : RowStride(rowBytes) * (rows - 1) + rowBytes;
}

// Picture dimensions that the texture and the destination can hold.
bool FitsPicture(int32_t width, int32_t height, size_t destCapacity) {
    if (width < 0 || height < 0 || width > kPictureTexels || height > kPictureTexels) return false;
    if (height == 0 || width == 0) return true;
    const uint64_t need = static_cast<uint64_t>(height - 1) * kPictureRowBytes4444 + static_cast<uint64_t>(width) * 2;
    return need <= destCapacity;
}

// Reads exactly size bytes from the slot.
bool ReadAll(int slot, void* buffer, size_t size) {
    uint8_t* p = static_cast<uint8_t*>(buffer);
    while (size > 0) {
        const int n = FileRead(slot, p, size);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Closes slot 26 at the end of LoadBitmap, whatever the way out.
struct ReadSlot {
    ~ReadSlot() { FileClose(kSlotRead); }
};

}  // namespace

void GRL2_InitTextures() {
    InitOne(&G_fontTex, kGrl2AtlasWidth, kGrl2AtlasHeight, G_fontAtlas);
    InitOne(&G_font2Tex, kGrl2AtlasWidth, kGrl2AtlasHeight, G_font2Atlas);
    InitOne(&G_symbolTex, kGrl2AtlasWidth, kGrl2AtlasHeight, G_symbolAtlas);
    memset(G_pictureBuf, 0, sizeof G_pictureBuf);
    InitOne(&G_pictureTex, kPictureTexels, kPictureTexels, G_pictureBuf);
    G_pictureTex.uMin = 0.0f;
    G_pictureTex.vMin = 0.0f;
    G_pictureTex.uMax = 0.625f;    // 640 / 1024
    G_pictureTex.vMax = 0.46875f;  // 480 / 1024
    G_pictureTex.content = GRL2_PICTURE_NONE;
}

void GRL2_UploadTexture(GRL2_TEXTURE* tex, uint32_t format, uint32_t type) {
    if (tex == nullptr || !tex->uploadPending) return;
    GRL2_BindTexture(0, GL_TEXTURE_2D, tex->glName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), static_cast<GLsizei>(tex->texWidth),
                 static_cast<GLsizei>(tex->texHeight), 0, format, type, tex->pixels);
    GRL2_CheckGLError("GRL2_UploadTexture");
    tex->uploadPending = 0;
}

int GRL2_ConvertIndexedImage(const uint8_t* image, size_t capacity, const uint16_t colours[256]) {
    if (image == nullptr || colours == nullptr || capacity < kBmpHeaders) {
        SysLog("GRL2: indexed image missing\n");
        return 0;
    }
    const uint8_t* info = image + kBmpFileHeader;
    const int64_t fileSize = LeS32(image + 2);
    const int32_t width = LeS32(info + 4);
    const int32_t height = LeS32(info + 8);
    const int64_t imageSize = LeS32(info + 20);
    const int64_t start = fileSize - imageSize;
    // Everything the conversion will read must lie inside the page image, and
    // everything it writes inside the picture texture.
    const int64_t need = (width > 0 && height > 0) ? PixelBytes(width, height) : 0;
    if (fileSize < static_cast<int64_t>(kBmpHeaders) || fileSize > static_cast<int64_t>(capacity) ||
        imageSize < 0 || start < static_cast<int64_t>(kBmpHeaders) || need > imageSize ||
        width > kPictureTexels || height > kPictureTexels) {
        SysLog("GRL2: indexed image refused, size %d x %d, file %lld, image %lld\n", width, height,
               static_cast<long long>(fileSize), static_cast<long long>(imageSize));
        return 0;
    }
    const uint8_t* src = image + start;
    const int64_t stride = RowStride(width);
    for (int32_t r = 0; r < height; ++r) {
        const uint8_t* row = src + r * stride;
        uint8_t* dest = G_pictureBuf + static_cast<size_t>(r) * kPictureRowBytes4444;
        for (int32_t c = 0; c < width; ++c) PutTexel(dest + 2 * c, colours[row[c]]);
    }
    G_pictureTex.uploadPending = 1;
    G_pictureTex.content = GRL2_PICTURE_CHART;
    GRL2_UploadTexture(&G_pictureTex, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
    return 1;
}

void GRL2_UploadIndexedImage(const uint8_t* buffer, size_t bufferSize, const uint8_t* header,
                             const uint16_t colours[256]) {
    const uint8_t* begin = buffer;
    const uint8_t* end = buffer + bufferSize;
    if (buffer == nullptr || header == nullptr || header < begin || header >= end) {
        SysLog("GRL2: indexed image missing\n");
        return;
    }
    GRL2_ConvertIndexedImage(header, static_cast<size_t>(end - header), colours);
}

int LoadBitmap(const char* path, void* dest, size_t destCapacity, uint8_t* info36) {
    if (path == nullptr || dest == nullptr) return 1;
    if (!FileOpen(path, kSlotRead, kFileRead, nullptr)) return 1;
    ReadSlot closeAtEnd;
    const int64_t fileLen = static_cast<int64_t>(G_files[kSlotRead].stat.st_size);

    uint8_t head[18];
    if (!ReadAll(kSlotRead, head, sizeof head)) {
        if (fileLen >= 2 && fileLen < static_cast<int64_t>(kBmpHeaders))
            SysLog("GRL2: LoadBitmap, %s truncated\n", path);
        return 1;
    }
    if (head[0] != 'B' || head[1] != 'M' || Le32(head + 14) != kBmpInfoHeader) return 1;
    uint8_t localInfo[36];
    uint8_t* info = info36 != nullptr ? info36 : localInfo;
    if (!ReadAll(kSlotRead, info, 36)) {
        SysLog("GRL2: LoadBitmap, %s truncated\n", path);
        return 1;
    }
    const int32_t width = LeS32(info + 0);
    const int32_t height = LeS32(info + 4);
    const uint16_t bpp = Le16(info + 10);
    const int64_t imageSize = LeS32(info + 16);
    const int64_t dataOffset = LeS32(head + 10);

    // width x height fits 64 bits for any two 32-bit values; x 3 may not, so
    // the product is held against a third of the buffer instead.
    if (static_cast<int64_t>(width) * height > static_cast<int64_t>(kBitmapWorkSize / 3)) {
        SysLog("GRL2: LoadBitmap, bitmap too big\n");
        return 1;
    }
    if (bpp != 8 && bpp != 24) return 1;
    // Every size the file gives is checked before anything is copied: the
    // picture must fit the texture and the destination, and every byte read
    // must lie inside the file.
    if (!FitsPicture(width, height, destCapacity)) {
        SysLog("GRL2: LoadBitmap, %s: %d x %d does not fit the picture texture\n", path, width, height);
        return 1;
    }
    const int64_t rowBytes = bpp == 24 ? 3 * static_cast<int64_t>(width) : width;
    // An 8-bit picture with an image size of 0 converts nothing.
    const int64_t need = (bpp == 8 && imageSize == 0) ? 0 : PixelBytes(rowBytes, height);
    const int64_t tableLen = dataOffset - static_cast<int64_t>(kBmpHeaders);
    if (dataOffset < static_cast<int64_t>(kBmpHeaders) || dataOffset > fileLen || need > fileLen - dataOffset ||
        (bpp == 8 && (tableLen > static_cast<int64_t>(kMaxColourTable) || imageSize < need))) {
        SysLog("GRL2: LoadBitmap, %s: bad sizes (data at %lld, image %lld, file %lld)\n", path,
               static_cast<long long>(dataOffset), static_cast<long long>(imageSize), static_cast<long long>(fileLen));
        return 1;
    }

    uint16_t table[256] = {};
    if (bpp == 8) {
        uint8_t raw[kMaxColourTable];
        if (!ReadAll(kSlotRead, raw, static_cast<size_t>(tableLen))) {
            SysLog("GRL2: LoadBitmap, %s truncated\n", path);
            return 1;
        }
        for (int64_t e = 0; e < tableLen / 4; ++e) {
            const uint8_t* q = raw + 4 * e;  // blue, green, red, reserved
            table[e] = GRL2_Texel4444(q[2], q[1], q[0]);
        }
        if (imageSize == 0) return 0;  // nothing to convert
    }
    if (need > 0 && (!FileSeek(kSlotRead, static_cast<long>(dataOffset)) ||
                     !ReadAll(kSlotRead, g_bitmapWork, static_cast<size_t>(need)))) {
        SysLog("GRL2: LoadBitmap, %s truncated\n", path);
        return 1;
    }

    // File row k (the bottom row of the picture first) becomes texture row k.
    uint8_t* out = static_cast<uint8_t*>(dest);
    const int64_t stride = RowStride(rowBytes);
    for (int32_t k = 0; k < height; ++k) {
        const uint8_t* row = g_bitmapWork + k * stride;
        uint8_t* texels = out + static_cast<size_t>(k) * kPictureRowBytes4444;
        if (bpp == 24) {
            for (int32_t c = 0; c < width; ++c)
                PutTexel(texels + 2 * c, GRL2_Texel4444(row[3 * c + 2], row[3 * c + 1], row[3 * c]));
        } else {
            for (int32_t c = 0; c < width; ++c) PutTexel(texels + 2 * c, table[row[c]]);
        }
    }
    return 0;
}
