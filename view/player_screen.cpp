// WMain
#include "view/player_screen.h"

#include <QApplication>
#include <QCoreApplication>
#include <QResizeEvent>
#include <QWindow>

#include <cmath>

#include "store/settings.h"
#include "view/control_bar.h"
#include "view/error_overlay.h"
#include "view/icon_button.h"
#include "view/overlays.h"
#include "view/title_bar.h"
#include "view/video_surface.h"
#include "view/video_surface_gl.h"

namespace {

// Stacks the video surface, overlays and bars of the player screen and decides which of them show.
// The constructor makes only logo, title bar and surface; Build adds the rest, so methods test the
// later pointers before use. Prepare sets the cover and renews the surface if its settings
// changed, ShowItem takes in the opened item, and ShowFrame passes pictures on. Reset hides what
// belongs to an item, and ShowError and ShowIdle both start from it. Layout places the children
// and Restack fixes their order.
struct SurfaceSettings {
    bool gpu = false;
    bool hwd = false;
    int quality = 1;
};

// Without a settings record the defaults stand: no GPU surface, quality 1.
SurfaceSettings CurrentSurfaceSettings()
{
    SurfaceSettings s;
    if (gSettings) {
        s.gpu = gSettings->vgpu.load();
        s.hwd = gSettings->vhwd.load();
        s.quality = gSettings->vquality.load();
    }
    return s;
}

// The program starts with raster-only windows so that the OpenGL libraries are loaded only when
// the OpenGL surface is used. Before the first one is made, windows must be allowed to compose
// OpenGL children again, and the top-level window re-created when it exists already (its native
// window was made without OpenGL and cannot show one).
void AllowOpenGLChildren(QWidget* widget)
{
    // The attribute doubles as the "already done" mark: it is cleared below, so later calls end
    // here.
    if (!QCoreApplication::testAttribute(Qt::AA_ForceRasterWidgets))
        return;
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets, false);
    QWidget* top = widget->window();
    QWindow* window = top->windowHandle();
    if (!window || window->surfaceType() != QSurface::RasterSurface)
        return;
    // Without a platform window there is nothing to re-create; changing the type is enough.
    if (!window->handle()) {
        window->setSurfaceType(QSurface::RasterGLSurface);
        return;
    }
    // Read before hide(), which would make the answer false.
    const bool shown = top->isVisible();
    top->hide();
    window->destroy();
    window->setSurfaceType(QSurface::RasterGLSurface);
    if (shown)
        top->show();
}

}  // namespace

WMain::WMain(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("main"));
    setMinimumSize(250, 197);
    setAttribute(Qt::WA_Hover);
    logo_ = new WLogo(this);
    head_ = new WHead(this);
    // Must come last: it runs Layout, which uses logo_ and head_ without a test.
    CreateSurface();
}

WMain::~WMain() = default;

void WMain::Build()
{
    if (built_)
        return;
    image_ = new MImage(this);
    load_ = new MLoad(this);
    side_ = new BButton(QStringLiteral("side_on"), tr("Toggle Sidebar"), 22, 34, 34, 0, this);
    side_->setObjectName(QStringLiteral("sideFloat"));
    side_->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0.4); border-radius: 3px"));
    side_->hide();
    error_ = new MError(this);
    foot_ = new WFoot(this);
    built_ = true;
    Restack();
    UpdateSidebarIcons();
    Layout();
}

// The slot is a QPointer, so it turns null by itself when the overlay is deleted elsewhere. The
// geometry is set here because Layout may not run until the next resize. A null overlay only
// empties the slot.
void WMain::Attach(QPointer<QWidget>& slot, QWidget* overlay)
{
    slot = overlay;
    if (!overlay)
        return;
    overlay->setParent(this);
    overlay->hide();
    overlay->setGeometry(rect());
    Restack();
}

void WMain::AttachTextOverlay(QWidget* text)
{
    Attach(text_, text);
}

void WMain::AttachExamOverlay(QWidget* exam)
{
    Attach(exam_, exam);
}

// The error overlay must stay visible above the idle screen (an item refused while the logo
// shows), so the order is enforced here rather than by creation order.
void WMain::Restack()
{
    const QList<QWidget*> order = {SurfaceWidget(), logo_, image_, load_, exam_, text_,
                                   error_, foot_, head_, side_};
    // Each raise() puts a widget above those before it, so the list runs from bottom to top.
    for (QWidget* w : order)
        if (w)
            w->raise();
}

QWidget* WMain::SurfaceWidget() const
{
    // Casts across from the surface's interface to its widget side; a null surface_ gives null.
    return dynamic_cast<QWidget*>(surface_);
}

void WMain::CreateSurface()
{
    const SurfaceSettings s = CurrentSurfaceSettings();
    if (QWidget* old = SurfaceWidget()) {
        // Drop its frame now; the widget goes through the event loop like every replaced one.
        surface_->SetFrame(VideoFrame());
        old->hide();
        old->deleteLater();
    }
    if (s.gpu) {
        AllowOpenGLChildren(this);
        surface_ = new MVideoG(this, s.quality);
    } else
        surface_ = new MVideoC(this);
    // Remembers the values this surface was made from, for Prepare to compare with.
    surfaceGpu_ = s.gpu;
    surfaceHwd_ = s.hwd;
    surfaceQuality_ = s.quality;
    SurfaceWidget()->hide();
    // A new child starts on top of its siblings and without a useful size, so both are put right
    // here.
    Restack();
    Layout();
}

void WMain::Prepare(const QString& courseImage, const QString& pictureFolder)
{
    if (load_)
        load_->hide();
    if (image_)
        image_->SetFolder(pictureFolder);
    Q_EMIT PictureFolderChanged(pictureFolder);
    courseImage_ = courseImage;
    // Stays true until ShowItem knows whether the item is audio, so a cover arriving in between is
    // still shown.
    coverWanted_ = true;
    coverName_ = courseImage_;
    if (image_)
        image_->ShowImage(coverName_);
    const SurfaceSettings s = CurrentSurfaceSettings();
    if (s.gpu != surfaceGpu_ || s.hwd != surfaceHwd_ || s.quality != surfaceQuality_)
        CreateSurface();
}

// Tries the remembered name again: ShowImage hides the overlay when the file does not load, and
// nothing else repeats the attempt.
void WMain::CoverArrived()
{
    if (coverWanted_ && image_)
        image_->ShowImage(coverName_);
}

void WMain::ShowItem(const MediaItem& item, int width, int height)
{
    itemOpen_ = true;
    // Without a positive width and height, Layout goes on with the last size.
    if (width > 0 && height > 0) {
        videoWidth_ = width;
        videoHeight_ = height;
    }
    if (foot_)
        foot_->SetItem(item.name, item.duration, item.chapters);
    if (load_)
        load_->hide();
    coverWanted_ = item.audio;
    if (item.audio) {
        coverName_ = item.image.isEmpty() ? courseImage_ : item.image;
        if (image_)
            image_->ShowImage(coverName_);
    } else {
        if (image_)
            image_->hide();
        if (surface_)
            surface_->SetVideoSize(width, height);
    }
    if (built_) {
        idleTicks_ = 0;
        foot_->show();
        head_->show();
        unsetCursor();
        setCursor(Qt::ArrowCursor);
        Layout();
    }
}

void WMain::ShowFrame(VideoFrame frame)
{
    if (!surface_)
        return;  // the frame is released when it goes out of scope
    surface_->SetFrame(std::move(frame));
    if (load_)
        load_->hide();
}

void WMain::ShowLoading(double fraction, const QString& text)
{
    logo_->hide();
    if (error_)
        error_->hide();
    if (load_)
        load_->ShowLoading(fraction, text);
}

// Keeps courseImage_, so ShowCourseImage still works afterwards; ShowIdle is what clears it. The
// logo is left as it is.
void WMain::Reset()
{
    itemOpen_ = false;
    coverWanted_ = false;
    for (QWidget* w : {static_cast<QWidget*>(load_), static_cast<QWidget*>(error_), exam_.data(),
                       text_.data(), static_cast<QWidget*>(image_), static_cast<QWidget*>(foot_),
                       static_cast<QWidget*>(side_)})
        if (w)
            w->hide();
    if (surface_) {
        // The next item must not flash this one's last picture.
        surface_->SetFrame(VideoFrame());
        surface_->SetVideoSize(0, 0);
    }
}

void WMain::ShowError(int code, int value, const QString& text)
{
    // Comes first because it also hides error_; the other way round the new error would vanish.
    Reset();
    if (error_)
        error_->ShowError(code, value, text);
}

void WMain::ShowIdle()
{
    Reset();
    courseImage_.clear();
    coverName_.clear();
    logo_->show();
}

void WMain::ShowCourseImage()
{
    if (image_)
        image_->ShowImage(courseImage_);
}

// An active call shows the bars and restarts the count. Idle calls 1 and 2 change nothing, the
// third hides the bars, and later ones return early.
void WMain::ShowControls(bool active)
{
    if (!built_)
        return;
    if (active) {
        idleTicks_ = 0;
    } else {
        // A bar the keyboard focus is in (only Tab puts it there) stays while it is.
        const QWidget* focus = QApplication::focusWidget();
        if (focus && (foot_->isAncestorOf(focus) || head_->isAncestorOf(focus)) && focus->isVisible())
            return;
        ++idleTicks_;
        if (idleTicks_ != 3)
            return;
    }
    const bool headWas = head_->isVisible();
    foot_->setVisible(itemOpen_ && idleTicks_ == 0);
    head_->setVisible(idleTicks_ == 0);
    // The cursor is touched only when the title bar has really appeared or gone.
    if (head_->isVisible() == headWas)
        return;
    const bool fullScreen = window() && window()->isFullScreen();
    setCursor(!head_->isVisible() && fullScreen ? Qt::BlankCursor : Qt::ArrowCursor);
}

void WMain::SetSidebarShown(bool shown)
{
    sidebarShown_ = shown;
    UpdateSidebarIcons();
}

void WMain::SetSidebarVertical(bool vertical)
{
    sidebarVertical_ = vertical;
    UpdateSidebarIcons();
}

void WMain::UpdateSidebarIcons()
{
    const QString name = !sidebarShown_ ? QStringLiteral("side")
        : sidebarVertical_              ? QStringLiteral("side_on_v")
                                        : QStringLiteral("side_on");
    if (side_)
        side_->SetIconName(name);
    if (foot_)
        foot_->SideButton()->SetIconName(name);
}

// Largest centred rectangle with the video's proportions. For a 1600 by 900 video, a screen of 800
// by 600 gives wh 450, hence (0, 75, 800, 450). A screen of 1000 by 500 gives wh 563, more than
// its height, so hw 889 is used at x 55. An unknown video size fills the screen.
QRect WMain::FitVideo(const QSize& screen, int videoWidth, int videoHeight)
{
    const int w = screen.width(), h = screen.height();
    if (videoWidth <= 0 || videoHeight <= 0)
        return QRect(0, 0, w, h);
    const int hw = int(std::lround(double(h) * videoWidth / videoHeight));
    const int wh = int(std::lround(double(w) * videoHeight / videoWidth));
    if (h < wh)
        return QRect((w - hw) / 2, 0, hw, h);
    return QRect(0, (h - wh) / 2, w, wh);
}

// The bars keep their own heights and only follow the width. Anything not yet built or attached is
// skipped.
void WMain::Layout()
{
    const int w = width(), h = height();
    logo_->setGeometry(0, 0, w, h);
    head_->setGeometry(0, 0, w, head_->height());
    if (surface_) {
        const QRect r = FitVideo(size(), videoWidth_, videoHeight_);
        surface_->SetGeometry(r.topLeft(), r.size());
    }
    for (QWidget* o : {static_cast<QWidget*>(load_), exam_.data(), text_.data(),
                       static_cast<QWidget*>(image_), static_cast<QWidget*>(error_)})
        if (o)
            o->setGeometry(0, 0, w, h);
    // The button is 34 pixels wide and high, which leaves 14 to the right and bottom edges.
    if (side_)
        side_->move(w - 48, h - 48);
    if (foot_)
        foot_->setGeometry(0, h - foot_->height(), w, foot_->height());
}

void WMain::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Layout();
}
