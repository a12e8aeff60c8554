#include "platform/direct_picture.h"

#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace platform {

namespace {

// Xlib reports protocol errors through one handler for the whole process. Ours counts the errors
// of the connections made here (an attach the server refuses, a put into a window that has just
// gone) and passes every other connection's errors on to the handler that was there before.
std::mutex gErrorsLock;
std::vector<std::pair<Display*, int>> gErrors;
XErrorHandler gPreviousHandler = nullptr;
bool gHandlerSet = false;

int CountError(Display* display, XErrorEvent* event)
{
    {
        std::lock_guard<std::mutex> lock(gErrorsLock);
        for (auto& [d, count] : gErrors)
            if (d == display) {
                ++count;
                return 0;
            }
    }
    return gPreviousHandler ? gPreviousHandler(display, event) : 0;
}

void Register(Display* display)
{
    std::lock_guard<std::mutex> lock(gErrorsLock);
    gErrors.emplace_back(display, 0);
    if (!gHandlerSet) {
        gPreviousHandler = XSetErrorHandler(CountError);
        gHandlerSet = true;
    }
}

void Unregister(Display* display)
{
    std::lock_guard<std::mutex> lock(gErrorsLock);
    gErrors.erase(std::remove_if(gErrors.begin(), gErrors.end(), [&](const auto& e) { return e.first == display; }),
                  gErrors.end());
}

int Errors(Display* display)
{
    std::lock_guard<std::mutex> lock(gErrorsLock);
    for (const auto& [d, count] : gErrors)
        if (d == display)
            return count;
    return 0;
}

struct Image {
    XShmSegmentInfo shm{};
    XImage* image = nullptr;
    bool busy = false;  // put, and the server has not said it has read it
};

}  // namespace

struct DirectPicture::Impl {
    enum class State { Unknown, Open, Unusable };
    State state = State::Unknown;
    Display* display = nullptr;
    int completionType = 0;

    ::Window window = 0;
    bool windowOk = false;
    Visual* visual = nullptr;
    GC gc = nullptr;

    Image image;
    int width = 0, height = 0;

    ~Impl()
    {
        if (!display)
            return;
        Settle();
        DropImage();
        if (gc)
            XFreeGC(display, gc);
        XCloseDisplay(display);
        Unregister(display);
    }

    bool Open()
    {
        if (state != State::Unknown)
            return state == State::Open;
        state = State::Unusable;
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return false;
        display = XOpenDisplay(nullptr);
        if (!display)
            return false;
        Register(display);
        if (!XShmQueryExtension(display))
            return false;
        completionType = XShmGetEventBase(display) + ShmCompletion;
        state = State::Open;
        return true;
    }

    // Reads the completion events that have arrived, without waiting for more.
    void Drain()
    {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != completionType)
                continue;
            const auto& done = reinterpret_cast<const XShmCompletionEvent&>(event);
            if (image.image && image.shm.shmseg == done.shmseg)
                image.busy = false;
        }
    }

    // After a round trip the server has handled every request sent before it: the last put has
    // been read (or failed), so the image is free.
    void Settle()
    {
        XSync(display, False);
        Drain();
        image.busy = false;
    }

    void DropImage()
    {
        if (image.image) {
            XShmDetach(display, &image.shm);
            XDestroyImage(image.image);  // frees the XImage only: its data is the segment
            shmdt(image.shm.shmaddr);
            image = Image();
        }
        width = height = 0;
    }

    bool UseWindow(::Window w)
    {
        if (w == window)
            return windowOk;
        Settle();
        if (gc) {
            XFreeGC(display, gc);
            gc = nullptr;
        }
        window = w;
        windowOk = false;
        XWindowAttributes attrs;
        if (!XGetWindowAttributes(display, w, &attrs) || !attrs.visual)
            return false;
        const Visual* v = attrs.visual;
        // 24-bit true colour stored in 32-bit pixels: our pictures' layout, byte for byte.
        if (attrs.depth != 24 || v->c_class != TrueColor || v->red_mask != 0xff0000 || v->green_mask != 0xff00
            || v->blue_mask != 0xff)
            return false;
        if (visual != attrs.visual)
            DropImage();
        visual = attrs.visual;
        XGCValues values{};
        values.graphics_exposures = False;
        values.foreground = BlackPixel(display, XScreenNumberOfScreen(attrs.screen));
        gc = XCreateGC(display, w, GCGraphicsExposures | GCForeground, &values);
        windowOk = gc != nullptr;
        return windowOk;
    }

    bool MakeImage(int w, int h)
    {
        if (w == width && h == height && image.image)
            return true;
        Settle();
        DropImage();
        // The XImage keeps a pointer to its segment's description: it is made in place.
        Image& im = image;
        im.image = XShmCreateImage(display, visual, 24, ZPixmap, nullptr, &im.shm, unsigned(w), unsigned(h));
        if (!im.image)
            return false;
        const auto giveUp = [&im] {
            XDestroyImage(im.image);
            im = Image();
            return false;
        };
        if (im.image->bits_per_pixel != 32 || im.image->byte_order != LSBFirst)
            return giveUp();
        im.shm.shmid = shmget(IPC_PRIVATE, size_t(im.image->bytes_per_line) * size_t(h), IPC_CREAT | 0600);
        if (im.shm.shmid < 0)
            return giveUp();
        im.shm.shmaddr = static_cast<char*>(shmat(im.shm.shmid, nullptr, 0));
        if (im.shm.shmaddr == reinterpret_cast<char*>(-1)) {
            shmctl(im.shm.shmid, IPC_RMID, nullptr);
            return giveUp();
        }
        im.image->data = im.shm.shmaddr;
        im.shm.readOnly = True;
        const int errorsBefore = Errors(display);
        XShmAttach(display, &im.shm);
        XSync(display, False);
        // Marked for removal now: the segment goes when both we and the server have let go.
        shmctl(im.shm.shmid, IPC_RMID, nullptr);
        width = w;
        height = h;
        if (Errors(display) != errorsBefore) {
            // A server on another machine (or one that refuses our memory) cannot take it.
            DropImage();
            state = State::Unusable;
            return false;
        }
        return true;
    }

    // One image is enough: a picture is put long after the server has read the one before, and
    // the completion event saying so is already waiting to be read.
    Image* FreeImage()
    {
        if (image.busy)
            Drain();
        if (image.busy)
            Settle();  // the server is a whole picture behind: wait for it rather than tear one
        return &image;
    }
};

DirectPicture::DirectPicture() : d_(std::make_unique<Impl>()) {}

DirectPicture::~DirectPicture() = default;

bool DirectPicture::Usable() const
{
    return d_->state != Impl::State::Unusable;
}

bool DirectPicture::Put(quintptr window, const QRect& area, const QPoint& at, const uchar* bits, int width,
                        int height, int bytesPerLine)
{
    const QRect picture(at, QSize(width, height));
    if (!window || !bits || width <= 0 || height <= 0 || bytesPerLine < width * 4 || !area.contains(picture))
        return false;
    if (!d_->Open() || !d_->UseWindow(static_cast<::Window>(window)) || !d_->MakeImage(width, height))
        return false;
    const int errorsBefore = Errors(d_->display);
    Image* im = d_->FreeImage();
    if (Errors(d_->display) != errorsBefore) {
        // An earlier put failed (the window has gone): look at the window afresh next time.
        d_->window = 0;
        return false;
    }
    const int line = im->image->bytes_per_line;
    if (line == bytesPerLine) {
        std::memcpy(im->image->data, bits, size_t(line) * size_t(height));
    } else {
        for (int row = 0; row < height; ++row)
            std::memcpy(im->image->data + size_t(row) * size_t(line), bits + size_t(row) * size_t(bytesPerLine),
                        size_t(width) * 4);
    }
    XShmPutImage(d_->display, d_->window, d_->gc, im->image, 0, 0, at.x(), at.y(), unsigned(width),
                 unsigned(height), True);
    im->busy = true;

    // Whatever of the area the picture leaves uncovered (a pixel or two) is black.
    XRectangle strips[4];
    int n = 0;
    auto strip = [&](int x, int y, int w, int h) {
        if (w > 0 && h > 0)
            strips[n++] = XRectangle{short(x), short(y), static_cast<unsigned short>(w), static_cast<unsigned short>(h)};
    };
    strip(area.left(), area.top(), area.width(), picture.top() - area.top());
    strip(area.left(), picture.bottom() + 1, area.width(), area.bottom() - picture.bottom());
    strip(area.left(), picture.top(), picture.left() - area.left(), height);
    strip(picture.right() + 1, picture.top(), area.right() - picture.right(), height);
    if (n)
        XFillRectangles(d_->display, d_->window, d_->gc, strips, n);
    XFlush(d_->display);
    return true;
}

}  // namespace platform
