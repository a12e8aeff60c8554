// SessionEnd — the ways a desktop ends a program, turned into the window's normal close:
// SIGTERM (logout, shutdown, `systemctl --user stop`), SIGHUP (the terminal went away), SIGINT
// (Ctrl-C) and the X session manager's "die" (which reaches the application as a Quit event).
// The session manager's earlier request to save (commitDataRequest, sent for a logout and for a
// mere checkpoint of the session alike) only stores the open lesson's state: the program is not
// to end there.
//
// The signal handlers do nothing but write the signal's number into a pipe; the interface thread
// reads it (QSocketNotifier) and runs the handler set by the composition root. The handlers are
// ours whatever the process inherited: a background job of a non-interactive shell starts with
// SIGINT ignored, and an inherited mask may block them. They are installed once in main, after
// static initialisation, so they replace any handler installed before (a diagnostic one
// included).
//
// Thread: InstallStopSignalHandlers on the main thread before other threads start; the object on
// the interface thread.
#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// Installs the handlers of SIGTERM, SIGHUP and SIGINT and unblocks the three signals. False
// when the pipe could not be made (the signals then keep their default action).
bool InstallStopSignalHandlers();

class SessionEnd : public QObject {
    Q_OBJECT
public:
    // Reads what the handlers wrote and watches the session manager. Needs the application
    // object.
    explicit SessionEnd(QObject* parent = nullptr);

    // What ends the session (the main window's EndSession). A request made before a handler
    // is set (a signal during start-up) closes the start-up's dialogs and is carried out as
    // soon as one is set.
    void SetHandler(std::function<void()> handler);
    // What stores the state when the session manager asks (the main window's SaveState).
    void SetSaveHandler(std::function<void()> handler) { save_ = std::move(handler); }

    // The signal numbers received so far, in order (0 for the session manager's "die").
    const QList<int>& received() const { return received_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ReadPipe();
    void Request(int signal);

    QSocketNotifier* notifier_ = nullptr;
    std::function<void()> handler_;
    std::function<void()> save_;
    bool pending_ = false;
    QList<int> received_;
};
