// Search over caption text: the normalisation of what Farsi and Arabic users type, the index
// built from the caption files beside a course's media, and the excerpt shown for a hit.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "library/caption_files.h"
#include "library/caption_search.h"
#include "library/content.h"

namespace {

void Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Stored indexes go to a data folder of the test's own.
class CaptionSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data_.isValid());
        qputenv("XDG_DATA_HOME", data_.path().toLocal8Bit());
    }
    void TearDown() override { qunsetenv("XDG_DATA_HOME"); }

    QTemporaryDir data_;
};

}  // namespace

TEST_F(CaptionSearch, TypedFormsFindTheirWrittenForms)
{
    const struct {
        const char* written;
        const char* typed;
        bool found;
    } cases[] = {
        {"کتاب‌های فارسی", "كتابهاي", true},          // Arabic kaf and yeh, no ZWNJ typed
        {"كتاب عربي", "کتاب عربی", true},             // the other way round
        {"مُحَمَّد رسولُ", "محمد رسول", true},             // diacritics in the text
        {"محمد", "مُحمّد", true},                       // diacritics in the query
        {"أحمد وإيمان وآمنة", "احمد وایمان", true},     // hamza alefs
        {"سلام\u200fدنیا", "سلامدنیا", true},          // a direction mark between
        {"خیلـــی خوب", "خیلی خوب", true},             // tatweel
        {"Hello   World\tagain", "hello world again", true},
        {"STRASSE", "strasse", true},
        {"کتاب", "کتب", false},
        {"سلام", "س", false},                         // one letter finds nothing
    };
    for (const auto& c : cases) {
        const QString written = NormalizeForSearch(QString::fromUtf8(c.written));
        const QString typed = NormalizeForSearch(QString::fromUtf8(c.typed));
        EXPECT_EQ(typed.size() >= 2 && written.contains(typed), c.found) << c.written << " / " << c.typed;
    }
    EXPECT_EQ(NormalizeForSearch(QString::fromUtf8("  \u200cيك  ")), QString::fromUtf8("یک"));
}

TEST_F(CaptionSearch, IndexReadsEveryListedFileOfTheCourse)
{
    QTemporaryDir dir;
    const QString a = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaa"), b = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbb");
    Write(dir.filePath(a + ".fa.vtt"), "WEBVTT\n\n00:01.000 --> 00:02.000\nاین یک کتاب‌خانه است\n\n"
                                       "01:02.500 --> 01:04.000\nدر کتاب دوم\n");
    Write(dir.filePath(a + ".en.vtt"), "WEBVTT\n\n00:03.000 --> 00:04.000\nA library of books\n");
    Write(dir.filePath(b + ".en.vtt"), "WEBVTT\n\n00:05.000 --> 00:06.000\nMore books here\n");
    Write(dir.filePath(b + ".fa.vtt"), "not listed, not read");
    Write(dir.filePath(b + ".ar.vtt"), "WEBVTT\n\n00:00.000 --> 00:01.000\n\xff broken\n");
    const QJsonArray content = QJsonDocument::fromJson(QStringLiteral(R"([
        {"type": "vid", "_id": "%1", "stat": 1, "cdn": [1], "captions": ["fa", "en", "ckb"]},
        {"type": "aud", "_id": "%2", "stat": 1, "cdn": [1], "captions": ["en", "ar"]}
    ])").arg(a, b).toUtf8()).array();
    const CourseOutline outline = BuildOutline(dir.path(), QJsonObject(), content, QJsonObject());
    CaptionIndex index;
    index.Build(dir.path(), outline.entries);
    EXPECT_EQ(index.size(), 4);

    QVector<CaptionHit> hits = index.Search(QString::fromUtf8("كتاب"));  // Arabic kaf
    ASSERT_EQ(hits.size(), 2);
    EXPECT_EQ(hits[0].id, IdFromText(a));
    EXPECT_EQ(hits[0].lang, QStringLiteral("fa"));
    EXPECT_EQ(hits[0].startMs, 1000);
    EXPECT_EQ(hits[1].startMs, 62500);
    hits = index.Search(QStringLiteral("BOOKS"));
    ASSERT_EQ(hits.size(), 2);
    EXPECT_EQ(hits[1].id, IdFromText(b));
    EXPECT_EQ(hits[1].startMs, 5000);
    EXPECT_EQ(index.Search(QStringLiteral("books"), 1).size(), 1);
    EXPECT_TRUE(index.Search(QStringLiteral("broken")).isEmpty());
    EXPECT_TRUE(index.Search(QStringLiteral("not listed")).isEmpty());
}

// The index keeps every cue's text in one buffer: a match never runs from one cue into the
// next, a cue that matches twice is one hit, the last cue is found, and a rebuild replaces all.
TEST_F(CaptionSearch, MatchesStayWithinTheirCue)
{
    QTemporaryDir dir;
    const QString a = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaa");
    Write(dir.filePath(a + ".en.vtt"), "WEBVTT\n\n00:01.000 --> 00:02.000\nhello wor\n\n"
                                       "00:02.000 --> 00:03.000\nld again, again\n\n"
                                       "00:03.000 --> 00:04.000\nlast words\n");
    const QJsonArray content = QJsonDocument::fromJson(
        QStringLiteral(R"([{"type": "vid", "_id": "%1", "stat": 1, "cdn": [1], "captions": ["en"]}])").arg(a).toUtf8()).array();
    const CourseOutline outline = BuildOutline(dir.path(), QJsonObject(), content, QJsonObject());
    CaptionIndex index;
    index.Build(dir.path(), outline.entries);
    ASSERT_EQ(index.size(), 3);
    const struct {
        const char* query;
        QVector<qint64> starts;
    } cases[] = {
        {"world", {}},           // "wor" ends one cue, "ld" starts the next
        {"wor ld", {}},
        {"again", {2000}},       // twice in one cue
        {"words", {3000}},       // the last cue
        {"o", {}},               // too short
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        QVector<qint64> starts;
        for (const CaptionHit& hit : index.Search(QString::fromUtf8(c.query)))
            starts << hit.startMs;
        EXPECT_EQ(starts, c.starts);
    }
    index.Build(dir.path(), {});
    EXPECT_EQ(index.size(), 0);
    EXPECT_TRUE(index.Search(QStringLiteral("again")).isEmpty());
}

TEST_F(CaptionSearch, ExcerptKeepsTheWordsAroundTheMatch)
{
    const QString text = QStringLiteral("one two three four five six seven eight nine ten eleven twelve thirteen");
    EXPECT_EQ(HitExcerpt(QStringLiteral("short\nline"), QStringLiteral("line")), QStringLiteral("short line"));
    const QString e = HitExcerpt(text, QStringLiteral("TEN"), 24);
    EXPECT_TRUE(e.contains(QStringLiteral("ten"))) << e.toStdString();
    EXPECT_TRUE(e.startsWith(QChar(0x2026)));
    EXPECT_TRUE(e.endsWith(QChar(0x2026)));
    EXPECT_LE(e.size(), 26);
    const QString fa = QString::fromUtf8("در این درس درباره‌ی کتاب‌های قدیمی و نسخه‌های خطی صحبت می‌کنیم و بعد تمرین داریم");
    const QString g = HitExcerpt(fa, QString::fromUtf8("نسخههاي"), 30);
    EXPECT_TRUE(g.contains(QString::fromUtf8("نسخه‌های"))) << g.toStdString();
}

// Each caption file's index is stored once (at import or download) and read back when a course
// opens. A stored index that no longer matches its file (the file changed, the index is damaged
// or cut short) is never trusted: the file is parsed again and the index rewritten.
TEST_F(CaptionSearch, StoredIndexIsReadBackAndRebuiltWhenItNoLongerFitsTheFile)
{
    QTemporaryDir dir;
    const QString a = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaa");
    const QString file = dir.filePath(a + ".fa.vtt");
    Write(file, "WEBVTT\n\n00:01.000 --> 00:02.000\nدر کتاب اول\n\n00:04.000 --> 00:05.000\nیک مثال\n");
    const QJsonArray content = QJsonDocument::fromJson(
        QStringLiteral(R"([{"type": "vid", "_id": "%1", "stat": 1, "cdn": [1], "captions": ["fa"]}])").arg(a).toUtf8()).array();
    const CourseOutline outline = BuildOutline(dir.path(), QJsonObject(), content, QJsonObject());
    const auto found = [&](const char* query) {
        CaptionIndex index;
        index.Build(dir.path(), outline.entries);
        const QVector<CaptionHit> hits = index.Search(QString::fromUtf8(query));
        return std::make_pair(index.parsedFiles(), hits.isEmpty() ? qint64(-1) : hits.first().startMs);
    };

    ASSERT_TRUE(StoreCaptionIndex(file));
    EXPECT_TRUE(QFile::exists(CaptionIndexPath(file)));
    EXPECT_TRUE(CaptionIndexPath(file).startsWith(data_.path()));
    EXPECT_EQ(found("كتاب"), std::make_pair(0, qint64(1000))) << "read from the stored index";
    EXPECT_EQ(found("مثال"), std::make_pair(0, qint64(4000)));

    // The file is replaced (a refreshed course): its new words, parsed once, then stored.
    Write(file, "WEBVTT\n\n00:07.000 --> 00:08.000\nشبکه عصبی\n");
    EXPECT_EQ(found("شبکه"), std::make_pair(1, qint64(7000)));
    EXPECT_EQ(found("كتاب"), std::make_pair(0, qint64(-1)));

    const QString stored = CaptionIndexPath(file);
    QFile index(stored);
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    const QByteArray bytes = index.readAll();
    index.close();
    const struct {
        const char* what;
        QByteArray bytes;
    } damaged[] = {
        {"cut short", bytes.left(bytes.size() - 3)},
        {"trailing bytes", bytes + "xx"},
        {"only the header", bytes.left(12)},
        {"another format", QByteArray("LCX9") + bytes.mid(4)},
        {"a huge cue count", bytes.left(24) + QByteArray("\x7f\xff\xff\xff") + bytes.mid(28)},
        {"empty", QByteArray()},
    };
    for (const auto& d : damaged) {
        Write(stored, d.bytes);
        EXPECT_EQ(found("شبکه"), std::make_pair(1, qint64(7000))) << d.what;
        EXPECT_EQ(found("شبکه"), std::make_pair(0, qint64(7000))) << d.what << ": rewritten";
    }

    // A file that cannot be read stores nothing, and deleting a lesson's files forgets its index.
    EXPECT_FALSE(StoreCaptionIndex(dir.filePath(a + ".en.vtt")));
    EXPECT_FALSE(QFile::exists(CaptionIndexPath(dir.filePath(a + ".en.vtt"))));
    RemoveCaptionFiles(dir.path(), IdFromText(a));
    EXPECT_FALSE(QFile::exists(stored));
}

TEST(CaptionFiles, DeletingALessonsFilesTakesEveryCaptionOfItAndNothingElse)
{
    QTemporaryDir dir;
    const QString a = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaa"), b = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbb");
    for (const QString& name : {a + ".en.vtt", a + ".fa.vtt", a + ".ckb.vtt", a + ".vexa", a + ".en.vtt.part",
                                a + ".notes.txt", b + ".en.vtt"})
        Write(dir.filePath(name), "x");
    RemoveCaptionFiles(dir.path(), IdFromText(a));
    QStringList left = QDir(dir.path()).entryList(QDir::Files);
    left.sort();
    EXPECT_EQ(left, QStringList({a + ".en.vtt.part", a + ".notes.txt", a + ".vexa", b + ".en.vtt"}));
}
