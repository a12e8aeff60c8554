// The player's run when its data folder cannot hold a database: one message with the untranslated
// keys, exit code 0, and no settings record.
#include "app/startup.h"
#include "store/settings.h"
#include "support/app_modal.h"

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(PlayerRun, UnusableDataFolderShowsFailureAndExitsZero)
{
    LoadAppResources();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A regular file where the data home should be: the folder can never be created (root is
    // not stopped by permissions, but by this).
    const QString blocker = dir.filePath("data-home");
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    qputenv("XDG_DATA_HOME", QFile::encodeName(blocker));

    QStringList buttons;
    QString text;
    WhenModalShown([&](QWidget* w) {
        ASSERT_TRUE(w);
        for (QPushButton* b : w->findChild<QFrame*>(QStringLiteral("btns"))->findChildren<QPushButton*>())
            buttons << b->text();
        for (QLabel* l : w->findChildren<QLabel*>())
            if (l->objectName() != QLatin1String("head") && !l->text().isEmpty())
                text = l->text();
        w->findChild<QFrame*>(QStringLiteral("btns"))->findChildren<QPushButton*>().at(0)->click();
    });
    bool windowBuilt = false;
    EXPECT_EQ(RunPlayer(*qApp, [&windowBuilt]() -> QWidget* { windowBuilt = true; return nullptr; }), 0);
    EXPECT_FALSE(windowBuilt);
    EXPECT_EQ(buttons, QStringList{"Close APP"});
    EXPECT_EQ(text, "<div><div>DbErr.</div></div>");
    EXPECT_EQ(gSettings, nullptr);
    // The identity and theme steps ran before the database was tried.
    EXPECT_EQ(QCoreApplication::applicationName(), "LumboPlayer");
    EXPECT_EQ(QCoreApplication::applicationVersion(), "5.3.3.33");
    EXPECT_TRUE(qApp->styleSheet().startsWith("Win {background: #000;"));
    EXPECT_EQ(QApplication::palette().brush(QPalette::Disabled, QPalette::Light).color(), QColor(0, 0, 0, 0));
    EXPECT_FALSE(QApplication::windowIcon().isNull());
}
