// WinInput — see win_input.h.
#include "app/win_input.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QTextEdit>
#include <QWheelEvent>

#include "view/control_bar.h"
#include "view/player_screen.h"
#include "view/volume_control.h"

namespace {

// A widget the user types into: it keeps its keys.
bool TypesText(QObject* o)
{
    // A read-only field takes no typing, so the keyboard map still applies while it has the focus.
    if (auto* line = qobject_cast<QLineEdit*>(o))
        return !line->isReadOnly();
    if (auto* text = qobject_cast<QTextEdit*>(o))
        return !text->isReadOnly();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(o))
        return !plain->isReadOnly();
    return qobject_cast<QAbstractSpinBox*>(o) != nullptr;
}

// w is o or lies inside it.
bool Within(const QWidget* w, const QWidget* o)
{
    // Null on either side gives false, which covers a pointer over no child widget at all.
    return o && w && (w == o || o->isAncestorOf(w));
}

}  // namespace

WinInput::WinInput(QWidget* window, WMain* screen) : QObject(window), window_(window), screen_(screen)
{
    screen_->installEventFilter(this);
    // Makes Qt send HoverMove while no button is pressed; ScreenEvent needs it to show the
    // controls.
    screen_->setAttribute(Qt::WA_Hover);
    // Key presses of any widget in the window (a clicked outline keeps the focus) reach the map.
    qApp->installEventFilter(this);
}

WinInput::~WinInput()
{
    qApp->removeEventFilter(this);
}

void WinInput::StepSlider(int delta, bool rate)
{
    QSlider* slider = rate ? static_cast<QSlider*>(screen_->Foot()->Rate()->Slider())
                           : static_cast<QSlider*>(screen_->Foot()->Gain()->Slider());
    // Clamped to the slider's own range: a step of 1 at the maximum leaves the value there.
    slider->setValue(qBound(slider->minimum(), slider->value() + delta, slider->maximum()));
}

void WinInput::ToggleFullScreen()
{
    if (window_->isFullScreen())
        window_->showNormal();
    else
        window_->showFullScreen();
}

// True consumes the key, so the focused widget never sees it: the arrows seek and change the
// volume even when a list has the focus. False lets the key go on to its widget.
bool WinInput::KeyPress(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaTogglePlayPause:
        Q_EMIT PlayPauseRequested();
        return true;
    case Qt::Key_BracketLeft:
        StepSlider(-1, true);
        return true;
    case Qt::Key_BracketRight:
        StepSlider(1, true);
        return true;
    case Qt::Key_Escape:
        if (window_->isFullScreen())
            window_->showNormal();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        ToggleFullScreen();
        return true;
    case Qt::Key_C:
        // Leaves combinations such as Ctrl+C to the focused widget, for copying. Shift is not
        // tested, so a capital C works as well.
        if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        Q_EMIT CaptionsRequested();
        return true;
    case Qt::Key_Left:
        Q_EMIT SeekRequested(-10);
        return true;
    case Qt::Key_Right:
        Q_EMIT SeekRequested(10);
        return true;
    case Qt::Key_Up:
        StepSlider(1, false);
        return true;
    case Qt::Key_Down:
        StepSlider(-1, false);
        return true;
    default:
        return false;
    }
}

bool WinInput::WindowKeyPress(QKeyEvent* event)
{
    // Done before the text field check, so typing shows the controls too.
    screen_->ShowControls(true);
    // Keys a text field leaves unused travel up to its parents: the focus decides, not the
    // widget the key reached.
    if (TypesText(QApplication::focusWidget()))
        return false;
    return KeyPress(event);
}

void WinInput::Wheel(QWheelEvent* event)
{
    // Scrolling a text or exam page, also past its end, never changes the volume.
    const QWidget* under = screen_->childAt(event->position().toPoint());
    if (Within(under, screen_->TextOverlay()) || Within(under, screen_->ExamOverlay()))
        return;
    // Only the sign of the delta counts: 120 and 240 both move the slider one step up.
    StepSlider(event->angleDelta().y() > 0 ? 1 : -1, false);
}

bool WinInput::eventFilter(QObject* watched, QEvent* event)
{
    // The application filter sees events of every object on this thread, so the type is checked
    // before the cast, and the window comparison leaves keys in separate dialogs alone.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()
        && static_cast<QWidget*>(watched)->window() == window_)
        return WindowKeyPress(static_cast<QKeyEvent*>(event));
    if (watched == window_ && event->type() == QEvent::MouseButtonRelease) {
        const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
        if (button == Qt::BackButton || button == Qt::ForwardButton) {
            Q_EMIT SeekRequested(button == Qt::BackButton ? -10 : 10);
            return true;
        }
        return false;
    }
    if (watched == screen_)
        return ScreenEvent(event);
    return false;
}

// Returning true keeps the event from the screen's own handlers. Resize returns false because the
// screen must still handle its new size.
bool WinInput::ScreenEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            if (!window_->isFullScreen()) {
                dragging_ = true;
                dragOrigin_ = mouse->globalPos();
            }
        } else {
            // Pressing any other button during a drag ends it.
            dragging_ = false;
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        dragging_ = false;
        if (static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton)
            ToggleFullScreen();
        return true;
    }
    // The drag begun by the first press has already ended with its release, and this event starts
    // no new one.
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            Q_EMIT PlayPauseRequested();
        return true;
    case QEvent::MouseMove:
        if (dragging_) {
            const QPoint pointer = static_cast<QMouseEvent*>(event)->globalPos();
            // With the window at (100, 50), the origin at (300, 200) and the pointer at (310,
            // 205), the window goes to (110, 55). Global positions are used because local ones
            // shift as the window moves.
            window_->move(window_->pos() + pointer - dragOrigin_);
            dragOrigin_ = pointer;
        }
        return true;
    case QEvent::Resize:
        Q_EMIT ScreenResized(static_cast<QResizeEvent*>(event)->size());
        return false;
    case QEvent::Wheel:
        Wheel(static_cast<QWheelEvent*>(event));
        return true;
    case QEvent::HoverMove:
        screen_->ShowControls(true);
        return true;
    default:
        return false;
    }
}
