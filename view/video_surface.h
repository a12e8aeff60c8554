// MVideo — the interface through which the player screen places a video surface and hands it
// decoded frames; MVideoC — the painter surface for frames already converted to 32-bit RGB.
//
// The painter surface puts each picture straight into its window when it can (see
// platform/direct_picture.h): the picture is drawn at its own size, nothing is stacked over the
// surface, and the window system takes direct pictures. Otherwise, and for every repaint the
// toolkit asks for, it paints through the toolkit, so both ways always show the same frame.
//
// Interface thread only. A surface owns the VideoFrame it shows and drops it at the next
// SetFrame, at SetVideoSize with a non-zero width, or when destroyed (the frame's last owner
// releases the picture). Frames whose pixel format the surface cannot draw are dropped and
// leave the surface black rather than being read with the wrong plane sizes.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <QWindow>

#include <memory>

#include "media/frame_observer.h"
#include "media/video_frame.h"

namespace platform {
class DirectPicture;
}

class MVideo {
public:
    virtual ~MVideo() = default;
    // Moves the surface to pos (player screen coordinates) and fixes its size.
    virtual void SetGeometry(const QPoint& pos, const QSize& size) = 0;
    // Size of the video about to be shown in pixels; 0 × 0 for audio-only items (hides).
    virtual void SetVideoSize(int width, int height) = 0;
    // Shows frame (may be empty: clears the picture).
    virtual void SetFrame(VideoFrame frame) = 0;

    const VideoFrame& Frame() const { return frame_; }
    int VideoWidth() const { return videoWidth_; }
    int VideoHeight() const { return videoHeight_; }

protected:
    // Called by a surface each time it paints frame_, width × height pixels on screen: tells the
    // frame observer of a picture painted for the first time.
    void NotePainted(int width, int height, FrameObserver::Paint how);

    VideoFrame frame_;
    int videoWidth_ = 0;
    int videoHeight_ = 0;
    quint64 frameSerial_ = 0;    // increased by every SetFrame
    quint64 paintedSerial_ = 0;  // frameSerial_ of the last picture painted
};

class MVideoC : public QWidget, public MVideo {
    Q_OBJECT
public:
    explicit MVideoC(QWidget* parent);
    ~MVideoC() override;

    void SetGeometry(const QPoint& pos, const QSize& size) override;
    void SetVideoSize(int width, int height) override;
    void SetFrame(VideoFrame frame) override;

    // True when frame carries a picture this surface paints (32-bit RGB, data and size set).
    static bool Drawable(const AVFrame* frame);
    // Where a picture of `picture` device pixels goes in target (logical pixels, ratio dpr):
    // centred at its own size when it is at most 2 pixels smaller in each direction (the graph
    // keeps sizes even, the layout may not), so it is copied rather than rescaled; otherwise
    // scaled over the whole target.
    static QRect PictureRect(const QRect& target, const QSize& picture, qreal dpr);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Puts frame_ straight into the window; false when it must be painted through the toolkit.
    bool PutDirect();
    // True when no other widget of the window is stacked over any part of this one, which
    // covers `mine` in host's coordinates.
    bool Unobscured(const QWidget* host, const QRect& mine) const;

    QRect target_;
    std::unique_ptr<platform::DirectPicture> direct_;
    QPointer<QWindow> watched_;  // the window whose exposures make us repaint through the toolkit
};
