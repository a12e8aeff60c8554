// The life of an item where its pieces meet in time: the real window with the real decoder
// against a local publisher whose answers the test holds back (so "still loading" and "before
// the first second" last as long as a case needs), driven by real key, pointer and wheel events
// on a private Xvfb. Each case asserts on what is shown and stored: overlays, the decoder's
// state, the saved position, the seek bar's downloaded part.
#include <QAbstractButton>
#include <QBuffer>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QImage>
#include <QThread>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QVariant>

#include <gtest/gtest.h>

#include "app/win.h"
#include "exam/exam_screen.h"
#include "library/outline.h"
#include "library/sidebar.h"
#include "media/decoder.h"
#include "media/downloader.h"
#include "media/player.h"
#include "platform/media_keys.h"
#include "store/database.h"
#include "store/settings.h"
#include "support/engine_fixtures.h"
#include "support/gated_server.h"
#include "support/library_fixtures.h"
#include "support/private_display.h"
#include "support/temp_store.h"
#include "support/wait.h"
#include "view/control_bar.h"
#include "view/error_overlay.h"
#include "view/overlays.h"
#include "view/player_screen.h"
#include "view/seek_slider.h"
#include "view/video_surface.h"
#include "view/volume_control.h"

namespace {

const QString kLid = QStringLiteral("0a0b0c0d0e0f101112131415");
const QString kCid = QStringLiteral("1f1e1d1c1b1a191817161514");
const QString kToken = QStringLiteral("fedcba9876543210fedcba9876543210");

QString IdHex(int n)
{
    return QStringLiteral("6c756d626f6465%1").arg(n, 10, 10, QLatin1Char('0'));
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A 60 s video with a seek point every 10 s (seek modes land on different points), small
// picture, with the tone.
QString SparseVideoLesson()
{
    const QStringList args = EngineVideoInput(QStringLiteral("320x180"), 10, 60, 100, QStringLiteral("96k"));
    return EngineCachedLesson(QStringLiteral("sparse.vexa"), QStringLiteral("sparse.mp4"), args, EnginePack);
}

class Lifecycle : public ::testing::Test {
protected:
    // Entries of the course, in outline order (all above the first segment, so visible).
    enum Lesson { kVideo = 1, kTone = 2, kSparse = 3, kText = 4, kExam = 5 };

    void SetUp() override
    {
        if (!OnPrivateDisplay())
            return;
        ASSERT_TRUE(store_.ok());
        ASSERT_TRUE(course_.isValid());
        gSettings->SetLanguage(QStringLiteral("English"));
        gSettings->pcont = true;
        gSettings->ppause = false;

        const QString video = EngineVideoLesson(), tone = EngineLongToneLesson(), sparse = SparseVideoLesson();
        ASSERT_FALSE(video.isEmpty());
        ASSERT_FALSE(tone.isEmpty());
        ASSERT_FALSE(sparse.isEmpty());
        QJsonArray content;
        auto media = [&](Lesson n, const char* type, const QString& file, const char* name, int seconds) {
            const QByteArray bytes = ReadAll(file);
            sizes_[n] = bytes.size();
            server_.Serve(Path(n), bytes);
            content.append(QJsonObject{{"type", type}, {"_id", IdHex(n)}, {"name", name}, {"stat", 1},
                                       {"time", seconds * 1000}, {"size", QJsonArray{bytes.size(), 0}},
                                       {"cdn", QJsonArray{1, 0}}});
        };
        media(kVideo, "vid", video, "Video lesson", 12);
        media(kTone, "aud", tone, "Audio lesson", 40);
        media(kSparse, "vid", sparse, "Long video lesson", 60);
        content.append(QJsonObject{{"type", "txt"}, {"_id", IdHex(kText)}, {"name", "Reading"}, {"stat", 1},
                                   {"text", "<p>A short text.</p>"}});
        content.append(QJsonObject{
            {"type", "exm"}, {"_id", IdHex(kExam)}, {"name", "Quiz"}, {"stat", 1},
            {"exam", QJsonObject{{"time", 0}, {"mark", 50}, {"wait", 1}, {"preq", 0}, {"online", 0}}},
            {"items", QJsonArray{QJsonObject{{"_id", IdHex(51)}, {"desc", "One?"},
                                             {"opts", QJsonArray{"a", "b", "c", "d"}}}}}});
        // The cover is fetched on opening; a case holds it back to make it arrive late.
        server_.Serve("/img/cover.png", CoverPicture(), coverLimit_);
        const QByteArray info = QJsonDocument(QJsonObject{{"name", "Seams"}, {"img", "cover.png"}}).toJson();
        ASSERT_TRUE(InsertGroup(kLid, kToken));
        ASSERT_TRUE(InsertCourse(kLid, kCid, course_.path(), info, QJsonDocument(content).toJson()));
        content_ = content;

        win_ = std::make_unique<Win>();
        win_->SetAppUrl(server_.appUrl());
        win_->SetDownloadDomain(server_.domain());
        ASSERT_TRUE(ShowAndFocus(win_.get()));
        OpenCourse();
    }
    void TearDown() override
    {
        win_.reset();
    }

    void OpenCourse()
    {
        win_->Course(QByteArray::fromHex(kLid.toLatin1()), QByteArray::fromHex(kCid.toLatin1()));
        ASSERT_TRUE(win_->CourseActive());
        ASSERT_TRUE(WaitFor([&] { return Row(kVideo) && Row(kVideo)->isVisible(); }));
    }

    static QByteArray CoverPicture()
    {
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(Qt::darkMagenta);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return png;
    }

    std::string Path(Lesson n) const
    {
        return QStringLiteral("/%1/%2/%3/%4.vexa").arg(kLid, kToken, kCid, IdHex(n)).toStdString();
    }
    QByteArray Id(int n) const { return QByteArray::fromHex(IdHex(n).toLatin1()); }
    // From now on the lesson's file is whole but not a container: it fails once it arrived.
    void ServeDamaged(Lesson n) { server_.Serve(Path(n), QByteArray(int(sizes_[n]), 'x')); }
    WContent* Row(Lesson n) const { return win_->Sidebar()->Outline()->Find(Id(n)); }

    WMain* Screen() const { return win_->Screen(); }
    WFoot* Foot() const { return Screen()->Foot(); }
    Decoder* Engine() const { return win_->MediaDecoder(); }

    // Clicks the outline row with the real pointer.
    bool Click(Lesson n)
    {
        WContent* row = Row(n);
        if (!row)
            return false;
        return ClickOn(row);
    }
    // The lesson shows its item (Started reached the screen).
    bool WaitShown() { return WaitFor([&] { return Screen()->ItemOpen(); }, 20000); }
    bool WaitSecond(int second) { return WaitFor([&] { return win_->Watched().position() >= second; }, 30000); }
    bool WaitLoading()
    {
        return WaitFor([&] { return Screen()->Load()->isVisible() && Engine()->pendingStarts() > 0; }, 10000);
    }

    static int SavedPosition(const QByteArray& id)
    {
        QSqlQuery q(QSqlDatabase::database());
        q.prepare(QStringLiteral("SELECT num FROM metas WHERE id = ? AND key = 0"));
        q.addBindValue(id);
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    }
    static void SavePosition(const QByteArray& id, int second) { WriteMeta(id, second); }

    // Every overlay of an item is gone and the idle screen is on top.
    ::testing::AssertionResult ShowsIdle() const
    {
        WMain* s = Screen();
        const struct {
            const char* name;
            QWidget* w;
        } overlays[] = {{"loading", s->Load()},          {"error", s->Error()},  {"text", s->TextOverlay()},
                        {"exam", s->ExamOverlay()},      {"cover", s->Image()},  {"control bar", s->Foot()}};
        for (const auto& o : overlays)
            if (o.w && o.w->isVisible())
                return ::testing::AssertionFailure() << "the " << o.name << " overlay is still shown";
        if (!s->Logo()->isVisible())
            return ::testing::AssertionFailure() << "the idle screen is hidden";
        if (s->Surface() && s->Surface()->Frame())
            return ::testing::AssertionFailure() << "the surface still holds a picture";
        if (s->ItemOpen())
            return ::testing::AssertionFailure() << "the screen still has an item open";
        return ::testing::AssertionSuccess();
    }

    TempStore store_;
    QTemporaryDir course_;
    GatedServer server_;
    qint64 coverLimit_ = -1;
    std::map<int, qint64> sizes_;
    QJsonArray content_;
    std::unique_ptr<Win> win_;
};

#define ON_PRIVATE_DISPLAY(name)               \
    if (RanOnPrivateDisplay("Lifecycle." name)) \
        return

// Keys reach the window's keyboard map whatever was clicked last; only the search box keeps
// the keys it types.
TEST_F(Lifecycle, KeysWorkAfterClickingTheOutline)
{
    ON_PRIVATE_DISPLAY("KeysWorkAfterClickingTheOutline");
    ASSERT_TRUE(Click(kSparse));
    ASSERT_TRUE(WaitShown());
    ASSERT_TRUE(WaitSecond(2));

    const int volume = gSettings->pgain;
    ASSERT_TRUE(Key(QStringLiteral("Up")));
    ASSERT_TRUE(WaitFor([&] { return gSettings->pgain == volume + 1; }));
    ASSERT_TRUE(Key(QStringLiteral("Down")));
    ASSERT_TRUE(WaitFor([&] { return gSettings->pgain == volume; }));

    const int before = win_->Watched().position();
    ASSERT_TRUE(Key(QStringLiteral("Right")));
    ASSERT_TRUE(WaitFor([&] { return win_->Watched().position() >= before + 8; }, 10000));

    // Hidden bars come back on a key press.
    for (int i = 0; i < 3; ++i)
        Screen()->ShowControls(false);
    ASSERT_FALSE(Foot()->isVisible());
    ASSERT_TRUE(Key(QStringLiteral("Up")));
    EXPECT_TRUE(WaitFor([&] { return Foot()->isVisible(); }));

    // The text page and the exam page keep no keys either.
    ASSERT_TRUE(Click(kText));
    ASSERT_TRUE(WaitFor([&] { return Screen()->TextOverlay()->isVisible(); }));
    ASSERT_TRUE(ClickOn(Screen()->TextOverlay()));
    const int onText = gSettings->pgain;
    ASSERT_TRUE(Key(QStringLiteral("Up")));
    EXPECT_TRUE(WaitFor([&] { return gSettings->pgain == onText + 1; }));

    // Typing in the search box types.
    auto* search = win_->Sidebar()->Outline()->findChild<QAbstractButton*>(QStringLiteral("searchButton"));
    ASSERT_NE(search, nullptr);
    ASSERT_TRUE(ClickOn(search));
    auto* edit = win_->Sidebar()->Outline()->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(WaitFor([&] { return edit->hasFocus(); }));
    const int typing = gSettings->pgain;
    const bool playing = win_->Playing();
    ASSERT_TRUE(Type(QStringLiteral("vi")));
    ASSERT_TRUE(Key(QStringLiteral("space")));
    ASSERT_TRUE(Key(QStringLiteral("Up")));
    ASSERT_TRUE(Key(QStringLiteral("bracketright")));
    ASSERT_TRUE(Type(QStringLiteral("d")));
    ASSERT_TRUE(WaitFor([&] { return edit->text() == QStringLiteral("vi ]d"); })) << edit->text().toStdString();
    EXPECT_EQ(gSettings->pgain, typing);
    EXPECT_EQ(win_->Playing(), playing);
    EXPECT_EQ(gSettings->prate, 5);
}

// Closing a course leaves nothing of it on screen, whatever was open, and an error overlay's
// Retry cannot reopen one of its items afterwards.
TEST_F(Lifecycle, ClosingTheCourseShowsTheIdleScreen)
{
    ON_PRIVATE_DISPLAY("ClosingTheCourseShowsTheIdleScreen");
    const struct {
        const char* name;
        Lesson lesson;
        std::function<bool()> open;
    } cases[] = {
        {"a video showing its pictures", kVideo, [&] { return WaitFor([&] { return Screen()->Surface()->Frame() != nullptr; }, 20000); }},
        {"an audio lesson showing its cover", kTone, [&] { return WaitSecond(1); }},
        {"a text", kText, [&] { return WaitFor([&] { return Screen()->TextOverlay()->isVisible(); }); }},
        {"an exam", kExam, [&] { return WaitFor([&] { return Screen()->ExamOverlay()->isVisible(); }); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Click(c.lesson));
        ASSERT_TRUE(c.open());
        win_->CloseCourse();
        EXPECT_TRUE(WaitFor([&] { return ShowsIdle(); }));
        EXPECT_TRUE(WaitFor([&] { return Engine()->pendingStarts() == 0; }));
        EXPECT_TRUE(ShowsIdle());
        EXPECT_FALSE(Engine()->isOpened());
        OpenCourse();
    }
    // The exam's clocks stopped with it.
    auto* exam = qobject_cast<MExam*>(Screen()->ExamOverlay());
    ASSERT_NE(exam, nullptr);
    EXPECT_FALSE(exam->HasExam());

    // An error of the course's item, then the course closes: Retry opens nothing.
    ServeDamaged(kVideo);
    QFile::remove(course_.filePath(IdHex(kVideo) + ".vexa"));
    ASSERT_TRUE(Click(kVideo));
    ASSERT_TRUE(WaitFor([&] { return Screen()->Error()->isVisible(); }, 20000));
    const int requests = server_.Requests(Path(kVideo));
    win_->CloseCourse();
    EXPECT_TRUE(WaitFor([&] { return ShowsIdle(); }));
    Q_EMIT Screen()->Error()->RetryClicked();
    QCoreApplication::processEvents();
    EXPECT_EQ(Engine()->pendingStarts(), 0);
    EXPECT_TRUE(ShowsIdle());
    EXPECT_EQ(server_.Requests(Path(kVideo)), requests);
}

// A late error of the previous item never stops the item now open.
TEST_F(Lifecycle, StaleErrorOfThePreviousItemIsIgnored)
{
    ON_PRIVATE_DISPLAY("StaleErrorOfThePreviousItemIsIgnored");
    // The video fails as soon as its bytes arrive (they are not a container).
    ServeDamaged(kVideo);
    win_->Open(Row(kVideo)->entry);
    // Hold the interface thread until the failed item's run is over: its Error is queued.
    QDeadlineTimer deadline(20000);
    while (Engine()->pendingStarts() > 0 && !deadline.hasExpired())
        QThread::yieldCurrentThread();
    ASSERT_EQ(Engine()->pendingStarts(), 0);
    win_->Open(Row(kTone)->entry);
    ASSERT_TRUE(WaitSecond(2));
    EXPECT_FALSE(Screen()->Error()->isVisible());
    EXPECT_EQ(win_->Current(), Row(kTone));
    EXPECT_TRUE(Engine()->isOpened());
}

// The outline rebuilt under an open lesson (its rows deleted): the window still knows which
// entry is open, and deleting that entry's files stops it first and keeps its position.
TEST_F(Lifecycle, RebuiltOutlineLeavesTheOpenLessonKnown)
{
    ON_PRIVATE_DISPLAY("RebuiltOutlineLeavesTheOpenLessonKnown");
    ASSERT_TRUE(Click(kTone));
    ASSERT_TRUE(WaitSecond(2));
    ASSERT_TRUE(QFileInfo::exists(course_.filePath(IdHex(kTone) + ".vexa")));
    WContent* old = Row(kTone);
    win_->Sidebar()->Outline()->Load(course_.path(), QJsonObject(), content_, QJsonObject());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(Row(kTone), old);
    EXPECT_EQ(win_->Current(), Row(kTone));

    win_->RemoveFiles(Id(kTone));
    EXPECT_EQ(win_->Current(), nullptr);
    EXPECT_FALSE(Screen()->ItemOpen());
    EXPECT_GE(SavedPosition(Id(kTone)), 2);
    EXPECT_TRUE(WaitFor([&] { return Engine()->pendingStarts() == 0 && !Engine()->isOpened(); }));
    EXPECT_FALSE(QFileInfo::exists(course_.filePath(IdHex(kTone) + ".vexa")));
}

// Space during the loading ring pauses the lesson that is still loading: it opens paused, and
// the next press plays it.
TEST_F(Lifecycle, PauseWhileLoadingIsKept)
{
    ON_PRIVATE_DISPLAY("PauseWhileLoadingIsKept");
    server_.SetLimit(Path(kTone), 0);
    ASSERT_TRUE(Click(kTone));
    ASSERT_TRUE(WaitLoading());
    ASSERT_TRUE(Key(QStringLiteral("space")));
    ASSERT_TRUE(WaitFor([&] { return !win_->Playing(); }));
    server_.SetLimit(Path(kTone), -1);
    ASSERT_TRUE(WaitShown());
    ASSERT_TRUE(WaitFor([&] { return Engine()->player().isRunningFlag(); }));
    EXPECT_FALSE(Engine()->player().isPlaying());
    EXPECT_FALSE(win_->Playing());

    ASSERT_TRUE(Key(QStringLiteral("space")));
    EXPECT_TRUE(WaitFor([&] { return win_->Playing() && Engine()->player().isPlaying(); }));
    EXPECT_TRUE(WaitSecond(2));
}

// Space during the loading ring of a video: it opens paused on its first picture, not on a
// black screen.
TEST_F(Lifecycle, PauseWhileLoadingShowsTheFirstPicture)
{
    ON_PRIVATE_DISPLAY("PauseWhileLoadingShowsTheFirstPicture");
    server_.SetLimit(Path(kVideo), 0);
    ASSERT_TRUE(Click(kVideo));
    ASSERT_TRUE(WaitLoading());
    ASSERT_TRUE(Key(QStringLiteral("space")));
    ASSERT_TRUE(WaitFor([&] { return !win_->Playing(); }));
    server_.SetLimit(Path(kVideo), -1);
    ASSERT_TRUE(WaitShown());
    ASSERT_TRUE(WaitFor([&] { return Engine()->player().isRunningFlag(); }));
    EXPECT_TRUE(WaitFor([&] { return Screen()->Surface()->Frame() != nullptr; }, 10000)) << "paused on a black screen";
    EXPECT_TRUE(Screen()->SurfaceWidget()->isVisible());
    EXPECT_FALSE(Engine()->player().isPlaying());
    EXPECT_FALSE(win_->Playing());

    ASSERT_TRUE(Key(QStringLiteral("space")));
    EXPECT_TRUE(WaitFor([&] { return Engine()->player().isPlaying(); }));
    EXPECT_TRUE(WaitSecond(2));
}

// Leaving the window while a lesson loads pauses it too when pause-when-inactive is on.
TEST_F(Lifecycle, LeavingTheWindowWhileLoadingPauses)
{
    ON_PRIVATE_DISPLAY("LeavingTheWindowWhileLoadingPauses");
    gSettings->ppause = true;
    server_.SetLimit(Path(kTone), 0);
    ASSERT_TRUE(Click(kTone));
    ASSERT_TRUE(WaitLoading());
    QWidget other;
    other.resize(200, 200);
    ASSERT_TRUE(ShowAndFocus(&other));
    ASSERT_TRUE(WaitFor([&] { return !win_->isActiveWindow(); }));
    server_.SetLimit(Path(kTone), -1);
    ASSERT_TRUE(WaitShown());
    ASSERT_TRUE(WaitFor([&] { return Engine()->player().isRunningFlag(); }));
    EXPECT_FALSE(Engine()->player().isPlaying());

    ASSERT_TRUE(ShowAndFocus(win_.get()));
    EXPECT_TRUE(WaitFor([&] { return Engine()->player().isPlaying(); }));
}

// A course picture that arrives after a lesson started leaves the video alone; one that arrives
// after its course closed changes nothing.
TEST_F(Lifecycle, LateCoursePictureLeavesTheScreenAlone)
{
    ON_PRIVATE_DISPLAY("LateCoursePictureLeavesTheScreenAlone");
    // The opening in SetUp fetched the cover: let it land before it is taken away again.
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(course_.filePath("data/cover.png")); }));
    win_->CloseCourse();
    QFile::remove(course_.filePath("data/cover.png"));
    server_.SetLimit("/img/cover.png", 0);
    const int fetched = server_.Requests("/img/cover.png");
    OpenCourse();
    ASSERT_TRUE(WaitFor([&] { return server_.Requests("/img/cover.png") == fetched + 1; }));
    ASSERT_TRUE(Click(kVideo));
    ASSERT_TRUE(WaitFor([&] { return Screen()->Surface()->Frame() != nullptr; }, 20000));
    QWidget* surface = Screen()->SurfaceWidget();
    server_.SetLimit("/img/cover.png", -1);
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(course_.filePath("data/cover.png")); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(Screen()->Image()->isVisible());
    EXPECT_EQ(Screen()->SurfaceWidget(), surface);
    EXPECT_TRUE(surface->isVisible());

    // Again, with the course closed before the picture comes.
    win_->CloseCourse();
    QFile::remove(course_.filePath("data/cover.png"));
    server_.SetLimit("/img/cover.png", 0);
    OpenCourse();
    ASSERT_TRUE(WaitFor([&] { return server_.Requests("/img/cover.png") == fetched + 2; }));
    win_->CloseCourse();
    ASSERT_TRUE(ShowsIdle());
    server_.SetLimit("/img/cover.png", -1);
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(course_.filePath("data/cover.png")); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(ShowsIdle());
    EXPECT_TRUE(Screen()->Image()->Picture().isNull() || !Screen()->Image()->isVisible());
}

// A lesson stopped, left, closed or failed before it reported its first second keeps the
// position saved earlier.
TEST_F(Lifecycle, SavedPositionSurvivesAStopBeforeTheFirstSecond)
{
    ON_PRIVATE_DISPLAY("SavedPositionSurvivesAStopBeforeTheFirstSecond");
    SavePosition(Id(kTone), 7);
    server_.SetLimit(Path(kTone), 0);
    const struct {
        const char* name;
        std::function<void()> stop;
    } ways[] = {
        {"another entry opened", [&] { ASSERT_TRUE(Click(kText)); }},
        {"the course closed", [&] { win_->CloseCourse(); OpenCourse(); }},
        {"the lesson failed", [&] {
             ServeDamaged(kTone);
             ASSERT_TRUE(WaitFor([&] { return Screen()->Error()->isVisible(); }, 20000));
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_TRUE(Click(kTone));
        ASSERT_TRUE(WaitLoading());
        way.stop();
        ASSERT_TRUE(WaitFor([&] { return Engine()->pendingStarts() == 0; }));
        EXPECT_EQ(SavedPosition(Id(kTone)), 7);
    }
}

// Download answers that no retry can change end in the error overlay within a few requests,
// with the button that helps: a part on disk longer than the server's file (416) offers
// Redownload, which fetches the lesson anew; a server that keeps asking to start over (500)
// offers Retry once the bound on restarts is reached.
TEST_F(Lifecycle, DefiniteDownloadAnswersOfferTheirWayOut)
{
    ON_PRIVATE_DISPLAY("DefiniteDownloadAnswersOfferTheirWayOut");
    MError* error = Screen()->Error();
    const QString local = course_.filePath(IdHex(kTone) + ".vexa");
    const QByteArray whole = ReadAll(EngineLongToneLesson());
    // Less than one read-ahead on disk, so playback waits for the download at once (a download
    // error ends the item when playback reaches the end of what is stored).
    const QByteArray part = whole.left(100000);
    {
        QFile f(local);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(part);
    }
    server_.Serve(Path(kTone), whole.left(50000));
    ASSERT_TRUE(Click(kTone));
    ASSERT_TRUE(WaitFor([&] { return error->isVisible(); }, 20000));
    EXPECT_TRUE(error->RedownloadButton()->isVisible());
    EXPECT_FALSE(error->RetryButton()->isVisible());
    EXPECT_LE(server_.Requests(Path(kTone)), 2);
    EXPECT_TRUE(ReadAll(local) == part) << "the part on disk stays as it was";

    // The publisher puts the right copy up: Redownload fetches it from the start and plays.
    server_.Serve(Path(kTone), whole);
    ASSERT_TRUE(ClickOn(error->RedownloadButton()));
    ASSERT_TRUE(WaitSecond(1));
    EXPECT_FALSE(error->isVisible());
    ASSERT_TRUE(WaitFor([&] { return QFileInfo(local).size() == whole.size(); }, 20000));
    EXPECT_TRUE(ReadAll(local) == whole);

    server_.SetStatus(Path(kSparse), 500);
    ASSERT_TRUE(Click(kSparse));
    ASSERT_TRUE(WaitFor([&] { return error->isVisible(); }, 20000));
    EXPECT_TRUE(error->RetryButton()->isVisible());
    EXPECT_FALSE(error->RedownloadButton()->isVisible());
    EXPECT_EQ(server_.Requests(Path(kSparse)), Downloader::kRestartLimit);
    server_.SetStatus(Path(kSparse), 0);
    ASSERT_TRUE(ClickOn(error->RetryButton()));
    ASSERT_TRUE(WaitFor([&] { return Screen()->ItemOpen() && Engine()->isOpened(); }, 20000));
    EXPECT_FALSE(error->isVisible());
}

// The resume jump is a jump to the nearest seek point, whatever the previous lesson's last
// jump was.
TEST_F(Lifecycle, ResumeSeeksToTheNearestPoint)
{
    ON_PRIVATE_DISPLAY("ResumeSeeksToTheNearestPoint");
    // The file is whole on disk, so a saved position is resumed. Seek points lie every 10 s.
    ASSERT_TRUE(QFile::copy(SparseVideoLesson(), course_.filePath(IdHex(kSparse) + ".vexa")));
    ASSERT_TRUE(Click(kSparse));
    ASSERT_TRUE(WaitSecond(1));
    ASSERT_TRUE(Key(QStringLiteral("Right")));   // a forward jump (mode 16)
    ASSERT_TRUE(WaitFor([&] { return win_->Watched().mark() >= 10; }));
    // Another lesson (no jumps of its own), then back: from 28 the nearest point is 30, where a
    // forward jump from a fresh start takes the point before, 20.
    ASSERT_TRUE(Click(kTone));
    ASSERT_TRUE(WaitFor([&] { return win_->Current() == Row(kTone); }));
    SavePosition(Id(kSparse), 28);
    ASSERT_TRUE(Click(kSparse));
    ASSERT_TRUE(WaitFor([&] { return win_->Current() == Row(kSparse) && win_->Watched().mark() > 0; }, 20000));
    EXPECT_EQ(win_->Watched().mark(), 30);
}

// A jump made while the last second plays out wins over the end of the lesson: it neither
// pauses nor opens the sidebar.
TEST_F(Lifecycle, SeekDuringTheLastSecondKeepsPlaying)
{
    ON_PRIVATE_DISPLAY("SeekDuringTheLastSecondKeepsPlaying");
    ASSERT_TRUE(Click(kVideo));
    ASSERT_TRUE(WaitSecond(9));
    // Paused at the end: the decoder has read the last packet and waits for the queue to drain.
    ASSERT_TRUE(WaitFor([&] { return Engine()->endReached(); }, 20000));
    ASSERT_TRUE(Key(QStringLiteral("space")));
    ASSERT_TRUE(WaitFor([&] { return !Engine()->player().isPlaying(); }));
    win_->Sidebar()->hide();
    ASSERT_TRUE(Key(QStringLiteral("Left")));
    ASSERT_TRUE(Key(QStringLiteral("space")));
    ASSERT_TRUE(WaitFor([&] { return win_->Watched().mark() > 0 && Engine()->player().isPlaying(); }));
    ASSERT_TRUE(WaitFor([&] { return win_->Watched().position() >= win_->Watched().mark() + 1; }));
    EXPECT_TRUE(win_->Playing());
    EXPECT_TRUE(win_->Sidebar()->isHidden());
}

// The wheel changes the volume over the player, the seek bar included, and never while it
// scrolls a page.
TEST_F(Lifecycle, WheelChangesTheVolumeButNeverScrollsIntoIt)
{
    ON_PRIVATE_DISPLAY("WheelChangesTheVolumeButNeverScrollsIntoIt");
    ASSERT_TRUE(Click(kSparse));
    ASSERT_TRUE(WaitSecond(1));
    Screen()->ShowControls(true);
    WSlider* seek = Foot()->SeekSlider();
    ASSERT_TRUE(seek->isVisible());
    const int volume = gSettings->pgain;
    ASSERT_TRUE(WheelOn(seek, true));
    ASSERT_TRUE(WaitFor([&] { return gSettings->pgain == volume + 1; }));
    EXPECT_LT(win_->Watched().position(), 10);   // no jump

    ASSERT_TRUE(Click(kText));
    ASSERT_TRUE(WaitFor([&] { return Screen()->TextOverlay()->isVisible(); }));
    const int onText = gSettings->pgain;
    for (bool up : {false, false, true, true})
        ASSERT_TRUE(WheelOn(Screen()->TextOverlay(), up));
    QCoreApplication::processEvents();
    EXPECT_EQ(gSettings->pgain, onText);
}

// The desktop's media service says Stopped with nothing open, Playing and Paused while a lesson
// is open.
TEST_F(Lifecycle, MediaServiceReportsStoppedWithNothingOpen)
{
    ON_PRIVATE_DISPLAY("MediaServiceReportsStoppedWithNothingOpen");
    MediaKeys* keys = win_->findChild<MediaKeys*>();
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->playbackStatus(), QStringLiteral("Stopped"));
    ASSERT_TRUE(Click(kTone));
    ASSERT_TRUE(WaitSecond(1));
    EXPECT_EQ(keys->playbackStatus(), QStringLiteral("Playing"));
    ASSERT_TRUE(Key(QStringLiteral("space")));
    ASSERT_TRUE(WaitFor([&] { return keys->playbackStatus() == QStringLiteral("Paused"); }));
    win_->CloseCourse();
    EXPECT_EQ(keys->playbackStatus(), QStringLiteral("Stopped"));
}

}  // namespace
