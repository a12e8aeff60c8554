// main — the player's entry point: toolkit options, fonts, identity, theme, database, settings,
// interface language and catalogue, layout direction, then the main window and its event loop.
#include "app/startup.h"
#include "app/theme.h"
#include "store/database.h"
#include "store/settings.h"

#include "app/win.h"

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

    auto* win = new Win();
    const int code = app.exec();
    delete win;

    QCoreApplication::removeTranslator(translator);
    delete translator;
    return code;
}
