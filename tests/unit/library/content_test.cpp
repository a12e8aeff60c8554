// Course content model: reading rules, listing, numbering, segments, prerequisite chain,
// passed exams, durations, variant choice, and hostile documents.
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <limits>

#include "library/content.h"

namespace {

// Each id is 24 hex letters, the length an id needs to decode, and kB.toUpper() differs from kB in
// every character. The passed-exam test depends on that difference, so digits alone would not do
// here.
const QString kA = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaa");
const QString kB = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbb");

// Checks that the test's own JSON is well formed, so a typo is reported with its text instead of
// passing as an empty course. EXPECT is used because the ASSERT macros need a function that
// returns void.
QJsonArray Json(const char* text)
{
    QJsonParseError e;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text), &e);
    EXPECT_EQ(e.error, QJsonParseError::NoError) << text;
    return doc.array();
}

// The folder is fixed text that comes back in the results: tests expect "/c" in an entry's dir and
// "/c/data/" in rewritten picture sources. Changing it means changing those expectations too.
CourseOutline Build(const char* content, const char* user = "{}")
{
    return BuildOutline(QStringLiteral("/c"), QJsonObject(), Json(content), ParseObject(user));
}

// Joins name and number, as in "t2:2", so that one list comparison checks which entries are
// listed, their order and their numbering. Names must not hold place markers such as %2, since the
// second arg() would fill them in.
QStringList Names(const CourseOutline& o)
{
    QStringList names;
    for (const ContentEntry& e : o.entries)
        names << QStringLiteral("%1:%2").arg(e.name).arg(e.number);
    return names;
}

}  // namespace

TEST(ContentReadInt, OnlyWhole32BitNumbersCount)
{
    // The values sit on both sides of each limit: 2147483647 is kept and one more reads as 0,
    // -2147483648 is kept and one less reads as 0. Nothing is converted, so true is not 1 and "5"
    // is not 5. A caller cannot tell a rejected value from a real 0.
    struct Case {
        QJsonValue value;
        int expected;
    } cases[] = {
        {QJsonValue(7), 7},
        {QJsonValue(-3), -3},
        {QJsonValue(1.5), 0},
        {QJsonValue(2147483647.0), 2147483647},
        {QJsonValue(2147483648.0), 0},
        {QJsonValue(-2147483648.0), std::numeric_limits<int>::min()},
        {QJsonValue(-2147483649.0), 0},
        {QJsonValue(1e300), 0},
        {QJsonValue(true), 0},
        {QJsonValue(QStringLiteral("5")), 0},
        {QJsonValue(QJsonValue::Null), 0},
        {QJsonValue(QJsonValue::Undefined), 0},
        {QJsonValue(QJsonArray{1}), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadInt(c.value), c.expected) << QJsonDocument(QJsonArray{c.value}).toJson().constData();
}

TEST(ContentReadInt, JsonTextWithFractionOrExponentOutOfRange)
{
    const QJsonArray a = Json("[90500, 1.0, 2.5, 3e9, -0]");
    EXPECT_EQ(ReadInt(a.at(0)), 90500);
    EXPECT_EQ(ReadInt(a.at(1)), 1);   // whole value, no fraction
    EXPECT_EQ(ReadInt(a.at(2)), 0);
    // 3e9 is a whole number, so it is the range and not a fraction that makes it 0.
    EXPECT_EQ(ReadInt(a.at(3)), 0);
    EXPECT_EQ(ReadInt(a.at(4)), 0);
}

TEST(ContentDocuments, DamagedOrWrongShapeReadsEmpty)
{
    EXPECT_TRUE(ParseArray("[{\"type\":").isEmpty());
    // Valid JSON of the wrong outer shape counts as damaged too: an object is no array here, and
    // an array is no object below.
    EXPECT_TRUE(ParseArray("{\"a\":1}").isEmpty());
    EXPECT_TRUE(ParseObject("[1,2]").isEmpty());
    EXPECT_TRUE(ParseObject("").isEmpty());
    // All three documents fail to parse at once, and the builder still returns an empty outline
    // that callers can use without a separate error path.
    const CourseOutline o = BuildOutline(QStringLiteral("/c"), ParseObject("{bad"), ParseArray("[bad"), ParseObject("nope"));
    EXPECT_TRUE(o.entries.isEmpty());
    EXPECT_TRUE(o.segments.isEmpty());
    EXPECT_TRUE(o.info.name.isEmpty());
}

TEST(ContentListing, SkippedEntriesTakeNoNumberUnknownTypesDo)
{
    // The digit in a listed name is the number it should get. v1 takes 1, the four hidden entries
    // take none, t2 takes 2, "quiz" and "EXM" use up 3 and 4, and e5, d6 and a7 follow. The three
    // entries with a bad or absent id use up 8 to 10, so the last text is 11. A "stat" of true
    // does not count as 1, and a7 shows that a "cdn" list only has to be non-empty.
    const CourseOutline o = Build(R"([
        {"type": "vid", "_id": "000000000000000000000101", "name": "v1", "stat": 1, "cdn": [1, 0]},
        {"type": "vid", "_id": "000000000000000000000102", "name": "hidden-stat0", "stat": 0, "cdn": [1, 0]},
        {"type": "txt", "name": "hidden-nostat"},
        {"type": "aud", "_id": "000000000000000000000103", "name": "hidden-cdn-empty", "stat": 1, "cdn": []},
        {"type": "aud", "_id": "000000000000000000000104", "name": "hidden-cdn-missing", "stat": 1},
        {"type": "txt", "name": "t2", "stat": 1},
        {"type": "quiz", "name": "unknown", "stat": 1},
        {"type": "EXM", "name": "wrong-case", "stat": 1},
        {"type": "exm", "_id": "000000000000000000000105", "name": "e5", "stat": 1},
        {"type": "dls", "name": "d6", "stat": 1},
        {"type": "aud", "_id": "000000000000000000000106", "name": "a7", "stat": 1, "cdn": [0]},
        {"type": "vid", "_id": "00000000000000000000010", "name": "short-id", "stat": 1, "cdn": [1]},
        {"type": "exm", "name": "exam-without-id", "stat": 1},
        {"type": "aud", "_id": "zz0000000000000000000106", "name": "not-hex", "stat": 1, "cdn": [1]},
        {"type": "txt", "name": "text-without-id", "stat": 1},
        {"type": "seg", "name": "s", "stat": 1},
        {"type": "vid", "_id": "000000000000000000000107", "name": "stat-true", "stat": true, "cdn": [1]}
    ])");
    // Media and exams whose "_id" is not 24 hex digits are left out like unknown types (their
    // id would name a file, stored values and reports); a text needs no id.
    EXPECT_EQ(Names(o), QStringList({"v1:1", "t2:2", "e5:5", "d6:6", "a7:7", "text-without-id:11"}));
    // A text without "_id" keeps an empty id, so code that looks entries up by id has to allow for
    // it.
    EXPECT_TRUE(o.entries[5].id.isEmpty());
    EXPECT_EQ(o.entries[0].kind, ContentKind::Media);
    EXPECT_FALSE(o.entries[0].audio);
    EXPECT_EQ(o.entries[1].kind, ContentKind::Text);
    EXPECT_EQ(o.entries[2].kind, ContentKind::Exam);
    EXPECT_EQ(o.entries[3].kind, ContentKind::Text);
    // "dls" is handled as a text but keeps its own type string, so the two can still be told apart
    // after kind has merged them.
    EXPECT_EQ(o.entries[3].type, QStringLiteral("dls"));
    EXPECT_TRUE(o.entries[4].audio);
    // The segment is recorded although no listed entry follows it, so a segment can be empty.
    ASSERT_EQ(o.segments.size(), 1);
}

TEST(ContentListing, SegmentsGroupFollowingEntriesAndTakeNoNumber)
{
    const CourseOutline o = Build(R"([
        {"type": "txt", "name": "top", "stat": 1},
        {"type": "seg", "name": "S1", "desc": "<p>d</p>", "stat": 1},
        {"type": "vid", "_id": "000000000000000000000108", "name": "in1", "stat": 1, "cdn": [1, 0]},
        {"type": "seg", "name": "hidden-seg", "stat": 0},
        {"type": "txt", "name": "still-in1", "stat": 1},
        {"type": "seg", "name": "S2", "stat": 1},
        {"type": "exm", "_id": "000000000000000000000109", "name": "in2", "stat": 1}
    ])");
    // The segment with "stat" 0 neither opens a group nor closes S1, which is why "still-in1"
    // remains in S1.
    ASSERT_EQ(o.segments.size(), 2);
    EXPECT_EQ(o.segments[0].name, QStringLiteral("S1"));
    EXPECT_EQ(o.segments[0].desc, QStringLiteral("<p>d</p>"));
    // Numbers run on through the whole course and do not start again at a segment.
    EXPECT_EQ(Names(o), QStringList({"top:1", "in1:2", "still-in1:3", "in2:4"}));
    // An entry's segment is an index into o.segments, or -1 for entries that come before the first
    // one. Check for -1 before using it as an index.
    const int expectedSegment[] = {-1, 0, 0, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(o.entries[i].segment, expectedSegment[i]) << i;
}

TEST(ContentPrerequisites, ChainFollowsTheMostRecentPrerequisiteExam)
{
    // E1 (preq) .. E2 (not) .. seg .. E3 (preq) ..; "preq": true is not a flag.
    const CourseOutline o = Build(R"([
        {"type": "vid", "_id": "00000000000000000000010a", "name": "v0", "stat": 1, "cdn": [1]},
        {"type": "exm", "_id": "00000000000000000000010b", "name": "E1", "stat": 1, "exam": {"preq": 1}},
        {"type": "txt", "name": "t1", "stat": 1},
        {"type": "exm", "_id": "00000000000000000000010c", "name": "E2", "stat": 1, "exam": {"preq": 0}},
        {"type": "seg", "name": "S", "stat": 1},
        {"type": "exm", "_id": "00000000000000000000010d", "name": "Etrue", "stat": 1, "exam": {"preq": true}},
        {"type": "exm", "_id": "00000000000000000000010e", "name": "E3", "stat": 1, "exam": {"preq": 2}},
        {"type": "vid", "_id": "00000000000000000000010f", "name": "v3", "stat": 1, "cdn": [1]}
    ])");
    // Eight elements give seven entries because the segment is not one of them. From there on the
    // entry index is one behind the position in the JSON: Etrue is entries[4].
    ASSERT_EQ(o.entries.size(), 7);
    QStringList guards;
    // prerequisite is an index into o.entries, with a negative value for none. It is turned into
    // the exam's name here so that a failure is readable.
    for (const ContentEntry& e : o.entries)
        guards << (e.prerequisite < 0 ? QStringLiteral("-") : o.entries[e.prerequisite].name);
    // An exam guards what comes after it, never itself: E1 has no guard, and E3 is guarded by E1.
    // The guards therefore link up, from v3 to E3 to E1. E2 and the segment leave the current
    // guard in place.
    EXPECT_EQ(guards, QStringList({"-", "-", "E1", "E1", "E1", "E1", "E3"}));
    EXPECT_TRUE(o.entries[1].preq);
    EXPECT_FALSE(o.entries[3].preq);
    EXPECT_FALSE(o.entries[4].preq);
    EXPECT_TRUE(o.entries[5].preq);
}

TEST(ContentExams, PassedListMatchesExactLowerCaseText)
{
    const QByteArray content = QStringLiteral(R"([
        {"type": "exm", "_id": "%1", "name": "lower", "stat": 1},
        {"type": "exm", "_id": "%2", "name": "upper", "stat": 1},
        {"type": "exm", "_id": "cccccccccccccccccccccccc", "name": "not passed", "stat": 1}
    ])").arg(kA, kB.toUpper()).toUtf8();
    // The user's list holds kB in lower case while the content has it in upper case, plus a number
    // that is not an id at all.
    const QByteArray user = QStringLiteral(R"({"exams": ["%1", "%2", 5]})").arg(kA, kB).toUtf8();
    const CourseOutline o = BuildOutline(QStringLiteral("/c"), {}, ParseArray(content), ParseObject(user));
    ASSERT_EQ(o.entries.size(), 3);
    EXPECT_TRUE(o.entries[0].passed);
    // The "_id" text is compared as written, so the upper-case exam is not passed although its
    // decoded id equals that of kB.
    EXPECT_FALSE(o.entries[1].passed);
    EXPECT_FALSE(o.entries[2].passed);
    // The decoded id does not depend on the letter case.
    EXPECT_EQ(o.entries[1].id, IdFromText(kB));
    EXPECT_EQ(o.entries[1].id.size(), 12);
    // The 5 is dropped because it is not a string; the two ids stay in the order of the document.
    EXPECT_EQ(o.passedExams, QStringList({kA, kB}));
}

TEST(ContentExams, FieldsAndQuestions)
{
    const CourseOutline o = Build(R"([
        {"type": "exm", "_id": "0123456789abcdef01234567", "name": "E", "stat": 1, "time": 99,
         "exam": {"time": 30, "mark": 150, "wait": 10, "online": 1},
         "items": [{"_id": "ffffffffffffffffffffffff", "desc": "<b>q</b>", "img": "q.png", "opts": ["a", "b", 3]},
                   {"desc": "no id", "img": "../etc/passwd"}]}
    ])");
    ASSERT_EQ(o.entries.size(), 1);
    const ContentEntry& e = o.entries[0];
    EXPECT_EQ(e.minutes, 30);
    EXPECT_EQ(e.duration, 1800);   // from exam.time, not the entry's "time"
    EXPECT_EQ(e.mark, 150);
    EXPECT_EQ(e.wait, 10);
    EXPECT_TRUE(e.online);
    EXPECT_FALSE(e.preq);
    EXPECT_EQ(e.questionCount, 2);
    ASSERT_EQ(e.questions.size(), 2);
    EXPECT_EQ(e.questions[0].id, QByteArray(12, '\xff'));
    // The option that is not a string becomes an empty one instead of being dropped, so the
    // options around it keep their positions.
    EXPECT_EQ(e.questions[0].opts, QStringList({"a", "b", ""}));
    EXPECT_EQ(e.questions[0].img, QStringLiteral("q.png"));
    // A question without an id is still kept and counted, with an empty id. Its picture name is a
    // path, so that reads as empty too.
    EXPECT_TRUE(e.questions[1].id.isEmpty());
    EXPECT_TRUE(e.questions[1].img.isEmpty());
}

TEST(ContentMedia, DurationsSizesServerMasksChapters)
{
    const CourseOutline o = Build(R"([
        {"type": "vid", "_id": "00000000000000000000000a", "stat": 1, "time": 90500, "size": [1000, 400],
         "cdn": [3, 1024], "img": "cover.png", "items": [{"name": "intro", "time": 0}, {"name": "x", "time": 61.5}]},
        {"type": "txt", "stat": 1, "time": 5},
        {"type": "txt", "stat": 1, "time": 2147483647},
        {"type": "vid", "_id": "000000000000000000000110", "stat": 1, "time": -1999, "cdn": [1], "size": "big"},
        {"type": "aud", "_id": "000000000000000000000111", "stat": 1, "cdn": [1, 1], "size": [3000000000, 2.5]}
    ])");
    ASSERT_EQ(o.entries.size(), 5);
    const ContentEntry& v = o.entries[0];
    // Media "time" is in milliseconds and duration in whole seconds: 90500 / 1000 gives 90, with
    // the rest cut off.
    EXPECT_EQ(v.duration, 90);
    EXPECT_EQ(v.size[0], 1000);
    // Index 0 is the standard file and index 1 the low one, in size and cdn alike. MediaItemOf
    // turns the pairs into normal and low below.
    EXPECT_EQ(v.size[1], 400);
    EXPECT_EQ(v.cdn[0], 3);
    EXPECT_EQ(v.cdn[1], 1024);
    EXPECT_EQ(v.img, QStringLiteral("cover.png"));
    EXPECT_EQ(v.dir, QStringLiteral("/c"));
    ASSERT_EQ(v.chapters.size(), 2);
    EXPECT_EQ(v.chapters[1].name, QStringLiteral("x"));
    // 61.5 is not a whole number and reads as 0; the chapter itself stays in the list with its
    // name.
    EXPECT_EQ(v.chapters[1].start, 0);
    // The engine's value copy carries both files and the chapters.
    const MediaItem item = MediaItemOf(v);
    EXPECT_EQ(item.id, v.id);
    EXPECT_EQ(item.normal.size, 1000);
    EXPECT_EQ(item.low.serverMask, 1024);
    ASSERT_EQ(item.chapters.size(), 2);
    EXPECT_EQ(item.chapters[0].name, QStringLiteral("intro"));
    EXPECT_EQ(item.chapters[1].start, 0);
    // A text's "time" is in minutes, unlike that of media: 5 * 60 = 300 seconds.
    EXPECT_EQ(o.entries[1].duration, 300);
    // 2147483647 minutes times 60 does not fit an int, so the result stops at the largest int
    // instead of wrapping to a wrong value.
    EXPECT_EQ(o.entries[2].duration, std::numeric_limits<int>::max());
    EXPECT_EQ(o.entries[3].duration, -1);   // rounded toward zero
    EXPECT_EQ(o.entries[3].size[0], 0);
    // A lesson of 2 to 4 GiB keeps its size (a 32-bit read would make it a missing file).
    EXPECT_EQ(o.entries[4].size[0], 3000000000LL);
    EXPECT_EQ(o.entries[4].size[1], 0);
    // The low file is asked for, but its size 2.5 was read as 0, which means there is none. The
    // choice falls back to the standard file and carries its full 64-bit size.
    EXPECT_EQ(ChooseVariant(o.entries[4], true).size, 3000000000LL);
}

TEST(ContentMedia, CaptionLanguagesKeepOnlyPlainTags)
{
    const CourseOutline o = Build(R"([
        {"type": "vid", "_id": "00000000000000000000000a", "stat": 1, "cdn": [1],
         "captions": ["en", "fa", "en", "../x", "fa.vtt", 7, "", "ckb", "pt-BR"]},
        {"type": "aud", "_id": "00000000000000000000000b", "stat": 1, "cdn": [1], "captions": "en"},
        {"type": "vid", "_id": "00000000000000000000000c", "stat": 1, "cdn": [1]}
    ])");
    ASSERT_EQ(o.entries.size(), 3);
    // The first "en" keeps its place and the second is dropped. Entries with dots or slashes, the
    // number and the empty string are left out, while a region part as in "pt-BR" is allowed.
    EXPECT_EQ(o.entries[0].captions, QStringList({"en", "fa", "ckb", "pt-BR"}));
    EXPECT_EQ(MediaItemOf(o.entries[0]).captions, o.entries[0].captions);
    EXPECT_TRUE(o.entries[1].captions.isEmpty());
    EXPECT_TRUE(o.entries[2].captions.isEmpty());
    QJsonArray many;
    // Makes 40 different tags, "xa" to "xz" and then "xab" to "xnb". None repeats, so the 16 below
    // comes from the limit on the list and not from removing duplicates.
    for (int i = 0; i < 40; ++i)
        many.append(QStringLiteral("x%1").arg(QChar('a' + i % 26)) + QString(i / 26 ? "b" : ""));
    EXPECT_EQ(ReadCaptionLanguages(many).size(), 16);
}

TEST(ContentMedia, VariantChoiceIsTheOneRule)
{
    ContentEntry e;
    e.id = IdFromText(QStringLiteral("ABCDEF0123456789abcdef01"));
    e.size[0] = 1000;
    e.cdn[0] = 1;
    // A size of 0 marks the low file as absent, even though its cdn value is set.
    e.size[1] = 0;
    e.cdn[1] = 2;
    MediaVariant v = ChooseVariant(e, true);   // no low file: standard even with vlow
    EXPECT_FALSE(v.low);
    EXPECT_EQ(v.size, 1000);
    EXPECT_EQ(v.cdn, 1);
    e.size[1] = 400;
    v = ChooseVariant(e, true);
    EXPECT_TRUE(v.low);
    // index is the position to use in the entry's size and cdn arrays, so it has to agree with
    // low.
    EXPECT_EQ(v.index, 1);
    EXPECT_EQ(v.size, 400);
    EXPECT_EQ(v.cdn, 2);
    EXPECT_FALSE(ChooseVariant(e, false).low);
    EXPECT_EQ(MediaFileName(e.id, false), QStringLiteral("abcdef0123456789abcdef01.vexa"));
    // The low file differs only by an "L" after the id. That is no hex digit, so the two names
    // cannot clash. The id was given in mixed case above and comes out in lower case.
    EXPECT_EQ(MediaFileName(e.id, true), QStringLiteral("abcdef0123456789abcdef01L.vexa"));
    EXPECT_EQ(MediaFilePath(QStringLiteral("/x/y"), e.id, true), QStringLiteral("/x/y/abcdef0123456789abcdef01L.vexa"));
}

TEST(ContentText, OnlyPictureSourcesPointIntoTheDataFolder)
{
    // Picture sources in any quoting, after other attributes (one holding '>'); links and plain
    // text that mention /img stay as written, and so does a source in another case.
    const CourseOutline o = Build(R"([
        {"type": "txt", "stat": 1, "text": "<p>a<img src=\"/img/p.png\"> /img/q.png <IMG alt='x>y' width=3 SRC=/img/r.png><img src='/IMG/x.png'><a href=\"https://site/img/s.png\">/img</a><img src=\"https://site/img/t.png\"></p>"}
    ])");
    ASSERT_EQ(o.entries.size(), 1);
    // Build's folder "/c" turns "/img/p.png" into "/c/data/p.png". Only the path changes: the
    // quoting, or the lack of it, and the case of the tag stay as they were.
    EXPECT_EQ(o.entries[0].text,
              QStringLiteral("<p>a<img src=\"/c/data/p.png\"> /img/q.png <IMG alt='x>y' width=3 SRC=/c/data/r.png>"
                             "<img src='/IMG/x.png'><a href=\"https://site/img/s.png\">/img</a>"
                             "<img src=\"https://site/img/t.png\"></p>"));
}

TEST(ContentPictures, OnlyPlainFileNamesBecomePictureNames)
{
    const CourseOutline o = Build(R"([
        {"type": "txt", "stat": 1, "img": "../../etc/passwd", "imgs": ["ok.png", "/abs.png", "a/b.png", "..", "c:\\x.png", 7]},
        {"type": "vid", "_id": "000000000000000000000111", "stat": 1, "cdn": [1], "img": "fine.jpg"}
    ])");
    // A path is refused as a whole and reads as empty; it is not shortened to its last part,
    // "passwd".
    EXPECT_TRUE(o.entries[0].img.isEmpty());
    EXPECT_EQ(o.entries[0].imgs, QStringList({"ok.png"}));
    EXPECT_EQ(o.entries[1].img, QStringLiteral("fine.jpg"));

    // Every element is walked, listed or not, "items" first.
    const QJsonArray content = Json(R"([
        {"stat": 0, "img": "hidden.png", "items": [{"img": "question.png"}, {"img": "../up.png"}]},
        {"type": "txt", "imgs": ["t1.png", "hidden.png"]}
    ])");
    // The first element gives "question.png" from its items and then its own "hidden.png", while
    // "../up.png" is refused. The second adds "t1.png", and its "hidden.png" is already in the
    // list.
    EXPECT_EQ(PictureNames(content), QStringList({"question.png", "hidden.png", "t1.png"}));
}

TEST(ContentDuration, LabelForms)
{
    // Seconds have two digits in every label, minutes only once there are hours: 3725 is 1 h, 2
    // min and 5 s, so "1:02:05", while 90 is "1:30".
    const std::pair<int, const char*> cases[] = {
        {90, "1:30"}, {45, "0:45"}, {600, "10:00"}, {3725, "1:02:05"}, {1800, "30:00"}, {5, "0:05"}, {36000, "10:00:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(DurationText(seconds), QString::fromLatin1(text)) << seconds;
}

TEST(ContentHostile, WrongTypesHugeAndDeepDocumentsDoNotBreakTheBuild)
{
    // Wrong types everywhere: every field falls back to its default.
    const CourseOutline wrong = Build(R"([
        7, "x", null, [1, 2],
        {"type": 5, "stat": 1},
        {"type": "vid", "_id": "000000000000000000000112", "stat": 1, "cdn": "1", "name": 3},
        {"type": "vid", "_id": "000000000000000000000113", "stat": 1, "cdn": [{}], "name": ["n"], "desc": {}, "items": "x", "size": [[1], "2"]},
        {"type": "exm", "_id": "000000000000000000000114", "stat": 1, "exam": [1], "items": {"a": 1}},
        {"type": "txt", "stat": 1, "text": 12}
    ])");
    // The four elements that are not objects are skipped, and so are the numeric type and the
    // video whose "cdn" is a string. The video with "cdn": [{}] stays because its list is not
    // empty, although the mask in it reads as 0.
    ASSERT_EQ(wrong.entries.size(), 3);
    EXPECT_TRUE(wrong.entries[0].name.isEmpty());
    EXPECT_EQ(wrong.entries[0].cdn[0], 0);
    EXPECT_EQ(wrong.entries[0].size[0], 0);
    EXPECT_EQ(wrong.entries[0].number, 2);   // the numeric "type" consumed number 1
    EXPECT_EQ(wrong.entries[1].questionCount, 0);
    EXPECT_TRUE(wrong.entries[2].text.isEmpty());

    // A large course and a 10 MB description.
    QJsonArray big;
    for (int i = 0; i < 100000; ++i)
        big.append(QJsonObject{{"type", "txt"}, {"stat", 1}, {"name", QString::number(i)}});
    big.append(QJsonObject{{"type", "txt"}, {"stat", 1}, {"desc", QString(10 * 1024 * 1024, QLatin1Char('d'))}});
    const CourseOutline large = BuildOutline(QStringLiteral("/c"), {}, big, {});
    ASSERT_EQ(large.entries.size(), 100001);
    EXPECT_EQ(large.entries.last().number, 100001);
    // The description comes through at full length; nothing cuts it.
    EXPECT_EQ(large.entries.last().desc.size(), 10 * 1024 * 1024);

    // Deep nesting through "items": the picture walk stays bounded.
    QJsonObject deep{{"img", "deep.png"}};
    for (int i = 0; i < 200; ++i)
        deep = QJsonObject{{"items", QJsonArray{deep}}};
    const QJsonArray nested{deep, QJsonObject{{"img", "top.png"}}};
    // The walk gives up before it reaches "deep.png", 200 levels down, but only for that branch:
    // the element next to it is still read.
    EXPECT_EQ(PictureNames(nested), QStringList({"top.png"}));
    // And a nesting depth the JSON reader refuses reads as an empty document.
    const QByteArray tooDeep = QByteArray(100000, '[') + QByteArray(100000, ']');
    EXPECT_TRUE(ParseArray(tooDeep).isEmpty());
}

TEST(ContentIds, DecodingAndFileNames)
{
    EXPECT_EQ(IdFromText(QStringLiteral("0123456789abcdef01234567")).toHex(), QByteArray("0123456789abcdef01234567"));
    EXPECT_TRUE(IdFromText(QStringLiteral("0123456789abcdef0123456")).isEmpty());
    EXPECT_TRUE(IdFromText(QStringLiteral("0123456789abcdef0123456g")).isEmpty());
    // This text has exactly 24 characters, so it is refused for what they are and not for the
    // length.
    EXPECT_TRUE(IdFromText(QStringLiteral("../../../../../../../etc")).isEmpty());
    // Three bytes are enough here: writing an id as text does not ask for the 12 bytes that
    // reading one gives.
    EXPECT_EQ(IdToText(QByteArray::fromHex("ABCDEF")), QStringLiteral("abcdef"));
    const CourseInfo info = ReadCourseInfo(ParseObject(R"({"name": "N", "desc": "<i>d</i>", "img": "/etc/x.png"})"));
    EXPECT_EQ(info.name, QStringLiteral("N"));
    EXPECT_EQ(info.desc, QStringLiteral("<i>d</i>"));
    // The course's own picture follows the same rule as those of entries, so a path reads as
    // empty.
    EXPECT_TRUE(info.img.isEmpty());
}
