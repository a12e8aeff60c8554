// Screenshots of the course list and an outline under a real X server, written to /tmp for a
// look by eye; the checks make sure real pixels were drawn.
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "build_config.h"
#include "library/course_list.h"
#include "library/outline.h"
#include "library/sidebar.h"
#include "support/library_fixtures.h"
#include "support/temp_store.h"

namespace {

// Puts a group and two courses into a temporary store, shows the styled sidebar and grabs it
// twice, first as the course list and then as the outline of a course given as literal JSON. Each
// grab is saved before its colours are checked, so a poor picture can still be looked at. The
// colours are counted on every third pixel both ways: a 350 by 600 grab gives 117 * 200 = 23400
// samples, and a blank one counts as 1.
int Colours(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    return colours.size();
}

// The parts of the application style sheet that the sidebar's look depends on.
QString SidebarStyle()
{
    // One arg call fills in all four colours, which puts the text colour into each of the three
    // places that say %3.
    return QStringLiteral("WSide {background: %1}#SHead {background: %2}#SHead QLabel {color: #FFF; font-size: 17px; font-weight:bold}"
                          "QLabel {color: %3; font-size: 14px}#name {font-size: 14px; color: %4}#time {font-size: 11px; color: %3}"
                          "#desc {font-size: 13px; color: %3}#course #name {font-size: 14px; font-weight: bold;}"
                          "WSegment > #head > #name {font-size: 15px; font-weight: bold}QScrollArea {background: transparent}"
                          "QScrollArea > QWidget > QWidget {background: transparent}")
        .arg(BuildConfig::sideColor, BuildConfig::accentColor, BuildConfig::textColor, BuildConfig::headingColor);
}

}  // namespace

TEST(LibraryScreenshot, CourseListAndOutline)
{
    // The skip returns from the test here, before the store or a widget is made.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server (DISPLAY), e.g. Xvfb";
    TempStore store;
    QTemporaryDir folder;
    const QString group = QStringLiteral("111111111111111111111111");
    ASSERT_TRUE(InsertGroup(group, QStringLiteral("0123456789abcdef0123456789abcdef")));
    ASSERT_TRUE(InsertCourse(group, "0000000000000000000000c1", folder.path(),
                             R"({"name": "Photography Basics", "desc": "<p>Light, <b>exposure</b> and composition in twelve short lessons.</p>"})", "[]", 2));
    // The long name tests how an entry copes with text wider than the 350 pixel sidebar.
    ASSERT_TRUE(InsertCourse(group, "0000000000000000000000c2", folder.path(),
                             R"({"name": "A course with a rather long name that does not fit on one line of the sidebar at all", "desc": "Second course"})", "[]", 1));
    // Set before the sidebar exists, so that its first layout already uses these fonts and
    // colours.
    qApp->setStyleSheet(SidebarStyle());

    WSide side;
    side.resize(350, 600);
    side.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&side));
    // Lets pending layout and paint events run before the grab.
    QApplication::processEvents();
    const QImage list = side.grab().toImage();
    ASSERT_TRUE(list.save("/tmp/lumbo-library-courses.png"));
    // Holds at a device pixel ratio of 1; at 2 the grab would be 700 pixels wide.
    EXPECT_EQ(list.width(), 350);
    EXPECT_GT(Colours(list), 4);

    // Covers six entry types, with a second segment so that one follows other entries.
    const QByteArray content = R"([
        {"type": "txt", "name": "Welcome", "stat": 1, "time": 3, "desc": "<p>Start here.</p>"},
        {"type": "seg", "name": "Camera", "stat": 1, "desc": "<p>How the camera sees.</p>"},
        {"type": "vid", "_id": "aaaaaaaaaaaaaaaaaaaaaaaa", "name": "Aperture", "stat": 1, "time": 421000, "size": [1, 0], "cdn": [1],
         "desc": "<p>Depth of field and light.</p>"},
        {"type": "aud", "_id": "bbbbbbbbbbbbbbbbbbbbbbbb", "name": "Shutter speed", "stat": 1, "time": 45000, "size": [1, 0], "cdn": [1]},
        {"type": "exm", "_id": "000000000000000000000101", "name": "Camera quiz", "stat": 1, "exam": {"time": 30, "preq": 1}},
        {"type": "seg", "name": "Composition", "stat": 1},
        {"type": "dls", "name": "Downloads", "stat": 1}
    ])";
    side.ShowCourse(folder.path(), ParseObject(R"({"name": "Photography Basics"})"), ParseArray(content), {});
    // The index is not checked: ShowCourse must have filled the outline with at least two entries
    // by now.
    side.Outline()->Entries()[1]->SetCurrent(true);
    QApplication::processEvents();
    const QImage outline = side.grab().toImage();
    ASSERT_TRUE(outline.save("/tmp/lumbo-library-outline.png"));
    EXPECT_GT(Colours(outline), 4);
    // A sidebar still showing the course list would pass the colour check, but not this one.
    EXPECT_NE(outline, list);
}
