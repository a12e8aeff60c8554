// Library look — the process-wide pictures, metrics, links and dialogs the library's widgets
// (sidebar, course list, outline, text viewer) take from the application shell.
//
// The shell builds the icon cache, the elide metrics, the help site and the message dialog; the
// main window installs them here once at construction (InstallLibraryLook), so that library
// widgets also run without the main window. Until then (tools, tests) the fallbacks below
// apply: icons are rendered from ":/img/<key>.svg" by the same rule, the metrics are measured
// the same way, the help site is empty and dialogs are plain frameless QDialogs.
//
// Thread: interface thread only.
#pragma once

#include <QEvent>
#include <QFontMetrics>
#include <QPoint>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <functional>

class QLabel;
class QWidget;

// A message dialog: `text` (rich text), buttons left to right; pressing one closes the dialog
// and then runs its action (an empty action only closes). Opened without blocking.
struct DialogButton {
    QString caption;
    std::function<void()> action;
};
using DialogHook = std::function<void(QWidget* parent, const QString& text, const QList<DialogButton>& buttons)>;

struct LibraryLook {
    std::function<QPixmap(const QString&)> icon;      // icon cache lookup by key
    std::function<const QFontMetrics&()> metrics;     // elide metrics
    std::function<QString()> helpSite;                // "<host>/<lang>", no scheme
    DialogHook dialog;                                 // message dialog (WDialog)
};

// Replaces the hooks that are set in `look`; unset members keep their fallback.
void InstallLibraryLook(const LibraryLook& look);

QPixmap LibraryIcon(const QString& key);
const QFontMetrics& LibraryElideMetrics();
QString LibraryHelpSite();
void LibraryDialog(QWidget* parent, const QString& text, const QList<DialogButton>& buttons);

// Names elided at the right end to 2300 pixels of the elide metrics.
QString ElideName(const QString& text);
// U+200E when the interface is written left to right, else U+200F.
QString DirectionMark();
// `prefix` (plain text such as a direction mark) placed at the start of the first block of
// `html`: inside the opening tags of leading block elements (<p>, <div>, lists, tables ...),
// so it shares a paragraph with the text instead of forming an empty one above it, and a
// direction mark there decides that paragraph's direction. Text that starts inline gets the
// prefix in front.
QString PrefixFirstBlock(const QString& html, const QString& prefix);
// The outline's arrow letter ("w" or "b") from the build.
QString ArrowVariant();
// True when an HTML fragment has visible text: converted to plain text with all white space
// removed it is not empty.
bool HasVisibleText(const QString& html);
// Runs `menu` at the press point when `event` carries the start of a tap-and-hold gesture
// (touch screens open the same menu as a right click). True when the event was such a gesture.
bool HandleTapAndHold(QEvent* event, const std::function<void(const QPoint&)>& menu);
