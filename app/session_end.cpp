// SessionEnd — see session_end.h.
#include "app/session_end.h"

#include <QApplication>
#include <QDialog>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

// [0] read by the interface thread, [1] written by the handlers.
int gStopPipe[2] = {-1, -1};
const int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT};

extern "C" void OnStopSignal(int signal)
{
    // Async-signal-safe: one write, errno kept for whatever the signal interrupted.
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    const ssize_t written = ::write(gStopPipe[1], &number, 1);
    (void)written;
    errno = saved;
}

}  // namespace

bool InstallStopSignalHandlers()
{
    if (gStopPipe[0] < 0 && ::pipe2(gStopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigset_t unblock;
    sigemptyset(&unblock);
    for (const int signal : kStopSignals) {
        sigaction(signal, &action, nullptr);
        sigaddset(&unblock, signal);
    }
    pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    return true;
}

SessionEnd::SessionEnd(QObject* parent) : QObject(parent)
{
    if (gStopPipe[0] >= 0) {
        notifier_ = new QSocketNotifier(gStopPipe[0], QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &SessionEnd::ReadPipe);
    }
    // The session manager asks every program to save its data, before a logout and for a
    // checkpoint of the session alike. Qt's fallback would close the windows there and, as ours
    // ignores its close event (it runs its own close), cancel the logout: storing the lesson's
    // state is the answer; the end comes with the manager's "die".
    QGuiApplication::setFallbackSessionManagementEnabled(false);
    connect(qApp, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager&) {
                if (save_)
                    save_();
            },
            Qt::DirectConnection);
    qApp->installEventFilter(this);
}

bool SessionEnd::eventFilter(QObject* watched, QEvent* event)
{
    // The window system's request to terminate (the session manager's "die"): the close
    // sequence, which quits the event loop itself.
    if (watched == qApp && event->type() == QEvent::Quit) {
        Request(0);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void SessionEnd::SetHandler(std::function<void()> handler)
{
    handler_ = std::move(handler);
    if (pending_ && handler_) {
        pending_ = false;
        QTimer::singleShot(0, this, [this] {
            if (handler_)
                handler_();
        });
    }
}

void SessionEnd::ReadPipe()
{
    unsigned char numbers[16];
    ssize_t n;
    while ((n = ::read(gStopPipe[0], numbers, sizeof numbers)) > 0)
        for (ssize_t i = 0; i < n; ++i)
            Request(numbers[i]);
}

void SessionEnd::Request(int signal)
{
    received_.append(signal);
    if (handler_) {
        handler_();
        return;
    }
    // Still starting: a modal dialog (the language choice, the database failure) runs its own
    // loop; end it, and end the rest once the window exists.
    pending_ = true;
    if (QWidget* modal = QApplication::activeModalWidget())
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
}
