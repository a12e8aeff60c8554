// BButton, SVGIconEngine, WLoad and WAction, built standalone on the offscreen platform.
#include "view/icon_button.h"
#include "view/menu_action.h"
#include "view/progress_ring.h"
#include "view/svg_icon_engine.h"

#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QApplication>

#include "support/view_helpers.h"
#include "support/wait.h"

#include <gtest/gtest.h>

TEST(BButton, BuildsTheIconButton)
{
    struct Case { int w, h, pad; QSize size; QString sheet; };
    // The second row covers the zero cases: a height of 0 falls back to the width, so 30 by 0
    // gives a 30 by 30 button, and a padding of 0 leaves the style sheet empty.
    const Case cases[] = {
        {42, 42, 14, {42, 42}, "QPushButton {padding-bottom: 14}"},
        {30, 0, 0, {30, 30}, ""},
        {34, 20, 3, {34, 20}, "QPushButton {padding-bottom: 3}"},
    };
    for (const Case& c : cases) {
        BButton b("play", "Play/Pause", 20, c.w, c.h, c.pad);
        EXPECT_EQ(b.size(), c.size);
        // Equal minimum and maximum sizes pin the button, so a layout can neither stretch nor
        // squeeze it.
        EXPECT_EQ(b.minimumSize(), c.size);
        EXPECT_EQ(b.maximumSize(), c.size);
        EXPECT_EQ(b.styleSheet(), c.sheet);
        // A button that takes no focus leaves the keyboard with the widget that had it before the
        // click.
        EXPECT_EQ(b.focusPolicy(), Qt::NoFocus);
        EXPECT_EQ(b.cursor().shape(), Qt::PointingHandCursor);
        EXPECT_TRUE(b.isFlat());
        EXPECT_EQ(b.toolTip(), "Play/Pause");
        EXPECT_EQ(b.iconSize(), QSize(20, 20));
    }
    EXPECT_EQ(BButton::IconPath("side_on"), ":/img/side_on.svg");
}

namespace {
// The spelling "opacity: 1;", space included, matters: the replace in the engine test searches for
// exactly that text and would change nothing if it differed.
const QByteArray kRedSquare =
    "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10' viewBox='0 0 10 10'>"
    "<rect x='0' y='0' width='10' height='10' style='fill:#ff0000; opacity: 1;'/></svg>";
}

TEST(SVGIconEngine, RendersBytesIntoATransparentPixmap)
{
    SVGIconEngine engine(kRedSquare);
    const QImage img = engine.pixmap(QSize(24, 24), QIcon::Normal, QIcon::Off).toImage();
    ASSERT_EQ(img.size(), QSize(24, 24));
    EXPECT_EQ(QColor(img.pixel(12, 12)), QColor(Qt::red));

    // Editing the text changes the picture: a fully transparent square leaves nothing.
    QByteArray faded = kRedSquare;
    // This edits a detached copy, so kRedSquare stays intact for the comparison with the clone's
    // bytes.
    faded.replace("opacity: 1;", "opacity: 0;");
    const QImage empty = SVGIconEngine(faded).pixmap(QSize(24, 24), QIcon::Normal, QIcon::Off).toImage();
    EXPECT_EQ(qAlpha(empty.pixel(12, 12)), 0);

    // Copies keep their own bytes.
    std::unique_ptr<QIconEngine> copy(engine.clone());
    EXPECT_EQ(static_cast<SVGIconEngine*>(copy.get())->Svg(), kRedSquare);
}

TEST(WLoad, SizeValueAndVisibility)
{
    QWidget parent;
    WLoad ring(&parent, 80, 9, 14, QColor("#00a693"));
    parent.show();
    EXPECT_EQ(ring.size(), QSize(91, 91));
    // The parent is already shown, so this proves the ring itself stays hidden until it gets a
    // value.
    EXPECT_FALSE(ring.isVisible());

    ring.SetValue(0);
    EXPECT_TRUE(ring.isVisible());
    EXPECT_TRUE(ring.Spinning());
    EXPECT_EQ(ring.PercentText(), "");

    ring.SetValue(0.5);
    EXPECT_EQ(ring.PercentText(), "50%");
    // The percentage is rounded, not cut: 99.6 reads as 100%, yet the ring still counts as loading
    // because the value is below 1.0.
    ring.SetValue(0.996);
    EXPECT_EQ(ring.PercentText(), "100%");

    // Hiding the overlay that holds the ring stops the spin; showing it again resumes.
    parent.hide();
    EXPECT_FALSE(ring.Spinning());
    parent.show();
    EXPECT_TRUE(ring.Spinning());

    // The full value hides the ring and ends the spin; showing the parent again must not restart
    // it, unlike the unfinished ring above.
    ring.SetValue(1.0);
    EXPECT_FALSE(ring.isVisible());
    EXPECT_FALSE(ring.Spinning());
    parent.hide();
    parent.show();
    EXPECT_FALSE(ring.Spinning());
}

TEST(WLoad, PaintsTheArcInTheRingColour)
{
    WLoad ring(nullptr, 80, 9, 14, QColor("#00ff00"), QColor("#000000"));
    ring.SetValue(0.25);
    const QImage img = ring.grab().toImage();
    int green = 0, white = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // The limits leave room for blended edge pixels, and no pixel can count twice: green
            // needs red below 60, white needs it above 200.
            if (c.green() > 200 && c.red() < 60 && c.blue() < 60) ++green;
            if (c.red() > 200 && c.green() > 200 && c.blue() > 200) ++white;
        }
    EXPECT_GT(green, 100) << "the arc is missing";
    EXPECT_GT(white, 5) << "the percentage text is missing";
}

TEST(WAction, IsALabelThatTriggersFromTheMenu)
{
    QMenu menu;
    auto* action = new WAction("Remove Course", &menu);
    menu.addAction(action);
    int triggered = 0;
    QObject::connect(action, &QAction::triggered, [&] { ++triggered; });
    // popup() returns at once, where exec() would block the test until the menu closed.
    menu.popup(QPoint(10, 10));
    ASSERT_TRUE(WaitFor([&] { return menu.isVisible(); }));
    QLabel* label = menu.findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Remove Course");
    // The label ignores the click, so the menu receives it and triggers the entry.
    const QPoint inMenu = label->geometry().center();
    // The move comes first to make the entry the menu's current action, which is what QMenu
    // triggers when the button is released.
    viewtest::Mouse(&menu, QEvent::MouseMove, inMenu, Qt::NoButton, Qt::NoButton);
    viewtest::Click(label, label->rect().center());
    EXPECT_TRUE(WaitFor([&] { return triggered == 1; }));
}
