// The WebVTT reader and the caption file rules (media/captions.h).
#include "media/captions.h"

#include <QChar>
#include <QRegularExpression>
#include <QVector>

#include <algorithm>

namespace {

// Offset of the first byte that does not belong to well-formed UTF-8 (overlong forms,
// surrogates and code points past U+10FFFF included), or -1.
qint64 FirstInvalidUtf8(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qint64 n = bytes.size();
    qint64 i = 0;
    while (i < n) {
        const unsigned c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int more = 0;
        unsigned lo = 0x80, hi = 0xBF;  // the range of the second byte
        // C0 and C1 could only begin overlong forms, and F5 upwards would pass U+10FFFF. Together
        // with stray continuation bytes (80 to BF) they match no range here and are refused by the
        // last branch.
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            // After E0 a second byte below A0 would be an overlong form; after ED one above 9F
            // would be a surrogate. ED A0 80, for example, would spell U+D800 and is refused.
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            // The same narrowing for four bytes: F0 needs 90 or more to avoid an overlong form,
            // and F4 at most 8F, since F4 90 80 80 would be U+110000.
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else {
            return i;
        }
        // i + more is the index of the sequence's last byte, so it must lie below n. With n = 3
        // and E2 82 starting at 1, 1 + 2 >= 3 reports the cut sequence at 1. Failures name the
        // lead byte, not the continuation byte that broke it.
        if (i + more >= n)
            return i;
        for (int k = 1; k <= more; ++k) {
            const unsigned b = p[i + k];
            const unsigned first = k == 1 ? lo : 0x80, last = k == 1 ? hi : 0xBF;
            if (b < first || b > last)
                return i;
        }
        i += more + 1;
    }
    return -1;
}

// WebVTT's own tag names; their start and end tags are dropped from the shown text.
bool IsOwnTag(const QString& name)
{
    static const QStringList own = {QStringLiteral("c"), QStringLiteral("i"), QStringLiteral("b"),
                                    QStringLiteral("u"), QStringLiteral("v"), QStringLiteral("lang"),
                                    QStringLiteral("ruby"), QStringLiteral("rt")};
    return own.contains(name);
}

// A character reference at text[at] ('&'); appends its character and returns the length used,
// or 0 when it is not one we decode (the '&' then stays as written).
int DecodeReference(const QString& text, int at, QString& out)
{
    const int semi = text.indexOf(QLatin1Char(';'), at + 1);
    // The distance limit keeps a lone '&' from pairing with a semicolon far along the text. The
    // longest plain hex form, "&#x10FFFF;", has a distance of 9 and fits.
    if (semi < 0 || semi - at > 10)
        return 0;
    const QString name = text.mid(at + 1, semi - at - 1);
    static const QVector<QPair<QString, uint>> named = {
        {QStringLiteral("amp"), '&'},      {QStringLiteral("lt"), '<'},       {QStringLiteral("gt"), '>'},
        {QStringLiteral("quot"), '"'},     {QStringLiteral("apos"), '\''},    {QStringLiteral("nbsp"), 0xA0},
        {QStringLiteral("lrm"), 0x200E},   {QStringLiteral("rlm"), 0x200F},
    };
    for (const auto& n : named)
        if (n.first == name) {
            out += QChar(char16_t(n.second));
            // The length counts both '&' and ';', so "&lt;" gives 4 and the caller continues right
            // after it.
            return semi - at + 1;
        }
    if (name.size() < 2 || name.at(0) != QLatin1Char('#'))
        return 0;
    bool ok = false;
    const uint code = name.at(1) == QLatin1Char('x') || name.at(1) == QLatin1Char('X') ? name.mid(2).toUInt(&ok, 16)
                                                                                     : name.mid(1).toUInt(&ok, 10);
    // Zero, surrogates and values past U+10FFFF are not characters that can be shown, so such a
    // reference stays as written.
    if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
    return semi - at + 1;
}

// The whole timing line: "<start> --> <end>[ settings]". False when either time is malformed.
bool ParseTimingLine(const QString& line, qint64& start, qint64& end)
{
    // ReadCaptions passes only lines in which it found "-->", so arrow is not negative. "00:01.000
    // --> 00:02.500 align:start" gives 1000 and 2500; the settings are ignored.
    const int arrow = line.indexOf(QLatin1String("-->"));
    const QString left = line.left(arrow).trimmed();
    const QString right = line.mid(arrow + 3).trimmed();
    // The end time runs up to the first blank; cue settings may follow it.
    int blank = 0;
    while (blank < right.size() && right.at(blank) != QLatin1Char(' ') && right.at(blank) != QLatin1Char('\t'))
        ++blank;
    const QString endText = right.left(blank);
    start = ParseCueTime(left);
    end = ParseCueTime(endText);
    // Only the form of the two times is judged here; ReadCaptions checks their order.
    return start >= 0 && end >= 0;
}

// The keyword must stand as a whole word: "NOTE" and "NOTE text" match, "NOTES" does not.
bool StartsWithKeyword(const QString& line, const QString& word)
{
    return line.startsWith(word)
        && (line.size() == word.size() || line.at(word.size()) == QLatin1Char(' ') || line.at(word.size()) == QLatin1Char('\t'));
}

// Used for messages only. The ellipsis is added to the kept characters, so a shortened text has
// most + 1 of them.
QString Shorten(const QString& text, int most = 40)
{
    return text.size() <= most ? text : text.left(most) + QChar(0x2026);
}

// Limits the problem list of a badly broken file. ReadCaptions counts what goes beyond it and adds
// one closing line, so the list holds at most 101 entries.
constexpr int kMaxProblems = 100;

}  // namespace

qint64 ParseCueTime(const QString& text)
{
    // [hours:]minutes:seconds.thousandths; hours have two or more digits, the rest exactly two
    // and three.
    static const QRegularExpression pattern(QStringLiteral("^(?:([0-9]{2,9}):)?([0-9]{2}):([0-9]{2})\\.([0-9]{3})$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return -1;
    const qint64 hours = m.captured(1).isEmpty() ? 0 : m.captured(1).toLongLong();
    const qint64 minutes = m.captured(2).toLongLong(), seconds = m.captured(3).toLongLong();
    if (minutes > 59 || seconds > 59 || hours > 100)
        return -1;
    // "01:02:03.500" gives ((1 * 60 + 2) * 60 + 3) * 1000 + 500 = 3723500.
    const qint64 ms = ((hours * 60 + minutes) * 60 + seconds) * 1000 + m.captured(4).toLongLong();
    // An hour value of 100 passes the check above, so the exact limit is decided here:
    // 100:00:00.000 is accepted, 100:00:00.001 gives -1.
    return ms <= kMaxCueTimeMs ? ms : -1;
}

// Works in one pass from left to right and does not scan its output again, so "&lt;b&gt;" ends up
// as the visible text "<b>" and is not taken for a tag.
QString CuePlainText(const QString& payload, QStringList* foreign)
{
    QString out;
    out.reserve(std::min(payload.size(), kMaxCueChars * 2));
    for (int i = 0; i < payload.size();) {
        const QChar c = payload.at(i);
        if (c == QLatin1Char('<')) {
            const int close = payload.indexOf(QLatin1Char('>'), i + 1);
            if (close > i) {
                const QString inner = payload.mid(i + 1, close - i - 1);
                QString name = inner.startsWith(QLatin1Char('/')) ? inner.mid(1) : inner;
                // The tag name ends at a blank, line break or dot, so "c.yellow" is judged as "c"
                // and "v Ann" as "v".
                name = name.section(QRegularExpression(QStringLiteral("[ \\t\\n.]")), 0, 0);
                if (IsOwnTag(name) || (!inner.startsWith(QLatin1Char('/')) && ParseCueTime(inner) >= 0)) {
                    i = close + 1;
                    continue;
                }
                // Anything else is text as written; it is noted when it looks like a tag.
                if (foreign && !inner.isEmpty()
                    && (inner.at(0).isLetter() || inner.at(0) == QLatin1Char('/') || inner.at(0) == QLatin1Char('!'))) {
                    const QString shown = Shorten(QLatin1Char('<') + inner + QLatin1Char('>'));
                    if (!foreign->contains(shown))
                        foreign->append(shown);
                }
            }
            // Only the '<' is copied, and scanning goes on right behind it, so a real tag further
            // along is still found: "a < b <i>c</i>" becomes "a < b c". This also covers a '<'
            // with no '>' after it.
            out += c;
            ++i;
        } else if (c == QLatin1Char('&')) {
            const int used = DecodeReference(payload, i, out);
            if (used == 0)
                out += c;
            // An undecoded '&' was copied above, so one step is taken past it; the characters
            // after it are then read as ordinary text.
            i += used > 0 ? used : 1;
        } else if (c.unicode() < 0x20 && c != QLatin1Char('\n')) {
            out += QLatin1Char(' ');  // tabs and stray controls
            ++i;
        } else {
            out += c;
            ++i;
        }
    }
    // Lines without their outer blanks; blank lines dropped.
    QStringList lines;
    // Dropped tags can leave lines with nothing in them. If no line survives, the result is empty
    // and ReadCaptions leaves the cue out.
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines << trimmed;
    }
    return lines.join(QLatin1Char('\n'));
}

// The size, UTF-8 and signature checks come first and refuse the whole file with no cues. After
// them the lines are walked block by block, and a faulty block only adds a problem while reading
// goes on.
CaptionTrack ReadCaptions(const QByteArray& bytes)
{
    CaptionTrack track;
    if (bytes.size() > kMaxCaptionFileBytes) {
        track.error = QStringLiteral("larger than %1 bytes (%2 bytes)").arg(kMaxCaptionFileBytes).arg(bytes.size());
        track.refusal = CaptionRefusal::TooLarge;
        return track;
    }
    const qint64 bad = FirstInvalidUtf8(bytes);
    if (bad >= 0) {
        track.error = QStringLiteral("not valid UTF-8 (byte %1)").arg(bad);
        track.refusal = CaptionRefusal::NotUtf8;
        return track;
    }
    // The whole array: the QByteArray overload would stop at the first NUL byte.
    QString text = QString::fromUtf8(bytes.constData(), bytes.size());
    // A byte order mark would otherwise stand before the signature and make the check below fail.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(QChar(0), QChar(0xFFFD));
    // CRLF pairs go first. Replacing lone CRs first would turn each pair into two line breaks, and
    // the extra empty line would end a block after its first line.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (!StartsWithKeyword(lines.at(0), QStringLiteral("WEBVTT"))) {
        track.error = QStringLiteral("does not start with the WEBVTT signature");
        track.refusal = CaptionRefusal::NoSignature;
        return track;
    }

    int dropped = 0;
    auto problem = [&track, &dropped](int line, const QString& what) {
        if (track.problems.size() < kMaxProblems)
            track.problems << QStringLiteral("line %1: %2").arg(line + 1).arg(what);
        else
            ++dropped;
    };
    const int n = lines.size();
    int i = 1;
    while (i < n && !lines.at(i).isEmpty())  // the header block
        ++i;
    qint64 lastStart = 0;
    while (i < n) {
        if (lines.at(i).isEmpty()) {
            ++i;
            continue;
        }
        const int blockLine = i;
        const QString& first = lines.at(i);
        // Comment, style and region blocks are skipped up to the next blank line without a problem
        // being noted.
        if (StartsWithKeyword(first, QStringLiteral("NOTE")) || StartsWithKeyword(first, QStringLiteral("STYLE"))
            || StartsWithKeyword(first, QStringLiteral("REGION"))) {
            while (i < n && !lines.at(i).isEmpty())
                ++i;
            continue;
        }
        int timing = -1;
        // The timing line is the block's first line, or the second when a cue identifier stands
        // above it. The identifier is not kept.
        if (lines.at(i).contains(QLatin1String("-->")))
            timing = i;
        else if (i + 1 < n && lines.at(i + 1).contains(QLatin1String("-->")))
            timing = i + 1;
        if (timing < 0) {
            problem(blockLine, QStringLiteral("a block without a timing line is left out"));
            while (i < n && !lines.at(i).isEmpty())
                ++i;
            continue;
        }
        // The payload runs to a blank line, or to a line that is itself a timing line.
        i = timing + 1;
        QStringList payload;
        // Stopping at a line with "-->" lets a cue begin without a blank line before it; that line
        // then becomes the first of the next block.
        while (i < n && !lines.at(i).isEmpty() && !lines.at(i).contains(QLatin1String("-->")))
            payload << lines.at(i++);

        qint64 start = 0, end = 0;
        // i already stands past the payload, so leaving out this cue cannot lose the next one.
        if (!ParseTimingLine(lines.at(timing), start, end)) {
            problem(timing, QStringLiteral("malformed timestamp in \"%1\"; the cue is left out").arg(Shorten(lines.at(timing))));
            continue;
        }
        if (end <= start) {
            problem(timing, QStringLiteral("the cue ends before it starts; it is left out"));
            continue;
        }
        QStringList foreign;
        QString cue = CuePlainText(payload.join(QLatin1Char('\n')), &foreign);
        // CuePlainText does not tell where in the payload a tag stood, so the first payload line
        // is named.
        for (const QString& tag : qAsConst(foreign))
            problem(timing + 1, QStringLiteral("markup that is not WebVTT's own is shown as text: %1").arg(tag));
        if (cue.size() > kMaxCueChars) {
            problem(timing + 1, QStringLiteral("a cue of %1 characters is cut to %2").arg(cue.size()).arg(kMaxCueChars));
            // One place is kept for the ellipsis: 999 characters plus "…" make 1000. If the last
            // kept unit is the first half of a surrogate pair, it goes too, so that the cut does
            // not leave half a character.
            int keep = kMaxCueChars - 1;
            if (cue.at(keep - 1).isHighSurrogate())
                --keep;
            cue = cue.left(keep) + QChar(0x2026);
        }
        if (cue.isEmpty())
            continue;
        // An out-of-order cue is noted but kept; the sort below puts it in its place.
        if (start < lastStart)
            problem(timing, QStringLiteral("the cue starts before the one above it (out of order)"));
        lastStart = std::max(lastStart, start);
        track.cues.append({start, end, cue});
    }
    if (dropped > 0)
        track.problems << QStringLiteral("… and %1 more problems").arg(dropped);
    // CuesAt searches by start time and relies on this order.
    std::stable_sort(track.cues.begin(), track.cues.end(),
                     [](const CaptionCue& a, const CaptionCue& b) { return a.startMs < b.startMs; });
    return track;
}

// Digits, blanks and punctuation have no strong direction and are passed over, so the first letter
// decides. A leading mark counts as strong: "&rlm;", once decoded, makes the cue right to left.
bool CueIsRightToLeft(const QString& text)
{
    for (int i = 0; i < text.size(); ++i) {
        uint code = text.at(i).unicode();
        // A surrogate pair is joined into its code point first, since half a pair has no direction
        // of its own.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        switch (QChar::direction(code)) {
        case QChar::DirL:
            return false;
        case QChar::DirR:
        case QChar::DirAL:
            return true;
        default:
            break;
        }
    }
    return false;
}

// The binary search finds the end of the cues that have started by ms. All of these are then
// tested, because an early cue can outlast later ones: with 0-5000, 1000-2000 and 3000-4000, ms =
// 3000 gives indexes 0 and 2.
QVector<int> CuesAt(const QVector<CaptionCue>& cues, qint64 ms)
{
    QVector<int> at;
    const auto past = std::upper_bound(cues.begin(), cues.end(), ms,
                                       [](qint64 t, const CaptionCue& c) { return t < c.startMs; });
    for (auto it = cues.begin(); it != past; ++it)
        if (it->endMs > ms)
            at.append(int(it - cues.begin()));
    return at;
}

bool IsCaptionLanguage(const QString& tag)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z]{2,8}(?:-[A-Za-z0-9]{1,8})*$"));
    // The pattern allows any number of subtags, so the length is limited separately.
    return tag.size() <= 35 && pattern.match(tag).hasMatch();
}

QString CaptionFileName(const QByteArray& id, const QString& lang)
{
    if (id.size() != 12 || !IsCaptionLanguage(lang))
        return QString();
    // toHex writes lower-case digits, two for each of the 12 bytes, which is the form
    // IsCaptionFileName expects.
    return QString::fromLatin1(id.toHex()) + QLatin1Char('.') + lang + QStringLiteral(".vtt");
}

bool IsCaptionFileName(const QString& name, QString* idHex, QString* lang)
{
    static const QRegularExpression pattern(QStringLiteral("^([0-9a-f]{24})\\.([^./\\\\]+)\\.vtt$"));
    const QRegularExpressionMatch m = pattern.match(name);
    // The language part may not hold a dot, so a name with a further part before ".vtt" does not
    // match. idHex and lang are written only after both checks pass and keep their old values
    // otherwise.
    if (!m.hasMatch() || !IsCaptionLanguage(m.captured(2)))
        return false;
    if (idHex)
        *idHex = m.captured(1);
    if (lang)
        *lang = m.captured(2);
    return true;
}
