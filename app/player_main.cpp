// PlayerMain: --help and --version are answered before anything else; the stop signals'
// handlers, thread priority and the toolkit options come before the application object exists
// (its threads inherit the signal mask); everything after it is RunPlayer (app/startup.h),
// which builds the main window controller `Win` once the settings and the catalogue are in
// place. A stop signal or the session manager ends the session through the window's close
// sequence (app/session_end.h).
#include "app/player_main.h"

#include "app/session_end.h"
#include "app/startup.h"
#include "app/win.h"

#include <QApplication>
#include <QPointer>

int PlayerMain(int argc, char** argv)
{
    if (const int code = AnswerInformationOptions(argc, argv); code >= 0)
        return code;
    InstallStopSignalHandlers();
    RaiseMainThreadPriority();
    SetToolkitOptions();
    QApplication app(argc, argv);
    SessionEnd sessionEnd;
    return RunPlayer(app, [&sessionEnd] {
        auto* win = new Win();
        const QPointer<Win> window(win);
        sessionEnd.SetHandler([window] {
            if (window)
                window->EndSession();
        });
        sessionEnd.SetSaveHandler([window] {
            if (window)
                window->SaveState();
        });
        return win;
    });
}
