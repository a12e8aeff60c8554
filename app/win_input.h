// WinInput — the main window's keyboard, wheel and pointer handling, as one event filter on the
// application (keys) and on the player screen (pointer):
//   - a key press anywhere in the window (the outline, the text and exam pages included; a
//     clicked outline keeps the focus) shows the controls, then goes through the keyboard map
//     unless a text field being typed in (the search box) has the focus;
//   - on the player screen a left-button drag moves the window (not in full screen), a double
//     click toggles play, a middle click toggles full screen, the wheel steps the volume except
//     over a text or exam page, and hovering shows the controls;
//   - the mouse's back and forward buttons on the window seek 10 s.
// Window operations (full screen, moving) and the control bar's sliders are done here; what
// belongs to playback goes out as signals.
//
// Thread: interface thread only. Owned by the window; installs itself on construction and
// leaves the application's filters on destruction.
#pragma once

#include <QObject>
#include <QPoint>
#include <QSize>

class QKeyEvent;
class QWheelEvent;
class QWidget;
class WMain;

class WinInput : public QObject {
    Q_OBJECT
public:
    WinInput(QWidget* window, WMain* screen);
    ~WinInput() override;

Q_SIGNALS:
    // Space, the media play keys, a double click on the picture.
    void PlayPauseRequested();
    // Left/right keys and the back/forward buttons: seconds relative to the last position.
    void SeekRequested(int seconds);
    // C: captions on or off.
    void CaptionsRequested();
    // The player screen's new size in logical pixels.
    void ScreenResized(const QSize& size);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool KeyPress(QKeyEvent* event);
    bool WindowKeyPress(QKeyEvent* event);
    bool ScreenEvent(QEvent* event);
    void Wheel(QWheelEvent* event);
    // Moves the speed (rate) or volume slider by delta steps within its range.
    void StepSlider(int delta, bool rate);
    void ToggleFullScreen();

    QWidget* window_;
    WMain* screen_;
    bool dragging_ = false;
    QPoint dragOrigin_;   // global pointer position of the last drag step
};
