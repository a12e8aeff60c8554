// The whole player screen on a real X display: a video frame on the OpenGL surface under the
// control bar and title bar, then an error overlay above the idle screen. The pictures are
// saved to the temporary folder (lumbo-view-*.png) for a look by eye.
#include "view/player_screen.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QTranslator>

#include "store/database.h"
#include "store/settings.h"
#include "view/control_bar.h"
#include "view/error_overlay.h"
#include "view/overlays.h"
#include "view/title_bar.h"
#include "view/video_surface_gl.h"

#include "support/view_helpers.h"
#include "support/wait.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

static void InitResources()
{
    Q_INIT_RESOURCE(lumbo);
}

namespace {

// Luma rising left to right, a reddish chroma: easy to recognise in the picture.
VideoFrame Gradient(int w, int h)
{
    AVFrame* f = av_frame_alloc();
    f->format = AV_PIX_FMT_YUV420P;
    f->width = w;
    f->height = h;
    av_frame_get_buffer(f, 32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            f->data[0][y * f->linesize[0] + x] = uint8_t(40 + 180 * x / w);
    for (int p = 1; p < 3; ++p)
        for (int y = 0; y < h / 2; ++y)
            std::fill_n(f->data[p] + y * f->linesize[p], w / 2, uint8_t(p == 1 ? 110 : 190));
    return AdoptVideoFrame(f);
}

}  // namespace

TEST(PlayerScreenShot, FrameBarsAndErrorOverlay)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "no X display (DISPLAY unset): this check needs Xvfb";
    InitResources();
    ASSERT_TRUE(OpenDatabase());
    gSettings = new Settings();
    gSettings->vgpu = true;

    WMain screen;
    QTranslator english;
    ASSERT_TRUE(english.load(":/qm/English"));
    QCoreApplication::installTranslator(&english);
    // The overlay rules of the application style sheet, which this test does not install.
    screen.setStyleSheet("WMain { background: #000; color: #FFF; } QLabel { color: #FFF; }"
                         "MError {background: rgba(0, 0, 0, 80%)}"
                         "MError #Foot {border-radius: 5px; background: #DDD}"
                         "MError #Btns {background: #999}"
                         "MError QPushButton {padding: 3px 12px 5px; background: #DDD; color: #000; font-size: 13px}");
    screen.resize(960, 600);
    screen.Build();
    screen.show();
    ASSERT_TRUE(WaitFor([&] { return screen.isVisible(); }));
    screen.Prepare(QString(), QString());
    ASSERT_NE(dynamic_cast<MVideoG*>(screen.Surface()), nullptr);

    MediaItem item;
    item.id = QByteArray(12, '\x02');
    item.name = "Lesson 3: Gradients";
    item.duration = 754;
    item.chapters = {{0, "Warm-up"}, {200, "Main part"}, {500, "Wrap-up"}};
    screen.ShowLoading(0.4, QString());
    screen.ShowItem(item, 1280, 720);
    screen.Foot()->SetLoaded(600);
    screen.Foot()->SetPosition(260);
    screen.ShowFrame(Gradient(1280, 720));
    EXPECT_FALSE(screen.Load()->isVisible());
    ASSERT_TRUE(WaitFor([&] { return static_cast<MVideoG*>(screen.Surface())->Ready(); }));

    const QImage playing = screen.grab().toImage();
    playing.save(QDir::tempPath() + "/lumbo-view-playing.png");
    // Video rows between the bars: the gradient runs dark to light.
    const QColor left = playing.pixelColor(100, 300), right = playing.pixelColor(860, 300);
    EXPECT_GT(right.green(), left.green() + 60);
    EXPECT_GT(left.red(), left.green());
    // The surface is letterboxed to 960 × 540 at y 30.
    EXPECT_EQ(screen.SurfaceWidget()->geometry(), QRect(0, 30, 960, 540));
    EXPECT_EQ(screen.Foot()->TimeLabel()->text(), "04:20/12:34");
    EXPECT_EQ(screen.Foot()->ChapterLabel()->text(), QString(QChar(0x200F)) + "Main part");

    screen.Reset();
    screen.ShowIdle();
    screen.ShowError(14, 120, "D:/");
    const QImage error = screen.grab().toImage();
    error.save(QDir::tempPath() + "/lumbo-view-error.png");
    EXPECT_TRUE(screen.Error()->isVisible());
    EXPECT_FALSE(screen.Foot()->isVisible());
    // The overlay's message is drawn over the black idle screen.
    const QRect msg = screen.Error()->Message()->geometry().translated(
        screen.Error()->Message()->parentWidget()->mapTo(&screen, QPoint(0, 0)));
    int bright = 0;
    for (int y = msg.top(); y <= msg.bottom(); ++y)
        for (int x = msg.left(); x <= msg.right(); ++x)
            if (error.pixelColor(x, y).lightness() > 128)
                ++bright;
    EXPECT_GT(bright, 30) << "the error message is not visible";
    EXPECT_EQ(screen.Error()->Message()->text(), "Free up at least 120 MB of space on drive D:/.");
    QCoreApplication::removeTranslator(&english);
    gSettings->vgpu = false;
}
