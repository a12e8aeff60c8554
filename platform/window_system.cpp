/*
 * Raises, focuses and pins windows and reads the desktop's text resolution by talking to the X
 * server directly. Each public function opens a connection of its own and closes it before
 * returning, so no state is kept between calls. SetTopmost and Activate check that Qt runs on X11
 * and let HasWindowManager choose their route; DesktopDpi uses no Qt call, which lets it run
 * before the application object exists.
 */
#include "platform/window_system.h"

#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>

namespace platform {

namespace {

bool IsX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

bool HasWindowManager(Display* d)
{
    // With True the atom is only looked up, not created: if no client has named it yet, no window
    // manager can have set the property.
    Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == 0)
        return false;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int rc = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format,
                                      &count, &after, &data);
    const bool found = rc == Success && data && count == 1;
    // Xlib can hand back a buffer even for an empty property, so it is freed whatever the verdict.
    if (data)
        XFree(data);
    return found;
}

}  // namespace

bool SetTopmost(QWidget* window, bool topmost)
{
    if (!window || !IsX11())
        return false;
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    const ::Window w = static_cast<::Window>(window->winId());
    const Atom state = XInternAtom(d, "_NET_WM_STATE", False);
    const Atom above = XInternAtom(d, "_NET_WM_STATE_ABOVE", False);
    if (HasWindowManager(d)) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = w;
        ev.xclient.message_type = state;
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = topmost ? 1 : 0;   // _NET_WM_STATE_ADD / _REMOVE
        ev.xclient.data.l[1] = static_cast<long>(above);
        ev.xclient.data.l[3] = 1;                 // source: a normal application
        // The substructure masks deliver the event to the client that manages the root window's
        // children; it may still refuse, so true means sent, not granted.
        XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    } else if (topmost) {
        XChangeProperty(d, w, state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&above), 1);
    } else {
        XChangeProperty(d, w, state, XA_ATOM, 32, PropModeReplace, nullptr, 0);
    }
    XFlush(d);
    XCloseDisplay(d);
    return true;
}

void Activate(QWidget* window)
{
    if (!window)
        return;
    window->raise();
    window->activateWindow();
    if (!IsX11())
        return;
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return;
    // Without a window manager nobody would act on the message, so the Qt calls above are all that
    // happens.
    if (HasWindowManager(d)) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = static_cast<::Window>(window->winId());
        ev.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = 1;
        XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
        XFlush(d);
    }
    XCloseDisplay(d);
}

int DesktopDpi()
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return 0;
    int dpi = 0;
    // The root window's resource string as the desktop set it (xrdb, the settings daemon).
    if (const char* resources = XResourceManagerString(d)) {
        XrmInitialize();
        if (XrmDatabase db = XrmGetStringDatabase(resources)) {
            char* type = nullptr;
            XrmValue value{};
            // The value points into the database, so it is parsed before the database is
            // destroyed; "96.5" gives 96, and plain text or a negative number gives 0.
            if (XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr)
                dpi = std::max(0, std::atoi(value.addr));
            XrmDestroyDatabase(db);
        }
    }
    XCloseDisplay(d);
    return dpi;
}

}  // namespace platform
