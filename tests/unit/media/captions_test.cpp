// The WebVTT reader against valid and hostile files: timings, ordering, markup kept as text,
// size and cue limits, UTF-8, and the direction and file-name rules around it.
#include <gtest/gtest.h>

#include "media/captions.h"

namespace {

// Times are in milliseconds. The text is UTF-8 and has to go through fromUtf8 before it is
// compared, since some cases hold letters outside ASCII.
struct Expect {
    qint64 start, end;
    const char* text;
};

// A case with an error set is judged only by the refusal text and by having no cues; its cues and
// problems are not looked at.
struct FileCase {
    const char* name;
    QByteArray bytes;
    const char* error;              // substring of the refusal, or nullptr when read
    std::vector<Expect> cues;       // in shown order
    std::vector<const char*> problems;  // substrings, one per problem, in order
};

// Flattens the cues to one string, such as "[0-1000 x]", so that one comparison covers their
// number, order, times and text. The text goes in with the last arg call, because a later call
// would replace a "%1" that happened to stand in it.
QString Cues(const CaptionTrack& t)
{
    QString s;
    for (const CaptionCue& c : t.cues)
        s += QStringLiteral("[%1-%2 %3]").arg(c.startMs).arg(c.endMs).arg(c.text);
    return s;
}

}  // namespace

TEST(CaptionsRead, TableOfValidAndHostileFiles)
{
    const std::vector<FileCase> cases = {
        {"minimal with identifiers, settings, CRLF and BOM",
         QByteArray("\xEF\xBB\xBFWEBVTT - lesson one\r\n\r\n1\r\n00:01.000 --> 00:02.500 align:start line:90%\r\nHello\r\n"
                    "world\r\n\r\n01:00:00.000 --> 01:00:01.000\r\nlate\r\n"),
         nullptr, {{1000, 2500, "Hello\nworld"}, {3600000, 3601000, "late"}}, {}},
        {"NOTE, STYLE and REGION blocks are skipped",
         "WEBVTT\n\nNOTE a comment\n--> not a cue\n\nSTYLE\n::cue { color: red }\n\nREGION\nid:r\n\n"
         "00:00.000 --> 00:01.000\nx\n",
         nullptr, {{0, 1000, "x"}}, {}},
        {"WebVTT tags dropped, references decoded",
         "WEBVTT\n\n00:00.000 --> 00:01.000\n<v Roxana><b>bold</b> <c.yellow.big>c</c> <i>i</i> <u>u</u> "
         "<lang fa>\xd8\xb3</lang> <ruby>k<rt>r</rt></ruby><00:00.500> t &amp; &lt;&gt; &#x41;&#66;</v>\n",
         nullptr, {{0, 1000, "bold c i u \xd8\xb3 kr t & <> AB"}}, {}},
        {"HTML and scripts stay as text and are reported",
         "WEBVTT\n\n00:00.000 --> 00:01.000\n<script>alert(1)</script><img src=http://x/y.png>\n",
         nullptr, {{0, 1000, "<script>alert(1)</script><img src=http://x/y.png>"}},
         {"<script>", "</script>", "<img src=http://x/y.png>"}},
        {"a bare less-than sign is text and no problem",
         "WEBVTT\n\n00:00.000 --> 00:01.000\n3 < 4 and 5 > 2 &bogus; & x\n",
         nullptr, {{0, 1000, "3 < 4 and 5 > 2 &bogus; & x"}}, {}},
        {"malformed timestamps drop their cue only",
         "WEBVTT\n\n00:01.00 --> 00:02.000\na\n\n00:61.000 --> 00:62.000\nb\n\n1:00:00.000 --> 1:00:01.000\nc\n\n"
         "00:00:01.000 --> nonsense\nd\n\n00:03.000 --> 00:04.000\ngood\n\n999999999:00:00.000 --> 999999999:00:01.000\nhuge\n",
         nullptr, {{3000, 4000, "good"}},
         {"line 3: malformed", "line 6: malformed", "line 9: malformed", "line 12: malformed", "line 18: malformed"}},
        {"a cue ending before it starts is left out",
         "WEBVTT\n\n00:05.000 --> 00:04.000\nback\n\n00:05.000 --> 00:05.000\nzero\n", nullptr, {},
         {"ends before it starts", "ends before it starts"}},
        {"out of order cues are sorted and reported; overlaps kept",
         "WEBVTT\n\n00:05.000 --> 00:08.000\nsecond\n\n00:01.000 --> 00:06.000\nfirst\n\n00:05.000 --> 00:07.000\nthird\n",
         nullptr, {{1000, 6000, "first"}, {5000, 8000, "second"}, {5000, 7000, "third"}}, {"out of order"}},
        {"a timing line inside a payload starts the next cue",
         "WEBVTT\n\n00:00.000 --> 00:01.000\none\n00:01.000 --> 00:02.000\ntwo\n", nullptr,
         {{0, 1000, "one"}, {1000, 2000, "two"}}, {}},
        {"a block without timing is reported", "WEBVTT\n\nstray text\nmore\n\n00:00.000 --> 00:01.000\nok\n",
         nullptr, {{0, 1000, "ok"}}, {"line 3: a block without a timing line"}},
        {"empty cue text is no cue", "WEBVTT\n\n00:00.000 --> 00:01.000\n<b></b>\n", nullptr, {}, {}},
        {"no signature", "WEBVTTX\n\n00:00.000 --> 00:01.000\nx\n", "WEBVTT signature", {}, {}},
        {"an SRT file", "1\n00:00:01,000 --> 00:00:02,000\nx\n", "WEBVTT signature", {}, {}},
        {"empty file", "", "WEBVTT signature", {}, {}},
        {"invalid UTF-8", QByteArray("WEBVTT\n\n00:00.000 --> 00:01.000\nab\xC3(\n"), "not valid UTF-8 (byte 34)", {}, {}},
        {"overlong UTF-8", QByteArray("WEBVTT\n\xC0\xAF"), "not valid UTF-8", {}, {}},
        {"UTF-8 surrogate", QByteArray("WEBVTT\n\xED\xA0\x80"), "not valid UTF-8", {}, {}},
        {"cut-short UTF-8", QByteArray("WEBVTT\n\xE2\x82"), "not valid UTF-8", {}, {}},
        {"too large", QByteArray("WEBVTT\n\n") + QByteArray(int(kMaxCaptionFileBytes), 'a'), "larger than", {}, {}},
        {"NUL bytes become replacement characters", QByteArray("WEBVTT\n\n00:00.000 --> 00:01.000\na\0b\n", 36),
         nullptr, {{0, 1000, "a\xef\xbf\xbd" "b"}}, {}},
    };
    for (const FileCase& c : cases) {
        // Names the case in a failure message, as all cases share the same source lines.
        SCOPED_TRACE(c.name);
        const CaptionTrack t = ReadCaptions(c.bytes);
        // A refused file must give no cues at all, not even those that come before the fault: in
        // the first invalid UTF-8 case the timing line ahead of the bad byte is well formed.
        if (c.error) {
            EXPECT_TRUE(t.error.contains(QString::fromUtf8(c.error))) << t.error.toStdString();
            EXPECT_TRUE(t.cues.isEmpty());
            continue;
        }
        EXPECT_TRUE(t.ok()) << t.error.toStdString();
        QString want;
        for (const Expect& e : c.cues)
            want += QStringLiteral("[%1-%2 %3]").arg(e.start).arg(e.end).arg(QString::fromUtf8(e.text));
        EXPECT_EQ(Cues(t).toStdString(), want.toStdString());
        // The count is asserted first because the loop below indexes the problems by position. A
        // mismatch leaves the whole test, so the cases after it do not run.
        ASSERT_EQ(t.problems.size(), int(c.problems.size())) << t.problems.join(QLatin1Char('|')).toStdString();
        for (size_t k = 0; k < c.problems.size(); ++k)
            EXPECT_TRUE(t.problems.at(int(k)).contains(QString::fromUtf8(c.problems[k]))) << t.problems.at(int(k)).toStdString();
    }
}

TEST(CaptionsRead, LongCuesAreCutAndManyProblemsAreCapped)
{
    // A cue of 10,000 characters (Persian letters, two UTF-16 units never split).
    QByteArray file("WEBVTT\n\n00:00.000 --> 00:01.000\n");
    // Each emoji takes four bytes in the file but two UTF-16 units in a QString, so 5000 of them
    // give the 10,000 that the problem message reports as characters.
    for (int i = 0; i < 5000; ++i)
        file += "\xf0\x9f\x98\x80";  // an emoji: a surrogate pair
    file += "\n";
    CaptionTrack t = ReadCaptions(file);
    ASSERT_EQ(t.cues.size(), 1);
    // The limit includes the ellipsis that marks the cut.
    EXPECT_LE(t.cues[0].text.size(), kMaxCueChars);
    EXPECT_TRUE(t.cues[0].text.endsWith(QChar(0x2026)));
    // If the cut fell between the two halves of an emoji, the unit before the ellipsis would be a
    // lone high surrogate.
    EXPECT_FALSE(t.cues[0].text.at(t.cues[0].text.size() - 2).isHighSurrogate());
    ASSERT_EQ(t.problems.size(), 1);
    EXPECT_TRUE(t.problems[0].contains(QStringLiteral("10000 characters")));

    QByteArray bad("WEBVTT\n\n");
    // Each block has an arrow but no valid times, so it brings one problem. Of the 500, 100 are
    // kept and a last line counts the other 400, which makes 101 entries.
    for (int i = 0; i < 500; ++i)
        bad += "xx --> yy\nz\n\n";
    t = ReadCaptions(bad);
    EXPECT_TRUE(t.cues.isEmpty());
    ASSERT_EQ(t.problems.size(), 101);
    EXPECT_EQ(t.problems.last().toStdString(), "… and 400 more problems");
}

TEST(CaptionsTime, CueTimesAndLookup)
{
    // Zero is a valid time, which is why a failure is reported as -1.
    EXPECT_EQ(ParseCueTime(QStringLiteral("00:00.000")), 0);
    // 12 × 60 + 34 = 754 seconds, plus 567 ms.
    EXPECT_EQ(ParseCueTime(QStringLiteral("12:34.567")), 754567);
    // The limit itself is accepted; the first bad value below is one millisecond past it.
    EXPECT_EQ(ParseCueTime(QStringLiteral("100:00:00.000")), kMaxCueTimeMs);
    for (const char* bad : {"100:00:00.001", "1:00.000", "00:00:00.0000", "00:00,000", " 00:00.000", "-0:00.000", "00:60.000"})
        EXPECT_EQ(ParseCueTime(QString::fromLatin1(bad)), -1) << bad;

    // The cues get the indexes 0, 1 and 2. The long one spans both others, so a lookup that
    // returned a single cue, or only the one that started last, would fail here.
    const CaptionTrack t = ReadCaptions("WEBVTT\n\n00:01.000 --> 00:10.000\nlong\n\n00:02.000 --> 00:03.000\nshort\n\n"
                                        "00:03.000 --> 00:04.000\nnext\n");
    EXPECT_EQ(CuesAt(t.cues, 999), QVector<int>());
    EXPECT_EQ(CuesAt(t.cues, 1000), QVector<int>({0}));
    EXPECT_EQ(CuesAt(t.cues, 2999), QVector<int>({0, 1}));
    // A cue covers its start but not its end: at 3000 the short cue is gone and the next one is
    // shown, so two cues that touch do not overlap for a moment.
    EXPECT_EQ(CuesAt(t.cues, 3000), QVector<int>({0, 2}));
    EXPECT_EQ(CuesAt(t.cues, 10000), QVector<int>());
}

TEST(CaptionsText, BaseDirectionFromFirstStrongCharacter)
{
    // Text without a strong character, empty text included, counts as left to right. The RLM case
    // is split into two literals because "abc" would be read as more digits of the hex escape.
    const struct {
        const char* text;
        bool rtl;
    } cases[] = {
        {"Hello \xd8\xb3\xd9\x84\xd8\xa7\xd9\x85", false},
        {"\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85 Qt!", true},                 // Farsi first, Latin inside
        {"1234. \xd8\xb3\xd9\x84\xd8\xa7\xd9\x85", true},               // digits and punctuation are weak
        {"\xc2\xab\xd9\x83\xd8\xaa\xd8\xa7\xd8\xa8\xc2\xbb", true},     // Arabic in guillemets
        {"\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d", true},                     // Hebrew
        {"\xe2\x80\x8f" "abc", true},                                   // RLM first
        {"123 ...", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CueIsRightToLeft(QString::fromUtf8(c.text)), c.rtl) << c.text;
}

TEST(CaptionsFiles, LanguageTagsAndFileNames)
{
    for (const char* good : {"en", "fa", "ckb", "ar", "pt-BR", "zh-Hant-TW"})
        EXPECT_TRUE(IsCaptionLanguage(QString::fromLatin1(good))) << good;
    // The tag becomes part of a file name, so dots, slashes and spaces are refused, as are tags of
    // the wrong shape: a single letter, nine letters in a row, digits alone, an underscore, or a
    // hyphen at either end.
    for (const char* bad : {"", "e", "../x", "en.vtt", "en/fa", "en_US", "abcdefghi", "-en", "en-", "e n", "12"})
        EXPECT_FALSE(IsCaptionLanguage(QString::fromLatin1(bad))) << bad;

    // Twelve bytes give the 24 hex digits of the name. The 11 bytes tried below would give 22, and
    // the result is an empty name.
    const QByteArray id = QByteArray::fromHex("0123456789abcdef01234567");
    EXPECT_EQ(CaptionFileName(id, QStringLiteral("fa")), QStringLiteral("0123456789abcdef01234567.fa.vtt"));
    EXPECT_TRUE(CaptionFileName(id, QStringLiteral("../fa")).isEmpty());
    EXPECT_TRUE(CaptionFileName(id.left(11), QStringLiteral("fa")).isEmpty());
    QString hex, lang;
    // The way back from CaptionFileName: the name is split into its hex digits and its language.
    EXPECT_TRUE(IsCaptionFileName(QStringLiteral("0123456789abcdef01234567.ckb.vtt"), &hex, &lang));
    EXPECT_EQ(hex, QStringLiteral("0123456789abcdef01234567"));
    EXPECT_EQ(lang, QStringLiteral("ckb"));
    // The whole name has to match: a missing language, upper-case hex digits, another extension,
    // an extra dotted part and a 25th character before the first dot are all refused.
    for (const char* bad : {"0123456789abcdef01234567.vtt", "0123456789ABCDEF01234567.en.vtt",
                            "0123456789abcdef01234567.en.vexa", "0123456789abcdef01234567.e.n.vtt",
                            "0123456789abcdef01234567L.en.vtt"})
        EXPECT_FALSE(IsCaptionFileName(QString::fromLatin1(bad))) << bad;
}
