/*
 * Sets up one EGL display, configuration, surface and OpenGL ES 2 context, kept in file-level
 * variables that the calls share. The steps build on each other: get the display, initialize it,
 * choose a configuration, create the surface and the context, make them current, then swap buffers
 * each frame. The board draws to its native window; a PC draws to an X11 window, or to an
 * off-screen pbuffer when there is no X display. Steps report 1 or 0, and PlatformEglClose undoes
 * whatever was reached.
 */
#include "platform/egl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <cstdlib>
#include <cstring>

#ifndef COCKPIT_BOARD
#include <dlfcn.h>
#include <link.h>
#endif

#if !defined(COCKPIT_BOARD) && defined(COCKPIT_HAVE_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace {

EGLDisplay g_display = EGL_NO_DISPLAY;
EGLConfig g_config = nullptr;
EGLSurface g_surface = EGL_NO_SURFACE;
EGLContext g_context = EGL_NO_CONTEXT;
// On a PC this is set with the display and steers the choice of configuration and surface; on the
// board it is set once the surface exists.
PlatformSurfaceKind g_kind = PLATFORM_SURFACE_NONE;

#if !defined(COCKPIT_BOARD) && defined(COCKPIT_HAVE_X11)
::Display* g_x11 = nullptr;
::Window g_window = 0;
::Colormap g_colormap = 0;
#endif

// The board's request; the surface type is filled in per platform.
constexpr int kSurfaceTypeSlot = 13;
// Name and value pairs. Six pairs fill indices 0 to 11, so EGL_SURFACE_TYPE is at 12 and its value
// at kSurfaceTypeSlot, 13. Adding or moving a pair before it means changing that constant; the
// assertion below checks only that it lies inside the array.
EGLint g_request[] = {
    EGL_RED_SIZE,        5,
    EGL_GREEN_SIZE,      6,
    EGL_BLUE_SIZE,       5,
    EGL_ALPHA_SIZE,      0,
    EGL_SAMPLE_BUFFERS,  1,
    EGL_SAMPLES,         4,
    EGL_SURFACE_TYPE,    EGL_WINDOW_BIT,
    EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
    EGL_DEPTH_SIZE,      16,
    EGL_NONE,
};
static_assert(kSurfaceTypeSlot < static_cast<int>(sizeof g_request / sizeof g_request[0]));

// The -1 of a failed query equals no wanted size and fails the depth test, so such a configuration
// counts as a mismatch.
EGLint ConfigAttrib(EGLConfig c, EGLint name) {
    EGLint v = 0;
    if (!eglGetConfigAttrib(g_display, c, name, &v)) return -1;
    return v;
}

#ifndef COCKPIT_BOARD
// EGL_PLATFORM=surfaceless wins even when DISPLAY is set. A build without X11 is always headless.
bool Headless() {
    const char* platform = getenv("EGL_PLATFORM");
    if (platform != nullptr && strcmp(platform, "surfaceless") == 0) return true;
#ifdef COCKPIT_HAVE_X11
    const char* display = getenv("DISPLAY");
    return display == nullptr || display[0] == '\0';
#else
    return true;
#endif
}

bool MatchesRequest(EGLConfig c) {
    // Colour and sample values must be equal, because eglChooseConfig treats them as minimums;
    // depth may be larger, so 24 bits pass.
    return ConfigAttrib(c, EGL_RED_SIZE) == 5 && ConfigAttrib(c, EGL_GREEN_SIZE) == 6 &&
           ConfigAttrib(c, EGL_BLUE_SIZE) == 5 && ConfigAttrib(c, EGL_ALPHA_SIZE) == 0 &&
           ConfigAttrib(c, EGL_SAMPLE_BUFFERS) == 1 && ConfigAttrib(c, EGL_SAMPLES) == 4 &&
           ConfigAttrib(c, EGL_DEPTH_SIZE) >= 16;
}

// Mesa's DRI driver keeps a few blocks of a multisampled configuration after
// eglTerminate and is then unloaded, so that a leak checker (the tests run
// under LeakSanitizer) can no longer tell whose they are. Kept loaded until the
// process ends, they stay attributed to the driver.
void KeepDriverLoaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) -> int {
            // RTLD_NOLOAD loads nothing new, it only finds a library already in the process, and
            // RTLD_NODELETE then pins it. This has to happen before eglTerminate, while the driver
            // is still loaded.
            if (info->dlpi_name != nullptr && strstr(info->dlpi_name, "_dri.so") != nullptr)
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

bool HasClientExtension(const char* name) {
    // Client extensions are asked for without a display. EGL returns null when it does not support
    // that query, which counts as not having the extension.
    const char* ext = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (ext == nullptr) return false;
    size_t len = strlen(name);
    for (const char* p = strstr(ext, name); p != nullptr; p = strstr(p + 1, name)) {
        // Accepts whole names only: "EGL_MESA_platform" inside "EGL_MESA_platform_surfaceless" is
        // followed by "_" and does not count.
        if ((p == ext || p[-1] == ' ') && (p[len] == ' ' || p[len] == '\0')) return true;
    }
    return false;
}
#endif

}  // namespace

#ifdef COCKPIT_BOARD

int PlatformEglGetDisplay() {
    g_display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    return g_display != EGL_NO_DISPLAY ? 1 : 0;
}

int PlatformEglChooseConfig() {
    g_request[kSurfaceTypeSlot] = EGL_WINDOW_BIT;
    EGLint n = 0;
    // There is room for one configuration, so the first in EGL's own sort order is taken; a
    // successful call with no match gives n = 0 and fails here.
    if (!eglChooseConfig(g_display, g_request, &g_config, 1, &n) || n != 1) {
        g_config = nullptr;
        return 0;
    }
    return 1;
}

int PlatformEglCreateSurface() {
    g_surface = eglCreateWindowSurface(g_display, g_config, static_cast<EGLNativeWindowType>(0), nullptr);
    // The error is read in every case, which also clears it for the next step's check.
    if (eglGetError() != EGL_SUCCESS || g_surface == EGL_NO_SURFACE) return 0;
    g_kind = PLATFORM_SURFACE_BOARD_WINDOW;
    return 1;
}

#else  // a PC

int PlatformEglGetDisplay() {
    if (Headless()) {
        // The surfaceless platform may be requested only if EGL lists its extension.
        if (!HasClientExtension("EGL_MESA_platform_surfaceless")) return 0;
        g_display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA,
                                          reinterpret_cast<void*>(EGL_DEFAULT_DISPLAY), nullptr);
        if (g_display != EGL_NO_DISPLAY) g_kind = PLATFORM_SURFACE_PBUFFER;
        return g_display != EGL_NO_DISPLAY ? 1 : 0;
    }
#ifdef COCKPIT_HAVE_X11
    g_x11 = XOpenDisplay(nullptr);
    if (g_x11 == nullptr) return 0;
    g_display = eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, g_x11, nullptr);
    if (g_display == EGL_NO_DISPLAY) {
        // Without an EGL display the X connection has no further use, so it is closed and the
        // pointer cleared for PlatformEglClose.
        XCloseDisplay(g_x11);
        g_x11 = nullptr;
        return 0;
    }
    g_kind = PLATFORM_SURFACE_X11_WINDOW;
    return 1;
#else
    return 0;
#endif
}

int PlatformEglChooseConfig() {
    g_config = nullptr;
    bool pbuffer = g_kind == PLATFORM_SURFACE_PBUFFER;
    g_request[kSurfaceTypeSlot] = pbuffer ? EGL_PBUFFER_BIT : EGL_WINDOW_BIT;
    EGLConfig configs[128];
    EGLint n = 0;
    // Mesa answers with every configuration at least as deep, the 10-bit ones
    // first: take the one that is exactly the board's.
    if (eglChooseConfig(g_display, g_request, configs, 128, &n)) {
        for (EGLint i = 0; i < n; ++i) {
            if (MatchesRequest(configs[i])) {
                g_config = configs[i];
                return 1;
            }
        }
    }
    // An off-screen surface depends on no X visual, so it gets the board's format or fails; only a
    // window may fall back to another one.
    if (pbuffer) return 0;

    // An X11 server of 24-bit depth has no RGB565 visual: the nearest 8-bit one
    // with a depth buffer, multisampled when it can be.
    const EGLint relaxed[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                              EGL_RED_SIZE, 5, EGL_GREEN_SIZE, 6, EGL_BLUE_SIZE, 5, EGL_NONE};
    n = 0;
    if (!eglChooseConfig(g_display, relaxed, configs, 128, &n) || n <= 0) return 0;
    int best = -1, bestScore = -1;
    for (EGLint i = 0; i < n; ++i) {
        // Each weight is larger than all smaller ones together (8 > 4 + 2 + 1), so depth decides
        // first, then 8-bit colour, then samples, then no alpha. Depth 24 with 8-bit colour, no
        // multisampling and no alpha scores 13; a configuration with everything but depth scores
        // 7.
        int score = 0;
        if (ConfigAttrib(configs[i], EGL_DEPTH_SIZE) >= 16) score += 8;
        if (ConfigAttrib(configs[i], EGL_RED_SIZE) == 8 && ConfigAttrib(configs[i], EGL_GREEN_SIZE) == 8 &&
            ConfigAttrib(configs[i], EGL_BLUE_SIZE) == 8)
            score += 4;
        if (ConfigAttrib(configs[i], EGL_SAMPLES) == 4) score += 2;
        if (ConfigAttrib(configs[i], EGL_ALPHA_SIZE) == 0) score += 1;
        // On a tie the earlier one stays. As scores start at 0 and bestScore at -1, the first
        // configuration is always taken and best is a valid index.
        if (score > bestScore) {
            bestScore = score;
            best = i;
        }
    }
    g_config = configs[best];
    return 1;
}

int PlatformEglCreateSurface() {
    if (g_display == EGL_NO_DISPLAY || g_config == nullptr) return 0;
    if (g_kind == PLATFORM_SURFACE_PBUFFER) {
        const EGLint size[] = {EGL_WIDTH, kScreenWidth, EGL_HEIGHT, kScreenHeight, EGL_NONE};
        g_surface = eglCreatePbufferSurface(g_display, g_config, size);
        return eglGetError() == EGL_SUCCESS && g_surface != EGL_NO_SURFACE ? 1 : 0;
    }
#ifdef COCKPIT_HAVE_X11
    if (g_x11 == nullptr) return 0;
    // The window takes the visual of the chosen configuration.
    XVisualInfo want{};
    // The window and the configuration must share a visual, or EGL refuses to create the surface.
    want.visualid = static_cast<VisualID>(ConfigAttrib(g_config, EGL_NATIVE_VISUAL_ID));
    int count = 0;
    XVisualInfo* vi = XGetVisualInfo(g_x11, VisualIDMask, &want, &count);
    if (vi == nullptr || count == 0) {
        if (vi != nullptr) XFree(vi);
        return 0;
    }
    ::Window root = RootWindow(g_x11, vi->screen);
    // A window whose visual differs from its parent's needs its own colormap and an explicit
    // border pixel; with the inherited ones the X server answers BadMatch.
    g_colormap = XCreateColormap(g_x11, root, vi->visual, AllocNone);
    XSetWindowAttributes attrs{};
    attrs.colormap = g_colormap;
    attrs.background_pixel = 0;
    attrs.border_pixel = 0;
    attrs.event_mask = StructureNotifyMask | ExposureMask;
    g_window = XCreateWindow(g_x11, root, 0, 0, kScreenWidth, kScreenHeight, 0, vi->depth, InputOutput,
                             vi->visual, CWColormap | CWBackPixel | CWBorderPixel | CWEventMask, &attrs);
    XFree(vi);
    if (g_window == 0) return 0;
    // A fixed 640x480: the window manager is asked not to resize it.
    XSizeHints hints{};
    hints.flags = PMinSize | PMaxSize;
    hints.min_width = hints.max_width = kScreenWidth;
    hints.min_height = hints.max_height = kScreenHeight;
    XSetWMNormalHints(g_x11, g_window, &hints);
    XStoreName(g_x11, g_window, "cockpit");
    XMapWindow(g_x11, g_window);
    // Xlib queues requests; this sends them to the server before EGL uses the window.
    XFlush(g_x11);
    g_surface = eglCreateWindowSurface(g_display, g_config, static_cast<EGLNativeWindowType>(g_window), nullptr);
    return eglGetError() == EGL_SUCCESS && g_surface != EGL_NO_SURFACE ? 1 : 0;
#else
    return 0;
#endif
}

#endif  // a PC

int PlatformEglInitialize() {
    if (g_display == EGL_NO_DISPLAY) return 0;
    EGLint major = 0, minor = 0;
    return eglInitialize(g_display, &major, &minor) ? 1 : 0;
}

int PlatformEglCreateContext() {
    if (g_display == EGL_NO_DISPLAY) return 0;
    // eglCreateContext makes a context for the API bound to the calling thread, so this comes
    // first.
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint attrs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    g_context = eglCreateContext(g_display, g_config, EGL_NO_CONTEXT, attrs);
    return eglGetError() == EGL_SUCCESS && g_context != EGL_NO_CONTEXT ? 1 : 0;
}

int PlatformEglMakeCurrent() {
    if (g_display == EGL_NO_DISPLAY) return 0;
    return eglMakeCurrent(g_display, g_surface, g_surface, g_context) && eglGetError() == EGL_SUCCESS ? 1 : 0;
}

// EGL applies the interval to the surface of the current context, so call it after
// PlatformEglMakeCurrent.
int PlatformEglSwapInterval(int interval) {
    if (g_display == EGL_NO_DISPLAY) return 0;
    return eglSwapInterval(g_display, interval) ? 1 : 0;
}

int PlatformEglSwapBuffers() {
    if (g_display == EGL_NO_DISPLAY || g_surface == EGL_NO_SURFACE) return 0;
    return eglSwapBuffers(g_display, g_surface) ? 1 : 0;
}

// May run after a partial start-up or a second time, since each handle is checked and then reset.
// The context is released first, because EGL delays destroying a context or surface that is still
// current.
void PlatformEglClose() {
    if (g_display != EGL_NO_DISPLAY) {
#ifndef COCKPIT_BOARD
        KeepDriverLoaded();
#endif
        eglMakeCurrent(g_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (g_context != EGL_NO_CONTEXT) eglDestroyContext(g_display, g_context);
        if (g_surface != EGL_NO_SURFACE) eglDestroySurface(g_display, g_surface);
        eglTerminate(g_display);
        eglReleaseThread();
    }
    g_display = EGL_NO_DISPLAY;
    g_context = EGL_NO_CONTEXT;
    g_surface = EGL_NO_SURFACE;
    g_config = nullptr;
    g_kind = PLATFORM_SURFACE_NONE;
#if !defined(COCKPIT_BOARD) && defined(COCKPIT_HAVE_X11)
    // Closed after eglTerminate, because the EGL display was made from this X connection.
    if (g_x11 != nullptr) {
        if (g_window != 0) XDestroyWindow(g_x11, g_window);
        if (g_colormap != 0) XFreeColormap(g_x11, g_colormap);
        XCloseDisplay(g_x11);
    }
    g_x11 = nullptr;
    g_window = 0;
    g_colormap = 0;
#endif
}

PlatformSurfaceKind PlatformEglSurfaceKind() { return g_kind; }

void PlatformEglConfigInfo(int* red, int* green, int* blue, int* alpha, int* samples, int* depth) {
    // Without a display or a configuration there is nothing to query, and all six values are 0.
    bool have = g_display != EGL_NO_DISPLAY && g_config != nullptr;
    *red = have ? ConfigAttrib(g_config, EGL_RED_SIZE) : 0;
    *green = have ? ConfigAttrib(g_config, EGL_GREEN_SIZE) : 0;
    *blue = have ? ConfigAttrib(g_config, EGL_BLUE_SIZE) : 0;
    *alpha = have ? ConfigAttrib(g_config, EGL_ALPHA_SIZE) : 0;
    *samples = have ? ConfigAttrib(g_config, EGL_SAMPLES) : 0;
    *depth = have ? ConfigAttrib(g_config, EGL_DEPTH_SIZE) : 0;
}
