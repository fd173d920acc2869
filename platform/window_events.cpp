// The window's keys on a PC. The window belongs to the EGL set-up, which keeps
// its X11 connection to itself; this file opens a second connection, finds the
// display's window by its name ("cockpit") and selects its key events there
// (X11 lets several clients take the key events of one window).
#include "platform/window_events.h"

#include "platform/devnodes.h"
#include "platform/egl.h"

#if !defined(COCKPIT_BOARD) && defined(COCKPIT_HAVE_X11)
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <unistd.h>

namespace {

::Display* g_conn = nullptr;
::Window g_window = 0;
int g_searches = 0;
unsigned g_down[8];  // keysyms held, so that only changes are forwarded
int g_downCount = 0;

bool IsCockpitWindow(::Window w) {
    char* name = nullptr;
    bool match = XFetchName(g_conn, w, &name) != 0 && name != nullptr && strcmp(name, "cockpit") == 0;
    if (name != nullptr) XFree(name);
    return match;
}

// The newest matching window below w (the window manager may have framed it).
::Window Find(::Window w, int depth) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(g_conn, w, &root, &parent, &children, &count)) return 0;
    ::Window found = 0;
    for (unsigned i = count; i-- > 0 && found == 0;) {
        if (IsCockpitWindow(children[i])) found = children[i];
        else if (depth > 0) found = Find(children[i], depth - 1);
    }
    if (children != nullptr) XFree(children);
    return found;
}

bool Held(unsigned sym) {
    for (int i = 0; i < g_downCount; ++i)
        if (g_down[i] == sym) return true;
    return false;
}

void SetHeld(unsigned sym, bool down) {
    for (int i = 0; i < g_downCount; ++i) {
        if (g_down[i] != sym) continue;
        if (!down) g_down[i] = g_down[--g_downCount];
        return;
    }
    if (down && g_downCount < 8) g_down[g_downCount++] = sym;
}

int IgnoreErrors(::Display*, XErrorEvent*) { return 0; }

}  // namespace

void PlatformPumpWindowEvents() {
    if (PlatformEglSurfaceKind() != PLATFORM_SURFACE_X11_WINDOW) return;
    if (g_conn == nullptr) {
        g_conn = XOpenDisplay(nullptr);
        if (g_conn == nullptr) return;
        XSetErrorHandler(IgnoreErrors);
        Bool supported = False;
        XkbSetDetectableAutoRepeat(g_conn, True, &supported);  // a held key gives no release until let go
    }
    if (g_window == 0) {
        // Look again now and then until the window manager has mapped it.
        if (g_searches++ % 64 != 0) return;
        g_window = Find(DefaultRootWindow(g_conn), 3);
        if (g_window == 0) return;
        XSelectInput(g_conn, g_window, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
        XFlush(g_conn);
    }
    while (XPending(g_conn) > 0) {
        XEvent ev;
        XNextEvent(g_conn, &ev);
        if (ev.type == DestroyNotify) {
            g_window = 0;
            continue;
        }
        if (ev.type != KeyPress && ev.type != KeyRelease) continue;
        unsigned sym = static_cast<unsigned>(XLookupKeysym(&ev.xkey, 0));
        bool down = ev.type == KeyPress;
        if (sym == 0 || Held(sym) == down) continue;
        SetHeld(sym, down);
        PlatformIopSimForwardKey(sym, down ? 1 : 0);
    }
}

#else
void PlatformPumpWindowEvents() {}
#endif
