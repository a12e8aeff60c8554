// Real X input for widget tests: a test runs this binary again on a private Xvfb and drives it
// with xdotool, so no other test moves the same pointer or takes the same keyboard focus.
//
//   TEST(Suite, Name) {
//       if (RanOnPrivateDisplay("Suite.Name"))
//           return;                       // the parent: the child's verdict is already recorded
//       ...                               // the child: DISPLAY is the private server
//   }
//
// In the parent, RanOnPrivateDisplay starts Xvfb (fails the test when Xvfb or xdotool is
// missing: the test command installs both), runs the one test in a child process with the same
// environment plus the private DISPLAY, and records a failure unless the child ran it and it
// passed. Interface thread only.
#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

class QWidget;

bool RanOnPrivateDisplay(const char* testName, int timeoutMs = 180000);
// True in the child process.
bool OnPrivateDisplay();

// xdotool on the private display; false when the command failed.
bool XdoTool(const QStringList& args);
// Moves the pointer to the global point and clicks button (1 left, 2 middle, 3 right).
bool ClickAt(QPoint global, int button = 1);
// Clicks the middle of the widget, in screen coordinates.
bool ClickOn(QWidget* w, int button = 1);
// One wheel step (up or down) with the pointer over the widget's middle.
bool WheelOn(QWidget* w, bool up);
// A key press and release, by X key name ("space", "Left", "bracketright", "Return").
bool Key(const QString& keyName);
// Types text into whatever has the keyboard focus.
bool Type(const QString& text);
// Shows the window, gives it the X input focus and waits until it is exposed and active.
bool ShowAndFocus(QWidget* window);
