// The painter surface puts pictures straight into its window while nothing covers it, past the
// toolkit's buffer. What that must not break, read back from the X server (needs DISPLAY; the
// test script starts Xvfb): the bars stacked over the video keep blending with the current
// picture, the pixels a slightly smaller picture leaves are black, and a part of the window
// uncovered again shows the current picture, not one the toolkit's buffer still holds. Each
// check also asks the surface how it painted the picture (the frame observer): put straight
// into the window, or through the toolkit.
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

#include <X11/Xlib.h>  // last: its macros (None, Bool, ...) would clash with the headers above

namespace {

QImage Shot(WMain& screen)
{
    return QGuiApplication::primaryScreen()->grabWindow(screen.winId()).toImage();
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
    screen_.ShowFrame(viewtest::SolidRgb(640, 360, 0xFFFF0000));
    ASSERT_TRUE(WaitFor([&] { return Shot(screen_).pixelColor(320, 180) == QColor(255, 0, 0); }))
        << Name(Shot(screen_).pixelColor(320, 180));

    HideBars();
    screen_.ShowFrame(viewtest::SolidRgb(640, 360, 0xFF0000FF));
    ASSERT_TRUE(WaitFor([&] {
        const QImage s = Shot(screen_);
        return s.pixelColor(320, 180) == QColor(0, 0, 255) && s.pixelColor(underBar) == QColor(0, 0, 255);
    })) << "with the bars gone the whole picture shows: " << Name(Shot(screen_).pixelColor(underBar));
    EXPECT_EQ(Name(paints_.last), Name(FrameObserver::Paint::Direct));

    // The bars come back (the toolkit paints them over the current picture); every picture
    // after that must still be blended under them, not put over them.
    screen_.ShowControls(true);
    Repaint();
    for (const QColor& colour : {QColor(255, 255, 0), QColor(0, 255, 255), QColor(255, 0, 255)}) {
        screen_.ShowFrame(viewtest::SolidRgb(640, 360, colour.rgb()));
        const auto dim = [](int shown, int full) { return full ? shown > 20 && shown < 100 : shown < 10; };
        const bool blended = WaitFor([&] {
            const QImage s = Shot(screen_);
            const QColor c = s.pixelColor(underBar);
            return s.pixelColor(320, 180) == colour && dim(c.red(), colour.red()) && dim(c.green(), colour.green())
                && dim(c.blue(), colour.blue());
        });
        EXPECT_TRUE(blended) << "under the bar: " << Name(Shot(screen_).pixelColor(underBar)) << " for "
                             << Name(colour) << " (the picture must not be put over the bar)";
        EXPECT_EQ(Name(paints_.last), Name(FrameObserver::Paint::Toolkit)) << Name(colour);
    }
}

TEST_F(DirectPicture, ASlightlySmallerPictureLeavesBlackEdgesNotAnOlderPicture)
{
    HideBars();
    screen_.ShowFrame(viewtest::SolidRgb(640, 360, 0xFFFF0000));
    ASSERT_TRUE(WaitFor([&] { return Shot(screen_).pixelColor(320, 180) == QColor(255, 0, 0); }));

    // The graph keeps sizes even while the layout may not: 638 × 358 sits centred in 640 × 360.
    screen_.ShowFrame(viewtest::SolidRgb(638, 358, 0xFF0000FF));
    const bool edges = WaitFor([&] {
        const QImage s = Shot(screen_);
        return s.pixelColor(1, 1) == QColor(0, 0, 255) && s.pixelColor(638, 358) == QColor(0, 0, 255)
            && s.pixelColor(0, 0) == QColor(0, 0, 0) && s.pixelColor(639, 359) == QColor(0, 0, 0)
            && s.pixelColor(0, 180) == QColor(0, 0, 0) && s.pixelColor(320, 0) == QColor(0, 0, 0);
    });
    const QImage s = Shot(screen_);
    EXPECT_TRUE(edges) << "corner " << Name(s.pixelColor(0, 0)) << ", inside " << Name(s.pixelColor(1, 1));
    EXPECT_EQ(Name(paints_.last), Name(FrameObserver::Paint::Direct));
}

TEST_F(DirectPicture, APartUncoveredAgainShowsTheCurrentPicture)
{
    HideBars();
    screen_.ShowFrame(viewtest::SolidRgb(640, 360, 0xFFFF0000));
    ASSERT_TRUE(WaitFor([&] { return Shot(screen_).pixelColor(320, 180) == QColor(255, 0, 0); }));
    screen_.ShowFrame(viewtest::SolidRgb(640, 360, 0xFF0000FF));
    ASSERT_TRUE(WaitFor([&] { return Shot(screen_).pixelColor(320, 180) == QColor(0, 0, 255); }));
    ASSERT_EQ(Name(paints_.last), Name(FrameObserver::Paint::Direct));
    const int painted = paints_.count;

    // Another program's window over ours, then gone: the server asks us to paint what it hid.
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    attrs.background_pixel = WhitePixel(d, DefaultScreen(d));
    const Window cover = XCreateWindow(d, DefaultRootWindow(d), 0, 0, 640, 360, 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWOverrideRedirect | CWBackPixel, &attrs);
    XMapRaised(d, cover);
    XSync(d, False);
    const bool covered = WaitFor([&] { return Shot(screen_).pixelColor(320, 180) == QColor(255, 255, 255); });
    XDestroyWindow(d, cover);
    XSync(d, False);
    XCloseDisplay(d);
    ASSERT_TRUE(covered) << "the covering window never showed";

    const bool current = WaitFor([&] { return Shot(screen_).pixelColor(320, 180) == QColor(0, 0, 255); });
    EXPECT_TRUE(current) << "uncovered: " << Name(Shot(screen_).pixelColor(320, 180));
    EXPECT_EQ(paints_.count, painted) << "the exposure repaints the picture, it is no new one";
}

}  // namespace
