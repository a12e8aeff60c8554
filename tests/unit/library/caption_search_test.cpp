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

}  // namespace

TEST(CaptionSearch, TypedFormsFindTheirWrittenForms)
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

TEST(CaptionSearch, IndexReadsEveryListedFileOfTheCourse)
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
TEST(CaptionSearch, MatchesStayWithinTheirCue)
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

TEST(CaptionSearch, ExcerptKeepsTheWordsAroundTheMatch)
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
