// Reading and checking a course package: the first stage of the import (see course_import.h).
#include "library/course_package.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "library/caption_files.h"
#include "library/content.h"
#include "library/course_import.h"
#include "media/byte_stream.h"
#include "media/container.h"

extern "C" {
#include <libavutil/error.h>
}

// Reads a course package folder into an ImportPlan and checks it, without writing anything.
// ReadPackage starts ReadWhole, which goes through the ids, the token, the JSON documents, the
// folder listings and finally the files themselves. The order matters, since the last step
// compares files with the content and lists read before it. The first failed step leaves one
// reason and ends the reading. Links and special files found in the media folders do not fail the
// package; they are left out and noted as skipped.
QByteArray PackagePath(const QString& path)
{
    return QFile::encodeName(path);
}

// lstat looks at the entry itself, so a link is reported as a link and not as its target. Missing
// stands for any failure of lstat. The answer describes one moment only, which is why
// OpenRegularFile checks again on the file it has opened.
PackageEntry EntryKind(const QString& path)
{
    struct stat st;
    if (::lstat(PackagePath(path).constData(), &st) != 0)
        return PackageEntry::Missing;
    if (S_ISLNK(st.st_mode))
        return PackageEntry::Link;
    if (S_ISREG(st.st_mode))
        return PackageEntry::Regular;
    if (S_ISDIR(st.st_mode))
        return PackageEntry::Directory;
    return PackageEntry::Other;
}

// Opens first and checks afterwards on the descriptor, so the checks and the later reads concern
// the same file even if the name is replaced meanwhile. A negative limit means no limit. The
// reason is worded to follow a file name, as in "token is missing".
bool OpenRegularFile(const QString& path, qint64 limit, QFile& file, QString& why)
{
    // O_NOFOLLOW makes a link as the last path component fail with ELOOP. O_NONBLOCK keeps the
    // open from waiting on a FIFO that has no writer, and O_NOCTTY keeps a terminal from becoming
    // the controlling one; the type check below then refuses both.
    const int fd = ::open(PackagePath(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        why = errno == ELOOP ? QStringLiteral("is a link (only regular files are read)")
            : errno == ENOENT ? QStringLiteral("is missing")
                              : QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        why = QStringLiteral("is not a regular file");
        return false;
    }
    // The limit itself is allowed: with 1024, a file of 1024 bytes passes and one of 1025 is
    // refused.
    if (limit >= 0 && st.st_size > limit) {
        ::close(fd);
        why = QStringLiteral("is larger than %1 bytes").arg(limit);
        return false;
    }
    // From a successful open on, the QFile owns the descriptor and closes it. After a failed one
    // it is still ours to close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        why = file.errorString();
        return false;
    }
    return true;
}

// Gives the size the content states for a media file, or -1 when the name is not a media name or
// has no entry; the caller then has nothing to compare. With sizes [900, 400], the plain name
// gives 900 and the name with "L" gives 400. The first matching entry decides.
qint64 MediaEntrySize(const QJsonArray& content, const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^([0-9a-f]{24})(L?)\\.vexa$"));
    const QRegularExpressionMatch m = pattern.match(name);
    if (!m.hasMatch())
        return -1;
    for (const QJsonValue& value : content) {
        const QJsonObject o = ReadObject(value);
        const QString type = ReadString(o.value(QLatin1String("type")));
        if ((type == QLatin1String("vid") || type == QLatin1String("aud"))
            && ReadString(o.value(QLatin1String("_id"))).toLower() == m.captured(1))
            return ReadInt64(ReadArray(o.value(QLatin1String("size"))).at(m.captured(2).isEmpty() ? 0 : 1));
    }
    return -1;
}

namespace {

QString Where(const QByteArray& text, int offset)
{
    const QByteArray before = text.left(offset);
    const int line = before.count('\n') + 1;
    const int column = offset - (before.lastIndexOf('\n') + 1) + 1;
    return QStringLiteral("line %1, column %2").arg(line).arg(column);
}

enum class Shape { Object, Array };

bool ReadDocument(const QDir& dir, const QString& name, Shape shape, bool optional, QByteArray& out, QString& error)
{
    const QString path = dir.filePath(name);
    // A missing optional document becomes an empty one of the right shape, so later code can parse
    // it like the others. One that is present but broken is still an error.
    if (optional && EntryKind(path) == PackageEntry::Missing) {
        out = shape == Shape::Array ? QByteArrayLiteral("[]") : QByteArrayLiteral("{}");
        return true;
    }
    QFile file;
    QString why;
    if (!OpenRegularFile(path, kMaxPackageDocument, file, why)) {
        error = name + QLatin1Char(' ') + why;
        return false;
    }
    // The file may grow after its size was checked. Asking for one byte beyond the limit makes
    // that visible instead of quietly cutting the text.
    const QByteArray text = file.read(kMaxPackageDocument + 1);
    if (text.size() > kMaxPackageDocument) {
        error = QStringLiteral("%1 is larger than %2 bytes").arg(name).arg(kMaxPackageDocument);
        return false;
    }
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &parse);
    if (parse.error != QJsonParseError::NoError) {
        error = QStringLiteral("%1 does not parse as JSON: %2 at %3").arg(name, parse.errorString(), Where(text, parse.offset));
        return false;
    }
    // Parsing accepts an object or an array at the top, so the shape needs its own test.
    if (shape == Shape::Array ? !doc.isArray() : !doc.isObject()) {
        error = QStringLiteral("%1 is not a JSON %2").arg(name, shape == Shape::Array ? QStringLiteral("array") : QStringLiteral("object"));
        return false;
    }
    // The plan holds the document written anew without white space, not the bytes of the file.
    out = doc.toJson(QJsonDocument::Compact);
    return true;
}

// Lists the plain regular files of `folder` whose names match `pattern`; links and other
// entries that are not regular files are named in `skipped` (as `prefix` + name).
void ListFiles(const QString& folder, const QString& prefix, const QRegularExpression& pattern, QStringList& names,
               QStringList& skipped)
{
    // The System flag brings in special files and broken links, which would otherwise be missing
    // from the list and so from the skipped notes.
    const QStringList all = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : all) {
        switch (EntryKind(QDir(folder).filePath(name))) {
        case PackageEntry::Link:
            skipped << prefix + name + QStringLiteral(" (a link)");
            break;
        case PackageEntry::Other:
            skipped << prefix + name + QStringLiteral(" (not a regular file)");
            break;
        // A regular file with an unsuitable name is left out without a note.
        case PackageEntry::Regular:
            if (IsPlainFileName(name) && pattern.match(name).hasMatch())
                names << name;
            break;
        // Folders land here, so "media/data" is not reported as skipped while "media" is being
        // listed.
        default:
            break;
        }
    }
}

// A sub-folder of the package: a real folder, or missing. A link in its place is skipped.
bool PackageFolder(const QString& path, const QString& shown, QStringList& skipped)
{
    // No outcome here fails the package: without a real folder there is simply nothing to list,
    // and a missing one is not even noted.
    switch (EntryKind(path)) {
    case PackageEntry::Directory:
        return true;
    case PackageEntry::Missing:
        return false;
    case PackageEntry::Link:
        skipped << shown + QStringLiteral(" (a link)");
        return false;
    default:
        skipped << shown + QStringLiteral(" (not a folder)");
        return false;
    }
}

bool ReadIds(const QDir& d, ImportPlan& p, QString& error)
{
    QByteArray ids;
    if (!ReadDocument(d, QStringLiteral("package.json"), Shape::Object, false, ids, error))
        return false;
    const QJsonObject o = ParseObject(ids);
    // An empty result marks text that is not an id. Lowering the case first makes upper-case
    // digits acceptable.
    p.result.lid = IdFromText(ReadString(o.value(QLatin1String("lid"))).toLower());
    p.result.cid = IdFromText(ReadString(o.value(QLatin1String("cid"))).toLower());
    if (p.result.lid.isEmpty() || p.result.cid.isEmpty()) {
        error = QStringLiteral("package.json: \"lid\" and \"cid\" must be 24 hexadecimal digits");
        return false;
    }
    const QJsonValue sync = o.value(QLatin1String("sync"));
    // The number may be absent. If present it must equal its own integer reading: 3 passes, while
    // 2.5, -1 and the string "3" are refused.
    if (!sync.isUndefined() && (!sync.isDouble() || ReadInt(sync) < 0 || sync.toDouble() != ReadInt(sync))) {
        error = QStringLiteral("package.json: \"sync\" must be a whole number of at least 0");
        return false;
    }
    p.sync = ReadInt(sync);
    p.result.sync = p.sync;
    return true;
}

bool ReadToken(const QDir& d, ImportPlan& p, QString& error)
{
    QFile file;
    QString why;
    if (!OpenRegularFile(d.filePath(QStringLiteral("token")), 1024, file, why)) {
        error = QStringLiteral("token ") + why;
        return false;
    }
    // Trimming allows the newline an editor adds at the end: 32 digits plus a newline are 33 bytes
    // and still match the pattern.
    p.token = QString::fromLatin1(file.read(1025)).trimmed().toLower();
    static const QRegularExpression tokenPattern(QStringLiteral("^[0-9a-f]{32}$"));
    if (!tokenPattern.match(p.token).hasMatch()) {
        error = QStringLiteral("token must be 32 hexadecimal digits");
        return false;
    }
    return true;
}

// Every media file is checked as `lumbo-course info` checks it, and against its entry's size.
bool CheckMedia(const QDir& d, ImportPlan& p, QString& error)
{
    const QJsonArray content = ParseArray(p.content);
    // Each name that passes adds one size, so mediaSizes keeps the order and length of media; a
    // failure leaves the function at once.
    for (const QString& name : qAsConst(p.media)) {
        const QString shown = QStringLiteral("media/") + name;
        QFile file;
        QString why;
        if (IsCaptionFileName(name)) {
            why = CheckCaptionFile(d.filePath(shown));
            if (!why.isEmpty()) {
                error = shown + QStringLiteral(": ") + why;
                return false;
            }
        }
        // Caption files come through here too, because their size is also needed for the plan.
        if (!OpenRegularFile(d.filePath(shown), -1, file, why)) {
            error = shown + QLatin1Char(' ') + why;
            return false;
        }
        const qint64 size = file.size();
        file.close();
        const qint64 expected = MediaEntrySize(content, name);
        // A negative value means there is no entry to compare with, as for a caption file. With an
        // entry of 900 bytes, a file of 899 or 901 is an error.
        if (expected >= 0 && expected != size) {
            error = QStringLiteral("%1 has %2 bytes, but its entry in content.json gives %3").arg(shown).arg(size).arg(expected);
            return false;
        }
        // For a caption file, why is still empty from the check above, so the test below lets it
        // pass. Any other name is checked as a media container.
        if (!IsCaptionFileName(name))
            why = CheckMediaFile(d.filePath(shown));
        if (!why.isEmpty()) {
            error = shown + QStringLiteral(": ") + why;
            return false;
        }
        p.mediaSizes << size;
        p.bytes += size;
    }
    // Pictures have no stated size and their content is not examined; they only need to open as
    // regular files and be counted.
    for (const QString& name : qAsConst(p.pictures)) {
        const QString shown = QStringLiteral("media/data/") + name;
        QFile file;
        QString why;
        if (!OpenRegularFile(d.filePath(shown), -1, file, why)) {
            error = shown + QLatin1Char(' ') + why;
            return false;
        }
        p.pictureSizes << file.size();
        p.bytes += file.size();
    }
    return true;
}

bool ReadWhole(const QString& dir, ImportPlan& p, QString& error)
{
    const QFileInfo where(dir);
    // isDir follows links, so the package folder itself may be given as a link, unlike the entries
    // inside it.
    if (!where.isDir()) {
        error = QStringLiteral("%1 is not a folder").arg(dir);
        return false;
    }
    // From here on the plan carries the resolved path in place of the one the caller gave.
    const QDir d(where.canonicalFilePath());
    p.packageDir = d.path();
    if (!ReadIds(d, p, error) || !ReadToken(d, p, error))
        return false;
    // The chain stops at the first document that fails, so error describes that one. Info and
    // content are required; group and user may be missing.
    if (!ReadDocument(d, QStringLiteral("info.json"), Shape::Object, false, p.info, error)
        || !ReadDocument(d, QStringLiteral("content.json"), Shape::Array, false, p.content, error)
        || !ReadDocument(d, QStringLiteral("group.json"), Shape::Object, true, p.group, error)
        || !ReadDocument(d, QStringLiteral("user.json"), Shape::Object, true, p.user, error))
        return false;

    // Media files and the caption files beside them (IsCaptionFileName checks the language).
    static const QRegularExpression mediaPattern(QStringLiteral("^[0-9a-f]{24}(L?\\.vexa|\\.[A-Za-z]{2,8}(-[A-Za-z0-9]{1,8})*\\.vtt)$"));
    // Matches any name that is not empty, so pictures are chosen only by being regular files with
    // plain names.
    static const QRegularExpression anyName(QStringLiteral("."));
    QStringList& skipped = p.result.skipped;
    // The data folder is looked at only inside a real media folder; otherwise its path would lead
    // through a link that was just skipped.
    if (PackageFolder(d.filePath(QStringLiteral("media")), QStringLiteral("media"), skipped)) {
        ListFiles(d.filePath(QStringLiteral("media")), QStringLiteral("media/"), mediaPattern, p.media, skipped);
        if (PackageFolder(d.filePath(QStringLiteral("media/data")), QStringLiteral("media/data"), skipped))
            ListFiles(d.filePath(QStringLiteral("media/data")), QStringLiteral("media/data/"), anyName, p.pictures, skipped);
    }
    return CheckMedia(d, p, error);
}

}  // namespace

// Returns an empty text when the file passes, otherwise the reason. The checks go from cheap to
// thorough: the first four bytes, then header and packet index, then the end of the packets
// against the file size.
QString CheckMediaFile(const QString& path)
{
    FileByteStream stream(path);
    if (!stream.Open())
        return QStringLiteral("cannot be opened: ") + stream.ErrorString();
    uint8_t magic[4] = {};
    const ReadResult head = stream.ReadAt(0, magic, 4);
    // A file shorter than four bytes is refused before Probe looks at the buffer.
    if (head.status != ReadStatus::Data || head.bytes < 4 || ContainerReader::Probe(magic, 4) == 0)
        return QStringLiteral("not a course media container");
    ContainerReader reader(&stream);
    if (const int rc = reader.Open())
        return rc == AVERROR_INVALIDDATA ? QStringLiteral("the header or packet index is damaged")
                                         : QStringLiteral("the header or packet index is cut short");
    // Ending exactly at the end of the file is fine: packets up to 1000 need at least 1000 bytes,
    // so 999 fails and 1200 passes.
    if (reader.DataEnd() > uint64_t(stream.Size()))
        return QStringLiteral("cut short: the packets end at byte %1 but the file has %2 bytes")
            .arg(reader.DataEnd())
            .arg(stream.Size());
    return QString();
}

ImportPlan ReadPackage(const ImportOptions& options)
{
    ImportPlan p;
    ImportResult& r = p.result;
    // Set before anything is read, so a plan that fails early still names the folder as the caller
    // gave it.
    p.packageDir = options.packageDir;
    // The reason is written straight into the plan's result, since r refers to a part of p.
    if (!ReadWhole(options.packageDir, p, r.reason)) {
        r.failure = ImportFailure::Damaged;
        r.message = QStringLiteral("damaged package, nothing changed: ") + r.reason;
        return p;
    }
    // Reached only when every step has passed; a failed plan returns above with its failure and
    // message filled in.
    r.ok = true;
    return p;
}
