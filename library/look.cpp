// Library look: hooks installed by the shell, with self-contained fallbacks.
#include "library/look.h"

#include <QGestureEvent>
#include <QDialog>
#include <QFile>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QImage>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTextDocumentFragment>
#include <QTransform>
#include <QVBoxLayout>

#include <cmath>

#include "build_config.h"
#include "store/settings.h"

namespace {

// Supplies the pictures, metrics, links and dialogs of the library widgets, along with text
// helpers they share. The hooks sit in one static struct, made on first use; InstallLibraryLook
// fills it, and the Library functions look there at each call and otherwise use the local
// fallbacks. Because nothing is remembered by the callers, a hook installed later takes effect
// from the next call. The rest works on strings and events: eliding names, placing direction
// marks, testing HTML for visible text and turning a tap-and-hold into a menu.
LibraryLook& Hooks()
{
    static LibraryLook look;
    return look;
}

// Draws the picture into a size by size square. A missing or unreadable file gives a null pixmap,
// so a label simply stays blank.
QPixmap RenderSvg(const QString& path, int size)
{
    if (!QFile::exists(path))
        return QPixmap();
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return QPixmap();
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels; without the fill the transparent parts of the picture
    // would show garbage.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return QPixmap::fromImage(image);
}

QPixmap FallbackIcon(const QString& key)
{
    static QHash<QString, QPixmap> cache;
    // The first call fills the whole cache, so a non-empty cache is complete. Missing pictures are
    // stored as null pixmaps and not tried again; an unknown key also gives a null pixmap.
    if (!cache.isEmpty())
        return cache.value(key);
    for (const char* k : {"vid", "aud", "exm", "txt", "dls"})
        cache.insert(k, RenderSvg(QStringLiteral(":/img/%1.svg").arg(k), 13));
    const QPixmap w = RenderSvg(QStringLiteral(":/img/arrow.svg"), 15);
    const QPixmap b = RenderSvg(QStringLiteral(":/img/arrow_b.svg"), 15);
    // Each arrow exists as one picture pointing up; the "d" keys are the same picture turned by
    // 180 degrees. WSegHead::SetExpanded puts these keys together from the direction letter and
    // ArrowVariant().
    const QTransform flip = QTransform().rotate(180);
    cache.insert(QStringLiteral("uw"), w);
    cache.insert(QStringLiteral("dw"), w.isNull() ? w : w.transformed(flip));
    cache.insert(QStringLiteral("ub"), b);
    cache.insert(QStringLiteral("db"), b.isNull() ? b : b.transformed(flip));
    return cache.value(key);
}

const QFontMetrics& FallbackMetrics()
{
    // Measured once and kept in a static, so the returned reference stays valid.
    static const QFontMetrics metrics = [] {
        QFont font(QStringLiteral("vxfont"));
        font.setPointSize(100);
        const double a = QFontMetricsF(font).averageCharWidth();
        // Text width grows in proportion to the point size, so this picks the size at which an
        // average character is about 78 pixels wide: a measured 52 gives 78 / 52 * 100 = 150
        // points. A width of zero would divide by zero, so the 100 points stay.
        if (a > 0)
            font.setPointSize(static_cast<int>(std::floor(78.0 / a * 100.0)));
        return QFontMetrics(font);
    }();
    return metrics;
}

void FallbackDialog(QWidget* parent, const QString& text, const QList<DialogButton>& buttons)
{
    auto* dialog = new QDialog(parent);
    dialog->setWindowFlags(dialog->windowFlags() | Qt::FramelessWindowHint);
    // Nobody keeps a pointer to the dialog; it frees itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The div makes the label recognise rich text; a message without tags would otherwise be shown
    // as plain text with its entities undecoded.
    auto* label = new QLabel(QStringLiteral("<div>") + text + QStringLiteral("</div>"), dialog);
    label->setWordWrap(true);
    layout->addWidget(label);
    auto* row = new QFrame(dialog);
    row->setObjectName(QStringLiteral("btns"));
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(1);
    layout->addWidget(row);
    for (const DialogButton& b : buttons) {
        auto* button = new QPushButton(b.caption, row);
        rowLayout->addWidget(button);
        // The action is copied because the caller's list may be gone by the time the button is
        // pressed, as open() returns at once.
        const std::function<void()> action = b.action;
        QObject::connect(button, &QPushButton::clicked, dialog, [dialog, action] {
            // Closing comes first, so an action that opens another dialog does not stack it on
            // this one. The deletion is deferred to the event loop, so the captured action is
            // still alive when it runs.
            dialog->close();
            if (action)
                action();
        });
    }
    dialog->open();
}

}  // namespace

void InstallLibraryLook(const LibraryLook& look)
{
    LibraryLook& hooks = Hooks();
    // Each member is merged on its own: a second call that sets just the icon hook keeps the
    // earlier metrics and dialog.
    if (look.icon)
        hooks.icon = look.icon;
    if (look.metrics)
        hooks.metrics = look.metrics;
    if (look.helpSite)
        hooks.helpSite = look.helpSite;
    if (look.dialog)
        hooks.dialog = look.dialog;
}

QPixmap LibraryIcon(const QString& key)
{
    return Hooks().icon ? Hooks().icon(key) : FallbackIcon(key);
}

const QFontMetrics& LibraryElideMetrics()
{
    return Hooks().metrics ? Hooks().metrics() : FallbackMetrics();
}

QString LibraryHelpSite()
{
    return Hooks().helpSite ? Hooks().helpSite() : QString();
}

void LibraryDialog(QWidget* parent, const QString& text, const QList<DialogButton>& buttons)
{
    if (Hooks().dialog)
        Hooks().dialog(parent, text, buttons);
    else
        FallbackDialog(parent, text, buttons);
}

QString ElideName(const QString& text)
{
    // With the fallback metrics, at about 78 pixels per average character, this leaves room for
    // some 29 characters.
    return LibraryElideMetrics().elidedText(text, Qt::ElideRight, 2300);
}

QString DirectionMark()
{
    // Without settings the interface counts as right to left.
    const bool ltr = gSettings ? gSettings->ltr.load() : false;
    return ltr ? QString(QChar(0x200E)) : QString(QChar(0x200F));
}

QString PrefixFirstBlock(const QString& html, const QString& prefix)
{
    // Elements that open a block of their own; a prefix in front of one would stand alone.
    static const QStringList blocks = {
        QStringLiteral("html"), QStringLiteral("body"), QStringLiteral("div"), QStringLiteral("p"),
        QStringLiteral("h1"), QStringLiteral("h2"), QStringLiteral("h3"), QStringLiteral("h4"),
        QStringLiteral("h5"), QStringLiteral("h6"), QStringLiteral("blockquote"), QStringLiteral("pre"),
        QStringLiteral("center"), QStringLiteral("ul"), QStringLiteral("ol"), QStringLiteral("li"),
        QStringLiteral("dl"), QStringLiteral("dt"), QStringLiteral("dd"), QStringLiteral("table"),
        QStringLiteral("thead"), QStringLiteral("tbody"), QStringLiteral("tr"), QStringLiteral("td"),
        QStringLiteral("th")};
    // Group 1 is the tag name. A closing tag does not match, since "/" is no letter, and so ends
    // the search for the insertion point.
    static const QRegularExpression openTag(QStringLiteral("\\s*<([A-Za-z][A-Za-z0-9]*)\\b[^>]*>"));
    // The lazy match stops at the first "-->", and the option lets a comment span lines.
    static const QRegularExpression comment(QStringLiteral("\\s*<!--.*?-->"),
                                            QRegularExpression::DotMatchesEverythingOption);
    int at = 0;
    for (;;) {
        // Anchoring keeps the scan at the front: each round must consume a comment or block tag
        // right at `at`. With M as prefix, "<div><p>Hi</p></div>" moves `at` from 0 to 5 to 8 and
        // gives "<div><p>MHi</p></div>".
        const QRegularExpressionMatch c = comment.match(html, at, QRegularExpression::NormalMatch,
                                                        QRegularExpression::AnchoredMatchOption);
        if (c.hasMatch()) {
            at = c.capturedEnd();
            continue;
        }
        const QRegularExpressionMatch m = openTag.match(html, at, QRegularExpression::NormalMatch,
                                                        QRegularExpression::AnchoredMatchOption);
        // An inline tag ends the scan and the prefix goes before it: "<b>Hi</b>" becomes
        // "M<b>Hi</b>".
        if (!m.hasMatch() || m.captured(0).endsWith(QLatin1String("/>"))
            || !blocks.contains(m.captured(1).toLower()))
            break;
        at = m.capturedEnd();
    }
    // Leading white space of a block is dropped when it is laid out; after the prefix it would
    // show as a space.
    while (at < html.size() && html.at(at).isSpace())
        ++at;
    return html.left(at) + prefix + html.mid(at);
}

QString ArrowVariant()
{
    return QString::fromLatin1(BuildConfig::arrowVariant);
}

bool HasVisibleText(const QString& html)
{
    static const QRegularExpression space(QStringLiteral("\\s"));
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    static const QRegularExpression hidden(QStringLiteral("<\\s*(style|script|head|title)"), QRegularExpression::CaseInsensitiveOption);
    // Parsing every description of a large outline as a document is the costly part of a
    // build; plain text left between tags settles the common case. Entities, hidden elements
    // and markup-only fragments (a lone picture counts as visible) go to the real parser.
    QString text = html;
    // "<p>Hi</p>" leaves "Hi" and is settled here. "&nbsp;" would look like text, so the test
    // below sends it to the parser, where it becomes a space and counts as empty.
    text.remove(tag).remove(space);
    if (!text.isEmpty() && !text.contains(QLatin1Char('&')) && !html.contains(hidden))
        return true;
    return !QTextDocumentFragment::fromHtml(html).toPlainText().remove(space).isEmpty();
}

bool HandleTapAndHold(QEvent* event, const std::function<void(const QPoint&)>& menu)
{
    if (event->type() != QEvent::Gesture)
        return false;
    auto* gesture = static_cast<QGestureEvent*>(event);
    auto* hold = static_cast<QTapAndHoldGesture*>(gesture->gesture(Qt::TapAndHoldGesture));
    if (!hold)
        return false;
    // Only the start opens the menu; later states of the same hold are accepted without opening it
    // again.
    if (hold->state() == Qt::GestureStarted)
        menu(hold->position().toPoint());
    gesture->accept(hold);
    return true;
}
