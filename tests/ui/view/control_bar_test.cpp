// The control bar and title bar, built standalone on the offscreen platform: time formats, the
// seek slider's limits and colours, volume and speed controls (out on hover or while the
// keyboard focus is in the bar), chapters, window buttons.
#include "view/control_bar.h"
#include "view/title_bar.h"

#include <QApplication>
#include <QImage>
#include <QMap>
#include <QPushButton>
#include <QTest>
#include <QSvgRenderer>

#include "support/view_helpers.h"

#include <cmath>

#include <gtest/gtest.h>

// The compiled-in resources sit in a static archive: pull them in by name.
static void InitResources()
{
    Q_INIT_RESOURCE(lumbo);
}

using viewtest::Click;
using viewtest::Move;
using viewtest::Press;
using viewtest::Release;

TEST(LTime, FormatFollowsTheDuration)
{
    struct Case { int duration, position; const char* text; };
    const Case cases[] = {
        {45, 0, "00/45"},
        {45, 9, "09/45"},
        {59, 59, "59/59"},
        {60, 5, "0:05/1:00"},
        {300, 0, "0:00/5:00"},
        {599, 61, "1:01/9:59"},
        {600, 61, "01:01/10:00"},
        {3599, 3599, "59:59/59:59"},
        {3600, 0, "0:00:00/1:00:00"},
        {7200, 3725, "1:02:05/2:00:00"},
    };
    for (const Case& c : cases) {
        LTime t;
        t.SetDuration(c.duration);
        t.SetTime(c.position);
        EXPECT_EQ(t.text(), c.text) << c.duration << " " << c.position;
    }
}

TEST(LTime, ClickTogglesTimeLeft)
{
    LTime t;
    EXPECT_EQ(t.text(), "00:00:00");
    EXPECT_EQ(t.size(), QSize(110, 18));
    t.SetDuration(300);
    t.SetTime(65);
    EXPECT_EQ(t.text(), "1:05/5:00");
    Click(&t, QPoint(5, 5));
    EXPECT_TRUE(t.Remaining());
    EXPECT_EQ(t.text(), "-3:55/5:00");
    t.SetTime(70);
    EXPECT_EQ(t.text(), "-3:50/5:00");
    // A position reported past the end must not wrap round to a time near midnight.
    t.SetTime(301);
    EXPECT_EQ(t.text(), "-0:00/5:00");
    Click(&t, QPoint(5, 5));
    EXPECT_FALSE(t.Remaining());
    EXPECT_EQ(t.text(), "5:01/5:00");
}

namespace {

// A seek slider of 200 px over 0..100 with half of the file loaded.
struct SeekFixture : ::testing::Test {
    WSlider slider;
    QList<int> changes;
    void SetUp() override
    {
        slider.setRange(0, 100);
        slider.resize(200, 20);
        slider.SetLoaded(0.5);
        QObject::connect(&slider, &QSlider::valueChanged, [this](int v) { changes.append(v); });
    }
};

}  // namespace

TEST_F(SeekFixture, ClickBeyondTheLoadedPartIsIgnored)
{
    EXPECT_EQ(slider.LoadedPixel(), 100);
    Click(&slider, QPoint(150, 10));
    EXPECT_EQ(slider.value(), 0);
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_FALSE(slider.isSliderDown());

    Click(&slider, QPoint(60, 10));
    EXPECT_EQ(slider.value(), 30);
    EXPECT_EQ(changes, QList<int>{30});
}

TEST_F(SeekFixture, DragStopsAtTheLoadedPart)
{
    int pressed = 0, released = 0;
    QObject::connect(&slider, &QSlider::sliderPressed, [&] { ++pressed; });
    QObject::connect(&slider, &QSlider::sliderReleased, [&] { ++released; });
    Press(&slider, QPoint(20, 10));
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(slider.value(), 10);
    Move(&slider, QPoint(190, 10));
    EXPECT_EQ(slider.value(), 50);
    Move(&slider, QPoint(-30, 10));
    EXPECT_EQ(slider.value(), 0);
    Move(&slider, QPoint(199, 10));
    Release(&slider, QPoint(199, 10));
    EXPECT_EQ(released, 1);
    EXPECT_EQ(slider.value(), 50);
    for (int v : changes)
        EXPECT_LE(v, 50);
}

TEST_F(SeekFixture, PaintsPlayedDownloadedAndTrackWithChapterGaps)
{
    slider.setValue(25);  // handle pixel 50
    slider.SetChapters({{0, "Intro"}, {75, "Part two"}});  // marks at pixels 0 and 150
    const QImage img = slider.grab().toImage();
    const int y = 20 / 2 - 1;  // the 2 px band
    auto at = [&](int x) { return img.pixelColor(x, y); };
    const QColor played("#00a693"), downloaded("#CCC"), track("#555");
    // Far from the handle, whose picture covers the middle.
    EXPECT_EQ(at(5), played);
    EXPECT_EQ(at(90), downloaded);
    EXPECT_EQ(at(120), track);
    EXPECT_EQ(at(190), track);
    // Each segment ends two pixels before its mark: 149 and the mark's pixel 150 stay blank.
    EXPECT_EQ(at(148), track);
    EXPECT_NE(at(149), track);
    EXPECT_NE(at(150), track);
    EXPECT_EQ(at(151), track);
}

TEST_F(SeekFixture, WithoutChaptersTheTrackHasNoGaps)
{
    const QImage img = slider.grab().toImage();
    const int y = 9;
    for (int x = 0; x < 200; ++x) {
        const QColor c = img.pixelColor(x, y);
        if (x >= 20 && x <= 96) {  // clear of the handle at 0 and the colour change at 100
            EXPECT_EQ(c, QColor("#CCC")) << x;
        } else if (x >= 102) {
            EXPECT_EQ(c, QColor("#555")) << x;
        }
    }
}

namespace {

// WCAG contrast ratio of two opaque colours.
double Contrast(const QColor& a, const QColor& b)
{
    auto lum = [](const QColor& c) {
        auto ch = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * ch(c.redF()) + 0.7152 * ch(c.greenF()) + 0.0722 * ch(c.blueF());
    };
    const double x = lum(a), y = lum(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

}  // namespace

// Watched parts show beside the downloaded part (also where it is not downloaded, after the
// file was deleted), under the played part, readable over the downloaded grey; right to left
// the whole bar is the mirror image and clicks land mirrored.
TEST_F(SeekFixture, WatchedPartsShowAndMirrorRightToLeft)
{
    slider.SetLoaded(0.8);                        // loaded pixel 160
    slider.SetWatched({{30, 45}, {60, 90}});      // pixels 60..90 and 120..180
    slider.setValue(10);                          // played up to pixel 20
    const QColor watched = WSlider::WatchedColor();
    EXPECT_GE(Contrast(watched, WSlider::DownloadedColor()), 3.0);
    EXPECT_NE(watched, QColor("#00a693"));

    const QImage ltr = slider.grab().toImage();
    const int y = 9;
    EXPECT_EQ(ltr.pixelColor(70, y), watched);
    EXPECT_EQ(ltr.pixelColor(100, y), QColor("#CCC"));
    EXPECT_EQ(ltr.pixelColor(130, y), watched);
    EXPECT_EQ(ltr.pixelColor(170, y), watched);   // watched, no longer downloaded
    EXPECT_EQ(ltr.pixelColor(190, y), QColor("#555"));

    slider.setLayoutDirection(Qt::RightToLeft);
    const QImage rtl = slider.grab().toImage();
    // The band away from the handle (which sits at the reading start) is the exact mirror.
    for (int x = 40; x < 200; ++x)
        ASSERT_EQ(rtl.pixelColor(199 - x, y), ltr.pixelColor(x, y)) << x;

    Click(&slider, QPoint(150, 10));   // logical pixel 50
    EXPECT_EQ(slider.value(), 25);
    Click(&slider, QPoint(20, 10));    // logical pixel 180: beyond the loaded part
    EXPECT_EQ(slider.value(), 25);
}

TEST_F(SeekFixture, ChapterTipFollowsThePointer)
{
    slider.SetChapters({{10, "A"}, {60, "B"}});  // tip marks: round(198 * s / 100) = 20, 119
    EXPECT_EQ(slider.ChapterAt(19), -1);
    EXPECT_EQ(slider.ChapterAt(20), 0);
    EXPECT_EQ(slider.ChapterAt(118), 0);
    EXPECT_EQ(slider.ChapterAt(119), 1);
    EXPECT_EQ(slider.ChapterAt(199), 1);
}

TEST(WGain, ButtonMutesAndRestores)
{
    WGain gain;
    EXPECT_EQ(gain.size(), QSize(42, 42));
    EXPECT_EQ(gain.Slider()->value(), 50);
    gain.Button()->click();
    EXPECT_EQ(gain.Slider()->value(), 0);
    gain.Button()->click();
    EXPECT_EQ(gain.Slider()->value(), 50);
    gain.Slider()->setValue(83);
    gain.Button()->click();
    EXPECT_EQ(gain.Slider()->value(), 0);
    gain.Slider()->setValue(-1);  // clamped to 0 by the range
    gain.Button()->click();
    EXPECT_EQ(gain.Slider()->value(), 50);
}

TEST(WGain, IconFadesBothWaves)
{
    const QByteArray svg = "<path style='opacity: 1;'/><path style='opacity: 0;'/><p style='opacity: 1;'/>";
    struct Case { int v; const char* out; };
    const Case cases[] = {
        {0, "<path style='opacity: 0;'/><path style='opacity: -1;'/><p style='opacity: 1;'/>"},
        {25, "<path style='opacity: 0.5;'/><path style='opacity: -0.5;'/><p style='opacity: 1;'/>"},
        {50, "<path style='opacity: 1;'/><path style='opacity: 0;'/><p style='opacity: 1;'/>"},
        {75, "<path style='opacity: 1.5;'/><path style='opacity: 0.5;'/><p style='opacity: 1;'/>"},
        {100, "<path style='opacity: 2;'/><path style='opacity: 1;'/><p style='opacity: 1;'/>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WGain::IconSvg(svg, c.v), QByteArray(c.out)) << c.v;
}

TEST(WGain, ButtonIconFollowsTheVolume)
{
    InitResources();
    WGain gain;
    auto picture = [&] { return gain.Button()->icon().pixmap(24, 24).toImage(); };
    gain.Slider()->setValue(0);
    const QImage silent = picture();
    gain.Slider()->setValue(100);
    const QImage loud = picture();
    ASSERT_FALSE(silent.isNull());
    // Both waves are drawn at full volume and neither at zero: more lit pixels.
    auto lit = [](const QImage& img) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += qAlpha(img.pixel(x, y)) > 128;
        return n;
    };
    EXPECT_GT(lit(loud), lit(silent) + 10);
}

TEST(WGain, HoverWidensAndShowsTheSlider)
{
    QWidget top;
    WGain* gain = new WGain(&top);
    top.show();
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(gain, &enter);
    EXPECT_EQ(gain->width(), 170);
    EXPECT_TRUE(gain->Slider()->isVisible());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(gain, &leave);
    EXPECT_EQ(gain->width(), 42);
    EXPECT_FALSE(gain->Slider()->isVisible());
}

TEST(WRate, SpeedTextAndHover)
{
    EXPECT_EQ(WRate::SpeedText(5), "1.0x");
    EXPECT_EQ(WRate::SpeedText(35), "4.0x");
    EXPECT_EQ(WRate::SpeedText(0), "0.5x");
    EXPECT_EQ(WRate::SpeedText(10), "1.5x");
    QWidget top;
    WRate* rate = new WRate(&top);
    top.show();
    EXPECT_EQ(rate->size(), QSize(36, 40));
    EXPECT_EQ(rate->Label()->text(), "1.0x");
    EXPECT_EQ(rate->Slider()->maximum(), 35);
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(rate, &enter);
    EXPECT_EQ(rate->width(), 170);
    EXPECT_TRUE(rate->Slider()->isVisible());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(rate, &leave);
    EXPECT_EQ(rate->width(), 36);
}

TEST(WFoot, VolumeAndSpeedSlidersStayOutWhileTheKeyboardFocusIsInTheBar)
{
    QWidget top;
    auto* foot = new WFoot(&top);
    auto* outside = new QPushButton(QStringLiteral("outside"), &top);
    top.resize(800, 200);
    foot->setGeometry(0, 0, 800, 150);
    outside->setGeometry(0, 160, 100, 30);
    top.show();
    QApplication::setActiveWindow(&top);
    // Tab puts the focus on the play button: both sliders come out, so Tab reaches them next.
    foot->PlayButton()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(foot->PlayButton()->hasFocus());
    EXPECT_TRUE(foot->Gain()->Slider()->isVisible());
    EXPECT_TRUE(foot->Rate()->Slider()->isVisible());
    EXPECT_EQ(foot->Rate()->width(), 170);
    // On the slider itself they stay, and a pointer leaving changes nothing.
    foot->Rate()->Slider()->setFocus(Qt::TabFocusReason);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(foot->Rate(), &leave);
    EXPECT_TRUE(foot->Rate()->Slider()->isVisible());
    // The focus leaves the bar: they go back to the pointer.
    outside->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(foot->Gain()->Slider()->isVisible());
    EXPECT_FALSE(foot->Rate()->Slider()->isVisible());
    EXPECT_EQ(foot->Gain()->width(), 42);
}

TEST(WFoot, ItemPositionAndChapters)
{
    WFoot foot;
    foot.resize(800, 125);
    QList<int> seeks;
    QObject::connect(&foot, &WFoot::SeekRequested, [&](int s) { seeks.append(s); });
    foot.SetItem("Lesson one", 300, {{0, "Opening"}, {120, "Middle"}});
    EXPECT_EQ(foot.SeekSlider()->maximum(), 300);
    EXPECT_EQ(foot.SeekSlider()->Loaded(), 0.0);
    EXPECT_EQ(foot.TitleLabel()->text(), QString(QChar(0x200F)) + "Lesson one");
    EXPECT_TRUE(foot.ChapterLabel()->isHidden());
    EXPECT_EQ(foot.TimeLabel()->text(), "0:00/5:00");

    foot.SetPosition(30);
    EXPECT_EQ(foot.SeekSlider()->value(), 30);
    EXPECT_EQ(foot.ChapterLabel()->text(), QString(QChar(0x200F)) + "Opening");
    EXPECT_FALSE(foot.ChapterLabel()->isHidden());
    foot.SetPosition(130);
    EXPECT_EQ(foot.CurrentChapter(), 1);
    EXPECT_EQ(foot.ChapterLabel()->text(), QString(QChar(0x200F)) + "Middle");
    EXPECT_EQ(foot.TimeLabel()->text(), "2:10/5:00");
    // Reports from playback never come back as seeks.
    EXPECT_TRUE(seeks.isEmpty());

    foot.SetLoaded(150);
    EXPECT_DOUBLE_EQ(foot.SeekSlider()->Loaded(), 0.5);

    // While the handle is held, playback reports leave the handle alone.
    foot.SeekSlider()->resize(300, 20);
    Press(foot.SeekSlider(), QPoint(100, 10));
    EXPECT_TRUE(foot.Dragging());
    EXPECT_EQ(seeks, QList<int>{100});
    foot.SetPosition(140);
    EXPECT_EQ(foot.SeekSlider()->value(), 100);
    Release(foot.SeekSlider(), QPoint(100, 10));
    EXPECT_FALSE(foot.Dragging());

    // A long name is elided to 300 px; an item without chapters hides the label.
    foot.SetItem(QString(200, QChar('x')), 45, {});
    EXPECT_TRUE(foot.TitleLabel()->text().endsWith(QChar(0x2026)));
    foot.SetPosition(10);
    EXPECT_TRUE(foot.ChapterLabel()->isHidden());
    EXPECT_EQ(foot.TimeLabel()->text(), "10/45");
    EXPECT_EQ(foot.SeekSlider()->maximum(), 45);

    // The play/pause button is reported.
    int plays = 0;
    QObject::connect(&foot, &WFoot::PlayPauseClicked, [&] { ++plays; });
    foot.PlayButton()->click();
    EXPECT_EQ(plays, 1);
    EXPECT_EQ(foot.height(), 125);
}

TEST(WHead, ButtonsFollowTheWindowState)
{
    WHead head;
    head.show();
    EXPECT_EQ(head.objectName(), "HEAD");
    EXPECT_EQ(head.height(), 70);
    EXPECT_FALSE(head.NormButton()->isVisible());
    struct Case { bool maximized, full, norm, max, fullBtn; };
    const Case cases[] = {
        {false, false, false, true, true},
        {true, false, true, false, true},
        {false, true, true, true, false},
        {true, true, true, false, false},
    };
    for (const Case& c : cases) {
        head.SetWindowState(c.maximized, c.full);
        EXPECT_EQ(head.NormButton()->isVisible(), c.norm);
        EXPECT_EQ(head.MaxButton()->isVisible(), c.max);
        EXPECT_EQ(head.FullButton()->isVisible(), c.fullBtn);
        EXPECT_TRUE(head.PinButton()->isVisible());
        EXPECT_TRUE(head.CloseButton()->isVisible());
    }
    int closes = 0;
    QObject::connect(&head, &WHead::CloseClicked, [&] { ++closes; });
    head.CloseButton()->click();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(head.PinButton()->toolTip(), "Always on Top");
    EXPECT_EQ(head.PinButton()->size(), QSize(26, 26));
}

TEST(WHead, PublisherSiteDropsTheFirstLabelAndTheLanguage)
{
    EXPECT_EQ(WHead::PublisherSite("www.example.com/en").toString(), "https://example.com");
    EXPECT_EQ(WHead::PublisherSite("www.lumbo.localhost:8443/fa").toString(), "https://lumbo.localhost:8443");
}

// In a right-to-left layout every control of the bar (play, sidebar, captions, volume, speed,
// the seek bar) sits at the mirror place of the left-to-right one.
TEST(WFoot, RightToLeftPutsEveryControlAtItsMirrorPlace)
{
    const auto places = [](Qt::LayoutDirection direction) {
        WFoot foot;
        foot.setLayoutDirection(direction);
        foot.resize(800, 125);
        foot.SetItem("Lesson one", 300, {});
        foot.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&foot));
        QMap<QString, QRect> rects;
        for (QWidget* w : foot.findChildren<QWidget*>())
            if (w->isVisible() && !w->objectName().isEmpty())
                rects.insert(w->objectName(), QRect(w->mapTo(&foot, QPoint(0, 0)), w->size()));
        return rects;
    };
    const QMap<QString, QRect> ltr = places(Qt::LeftToRight), rtl = places(Qt::RightToLeft);
    EXPECT_TRUE(ltr.contains("captions")) << "the caption button is not on the bar";
    EXPECT_EQ(ltr.keys(), rtl.keys());
    for (auto it = ltr.cbegin(); it != ltr.cend(); ++it) {
        const QRect l = it.value(), r = rtl.value(it.key());
        EXPECT_EQ(r.x(), 800 - l.x() - l.width()) << it.key().toStdString();
        EXPECT_EQ(r.y(), l.y()) << it.key().toStdString();
        EXPECT_EQ(r.size(), l.size()) << it.key().toStdString();
    }
}
