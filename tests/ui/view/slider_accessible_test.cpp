// What a screen reader reads of the control bar's sliders, asked through Qt's accessibility
// layer as the AT-SPI bridge asks it: names, the value in words, the downloaded part, and a
// value set from assistive technology that may not pass the downloaded part.
#include "view/control_bar.h"
#include "view/slider_accessible.h"

#include <QAccessible>

#include <gtest/gtest.h>

namespace {

QAccessibleInterface* Iface(QWidget* w)
{
    return QAccessible::queryAccessibleInterface(w);
}

}  // namespace

TEST(AWSlider, SpokenTimeSaysHoursMinutesAndSecondsInWords)
{
    struct Case { int seconds; const char* text; };
    const Case cases[] = {
        {-5, "0 seconds"},
        {0, "0 seconds"},
        {1, "1 second"},
        {59, "59 seconds"},
        {60, "1 minute"},
        {130, "2 minutes 10 seconds"},
        {3600, "1 hour"},
        {3725, "1 hour 2 minutes 5 seconds"},
        {7261, "2 hours 1 minute 1 second"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AWSlider::SpokenTime(c.seconds).toStdString(), c.text) << c.seconds;
}

TEST(AWSlider, ControlBarSlidersHaveNamesValuesAndTheDownloadedPart)
{
    // Before any widget: Qt makes and keeps a widget's interface at its first change.
    InstallViewAccessibility();
    WFoot foot;
    foot.SetItem(QStringLiteral("Lesson"), 300, {});
    foot.SetPosition(130);
    foot.SetLoaded(200);

    QAccessibleInterface* seek = Iface(foot.SeekSlider());
    ASSERT_NE(seek, nullptr);
    EXPECT_EQ(seek->role(), QAccessible::Slider);
    EXPECT_EQ(seek->text(QAccessible::Name), QStringLiteral("Position"));
    EXPECT_EQ(seek->text(QAccessible::Value), QStringLiteral("2 minutes 10 seconds of 5 minutes"));
    EXPECT_EQ(seek->text(QAccessible::Description),
              QStringLiteral("2 minutes 10 seconds of 5 minutes; downloaded: 3 minutes 20 seconds"));
    QAccessibleValueInterface* value = seek->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toInt(), 130);
    EXPECT_EQ(value->maximumValue().toInt(), 300);

    // A value set by assistive technology seeks, but never past what is downloaded.
    int requested = -1;
    QObject::connect(&foot, &WFoot::SeekRequested, [&](int s) { requested = s; });
    value->setCurrentValue(250);
    EXPECT_EQ(requested, 200);
    value->setCurrentValue(90);
    EXPECT_EQ(requested, 90);

    foot.Gain()->Slider()->setValue(70);
    QAccessibleInterface* gain = Iface(foot.Gain()->Slider());
    EXPECT_EQ(gain->text(QAccessible::Name), QStringLiteral("Volume"));
    EXPECT_EQ(gain->text(QAccessible::Value), QStringLiteral("70%"));
    foot.Rate()->Slider()->setValue(10);
    QAccessibleInterface* rate = Iface(foot.Rate()->Slider());
    EXPECT_EQ(rate->text(QAccessible::Name), QStringLiteral("Speed"));
    EXPECT_EQ(rate->text(QAccessible::Value), QStringLiteral("1.5x"));

    // The icon buttons are named by what they do.
    EXPECT_EQ(Iface(foot.PlayButton())->text(QAccessible::Name), QStringLiteral("Play/Pause"));
    foot.SideButton()->setToolTip(QStringLiteral("Close Sidebar"));
    EXPECT_EQ(Iface(foot.SideButton())->text(QAccessible::Name), QStringLiteral("Close Sidebar"));
}
