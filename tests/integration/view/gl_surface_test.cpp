// The OpenGL video surface on a real X display (Xvfb with Mesa): known YUV frames render the
// colours the shader's matrix gives, padded strides and odd widths show without skew, frames
// in other formats are never uploaded. Needs DISPLAY (the test script starts Xvfb).
#include "view/video_surface_gl.h"

#include <QGuiApplication>
#include <QImage>
#include <QOpenGLContext>

#include <algorithm>
#include <cmath>

#include "support/view_helpers.h"
#include "support/wait.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace {

bool HaveDisplay()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// A YUV 4:2:0 frame with each plane's row padded by pad bytes filled with junk (a surface that
// ignored the stride would show the junk and a skew). yAt gives the luma of column x.
VideoFrame YuvFrame(int w, int h, int pad, int (*yAt)(int x), int u, int v)
{
    AVFrame* f = av_frame_alloc();
    f->format = AV_PIX_FMT_YUV420P;
    f->width = w + pad;
    f->height = h;
    av_frame_get_buffer(f, 1);
    f->width = w;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < f->linesize[0]; ++x)
            f->data[0][y * f->linesize[0] + x] = x < w ? uint8_t(yAt(x)) : uint8_t((x * 37) & 0xFF);
    for (int p = 1; p < 3; ++p)
        for (int y = 0; y < h / 2 + h % 2; ++y)
            for (int x = 0; x < f->linesize[p]; ++x)
                f->data[p][y * f->linesize[p] + x] = x < w / 2 ? uint8_t(p == 1 ? u : v) : uint8_t(255 - x);
    return AdoptVideoFrame(f);
}

QColor Expected(int Y, int U, int V)
{
    const double y = Y / 255.0 - 0.07, u = U / 255.0 - 0.5, v = V / 255.0 - 0.5;
    auto c = [](double x) { return int(std::lround(std::clamp(x, 0.0, 1.0) * 255)); };
    return QColor(c(1.2 * y + 1.6 * v), c(1.2 * y - 0.40 * u - 0.80 * v), c(1.2 * y + 2.00 * u));
}

void ExpectNear(const QColor& got, const QColor& want, int x, int y)
{
    EXPECT_NEAR(got.red(), want.red(), 3) << x << "," << y;
    EXPECT_NEAR(got.green(), want.green(), 3) << x << "," << y;
    EXPECT_NEAR(got.blue(), want.blue(), 3) << x << "," << y;
}

struct GlFixture : ::testing::Test {
    QWidget window;
    MVideoG* surface = nullptr;
    void SetUp() override
    {
        if (!HaveDisplay())
            GTEST_SKIP() << "no X display (DISPLAY unset): the OpenGL surface needs Xvfb";
        window.resize(200, 200);
        surface = new MVideoG(&window, 1);
        window.show();
        ASSERT_TRUE(WaitFor([&] { return window.isVisible(); }));
    }
    QImage Shot(int w, int h, VideoFrame frame)
    {
        surface->SetVideoSize(w, h);
        surface->SetGeometry(QPoint(0, 0), QSize(w, h));
        surface->SetFrame(std::move(frame));
        return surface->grabFramebuffer();
    }
};

int Flat150(int) { return 150; }
int Halves(int x) { return x < 16 ? 200 : 50; }

}  // namespace

TEST_F(GlFixture, KnownFrameRendersTheMatrixColours)
{
    const QImage img = Shot(64, 48, YuvFrame(64, 48, 0, Flat150, 90, 200));
    ASSERT_TRUE(surface->Ready());
    ASSERT_EQ(img.size(), QSize(64, 48));
    for (QPoint p : {QPoint(2, 2), QPoint(32, 24), QPoint(61, 45)})
        ExpectNear(img.pixelColor(p), Expected(150, 90, 200), p.x(), p.y());
}

TEST_F(GlFixture, PaddedStrideAndOddWidthShowNoSkew)
{
    // 33 px wide (chroma planes 16 wide), rows padded by 31 bytes of junk.
    const QImage img = Shot(33, 21, YuvFrame(33, 21, 31, Halves, 128, 128));
    ASSERT_TRUE(surface->Ready());
    for (int y = 0; y < 21; ++y) {
        ExpectNear(img.pixelColor(4, y), Expected(200, 128, 128), 4, y);
        ExpectNear(img.pixelColor(28, y), Expected(50, 128, 128), 28, y);
    }
}

TEST_F(GlFixture, ClearsToTransparentBlackWithoutADrawableFrame)
{
    // The widget's framebuffer has no alpha channel, so transparent black reads as black.
    auto black = [](const QImage& i) { return (i.pixel(16, 16) & 0xFFFFFFu) == 0u; };
    QImage img = Shot(32, 32, YuvFrame(32, 32, 0, Flat150, 128, 128));
    EXPECT_FALSE(black(img));

    // A new video size drops the frame.
    surface->SetVideoSize(1280, 720);
    EXPECT_FALSE(surface->Frame());
    img = surface->grabFramebuffer();
    EXPECT_TRUE(black(img));

    // Not planar 4:2:0: never uploaded with the wrong plane sizes.
    AVFrame* rgb = av_frame_alloc();
    rgb->format = AV_PIX_FMT_RGB32;
    rgb->width = 32;
    rgb->height = 32;
    av_frame_get_buffer(rgb, 32);
    std::fill(rgb->data[0], rgb->data[0] + rgb->linesize[0] * 32, uint8_t(0xFF));
    img = Shot(32, 32, AdoptVideoFrame(rgb));
    EXPECT_TRUE(black(img));

    // Hidden for 0 × 0, shown for a real size.
    surface->SetVideoSize(0, 0);
    EXPECT_FALSE(surface->isVisible());
    surface->SetVideoSize(640, 360);
    EXPECT_TRUE(surface->isVisible());
}

TEST(MVideoGShader, PrecisionLineOnlyOnOpenGLES)
{
    EXPECT_TRUE(MVideoG::FragmentSource(true, 3).startsWith("precision lowp float;varying vec2 tOut;"));
    EXPECT_TRUE(MVideoG::FragmentSource(true, 2).startsWith("precision mediump float;varying"));
    EXPECT_TRUE(MVideoG::FragmentSource(true, 1).startsWith("precision highp float;varying"));
    EXPECT_TRUE(MVideoG::FragmentSource(false, 3).startsWith("varying vec2 tOut;"));
    EXPECT_TRUE(MVideoG::FragmentSource(false, 1).contains("rgb = mat3(1.2,\t\t\t1.2,\t\t\t1.2,0,\t\t\t\t-0.40,\t\t2.00,1.6,\t\t\t-0.80,\t\t0) * yuv;"));
    EXPECT_STREQ(MVideoG::VertexSource(),
                 "attribute vec4 vIn;attribute vec2 tIn;varying vec2 tOut;void main(void) {gl_Position = vIn;tOut = tIn;}");
}
