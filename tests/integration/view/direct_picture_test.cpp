// The painter surface puts pictures straight into its window while nothing covers it, past the
// toolkit's buffer. What that must not break, read back from the X server (needs DISPLAY; the
// test script starts Xvfb): the bars stacked over the video keep blending with the current
// picture, the pixels a slightly smaller picture leaves are black, and a part of the window
// uncovered again shows the current picture, not one the toolkit's buffer still holds. Each
// check also asks the surface how it painted the picture (the frame observer): put straight
// into the window, or through the toolkit. The same checks run again at device pixel ratios 2,
// 1.5 and 1.25 (QT_SCALE_FACTOR), where pictures come in device pixels and points are taken in
// them; at a fractional ratio every picture goes through the toolkit.
#include "view/player_screen.h"
#include "view/video_surface.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "media/frame_observer.h"
#include "store/settings.h"
#include "support/temp_store.h"
#include "support/video_frames.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <cmath>

#include <X11/Xlib.h>  // last: its macros (None, Bool, ...) would clash with the headers above

namespace {

// The window as the X server holds it, in device pixels.
QImage Shot(WMain& screen)
{
    QImage image = QGuiApplication::primaryScreen()->grabWindow(screen.winId()).toImage();
    image.setDevicePixelRatio(1.0);
    return image;
}

// The ratio of device pixels to the screen's pixels.
qreal Ratio()
{
    return QGuiApplication::primaryScreen()->devicePixelRatio();
}

// A length in the screen's own pixels as device pixels.
int Device(int logical)
{
    return int(std::lround(logical * Ratio()));
}

// The colour at a point given in the screen's own (logical) pixels.
QColor At(const QImage& shot, int x, int y)
{
    return shot.pixelColor(int(x * Ratio()), int(y * Ratio()));
}

// A one-colour picture the size of the 640 × 360 screen in device pixels, less `less` of them.
VideoFrame Picture(QRgb colour, int less = 0)
{
    return viewtest::SolidRgb(Device(640) - less, Device(360) - less, colour);
}

std::string Name(const QColor& c)
{
    return c.name().toStdString();
}

// How the surface painted the last new picture.
class PaintLog : public FrameObserver {
public:
    void PictureAsked(Ask) override {}
    void PictureDropped(Drop) override {}
    void PictureShown() override {}
    void PicturePainted(int, int, Paint how) override
    {
        last = how;
        ++count;
    }
    Paint last = Paint::OpenGL;
    int count = 0;
};

std::string Name(FrameObserver::Paint how);

// How a picture nothing covers is painted: put straight in at whole ratios, through the toolkit
// at fractional ones.
std::string Uncovered()
{
    return Name(Ratio() == std::round(Ratio()) ? FrameObserver::Paint::Direct : FrameObserver::Paint::Toolkit);
}

std::string Name(FrameObserver::Paint how)
{
    switch (how) {
    case FrameObserver::Paint::Direct: return "put directly";
    case FrameObserver::Paint::Toolkit: return "painted through the toolkit";
    case FrameObserver::Paint::OpenGL: return "painted with OpenGL";
    }
    return "?";
}

class DirectPicture : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetFrameObserver(&paints_);
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "no X display (DISPLAY unset): this check needs Xvfb";
        QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
        ASSERT_TRUE(store_.ok());
        gSettings->vgpu = false;
        // A 16:9 screen: the video covers all of it, and the bars lie over the video.
        screen_.resize(640, 360);
        screen_.move(0, 0);
        screen_.Build();
        screen_.show();
        ASSERT_TRUE(WaitFor([&] { return screen_.windowHandle() && screen_.windowHandle()->isExposed(); }));
        MediaItem item;
        item.id = QByteArray(12, '\x05');
        item.name = QStringLiteral("Lesson");
        item.duration = 60;
        screen_.Prepare(QString(), QString());
        screen_.ShowLoading(1.0, QString());
        screen_.ShowItem(item, 1280, 720);  // shows the bars
        ASSERT_NE(dynamic_cast<MVideoC*>(screen_.Surface()), nullptr);
        Repaint();
    }

    void TearDown() override { SetFrameObserver(nullptr); }

    // Runs the repaints the toolkit has queued, so that what the screen shows next comes from
    // the surface's own puts and not from a repaint that happens to follow them.
    static void Repaint() { QCoreApplication::processEvents(); }

    void HideBars()
    {
        for (int tick = 0; tick < 3; ++tick)
            screen_.ShowControls(false);
        Repaint();
    }

    PaintLog paints_;
    TempStore store_;
    WMain screen_;
};

TEST_F(DirectPicture, TheBarsOverTheVideoBlendWithTheCurrentPicture)
{
    // The bottom bar fades from clear to 80 % black: its lowest row shows a fifth of the video.
    const QPoint underBar(4, 357);
    screen_.ShowFrame(Picture(0xFFFF0000));
    ASSERT_TRUE(WaitFor([&] { return At(Shot(screen_), 320, 180) == QColor(255, 0, 0); }))
        << Name(At(Shot(screen_), 320, 180));

    HideBars();
    screen_.ShowFrame(Picture(0xFF0000FF));
    ASSERT_TRUE(WaitFor([&] {
        const QImage s = Shot(screen_);
        return At(s, 320, 180) == QColor(0, 0, 255) && At(s, underBar.x(), underBar.y()) == QColor(0, 0, 255);
    })) << "with the bars gone the whole picture shows: " << Name(At(Shot(screen_), underBar.x(), underBar.y()));
    EXPECT_EQ(Name(paints_.last), Uncovered());

    // The bars come back (the toolkit paints them over the current picture); every picture
    // after that must still be blended under them, not put over them.
    screen_.ShowControls(true);
    Repaint();
    for (const QColor& colour : {QColor(255, 255, 0), QColor(0, 255, 255), QColor(255, 0, 255)}) {
        screen_.ShowFrame(Picture(colour.rgb()));
        const auto dim = [](int shown, int full) { return full ? shown > 20 && shown < 100 : shown < 10; };
        const bool blended = WaitFor([&] {
            const QImage s = Shot(screen_);
            const QColor c = At(s, underBar.x(), underBar.y());
            return At(s, 320, 180) == colour && dim(c.red(), colour.red()) && dim(c.green(), colour.green())
                && dim(c.blue(), colour.blue());
        });
        EXPECT_TRUE(blended) << "under the bar: " << Name(At(Shot(screen_), underBar.x(), underBar.y())) << " for "
                             << Name(colour) << " (the picture must not be put over the bar)";
        EXPECT_EQ(Name(paints_.last), Name(FrameObserver::Paint::Toolkit)) << Name(colour);
    }
}

TEST_F(DirectPicture, ASlightlySmallerPictureLeavesBlackEdgesNotAnOlderPicture)
{
    HideBars();
    screen_.ShowFrame(Picture(0xFFFF0000));
    ASSERT_TRUE(WaitFor([&] { return At(Shot(screen_), 320, 180) == QColor(255, 0, 0); }));

    // The graph keeps sizes even while the layout may not: a picture two device pixels smaller
    // each way sits centred, a one-pixel black frame around it (device pixels from here on).
    screen_.ShowFrame(Picture(0xFF0000FF, 2));
    const int right = Device(640) - 1, bottom = Device(360) - 1;
    const bool edges = WaitFor([&] {
        const QImage s = Shot(screen_);
        return s.pixelColor(1, 1) == QColor(0, 0, 255) && s.pixelColor(right - 1, bottom - 1) == QColor(0, 0, 255)
            && s.pixelColor(0, 0) == QColor(0, 0, 0) && s.pixelColor(right, bottom) == QColor(0, 0, 0)
            && s.pixelColor(0, bottom / 2) == QColor(0, 0, 0) && s.pixelColor(right / 2, 0) == QColor(0, 0, 0);
    });
    const QImage s = Shot(screen_);
    EXPECT_TRUE(edges) << "corner " << Name(s.pixelColor(0, 0)) << ", inside " << Name(s.pixelColor(1, 1))
                       << ", far corner " << Name(s.pixelColor(right, bottom));
    EXPECT_EQ(Name(paints_.last), Uncovered());
}

TEST_F(DirectPicture, APartUncoveredAgainShowsTheCurrentPicture)
{
    HideBars();
    screen_.ShowFrame(Picture(0xFFFF0000));
    ASSERT_TRUE(WaitFor([&] { return At(Shot(screen_), 320, 180) == QColor(255, 0, 0); }));
    screen_.ShowFrame(Picture(0xFF0000FF));
    ASSERT_TRUE(WaitFor([&] { return At(Shot(screen_), 320, 180) == QColor(0, 0, 255); }));
    ASSERT_EQ(Name(paints_.last), Uncovered());
    const int painted = paints_.count;

    // Another program's window over ours, then gone: the server asks us to paint what it hid.
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    attrs.background_pixel = WhitePixel(d, DefaultScreen(d));
    const Window cover = XCreateWindow(d, DefaultRootWindow(d), 0, 0, unsigned(Device(640)), unsigned(Device(360)), 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWOverrideRedirect | CWBackPixel, &attrs);
    XMapRaised(d, cover);
    XSync(d, False);
    const bool covered = WaitFor([&] { return At(Shot(screen_), 320, 180) == QColor(255, 255, 255); });
    XDestroyWindow(d, cover);
    XSync(d, False);
    XCloseDisplay(d);
    ASSERT_TRUE(covered) << "the covering window never showed";

    const bool current = WaitFor([&] { return At(Shot(screen_), 320, 180) == QColor(0, 0, 255); });
    EXPECT_TRUE(current) << "uncovered: " << Name(At(Shot(screen_), 320, 180));
    EXPECT_EQ(paints_.count, painted) << "the exposure repaints the picture, it is no new one";
}

}  // namespace
