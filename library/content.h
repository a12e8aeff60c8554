// Course content model: the three course documents (course info, course content, group user
// record) parsed into plain value types, and the rules that turn the content into the outline
// (listing test, numbering, segments, prerequisite chain, passed exams, durations).
//
// Everything here is a value: copy freely, hand copies to worker threads. Nothing here touches
// a widget or the database. Parsing never fails: damaged or hostile documents read as empty
// objects/arrays and unreadable fields take their defaults (numbers 0, strings empty).
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVector>

#include "media/media_item.h"

// Kind of a listed non-segment entry.
enum class ContentKind { Media = 0, Text = 1, Exam = 2 };

// One chapter mark of a media entry; `start` in whole seconds.
struct Chapter {
    QString name;
    int start = 0;
};

// One exam question. Option 0 is the correct answer (the exam screen shuffles them).
struct Question {
    QByteArray id;       // 12 raw bytes; empty when "_id" is not 24 hex digits
    QString idText;      // "_id" exactly as written in the document
    QString desc;        // HTML
    QString img;         // plain picture file name in the data folder, or empty
    QStringList opts;    // HTML option texts, as written
};

// Course info document ("name", "desc", "img").
struct CourseInfo {
    QString name;
    QString desc;        // HTML fragment
    QString img;         // plain file name in the data folder, or empty
};

// A segment of the outline.
struct Segment {
    QString name;
    QString desc;        // HTML fragment
};

// One listed non-segment entry. Fields that do not apply to `kind` keep their defaults.
struct ContentEntry {
    // common
    QByteArray id;          // "_id" decoded: 12 raw bytes (media and exam entries always have
                            // one; texts may have none, an empty id)
    QString idText;         // "_id" exactly as written (passed-exam matching uses this)
    QString type;           // "vid", "aud", "txt", "dls" or "exm" (also the icon key)
    ContentKind kind = ContentKind::Media;
    int number = 0;         // 1-based among listed non-segment entries (unknown types count)
    QString name;
    QString desc;           // HTML fragment, unchanged
    int duration = 0;       // seconds: media time/1000, text time*60, exam minutes*60
    QString img;            // plain picture file name, or empty
    QStringList imgs;       // further plain picture file names
    int segment = -1;       // index into CourseOutline::segments, -1 at the top level
    int prerequisite = -1;  // index into CourseOutline::entries of the guarding exam, or -1
    QString dir;            // the course folder (pictures lie in its "data" subfolder)

    // media ("vid", "aud")
    bool audio = false;
    qint64 size[2] = {0, 0};  // bytes: [0] standard file, [1] low-complexity file (0: none)
    int cdn[2] = {0, 0};    // server masks, bit i = download server i
    QVector<Chapter> chapters;
    QStringList captions;   // caption languages ("captions"), see ReadCaptionLanguages

    // text ("txt", "dls"): body with every "/img" replaced by the data folder's path
    QString text;

    // exam ("exm")
    QVector<Question> questions;
    int questionCount = 0;
    int mark = 0;           // percent needed to pass; not range-limited
    int minutes = 0;        // time limit, 0 = untimed
    int wait = 0;           // minutes after a failed attempt
    bool preq = false;
    bool online = false;
    bool passed = false;    // its idText is in the group's passed-exam list

    bool isMedia() const { return kind == ContentKind::Media; }
};

// The outline of one course: segments and listed entries in content order. An entry with
// segment == -1 precedes the first segment (the build rule guarantees it).
struct CourseOutline {
    QString folder;                   // course folder
    CourseInfo info;
    QVector<Segment> segments;
    QVector<ContentEntry> entries;
    QStringList passedExams;          // the group's "exams" list as read
};

// Which of a media entry's two files applies; the one rule shared by player, outline menu and
// download list: the low-complexity file when `vlow` is on and size[1] != 0, else standard.
struct MediaVariant {
    bool low = false;
    int index = 0;          // index into size/cdn
    qint64 size = 0;        // expected bytes
    int cdn = 0;            // server mask
};
MediaVariant ChooseVariant(const ContentEntry& media, bool vlow);

// "<lower-case hex id>[L].vexa" and its path in `folder`.
QString MediaFileName(const QByteArray& id, bool low);
QString MediaFilePath(const QString& folder, const QByteArray& id, bool low);

// The course's picture folder: "<course folder>/data".
QString DataFolderOf(const QString& courseFolder);

// The value copy of a media entry that the playback engine plays: id, both files, kind,
// duration, name, picture and chapters.
MediaItem MediaItemOf(const ContentEntry& entry);

// --- reading rules -------------------------------------------------------------------------

// A JSON number that is a whole value in the signed 32-bit range; anything else is 0.
int ReadInt(const QJsonValue& value);
// A JSON number that is a whole value exactly representable in a double (|v| <= 2^53); anything
// else is 0. Media sizes are read so: a lesson file may be larger than 2 GiB.
qint64 ReadInt64(const QJsonValue& value);
// A media entry's optional "captions" field: an array of language tags, one caption file
// "<id>.<lang>.vtt" each beside the media file. Only tags IsCaptionLanguage accepts are kept,
// without duplicates, at most 16; anything else (another type, a missing field) reads as none.
QStringList ReadCaptionLanguages(const QJsonValue& value);
// The string, or empty for any other type.
QString ReadString(const QJsonValue& value);
QJsonArray ReadArray(const QJsonValue& value);
QJsonObject ReadObject(const QJsonValue& value);
// How the outline lists one element of the content document: not at all (hidden, or a lesson
// without servers), as a segment header, or as a numbered entry (an unknown type takes a number
// too). type: the element's "type".
enum class Listing { Skipped, Segment, Numbered };
Listing ListingOf(const QJsonObject& element, QString* type);
// Documents that do not parse (or are of the other shape) read as empty.
QJsonObject ParseObject(const QByteArray& json);
QJsonArray ParseArray(const QByteArray& json);

// 24 hex digits (either case) -> 12 bytes; anything else -> empty.
QByteArray IdFromText(const QString& text);
// Lower-case hex of raw id bytes.
QString IdToText(const QByteArray& id);

// True for a name that may become a file in the data folder: not empty, no '/' or '\\', not
// "." or "..", no NUL, no drive colon. Picture names from documents pass this or are dropped.
bool IsPlainFileName(const QString& name);

// The picture file a document names (an absolute path or a file: URL), canonical, when it lies
// directly in `dataFolder` under a plain file name; empty otherwise (relative names, other
// folders, "../" tricks and symlinks that lead out included) or when `dataFolder` is empty.
QString ConfinedPicturePath(const QString& name, const QString& dataFolder);

CourseInfo ReadCourseInfo(const QJsonObject& info);
// The group user record's "exams" list (non-strings skipped).
QStringList ReadPassedExams(const QJsonObject& user);

// Builds the outline from the three documents. `folder` is the course folder. A media or exam
// entry whose "_id" is not 24 hex digits is left out like an unknown type (it keeps its number):
// its id would name its file, its stored values and its reports.
CourseOutline BuildOutline(const QString& folder, const QJsonObject& info, const QJsonArray& content,
                           const QJsonObject& user);

// Every picture file name the content names ("img", "imgs", recursing into "items"), listed or
// not, in walk order, without duplicates; names that are not plain file names are left out.
QStringList PictureNames(const QJsonArray& content);

// The ids of every media entry ("vid", "aud") of the content, listed or not, whose "_id" is 24
// hex digits, in content order without duplicates.
QVector<QByteArray> MediaIds(const QJsonArray& content);

// "h:mm:ss" with a leading "0:" and the zero after it removed: 90 -> "1:30", 45 -> "0:45",
// 600 -> "10:00", 3725 -> "1:02:05".
QString DurationText(int seconds);

Q_DECLARE_METATYPE(ContentEntry)
