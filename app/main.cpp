// main — the player's entry point. --help and --version are answered before anything else;
// thread priority and the toolkit options come before the application object exists;
// everything after it is RunPlayer (app/startup.h), which builds the main window controller
// `Win` once the settings and the catalogue are in place.
#include "app/startup.h"
#include "app/win.h"

#include <QApplication>

int main(int argc, char** argv)
{
    if (const int code = AnswerInformationOptions(argc, argv); code >= 0)
        return code;
    RaiseMainThreadPriority();
    SetToolkitOptions();
    QApplication app(argc, argv);
    return RunPlayer(app, [] { return new Win(); });
}
