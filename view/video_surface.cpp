// MVideoC
#include "view/video_surface.h"

#include <QImage>
#include <QPainter>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

MVideoC::MVideoC(QWidget* parent) : QWidget(parent)
{
    lower();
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
    update();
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
    if (Drawable(f)) {
        // A view on the frame's plane, not a copy; it lives only for this paint.
        const QImage image(f->data[0], f->width, f->height, f->linesize[0], QImage::Format_RGB32);
        p.drawImage(target_, image, image.rect());
    } else {
        p.fillRect(target_, Qt::black);
    }
}
