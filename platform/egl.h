// The screen's EGL display, surface and context.
//
// The board asks its driver for one 640x480 RGB565 configuration without alpha,
// with a 16-bit depth buffer and 4x multisampling, an OpenGL ES 2 context and a window surface on the
// driver's default native window. A PC asks for the same configuration on one of
// two Mesa platforms:
//   - headless (no DISPLAY, or EGL_PLATFORM=surfaceless as every test sets): the
//     surfaceless platform with a 640x480 pbuffer;
//   - DISPLAY set: an X11 window of 640x480 (the swap interval is not honoured
//     there; the main loop's frame pacing paces).
// The graphics library runs the steps in this order and logs each failure in its
// own words; a failed step after the display leaves the later ones failing too.
#pragma once

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

enum PlatformSurfaceKind {
    PLATFORM_SURFACE_NONE = 0,
    PLATFORM_SURFACE_BOARD_WINDOW = 1,
    PLATFORM_SURFACE_X11_WINDOW = 2,
    PLATFORM_SURFACE_PBUFFER = 3,
};

// Gets the display (on a PC with DISPLAY set, opens the X11 connection first).
// Returns 1, or 0 when there is none.
int PlatformEglGetDisplay();
// eglInitialize on it. Returns 1/0.
int PlatformEglInitialize();
// Chooses the board's configuration. The board takes exactly one from its
// driver; headless Mesa takes the one that matches every colour and sample
// attribute exactly with at least 16 depth bits (it lists 10-bit configurations
// first); an X11 server without an RGB565 multisampled visual gets its nearest
// 8-bit one, with depth when it has one. Returns 1, or 0 when none fits.
int PlatformEglChooseConfig();
// Creates the window (board, X11) or the pbuffer (headless). Returns 1/0.
int PlatformEglCreateSurface();
// Binds OpenGL ES and creates the client-version-2 context. Returns 1/0.
int PlatformEglCreateContext();
// Makes the context current on the surface for drawing and reading. Returns 1/0.
int PlatformEglMakeCurrent();
int PlatformEglSwapInterval(int interval);
int PlatformEglSwapBuffers();
// Nothing current, context and surface destroyed, EGL terminated, the X11 window
// and connection closed. Safe to call when nothing was opened.
void PlatformEglClose();

PlatformSurfaceKind PlatformEglSurfaceKind();
// The chosen configuration's colour sizes, samples and depth bits (0 when none
// was chosen).
void PlatformEglConfigInfo(int* red, int* green, int* blue, int* alpha, int* samples, int* depth);
