// The error overlay and its catalogue on the offscreen platform, read through the English
// catalogue compiled into the program: messages, icons, buttons, help links, the fallback.
#include "view/error_catalogue.h"
#include "view/error_overlay.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QTranslator>
#include <QUrl>

#include "view/help_site.h"

#include <gtest/gtest.h>

// The compiled-in resources sit in a static archive: pull them in by name.
static void InitResources()
{
    // The macro declares the resource's init function right where it is used, so this helper has
    // to stay outside a namespace; inside one the declared name would not match the global one and
    // the link would fail.
    Q_INIT_RESOURCE(lumbo);
}

namespace {

// Catches what the overlay would open in the system browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Kept in the order of the calls, so a test can match the n-th click with `urls[n]`.
    QList<QUrl> urls;
    // QDesktopServices finds the handler by its name string through the meta-object, so the method
    // must stay invokable, take one QUrl and keep the name that is passed to setUrlHandler().
    Q_INVOKABLE void Open(const QUrl& url) { urls.append(url); }
};

// Tests on this fixture see English texts. The translator is application-wide, so TearDown() takes
// it out again; otherwise the test further down that expects the bare keys would read English or
// not depending on the test order.
struct English : ::testing::Test {
    QTranslator translator;
    void SetUp() override
    {
        // Must come before the load: until the resource is registered, the path `:/qm/English`
        // does not exist.
        InitResources();
        // A fatal failure in SetUp() makes gtest skip the test body, so a missing catalogue is
        // reported once here and not as a mismatch in every text.
        ASSERT_TRUE(translator.load(QStringLiteral(":/qm/English"))) << "English catalogue missing";
        QCoreApplication::installTranslator(&translator);
    }
    void TearDown() override { QCoreApplication::removeTranslator(&translator); }
};

// Bit values, so that one table cell can name several buttons: `Retry | Redownload` is 2 | 1 = 3.
enum Buttons { None = 0, Redownload = 1, Retry = 2, Exam = 4, Support = 8 };

}  // namespace

TEST_F(English, CatalogueTable)
{
    // One call of LookupError() and the entry it must give. `text` is the call's third argument:
    // the drive for code 14, and the whole message for rows such as 42 with "abc".
    struct Case {
        int code, value;
        const char* text;
        const char* message;
        int buttons;
        const char* help;    // caption, "" for none
        const char* anchor;
        bool warning;
    };
    // Messages are compared character by character, so a new wording in the English catalogue has
    // to be repeated here. In the playback rows code and value stand side by side and the dash is
    // the value's own sign: 612 and -22 give "612-22". The unknown error puts a dash of its own
    // between them: 42 and 0 give "42-0", -3 and -7 give "-3--7".
    const Case cases[] = {
        {1, 0, "", "A new version of the app is available.", None, "Download New Version", "../#p1", true},
        {4, 7, "", "Error7 in playing audio.", None, "Error Help", "settings#aud-err", false},
        {5, 0, "", "You have not passed the prerequisite test for this part.", Exam, "", "", false},
        {11, 2, "", "Error 2 occured while openning the file.", Retry, "Error Help", "errors#fopen", false},
        {12, 5, "", "Error 5 occured while reading the file.", Retry, "Error Help", "errors#fread", false},
        {13, 28, "", "Error 28 occured while writing the file.", Retry, "Error Help", "errors#fwrite", false},
        {14, 120, "D:/", "Free up at least 120 MB of space on drive D:/.", Retry, "Error Help", "errors#fspace", false},
        // A drive text that looks like a placeholder is shown as it is.
        {14, 7, "/mnt/%2", "Free up at least 7 MB of space on drive /mnt/%2.", Retry, "Error Help", "errors#fspace", false},
        // A part on disk longer than the server's file: only a fresh copy helps.
        {416, 0, "", "The part of this file on your disk does not match the file on the server. Download it again.", Redownload, "", "", false},
        // The server kept asking to start the file over.
        {500, 0, "", "The download server could not send this file. Please try again later.", Retry, "", "", false},
        {550, 0, "", "This version of the app is no longer supported, please download and instal the new version.", None, "Download New Version", "../#p1", false},
        {580, 0, "", "This file is not uploaded or removed from the server by the publisher.", None, "", "", false},
        {581, 0, "", "This file requires a newer version of the app to be played.", None, "Download New Version", "../#p1", false},
        {582, 0, "", "This file is not completely uploaded yet.", None, "", "", false},
        {583, 0, "", "Downloads are limited for this account. Contact support for more information.", Support, "", "", false},
        {584, 0, "", "It is not possible to access this article due to one of the reasons of not passing the prerequisite exam, not paying the installments or... Contact support for more information.", Support, "", "", false},
        {600, -1, "", "Error 600-1 occured while playing the file.", Retry | Redownload, "", "", false},
        {612, -22, "", "Error 612-22 occured while playing the file.", Retry | Redownload, "", "", false},
        {612, -2147483647 - 1, "", "Error 612-2147483648 occured while playing the file.", Retry | Redownload, "", "", false},
        {42, 0, "", "Unknown error 42-0 occured.", None, "", "", false},
        {42, 0, "abc", "abc", None, "", "", false},
        {503, 0, "", "Unknown error 503-0 occured.", None, "", "", false},
        {-3, -7, "", "Unknown error -3--7 occured.", None, "", "", false},
        {2, 9, "ready-made text", "ready-made text", None, "", "", false},
    };
    for (const Case& c : cases) {
        const ErrorEntry e = LookupError(c.code, c.value, QString::fromUtf8(c.text));
        // Names the code in a failure. Codes 14, 42 and 612 have more than one row; there the
        // printed texts tell which row it was.
        SCOPED_TRACE(c.code);
        EXPECT_FALSE(e.hidden);
        EXPECT_EQ(e.message, QString::fromUtf8(c.message));
        // The cast brings the masked bit down to true or false. Without it a set Retry bit would
        // be compared as 2 against true, which is 1, and fail. With 3 in the table, `3 & 1` and `3
        // & 2` give true, `3 & 4` gives false.
        EXPECT_EQ(e.redownload, bool(c.buttons & Redownload));
        EXPECT_EQ(e.retry, bool(c.buttons & Retry));
        EXPECT_EQ(e.goToExam, bool(c.buttons & Exam));
        EXPECT_EQ(e.support, bool(c.buttons & Support));
        EXPECT_EQ(e.helpCaption, QString::fromUtf8(c.help));
        EXPECT_EQ(e.helpAnchor, QString::fromUtf8(c.anchor));
        EXPECT_EQ(e.warning, c.warning);
    }
    // Code 0 means no error: the entry is hidden even though a value and a text are passed along.
    EXPECT_TRUE(LookupError(0, 5, "text").hidden);
}

TEST_F(English, OverlayShowsTheEntry)
{
    QWidget screen;
    screen.resize(800, 500);
    // Declared after its parent, so it is destroyed first and leaves the parent's child list
    // before the parent deletes its children.
    MError overlay(&screen);
    overlay.resize(800, 500);
    screen.show();
    // Showing a parent also shows the children that were not hidden explicitly, so this holds only
    // if the overlay hid itself when it was built.
    EXPECT_FALSE(overlay.isVisible());
    // Read before the first ShowError(): the caption does not depend on an entry.
    EXPECT_EQ(overlay.SupportButton()->text(), "Package Support");

    overlay.ShowError(1, 0, QString());
    EXPECT_TRUE(overlay.isVisible());
    EXPECT_TRUE(overlay.Warning());
    EXPECT_TRUE(overlay.Foot()->isVisible());
    EXPECT_TRUE(overlay.HelpButton()->isVisible());
    EXPECT_EQ(overlay.HelpButton()->text(), "Download New Version");
    for (QPushButton* b : {overlay.RetryButton(), overlay.RedownloadButton(), overlay.ExamButton(), overlay.SupportButton()})
        EXPECT_FALSE(b->isVisible()) << b->objectName().toStdString();
    // Copies of one pixmap share a cache key, so a different key after the next call shows that
    // the icon was exchanged.
    const qint64 warningKey = overlay.Icon()->pixmap(Qt::ReturnByValue).cacheKey();

    overlay.ShowError(550, 0, QString());
    EXPECT_FALSE(overlay.Warning());
    EXPECT_NE(overlay.Icon()->pixmap(Qt::ReturnByValue).cacheKey(), warningKey);
    EXPECT_TRUE(overlay.HelpButton()->isVisible());

    // No button at all: no button row.
    for (int code : {580, 582, 42}) {
        // The row was visible for code 550 just before, so the first pass checks that it is taken
        // away, not merely that it never appeared.
        overlay.ShowError(code, 0, QString());
        EXPECT_FALSE(overlay.Foot()->isVisible()) << code;
        EXPECT_TRUE(overlay.Message()->isVisible());
    }

    overlay.ShowError(612, -22, QString());
    EXPECT_EQ(overlay.Message()->text(), "Error 612-22 occured while playing the file.");
    EXPECT_TRUE(overlay.RetryButton()->isVisible());
    EXPECT_TRUE(overlay.RedownloadButton()->isVisible());
    EXPECT_FALSE(overlay.HelpButton()->isVisible());

    // The anchor survives an entry without a help button.
    overlay.ShowError(12, 3, QString());
    EXPECT_EQ(overlay.HelpAnchor(), "errors#fread");
    overlay.ShowError(5, 0, QString());
    EXPECT_FALSE(overlay.HelpButton()->isVisible());
    EXPECT_TRUE(overlay.ExamButton()->isVisible());
    // The entry for code 5 has an empty anchor, yet the overlay still holds the one from code 12.
    EXPECT_EQ(overlay.HelpAnchor(), "errors#fread");

    overlay.ShowError(0, 0, QString());
    EXPECT_FALSE(overlay.isVisible());
}

TEST_F(English, ButtonsReachTheControllerAndTheBrowser)
{
    view::SetHelpSite("www.lumbo.localhost/en");
    UrlCatcher catcher;
    // The handler is process-wide and does not own the catcher.
    QDesktopServices::setUrlHandler("https", &catcher, "Open");
    MError overlay;
    int retries = 0, redownloads = 0, exams = 0, supports = 0;
    QObject::connect(&overlay, &MError::RetryClicked, [&] { ++retries; });
    QObject::connect(&overlay, &MError::RedownloadClicked, [&] { ++redownloads; });
    QObject::connect(&overlay, &MError::GoToExamClicked, [&] { ++exams; });
    QObject::connect(&overlay, &MError::SupportClicked, [&] { ++supports; });
    // click() works on hidden buttons as long as they are enabled, so the signals can be checked
    // without an error on show.
    overlay.RetryButton()->click();
    overlay.RedownloadButton()->click();
    overlay.ExamButton()->click();
    overlay.SupportButton()->click();
    EXPECT_EQ(retries + redownloads + exams + supports, 4);
    EXPECT_EQ(retries, 1);
    EXPECT_EQ(supports, 1);

    overlay.ShowError(14, 1, "C:/");
    overlay.HelpButton()->click();
    overlay.ShowError(581, 0, QString());
    overlay.HelpButton()->click();
    // Unset before the assertion below, which leaves the function when it fails: the handler must
    // not outlive the catcher on the stack.
    QDesktopServices::unsetUrlHandler("https");
    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls[0], QUrl("https://www.lumbo.localhost/en/player/help/errors#fspace"));
    // QUrl does not fold ".." when it is constructed, so the anchor is compared just as the
    // catalogue gives it.
    EXPECT_EQ(catcher.urls[1], QUrl("https://www.lumbo.localhost/en/player/help/../#p1"));
}

TEST(ErrorCatalogueKeys, WithoutACatalogueTheKeysShow)
{
    // Plain TEST, no translator: the key itself becomes the message, and code and value are still
    // filled in.
    EXPECT_EQ(LookupError(11, 4, QString()).message, "File Open 4.");
    EXPECT_EQ(LookupError(612, -22, QString()).message, "App Play 612-22.");
    EXPECT_EQ(LookupError(7, 8, QString()).message, "Unknown Error 7-8.");
}

TEST(HelpSite, ComposedFromHostAndLanguageName)
{
    // The language name selects the last path segment. The result has no scheme and no trailing
    // slash, the same form that SetHelpSite() is given above.
    EXPECT_EQ(view::ComposeHelpSite("www.example.com", "Farsi"), "www.example.com/fa");
    EXPECT_EQ(view::ComposeHelpSite("www.example.com", "English"), "www.example.com/en");
}

#include "error_overlay_test.moc"
