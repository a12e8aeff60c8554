// ACourse, AEntry, ASegHead
#include "library/entry_accessible.h"

#include <QAccessible>
#include <QLabel>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include "library/course_list.h"
#include "library/outline.h"
#include "library/text_accessible.h"
#include "library/text_viewer.h"
#include "view/slider_accessible.h"

namespace {

// Gives assistive technology a spoken view of course cards, outline rows and segment headers. Once
// InstallLibraryAccessibility has registered the factory below, Qt calls it for a widget and gets
// a wrapper that keeps no copy of the data: names, descriptions and states are read from the live
// widget at each query. Actions travel the other way, through the widget's own signals and
// methods, so pressing an outline row emits the same Clicked signal as the mouse. Label markup is
// reduced by AccessiblePlainText before it is spoken.
QAccessibleInterface* LibraryFactory(const QString& className, QObject* object)
{
    // The wrappers build on QAccessibleWidget, which needs a widget; null leaves the object to
    // Qt's other interfaces.
    if (!object || !object->isWidgetType())
        return nullptr;
    // Asked once per class up the chain: answer for the class that is the object's own.
    if (className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    if (auto* card = qobject_cast<WCourse*>(object))
        return new ACourse(card);
    // The cast also matches the derived rows (WMedia, WText, WExam), so they share one wrapper.
    if (auto* row = qobject_cast<WContent*>(object))
        return new AEntry(row);
    if (auto* head = qobject_cast<WSegHead*>(object))
        return new ASegHead(head);
    // Before the toolkit's own answer for a text browser, a label without its text.
    if (auto* viewer = qobject_cast<MText*>(object))
        return new AText(viewer);
    return nullptr;
}

// The centre of w on the screen, where a menu asked for from the keyboard or by assistive
// technology opens.
QPoint MenuPoint(const QWidget* w)
{
    return w->mapToGlobal(w->rect().center());
}

}  // namespace

QString AccessiblePlainText(const QString& richText)
{
    // Plain text skips the HTML parser, which could take a bare "<" for markup and lose what
    // follows.
    QString text = Qt::mightBeRichText(richText) ? QTextDocumentFragment::fromHtml(richText).toPlainText() : richText;
    // Direction marks are not white space, so simplified() would keep them and a label holding
    // just a mark would not come out empty.
    text.remove(QChar(0x200F));
    text.remove(QChar(0x200E));
    // Paragraph breaks become single spaces: "<p>a</p><p>b</p>" is read as "a b".
    return text.simplified();
}

// --- ACourse

ACourse::ACourse(WCourse* card) : QAccessibleWidget(card, QAccessible::ListItem) {}

WCourse* ACourse::Card() const
{
    // The unchecked cast holds because the constructor accepts nothing but a WCourse.
    return static_cast<WCourse*>(widget());
}

QString ACourse::text(QAccessible::Text t) const
{
    const WCourse* card = Card();
    switch (t) {
    case QAccessible::Name:
        return card->name;
    case QAccessible::Description: {
        // Empty parts are skipped so that no stray separator is read: "Intro" and "40%" give
        // "Intro. 40%", one of them alone stands without the full stop.
        QStringList parts;
        const QString desc = AccessiblePlainText(card->descLabel->text());
        if (!desc.isEmpty())
            parts << desc;
        const QString progress = AccessiblePlainText(card->progressLabel->text());
        if (!progress.isEmpty())
            parts << progress;
        return parts.join(QStringLiteral(". "));
    }
    default:
        return QAccessibleWidget::text(t);
    }
}

QAccessible::State ACourse::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.selectable = true;
    return s;
}

QStringList ACourse::actionNames() const
{
    return QStringList{pressAction(), showMenuAction()} + QAccessibleWidget::actionNames();
}

void ACourse::doAction(const QString& action)
{
    WCourse* card = Card();
    // A disabled card refuses the base class actions too, not just press and menu.
    if (!card->isEnabled())
        return;
    if (action == pressAction())
        Q_EMIT card->OpenRequested(card->lid, card->cid);
    else if (action == showMenuAction())
        card->Menu(MenuPoint(card));
    else
        QAccessibleWidget::doAction(action);
}

// --- AEntry

AEntry::AEntry(WContent* row) : QAccessibleWidget(row, QAccessible::ListItem) {}

WContent* AEntry::Row() const
{
    return static_cast<WContent*>(widget());
}

QString AEntry::Details(const WContent* row)
{
    const ContentEntry& e = row->entry;
    QStringList parts;
    switch (e.kind) {
    case ContentKind::Media:
        parts << (e.audio ? tr("Audio lesson") : tr("Video lesson"));
        break;
    case ContentKind::Text:
        parts << tr("Text");
        break;
    case ContentKind::Exam:
        parts << tr("Exam");
        break;
    }
    // Build makes no time label under the same condition, so speech and picture agree.
    if (e.duration > 0)
        parts << AWSlider::SpokenTime(e.duration);
    if (row->prerequisite && !row->prerequisite->passed())
        parts << tr("Locked until %1 is passed").arg(row->prerequisite->entry.name);
    if (e.kind == ContentKind::Media) {
        // Done replaces the percentage, and media with nothing covered adds no words. In the
        // pattern only %1 is replaced: 40 gives "40% watched".
        if (row->Share().done())
            parts << tr("Done");
        else if (row->Share().covered > 0)
            parts << tr("%1% watched").arg(row->Share().percent());
    } else if (e.kind == ContentKind::Exam) {
        // Passed is tested first because an exam passed after a failed attempt can still carry the
        // failed flag.
        if (e.passed)
            parts << tr("Passed");
        else if (row->Failed())
            parts << tr("Failed");
    }
    return parts.join(QStringLiteral(", "));
}

QString AEntry::text(QAccessible::Text t) const
{
    const WContent* row = Row();
    switch (t) {
    case QAccessible::Name:
        // Built from the entry and not from the visible label, whose text is elided and starts
        // with a direction mark.
        return QString::number(row->entry.number) + QStringLiteral(". ") + row->entry.name;
    case QAccessible::Description: {
        const QString details = Details(row);
        const QString desc = AccessiblePlainText(row->entry.desc);
        // The details are never empty, since each kind adds its word first; only the description
        // needs a test.
        return desc.isEmpty() ? details : details + QStringLiteral(". ") + desc;
    }
    default:
        return QAccessibleWidget::text(t);
    }
}

QAccessible::State AEntry::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.selectable = true;
    // A row behind an unpassed exam cannot be opened.
    if (Row()->prerequisite && !Row()->prerequisite->passed())
        s.disabled = true;
    return s;
}

QStringList AEntry::actionNames() const
{
    QStringList names{pressAction()};
    // Of the row types only WMedia has a menu to show.
    if (qobject_cast<const WMedia*>(Row()))
        names << showMenuAction();
    return names + QAccessibleWidget::actionNames();
}

void AEntry::doAction(const QString& action)
{
    WContent* row = Row();
    if (action == pressAction()) {
        Q_EMIT row->Clicked(row->entry);
    } else if (action == showMenuAction()) {
        // Checked again here because a client may ask for an action that actionNames did not list.
        if (auto* media = qobject_cast<WMedia*>(row))
            media->Menu(MenuPoint(media));
    } else {
        QAccessibleWidget::doAction(action);
    }
}

// --- ASegHead

ASegHead::ASegHead(WSegHead* head) : QAccessibleWidget(head, QAccessible::Button) {}

WSegHead* ASegHead::Head() const
{
    return static_cast<WSegHead*>(widget());
}

QString ASegHead::text(QAccessible::Text t) const
{
    const WSegHead* head = Head();
    switch (t) {
    case QAccessible::Name:
        return head->segment->name;
    case QAccessible::Description:
        // isHidden() and not !isVisible(): the latter is also true while a parent is hidden, which
        // would drop a valid count. SetCount hides the label itself when nothing in the segment
        // counts.
        return head->count->isHidden() ? QString() : head->count->text();
    default:
        return QAccessibleWidget::text(t);
    }
}

QAccessible::State ASegHead::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.expandable = true;
    // The two flags are kept exact opposites, so a reader never hears both or neither.
    s.expanded = Head()->segment->expanded;
    s.collapsed = !Head()->segment->expanded;
    return s;
}

QStringList ASegHead::actionNames() const
{
    return QStringList{pressAction(), toggleAction()} + QAccessibleWidget::actionNames();
}

void ASegHead::doAction(const QString& action)
{
    WSegHead* head = Head();
    // Press and toggle mean the same here, and both respect toggleEnabled as a mouse click does: a
    // segment holding the current row stays open.
    if (action == pressAction() || action == toggleAction()) {
        if (head->toggleEnabled)
            head->segment->SetExpanded(!head->segment->expanded);
    } else {
        QAccessibleWidget::doAction(action);
    }
}

void InstallLibraryAccessibility()
{
    QAccessible::installFactory(LibraryFactory);
}
