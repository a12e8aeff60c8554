// WinKeys — see win_keys.h.
#include "app/win_keys.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>

#include <algorithm>

#include "build_config.h"
#include "exam/exam_screen.h"
#include "exam/load_button.h"
#include "library/course_list.h"
#include "library/outline.h"
#include "library/pane.h"
#include "view/icon_button.h"
#include "view/seek_slider.h"
#include "view/slider_accessible.h"

// The focus mark: a frame in the accent colour over the focused widget, as a child of it that
// lets the pointer through.
class FocusMark : public QWidget {
public:
    FocusMark() { setAttribute(Qt::WA_TransparentForMouseEvents); setObjectName(QStringLiteral("focusMark")); }
    void Cover(QWidget* w)
    {
        setParent(w);
        setGeometry(w->rect());
        raise();
        show();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QColor accent(QString::fromLatin1(BuildConfig::accentColor));
        if (!accent.isValid())
            accent = QColor(QStringLiteral("#00a693"));
        QPainter p(this);
        p.setPen(QPen(accent, 2));
        p.drawRect(rect().adjusted(1, 1, -1, -1));
    }
};

namespace {

// A card, an outline row or a segment header: the entries of a list.
bool IsListEntry(const QObject* o)
{
    return qobject_cast<const WCourse*>(o) || qobject_cast<const WContent*>(o) || qobject_cast<const WSegHead*>(o);
}

// Widgets Tab reaches that a click does not focus (a clicked one leaves the key map alone).
bool TakesTabOnly(const QObject* o)
{
    return IsListEntry(o) || qobject_cast<const BLoad*>(o) || qobject_cast<const QAbstractButton*>(o) || qobject_cast<const QSlider*>(o)
        || qobject_cast<const QComboBox*>(o);
}

// The scroll area of a sidebar pane or of the exam: the cards, rows, buttons and answers in it
// take the focus (and it scrolls to them), not the area.
bool IsPaneScroll(const QObject* o)
{
    return (qobject_cast<const QAbstractScrollArea*>(o) && qobject_cast<const WPane*>(o->parent()))
        || qobject_cast<const MExam*>(o);
}

// The focused widget uses these keys itself (a combo box, a radio button, a text page, a
// slider). The seek slider leaves them to the key map, whose Left and Right seek by 10 s.
bool KeepsArrows(const QWidget* w)
{
    if (auto* slider = qobject_cast<const WSlider*>(w))
        return AWSlider::KindOf(slider) != AWSlider::Kind::Seek;
    return qobject_cast<const QComboBox*>(w) || qobject_cast<const QRadioButton*>(w)
        || qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QAbstractSlider*>(w);
}

bool RunAction(QWidget* w, const QString& action)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    QAccessibleActionInterface* actions = iface ? iface->actionInterface() : nullptr;
    if (!actions || !actions->actionNames().contains(action))
        return false;
    actions->doAction(action);
    return true;
}

// The list a card, row or header belongs to: the scroll area's content of its pane.
QWidget* ListOf(QWidget* w)
{
    QWidget* list = w->parentWidget();
    while (list && !qobject_cast<QAbstractScrollArea*>(list->parentWidget() ? list->parentWidget()->parentWidget() : nullptr))
        list = list->parentWidget();
    return list ? list : w->window();
}

// Sets w's focus policy for the keyboard alone.
void Adopt(QWidget* w)
{
    if (TakesTabOnly(w) && w->focusPolicy() == Qt::NoFocus)
        w->setFocusPolicy(Qt::TabFocus);
    else if (IsPaneScroll(w))
        w->setFocusPolicy(Qt::NoFocus);
}

}  // namespace

WinKeys::WinKeys(QWidget* window) : QObject(window), window_(window)
{
    // The frameless window has no title for a screen reader to say.
    if (window_->windowTitle().isEmpty() && window_->accessibleName().isEmpty())
        window_->setAccessibleName(QCoreApplication::applicationName());
    // Widgets made from now on are adopted when they are first polished, those that already
    // are at once.
    qApp->installEventFilter(this);
    const auto all = window_->findChildren<QWidget*>();
    for (QWidget* w : all)
        Adopt(w);
}

WinKeys::~WinKeys()
{
    qApp->removeEventFilter(this);
    delete mark_.data();
}

QWidget* WinKeys::Neighbour(QWidget* from, int step)
{
    QWidget* list = ListOf(from);
    QVector<QWidget*> entries;
    const auto all = list->findChildren<QWidget*>();
    for (QWidget* w : all)
        if (IsListEntry(w) && w->isVisibleTo(list) && w->isEnabled())
            entries << w;
    std::stable_sort(entries.begin(), entries.end(), [list](QWidget* a, QWidget* b) {
        return a->mapTo(list, QPoint()).y() < b->mapTo(list, QPoint()).y();
    });
    const int i = entries.indexOf(from);
    if (i < 0)
        return nullptr;
    const int j = i + step;
    return j >= 0 && j < entries.size() ? entries[j] : nullptr;
}

bool WinKeys::TabFromWindow(QKeyEvent* event)
{
    const bool back = event->key() == Qt::Key_Backtab
        || (event->key() == Qt::Key_Tab && (event->modifiers() & Qt::ShiftModifier));
    if ((event->key() != Qt::Key_Tab && !back) || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    // When the focused widget went away (a list rebuilt, a pane hidden) nothing holds the focus
    // and the window's own Tab finds no start: begin the chain here.
    QVector<QWidget*> chain;
    for (QWidget* w = window_->nextInFocusChain(); w && w != window_; w = w->nextInFocusChain())
        if (w->window() == window_ && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            chain << w;
    if (chain.isEmpty())
        return false;
    (back ? chain.last() : chain.first())->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    return true;
}

void WinKeys::MoveTo(QWidget* entry)
{
    if (!entry)
        return;
    entry->setFocus(Qt::TabFocusReason);
    for (QWidget* p = entry->parentWidget(); p; p = p->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(p)) {
            scroll->ensureWidgetVisible(entry);
            break;
        }
}

void WinKeys::Mark(QWidget* w)
{
    if (!mark_)
        mark_ = new FocusMark;
    if (w)
        mark_->Cover(w);
    else
        mark_->hide();
}

void WinKeys::Leave()
{
    keyboard_ = false;
    Mark(nullptr);
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    window_->setFocus(Qt::OtherFocusReason);
}

bool WinKeys::KeyPress(QWidget* focus, QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Menu || (key == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
        if (RunAction(focus, QAccessibleActionInterface::showMenuAction()))
            return true;
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, focus->rect().center(), focus->mapToGlobal(focus->rect().center()));
        QCoreApplication::sendEvent(focus, &menu);
        return true;
    }
    switch (key) {
    case Qt::Key_Escape:
        Leave();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (auto* button = qobject_cast<QAbstractButton*>(focus); button && key == Qt::Key_Space) {
            static_cast<QObject*>(button)->event(event);   // toggles a check box as it should
            return true;
        }
        if (RunAction(focus, QAccessibleActionInterface::pressAction()))
            return true;
        if (qobject_cast<QComboBox*>(focus)) {
            static_cast<QObject*>(focus)->event(event);
            return true;
        }
        return false;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (IsListEntry(focus)) {
            MoveTo(Neighbour(focus, key == Qt::Key_Down ? 1 : -1));
            return true;
        }
        [[fallthrough]];
    case Qt::Key_Left:
    case Qt::Key_Right:
        // The course cards also go on in the reading direction: to the right in a
        // left-to-right language, to the left in a right-to-left one.
        if ((key == Qt::Key_Left || key == Qt::Key_Right) && qobject_cast<WCourse*>(focus)) {
            const bool onward = (key == Qt::Key_Right) != focus->isRightToLeft();
            MoveTo(Neighbour(focus, onward ? 1 : -1));
            return true;
        }
        [[fallthrough]];
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (KeepsArrows(focus)) {
            static_cast<QObject*>(focus)->event(event);
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool WinKeys::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Polish:
        if (watched->isWidgetType())
            Adopt(static_cast<QWidget*>(watched));
        return false;
    case QEvent::FocusIn: {
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || w->window() != window_)
            return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            keyboard_ = true;
        else if (reason == Qt::MouseFocusReason)
            keyboard_ = false;
        Mark(keyboard_ && w != window_ ? w : nullptr);
        return false;
    }
    case QEvent::MouseButtonPress:
        if (keyboard_ && watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == window_) {
            keyboard_ = false;
            Mark(nullptr);
        }
        return false;
    case QEvent::Resize:
        if (mark_ && watched == mark_->parent() && mark_->isVisible())
            mark_->setGeometry(static_cast<QWidget*>(watched)->rect());
        return false;
    case QEvent::KeyPress: {
        if (!watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != window_)
            return false;
        if (!keyboard_) {
            if (!QApplication::focusWidget() || QApplication::focusWidget() == window_)
                return TabFromWindow(static_cast<QKeyEvent*>(event));
            return false;
        }
        QWidget* focus = QApplication::focusWidget();
        if (!focus || focus == window_)
            return TabFromWindow(static_cast<QKeyEvent*>(event));
        if (focus->window() != window_)
            return false;
        return KeyPress(focus, static_cast<QKeyEvent*>(event));
    }
    default:
        return false;
    }
}
