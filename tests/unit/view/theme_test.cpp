// Style sheet text, elide arithmetic, application URL, help site and the shared patterns.
#include "app/startup.h"
#include "build_config.h"
#include "view/theme.h"

#include <gtest/gtest.h>

namespace {

// Distinct values per slot, so a colour landing in the wrong place shows up.
ThemeColors Marked()
{
    // Every value shares the prefix #a0000 and differs in its last digit, which the marker pattern
    // in the slot order test relies on. A new colour needs a digit of its own and a place in that
    // test's list.
    ThemeColors c;
    c.accent = "#a00001";
    c.side = "#a00002";
    c.heading = "#a00003";
    c.text = "#a00004";
    c.submit = "#a00005";
    c.reset = "#a00006";
    c.handleStart = "#a00007";
    c.handleEnd = "#a00008";
    return c;
}

TEST(StyleSheet, ShippedColoursLandInTheirRules)
{
    const QString css = StyleSheet(BuildThemeColors());
    // Several fragments run from the end of one rule into the next, so a space or line break added
    // between rules fails here too.
    const char* fragments[] = {
        "Win {background: #000; border: 0px}WSide {background: #033043}#SHead {background: #00a693}",
        "QLabel, QPushButton, QCheckBox, QRadioButton {color: #FFF; font-family: vxfont; font-size: 14px;",
        "QCheckBox::indicator:checked {background-color: #00a693}",
        "QRadioButton::indicator::checked {background-color: #00a693}",
        "QTimeEdit:focus, QLineEdit:focus, QTextEdit:focus {border: 1px solid #00a693;}",
        "QComboBox QAbstractItemView {selection-background-color: #00a693; selection-color: #FFF;",
        "stop:0 #d5e8e4, stop:1 #51b1a1)}QSlider::handle:hover",
        "QListWidget:item:selected {background: #00a693}QMenu {background-color: #222; padding: 1px}",
        "#submit {border-radius:5px; background: #0099cc}",
        "#reset {background: #707eff; font-weight: bold;",
        "#error {color: #707eff}",
        "#sect {border-bottom: 1px solid #777; font-size: 16px; font-weight:bold; margin-bottom: 5px; color: #FFF}",
        "}#size {font-size: 13px; font-weight:bold; color: #FFF}WSegment > #head > #name {font-size: 15px; font-weight: bold}",
    };
    // Nine is the number of accent slots, the same as the count of #a00001 in the slot order test.
    // Using the accent in one more rule means changing both.
    EXPECT_EQ(css.count(QLatin1String("#00a693")), 9);
    for (const char* f : fragments)
        EXPECT_TRUE(css.contains(QLatin1String(f))) << f;
    EXPECT_TRUE(css.endsWith(QLatin1String("WSegment > #head > #name {font-size: 15px; font-weight: bold}")));
}

TEST(StyleSheet, EverySlotInsertedVerbatimInOrder)
{
    const QString css = StyleSheet(Marked());
    // The colour slots in the order the template concatenates them.
    const QStringList order = {"#a00002", "#a00001", "#a00004", "#a00004", "#a00001", "#a00004", "#a00001",
                               "#a00004", "#a00001", "#a00001", "#a00001", "#a00007", "#a00008", "#a00001",
                               "#a00001", "#a00001", "#a00005", "#a00006", "#a00006", "#a00003", "#a00003",
                               "#a00004", "#a00004", "#a00004", "#a00004"};
    QStringList found;
    // Matches are collected from left to right with repeats kept, so a swapped, dropped or extra
    // slot changes the list even when each colour still occurs somewhere.
    const QRegularExpression marker(QStringLiteral("#a0000\\d"));
    auto it = marker.globalMatch(css);
    while (it.hasNext())
        found << it.next().captured(0);
    EXPECT_EQ(found, order);
    // No spaces are added around inserted values.
    EXPECT_TRUE(css.contains(QLatin1String("stop:0 #a00007, stop:1 #a00008)}")));
    EXPECT_TRUE(css.contains(QLatin1String("WSide {background: #a00002}#SHead {background: #a00001}#SHead QLabel")));
    EXPECT_TRUE(css.contains(QLatin1String("QTextBrowser QScrollBar::handle {background: #a00001}QSlider {height: 12px}")));
}

TEST(Elide, PointSizeIsLargestIntegerNotAbove78OverAverageTimes100)
{
    // The size is 7800 / width with the fraction dropped: 70 gives 111.4 and so 111, 61.5 gives
    // 126.8 and so 126. Rounding up would let the text exceed the 78 it has to fit. Zero or
    // negative widths skip the division and give 100.
    struct Case { double width; int size; } cases[] = {
        {70, 111}, {78, 100}, {39, 200}, {60, 130}, {100, 78}, {7800, 1}, {61.5, 126}, {0, 100}, {-3, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ElidePointSize(c.width), c.size) << c.width;
}

TEST(Identity, AppUrlAndHelpSite)
{
    // Host and publisher come from the build configuration, so the check holds for whatever values
    // a build sets; only the fixed parts of the address are spelled out.
    EXPECT_EQ(AppUrl(), QStringLiteral("https://%1/?p=1&v=33&u=%2")
                            .arg(QString::fromUtf8(BuildConfig::appHost), QString::fromUtf8(BuildConfig::publisherId)));
    // The path is the first two letters of the language name in lower case. A port stays in place,
    // a one-letter name gives one letter, and an empty name leaves just the slash.
    EXPECT_EQ(MakeHelpSite("www.example.localhost", "Farsi"), "www.example.localhost/fa");
    EXPECT_EQ(MakeHelpSite("h:8443", "English"), "h:8443/en");
    EXPECT_EQ(MakeHelpSite("h", "K"), "h/k");
    EXPECT_EQ(MakeHelpSite("h", ""), "h/");
}

TEST(Patterns, OutlineTimeAndViewerBreaks)
{
    struct Case { const char* in; const char* out; } times[] = {
        {"0:01:30", "1:30"}, {"0:00:45", "0:45"}, {"0:10:00", "10:00"}, {"1:02:05", "1:02:05"},
    };
    // remove() takes out every match, so the pattern must hold only at the start: "0:10:00" loses
    // its first "0:", but the "0:0" inside the remaining "10:00" has to stay. "0:00:45" loses
    // "0:0" and keeps one minute digit.
    for (const Case& c : times)
        EXPECT_EQ(QString(c.in).remove(LeadingZeroHourPattern()), QString(c.out)) << c.in;
    // White space and line ends may stand between the break and the block, and the break may be
    // written with or without its slash. Any text between them prevents the match.
    EXPECT_TRUE(BreakBeforeBlockPattern().match("a<br/>  \n<img src=x>").hasMatch());
    EXPECT_TRUE(BreakBeforeBlockPattern().match("a<br><pre>").hasMatch());
    EXPECT_FALSE(BreakBeforeBlockPattern().match("a<br/>text<img>").hasMatch());
    EXPECT_EQ(QString("a b\tc").split(SpacePattern()).size(), 3);
}

TEST(Languages, SplitKeepsEmptyPartsAndPreselection)
{
    EXPECT_EQ(SplitLanguages("English&Farsi"), (QStringList{"English", "Farsi"}));
    // Empty parts stay in the list, so a part's index is still its position in the configured
    // text: here Farsi is row 2, not 1.
    EXPECT_EQ(SplitLanguages("English&&Farsi&"), (QStringList{"English", "", "Farsi", ""}));
    EXPECT_EQ(SplitLanguages("Farsi"), QStringList{"Farsi"});

    // The default is compared with the whole name, so "fa" does not equal "Farsi". With no equal
    // entry the result is row 1, which in the first case happens to be Farsi.
    struct Case { const char* list; const char* def; int row; } cases[] = {
        {"English&Farsi", "fa", 1},          // shipped build: nothing equal, second row
        {"English&Farsi", "English", 0},
        {"English&Farsi&English", "English", 2},  // the last equal row wins
        {"Farsi&English", "english", 1},     // case-sensitive
        {"English&Farsi", "", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PreselectedLanguageRow(SplitLanguages(c.list), c.def), c.row) << c.list << " / " << c.def;
}

}  // namespace
