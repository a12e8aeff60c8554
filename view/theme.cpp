// Theme: style sheet, palette, application URL, shared patterns, icon cache, elide metrics and
// help site.
#include "view/theme.h"

#include "build_config.h"

#include <QFont>
#include <QHash>
#include <QIcon>
#include <QTransform>

#include <cmath>
#include <memory>

// Provides the application's look and a few shared values. Build settings fill a colour struct,
// which is then woven into one style sheet string. The URL and the patterns are made on first use
// and returned by reference. The icons, the elide metrics and the help site rely on a separate
// build or init call; until it has run, their readers return a null pixmap, metrics of the default
// font and an empty string.
ThemeColors BuildThemeColors()
{
    ThemeColors c;
    c.accent = QString::fromUtf8(BuildConfig::accentColor);
    c.side = QString::fromUtf8(BuildConfig::sideColor);
    c.heading = QString::fromUtf8(BuildConfig::headingColor);
    c.text = QString::fromUtf8(BuildConfig::textColor);
    c.submit = QString::fromUtf8(BuildConfig::submitColor);
    c.reset = QString::fromUtf8(BuildConfig::resetColor);
    c.handleStart = QString::fromUtf8(BuildConfig::handleStartColor);
    c.handleEnd = QString::fromUtf8(BuildConfig::handleEndColor);
    return c;
}

// Fixed text and colours alternate: a literal stops right before a colour value, and the next one
// starts by closing or continuing that same rule. Anyone who edits one piece must keep the braces
// and semicolons matched across the seam, as a broken rule can spoil the parsing of the whole
// sheet.
QString StyleSheet(const ThemeColors& c)
{
    QString s;
    s.reserve(6000);
    s += QLatin1String("Win {background: #000; border: 0px}WSide {background: ") + c.side;
    s += QLatin1String("}#SHead {background: ") + c.accent;
    s += QLatin1String("}#SHead QLabel {color: #FFF; font-size: 17px; font-weight:bold}"
                       "QToolTip {font-family: vxfont; font-size: 12px; background: #222; color: #FFF; padding: 2px}"
                       "QLabel, QPushButton, QCheckBox, QRadioButton {color: ") + c.text;
    // This sets the base font and colour for labels and buttons. Rules further down that use an
    // object name or an ancestor override it by being more specific.
    s += QLatin1String("; font-family: vxfont; font-size: 14px; padding: 0; border: none; outline: none; margin: 0}"
                       "QCheckBox::indicator {border: 2px solid ") + c.text;
    s += QLatin1String("; border-radius: 3px; background-color: #EEE; width: 10px; height: 10px; margin-left: 2px}"
                       "QCheckBox::indicator:checked {background-color: ") + c.accent;
    s += QLatin1String("}QGroupBox {border: 0; padding: 0; margin: 0}QRadioButton::indicator {border: 2px solid ") + c.text;
    // Ten pixels of content plus a 2-pixel border on both sides make 14, so a radius of 7 gives a
    // full circle.
    s += QLatin1String("; border-radius: 7px; background-color: #FFF; width: 10px; height: 10px}"
                       "QRadioButton::indicator::checked {background-color: ") + c.accent;
    s += QLatin1String("}QLineEdit, QTextEdit, QTimeEdit {padding: 0px; font-family: vxfont; font-size: 14px; "
                       "background: transparent; color: ") + c.text;
    s += QLatin1String("; border: 1px solid #777; border-radius: 3px;}"
                       "QTimeEdit:focus, QLineEdit:focus, QTextEdit:focus {border: 1px solid ") + c.accent;
    s += QLatin1String(";}QTimeEdit::up-arrow {image: url(:/img/arw_up.png)}"
                       "QTimeEdit::down-arrow {image: url(:/img/arw_down.png)}"
                       "#search QLineEdit {border-top: 0; border-right: 0; border-left: 0px; border-bottom: 1px solid #FFF; "
                       "border-radius: 0; color: #FFF; padding-bottom: 5px}"
                       "#search QLineEdit::focus {border-top: 0; border-right: 0; border-left: 0px; "
                       "border-bottom: 1px solid #FFF; border-radius: 0;}"
                       "QComboBox {font-size: 14px; padding: 4px; border: 1px solid #999; background: #FFF; color: #444}"
                       "QComboBox:disabled {background: #CCC; color: #777}"
                       "QComboBox::drop-down {width: 28px; height: 28px; border: 0}"
                       "QComboBox::down-arrow {image: url(:/img/arrow_b.svg); width: 12px; height: 12px}"
                       "QComboBox QAbstractItemView {selection-background-color: ") + c.accent;
    s += QLatin1String("; selection-color: #FFF; border: 1px solid #999; background: #FFF; color: #444}"
                       "QComboBox QAbstractItemView QScrollBar {background: #FFF}"
                       "QComboBox QAbstractItemView QScrollBar::handle {background: #888}"
                       "QScrollArea {background: transparent}"
                       "QScrollArea > QWidget > QWidget {background: transparent}"
                       "QScrollBar:horizontal {height: 2px; margin: 0}"
                       "QScrollBar:vertical {width: 2px; margin: 0}"
                       "QScrollBar::handle {background: #777}"
                       "QScrollBar::add-line, QScrollBar::sub-line {border: 0; height: 0}"
                       "QScrollBar::up-arrow, QScrollBar::down-arrow {border: 0; width: 0; height: 0}"
                       "QScrollBar::add-page, QScrollBar::sub-page {background: none}"
                       "QTextBrowser {background: #FFF; color: #000; border: 0; padding-top: 10px}"
                       "QTextBrowser:focus {border: 0}"
                       "QTextBrowser QScrollBar::handle {background: ") + c.accent;
    // The handle has no size until its hover rule makes it 12 by 12, where a radius of 6 rounds it
    // to a circle. The margins of -5 let it reach beyond the groove: 2 + 5 + 5 = 12, the height of
    // the slider.
    s += QLatin1String("}QSlider {height: 12px}QSlider::groove:horizontal {background: #777; height: 2px}"
                       "QSlider::handle {width: 0; height: 0; margin-top: -5px; margin-bottom: -5px; border-radius: 6px; "
                       "background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 ") + c.handleStart;
    s += QLatin1String(", stop:1 ") + c.handleEnd;
    s += QLatin1String(")}QSlider::handle:hover {width: 12px; height: 12px}"
                       "QDialog {background-color: #222}"
                       "QDialog > #head {padding: 7px; border-bottom: 1px solid #000; background: #222}"
                       "QDialog > #btns {background: #000; padding-top: 1px;}"
                       "QDialog > #btns QPushButton {color: #FFF; padding: 7px 0 10px; background: #222;}"
                       "QDialog > #btns QPushButton::disabled {color: #AAA}"
                       "QListWidget {border: none; show-decoration-selected: 0; outline: 0; font-family: vxfont; "
                       "font-size: 15px; color: #FFF; background: transparent}"
                       "QListWidget:item {border: none; outline: none; height: 35px; padding-left: 7px}"
                       "QListWidget:item:selected {background: ") + c.accent;
    // Labels placed inside a menu get the same padding, font and highlight as ordinary entries, so
    // change both sets of rules together.
    s += QLatin1String("}QMenu {background-color: #222; padding: 1px}QMenu QFrame {background-color: #222}"
                       "QMenu QLabel {color: #FFF; padding: 4px 50px 6px 5px; font-family: vxfont}"
                       "QMenu QLabel:hover {background: ") + c.accent;
    s += QLatin1String("}QMenu::item {color: #FFF; padding: 4px 50px 6px 5px; font-family: vxfont}"
                       "QMenu::item:selected {background: ") + c.accent;
    s += QLatin1String("}QSizeGrip {image: url(:/img/grip.svg); width: 16px; height: 16px}"
                       "MError {background: rgba(0, 0, 0, 80%)}"
                       "MError #Foot {border-radius: 5px; background: #DDD}"
                       // The strip shows only as the thin lines between the buttons that fill it.
                       "MError #Btns {background: #999}"
                       "MError QPushButton {padding: 3px 12px 5px; background: #DDD; color: #000; font-size: 13px}"
                       "MError QPushButton:hover {background: #CCC}"
                       "MLoad {background: rgba(0, 0, 0, 80%)}"
                       "MLoad QPushButton {padding-top: 3px; padding-bottom: 5px; background: #DDD; color: #000; "
                       "font-size: 13px; border-radius: 5px}"
                       "#Body {background: #000}"
                       "#submit {border-radius:5px; background: ") + c.submit;
    s += QLatin1String("}#submit QLabel {font-weight: bold; color: #FFF}#reset {background: ") + c.reset;
    s += QLatin1String("; font-weight: bold; color: #FFF; border-radius: 5px; padding-top: 3px; padding-bottom: 6px; "
                       "margin-top:15px}#error {color: ") + c.reset;
    // An id plus a type outranks a single id, so a QLabel inside #main stays white even when a
    // later rule such as #name or #time also matches it.
    s += QLatin1String("}#main QLabel {color: #FFF}#sect {border-bottom: 1px solid #777; font-size: 16px; "
                       "font-weight:bold; margin-bottom: 5px; color: ") + c.heading;
    s += QLatin1String("}#name {font-size: 14px; color: ") + c.heading;
    s += QLatin1String("}#time {font-size: 11px; color: ") + c.text;
    s += QLatin1String("}#desc {font-size: 13px; color: ") + c.text;
    // The #course rule sets no colour, so it leaves the one from the plain #name rule in force.
    s += QLatin1String("}#course #name {font-size: 14px; font-weight: bold;}#pub {font-size: 13px; font-weight:bold; color: ") + c.text;
    s += QLatin1String("}#size {font-size: 13px; font-weight:bold; color: ") + c.text;
    s += QLatin1String("}WSegment > #head > #name {font-size: 15px; font-weight: bold}");
    return s;
}

QPalette AppPalette()
{
    QPalette palette;
    // Styles that etch disabled text draw a copy of it in the Light colour; with an alpha of 0
    // that copy cannot be seen.
    palette.setBrush(QPalette::Disabled, QPalette::Light, QBrush(QColor(0, 0, 0, 0), Qt::SolidPattern));
    return palette;
}

// Function-local statics: built once on first use (thread-safe), and safe to reach from
// another file's static initialisers, which a namespace-scope object would not be.
const QString& AppUrl()
{
    // The arg calls bind tighter than +, so they apply to the last literal alone and a percent
    // sign in the host is left as it is. The publisher id goes in last, so its own text is not
    // searched for placeholders.
    static const QString url = QStringLiteral("https://") + QString::fromUtf8(BuildConfig::appHost)
        + QStringLiteral("/?p=%1&v=%2&u=%3")
              .arg(BuildConfig::platformNumber)
              .arg(BuildConfig::versionNumber)
              .arg(QString::fromUtf8(BuildConfig::publisherId));
    return url;
}

const QRegularExpression& BreakBeforeBlockPattern()
{
    // Matches a line break tag, with or without its slash, and the whitespace up to an opening pre
    // or img tag. The match takes in the start of that second tag, so a replacement has to put
    // back the bracket and the name held in group 1.
    static const QRegularExpression pattern(QStringLiteral("<br/?>\\s*<(pre|img)"));
    return pattern;
}

const QRegularExpression& LeadingZeroHourPattern()
{
    // Removes an empty hour and one padding zero: 0:05:09 becomes 5:09, 0:12:30 becomes 12:30 and
    // 0:00:07 becomes 0:07. 1:05:09 does not match.
    static const QRegularExpression pattern(QStringLiteral("^0:0?"));
    return pattern;
}

const QRegularExpression& SpacePattern()
{
    static const QRegularExpression pattern(QStringLiteral("\\s"));
    return pattern;
}

namespace {
QHash<QString, QPixmap>& Icons()
{
    static QHash<QString, QPixmap> icons;
    return icons;
}
}  // namespace

// Pixmaps need the application object, so call this after it exists. A repeated call finds the
// cache filled and returns.
void BuildIconCache()
{
    QHash<QString, QPixmap>& icons = Icons();
    if (!icons.isEmpty())
        return;
    for (const char* key : {"vid", "aud", "exm", "txt", "dls"}) {
        const QString k = QString::fromLatin1(key);
        // The key is also the name of the resource file, so a new key in the list needs a picture
        // of that name.
        icons.insert(k, QIcon(QStringLiteral(":/img/%1.svg").arg(k)).pixmap(13, 13, QIcon::Normal, QIcon::Off));
    }
    QTransform halfTurn;
    halfTurn.rotate(180);
    const QPixmap uw = QIcon(QStringLiteral(":/img/arrow.svg")).pixmap(15, 15);
    const QPixmap ub = QIcon(QStringLiteral(":/img/arrow_b.svg")).pixmap(15, 15);
    icons.insert(QStringLiteral("uw"), uw);
    // One file serves both directions: the second picture is the first one turned by 180 degrees.
    icons.insert(QStringLiteral("dw"), uw.transformed(halfTurn));
    icons.insert(QStringLiteral("ub"), ub);
    icons.insert(QStringLiteral("db"), ub.transformed(halfTurn));
}

QPixmap IconCache(const QString& key)
{
    // value() returns a null pixmap for an unknown key and, unlike the index operator, does not
    // add an entry.
    return Icons().value(key);
}

// Takes the average width measured at 100 points and returns the size at which it comes to about
// 78. A width of 65 gives 120, since 65 × 1.2 = 78, and a width of 70 gives 111 after rounding
// down.
int ElidePointSize(double averageCharWidth)
{
    // Written as a negation so that NaN is caught along with zero and negative widths.
    if (!(averageCharWidth > 0))
        return 100;
    // 7800 / A rather than 78 / A * 100: one rounding step, so exact quotients stay exact.
    return static_cast<int>(std::floor(7800.0 / averageCharWidth));
}

namespace {
std::unique_ptr<QFontMetrics>& ElideMetricsSlot()
{
    // QFontMetrics has no default constructor, so an empty pointer stands for the state before the
    // first use.
    static std::unique_ptr<QFontMetrics> metrics;
    return metrics;
}
// A filled slot does not prove that the build has run, because ElideMetrics may have put its
// fallback there; hence a separate flag.
bool gElideMetricsBuilt = false;
}  // namespace

void BuildElideMetrics()
{
    if (gElideMetricsBuilt)
        return;
    gElideMetricsBuilt = true;
    std::unique_ptr<QFontMetrics>& slot = ElideMetricsSlot();
    QFont font(QStringLiteral("vxfont"));
    font.setPointSize(100);
    const int width = QFontMetrics(font).averageCharWidth();
    font.setPointSize(ElidePointSize(width));
    // This frees any fallback stored earlier, so call it before a reference from ElideMetrics is
    // kept.
    slot = std::make_unique<QFontMetrics>(font);
}

const QFontMetrics& ElideMetrics()
{
    std::unique_ptr<QFontMetrics>& slot = ElideMetricsSlot();
    if (!slot)
        slot = std::make_unique<QFontMetrics>(QFont());
    return *slot;
}

QString MakeHelpSite(const QString& publisherHost, const QString& language)
{
    // Keeps the first two letters in lower case: pt_BR gives a path of pt. An empty language
    // leaves the host with a trailing slash.
    return publisherHost + QLatin1Char('/') + language.left(2).toLower();
}

namespace {
QString& HelpSiteSlot()
{
    static QString site;
    return site;
}
}  // namespace

void InitHelpSite(const QString& language)
{
    // Assigns to the same string that HelpSite returns by reference, so a later call with another
    // language also shows through references already held.
    HelpSiteSlot() = MakeHelpSite(QString::fromUtf8(BuildConfig::publisherHost), language);
}

const QString& HelpSite() { return HelpSiteSlot(); }
