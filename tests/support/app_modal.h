// Acting on a modal dialog from inside its own blocking run: the test arms the action before
// calling the code that runs the dialog; the action fires once an application-modal widget is
// up (polled by a timer on the running event loop) or when the deadline passes.
#pragma once

#include <QWidget>

#include <functional>

// Calls `act` with the active modal widget (nullptr when none appeared within `timeoutMs`).
// The watcher lives until it fired; it only runs while some event loop is running.
void WhenModalShown(std::function<void(QWidget*)> act, int timeoutMs = 5000);

// Registers the compiled-in resources (fonts, icons, skin, catalogues). Test executables link
// them through a static archive, which drops the unreferenced initialiser; calling this pulls
// it in. Safe to call more than once.
void LoadAppResources();
