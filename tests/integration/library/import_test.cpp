// Course package import against a real database file: round trip into the rows the player
// reads, refresh rules, and damaged packages that must change nothing.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "library/content.h"
#include "library/course_import.h"
#include "support/temp_store.h"
#include "support/test_files.h"

namespace {

const QString kLid = QStringLiteral("5f3c0a1b2c3d4e5f60718293");
const QString kCid = QStringLiteral("0a0b0c0d0e0f101112131415");
const QString kMedia = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaa");
const QString kToken = QStringLiteral("0123456789abcdef0123456789abcdef");

class ImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(store.ok());
        MakePackage(3);
    }

    void MakePackage(int sync)
    {
        WriteTestFile(pkg.filePath("package.json"), QStringLiteral(R"({"lid": "%1", "cid": "%2", "sync": %3})").arg(kLid.toUpper(), kCid).arg(sync).toUtf8());
        WriteTestFile(pkg.filePath("token"), kToken.toUpper().toUtf8() + "\n");
        WriteTestFile(pkg.filePath("info.json"), R"({"name": "Imported Course", "desc": "d", "img": "cover.png"})");
        WriteTestFile(pkg.filePath("content.json"), QStringLiteral(R"([
            {"type": "vid", "_id": "%1", "name": "Lesson", "stat": 1, "size": [4, 0], "cdn": [1, 0], "time": 60000},
            {"type": "txt", "name": "Notes", "stat": 1, "text": "<img src='/img/p.png'>"}
        ])").arg(kMedia).toUtf8());
        WriteTestFile(pkg.filePath("group.json"), R"({"title": "Group"})");
        WriteTestFile(pkg.filePath("user.json"), R"({"exams": []})");
        WriteTestFile(pkg.filePath("media/" + kMedia + ".vexa"), "VEXA");
        WriteTestFile(pkg.filePath("media/notes.txt"), "ignored");
        WriteTestFile(pkg.filePath("media/data/p.png"), "png");
        WriteTestFile(pkg.filePath("media/data/cover.png"), "png");
    }

    ImportResult Import(const QString& path = QString(), bool force = false)
    {
        ImportOptions o;
        o.packageDir = pkg.path();
        o.targetPath = path;
        o.force = force;
        return ImportCourse(o);
    }

    int Count(const char* table)
    {
        QSqlQuery q(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
        return q.next() ? q.value(0).toInt() : -1;
    }

    QSqlQuery CourseRow()
    {
        QSqlQuery q;
        q.prepare("SELECT courses.data, courses.info, courses.path, courses.sync, groups.user, groups.token, groups.info "
                  "FROM courses INNER JOIN groups ON courses.lid = groups.lid WHERE courses.lid = ? AND courses.cid = ?");
        q.addBindValue(IdFromText(kLid));
        q.addBindValue(IdFromText(kCid));
        EXPECT_TRUE(q.exec());
        EXPECT_TRUE(q.next());
        return q;
    }

    TempStore store;
    QTemporaryDir pkg;
    QTemporaryDir target;
};

}  // namespace

TEST_F(ImportTest, RoundTripGivesTheRowsAndFilesThePlayerReads)
{
    const ImportResult r = Import();
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    const QString expectedPath = QDir(store.folder()).filePath("courses/" + kLid + "/" + kCid);
    EXPECT_EQ(r.coursePath, expectedPath);
    QSqlQuery row = CourseRow();
    EXPECT_EQ(row.value(2).toString(), expectedPath);
    EXPECT_EQ(row.value(3).toInt(), 3);
    EXPECT_EQ(row.value(5).toString(), kToken);
    EXPECT_EQ(ParseObject(row.value(6).toByteArray()).value("title").toString(), QStringLiteral("Group"));

    // The stored documents build the same outline the package describes.
    const CourseOutline o = BuildOutline(row.value(2).toString(), ParseObject(row.value(1).toByteArray()),
                                         ParseArray(row.value(0).toByteArray()), ParseObject(row.value(4).toByteArray()));
    EXPECT_EQ(o.info.name, QStringLiteral("Imported Course"));
    ASSERT_EQ(o.entries.size(), 2);
    EXPECT_EQ(o.entries[0].id, IdFromText(kMedia));
    EXPECT_EQ(o.entries[0].duration, 60);
    EXPECT_EQ(o.entries[1].text, "<img src='" + expectedPath + "/data/p.png'>");

    EXPECT_TRUE(QFile::exists(MediaFilePath(expectedPath, IdFromText(kMedia), false)));
    EXPECT_TRUE(QFile::exists(expectedPath + "/data/p.png"));
    EXPECT_TRUE(QFile::exists(expectedPath + "/data/cover.png"));
    EXPECT_FALSE(QFile::exists(expectedPath + "/notes.txt"));
    EXPECT_EQ(r.copiedFiles, 3);
}

TEST_F(ImportTest, RefreshKeepsThePlayersOwnDataAndRefusesOlderVersions)
{
    ASSERT_TRUE(Import(target.path()).ok);
    // What the player wrote meanwhile: a passed exam, an opening time.
    QSqlQuery user;
    user.prepare("UPDATE groups SET user = '{\"exams\":[\"x\"]}' WHERE lid = ?");
    user.addBindValue(IdFromText(kLid));
    ASSERT_TRUE(user.exec());
    ASSERT_TRUE(QSqlQuery().exec("UPDATE courses SET last = 1234"));

    MakePackage(4);
    WriteTestFile(pkg.filePath("info.json"), R"({"name": "Renamed"})");
    const ImportResult refreshed = Import();   // no --path: the stored folder is kept
    ASSERT_TRUE(refreshed.ok) << refreshed.message.toStdString();
    EXPECT_EQ(refreshed.coursePath, QDir::cleanPath(target.path()));
    QSqlQuery row = CourseRow();
    EXPECT_EQ(ReadCourseInfo(ParseObject(row.value(1).toByteArray())).name, QStringLiteral("Renamed"));
    EXPECT_EQ(ReadPassedExams(ParseObject(row.value(4).toByteArray())), QStringList({"x"}));
    EXPECT_EQ(row.value(3).toInt(), 4);
    QSqlQuery last("SELECT last FROM courses");
    ASSERT_TRUE(last.next());
    EXPECT_EQ(last.value(0).toLongLong(), 1234);
    EXPECT_EQ(Count("courses"), 1);
    EXPECT_EQ(Count("groups"), 1);

    MakePackage(2);
    const ImportResult older = Import();
    EXPECT_FALSE(older.ok);
    EXPECT_TRUE(older.message.contains("newer"));
    EXPECT_EQ(CourseRow().value(3).toInt(), 4);
    EXPECT_TRUE(Import(QString(), true).ok);
    EXPECT_EQ(CourseRow().value(3).toInt(), 2);
}

TEST_F(ImportTest, DamagedPackagesChangeNothing)
{
    struct Case {
        const char* what;
        std::function<void(const QTemporaryDir&)> damage;
    } cases[] = {
        {"content is not JSON", [](const QTemporaryDir& d) { WriteTestFile(d.filePath("content.json"), "[{\"type\":"); }},
        {"content is an object", [](const QTemporaryDir& d) { WriteTestFile(d.filePath("content.json"), "{}"); }},
        {"info is an array", [](const QTemporaryDir& d) { WriteTestFile(d.filePath("info.json"), "[]"); }},
        {"info missing", [](const QTemporaryDir& d) { QFile::remove(d.filePath("info.json")); }},
        {"user damaged", [](const QTemporaryDir& d) { WriteTestFile(d.filePath("user.json"), "{"); }},
        {"short lid", [](const QTemporaryDir& d) { WriteTestFile(d.filePath("package.json"), R"({"lid": "abc", "cid": "0a0b0c0d0e0f101112131415"})"); }},
        {"path in cid", [](const QTemporaryDir& d) { WriteTestFile(d.filePath("package.json"), R"({"lid": "5f3c0a1b2c3d4e5f60718293", "cid": "../../../../../../etc/x"})"); }},
        {"fractional sync", [](const QTemporaryDir& d) { WriteTestFile(d.filePath("package.json"), R"({"lid": "5f3c0a1b2c3d4e5f60718293", "cid": "0a0b0c0d0e0f101112131415", "sync": 1.5})"); }},
        {"token not hex", [](const QTemporaryDir& d) { WriteTestFile(d.filePath("token"), "../../not-a-token-at-all-00000000"); }},
        {"token missing", [](const QTemporaryDir& d) { QFile::remove(d.filePath("token")); }},
        {"package.json missing", [](const QTemporaryDir& d) { QFile::remove(d.filePath("package.json")); }},
    };
    for (const Case& c : cases) {
        MakePackage(3);
        c.damage(pkg);
        const ImportResult r = Import(target.filePath("course"));
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_TRUE(r.message.startsWith("damaged package")) << c.what << ": " << r.message.toStdString();
        EXPECT_EQ(Count("courses"), 0) << c.what;
        EXPECT_EQ(Count("groups"), 0) << c.what;
        EXPECT_FALSE(QDir(target.filePath("course")).exists()) << c.what;
    }
    ImportOptions missing;
    missing.packageDir = pkg.filePath("nowhere");
    EXPECT_FALSE(ImportCourse(missing).ok);
}

TEST_F(ImportTest, CopyingReportsProgressAndACancelLeavesNothingBehind)
{
    WriteTestFile(pkg.filePath("media/" + kMedia + "L.vexa"), QByteArray(3 * 1024 * 1024 + 17, 'v'));
    ImportOptions o;
    o.packageDir = pkg.path();
    o.targetPath = target.filePath("course");

    // Cancelled in the middle of the large file: no rows, and the new folder is gone again.
    ImportPlan cancelled = PlanImport(o);
    ASSERT_TRUE(cancelled.result.ok) << cancelled.result.message.toStdString();
    int calls = 0;
    CopyPackage(cancelled, [&calls](qint64, qint64) { return ++calls < 3; });
    EXPECT_FALSE(cancelled.result.ok);
    EXPECT_EQ(cancelled.result.failure, ImportFailure::Cancelled);
    EXPECT_FALSE(StoreImport(cancelled).ok);
    EXPECT_FALSE(QDir(target.filePath("course")).exists());
    EXPECT_EQ(Count("courses"), 0);

    ImportPlan plan = PlanImport(o);
    QList<qint64> done;
    qint64 total = -1;
    CopyPackage(plan, [&](qint64 d, qint64 t) {
        done << d;
        total = t;
        return true;
    });
    ASSERT_TRUE(plan.result.ok) << plan.result.message.toStdString();
    // Every byte of the four files, counted once, in steps that only grow.
    EXPECT_EQ(total, 4 + 3 * 1024 * 1024 + 17 + 3 + 3);
    ASSERT_GT(done.size(), 3);
    EXPECT_EQ(done.last(), total);
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
    EXPECT_EQ(QFileInfo(target.filePath("course/" + kMedia + "L.vexa")).size(), 3 * 1024 * 1024 + 17);
    EXPECT_FALSE(QFile::exists(target.filePath("course/" + kMedia + "L.vexa.part")));
    const ImportResult stored = StoreImport(plan);
    ASSERT_TRUE(stored.ok) << stored.message.toStdString();
    EXPECT_EQ(stored.lid, IdFromText(kLid));
    EXPECT_EQ(stored.cid, IdFromText(kCid));
    EXPECT_EQ(Count("courses"), 1);
}

TEST_F(ImportTest, LinksInTheMediaFolderAreNotFollowed)
{
    QTemporaryDir outside;
    WriteTestFile(outside.filePath("secret.png"), "secret");
    ASSERT_TRUE(QFile::link(outside.filePath("secret.png"), pkg.filePath("media/data/leak.png")));
    ASSERT_TRUE(QFile::link(outside.filePath("secret.png"), pkg.filePath("media/bbbbbbbbbbbbbbbbbbbbbbbb.vexa")));
    const ImportResult r = Import(target.filePath("c"));
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_FALSE(QFile::exists(target.filePath("c/data/leak.png")));
    EXPECT_FALSE(QFile::exists(target.filePath("c/bbbbbbbbbbbbbbbbbbbbbbbb.vexa")));
    EXPECT_TRUE(QFile::exists(target.filePath("c/data/p.png")));
}

TEST_F(ImportTest, CommandLineToolImportsAndRefuses)
{
    if (!QFile::exists(LUMBO_COURSE_TOOL))
        GTEST_SKIP() << "lumbo-course is not built (" LUMBO_COURSE_TOOL ")";
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", home.path());
    auto run = [&](const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(LUMBO_COURSE_TOOL, args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardError() + p.readAllStandardOutput()));
    };
    auto ok = run({"import", pkg.path()});
    EXPECT_EQ(ok.first, 0) << ok.second.toStdString();
    EXPECT_TRUE(QFile::exists(home.filePath("LumboPlayer/vx5.db")));
    EXPECT_TRUE(QFile::exists(home.filePath("LumboPlayer/courses/" + kLid + "/" + kCid + "/" + kMedia + ".vexa")));

    WriteTestFile(pkg.filePath("content.json"), "[");
    auto bad = run({"import", pkg.path()});
    EXPECT_EQ(bad.first, 1);
    EXPECT_TRUE(bad.second.contains("content.json")) << bad.second.toStdString();
    EXPECT_EQ(run({"import"}).first, 2);
}
