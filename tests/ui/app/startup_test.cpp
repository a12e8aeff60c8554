// Start-up steps: the language choice (dialog closed by its button or otherwise), the database
// failure message, catalogue loading and the layout direction derived from it.
#include "app/startup.h"
#include "build_config.h"
#include "store/database.h"
#include "store/settings.h"
#include "support/app_modal.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

// Holds copied texts instead of widget pointers, so a test can check them after the call that ran
// the dialog has returned and the widgets may be gone.
struct SeenDialog {
    bool shown = false;
    QString title;
    QStringList rows;
    QString current;
    QStringList buttons;
    QString text;
};

// Reads the dialog while it is still open. A null widget, meaning that no dialog was found, gives
// a record with shown false and empty texts. Any dialog passed in must have a "btns" frame, which
// is used without a check.
SeenDialog Describe(QWidget* w)
{
    SeenDialog s;
    s.shown = w != nullptr;
    if (!w)
        return s;
    if (auto* head = w->findChild<QLabel*>(QStringLiteral("head")); head && !head->isHidden())
        s.title = head->text();
    if (auto* list = w->findChild<QListWidget*>()) {
        for (int i = 0; i < list->count(); ++i)
            s.rows << list->item(i)->text();
        if (list->currentItem())
            s.current = list->currentItem()->text();
    }
    for (QPushButton* b : w->findChild<QFrame*>(QStringLiteral("btns"))->findChildren<QPushButton*>())
        s.buttons << b->text();
    // The last label with text wins, so this suits dialogs with one message label besides the
    // heading.
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->objectName() != QLatin1String("head") && !l->text().isEmpty())
            s.text = l->text();
    return s;
}

void ClickFirstButton(QWidget* w)
{
    w->findChild<QFrame*>(QStringLiteral("btns"))->findChildren<QPushButton*>().at(0)->click();
}

// The watcher is set up before ChooseLanguage because that call blocks until the dialog closes;
// the callback runs inside it. The offered names are one string, separated by ampersands.
TEST(LanguageChoice, ShippedListPreselectsFarsiAndSelectStoresIt)
{
    SeenDialog seen;
    WhenModalShown([&seen](QWidget* w) {
        seen = Describe(w);
        if (w)
            ClickFirstButton(w);
    });
    EXPECT_EQ(ChooseLanguage("English&Farsi", "fa"), "Farsi");
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.title, "LumboPlayer Language");
    EXPECT_EQ(seen.rows, (QStringList{"English", "Farsi"}));
    EXPECT_EQ(seen.current, "Farsi");
    EXPECT_EQ(seen.buttons, QStringList{"Select"});
}

TEST(LanguageChoice, ChoosingEnglishThenSelect)
{
    WhenModalShown([](QWidget* w) {
        ASSERT_TRUE(w);
        // Row 0 is not the row preselected for these arguments, so the result shows that the
        // selection is read when the dialog closes.
        w->findChild<QListWidget*>()->setCurrentRow(0);
        ClickFirstButton(w);
    });
    EXPECT_EQ(ChooseLanguage("English&Farsi", "fa"), "English");
}

// Escape and close() both bypass the button. The answer must still be row 0, selected just before,
// and not an empty string or the default passed in.
TEST(LanguageChoice, ClosedOtherwiseStillTakesCurrentRow)
{
    for (const bool escape : {true, false}) {
        WhenModalShown([escape](QWidget* w) {
            ASSERT_TRUE(w);
            w->findChild<QListWidget*>()->setCurrentRow(0);
            if (escape)
                QTest::keyClick(w, Qt::Key_Escape);
            else
                w->close();
        });
        EXPECT_EQ(ChooseLanguage("English&Farsi&Kurdi", "Kurdi"), "English") << escape;
    }
}

// One entry is returned as it is and an empty list gives an empty string. Should a dialog appear
// anyway, the callback closes it, so the test fails instead of hanging.
TEST(LanguageChoice, SingleEntryNeedsNoDialog)
{
    bool shown = false;
    WhenModalShown([&shown](QWidget* w) { shown = w != nullptr; if (w) w->close(); }, 300);
    EXPECT_EQ(ChooseLanguage("Farsi", "fa"), "Farsi");
    EXPECT_EQ(ChooseLanguage("", "fa"), "");
    QTest::qWait(400);  // lets the watcher expire: it must not have found a dialog
    EXPECT_FALSE(shown);
}

TEST(LanguageChoice, EmptyDefaultMeansSystemLanguage)
{
    const QString system = QLocale::languageToString(QLocale::system().language());
    SeenDialog seen;
    WhenModalShown([&seen](QWidget* w) { seen = Describe(w); if (w) ClickFirstButton(w); });
    // The system's name sits in the third row, away from the row-1 fallback.
    EXPECT_EQ(ChooseLanguage("Xx&Yy&" + system, ""), system);
    EXPECT_EQ(seen.current, system);
}

// The database has to be open because the answer is written through Settings and read back from
// there. Storing an empty language first makes EnsureLanguage treat the choice as still open.
TEST(LanguageChoice, EnsureLanguageStoresTheAnswerOnce)
{
    ASSERT_TRUE(OpenDatabase());
    Settings settings;
    settings.SetLanguage("");
    // A build with a single language shows no dialog, so the callback must accept a null widget.
    WhenModalShown([](QWidget* w) { if (w) ClickFirstButton(w); });
    EnsureLanguage(settings);
    const QStringList offered = SplitLanguages(BuildConfig::languages);
    QString preferred = QString::fromUtf8(BuildConfig::defaultLanguage);
    if (preferred.isEmpty())
        preferred = QLocale::languageToString(QLocale::system().language());
    // The click leaves the row as preselected, so the expected answer is that row, or the only
    // language on offer. value() gives an empty string for a row out of range.
    const QString expected = offered.size() == 1 ? offered.first() : offered.value(PreselectedLanguageRow(offered, preferred));
    EXPECT_EQ(settings.plang, expected);
    // A new Settings object has to load the language from the database, which proves that it was
    // stored and not just kept in memory.
    EXPECT_EQ(Settings().plang, expected);

    // With a language stored, nothing is asked.
    bool shown = false;
    WhenModalShown([&shown](QWidget* w) { shown = w != nullptr; if (w) w->close(); }, 300);
    EnsureLanguage(settings);
    // The wait is longer than the watcher's 300 ms, so the check below runs after the watcher has
    // given up.
    QTest::qWait(400);
    EXPECT_FALSE(shown);
}

TEST(DatabaseFailure, ShowsKeysAndReturnsZero)
{
    SeenDialog seen;
    WhenModalShown([&seen](QWidget* w) { seen = Describe(w); if (w) ClickFirstButton(w); });
    EXPECT_EQ(ShowDatabaseFailure(), 0);
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.buttons, QStringList{"Close APP"});
    EXPECT_EQ(seen.text, "<div><div>DbErr.</div></div>");

    // Closing with Escape instead of the button must give the same exit code.
    WhenModalShown([](QWidget* w) { ASSERT_TRUE(w); QTest::keyClick(w, Qt::Key_Escape); });
    EXPECT_EQ(ShowDatabaseFailure(), 0);
}

TEST(Catalogue, DirectionFollowsTheLoadedCatalogue)
{
    LoadAppResources();
    struct Case { const char* language; bool ltr; const char* retry; } cases[] = {
        {"English", true, "Retry"},
        {"Farsi", false, "تلاش مجدد"},
        {"Kurdi", false, "هەوڵدانەوە"},
        {"Arabic", false, "إعادة المحاولة"},   // no "direction" entry: the key itself is compared
        {"Spanish", false, "Retry"},         // no catalogue at all
    };
    for (const Case& c : cases) {
        QTranslator* t = InstallCatalogue(c.language);
        EXPECT_EQ(CatalogueIsLeftToRight(), c.ltr) << c.language;
        EXPECT_EQ(QCoreApplication::translate("MError", "Retry"), QString::fromUtf8(c.retry)) << c.language;
        // The translator is removed and deleted after each case. Left installed, it would answer
        // for the next language, and the Spanish case would find Arabic texts instead of the bare
        // key.
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    // With no catalogue installed the direction counts as right to left, as in the Spanish case.
    EXPECT_FALSE(CatalogueIsLeftToRight());
}

}  // namespace
