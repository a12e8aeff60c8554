// MVideoC
#include "view/video_surface.h"

#include <QEvent>
#include <QImage>
#include <QPainter>

#include <cmath>

#include "platform/direct_picture.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

void MVideo::NotePainted(int width, int height, FrameObserver::Paint how)
{
    if (paintedSerial_ == frameSerial_)
        return;
    paintedSerial_ = frameSerial_;
    if (FrameObserver* o = TheFrameObserver())
        o->PicturePainted(width, height, how);
}

MVideoC::MVideoC(QWidget* parent) : QWidget(parent), direct_(std::make_unique<platform::DirectPicture>())
{
    // Every pixel is painted (picture or black), so nothing beneath needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    lower();
}

MVideoC::~MVideoC()
{
    if (watched_)
        watched_->removeEventFilter(this);
}

void MVideoC::SetGeometry(const QPoint& pos, const QSize& size)
{
    move(pos);
    setFixedSize(size);
    target_ = QRect(0, 0, size.width(), size.height());
}

void MVideoC::SetVideoSize(int width, int height)
{
    setVisible(width > 0);
    if (width != 0) {
        SetFrame(VideoFrame());
        videoWidth_ = width;
        videoHeight_ = height;
    }
}

void MVideoC::SetFrame(VideoFrame frame)
{
    frame_ = std::move(frame);
    ++frameSerial_;
    if (!PutDirect())
        update();
}

bool MVideoC::PutDirect()
{
    const AVFrame* f = frame_.get();
    if (!direct_->Usable() || !Drawable(f) || !isVisible() || internalWinId())
        return false;
    QWidget* host = nativeParentWidget();
    QWindow* handle = host ? host->windowHandle() : nullptr;
    // The native window counts device pixels. At a whole ratio every logical pixel is a square of
    // them, and the toolkit's buffer lies on the same grid; at a fractional one the toolkit
    // rounds widget edges its own way, so its painter keeps the picture.
    const qreal dpr = devicePixelRatioF();
    const int ratio = int(std::lround(dpr));
    if (!handle || !handle->isExposed() || !host->internalWinId() || ratio < 1 || dpr != ratio)
        return false;
    if (watched_ != handle) {
        // The toolkit answers an exposure by showing what its own buffer holds, which may be a
        // picture put here since: a repaint of ours, asked before it handles it, puts it right.
        if (watched_)
            watched_->removeEventFilter(this);
        watched_ = handle;
        handle->installEventFilter(this);
    }
    const QPoint origin = mapTo(host, QPoint(0, 0));
    if (!Unobscured(host, QRect(origin, this->size())))
        return false;
    const QSize size(f->width, f->height);
    const QRect area(target_.translated(origin).topLeft() * ratio, target_.size() * ratio);
    const QRect at = PictureRect(area, size, 1.0);
    if (at.size() != size)
        return false;
    if (!direct_->Put(host->internalWinId(), area, at.topLeft(), f->data[0], f->width, f->height, f->linesize[0]))
        return false;
    NotePainted(f->width, f->height, FrameObserver::Paint::Direct);
    return true;
}

bool MVideoC::Unobscured(const QWidget* host, const QRect& mine) const
{
    for (const QWidget* w = this; w != host; w = w->parentWidget()) {
        const QWidget* parent = w->parentWidget();
        const QPoint parentOrigin = parent == host ? QPoint(0, 0) : parent->mapTo(host, QPoint(0, 0));
        if (!QRect(parentOrigin, parent->size()).contains(mine))
            return false;  // partly clipped away by an ancestor
        // Children later in the list are stacked above the earlier ones.
        const QObjectList& siblings = parent->children();
        for (int i = siblings.indexOf(const_cast<QWidget*>(w)) + 1; i < siblings.size(); ++i) {
            const auto* s = qobject_cast<const QWidget*>(siblings.at(i));
            if (s && !s->isWindow() && s->isVisible() && s->geometry().translated(parentOrigin).intersects(mine))
                return false;
        }
    }
    return true;
}

bool MVideoC::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == watched_ && event->type() == QEvent::Expose)
        update();
    return QWidget::eventFilter(watched, event);
}

bool MVideoC::Drawable(const AVFrame* f)
{
    // RGB32 is BGRA in memory on little-endian machines, which QImage::Format_RGB32 reads.
    return f && f->data[0] && f->width > 0 && f->height > 0
        && (f->format == AV_PIX_FMT_RGB32 || f->format == AV_PIX_FMT_BGR0)
        && f->linesize[0] >= f->width * 4;
}

void MVideoC::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const AVFrame* f = frame_.get();
    if (!Drawable(f)) {
        p.fillRect(target_, Qt::black);
        return;
    }
    // A view on the frame's plane, not a copy; it lives only for this paint.
    QImage image(f->data[0], f->width, f->height, f->linesize[0], QImage::Format_RGB32);
    const qreal dpr = devicePixelRatioF();
    // Placed in device pixels: a picture a pixel or two off the rectangle's size sits in its
    // middle, one to one, whatever the ratio.
    const QRect device(0, 0, int(std::lround(target_.width() * dpr)), int(std::lround(target_.height() * dpr)));
    const QRect at = PictureRect(device, image.size(), 1.0);
    if (at.size() != device.size()) {
        p.fillRect(target_, Qt::black);
        image.setDevicePixelRatio(dpr);
        p.drawImage(QPointF(target_.topLeft()) + QPointF(at.topLeft()) / dpr, image);
    } else {
        p.drawImage(target_, image, image.rect());
    }
    NotePainted(at.width(), at.height(), FrameObserver::Paint::Toolkit);
}

QRect MVideoC::PictureRect(const QRect& target, const QSize& picture, qreal dpr)
{
    const int w = int(std::lround(picture.width() / dpr));
    const int h = int(std::lround(picture.height() / dpr));
    const int dw = target.width() - w, dh = target.height() - h;
    if (dw < 0 || dh < 0 || dw > 2 || dh > 2 || (dw == 0 && dh == 0))
        return target;
    return QRect(target.x() + dw / 2, target.y() + dh / 2, w, h);
}
