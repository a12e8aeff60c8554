// Window-system calls for the frameless main window (X11; no-ops on other platforms or when no
// X display can be opened).
#pragma once

#include <QtGlobal>

class QWidget;

namespace platform {

// Puts a shown top-level window into the topmost band (or back to the normal band) without
// moving, resizing or re-creating it: the EWMH _NET_WM_STATE_ABOVE state. With a window
// manager the request goes to the root window; without one the state property is written
// directly, as EWMH asks for windows nobody manages. Returns false when nothing could be sent.
bool SetTopmost(QWidget* window, bool topmost);

// Asks the window manager to raise and focus the window (_NET_ACTIVE_WINDOW), falling back to
// Qt's activateWindow.
void Activate(QWidget* window);

// The dots per inch the desktop states for its text and pictures (the Xft.dpi resource of the
// display named by DISPLAY), or 0 when it states none or no display opens. Callable before the
// toolkit starts.
int DesktopDpi();

}  // namespace platform
