// WinKeys — the window with the keyboard alone, beside the window's key map (WinInput):
//   - Tab and Shift+Tab move the focus through the title bar, the control bar and the sidebar
//     (icon buttons, course cards, outline rows, segment headers, the exam's button and answers,
//     sliders and combo boxes that had no focus take it from Tab, never from a click; the
//     sidebar's and the exam's scroll areas take none, their contents do); when the focused
//     widget went away, Tab starts the chain again; the focused widget carries a mark in the
//     theme's accent colour;
//   - while the focus came from the keyboard, Up/Down move between the cards of the course
//     list or the rows of the outline, Left/Right too between the cards (mirrored in a
//     right-to-left language: Left goes on to the next card there); the arrows move a focused
//     volume or speed slider, while on the seek slider they stay the key map's (Left/Right
//     seek by 10 s); Enter or Space does what a click would (open, press, expand or
//     collapse), the Menu key or Shift+F10 opens the focused widget's menu, and Escape leaves
//     the widget and gives the keys back to the key map;
//   - the bars do not hide while the focus is in one of them (WMain::ShowControls);
//   - a mouse press anywhere in the window ends that keyboard mode, so a clicked list keeps
//     the key map as it always had.
// What a key does is taken from the focused widget's accessible actions (press, toggle,
// showMenu), so a screen reader and the keyboard reach the same things.
//
// Thread: interface thread only. Owned by the window; installs itself on the application
// after WinInput (so it sees keys first) and leaves on destruction.
#pragma once

#include <QObject>
#include <QPointer>

class QKeyEvent;
class QWidget;
class FocusMark;

class WinKeys : public QObject {
    Q_OBJECT
public:
    explicit WinKeys(QWidget* window);
    ~WinKeys() override;

    // Whether the focus was last moved by the keyboard (and no mouse press came since).
    bool KeyboardMode() const { return keyboard_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool KeyPress(QWidget* focus, QKeyEvent* event);
    // The next (step 1) or previous (-1) card, row or header in the same list as from, in the
    // order they are shown; none at either end.
    static QWidget* Neighbour(QWidget* from, int step);
    // Tab or Shift+Tab while no widget has the focus: the first (last) widget Tab reaches.
    bool TabFromWindow(QKeyEvent* event);
    // Focuses a card, row or header (none: nothing) and scrolls its list to it.
    static void MoveTo(QWidget* entry);
    void Leave();
    void Mark(QWidget* w);

    QWidget* window_;
    bool keyboard_ = false;
    // A child of the focused widget: gone with it when a list is rebuilt.
    QPointer<FocusMark> mark_;
};
