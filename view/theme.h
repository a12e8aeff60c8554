// Theme and process-wide look: the application style sheet built from the build's colours, the
// application palette, the application URL, the shared text patterns, the icon cache, the elide
// metrics and the help site.
//
// Thread: everything here is for the user interface thread, except AppUrl() and the patterns,
// which are built once on first use and read-only afterwards (safe from any thread).
// Nothing here fails loudly: a missing picture leaves a null pixmap in the cache.
#pragma once

#include <QFontMetrics>
#include <QPalette>
#include <QPixmap>
#include <QRegularExpression>
#include <QString>

// The colours the style sheet is made of; each value is inserted verbatim ("#FFF" stays "#FFF").
struct ThemeColors {
    QString accent;
    QString side;
    QString heading;
    QString text;
    QString submit;
    QString reset;
    QString handleStart;
    QString handleEnd;
};

// The colours compiled into this build.
ThemeColors BuildThemeColors();

// The application style sheet for the given colours.
QString StyleSheet(const ThemeColors& colors);

// The default palette with the disabled Light role made fully transparent, so disabled labels
// lose the embossed shadow the default style draws under their text.
QPalette AppPalette();

// "https://<app host>/?p=1&v=33&u=<publisher id>"; other exchanges replace its "?".
const QString& AppUrl();

// Shared patterns: "<br/?>\s*<(pre|img)" (text viewer), "^0:0?" and "\s" (outline).
const QRegularExpression& BreakBeforeBlockPattern();
const QRegularExpression& LeadingZeroHourPattern();
const QRegularExpression& SpacePattern();

// Renders the outline's small icons once; later calls do nothing.
void BuildIconCache();
// The cached picture for "vid", "aud", "exm", "txt", "dls", "uw", "dw", "ub" or "db"; a null
// pixmap for any other key or before BuildIconCache().
QPixmap IconCache(const QString& key);

// Largest whole point size not above 78 / A * 100, where A is the average character width in
// pixels of "vxfont" at 100 points, so one average character is about 78 px wide. A width of
// 0 or less (no usable font) keeps 100 points.
int ElidePointSize(double averageCharWidth);
// Measures "vxfont" and keeps the metrics of the resized font; later calls do nothing.
void BuildElideMetrics();
// The metrics used to elide course and entry names; those of the default font until
// BuildElideMetrics() ran.
const QFontMetrics& ElideMetrics();

// "<publisher host>/<first two letters of the language, lower-cased>", e.g. "host/fa".
QString MakeHelpSite(const QString& publisherHost, const QString& language);
// Computes the process-wide help site for the interface language (once, at start-up).
void InitHelpSite(const QString& language);
// The help site; empty until InitHelpSite() ran.
const QString& HelpSite();
