// A program that starts with raster-only windows (as the player does) loads the OpenGL driver
// only when the OpenGL surface is made, and then shows it in its existing window; switching back
// to the painter surface keeps working. Reads the window's content back from the X server, so it
// needs DISPLAY (the test script starts Xvfb).
#include "view/player_screen.h"
#include "view/video_surface.h"
#include "view/video_surface_gl.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "store/settings.h"
#include "support/temp_store.h"
#include "support/video_frames.h"
#include "support/view_helpers.h"
#include "support/wait.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace {

bool OpenGLDriverLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = maps.readAll();
    return text.contains("_dri.so") || text.contains("libGLX_mesa");
}

// Grey luma, chroma given: with the surface's matrix 180/128/128 is a light grey.
VideoFrame Yuv(int w, int h, uint8_t y, uint8_t u, uint8_t v)
{
    AVFrame* f = av_frame_alloc();
    f->format = AV_PIX_FMT_YUV420P;
    f->width = w;
    f->height = h;
    av_frame_get_buffer(f, 32);
    for (int row = 0; row < h; ++row)
        std::fill_n(f->data[0] + row * f->linesize[0], w, y);
    for (int row = 0; row < h / 2; ++row) {
        std::fill_n(f->data[1] + row * f->linesize[1], w / 2, u);
        std::fill_n(f->data[2] + row * f->linesize[2], w / 2, v);
    }
    return AdoptVideoFrame(f);
}

// The colour the X server holds at the centre of the screen's surface.
QColor OnScreen(WMain& screen)
{
    const QRect r = screen.SurfaceWidget()->geometry();
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(screen.winId());
    return shot.toImage().pixelColor(r.center());
}

TEST(SurfaceSwitch, OpenGLComesOnlyWithTheOpenGLSurfaceAndBothWaysWork)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "no X display (DISPLAY unset): this check needs Xvfb";
    // What the program's start-up sets before its first window.
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    TempStore store;
    ASSERT_TRUE(store.ok());
    gSettings->vgpu = false;

    WMain screen;
    screen.resize(640, 400);
    screen.Build();
    screen.show();
    ASSERT_TRUE(WaitFor([&] { return screen.windowHandle() && screen.windowHandle()->isExposed(); }));
    MediaItem item;
    item.id = QByteArray(12, '\x03');
    item.name = QStringLiteral("Lesson");
    item.duration = 60;
    screen.Prepare(QString(), QString());
    screen.ShowLoading(1.0, QString());  // as the lesson opens: the idle screen goes
    screen.ShowItem(item, 1280, 720);
    screen.ShowFrame(viewtest::SolidRgb(640, 360, 0xFF2040C0));
    ASSERT_TRUE(WaitFor([&] { return OnScreen(screen).blue() > 150; })) << OnScreen(screen).name().toStdString();
    EXPECT_FALSE(OpenGLDriverLoaded()) << "the painter surface needs no OpenGL";

    gSettings->vgpu = true;
    screen.Prepare(QString(), QString());
    auto* gl = dynamic_cast<MVideoG*>(screen.Surface());
    ASSERT_NE(gl, nullptr);
    screen.ShowItem(item, 1280, 720);
    screen.ShowFrame(Yuv(1280, 720, 180, 128, 128));
    ASSERT_TRUE(WaitFor([&] {
        const QColor c = OnScreen(screen);
        return gl->Ready() && c.red() > 170 && c.green() > 170 && c.blue() > 170;
    }, 10000)) << "the OpenGL surface does not reach the screen: " << OnScreen(screen).name().toStdString();
    EXPECT_TRUE(OpenGLDriverLoaded());

    gSettings->vgpu = false;
    screen.Prepare(QString(), QString());
    ASSERT_NE(dynamic_cast<MVideoC*>(screen.Surface()), nullptr);
    screen.ShowItem(item, 1280, 720);
    screen.ShowFrame(viewtest::SolidRgb(640, 360, 0xFFC04020));
    EXPECT_TRUE(WaitFor([&] { return OnScreen(screen).red() > 150; })) << OnScreen(screen).name().toStdString();
}

}  // namespace
