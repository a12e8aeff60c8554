// The stop signals and the session manager's "die" reach the interface thread as a request to
// end the session, whatever the process inherited (an ignored SIGINT, as a background job starts with, a blocked mask, a
// handler installed earlier), and a request made before the window exists is carried out once
// the window is there, ending a start-up dialog on the way.
#include "app/session_end.h"
#include "support/wait.h"

#include <QApplication>
#include <QDialog>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

#include <pthread.h>

namespace {

void EarlierHandler(int) {}

TEST(SessionEnd, StopSignalsRequestTheEndOnTheInterfaceThread)
{
    // What a background job and a diagnostic hook leave behind.
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGTERM, EarlierHandler);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);

    ASSERT_TRUE(InstallStopSignalHandlers());
    {
        SessionEnd end;
        int ended = 0;
        bool onInterfaceThread = true;
        end.SetHandler([&] {
            ++ended;
            onInterfaceThread = onInterfaceThread && QThread::currentThread() == qApp->thread();
        });
        for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
            SCOPED_TRACE(signal);
            const int before = ended;
            ASSERT_EQ(raise(signal), 0);
            EXPECT_TRUE(WaitFor([&] { return ended == before + 1; }, 5000));
            EXPECT_EQ(end.received().last(), signal);
        }
        EXPECT_TRUE(onInterfaceThread);

        // The session manager's "die" reaches the application as a Quit event: the same end,
        // carried out by the window (which quits the loop itself).
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(qApp, &quit);
        EXPECT_EQ(ended, 4);
        EXPECT_EQ(end.received().last(), 0);
    }

    // A signal while still starting: the start-up's dialog ends, the window ends once it is set.
    SessionEnd early;
    QDialog dialog;
    QTimer::singleShot(0, [] { raise(SIGTERM); });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    int late = 0;
    early.SetHandler([&] { ++late; });
    EXPECT_TRUE(WaitFor([&] { return late == 1; }, 5000));
}

}  // namespace
