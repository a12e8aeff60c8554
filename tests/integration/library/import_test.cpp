// Course package import against a real database file and real media: round trip into the rows
// the player reads, the version and token rules, hostile and damaged packages that must change
// nothing, refresh as a transaction, and `lumbo-course import` killed at every step.
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <sys/stat.h>

#include "library/caption_search.h"
#include "library/content.h"
#include "library/course_import.h"
#include "media/captions.h"
#include "support/fifo_release.h"
#include "support/media_fixtures.h"
#include "support/small_volume.h"
#include "support/temp_store.h"
#include "support/test_files.h"

namespace {

// The ids are 24 hexadecimal digits and the token 32, in lower case. MakePackage writes lid and
// token in upper case, so paths and rows that match these constants show that the import brings
// both to lower case.
const QString kLid = QStringLiteral("5f3c0a1b2c3d4e5f60718293");
const QString kCid = QStringLiteral("0a0b0c0d0e0f101112131415");
const QString kMedia = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaa");
const QString kMedia2 = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbb");
const QString kToken = QStringLiteral("0123456789abcdef0123456789abcdef");

QByteArray ReadAll(const QString& path)
{
    // A file that does not open reads as empty, the same as an empty file, so a caller that needs
    // the difference has to compare with known bytes or check the name as well.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A real packed lesson, padded after its last packet to `size` bytes (which `lumbo-course info`
// accepts), so that tests can choose how long a copy takes and tell versions apart.
QByteArray Lesson(const char* fixture, qint64 size, char fill)
{
    QString error;
    const QString path = MediaFixture(QString::fromLatin1(fixture), &error);
    EXPECT_FALSE(path.isEmpty()) << error.toStdString();
    QByteArray bytes = ReadAll(path);
    // If the fixture were already longer than the wanted size, this check fails and the max()
    // below keeps the padding length from going negative.
    EXPECT_LE(bytes.size(), size);
    bytes.append(QByteArray(int(std::max<qint64>(0, size - bytes.size())), fill));
    return bytes;
}

// Everything under `folder` (names relative to it, with a content hash), and the folder's
// hidden siblings an import may leave: what "nothing changed on disk" compares.
std::string Snapshot(const QString& folder)
{
    // Folders are listed too, with the hash of no bytes, since ReadAll cannot open them; an empty
    // folder left behind therefore shows. For a folder named "course" the sibling pattern is
    // ".course.import-*". The list is sorted because the iterator promises no order.
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out << QDir(folder).relativeFilePath(path) + ' '
                + QString::fromLatin1(QCryptographicHash::hash(ReadAll(path), QCryptographicHash::Md5).toHex());
    }
    const QFileInfo f(folder);
    for (const QString& name : f.dir().entryList({"." + f.fileName() + ".import-*"}, QDir::AllEntries | QDir::Hidden))
        out << "sibling " + name;
    out.sort();
    return out.join('\n').toStdString();
}

std::string Rows()
{
    QStringList out;
    for (const char* sql : {"SELECT lid, cid, data, info, path, sync, last FROM courses", "SELECT lid, info, user, token FROM groups"}) {
        QSqlQuery q(QString::fromLatin1(sql));
        while (q.next()) {
            QStringList row;
            // Each value is written as text and as hex: the ids are blobs, and bytes that are not
            // valid UTF-8 would all turn into the same replacement character in the text.
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i).toString() + QString::fromLatin1(q.value(i).toByteArray().toHex());
            out << row.join('|');
        }
    }
    return out.join('\n').toStdString();
}

// Holds the package to import (pkg), a database and data folder (store) and a spare place to
// install to (target). The members are public because the damage functions of one test reach them
// through an ImportTest&, which protected members would not allow from a derived test class.
class ImportTest : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(store.ok());
        lesson = Lesson("tone_440_5s", 300000, 'a');
        packed = QFileInfo(MediaFixture("tone_440_5s")).size();
        MakePackage(3);
    }

    // Builds the whole package anew, so no damage from an earlier case is left. It also undoes a
    // content.json or lesson that a test wrote itself, so such changes have to follow this call.
    // An import copies three of its files: the lesson, p.png and cover.png.
    void MakePackage(int sync, const QString& token = kToken, const QString& cid = kCid)
    {
        QDir(pkg.path()).removeRecursively();
        QDir().mkpath(pkg.path());
        WriteTestFile(pkg.filePath("package.json"), QStringLiteral(R"({"lid": "%1", "cid": "%2", "sync": %3})").arg(kLid.toUpper(), cid).arg(sync).toUtf8());
        WriteTestFile(pkg.filePath("token"), token.toUpper().toUtf8() + "\n");
        WriteTestFile(pkg.filePath("info.json"), R"({"name": "Imported Course", "desc": "d", "img": "cover.png"})");
        SetLesson(lesson);
        WriteTestFile(pkg.filePath("group.json"), R"({"title": "Group"})");
        WriteTestFile(pkg.filePath("user.json"), R"({"exams": []})");
        WriteTestFile(pkg.filePath("media/notes.txt"), "ignored");
        WriteTestFile(pkg.filePath("media/data/p.png"), "png");
        WriteTestFile(pkg.filePath("media/data/cover.png"), "png");
    }

    // The package's one lesson and the content entry that gives its size.
    void SetLesson(const QByteArray& bytes, qint64 entrySize = -1)
    {
        // A negative entrySize writes the lesson's true length; another value can make the entry
        // and the file disagree. The image path "/img/p.png" in the notes is one that the outline
        // later points at the course's data folder.
        WriteTestFile(pkg.filePath("content.json"), QStringLiteral(R"([
            {"type": "vid", "_id": "%1", "name": "Lesson", "stat": 1, "size": [%2, 0], "cdn": [1, 0], "time": 60000},
            {"type": "txt", "name": "Notes", "stat": 1, "text": "<img src='/img/p.png'>"}
        ])").arg(kMedia).arg(entrySize >= 0 ? entrySize : bytes.size()).toUtf8());
        WriteTestFile(pkg.filePath("media/" + kMedia + ".vexa"), bytes);
    }

    // With an empty path the import picks the folder: the stored one for a course already in the
    // library, otherwise one named by lid and cid under "courses" in the store's folder.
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
        // A failed query gives -1, so an error cannot pass for an empty table.
        QSqlQuery q(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
        return q.next() ? q.value(0).toInt() : -1;
    }

    // Tests read the result by position: 0 content, 1 course info, 2 path, 3 version, 4 the
    // group's user data, 5 its token, 6 its info. The inner join needs a row in both tables, so a
    // course without its group fails here too.
    QSqlQuery CourseRow(const QString& cid = kCid)
    {
        QSqlQuery q;
        q.prepare("SELECT courses.data, courses.info, courses.path, courses.sync, groups.user, groups.token, groups.info "
                  "FROM courses INNER JOIN groups ON courses.lid = groups.lid WHERE courses.lid = ? AND courses.cid = ?");
        q.addBindValue(IdFromText(kLid));
        q.addBindValue(IdFromText(cid));
        EXPECT_TRUE(q.exec());
        EXPECT_TRUE(q.next());
        return q;
    }

    TempStore store;
    QTemporaryDir pkg;
    QTemporaryDir target;
    QByteArray lesson;
    qint64 packed = 0;   // the lesson's bytes before the padding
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
    // The package gives the time as 60000 milliseconds, the outline in seconds.
    EXPECT_EQ(o.entries[0].duration, 60);
    EXPECT_EQ(o.entries[1].text, "<img src='" + expectedPath + "/data/p.png'>");

    EXPECT_EQ(ReadAll(MediaFilePath(expectedPath, IdFromText(kMedia), false)), lesson);
    EXPECT_TRUE(QFile::exists(expectedPath + "/data/p.png"));
    EXPECT_TRUE(QFile::exists(expectedPath + "/data/cover.png"));
    EXPECT_FALSE(QFile::exists(expectedPath + "/notes.txt"));
    EXPECT_EQ(r.copiedFiles, 3);
    // Nothing of the staging is left beside the course.
    EXPECT_EQ(QDir(expectedPath + "/..").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList({kCid}));
    EXPECT_FALSE(QFile::exists(expectedPath + "/.lumbo-import.json"));
}

TEST_F(ImportTest, CaptionFilesTravelWithTheLessonAndABadOneRefusesThePackage)
{
    const QString en = kMedia + ".en.vtt", fa = kMedia + ".fa.vtt";
    WriteTestFile(pkg.filePath("media/" + en), "WEBVTT\n\n00:00.000 --> 00:02.000\nHello\n");
    WriteTestFile(pkg.filePath("media/" + fa), "WEBVTT\n\n00:00.000 --> 00:02.000\n\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85\n");
    // The underscore keeps this from being a caption name, and such a file is passed over; a
    // proper caption name with bad bytes stops the whole import, as the cases below show.
    WriteTestFile(pkg.filePath("media/" + kMedia + ".e_n.vtt"), "not a caption name: left out");
    ImportResult r = Import(target.path());
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(ReadAll(target.filePath(en)), ReadAll(pkg.filePath("media/" + en)));
    EXPECT_EQ(ReadAll(target.filePath(fa)), ReadAll(pkg.filePath("media/" + fa)));
    EXPECT_FALSE(QFile::exists(target.filePath(kMedia + ".e_n.vtt")));
    // The three files of MakePackage and the two captions.
    EXPECT_EQ(r.copiedFiles, 5);
    // The caption search's index of each file is stored by the import, for the final path.
    for (const QString& name : {en, fa})
        EXPECT_TRUE(QFile::exists(CaptionIndexPath(target.filePath(name)))) << name.toStdString();

    // Each kind of bad caption file stops a newer version; the stored course stays as it was.
    const std::string before = Snapshot(target.path()) + Rows();
    const struct {
        const char* what;
        QByteArray bytes;
        const char* says;
    } bad[] = {
        {"malformed time", "WEBVTT\n\n00:00.00 --> 00:02.000\nx\n", "line 3: malformed timestamp"},
        {"out of order", "WEBVTT\n\n00:05.000 --> 00:06.000\na\n\n00:01.000 --> 00:02.000\nb\n", "out of order"},
        {"script", "WEBVTT\n\n00:00.000 --> 00:02.000\n<script>x()</script>\n", "not WebVTT's own"},
        {"invalid UTF-8", "WEBVTT\n\n00:00.000 --> 00:02.000\n\xff\n", "not valid UTF-8"},
        {"too large", "WEBVTT\n\n" + QByteArray(int(kMaxCaptionFileBytes), 'x'), "is larger than"},
        {"long cue", "WEBVTT\n\n00:00.000 --> 00:02.000\n" + QByteArray(kMaxCueChars + 1, 'x'), "is cut to"},
    };
    // Version 4 is newer than the stored 3, so the refusals below come from the caption file and
    // not from the version rules. The package is built once, because each case overwrites the same
    // file.
    MakePackage(4);
    for (const auto& c : bad) {
        SCOPED_TRACE(c.what);
        WriteTestFile(pkg.filePath("media/" + fa), c.bytes);
        r = Import(target.path());
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.failure, ImportFailure::Damaged);
        EXPECT_TRUE(r.message.contains("media/" + fa + ": ")) << r.message.toStdString();
        EXPECT_TRUE(r.message.contains(QString::fromUtf8(c.says))) << r.message.toStdString();
        EXPECT_EQ(Snapshot(target.path()) + Rows(), before);
    }
}

TEST_F(ImportTest, VersionRulesRefreshRefuseAndSayWhenThereIsNothingToDo)
{
    ASSERT_TRUE(Import(target.path()).ok);
    // What the player wrote meanwhile: a passed exam, an opening time.
    QSqlQuery user;
    // The package's own user.json has an empty exam list; the refresh below has to keep this one
    // instead.
    user.prepare("UPDATE groups SET user = '{\"exams\":[\"x\"]}' WHERE lid = ?");
    user.addBindValue(IdFromText(kLid));
    ASSERT_TRUE(user.exec());
    ASSERT_TRUE(QSqlQuery().exec("UPDATE courses SET last = 1234"));

    // The same version again copies nothing and says so.
    const std::string rows = Rows(), disk = Snapshot(target.path());
    // Not ok, though nothing went wrong: SameVersion is a result of its own, and the command line
    // tool ends with 0 for it.
    const ImportResult same = Import();
    EXPECT_FALSE(same.ok);
    EXPECT_EQ(same.failure, ImportFailure::SameVersion);
    EXPECT_EQ(same.copiedFiles, 0);
    EXPECT_TRUE(same.message.contains("version 3 is already in the library; nothing copied")) << same.message.toStdString();
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(Snapshot(target.path()), disk);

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

    // Version 2 is below the stored 4: it is refused without force, and with force the stored
    // version number goes back to 2.
    MakePackage(2);
    const ImportResult older = Import();
    EXPECT_FALSE(older.ok);
    EXPECT_TRUE(older.message.contains("newer"));
    EXPECT_EQ(CourseRow().value(3).toInt(), 4);
    EXPECT_TRUE(Import(QString(), true).ok);
    EXPECT_EQ(CourseRow().value(3).toInt(), 2);
    // --force copies even this very version again.
    const ImportResult again = Import(QString(), true);
    EXPECT_TRUE(again.ok) << again.message.toStdString();
    EXPECT_EQ(again.copiedFiles, 3);
}

// A package may not hand a group another download token, which would break the downloads of
// every course of the group, unless it is a newer version of a course the library holds.
TEST_F(ImportTest, AnotherGroupTokenTakesANewerVersionOfAStoredCourse)
{
    // The token is stored once per group, so a change reaches each course of it. Version 3 of kCid
    // is in the library now, and both refused cases bring a different token without a newer
    // version of a stored course.
    ASSERT_TRUE(Import().ok);
    const QString other = QStringLiteral("fedcba9876543210fedcba9876543210");
    const QString otherCourse = QStringLiteral("0c0c0c0c0c0c0c0c0c0c0c0c");
    struct Case {
        const char* what;
        int sync;
        QString cid;
    } refused[] = {
        {"another course of the group", 1, otherCourse},
        {"the same version of the course", 3, kCid},
    };
    for (const Case& c : refused) {
        const std::string rows = Rows();
        MakePackage(c.sync, other, c.cid);
        const ImportResult r = Import();
        EXPECT_FALSE(r.ok) << c.what;
        // The token rule comes ahead of the version rule: the second case has the stored version,
        // yet the failure is TokenChanged and not SameVersion.
        EXPECT_EQ(r.failure, ImportFailure::TokenChanged) << c.what;
        EXPECT_TRUE(r.message.contains("download token for group " + kLid + " differs")) << r.message.toStdString();
        EXPECT_EQ(Rows(), rows) << c.what;
    }
    EXPECT_FALSE(QDir(QDir(store.folder()).filePath("courses/" + kLid + "/" + otherCourse)).exists());
    // The same token for another course of the group is fine; a newer version brings a new one.
    MakePackage(1, kToken, otherCourse);
    EXPECT_TRUE(Import().ok);
    MakePackage(4, other);
    const ImportResult newer = Import();
    ASSERT_TRUE(newer.ok) << newer.message.toStdString();
    EXPECT_EQ(CourseRow().value(5).toString(), other);
    // --force takes whatever token the package has.
    MakePackage(1, kToken, otherCourse);
    // The group now has the other token, so even the original one counts as changed, although this
    // course is already stored at this version.
    EXPECT_EQ(Import().failure, ImportFailure::TokenChanged);
    EXPECT_TRUE(Import(QString(), true).ok);
    EXPECT_EQ(CourseRow(otherCourse).value(5).toString(), kToken);
}

// Each hostile or damaged package ends with a message that names the cause, and neither the
// installed course's folder nor the database changes.
TEST_F(ImportTest, HostileAndDamagedPackagesChangeNothing)
{
    ASSERT_TRUE(Import(target.path()).ok);
    QTemporaryDir outside;
    // A valid empty array, so what is left to refuse in that case is the link itself.
    WriteTestFile(outside.filePath("content.json"), "[]");
    // Half of the packed bytes, not of the padded file: a cut inside the padding would leave a
    // lesson that is still whole.
    const QByteArray truncated = lesson.left(int(packed / 2));
    // Each damage is done to a fresh version 4 package, so one cause is present at a time. The
    // expected text may hold several pieces parted by '|', and each must occur in the message,
    // whatever stands between them.
    struct Case {
        const char* what;
        std::function<void(ImportTest&)> damage;
        const char* says;
    } cases[] = {
        {"package.json is a FIFO", [](ImportTest& t) {
             QFile::remove(t.pkg.filePath("package.json"));
             // A plain open of a FIFO for reading blocks until something opens it for writing, so
             // the import has to learn the file's kind before such an open.
             ASSERT_EQ(::mkfifo(QFile::encodeName(t.pkg.filePath("package.json")).constData(), 0600), 0);
         }, "package.json is not a regular file"},
        {"token links to /dev/zero", [](ImportTest& t) {
             QFile::remove(t.pkg.filePath("token"));
             // /dev/zero has no end, so reading the whole file through the link would not finish.
             ASSERT_TRUE(QFile::link("/dev/zero", t.pkg.filePath("token")));
         }, "token is a link"},
        {"info.json links to /dev/zero", [](ImportTest& t) {
             QFile::remove(t.pkg.filePath("info.json"));
             ASSERT_TRUE(QFile::link("/dev/zero", t.pkg.filePath("info.json")));
         }, "info.json is a link"},
        {"content.json links outside the package", [&outside](ImportTest& t) {
             QFile::remove(t.pkg.filePath("content.json"));
             ASSERT_TRUE(QFile::link(outside.filePath("content.json"), t.pkg.filePath("content.json")));
         }, "content.json is a link"},
        {"the lesson is cut short", [&truncated](ImportTest& t) { t.SetLesson(truncated); },
         "media/aaaaaaaaaaaaaaaaaaaaaaaa.vexa: cut short"},
        {"the lesson's size differs from its entry", [](ImportTest& t) { t.SetLesson(t.lesson, t.lesson.size() + 1); },
         "media/aaaaaaaaaaaaaaaaaaaaaaaa.vexa has 300000 bytes, but its entry in content.json gives 300001"},
        {"the lesson is no container", [](ImportTest& t) { t.SetLesson(QByteArray(5000, 'x')); },
         "media/aaaaaaaaaaaaaaaaaaaaaaaa.vexa: not a course media container"},
        {"content.json does not parse", [](ImportTest& t) { WriteTestFile(t.pkg.filePath("content.json"), "[\n  {\"type\": }\n]"); },
         "content.json does not parse as JSON: |at line 2, column 13"},
        {"content.json is too large", [](ImportTest& t) {
             // Valid JSON made of blanks, two bytes over the limit because of the brackets, so the
             // size is what refuses it.
             WriteTestFile(t.pkg.filePath("content.json"), "[" + QByteArray(kMaxPackageDocument, ' ') + "]");
         }, "content.json is larger than 16777216 bytes"},
        {"content is an object", [](ImportTest& t) { WriteTestFile(t.pkg.filePath("content.json"), "{}"); }, "content.json is not a JSON array"},
        {"info missing", [](ImportTest& t) { QFile::remove(t.pkg.filePath("info.json")); }, "info.json is missing"},
        {"user damaged", [](ImportTest& t) { WriteTestFile(t.pkg.filePath("user.json"), "{"); }, "user.json does not parse"},
        {"short lid", [](ImportTest& t) { WriteTestFile(t.pkg.filePath("package.json"), R"({"lid": "abc", "cid": "0a0b0c0d0e0f101112131415"})"); },
         "\"lid\" and \"cid\" must be 24 hexadecimal digits"},
        {"path in cid", [](ImportTest& t) { WriteTestFile(t.pkg.filePath("package.json"), R"({"lid": "5f3c0a1b2c3d4e5f60718293", "cid": "../../../../../../etc/x"})"); },
         "\"lid\" and \"cid\" must be 24 hexadecimal digits"},
        {"fractional sync", [](ImportTest& t) { WriteTestFile(t.pkg.filePath("package.json"), R"({"lid": "5f3c0a1b2c3d4e5f60718293", "cid": "0a0b0c0d0e0f101112131415", "sync": 1.5})"); },
         "\"sync\" must be a whole number"},
        {"token not hex", [](ImportTest& t) { WriteTestFile(t.pkg.filePath("token"), "../../not-a-token-at-all-00000000"); }, "token must be 32 hexadecimal digits"},
        {"token missing", [](ImportTest& t) { QFile::remove(t.pkg.filePath("token")); }, "token is missing"},
    };
    const std::string rows = Rows(), disk = Snapshot(target.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakePackage(4);
        c.damage(*this);
        ImportResult r;
        {
            // Watches the FIFO for the length of this one import, in a block so that it ends
            // before the checks on the result. If it had to release the FIFO, the import was stuck
            // in an open.
            FifoRelease release(pkg.filePath("package.json"));
            // No target is given: version 4 would go to the stored folder, which is the one the
            // snapshot covers.
            r = Import();
            EXPECT_FALSE(release.released()) << "the import blocked on a FIFO";
        }
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.failure, ImportFailure::Damaged);
        EXPECT_TRUE(r.message.startsWith("damaged package, nothing changed: ")) << r.message.toStdString();
        for (const QString& part : QString::fromUtf8(c.says).split('|'))
            EXPECT_TRUE(r.message.contains(part)) << r.message.toStdString();
        EXPECT_EQ(Rows(), rows);
        EXPECT_EQ(Snapshot(target.path()), disk);
    }
    ImportOptions missing;
    missing.packageDir = pkg.filePath("nowhere");
    EXPECT_FALSE(ImportCourse(missing).ok);
}

TEST_F(ImportTest, LinksAndOtherEntriesInTheMediaFolderAreLeftOutAndListed)
{
    QTemporaryDir outside;
    WriteTestFile(outside.filePath("secret.png"), "secret");
    ASSERT_TRUE(QFile::link(outside.filePath("secret.png"), pkg.filePath("media/data/leak.png")));
    // kMedia2 has no entry in content.json, so leaving out its files takes nothing from the
    // content. A link or FIFO in the media folder is skipped, while one in place of a package
    // document stops the import.
    ASSERT_TRUE(QFile::link("/dev/zero", pkg.filePath("media/" + kMedia2 + ".vexa")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pkg.filePath("media/" + kMedia2 + "L.vexa")).constData(), 0600), 0);
    const ImportResult r = Import(target.filePath("c"));
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_FALSE(QFile::exists(target.filePath("c/data/leak.png")));
    EXPECT_FALSE(QFile::exists(target.filePath("c/" + kMedia2 + ".vexa")));
    EXPECT_FALSE(QFile::exists(target.filePath("c/" + kMedia2 + "L.vexa")));
    EXPECT_TRUE(QFile::exists(target.filePath("c/data/p.png")));
    EXPECT_EQ(r.skipped, QStringList({"media/" + kMedia2 + ".vexa (a link)", "media/" + kMedia2 + "L.vexa (not a regular file)",
                                      "media/data/leak.png (a link)"}));
    EXPECT_TRUE(r.message.contains("left out (only regular files are taken): media/" + kMedia2 + ".vexa (a link)"))
        << r.message.toStdString();
}

TEST_F(ImportTest, CopyingReportsProgressAndACancelLeavesTheCourseAsItWas)
{
    // Large enough that the copy reports at least three times before it is done, which the
    // cancelling below relies on; the extra 17 bytes keep the length off a round number.
    const QByteArray big = Lesson("tone_440_5s", 3 * 1024 * 1024 + 17, 'b');
    WriteTestFile(pkg.filePath("media/" + kMedia + "L.vexa"), big);
    WriteTestFile(pkg.filePath("content.json"), QStringLiteral(R"([
        {"type": "vid", "_id": "%1", "name": "Lesson", "stat": 1, "size": [%2, %3], "cdn": [1, 0], "time": 60000}])")
                                                    .arg(kMedia).arg(lesson.size()).arg(big.size()).toUtf8());
    ImportOptions o;
    o.packageDir = pkg.path();
    o.targetPath = target.filePath("course");

    // Cancelled in the middle of the large file: no rows, and no folder.
    ImportPlan cancelled = PlanImport(o);
    // The import runs here in its separate steps: PlanImport, then CopyPackage for the files, then
    // StoreImport for the rows. The first two leave their outcome in the plan's result, and
    // StoreImport refuses a plan whose copy was cancelled.
    ASSERT_TRUE(cancelled.result.ok) << cancelled.result.message.toStdString();
    int calls = 0;
    // Returning false cancels. The counter lets two reports pass and stops the copy at the third.
    CopyPackage(cancelled, [&calls](qint64, qint64) { return ++calls < 3; });
    EXPECT_FALSE(cancelled.result.ok);
    EXPECT_EQ(cancelled.result.failure, ImportFailure::Cancelled);
    EXPECT_FALSE(StoreImport(cancelled).ok);
    EXPECT_EQ(QDir(target.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(Count("courses"), 0);

    // A new plan, because the cancelled one carries its failure with it.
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
    EXPECT_EQ(total, lesson.size() + big.size() + 3 + 3);
    ASSERT_GT(done.size(), 3);
    // The total is 300000 for the lesson, 3145745 for the large file and 3 for each of the two
    // pictures, 3445751 bytes; notes.txt and the documents are not in the sum.
    EXPECT_EQ(done.last(), total);
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
    const ImportResult stored = StoreImport(plan);
    ASSERT_TRUE(stored.ok) << stored.message.toStdString();
    EXPECT_EQ(ReadAll(target.filePath("course/" + kMedia + "L.vexa")), big);
    EXPECT_EQ(stored.lid, IdFromText(kLid));
    EXPECT_EQ(stored.cid, IdFromText(kCid));
    EXPECT_EQ(Count("courses"), 1);

    // A refresh cancelled half-way leaves the old files under the old rows.
    const std::string rows = Rows(), disk = Snapshot(target.filePath("course"));
    // Builds version 4 without the large second file, and the next line gives it a longer lesson,
    // so files of a half-done refresh would differ from the installed ones.
    MakePackage(4);
    SetLesson(Lesson("tone_440_5s", 4 * 1024 * 1024, 'c'));
    ImportPlan refresh = PlanImport(o);
    ASSERT_TRUE(refresh.result.ok) << refresh.result.message.toStdString();
    calls = 0;
    CopyPackage(refresh, [&calls](qint64, qint64) { return ++calls < 3; });
    EXPECT_EQ(refresh.result.failure, ImportFailure::Cancelled);
    EXPECT_FALSE(StoreImport(refresh).ok);
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(Snapshot(target.filePath("course")), disk);
}

// The free space is checked before anything is written: a refresh whose staged copy cannot fit
// beside the installed course is refused, saying how much is needed, and changes nothing.
TEST_F(ImportTest, TooLittleFreeSpaceIsRefusedBeforeAnythingIsWritten)
{
    SmallVolume volume;
    if (!volume.mounted)
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    const QString c = volume.path + "/course";
    SetLesson(Lesson("tone_440_5s", 800000, 'a'));
    ASSERT_TRUE(Import(c).ok);
    const std::string rows = Rows(), disk = Snapshot(c);
    MakePackage(4);
    SetLesson(Lesson("tone_440_5s", 1400000, 'b'));
    // The refresh goes to the stored folder on the small volume. Its copy stands beside the old
    // course until the swap, so the volume has to hold both for a while.
    const ImportResult r = Import();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failure, ImportFailure::NoSpace);
    EXPECT_TRUE(r.message.startsWith("not enough free space for the course files")) << r.message.toStdString();
    EXPECT_GT(r.neededBytes, r.freeBytes);
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(Snapshot(c), disk);

    // A course folder that is a volume of its own cannot be swapped by rename: refused.
    MakePackage(1, kToken, QStringLiteral("0c0c0c0c0c0c0c0c0c0c0c0c"));
    const ImportResult root = Import(volume.path);
    EXPECT_EQ(root.failure, ImportFailure::Copy);
    EXPECT_TRUE(root.message.contains("is a volume of its own")) << root.message.toStdString();
    EXPECT_EQ(Rows(), rows);
}

// What the player made in the course folder survives a refresh when it still fits the new
// content; a lesson whose size changed is not kept under the new entry; things the player never
// made (a folder of the user's) stay.
TEST_F(ImportTest, RefreshKeepsWhatStillFitsAndDropsStaleLessons)
{
    const QString c = target.filePath("course");
    // Two lessons in the content, only the first in the package: the second streams.
    auto content = [&](qint64 second) {
        // Rewrites only content.json, so it has to be called after MakePackage, which puts its own
        // there. The second lesson has an entry but no file, and its size decides below whether
        // the bytes on disk are kept.
        WriteTestFile(pkg.filePath("content.json"), QStringLiteral(R"([
            {"type": "vid", "_id": "%1", "name": "One", "stat": 1, "size": [%2, 0], "cdn": [1, 0]},
            {"type": "vid", "_id": "%3", "name": "Two", "stat": 1, "size": [%4, 0], "cdn": [1, 0]}])")
                                                        .arg(kMedia).arg(lesson.size()).arg(kMedia2).arg(second).toUtf8());
    };
    content(5000);
    ASSERT_TRUE(Import(c).ok);
    // These are 2000 of the 5000 bytes in the entry. Version 4 still says 5000 and keeps them;
    // version 5 says 7000, so they no longer match the entry and go.
    WriteTestFile(c + "/" + kMedia2 + ".vexa", QByteArray(2000, 's'));   // streamed so far
    WriteTestFile(c + "/data/fetched.png", "fetched");                     // fetched by the player
    WriteTestFile(c + "/mine/notes.txt", "the user's");                    // the user's own

    MakePackage(4);
    content(5000);
    ASSERT_TRUE(Import().ok);
    EXPECT_EQ(ReadAll(c + "/" + kMedia2 + ".vexa"), QByteArray(2000, 's'));
    EXPECT_EQ(ReadAll(c + "/data/fetched.png"), "fetched");
    EXPECT_EQ(ReadAll(c + "/mine/notes.txt"), "the user's");

    MakePackage(5);
    content(7000);
    ASSERT_TRUE(Import().ok);
    EXPECT_FALSE(QFile::exists(c + "/" + kMedia2 + ".vexa")) << "bytes of the old lesson under the new entry";
    EXPECT_EQ(ReadAll(c + "/mine/notes.txt"), "the user's");
    EXPECT_EQ(ReadAll(c + "/" + kMedia + ".vexa"), lesson);
    // Neither a staging folder nor the replaced course stays beside the new one.
    EXPECT_EQ(QDir(target.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList({"course"}));
}

// The import killed (SIGKILL) at each of its steps in turn, and at random pieces of the copy:
// after the next start's recovery the course is the old one or the new one, whole — its rows
// and its files of one version, every lesson readable as `lumbo-course info` reads it — with no
// folder left beside it, and the import then succeeds.
TEST_F(ImportTest, KilledAtEveryStepLeavesTheOldOrTheNewCourse)
{
    // Old: the version-3 lessons; new: version 4, both lessons changed and several pieces long.
    const QByteArray old1 = Lesson("tone_440_5s", 1500000, '1'), old2 = Lesson("video_small_b_frames", 1600000, '2');
    // The four lessons differ in length and in padding, so comparing the bytes tells the version
    // of each file, and a mix of versions shows.
    const QByteArray new1 = Lesson("tone_440_5s", 2500000, '3'), new2 = Lesson("video_small_b_frames", 2600000, '4');
    auto make = [&](int sync, const QByteArray& one, const QByteArray& two) {
        MakePackage(sync);
        WriteTestFile(pkg.filePath("content.json"), QStringLiteral(R"([
            {"type": "vid", "_id": "%1", "name": "One", "stat": 1, "size": [%2, 0], "cdn": [1, 0]},
            {"type": "vid", "_id": "%3", "name": "Two", "stat": 1, "size": [%4, 0], "cdn": [1, 0]}])")
                                                        .arg(kMedia).arg(one.size()).arg(kMedia2).arg(two.size()).toUtf8());
        WriteTestFile(pkg.filePath("media/" + kMedia + ".vexa"), one);
        WriteTestFile(pkg.filePath("media/" + kMedia2 + ".vexa"), two);
    };
    const QString course = QDir(store.folder()).filePath("courses/" + kLid + "/" + kCid);
    // Runs the real tool in a process of its own, since the kill would otherwise take the test
    // with it. It gets the same data folder as this process, so the test can read what it left. An
    // empty stopAt sets no variable and lets the import run through.
    auto tool = [&](const QByteArray& stopAt) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", qEnvironmentVariable("XDG_DATA_HOME"));
        if (!stopAt.isEmpty())
            env.insert("LUMBO_IMPORT_STOP_AT", QString::fromLatin1(stopAt));
        p.setProcessEnvironment(env);
        p.start(LUMBO_COURSE_TOOL, {"import", pkg.path()});
        EXPECT_TRUE(p.waitForFinished(120000));
        // A killed process has no exit code of its own; -1 stands for it and cannot be confused
        // with the 0, 1 or 2 the tool returns.
        return std::make_pair(p.exitStatus() == QProcess::CrashExit ? -1 : p.exitCode(),
                              QString::fromUtf8(p.readAllStandardError() + p.readAllStandardOutput()));
    };
    // The course as the rows say it is, checked against the files; 0 when there is none.
    auto version = [&]() -> int {
        // Checks as well as reports: a call compares both lessons with those of the version in the
        // row, so rows and files of different versions fail here. Without a row it returns 0
        // before looking at the files.
        QSqlQuery q("SELECT sync FROM courses");
        if (!q.next())
            return 0;
        const int sync = q.value(0).toInt();
        EXPECT_TRUE(sync == 3 || sync == 4) << sync;
        EXPECT_EQ(ReadAll(course + "/" + kMedia + ".vexa"), sync == 3 ? old1 : new1);
        EXPECT_EQ(ReadAll(course + "/" + kMedia2 + ".vexa"), sync == 3 ? old2 : new2);
        for (const QString& m : {kMedia, kMedia2})
            EXPECT_EQ(CheckMediaFile(course + "/" + m + ".vexa"), QString());
        // Nothing else: no half-copied file, no marker.
        EXPECT_EQ(QDir(course).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList({kMedia + ".vexa", kMedia2 + ".vexa", "data"}));
        EXPECT_EQ(QDir(course + "/data").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList({"cover.png", "p.png"}));
        return sync;
    };
    const QStringList besideNothing = {kCid};
    // An absent folder gives the same empty list as an empty one, so a killed first import may
    // leave either when no course came of it.
    auto beside = [&] {
        return QDir(QDir::cleanPath(course + "/..")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };

    // These are values for LUMBO_IMPORT_STOP_AT. The "copy:" ones name a piece of the copy by its
    // number, the others a single point of the import.
    QList<QByteArray> steps = {"staging", "copy:1", "copy:3", "staged", "committed", "moved", "swapped"};
    // LUMBO_IMPORT_KILLS sets how many random pieces are tried besides the steps (the long
    // form for the fault matrix); the short form tries three.
    QRandomGenerator random(QRandomGenerator::global()->generate());
    const int kills = qEnvironmentVariableIsSet("LUMBO_IMPORT_KILLS") ? qEnvironmentVariableIntValue("LUMBO_IMPORT_KILLS") : 3;
    // bounded(1, 6) gives 1 to 5, the upper end being left out, so a copy of 6 pieces gets as far
    // as the one asked for.
    for (int i = 0; i < kills; ++i)
        steps << "copy:" + QByteArray::number(random.bounded(1, 6));   // the copy has 6 pieces or more
    // Once without the course and once over version 3: the old state is then no course, which
    // version() gives as 0, or version 3.
    for (const bool installed : {false, true}) {
        for (const QByteArray& step : steps) {
            SCOPED_TRACE((installed ? "refresh, killed at " : "new course, killed at ") + step.toStdString());
            // Rows and folders go before each step, so what one kill leaves cannot help or hinder
            // the next.
            QSqlQuery("DELETE FROM courses").exec();
            QSqlQuery("DELETE FROM groups").exec();
            QDir(QDir(store.folder()).filePath("courses")).removeRecursively();
            if (installed) {
                make(3, old1, old2);
                ASSERT_EQ(tool({}).first, 0);
                ASSERT_EQ(version(), 3);
            }
            make(4, new1, new2);
            const auto killed = tool(step);
            // A step name the import does not reach would let the tool end normally, so this also
            // checks that each name stands for a point that is passed.
            EXPECT_EQ(killed.first, -1) << "not killed: " << killed.second.toStdString();
            // What the next start of the player does.
            RecoverImports();
            // Recovery ran in the test's process after the tool was dead, so it had only the files
            // and rows on disk to work from.
            const int after = version();
            EXPECT_TRUE(after == (installed ? 3 : 0) || after == 4) << after;
            EXPECT_EQ(beside(), after != 0 ? besideNothing : QStringList()) << "a folder of the killed import is left";
            // If recovery ended with version 4 the tool finds the same version and copies nothing,
            // otherwise it imports; both end with 0, and version 4 is in place afterwards.
            const auto again = tool({});
            EXPECT_EQ(again.first, 0) << again.second.toStdString();
            EXPECT_EQ(version(), 4);
            EXPECT_EQ(beside(), besideNothing);
        }
    }
}

TEST_F(ImportTest, CommandLineToolImportsAndRefuses)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A data folder apart from the fixture's store, and empty at first, so the tool also has to
    // create its database.
    env.insert("XDG_DATA_HOME", home.path());
    auto run = [&](const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(LUMBO_COURSE_TOOL, args);
        EXPECT_TRUE(p.waitForFinished(60000));
        // All of standard error, then all of standard output: the text serves to look for
        // messages, not for their order in time.
        return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardError() + p.readAllStandardOutput()));
    };
    auto ok = run({"import", pkg.path()});
    EXPECT_EQ(ok.first, 0) << ok.second.toStdString();
    EXPECT_TRUE(QFile::exists(home.filePath("LumboPlayer/vx5.db")));
    EXPECT_TRUE(QFile::exists(home.filePath("LumboPlayer/courses/" + kLid + "/" + kCid + "/" + kMedia + ".vexa")));
    // The same version again: nothing to do is no failure.
    auto same = run({"import", pkg.path()});
    EXPECT_EQ(same.first, 0);
    EXPECT_TRUE(same.second.contains("already in the library; nothing copied")) << same.second.toStdString();

    MakePackage(4);
    SetLesson(lesson.left(int(packed / 2)));
    auto damaged = run({"import", pkg.path()});
    EXPECT_EQ(damaged.first, 1);
    EXPECT_TRUE(damaged.second.contains("media/" + kMedia + ".vexa: cut short")) << damaged.second.toStdString();
    WriteTestFile(pkg.filePath("content.json"), "[");
    auto bad = run({"import", pkg.path()});
    EXPECT_EQ(bad.first, 1);
    EXPECT_TRUE(bad.second.contains("content.json")) << bad.second.toStdString();
    // Three results are told apart: 0 for a course imported or already there, 1 for a refused
    // package, 2 for a command line without the package folder.
    EXPECT_EQ(run({"import"}).first, 2);
}
