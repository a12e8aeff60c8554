// Start-up steps — see startup.h.
#include "app/startup.h"

#include "build_config.h"
#include "exam/exam_accessible.h"
#include "library/course_import.h"
#include "library/entry_accessible.h"
#include "platform/window_system.h"
#include "store/database.h"
#include "store/settings.h"
#include "view/dialog.h"
#include "view/slider_accessible.h"
#include "view/theme.h"


#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QIcon>
#include <QListWidget>
#include <QLocale>
#include <QPointer>
#include <QThread>
#include <QTranslator>

#include <cstdio>
#include <cstring>

int AnswerInformationOptions(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--version") || !std::strcmp(argv[i], "-v")) {
            std::printf("lumboplayer %s\n", BuildConfig::appVersion);
            return 0;
        }
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::printf(
                "Usage: lumboplayer [OPTION]...\n"
                "Play video courses: the library of courses, lessons played while they download\n"
                "from the publisher, texts with pictures, timed exams and a nightly download queue.\n"
                "Courses, settings and positions are kept in $XDG_DATA_HOME/%s/vx5.db\n"
                "(~/.local/share/%s/vx5.db by default); course packages are added with\n"
                "lumbo-course import.\n"
                "\n"
                "Options:\n"
                "  -h, --help     display this help and exit\n"
                "  -v, --version  output version information and exit\n"
                "\n"
                "The toolkit's own options (such as -platform and -display) are accepted too.\n",
                BuildConfig::appName, BuildConfig::appName);
            return 0;
        }
    }
    return -1;
}

void RaiseMainThreadPriority()
{
    QThread::currentThread()->setPriority(QThread::TimeCriticalPriority);
}

void SetToolkitOptions()
{
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    // A scale the desktop states (its text DPI: 120 for 125 %, 144 for 150 %, also what a larger
    // text setting sets) is taken as it is, fractions included; rounded, 125 % would give 100 %,
    // leaving our pixel-sized texts as small as before, and 150 % would give 200 %. Without a
    // stated DPI the toolkit guesses one from the monitor's size in millimetres; that guess
    // (1.04 on a common 100 dpi screen) is rounded to whole ratios.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(platform::DesktopDpi() > 0
                                                             ? Qt::HighDpiScaleFactorRoundingPolicy::PassThrough
                                                             : Qt::HighDpiScaleFactorRoundingPolicy::Round);
    QCoreApplication::setAttribute(Qt::AA_UseDesktopOpenGL);
    // Windows start without OpenGL: the painter surface never uses it, and making a window able
    // to compose OpenGL children loads the whole OpenGL driver (tens of MB). The player screen
    // turns this off when it makes the OpenGL surface.
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
}

int AddResourceFonts()
{
    int added = 0;
    for (const char* path : {":/font/fn.ttf", ":/font/fb.ttf", ":/font/ft.ttf"}) {
        if (QFontDatabase::addApplicationFont(QString::fromLatin1(path)) >= 0)
            ++added;
    }
    return added;
}

void SetIdentity()
{
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QCoreApplication::setApplicationName(QString::fromUtf8(BuildConfig::appName));
    QCoreApplication::setApplicationVersion(QString::fromUtf8(BuildConfig::appVersion));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/skin/icon")));
}

void InstallTheme()
{
    QApplication::setPalette(AppPalette());
    qApp->setStyleSheet(StyleSheet(BuildThemeColors()));
}

int ShowDatabaseFailure()
{
    // Held through a QPointer: the button schedules the dialog's deletion, which an event loop
    // may carry out before exec() returns.
    QPointer<WDialog> dialog = new WDialog;
    dialog->AddButton(QCoreApplication::translate("QObject", "Close APP"));
    dialog->SetText(QStringLiteral("<div>") + QCoreApplication::translate("QObject", "DbErr.") + QStringLiteral("</div>"),
                    false);
    const int result = dialog->exec();
    delete dialog.data();
    return result;
}

QStringList SplitLanguages(const QString& languages)
{
    return languages.split(QLatin1Char('&'), Qt::KeepEmptyParts, Qt::CaseSensitive);
}

int PreselectedLanguageRow(const QStringList& languages, const QString& defaultLanguage)
{
    int current = -1;
    for (int row = 0; row < languages.size(); ++row) {
        if (languages.at(row) == defaultLanguage)
            current = row;
    }
    return current < 0 ? 1 : current;
}

QString ChooseLanguage(const QString& languages, const QString& defaultLanguage)
{
    const QStringList names = SplitLanguages(languages);
    if (names.size() == 1)
        return names.first();

    const QString preferred = defaultLanguage.isEmpty()
        ? QLocale::languageToString(QLocale::system().language())
        : defaultLanguage;

    QPointer<WDialog> dialog = new WDialog;
    dialog->SetTitle(QString::fromUtf8(BuildConfig::appName) + QStringLiteral(" Language"));
    auto* list = new QListWidget;
    list->setObjectName(QStringLiteral("languages"));
    list->addItems(names);
    list->setCurrentRow(PreselectedLanguageRow(names, preferred));
    dialog->SetWidget(list);

    // Followed while the dialog runs: the Select button deletes the dialog (and the list with
    // it) once an event loop gets control, possibly before exec() returns.
    QString chosen = list->currentItem() ? list->currentItem()->text() : QString();
    QObject::connect(list, &QListWidget::currentTextChanged, [&chosen](const QString& text) { chosen = text; });

    WDialog* raw = dialog.data();
    dialog->AddButton(QStringLiteral("Select"), [raw] { raw->setResult(QDialog::Accepted); });
    dialog->exec();
    delete dialog.data();
    return chosen;
}

void EnsureLanguage(Settings& settings)
{
    if (!settings.plang.isEmpty())
        return;
    settings.SetLanguage(ChooseLanguage(QString::fromUtf8(BuildConfig::languages),
                                        QString::fromUtf8(BuildConfig::defaultLanguage)));
}

QTranslator* InstallCatalogue(const QString& language)
{
    auto* translator = new QTranslator;
    const QString withSuffix = QStringLiteral(":/qm/") + language + QStringLiteral(".qm");
    const QString plain = QStringLiteral(":/qm/") + language;
    translator->load(QFile::exists(withSuffix) ? withSuffix : plain);
    QCoreApplication::installTranslator(translator);
    return translator;
}

bool CatalogueIsLeftToRight()
{
    return QCoreApplication::translate("QObject", "direction") == QLatin1String("ltr");
}

int RunPlayer(QApplication& app, const std::function<QWidget*()>& createMainWindow)
{
    AddResourceFonts();
    SetIdentity();
    InstallTheme();
    InstallViewAccessibility();
    InstallLibraryAccessibility();
    InstallExamAccessibility();

    if (!OpenDatabase())
        return ShowDatabaseFailure();
    // A course import stopped half-way (a kill, a power cut) is finished or undone before any
    // course can be opened.
    RecoverImports();

    gSettings = new Settings;
    EnsureLanguage(*gSettings);
    InitHelpSite(gSettings->plang);
    QTranslator* translator = InstallCatalogue(gSettings->plang);
    gSettings->ltr = CatalogueIsLeftToRight();

    QWidget* window = createMainWindow();
    const int code = app.exec();
    delete window;

    QCoreApplication::removeTranslator(translator);
    delete translator;
    return code;
}
