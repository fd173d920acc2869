// The current frame written into a PNG file: tests now, screen shots later.
#include <csetjmp>
#include <cstdio>
#include <png.h>

#include "core/syslog.h"
#include "platform/egl.h"
#include "grl2/backend.h"

namespace {

// One frame read back and one row of it as RGB: static, never on the stack.
uint8_t g_frame[kScreenWidth * kScreenHeight * 4];
uint8_t g_row[kScreenWidth * 3];

// libpng reports errors by jumping back to png_jmpbuf: plain C state only here.
bool WritePng(FILE* fp) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, fp);
    png_set_IHDR(png, info, kScreenWidth, kScreenHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < kScreenHeight; ++y) {
        const uint8_t* src = g_frame + static_cast<size_t>(y) * kScreenWidth * 4;
        for (int x = 0; x < kScreenWidth; ++x) {
            g_row[x * 3 + 0] = src[x * 4 + 0];
            g_row[x * 3 + 1] = src[x * 4 + 1];
            g_row[x * 3 + 2] = src[x * 4 + 2];
        }
        png_write_row(png, g_row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

int GRL2_SaveFramePng(const char* path) {
    if (!GRL2_ReadFrame(g_frame, sizeof g_frame)) {
        SysLog("GRL2: no frame to save in %s\n", path);
        return 0;
    }
    // Written aside under a name of the same folder and renamed over the old file
    // once whole: a reader copying the picture meanwhile (a script, a viewer) gets
    // the old frame or the new one, never an empty or cut file.
    char aside[512];
    if (snprintf(aside, sizeof aside, "%s.part", path) >= static_cast<int>(sizeof aside)) {
        SysLog("GRL2: cannot create %s\n", path);
        return 0;
    }
    FILE* fp = fopen(aside, "wb");
    if (fp == nullptr) {
        SysLog("GRL2: cannot create %s\n", path);
        return 0;
    }
    bool ok = WritePng(fp);
    ok = (fclose(fp) == 0) && ok;
    if (!ok || rename(aside, path) != 0) {
        SysLog("GRL2: cannot write %s\n", path);
        remove(aside);
        return 0;
    }
    return 1;
}
