// Progress with the real window and decoder against a local publisher, on a private display:
// a lesson played, jumped and played again shows on the seek bar, in the outline and on the
// course card exactly what the coverage table holds; each course keeps its own speed across a
// restart; a saved position the lesson could not resume yet is kept and offered, and the offer
// jumps there once that second is downloaded.
#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariant>

#include <gtest/gtest.h>

#include "app/resume_prompt.h"
#include "app/win.h"
#include "library/course_list.h"
#include "library/outline.h"
#include "library/progress.h"
#include "library/sidebar.h"
#include "media/decoder.h"
#include "store/coverage.h"
#include "store/database.h"
#include "store/settings.h"
#include "support/engine_fixtures.h"
#include "support/gated_server.h"
#include "support/library_fixtures.h"
#include "support/private_display.h"
#include "support/temp_store.h"
#include "support/wait.h"
#include "view/control_bar.h"
#include "view/player_screen.h"
#include "view/seek_slider.h"
#include "view/volume_control.h"

namespace {

const QString kLid = QStringLiteral("0a0b0c0d0e0f101112131415");
const QString kCourseA = QStringLiteral("1f1e1d1c1b1a191817161514");
const QString kCourseB = QStringLiteral("2f2e2d2c2b2a292827262524");
const QString kCourseC = QStringLiteral("3f3e3d3c3b3a393837363534");
const QString kToken = QStringLiteral("fedcba9876543210fedcba9876543210");
const QString kLesson = QStringLiteral("6c756d626f64650000000003");   // 60 s video
const QString kText = QStringLiteral("6c756d626f64650000000004");
const QString kLong = QStringLiteral("6c756d626f64650000000005");   // 120 s video

QByteArray Bytes(const QString& hex) { return QByteArray::fromHex(hex.toLatin1()); }

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A 60 s video with a seek point every 10 s, small picture, with the tone.
QString SparseVideoLesson()
{
    const QStringList args = EngineVideoInput(QStringLiteral("320x180"), 10, 60, 100, QStringLiteral("96k"));
    return EngineCachedLesson(QStringLiteral("sparse.vexa"), QStringLiteral("sparse.mp4"), args, EnginePack);
}

// The same picture and sound for 120 s: a saved second in its middle is more than 30 s before
// the end, so it would be resumed if it were downloaded.
QString LongVideoLesson()
{
    const QStringList args = EngineVideoInput(QStringLiteral("320x180"), 10, 120, 100, QStringLiteral("96k"));
    return EngineCachedLesson(QStringLiteral("sparse120.vexa"), QStringLiteral("sparse120.mp4"), args, EnginePack);
}

class ProgressWin : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!OnPrivateDisplay())
            return;
        ASSERT_TRUE(store_.ok());
        ASSERT_TRUE(folder_.isValid());
        gSettings->SetLanguage(QStringLiteral("English"));
        gSettings->pcont = true;
        gSettings->ppause = false;
        gSettings->pratea = true;   // no speed warning over the window

        const QByteArray lesson = ReadAll(SparseVideoLesson()), longer = ReadAll(LongVideoLesson());
        ASSERT_FALSE(lesson.isEmpty());
        ASSERT_FALSE(longer.isEmpty());
        longSize_ = longer.size();
        QJsonArray content;
        content.append(QJsonObject{{"type", "vid"}, {"_id", kLesson}, {"name", "Long video lesson"}, {"stat", 1},
                                   {"time", 60000}, {"size", QJsonArray{lesson.size(), 0}}, {"cdn", QJsonArray{1, 0}}});
        content.append(QJsonObject{{"type", "txt"}, {"_id", kText}, {"name", "Reading"}, {"stat", 1},
                                   {"text", "<p>A short text.</p>"}});
        content.append(QJsonObject{{"type", "vid"}, {"_id", kLong}, {"name", "Longer video lesson"}, {"stat", 1},
                                   {"time", 120000}, {"size", QJsonArray{longer.size(), 0}}, {"cdn", QJsonArray{1, 0}}});
        ASSERT_TRUE(InsertGroup(kLid, kToken));
        for (const QString& cid : {kCourseA, kCourseB, kCourseC}) {
            server_.Serve(Path(cid), lesson);
            server_.Serve(Path(cid, kLong), longer);
            const QByteArray info = QJsonDocument(QJsonObject{{"name", "Course " + cid.left(2)}}).toJson();
            ASSERT_TRUE(InsertCourse(kLid, cid, folder_.filePath(cid), info, QJsonDocument(content).toJson()));
        }
        Start();
    }
    void TearDown() override { win_.reset(); }

    void Start()
    {
        win_ = std::make_unique<Win>();
        win_->SetAppUrl(server_.appUrl());
        win_->SetDownloadDomain(server_.domain());
        ASSERT_TRUE(ShowAndFocus(win_.get()));
    }
    // Closes the window the user's way (the close sequence stores speed and volume), then
    // starts the program again on the same database.
    void Restart()
    {
        win_->close();
        // The close sequence ends with the application's quit, which makes every later event
        // loop of this thread return at once; a run of the application's own loop clears that.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
        win_.reset();
        delete gSettings;
        gSettings = new Settings;
        Start();
    }
    void Open(const QString& cid)
    {
        win_->Course(Bytes(kLid), Bytes(cid));
        ASSERT_TRUE(win_->CourseActive());
        ASSERT_TRUE(WaitFor([&] { return Row() && Row()->isVisible(); }));
    }
    std::string Path(const QString& cid, const QString& lesson = kLesson) const
    {
        return QStringLiteral("/%1/%2/%3/%4.vexa").arg(kLid, kToken, cid, lesson).toStdString();
    }
    WContent* Row(const QString& lesson = kLesson) const { return win_->Sidebar()->Outline()->Find(Bytes(lesson)); }
    WSlider* Seek() const { return win_->Screen()->Foot()->SeekSlider(); }
    int RateValue() const { return win_->Screen()->Foot()->Rate()->Slider()->value(); }
    bool WaitSecond(int second) { return WaitFor([&] { return win_->Watched().position() >= second; }, 40000); }
    static int SavedPosition(const QString& lesson)
    {
        QSqlQuery q(QSqlDatabase::database());
        q.prepare(QStringLiteral("SELECT num FROM metas WHERE id = ? AND key = 0"));
        q.addBindValue(Bytes(lesson));
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    }
    // The stored union in seconds of the lesson, as the seek bar draws it.
    static QVector<QPair<int, int>> Seconds(const coverage::Spans& units)
    {
        QVector<QPair<int, int>> out;
        for (const coverage::Span& u : units)
            out.append({u.first * 5, std::min(60, u.second * 5)});
        return out;
    }

    TempStore store_;
    QTemporaryDir folder_;
    GatedServer server_;
    qint64 longSize_ = 0;
    std::unique_ptr<Win> win_;
};

#define ON_PRIVATE_DISPLAY(name)                 \
    if (RanOnPrivateDisplay("ProgressWin." name)) \
        return

}  // namespace

TEST_F(ProgressWin, SeekBarOutlineAndCardShowTheStoredCoverage)
{
    ON_PRIVATE_DISPLAY("SeekBarOutlineAndCardShowTheStoredCoverage");
    gSettings->pcont = false;
    Open(kCourseA);
    ASSERT_TRUE(ClickOn(Row()));
    ASSERT_TRUE(WaitSecond(12));
    win_->MediaDecoder()->Seek(40, 0);   // forward over 12..40
    ASSERT_TRUE(WaitFor([&] { return win_->Watched().mark() >= 40; }, 20000));
    // The jump closed the first interval: it is stored, and the outline shows the stored union.
    const coverage::Spans first = coverage::Read(Bytes(kLesson));
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first.at(0).first, 0);
    EXPECT_GE(first.at(0).second, 2);
    EXPECT_EQ(Row()->Share().covered, coverage::CoveredUnits(first, 12));
    ASSERT_TRUE(WaitSecond(50));
    // Live: the seek bar shows the stored part and the part running now.
    const int mark = win_->Watched().mark(), position = win_->Watched().position();
    coverage::Spans live = first;
    live.append({FiveSecondUnits(mark), FiveSecondUnits(position)});
    EXPECT_EQ(Seek()->Watched(), Seconds(coverage::Union(live)));
    // In the picture: the gap between the two watched parts is not in the watched colour, the
    // parts are (beyond the handle only the later part, which is downloaded by now).
    {
        const QImage shot = Seek()->grab().toImage();
        const int y = Seek()->height() / 2 - 1;
        const QColor watched = WSlider::WatchedColor(), played(QStringLiteral("#00a693"));
        auto at = [&](int second) { return shot.pixelColor(Seek()->PixelOf(second), y); };
        EXPECT_EQ(at(5), played);                 // before the handle: the played colour
        EXPECT_NE(at(25), watched);               // jumped over
        EXPECT_EQ(Seek()->Watched().last().first, 40);
    }

    // Stopping stores the rest; seek bar, outline and (after closing) the card match the table.
    ASSERT_TRUE(ClickOn(win_->Sidebar()->Outline()->Find(Bytes(kText))));
    ASSERT_TRUE(WaitFor([&] { return win_->MediaDecoder()->pendingStarts() == 0 && !win_->Current()->entry.isMedia(); }));
    const coverage::Spans stored = coverage::Read(Bytes(kLesson));
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored.at(1).first, 8);
    const MediaShare share = ShareOf(Row()->entry, stored);
    EXPECT_EQ(Row()->Share().covered, share.covered);
    EXPECT_EQ(Row()->Share().total, 12);
    EXPECT_TRUE(Seek()->Watched().isEmpty());   // nothing of a stopped lesson stays on the bar

    win_->CloseCourse();
    ASSERT_TRUE(WaitFor([&] { return !win_->Sidebar()->Courses()->Cards().isEmpty(); }));
    WCourse* card = win_->Sidebar()->Courses()->Cards().at(0);
    ASSERT_EQ(card->cid, Bytes(kCourseA));
    // The card weighs the lessons by their 60 s and 120 s (the text does not count).
    EXPECT_EQ(card->Percent(), 60 * share.covered / 12 * 100 / 180);
    EXPECT_TRUE(card->progressLabel->text().endsWith(QStringLiteral("Continue: 2. Reading")));

    // The same after a restart: the table is all the numbers come from.
    Restart();
    Open(kCourseA);
    EXPECT_EQ(Row()->Share().covered, share.covered);
}

TEST_F(ProgressWin, EachCourseKeepsItsSpeedAcrossARestart)
{
    ON_PRIVATE_DISPLAY("EachCourseKeepsItsSpeedAcrossARestart");
    WSlider* rate = win_->Screen()->Foot()->Rate()->Slider();
    Open(kCourseA);
    EXPECT_EQ(RateValue(), 5);   // never opened: the stored default
    rate->setValue(15);          // 2.0×, chosen in course A
    win_->CloseCourse();
    Open(kCourseB);
    EXPECT_EQ(RateValue(), 15);  // never opened: the default, which is the speed chosen last
    rate->setValue(10);          // 1.5× in course B
    win_->CloseCourse();

    Restart();
    EXPECT_EQ(gSettings->prate, 10);
    Open(kCourseA);
    EXPECT_EQ(RateValue(), 15);
    EXPECT_EQ(win_->Screen()->Foot()->Rate()->Label()->text(), QStringLiteral("2.0x"));
    win_->CloseCourse();
    Open(kCourseB);
    EXPECT_EQ(RateValue(), 10);
    win_->CloseCourse();
    // Opening course A again did not make its speed the default.
    Open(kCourseC);
    EXPECT_EQ(RateValue(), 10);
}

TEST_F(ProgressWin, SavedPositionNotYetDownloadedIsKeptAndOffered)
{
    ON_PRIVATE_DISPLAY("SavedPositionNotYetDownloadedIsKeptAndOffered");
    gSettings->pcache = 1;
    WriteMeta(Bytes(kLong), 60);
    server_.SetLimit(Path(kCourseA, kLong), longSize_ * 3 / 10);   // about the first 36 s
    Open(kCourseA);
    WResume* prompt = win_->ResumePrompt();

    ASSERT_TRUE(ClickOn(Row(kLong)));
    ASSERT_TRUE(WaitFor([&] { return prompt->isVisible(); }, 20000));
    EXPECT_TRUE(prompt->Button()->text().contains(QStringLiteral("1:00")));
    ASSERT_TRUE(WaitSecond(6));
    // Leaving the lesson while the offer stands keeps the saved second.
    ASSERT_TRUE(ClickOn(win_->Sidebar()->Outline()->Find(Bytes(kText))));
    ASSERT_TRUE(WaitFor([&] { return win_->MediaDecoder()->pendingStarts() == 0; }));
    EXPECT_FALSE(prompt->isVisible());
    EXPECT_EQ(SavedPosition(kLong), 60);

    // Back again: asked to continue before 60 is there, it jumps once the bytes come.
    ASSERT_TRUE(ClickOn(Row(kLong)));
    ASSERT_TRUE(WaitFor([&] { return prompt->isVisible(); }, 20000));
    ASSERT_TRUE(WaitSecond(2));
    ASSERT_TRUE(ClickOn(prompt->Button()));
    EXPECT_LT(win_->Watched().position(), 60);
    EXPECT_TRUE(prompt->isVisible());
    server_.SetLimit(Path(kCourseA, kLong), -1);
    ASSERT_TRUE(WaitFor([&] { return win_->Watched().position() >= 60; }, 30000));
    EXPECT_FALSE(prompt->isVisible());
    ASSERT_TRUE(WaitSecond(62));
    ASSERT_TRUE(ClickOn(win_->Sidebar()->Outline()->Find(Bytes(kText))));
    ASSERT_TRUE(WaitFor([&] { return win_->MediaDecoder()->pendingStarts() == 0; }));
    EXPECT_GE(SavedPosition(kLong), 62);
}
