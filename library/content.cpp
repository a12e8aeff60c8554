// Course content model: parsing of the course documents and the outline build rules.
#include "library/content.h"

#include "media/captions.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>

#include <cmath>
#include <limits>

namespace {

// Products of document numbers (minutes * 60) can leave the int range; saturate rather than
// wrap so a hostile value cannot turn into a negative duration.
int Saturate(qint64 v)
{
    // Callers must widen before they multiply, as both calls in BuildOutline do with qint64(x) *
    // 60; an int product would already have wrapped by here. 40000000 minutes make 2400000000
    // seconds, which comes back as 2147483647.
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// For single picture fields: a refused name only blanks the field, and the entry or question that
// carries it is kept.
QString PlainOrEmpty(const QString& name)
{
    return IsPlainFileName(name) ? name : QString();
}

// Refused names and non-strings (which read as empty) are dropped, so positions may shift against
// the document. Duplicates stay; CollectPictures filters them itself.
QStringList PlainNames(const QJsonArray& array)
{
    QStringList names;
    for (const QJsonValue& v : array) {
        const QString name = ReadString(v);
        if (IsPlainFileName(name))
            names.append(name);
    }
    return names;
}

// Gives one chapter per element in document order, unsorted; an element that is not an object
// becomes an unnamed chapter at 0. Chapter times are taken as they stand, while the entry's own
// "time" is divided by 1000.
QVector<Chapter> ReadChapters(const QJsonArray& items)
{
    QVector<Chapter> chapters;
    chapters.reserve(items.size());
    for (const QJsonValue& v : items) {
        const QJsonObject o = ReadObject(v);
        chapters.append({ReadString(o.value(QLatin1String("name"))), ReadInt(o.value(QLatin1String("time")))});
    }
    return chapters;
}

// No element is dropped, even one with an unreadable id, so the result is as long as the array and
// agrees with questionCount in BuildOutline.
QVector<Question> ReadQuestions(const QJsonArray& items)
{
    QVector<Question> questions;
    questions.reserve(items.size());
    for (const QJsonValue& v : items) {
        const QJsonObject o = ReadObject(v);
        Question q;
        q.idText = ReadString(o.value(QLatin1String("_id")));
        q.id = IdFromText(q.idText);
        q.desc = ReadString(o.value(QLatin1String("desc")));
        q.img = PlainOrEmpty(ReadString(o.value(QLatin1String("img"))));
        // An option that is not a string is kept as an empty text. Skipping it would move the
        // later options up, and the correct answer is known only by being option 0.
        for (const QJsonValue& opt : ReadArray(o.value(QLatin1String("opts"))))
            q.opts.append(ReadString(opt));
        questions.append(q);
    }
    return questions;
}

// Points the "/img" picture sources of a text body at the data folder. Only the src of img
// tags is touched: a link or plain text that mentions "/img" stays as written (a rewritten
// web address would carry the local folder's path out of the program).
QString PicturesIntoFolder(const QString& html, const QString& dataFolder)
{
    // <img ... src= with any attributes before it (quoted values may hold '>'), then an
    // optional quote, then "/img".
    static const QRegularExpression source(
        QStringLiteral("(<\\s*img\\b(?:[^>\"']|\"[^\"]*\"|'[^']*')*?\\ssrc\\s*=\\s*[\"']?)(?-i:/img)"),
        QRegularExpression::CaseInsensitiveOption);
    // The path lands inside an attribute value, where a raw double quote would end the src early.
    const QString folder = dataFolder.toHtmlEscaped();
    QString out;
    // End of the last replaced piece in html; the text from here to the next match is copied
    // unchanged.
    int last = 0;
    for (auto it = source.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += html.midRef(last, m.capturedStart() - last);
        // Group 1 runs from the tag's start through the optional opening quote and leaves "/img"
        // out, so the folder takes the place of "/img" alone. With the folder /c/data,
        // src="/img/a.png" becomes src="/c/data/a.png". The (?-i:) part keeps "/img"
        // case-sensitive although tag and attribute names are not.
        out += m.captured(1) + folder;
        last = m.capturedEnd();
    }
    out += html.midRef(last);
    return out;
}

void CollectPictures(const QJsonArray& array, QStringList& names, int depth)
{
    // Our own documents nest one level (entries -> items); the cap only stops hostile input.
    if (depth > 32)
        return;
    // Nested items are walked before the element's own "img" and "imgs", so a question's picture
    // comes ahead of its exam's. The one list is passed down through the recursion, which makes
    // the duplicate test cover all levels.
    for (const QJsonValue& v : array) {
        const QJsonObject o = ReadObject(v);
        if (o.contains(QLatin1String("items")))
            CollectPictures(ReadArray(o.value(QLatin1String("items"))), names, depth + 1);
        const QString img = ReadString(o.value(QLatin1String("img")));
        if (IsPlainFileName(img) && !names.contains(img))
            names.append(img);
        for (const QString& n : PlainNames(ReadArray(o.value(QLatin1String("imgs")))))
            if (!names.contains(n))
                names.append(n);
    }
}

}  // namespace

int ReadInt(const QJsonValue& value)
{
    // There is no conversion from text: the string "5" reads as 0, not 5.
    if (!value.isDouble())
        return 0;
    const double d = value.toDouble();
    // Fractions are refused, not rounded: 1.5 reads as 0.
    if (!std::isfinite(d) || d != std::trunc(d))
        return 0;
    // Must come before the cast, because converting a double outside the int range is undefined
    // behaviour. Both int limits are exact as doubles, so the comparison is exact too.
    if (d < static_cast<double>(std::numeric_limits<int>::min()) || d > static_cast<double>(std::numeric_limits<int>::max()))
        return 0;
    return static_cast<int>(d);
}

qint64 ReadInt64(const QJsonValue& value)
{
    if (!value.isDouble())
        return 0;
    const double d = value.toDouble();
    constexpr double kExact = 9007199254740992.0;  // 2^53
    // Above 2^53 neighbouring whole numbers share one double, so the value read might not be the
    // one written.
    if (!std::isfinite(d) || d != std::trunc(d) || d > kExact || d < -kExact)
        return 0;
    return static_cast<qint64>(d);
}

QString ReadString(const QJsonValue& value)
{
    return value.isString() ? value.toString() : QString();
}

QJsonArray ReadArray(const QJsonValue& value)
{
    return value.isArray() ? value.toArray() : QJsonArray();
}

Listing ListingOf(const QJsonObject& o, QString* type)
{
    *type = ReadString(o.value(QLatin1String("type")));
    // A missing or non-numeric "stat" also reads as 0 and hides the element.
    if (ReadInt(o.value(QLatin1String("stat"))) == 0)
        return Listing::Skipped;
    const bool media = *type == QLatin1String("vid") || *type == QLatin1String("aud");
    // Only an empty or missing array counts as having no servers; [0, 0] is still listed, with
    // both masks 0.
    if (media && ReadArray(o.value(QLatin1String("cdn"))).isEmpty())
        return Listing::Skipped;
    return *type == QLatin1String("seg") ? Listing::Segment : Listing::Numbered;
}

QJsonObject ReadObject(const QJsonValue& value)
{
    return value.isObject() ? value.toObject() : QJsonObject();
}

QJsonObject ParseObject(const QByteArray& json)
{
    // Text that fails to parse gives a null document, for which isObject() is false, so errors and
    // a top-level array take the same path.
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    return doc.isObject() ? doc.object() : QJsonObject();
}

QJsonArray ParseArray(const QByteArray& json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    return doc.isArray() ? doc.array() : QJsonArray();
}

QByteArray IdFromText(const QString& text)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{24}$"));
    // The check has to come first because fromHex skips characters that are not hex digits instead
    // of failing, so a malformed id could decode to some other id.
    if (!hex.match(text).hasMatch())
        return QByteArray();
    return QByteArray::fromHex(text.toLatin1());
}

QString IdToText(const QByteArray& id)
{
    // Upper-case ids do not survive the round trip through IdFromText, which is why entries also
    // keep idText for comparing with the document's own spelling.
    return QString::fromLatin1(id.toHex());
}

bool IsPlainFileName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // Backslash and colon are refused on every platform, not just where they separate paths or
    // drives.
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() == 0)
            return false;
    return true;
}

QString ConfinedPicturePath(const QString& name, const QString& dataFolder)
{
    if (dataFolder.isEmpty())
        return QString();
    const QUrl url(name);
    // A plain absolute path has no file: scheme, so isLocalFile() is false and the name is used as
    // given.
    const QString path = url.isLocalFile() ? url.toLocalFile() : name;
    const QFileInfo file(path);
    // A relative path would be resolved against the process's working directory, which says
    // nothing about the course.
    if (!file.isAbsolute() || !IsPlainFileName(file.fileName()))
        return QString();
    const QString canonical = file.canonicalFilePath();
    const QString folder = QDir(dataFolder).canonicalPath();
    // Both sides are canonical, so a data folder reached through a symlink still matches. A path
    // that does not exist has an empty canonical form and is refused. The parent must be equal,
    // not merely a prefix: data/sub/a.png has the parent data/sub and fails.
    if (canonical.isEmpty() || folder.isEmpty() || QFileInfo(canonical).absolutePath() != folder)
        return QString();
    return canonical;
}

QString MediaFileName(const QByteArray& id, bool low)
{
    return IdToText(id) + (low ? QStringLiteral("L.vexa") : QStringLiteral(".vexa"));
}

QString MediaFilePath(const QString& folder, const QByteArray& id, bool low)
{
    return QDir(folder).filePath(MediaFileName(id, low));
}

QString DataFolderOf(const QString& courseFolder)
{
    return QDir(courseFolder).filePath(QStringLiteral("data"));
}

QStringList ReadCaptionLanguages(const QJsonValue& value)
{
    QStringList langs;
    for (const QJsonValue& v : ReadArray(value)) {
        const QString tag = ReadString(v);
        // The cap counts kept tags, so refused and repeated ones do not use up places. The first
        // 16 in document order win.
        if (IsCaptionLanguage(tag) && !langs.contains(tag) && langs.size() < 16)
            langs << tag;
    }
    return langs;
}

MediaItem MediaItemOf(const ContentEntry& entry)
{
    MediaItem item;
    item.id = entry.id;
    // Index 0 of size and cdn is the standard file and index 1 the low-complexity one, the same
    // order ChooseVariant relies on.
    item.normal.size = entry.size[0];
    item.normal.serverMask = entry.cdn[0];
    item.low.size = entry.size[1];
    item.low.serverMask = entry.cdn[1];
    item.audio = entry.audio;
    item.duration = entry.duration;
    item.name = entry.name;
    item.image = entry.img;
    for (const Chapter& c : entry.chapters)
        item.chapters.append({c.start, c.name});
    item.captions = entry.captions;
    return item;
}

MediaVariant ChooseVariant(const ContentEntry& media, bool vlow)
{
    MediaVariant v;
    // Sizes {900, 0} give index 0 even with vlow on, so size and cdn are taken from the same file.
    v.low = vlow && media.size[1] != 0;
    v.index = v.low ? 1 : 0;
    v.size = media.size[v.index];
    v.cdn = media.cdn[v.index];
    return v;
}

CourseInfo ReadCourseInfo(const QJsonObject& info)
{
    CourseInfo c;
    c.name = ReadString(info.value(QLatin1String("name")));
    c.desc = ReadString(info.value(QLatin1String("desc")));
    c.img = PlainOrEmpty(ReadString(info.value(QLatin1String("img"))));
    return c;
}

QStringList ReadPassedExams(const QJsonObject& user)
{
    QStringList ids;
    // Tested with isString() because ReadString would turn a non-string into an empty id in the
    // list.
    for (const QJsonValue& v : ReadArray(user.value(QLatin1String("exams"))))
        if (v.isString())
            ids.append(v.toString());
    return ids;
}

// Makes one pass over the content, carrying the current segment, the latest guarding exam and the
// running number from element to element. Entries refer to segments and exams by index, so neither
// list may be reordered or thinned out afterwards without remapping those indexes.
CourseOutline BuildOutline(const QString& folder, const QJsonObject& info, const QJsonArray& content,
                           const QJsonObject& user)
{
    CourseOutline out;
    out.folder = folder;
    out.info = ReadCourseInfo(info);
    out.passedExams = ReadPassedExams(user);
    const QString dataFolder = DataFolderOf(folder);

    int segment = -1;
    // Not reset by a new segment: an exam guards everything after it until the next "preq" exam.
    // For video, preq exam, video, preq exam, video the prerequisites are -1, -1, 1, 1, 3.
    int prerequisite = -1;
    int number = 0;
    for (const QJsonValue& value : content) {
        const QJsonObject o = ReadObject(value);
        QString type;
        const Listing listing = ListingOf(o, &type);
        if (listing == Listing::Skipped)
            continue;
        const bool media = type == QLatin1String("vid") || type == QLatin1String("aud");
        const QJsonArray cdn = ReadArray(o.value(QLatin1String("cdn")));
        const QString name = ReadString(o.value(QLatin1String("name")));
        const QString desc = ReadString(o.value(QLatin1String("desc")));
        if (listing == Listing::Segment) {
            out.segments.append({name, desc});
            segment = out.segments.size() - 1;
            continue;
        }
        ++number;  // unknown types consume a number too
        ContentEntry e;
        if (media)
            e.kind = ContentKind::Media;
        else if (type == QLatin1String("txt") || type == QLatin1String("dls"))
            e.kind = ContentKind::Text;
        else if (type == QLatin1String("exm"))
            e.kind = ContentKind::Exam;
        else
            continue;
        e.type = type;
        e.idText = ReadString(o.value(QLatin1String("_id")));
        e.id = IdFromText(e.idText);
        // The number is already taken here, so dropping the entry leaves a gap and the later
        // numbers stay put.
        if (e.id.isEmpty() && e.kind != ContentKind::Text)
            continue;
        e.number = number;
        e.name = name;
        e.desc = desc;
        e.img = PlainOrEmpty(ReadString(o.value(QLatin1String("img"))));
        e.imgs = PlainNames(ReadArray(o.value(QLatin1String("imgs"))));
        e.segment = segment;
        // Holds the exam before this entry, as the update comes after the append below; an exam
        // therefore never guards itself.
        e.prerequisite = prerequisite;
        e.dir = folder;
        // The unit depends on the kind: divided by 1000 for media, minutes for texts. Exams ignore
        // it and use the time inside their "exam" object.
        const int time = ReadInt(o.value(QLatin1String("time")));
        const QJsonArray items = ReadArray(o.value(QLatin1String("items")));
        switch (e.kind) {
        case ContentKind::Media: {
            e.audio = type == QLatin1String("aud");
            const QJsonArray size = ReadArray(o.value(QLatin1String("size")));
            for (int i = 0; i < 2; ++i) {
                // at() past the end gives an undefined value, which reads as 0, so a one-element
                // size array means no low-complexity file.
                e.size[i] = ReadInt64(size.at(i));
                e.cdn[i] = ReadInt(cdn.at(i));
            }
            e.chapters = ReadChapters(items);
            e.captions = ReadCaptionLanguages(o.value(QLatin1String("captions")));
            // Whole seconds, rounded toward zero: 90500 becomes 90.
            e.duration = time / 1000;
            break;
        }
        case ContentKind::Text:
            e.text = PicturesIntoFolder(ReadString(o.value(QLatin1String("text"))), dataFolder);
            e.duration = Saturate(qint64(time) * 60);
            break;
        case ContentKind::Exam: {
            const QJsonObject exam = ReadObject(o.value(QLatin1String("exam")));
            e.questions = ReadQuestions(items);
            e.questionCount = items.size();
            e.minutes = ReadInt(exam.value(QLatin1String("time")));
            e.mark = ReadInt(exam.value(QLatin1String("mark")));
            e.wait = ReadInt(exam.value(QLatin1String("wait")));
            e.preq = ReadInt(exam.value(QLatin1String("preq"))) != 0;
            e.online = ReadInt(exam.value(QLatin1String("online"))) != 0;
            // An exact, case-sensitive comparison of the id as written, not of the decoded bytes.
            e.passed = out.passedExams.contains(e.idText);
            e.duration = Saturate(qint64(e.minutes) * 60);
            break;
        }
        }
        out.entries.append(e);
        // Runs after the append, so size() - 1 is this exam's own index. Exams without "preq"
        // leave the earlier guard in force.
        if (e.kind == ContentKind::Exam && e.preq)
            prerequisite = out.entries.size() - 1;
    }
    return out;
}

QStringList PictureNames(const QJsonArray& content)
{
    QStringList names;
    CollectPictures(content, names, 0);
    return names;
}

QVector<QByteArray> MediaIds(const QJsonArray& content)
{
    QVector<QByteArray> ids;
    for (const QJsonValue& value : content) {
        const QJsonObject o = ReadObject(value);
        const QString type = ReadString(o.value(QLatin1String("type")));
        // Tests the type directly instead of through ListingOf, which would drop hidden lessons
        // and those without servers.
        if (type != QLatin1String("vid") && type != QLatin1String("aud"))
            continue;
        const QByteArray id = IdFromText(ReadString(o.value(QLatin1String("_id"))));
        // Compares decoded bytes, so the same id in upper and lower case counts once.
        if (!id.isEmpty() && !ids.contains(id))
            ids.append(id);
    }
    return ids;
}

QString DurationText(int seconds)
{
    // Negative input shows as "0:00".
    if (seconds < 0)
        seconds = 0;
    const int h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    QString text = QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
    static const QRegularExpression leading(QStringLiteral("^0:0?"));
    // Hours are always written first, then a leading "0:" goes together with one following zero if
    // there is one: "0:01:30" becomes "1:30" and "0:10:00" becomes "10:00". "10:00:00" does not
    // start with 0 and stays whole.
    return text.remove(leading);
}
