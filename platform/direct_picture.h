// DirectPicture — puts 32-bit pictures straight into an area of a native window, past the
// toolkit's backing store.
//
// Why: the toolkit uploads its backing store to the X server through shared memory, and before
// it paints again over an area it uploaded it waits for the server to answer a round trip (it
// must not write memory the server may still be reading). A video repaints the same area for
// every picture, so each picture cost a round trip between the interface thread and the server.
// Here each picture goes into a shared-memory image of our own; the server reports when it has
// read it (a completion event, read without blocking, long before the next picture is due), so
// nobody waits.
//
// X11 with the shared-memory extension and a 24-bit true-colour window only; everywhere else
// (another window system, a remote display, a visual it does not handle) Put returns false and
// the caller paints the picture itself. Interface thread only.
#pragma once

#include <QPoint>
#include <QRect>
#include <QtGlobal>

#include <memory>

namespace platform {

class DirectPicture {
public:
    DirectPicture();
    ~DirectPicture();
    DirectPicture(const DirectPicture&) = delete;
    DirectPicture& operator=(const DirectPicture&) = delete;

    // Puts the width × height picture (32-bit pixels, x8r8g8b8 in memory order b, g, r, x; rows
    // bytesPerLine apart) into native window `window` with its top-left corner at `at`, and
    // fills the rest of `area` black. Coordinates are the window's own pixels. Returns false when
    // nothing was put: the caller must paint this picture another way.
    bool Put(quintptr window, const QRect& area, const QPoint& at, const uchar* bits, int width, int height,
             int bytesPerLine);

    // False once this machine's display turned out not to take direct pictures (checked at the
    // first Put); true before that.
    bool Usable() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace platform
