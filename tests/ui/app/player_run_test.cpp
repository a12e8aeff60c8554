// A first start of the player on an empty data folder, driven through the real start-up: the
// language dialog, the stored answer, the catalogue and direction in place before the main
// window is built, the event loop's code returned, and the teardown order.
#include "app/startup.h"
#include "build_config.h"
#include "store/settings.h"
#include "support/app_modal.h"
#include "view/theme.h"

#include <QApplication>
#include <QFrame>
#include <QListWidget>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

TEST(PlayerRun, FirstStartAsksLanguageThenBuildsWindowAndTearsDown)
{
    const QStringList offered = SplitLanguages(BuildConfig::languages);
    if (offered.size() < 2 || offered.first() != QLatin1String("English"))
        GTEST_SKIP() << "needs a build offering English first among several languages";
    LoadAppResources();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));

    bool asked = false;
    WhenModalShown([&asked](QWidget* w) {
        ASSERT_TRUE(w);
        asked = true;
        w->findChild<QListWidget*>()->setCurrentRow(0);  // "English" in the shipped list
        w->findChild<QFrame*>(QStringLiteral("btns"))->findChildren<QPushButton*>().at(0)->click();
    });

    struct Seen {
        bool built = false;
        QString plang;
        bool ltr = false;
        QString help;
        QString support;
        bool modalLeft = true;
        QString supportAtWindowDeath;
    } seen;

    const int code = RunPlayer(*qApp, [&seen]() -> QWidget* {
        seen.built = true;
        seen.plang = gSettings ? gSettings->plang : QString();
        seen.ltr = gSettings && gSettings->ltr;
        seen.help = HelpSite();
        seen.support = QCoreApplication::translate("MError", "Support");
        seen.modalLeft = QApplication::activeModalWidget() != nullptr;
        auto* window = new QWidget;
        QObject::connect(window, &QObject::destroyed, [&seen] {
            seen.supportAtWindowDeath = QCoreApplication::translate("MError", "Support");
        });
        QTimer::singleShot(0, [] { QCoreApplication::exit(7); });
        return window;
    });

    EXPECT_EQ(code, 7);
    EXPECT_TRUE(asked);
    ASSERT_TRUE(seen.built);
    EXPECT_EQ(seen.plang, "English");
    EXPECT_TRUE(seen.ltr);
    EXPECT_EQ(seen.help, QString::fromUtf8(BuildConfig::publisherHost) + "/en");
    EXPECT_EQ(seen.support, "Package Support");
    EXPECT_FALSE(seen.modalLeft);
    // The window goes before the translator; after the run no catalogue is installed.
    EXPECT_EQ(seen.supportAtWindowDeath, "Package Support");
    EXPECT_EQ(QCoreApplication::translate("MError", "Support"), "Support");

    // The choice is in the database for the next start.
    QSqlQuery q(QSqlDatabase::database());
    ASSERT_TRUE(q.exec("SELECT val FROM configs WHERE key='plang'"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toByteArray(), QByteArray("English"));
}
