// main — the player's entry point: toolkit options, fonts, identity, theme, database, settings,
// interface language and catalogue, layout direction, then the main window and its event loop.
#include "app/startup.h"
#include "app/theme.h"
#include "store/database.h"
#include "store/settings.h"

#if __has_include("app/win.h")
#include "app/win.h"
#define LUMBO_HAVE_WIN 1
#endif

#include <QApplication>
#include <QTranslator>

int main(int argc, char** argv)
{
    RaiseMainThreadPriority();
    SetToolkitOptions();
    QApplication app(argc, argv);
    AddResourceFonts();
    SetIdentity();
    InstallTheme();

    if (!OpenDatabase())
        return ShowDatabaseFailure();

    gSettings = new Settings;
    EnsureLanguage(*gSettings);
    InitHelpSite(gSettings->plang);
    QTranslator* translator = InstallCatalogue(gSettings->plang);
    gSettings->ltr = CatalogueIsLeftToRight();

    int code = 0;
#ifdef LUMBO_HAVE_WIN
    auto* win = new Win();
    code = app.exec();
    delete win;
#endif
    // Without the main window nothing could ever quit the event loop, so it is not entered.

    QCoreApplication::removeTranslator(translator);
    delete translator;
    return code;
}
