// The player screen on the offscreen platform: aspect-fit layout, overlays and their order,
// auto-hide, loading, surface replacement and who releases frames, the painter surface.
#include "view/player_screen.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "store/database.h"
#include "store/settings.h"
#include "view/control_bar.h"
#include "view/error_overlay.h"
#include "view/help_site.h"
#include "view/overlays.h"
#include "view/title_bar.h"
#include "view/video_surface.h"
#include "view/video_surface_gl.h"

#include "support/view_helpers.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace {

// Catches what the screen would open in the system browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // In the order of the clicks; the link test reads them by index.
    QList<QUrl> urls;
    // Called by name through the meta-object, so the name must match the string given to
    // setUrlHandler().
    Q_INVOKABLE void Open(const QUrl& url) { urls.append(url); }
};

// Stands in for the engine's picture signal.
class FrameSender : public QObject {
    Q_OBJECT
Q_SIGNALS:
    // The frame travels by value. On a queued connection Qt stores a copy of the argument in the
    // event, and that copy keeps the picture alive until the event is delivered or discarded.
    void Paint(VideoFrame frame);
};

// A settings record on a database in the test's own data folder.
void EnsureSettings()
{
    // The record is global and shared by the tests of this program: the first caller creates it,
    // later ones find it with whatever values the previous test left.
    if (gSettings)
        return;
    ASSERT_TRUE(OpenDatabase());
    gSettings = new Settings();
}

// An RGB32 frame whose rows are padded with garbage beyond the width: a painter that ignored
// the stride would show the garbage as a skew.
VideoFrame RgbFrame(int w, int h, int padBytes, QRgb colour, std::weak_ptr<AVFrame>* watch = nullptr)
{
    // Format, width and height have to be set before av_frame_get_buffer(), which works out the
    // size of the planes from them.
    AVFrame* f = av_frame_alloc();
    f->format = AV_PIX_FMT_RGB32;
    f->width = w;
    f->height = h;
    av_frame_get_buffer(f, 64);
    // Use our own stride larger than the buffer's by re-allocating when asked.
    if (padBytes > 0) {
        // Unref also resets the fields, so format and size are set again. The buffer is made for a
        // wider picture: for w = 33 and 60 bytes of padding that is 33 + 15 = 48 pixels, at least
        // 192 bytes a row, of which 132 are visible.
        av_frame_unref(f);
        f->format = AV_PIX_FMT_RGB32;
        f->width = w + padBytes / 4;
        f->height = h;
        av_frame_get_buffer(f, 64);
        // Back to the visible width; `linesize` keeps the wider row.
        f->width = w;
    }
    for (int y = 0; y < h; ++y) {
        // The stride counts bytes, so the row offset is added before the cast to 32-bit pixels.
        auto* row = reinterpret_cast<quint32*>(f->data[0] + y * f->linesize[0]);
        // Covers the whole stride, not just the width, so that the padding is filled as well.
        const int words = f->linesize[0] / 4;
        for (int x = 0; x < words; ++x)
            row[x] = x < w ? colour : 0xFFFF00FF;  // magenta garbage in the padding
    }
    VideoFrame frame = AdoptVideoFrame(f);
    // A weak pointer does not keep the frame alive, so its expired() tells the test when the last
    // real owner let go.
    if (watch)
        *watch = frame;
    return frame;
}

MediaItem VideoItem(int duration = 300)
{
    MediaItem item;
    item.id = QByteArray(12, '\x01');
    item.name = "Lesson";
    item.duration = duration;
    return item;
}

// A shown 1000 × 1000 screen with the painter surface; the expected geometries below count on this
// size. The member is constructed before SetUp() runs, so the settings may not exist yet at that
// point; Build() comes after them.
struct ScreenFixture : ::testing::Test {
    WMain screen;
    void SetUp() override
    {
        EnsureSettings();
        // Set for every test, because the global record outlives each screen and another test may
        // have changed it. Build() and Prepare() come later and see these values.
        gSettings->vgpu = false;
        gSettings->vquality = 1;
        screen.resize(1000, 1000);
        screen.Build();
        screen.show();
    }
};

}  // namespace

TEST(WMainFit, KeepsTheVideoAspect)
{
    struct Case { QSize screen; int vw, vh; QRect expect; };
    // First case: the width limits, 1000 · 1080 / 1920 = 562.5, rounded to 563, and the top is
    // (1000 - 563) / 2 = 218, rounded down. Second case: the height limits, 600 · 640 / 480 = 800
    // wide, leaving 400 on either side. Last case: 250 · 720 / 1280 = 140.6, so 141 high, and the
    // top is (197 - 141) / 2 = 28.
    const Case cases[] = {
        {{1000, 1000}, 1920, 1080, {0, 218, 1000, 563}},
        {{1600, 600}, 640, 480, {400, 0, 800, 600}},
        {{1280, 720}, 1280, 720, {0, 0, 1280, 720}},
        {{250, 197}, 1280, 720, {0, 28, 250, 141}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WMain::FitVideo(c.screen, c.vw, c.vh), c.expect) << c.vw << "x" << c.vh;
}

TEST_F(ScreenFixture, LaysOutEveryChild)
{
    screen.ShowItem(VideoItem(), 1920, 1080);
    QWidget* surface = screen.SurfaceWidget();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->geometry(), QRect(0, 218, 1000, 563));
    EXPECT_TRUE(surface->isVisible());
    EXPECT_EQ(screen.Logo()->geometry(), QRect(0, 0, 1000, 1000));
    EXPECT_EQ(screen.Head()->geometry(), QRect(0, 0, 1000, 70));
    // The control bar keeps a height of 125 at the bottom edge: 1000 - 125 = 875, and 600 - 125 =
    // 475 after the resize below.
    EXPECT_EQ(screen.Foot()->geometry(), QRect(0, 875, 1000, 125));
    EXPECT_EQ(screen.Load()->geometry(), QRect(0, 0, 1000, 1000));
    EXPECT_EQ(screen.Error()->geometry(), QRect(0, 0, 1000, 1000));
    EXPECT_EQ(screen.SideButton()->pos(), QPoint(952, 952));

    screen.resize(1600, 600);
    screen.ShowItem(VideoItem(), 640, 480);
    // `surface` is the pointer taken before the resize: a second item of another size moves the
    // same widget and does not make a new one.
    EXPECT_EQ(surface->geometry(), QRect(400, 0, 800, 600));
    EXPECT_EQ(screen.Foot()->geometry(), QRect(0, 475, 1600, 125));
    EXPECT_EQ(screen.minimumSize(), QSize(250, 197));
}

TEST_F(ScreenFixture, OverlaysStackInOrder)
{
    // Created without a parent; attaching makes them children of the screen, which then deletes
    // them, so the test must not.
    QWidget* text = new QWidget;
    QWidget* exam = new QWidget;
    screen.AttachTextOverlay(text);
    screen.AttachExamOverlay(exam);
    EXPECT_EQ(text->parentWidget(), &screen);
    EXPECT_EQ(exam->geometry(), QRect(0, 0, 1000, 1000));
    // Taken after both overlays are attached, since attaching adds to the list.
    const QObjectList kids = screen.children();
    auto index = [&](QObject* o) { return kids.indexOf(o); };
    // children() lists bottom to top.
    EXPECT_LT(index(screen.SurfaceWidget()), index(screen.Logo()));
    EXPECT_LT(index(screen.Logo()), index(screen.Image()));
    EXPECT_LT(index(screen.Image()), index(screen.Load()));
    EXPECT_LT(index(screen.Load()), index(exam));
    // The text overlay was attached first and still lies above the exam: the order follows the
    // role, not the order of the attach calls.
    EXPECT_LT(index(exam), index(text));
    EXPECT_LT(index(text), index(screen.Error()));
    EXPECT_LT(index(screen.Error()), index(screen.Foot()));
    EXPECT_LT(index(screen.Foot()), index(screen.Head()));
    EXPECT_LT(index(screen.Head()), index(screen.SideButton()));

    // Shown first, so that Reset() has something to hide.
    text->show();
    exam->show();
    screen.Reset();
    EXPECT_FALSE(text->isVisible());
    EXPECT_FALSE(exam->isVisible());
}

TEST_F(ScreenFixture, AutoHideAfterThreeIdleTicks)
{
    screen.ShowItem(VideoItem(), 1280, 720);
    EXPECT_TRUE(screen.Foot()->isVisible());
    EXPECT_TRUE(screen.Head()->isVisible());
    // ShowControls(false) is one idle tick. Two leave the bars up, the third hides them;
    // ShowControls(true) brings them back.
    screen.ShowControls(false);
    screen.ShowControls(false);
    EXPECT_TRUE(screen.Foot()->isVisible());
    screen.ShowControls(false);
    EXPECT_FALSE(screen.Foot()->isVisible());
    EXPECT_FALSE(screen.Head()->isVisible());
    EXPECT_EQ(screen.cursor().shape(), Qt::ArrowCursor);  // not in full screen
    screen.ShowControls(false);
    // The count runs on after the bars are hidden: four idle calls so far, so 4 and not 3.
    EXPECT_EQ(screen.IdleTicks(), 4);
    screen.ShowControls(true);
    EXPECT_TRUE(screen.Foot()->isVisible());
    EXPECT_TRUE(screen.Head()->isVisible());

    // While the keyboard focus is in a bar, idle ticks hide nothing; once it left, they do.
    QApplication::setActiveWindow(screen.window());
    // A widget reports focus only in an active window, hence the activation just before.
    screen.Foot()->PlayButton()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(screen.Foot()->PlayButton()->hasFocus());
    // Five ticks are past the limit of three, so it is the focus that keeps the bars up.
    for (int i = 0; i < 5; ++i)
        screen.ShowControls(false);
    EXPECT_TRUE(screen.Foot()->isVisible());
    EXPECT_TRUE(screen.Head()->isVisible());
    screen.setFocus(Qt::OtherFocusReason);
    for (int i = 0; i < 3; ++i)
        screen.ShowControls(false);
    EXPECT_FALSE(screen.Foot()->isVisible());
    // Back on screen, so that the checks after Reset() do not just see the hiding from the ticks
    // above.
    screen.ShowControls(true);

    // With nothing open only the title bar comes back.
    screen.Reset();
    screen.ShowControls(true);
    EXPECT_FALSE(screen.Foot()->isVisible());
    EXPECT_TRUE(screen.Head()->isVisible());
}

TEST(WMainFullScreen, BlankCursorWhileTheBarsAreHidden)
{
    // No fixture here: the screen goes straight to full screen, without being shown at a fixed
    // size first.
    EnsureSettings();
    WMain screen;
    screen.Build();
    screen.showFullScreen();
    // The window state may change only after events have run, so the test waits for it before it
    // counts ticks.
    ASSERT_TRUE(WaitFor([&] { return screen.isFullScreen(); }));
    screen.ShowItem(VideoItem(), 1280, 720);
    for (int i = 0; i < 3; ++i)
        screen.ShowControls(false);
    // The counterpart of the arrow cursor in the windowed test: after the same three ticks the
    // pointer goes blank in full screen.
    EXPECT_EQ(screen.cursor().shape(), Qt::BlankCursor);
    screen.ShowControls(true);
    EXPECT_EQ(screen.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(ScreenFixture, LoadingOverlay)
{
    // Puts the logo up and then an error, so that the first ShowLoading() has both to clear away.
    screen.ShowIdle();
    screen.ShowError(11, 5, QString());
    EXPECT_TRUE(screen.Error()->isVisible());
    screen.ShowLoading(0.25, QString());
    EXPECT_FALSE(screen.Logo()->isVisible());
    EXPECT_FALSE(screen.Error()->isVisible());
    EXPECT_TRUE(screen.Load()->isVisible());
    EXPECT_TRUE(screen.Load()->Ring()->isVisible());
    // The ring turns the fraction into whole per cent: 0.25 reads "25%". With an empty text,
    // message and help button stay hidden.
    EXPECT_EQ(screen.Load()->Ring()->PercentText(), "25%");
    EXPECT_FALSE(screen.Load()->Message()->isVisible());
    EXPECT_FALSE(screen.Load()->HelpButton()->isVisible());

    screen.ShowLoading(0.5, "Connection lost, retrying");
    EXPECT_TRUE(screen.Load()->Message()->isVisible());
    EXPECT_TRUE(screen.Load()->HelpButton()->isVisible());
    EXPECT_EQ(screen.Load()->Message()->text(), "Connection lost, retrying");

    // A fraction of 1.0 ends the loading: the overlay goes although a message is still passed.
    screen.ShowLoading(1.0, "Connection lost, retrying");
    EXPECT_FALSE(screen.Load()->isVisible());
    EXPECT_TRUE(screen.Load()->Finished());
}

TEST_F(ScreenFixture, ErrorResetsTheScreenFirst)
{
    screen.ShowItem(VideoItem(), 1280, 720);
    screen.ShowLoading(0.1, QString());
    // An item is open and loading is under way here; the error has to close both before it shows
    // itself.
    screen.ShowError(612, -22, QString());
    EXPECT_FALSE(screen.Load()->isVisible());
    EXPECT_FALSE(screen.Foot()->isVisible());
    EXPECT_FALSE(screen.ItemOpen());
    EXPECT_FALSE(screen.SurfaceWidget()->isVisible());
    EXPECT_TRUE(screen.Error()->isVisible());
    // Code 0 takes the overlay away again.
    screen.ShowError(0, 0, QString());
    EXPECT_FALSE(screen.Error()->isVisible());
}

TEST_F(ScreenFixture, SurfaceOwnsAndReleasesFrames)
{
    screen.ShowItem(VideoItem(), 1280, 720);
    std::weak_ptr<AVFrame> first, second;
    // The frame is a temporary, so after the call the screen's side holds the only strong
    // reference, and `first` follows what becomes of it.
    screen.ShowFrame(RgbFrame(16, 9, 0, 0xFF0000FF, &first));
    EXPECT_FALSE(first.expired());
    screen.ShowFrame(RgbFrame(16, 9, 0, 0xFF0000FF, &second));
    EXPECT_TRUE(first.expired());
    // 0 × 0 keeps the frame and hides; a new size drops it.
    screen.Surface()->SetVideoSize(0, 0);
    EXPECT_FALSE(second.expired());
    EXPECT_FALSE(screen.SurfaceWidget()->isVisible());
    // Going from 0 × 0 to a real size counts as a new size, so the kept frame is dropped and the
    // surface shows again.
    screen.Surface()->SetVideoSize(1280, 720);
    EXPECT_TRUE(second.expired());
    EXPECT_TRUE(screen.SurfaceWidget()->isVisible());
}

TEST_F(ScreenFixture, ChangedSettingsReplaceTheSurface)
{
    screen.ShowItem(VideoItem(), 1280, 720);
    std::weak_ptr<AVFrame> held;
    screen.ShowFrame(RgbFrame(16, 9, 0, 0xFF00FF00, &held));
    // QPointer turns null when the widget is deleted, which lets the test see the deletion without
    // touching a dead object.
    QPointer<QWidget> old = screen.SurfaceWidget();

    screen.Prepare(QString(), QString());
    EXPECT_EQ(screen.SurfaceWidget(), old.data()) << "nothing changed, nothing replaced";

    // Prepare() takes up the changed quality by building a new surface.
    gSettings->vquality = 2;
    screen.Prepare(QString(), QString());
    EXPECT_NE(screen.SurfaceWidget(), old.data());
    // Checked before the test runs the event loop: the frame must not wait for the old widget,
    // whose deletion may come later and is waited for on the next line.
    EXPECT_TRUE(held.expired()) << "the old surface's frame must be released";
    EXPECT_TRUE(WaitFor([&] { return old.isNull(); }));
    EXPECT_NE(dynamic_cast<MVideoC*>(screen.Surface()), nullptr);

    // This flag selects the class of the surface: MVideoG when set, MVideoC when clear.
    gSettings->vgpu = true;
    screen.Prepare(QString(), QString());
    EXPECT_NE(dynamic_cast<MVideoG*>(screen.Surface()), nullptr);
    // Put back, because tests without the fixture use the global record as they find it.
    gSettings->vgpu = false;
    gSettings->vquality = 1;
}

TEST(WMainFrames, FrameWithoutASurfaceIsReleased)
{
    EnsureSettings();
    // The screen keeps only the picture it shows: the next one releases it, and going back to
    // the idle screen releases the last.
    {
        // In its own block, so this screen is gone before the queued case starts. No item is
        // opened, yet the screen takes the frames and holds the latest one.
        WMain screen;
        screen.Build();
        std::weak_ptr<AVFrame> first, second;
        screen.ShowFrame(RgbFrame(4, 4, 0, 0xFFFFFFFF, &first));
        EXPECT_FALSE(first.expired());
        screen.ShowFrame(RgbFrame(4, 4, 0, 0xFF00FF00, &second));
        EXPECT_TRUE(first.expired());
        EXPECT_FALSE(second.expired());
        screen.ShowIdle();
        EXPECT_TRUE(second.expired());
    }
    // A frame still queued for a screen that is deleted before the event loop delivers it, on
    // the connection the window makes from the engine's picture signal.
    RegisterVideoFrameType();
    // A queued connection copies its arguments through the meta-type system, so the frame type has
    // to be registered before the connection is used.
    FrameSender sender;
    // On the heap, so that it can be deleted while the event is still waiting.
    auto* screen = new WMain;
    screen->Build();
    // Queued explicitly: sender and receiver live in one thread, where the default would call the
    // slot at once and leave nothing pending.
    QObject::connect(&sender, &FrameSender::Paint, screen, &WMain::ShowFrame, Qt::QueuedConnection);
    std::weak_ptr<AVFrame> held;
    Q_EMIT sender.Paint(RgbFrame(4, 4, 0, 0xFFFFFFFF, &held));
    EXPECT_FALSE(held.expired());
    // Deleting a receiver discards the events posted to it, and with them the copy of the frame,
    // the last reference.
    delete screen;
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(held.expired());
}

TEST(MVideoC, PaintsTheStridedPlaneWithoutSkew)
{
    QWidget parent;
    parent.resize(64, 40);
    MVideoC surface(&parent);
    // Video size, widget size and frame size are all 33 × 20, so nothing is scaled and image
    // pixels can be compared one to one.
    surface.SetVideoSize(33, 20);
    surface.SetGeometry(QPoint(0, 0), QSize(33, 20));
    parent.show();
    // Left half blue, right half red per row, with padded rows.
    VideoFrame frame = RgbFrame(33, 20, 60, 0xFF0000FF);
    AVFrame* f = frame.get();
    // Without padding, a painter that ignores the stride would pass too.
    ASSERT_GT(f->linesize[0], 33 * 4);
    for (int y = 0; y < 20; ++y) {
        auto* row = reinterpret_cast<quint32*>(f->data[0] + y * f->linesize[0]);
        // Columns 0 to 16 stay blue, 17 to 32 turn red. The checks below look at both sides of
        // that edge and at both ends in every row, since a skew grows from row to row.
        for (int x = 17; x < 33; ++x)
            row[x] = 0xFFFF0000;
    }
    surface.SetFrame(frame);
    const QImage img = surface.grab().toImage();
    for (int y = 0; y < 20; ++y) {
        EXPECT_EQ(img.pixel(0, y), 0xFF0000FF) << y;
        EXPECT_EQ(img.pixel(16, y), 0xFF0000FF) << y;
        EXPECT_EQ(img.pixel(17, y), 0xFFFF0000) << y;
        EXPECT_EQ(img.pixel(32, y), 0xFFFF0000) << y;
    }
    // Clearing shows black.
    surface.SetFrame(VideoFrame());
    // An empty frame must also wipe the picture painted before.
    EXPECT_EQ(surface.grab().toImage().pixel(10, 10), 0xFF000000);
    // A frame in a format the painter cannot read is not drawn.
    AVFrame* yuv = av_frame_alloc();
    yuv->format = AV_PIX_FMT_YUV420P;
    yuv->width = 33;
    yuv->height = 20;
    av_frame_get_buffer(yuv, 32);
    // The surface was cleared just before, so a black pixel means that nothing of this frame was
    // painted.
    surface.SetFrame(AdoptVideoFrame(yuv));
    EXPECT_EQ(surface.grab().toImage().pixel(10, 10), 0xFF000000);
}

TEST(MVideoC, APictureAPixelShortOfTheSurfaceIsCopiedNotStretched)
{
    // The graph keeps sizes even; the layout gives 549 × 309. Stretching by a pixel would cost a
    // rescale of every picture and shift its columns.
    QWidget parent;
    parent.resize(600, 400);
    MVideoC surface(&parent);
    surface.SetVideoSize(1280, 720);
    // The layout's size for this video: 549 · 720 / 1280 = 308.8, so 309 high. The frame below is
    // 548 × 308, one pixel short both ways.
    surface.SetGeometry(QPoint(0, 0), QSize(549, 309));
    parent.show();
    VideoFrame frame = RgbFrame(548, 308, 0, 0xFF0000FF);
    AVFrame* f = frame.get();
    for (int y = 0; y < 308; ++y) {
        auto* row = reinterpret_cast<quint32*>(f->data[0] + y * f->linesize[0]);
        // A checkerboard of single pixels: a shift by one column or a blend of neighbours changes
        // the colours almost everywhere, while a plain area would hide it.
        for (int x = 0; x < 548; ++x)
            row[x] = (x + y) % 2 ? 0xFFFF0000 : 0xFF0000FF;
    }
    surface.SetFrame(frame);
    const QImage img = surface.grab().toImage();
    // Counted and checked once, so that a failure gives one number and not up to 168784 messages.
    int wrong = 0;
    for (int y = 0; y < 308; ++y)
        for (int x = 0; x < 548; ++x)
            wrong += img.pixel(x, y) != ((x + y) % 2 ? 0xFFFF0000u : 0xFF0000FFu);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(img.pixel(548, 100), 0xFF000000);  // the spare column and row are black
    EXPECT_EQ(img.pixel(100, 308), 0xFF000000);

    // Far from the surface size the picture is scaled over the whole surface.
    EXPECT_EQ(MVideoC::PictureRect(QRect(0, 0, 549, 309), QSize(320, 180), 1.0), QRect(0, 0, 549, 309));
    EXPECT_EQ(MVideoC::PictureRect(QRect(0, 0, 1000, 563), QSize(1000, 562), 1.0), QRect(0, 0, 1000, 562));
    // With a pixel ratio of 2.0 the picture is measured in device pixels: 2000 × 1124 is 1000 ×
    // 562 in widget units, one short of 563, so it is copied as in the line above.
    EXPECT_EQ(MVideoC::PictureRect(QRect(0, 0, 1000, 563), QSize(2000, 1124), 2.0), QRect(0, 0, 1000, 562));
}

TEST(MImage, ShowsOnlyPlainPictureNames)
{
    QTemporaryDir dir;
    QImage picture(40, 40, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(dir.filePath("cover.png")));
    QDir(dir.path()).mkdir("sub");
    // This picture really exists, so "sub/inner.png" in the list below is turned down for its path
    // and not because the file is missing.
    ASSERT_TRUE(picture.save(dir.filePath("sub/inner.png")));

    QWidget parent;
    MImage image(&parent);
    image.resize(300, 200);
    parent.show();
    image.SetFolder(dir.path());
    image.ShowImage("cover.png");
    EXPECT_TRUE(image.isVisible());
    EXPECT_FALSE(image.Blurred().isNull());
    // Picture in a centred square of 200 - 200/3 = 134 px.
    const QImage shot = image.grab().toImage();
    // The square spans x from 83 and y from 33, 134 px each way, so the point (150, 100) is its
    // centre and shows the picture, not the surroundings.
    EXPECT_EQ(QColor(shot.pixel(150, 100)), QColor(Qt::red));

    for (const char* bad : {"", "missing.png", "sub/inner.png", "../cover.png", ".."}) {
        // A good picture is shown before each bad name, so the image has to hide itself and cannot
        // merely have stayed hidden.
        image.ShowImage("cover.png");
        image.ShowImage(bad);
        EXPECT_FALSE(image.isVisible()) << bad;
    }
}

TEST_F(ScreenFixture, LinksOpenTheHelpAndPublisherPages)
{
    view::SetHelpSite("www.lumbo.localhost/fa");
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("https", &catcher, "Open");
    // The loading overlay offers its help button when there is a message, so one is passed.
    screen.ShowLoading(0.2, "Retrying");
    screen.Load()->HelpButton()->click();
    screen.Head()->AppButton()->click();
    // Before the assertion, which may leave the function early: the handler must not outlive the
    // catcher.
    QDesktopServices::unsetUrlHandler("https");
    ASSERT_EQ(catcher.urls.size(), 2);
    // The loading help leads to the player page under the help site, language segment included.
    EXPECT_EQ(catcher.urls[0], QUrl("https://www.lumbo.localhost/fa/player/"));
    EXPECT_EQ(catcher.urls[1], QUrl("https://lumbo.localhost"));
}

#include "player_screen_test.moc"
#include "support/wait.h"
