// Course package import: deciding against the library, staging, storing, swapping, recovery.
// Reading and checking the package is in course_package.cpp.
#include "library/course_import.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "library/caption_files.h"
#include "library/caption_search.h"
#include "library/content.h"
#include "library/course_package.h"
#include "platform/desktop.h"
#include "store/database.h"
#include "store/picture_files.h"

namespace {

const QString kMarker = QStringLiteral(".lumbo-import.json");
constexpr qint64 kPiece = 1 << 20;

// Where an import of course folder `path` stages the new folder, and where the old one waits
// while the two change places: hidden siblings on the same file system.
QString SiblingPath(const QString& path, const char* suffix)
{
    const QFileInfo f(path);
    return f.dir().filePath(QLatin1Char('.') + f.fileName() + QLatin1String(suffix));
}

QString StagingPath(const QString& path)
{
    return SiblingPath(path, ".import-new");
}

QString OldPath(const QString& path)
{
    return SiblingPath(path, ".import-old");
}

// What the rows of a committed import hold, so that a staged folder can be matched with them.
QString RowsDigest(const QByteArray& content, const QString& info, qint64 sync, const QString& path, const QString& token)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const QByteArray& part : {content, info.toUtf8(), QByteArray::number(sync), path.toUtf8(), token.toUtf8()}) {
        h.addData(QByteArray::number(part.size()) + ':');
        h.addData(part);
    }
    return QString::fromLatin1(h.result().toHex());
}

// Whether the rows a staged folder was made for are the ones the database holds now.
bool Committed(const QString& staging)
{
    QFile file;
    QString why;
    if (!OpenRegularFile(QDir(staging).filePath(kMarker), 65536, file, why))
        return false;
    const QJsonObject marker = ParseObject(file.readAll());
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT courses.data, courses.info, courses.sync, courses.path, groups.token FROM courses "
                             "INNER JOIN groups ON groups.lid = courses.lid WHERE courses.lid = ? AND courses.cid = ?"));
    q.addBindValue(IdFromText(ReadString(marker.value(QLatin1String("lid")))));
    q.addBindValue(IdFromText(ReadString(marker.value(QLatin1String("cid")))));
    if (!q.exec() || !q.next())
        return false;
    return RowsDigest(q.value(0).toByteArray(), q.value(1).toString(), q.value(2).toLongLong(), q.value(3).toString(),
                      q.value(4).toString())
        == ReadString(marker.value(QLatin1String("digest")));
}

bool Rename(const QString& from, const QString& to)
{
    return ::rename(PackagePath(from).constData(), PackagePath(to).constData()) == 0;
}

// Makes renames and new names in `folder` durable.
void SyncFolder(const QString& folder)
{
    const int fd = ::open(PackagePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The old course folder's place is taken: what the staging did not take over from it and the
// import did not mean to drop (sub-folders, links: things the player never made) goes back
// into the new folder; then the old folder goes.
void FinishSwap(const QString& path)
{
    const QString old = OldPath(path);
    if (EntryKind(old) == PackageEntry::Directory) {
        const auto entries = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        for (const QString& name : QDir(old).entryList(entries)) {
            const QString from = QDir(old).filePath(name), to = QDir(path).filePath(name);
            const PackageEntry kind = EntryKind(from);
            if (name == QLatin1String("data") && kind == PackageEntry::Directory) {
                for (const QString& inner : QDir(from).entryList(entries)) {
                    const QString innerTo = QDir(to).filePath(inner);
                    if (EntryKind(QDir(from).filePath(inner)) != PackageEntry::Regular && EntryKind(innerTo) == PackageEntry::Missing)
                        Rename(QDir(from).filePath(inner), innerTo);
                }
            } else if (kind != PackageEntry::Regular && EntryKind(to) == PackageEntry::Missing) {
                Rename(from, to);
            }
        }
        QDir(old).removeRecursively();
    }
    QFile::remove(QDir(path).filePath(kMarker));
    SyncFolder(QFileInfo(path).dir().path());
}

bool SameVolumeAsParent(const QString& path)
{
    struct stat self, parent;
    return ::stat(PackagePath(path).constData(), &self) == 0
        && ::stat(PackagePath(QFileInfo(path).dir().path()).constData(), &parent) == 0 && self.st_dev == parent.st_dev;
}

QString FailureText(const QString& reason)
{
    return reason + QStringLiteral("; nothing was changed");
}

bool StoredCourse(ImportPlan& p, bool& exists, qint64& sync, QString& path, QString& groupToken, bool& groupExists,
                  QString& error)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT sync, path, data FROM courses WHERE lid = ? AND cid = ?"));
    q.addBindValue(p.result.lid);
    q.addBindValue(p.result.cid);
    if (!q.exec()) {
        error = q.lastError().text();
        return false;
    }
    exists = q.next();
    if (exists) {
        sync = q.value(0).toLongLong();
        path = q.value(1).toString();
        p.storedContent = q.value(2).toByteArray();
    }
    q.prepare(QStringLiteral("SELECT token FROM groups WHERE lid = ?"));
    q.addBindValue(p.result.lid);
    if (!q.exec()) {
        error = q.lastError().text();
        return false;
    }
    groupExists = q.next();
    if (groupExists)
        groupToken = q.value(0).toString().trimmed().toLower();
    return true;
}

bool WriteRows(const ImportPlan& p, const QString& path, QString& error)
{
    QSqlDatabase db = QSqlDatabase::database();
    if (!db.transaction()) {
        error = db.lastError().text();
        return false;
    }
    // The user record holds what the player wrote (passed exams): a refresh keeps it.
    QSqlQuery g;
    g.prepare(QStringLiteral("INSERT INTO groups (lid, info, user, token) VALUES (?, ?, ?, ?) "
                             "ON CONFLICT (lid) DO UPDATE SET info = excluded.info, token = excluded.token"));
    g.addBindValue(p.result.lid);
    g.addBindValue(QString::fromUtf8(p.group));
    g.addBindValue(QString::fromUtf8(p.user));
    g.addBindValue(p.token);
    QSqlQuery c;
    c.prepare(QStringLiteral("INSERT INTO courses (lid, cid, data, info, path, sync) VALUES (?, ?, ?, ?, ?, ?) "
                             "ON CONFLICT (lid, cid) DO UPDATE SET data = excluded.data, info = excluded.info, "
                             "path = excluded.path, sync = excluded.sync"));
    c.addBindValue(p.result.lid);
    c.addBindValue(p.result.cid);
    c.addBindValue(p.content);
    c.addBindValue(QString::fromUtf8(p.info));
    c.addBindValue(path);
    c.addBindValue(p.sync);
    bool ok = g.exec() && c.exec();
    if (!ok)
        error = (g.lastError().isValid() ? g.lastError() : c.lastError()).text();
    // The pictures the import puts in place are the player's own, to be deleted with its files.
    for (int i = 0; ok && i < p.pictures.size(); ++i)
        if (!RecordPictureFile(DataFolderOf(path), p.pictures[i])) {
            ok = false;
            error = QStringLiteral("cannot record the course's pictures");
        }
    if (!ok) {
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        error = db.lastError().text();
        db.rollback();
        return false;
    }
    return true;
}

// Copies `from` (a regular file of `size` bytes) to the new file `to`, durably, reporting each
// piece to `step`, which returns false to stop.
bool CopyFile(const QString& from, qint64 size, const QString& to, const std::function<bool(qint64)>& step, bool& stopped,
              QString& why)
{
    QFile in;
    if (!OpenRegularFile(from, -1, in, why))
        return false;
    if (in.size() != size) {
        why = QStringLiteral("changed while the package was read");
        return false;
    }
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        why = out.errorString();
        return false;
    }
    QByteArray buffer(kPiece, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0 || (n > 0 && out.write(buffer.constData(), n) != n)) {
            why = n < 0 ? in.errorString() : out.errorString();
            return false;
        }
        if (n == 0)
            break;
        if (!step(n)) {
            stopped = true;
            return false;
        }
    }
    if (!out.flush() || ::fsync(out.handle()) != 0) {
        why = out.errorString();
        return false;
    }
    return true;
}

// A file of the old folder stays in the new one unless the package replaces it or, for a media
// file (or its partial download), its entry's size changed: bytes of another file must never
// be played, or completed from the servers, under the new entry.
bool KeepOldFile(const ImportPlan& p, const QString& name, const QJsonArray& oldContent, const QJsonArray& newContent)
{
    if (name == kMarker || p.media.contains(name))
        return false;
    QString media = name;
    if (media.endsWith(QLatin1String(".part")))
        media.chop(5);
    if (p.media.contains(media))
        return false;
    return MediaEntrySize(oldContent, media) == MediaEntrySize(newContent, media);
}

// Hard links (a copy where the file system has none) of the old folder's files that stay.
bool CarryOldFiles(const ImportPlan& p, const QString& path, const QString& staging, QString& why)
{
    const QJsonArray oldContent = ParseArray(p.storedContent), newContent = ParseArray(p.content);
    auto carry = [&why](const QString& from, const QString& to) {
        if (::link(PackagePath(from).constData(), PackagePath(to).constData()) == 0 || QFile::copy(from, to))
            return true;
        why = QStringLiteral("cannot carry %1 over").arg(from);
        return false;
    };
    const QDir old(path);
    for (const QString& name : old.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (EntryKind(old.filePath(name)) == PackageEntry::Regular && KeepOldFile(p, name, oldContent, newContent)
            && !carry(old.filePath(name), QDir(staging).filePath(name)))
            return false;
    const QDir oldData(DataFolderOf(path));
    for (const QString& name : oldData.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (EntryKind(oldData.filePath(name)) == PackageEntry::Regular && !p.pictures.contains(name)
            && !carry(oldData.filePath(name), QDir(DataFolderOf(staging)).filePath(name)))
            return false;
    return true;
}

// The staged copy holds what the plan says, and its media read as `lumbo-course info` reads them.
bool CheckStaged(const ImportPlan& p, const QString& staging, QString& why)
{
    for (int i = 0; i < p.media.size(); ++i) {
        const QString file = QDir(staging).filePath(p.media[i]);
        if (QFileInfo(file).size() != p.mediaSizes[i]) {
            why = QStringLiteral("the copy of media/%1 has the wrong size").arg(p.media[i]);
            return false;
        }
        const QString damage = IsCaptionFileName(p.media[i]) ? CheckCaptionFile(file) : CheckMediaFile(file);
        if (!damage.isEmpty()) {
            why = QStringLiteral("the copy of media/%1: %2").arg(p.media[i], damage);
            return false;
        }
    }
    for (int i = 0; i < p.pictures.size(); ++i)
        if (QFileInfo(QDir(DataFolderOf(staging)).filePath(p.pictures[i])).size() != p.pictureSizes[i]) {
            why = QStringLiteral("the copy of media/data/%1 has the wrong size").arg(p.pictures[i]);
            return false;
        }
    return true;
}

bool WriteMarker(const ImportPlan& p, const QString& staging, QString& why)
{
    QJsonObject marker;
    marker.insert(QStringLiteral("lid"), IdToText(p.result.lid));
    marker.insert(QStringLiteral("cid"), IdToText(p.result.cid));
    marker.insert(QStringLiteral("digest"),
                  RowsDigest(p.content, QString::fromUtf8(p.info), p.sync, p.result.coursePath, p.token));
    QFile out(QDir(staging).filePath(kMarker));
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) || out.write(QJsonDocument(marker).toJson()) < 0
        || !out.flush() || ::fsync(out.handle()) != 0) {
        why = QStringLiteral("cannot write %1: %2").arg(out.fileName(), out.errorString());
        return false;
    }
    out.close();
    SyncFolder(DataFolderOf(staging));
    SyncFolder(staging);
    return true;
}

// The nearest ancestors of `path` that do not exist yet, outermost last.
QStringList MissingFolders(const QString& path)
{
    QStringList missing;
    for (QString at = path; EntryKind(at) == PackageEntry::Missing; at = QFileInfo(at).dir().path()) {
        missing << at;
        if (QFileInfo(at).isRoot())
            break;
    }
    return missing;
}

}  // namespace

void ImportStopPoint(const char* step, int n)
{
    static const QByteArray at = qgetenv("LUMBO_IMPORT_STOP_AT");
    if (at.isEmpty())
        return;
    QByteArray here(step);
    if (n > 0)
        here += ':' + QByteArray::number(n);
    if (here == at)
        ::raise(SIGKILL);
}

void DecideImport(ImportPlan& p, const ImportOptions& options)
{
    ImportResult& r = p.result;
    if (!r.ok)
        return;
    r.ok = false;
    bool exists = false, groupExists = false;
    qint64 storedSync = 0;
    QString storedPath, storedToken;
    if (!StoredCourse(p, exists, storedSync, storedPath, storedToken, groupExists, r.reason)) {
        r.failure = ImportFailure::Database;
        r.message = QStringLiteral("database error: ") + r.reason;
        return;
    }
    r.storedSync = storedSync;
    const QString cid = IdToText(r.cid), lid = IdToText(r.lid);
    if (exists && storedSync > p.sync && !options.force) {
        r.failure = ImportFailure::Newer;
        r.reason = QStringLiteral("stored version %1, package version %2").arg(storedSync).arg(p.sync);
        r.message = QStringLiteral("stored course version %1 is newer than the package's %2; nothing changed (--force replaces it)")
                        .arg(storedSync)
                        .arg(p.sync);
        return;
    }
    // The token is the whole group's key to the download servers: only a newer version of one of
    // its courses may bring another.
    if (groupExists && storedToken != p.token && !(exists && p.sync > storedSync) && !options.force) {
        r.failure = ImportFailure::TokenChanged;
        r.reason = QStringLiteral("the package's token for group %1 differs from the stored one").arg(lid);
        r.message = QStringLiteral("the package's download token for group %1 differs from the one the library holds, and "
                                   "the package is not a newer version of a course of the library; nothing changed "
                                   "(--force takes the new token)")
                        .arg(lid);
        return;
    }
    if (exists && storedSync == p.sync && !options.force) {
        r.failure = ImportFailure::SameVersion;
        r.coursePath = storedPath;
        r.message = QStringLiteral("course %1 version %2 is already in the library; nothing copied (--force copies it again)")
                        .arg(cid)
                        .arg(p.sync);
        return;
    }
    QString path = options.targetPath;
    if (path.isEmpty())
        path = exists && !storedPath.isEmpty() ? storedPath
                                               : QDir(DataFolder()).filePath(QStringLiteral("courses/%1/%2").arg(lid, cid));
    r.coursePath = QDir::cleanPath(QDir(path).absolutePath());
    // A link in the folder's place is followed once, here: the swap renames real folders.
    if (EntryKind(r.coursePath) == PackageEntry::Link && QFileInfo(r.coursePath).isDir())
        r.coursePath = QFileInfo(r.coursePath).canonicalFilePath();
    if (QFileInfo(r.coursePath).isRoot()) {
        r.failure = ImportFailure::Copy;
        r.reason = QStringLiteral("a course folder cannot be the root of the file system");
        r.message = FailureText(r.reason);
        return;
    }
    // The staged folder takes the course folder's place by rename: the course folder must be an
    // ordinary folder of the volume that holds its parent, not a volume of its own.
    if (EntryKind(r.coursePath) == PackageEntry::Directory && !SameVolumeAsParent(r.coursePath)) {
        r.failure = ImportFailure::Copy;
        r.reason = QStringLiteral("the course folder %1 is a volume of its own; choose a folder inside it").arg(r.coursePath);
        r.message = FailureText(r.reason);
        return;
    }
    // An import of this folder that was stopped half-way is finished or undone first.
    RecoverCourseFolder(r.coursePath);
    p.staging = StagingPath(r.coursePath);
    p.refresh = exists;
    if (!exists)
        p.storedContent.clear();

    const platform::FreeSpace space = platform::FreeSpaceAt(r.coursePath);
    r.neededBytes = p.bytes + kPiece;
    if (space.known && space.available < r.neededBytes) {
        r.freeBytes = space.available;
        r.failure = ImportFailure::NoSpace;
        r.reason = QStringLiteral("%1 bytes needed, %2 free in %3").arg(r.neededBytes).arg(space.available).arg(space.root);
        r.message = QStringLiteral("not enough free space for the course files (%1); nothing changed").arg(r.reason);
        return;
    }
    p.decided = true;
    r.ok = true;
}

ImportPlan PlanImport(const ImportOptions& options)
{
    ImportPlan p = ReadPackage(options);
    DecideImport(p, options);
    return p;
}

void CopyPackage(ImportPlan& p, const ImportProgress& progress)
{
    ImportResult& r = p.result;
    if (!r.ok || !p.decided)
        return;
    const QString path = r.coursePath, staging = p.staging;
    const QStringList created = MissingFolders(QFileInfo(staging).dir().path());
    auto fail = [&](ImportFailure why, const QString& reason) {
        r.ok = false;
        r.failure = why;
        r.reason = reason;
        r.message = FailureText(reason);
        QDir(staging).removeRecursively();
        for (const QString& folder : created)
            QDir().rmdir(folder);
    };
    QDir(staging).removeRecursively();
    if (!QDir().mkpath(DataFolderOf(staging))) {
        fail(ImportFailure::Copy, QStringLiteral("cannot create %1").arg(DataFolderOf(staging)));
        return;
    }
    ImportStopPoint("staging");
    qint64 done = 0;
    int pieces = 0;
    bool stopped = false;
    auto step = [&](qint64 n) {
        done += n;
        ImportStopPoint("copy", ++pieces);
        return !progress || progress(done, p.bytes);
    };
    const QDir package(p.packageDir);
    for (int i = 0; i < p.media.size() + p.pictures.size(); ++i) {
        const bool media = i < p.media.size();
        const QString name = media ? p.media[i] : p.pictures[i - p.media.size()];
        const qint64 size = media ? p.mediaSizes[i] : p.pictureSizes[i - p.media.size()];
        const QString from = package.filePath((media ? QStringLiteral("media/") : QStringLiteral("media/data/")) + name);
        const QString to = QDir(media ? staging : DataFolderOf(staging)).filePath(name);
        QString why;
        if (!CopyFile(from, size, to, step, stopped, why)) {
            if (stopped)
                fail(ImportFailure::Cancelled, QStringLiteral("cancelled"));
            else
                fail(ImportFailure::Copy, QStringLiteral("cannot copy %1: %2").arg(from, why));
            return;
        }
        ++r.copiedFiles;
    }
    QString why;
    if (EntryKind(path) == PackageEntry::Directory && !CarryOldFiles(p, path, staging, why)) {
        fail(ImportFailure::Copy, why);
        return;
    }
    if (!CheckStaged(p, staging, why) || !WriteMarker(p, staging, why)) {
        fail(ImportFailure::Copy, why);
        return;
    }
    ImportStopPoint("staged");
}

ImportResult StoreImport(const ImportPlan& p)
{
    ImportResult r = p.result;
    if (!r.ok)
        return r;
    if (!WriteRows(p, r.coursePath, r.reason)) {
        QDir(p.staging).removeRecursively();
        r.ok = false;
        r.failure = ImportFailure::Database;
        r.message = QStringLiteral("database error, nothing stored: ") + r.reason;
        return r;
    }
    ImportStopPoint("committed");
    const QString path = r.coursePath, old = OldPath(path);
    // The rows are committed: a swap that fails here is finished by the next start.
    const auto swapFailed = [&r](const QString& what) {
        r.ok = false;
        r.failure = ImportFailure::Copy;
        r.reason = what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        r.message = r.reason + QStringLiteral("; the course is completed at the next start");
        return r;
    };
    const bool hadFolder = EntryKind(path) != PackageEntry::Missing;
    if (hadFolder && !Rename(path, old))
        return swapFailed(QStringLiteral("cannot move %1 aside").arg(path));
    ImportStopPoint("moved");
    if (!Rename(p.staging, path))
        return swapFailed(QStringLiteral("cannot move the new files into %1").arg(path));
    ImportStopPoint("swapped");
    FinishSwap(path);
    // The caption search's index of each caption file, so that opening the course does not
    // parse them; a file carried over unchanged keeps the index it has.
    for (const QString& name : p.media)
        if (IsCaptionFileName(name))
            StoreCaptionIndex(QDir(path).filePath(name));
    r.message = QStringLiteral("%1 course %2 of group %3 (version %4) in %5, %6 files copied")
                    .arg(p.refresh ? QStringLiteral("refreshed") : QStringLiteral("imported"), IdToText(r.cid), IdToText(r.lid))
                    .arg(p.sync)
                    .arg(r.coursePath)
                    .arg(r.copiedFiles);
    if (!r.skipped.isEmpty())
        r.message += QStringLiteral("; left out (only regular files are taken): ") + r.skipped.join(QStringLiteral(", "));
    return r;
}

ImportResult ImportCourse(const ImportOptions& options)
{
    ImportPlan plan = PlanImport(options);
    CopyPackage(plan);
    return StoreImport(plan);
}

bool RecoverCourseFolder(const QString& coursePath)
{
    const QString path = QDir::cleanPath(coursePath);
    if (path.isEmpty() || QFileInfo(path).isRelative() || QFileInfo(path).isRoot())
        return false;
    const QString staging = StagingPath(path), old = OldPath(path);
    bool touched = false;
    if (EntryKind(staging) == PackageEntry::Directory) {
        touched = true;
        // Committed rows name the staged files: the swap is finished. Otherwise they never
        // became the course, and go.
        if (Committed(staging) && (EntryKind(path) == PackageEntry::Missing || (EntryKind(old) == PackageEntry::Missing && Rename(path, old))))
            Rename(staging, path);
        else
            QDir(staging).removeRecursively();
    }
    if (EntryKind(old) == PackageEntry::Directory) {
        touched = true;
        if (EntryKind(path) == PackageEntry::Missing)
            Rename(old, path);
        else
            FinishSwap(path);
    }
    if (QFile::exists(QDir(path).filePath(kMarker))) {
        touched = true;
        QFile::remove(QDir(path).filePath(kMarker));
    }
    return touched;
}

int RecoverImports()
{
    QSet<QString> folders;
    QSet<QString> parents;
    QSqlQuery q;
    if (q.exec(QStringLiteral("SELECT path FROM courses")))
        while (q.next()) {
            const QString path = QDir::cleanPath(q.value(0).toString());
            if (path.isEmpty() || QFileInfo(path).isRelative())
                continue;
            folders.insert(path);
            parents.insert(QFileInfo(path).dir().path());
        }
    q.finish();
    // New courses have no row until they are committed: their staging sits under the data
    // folder's course tree, or beside a folder some row names.
    const QDir tree(QDir(DataFolder()).filePath(QStringLiteral("courses")));
    for (const QString& group : tree.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        parents.insert(tree.filePath(group));
    static const QRegularExpression sibling(QStringLiteral("^\\.(.+)\\.import-(new|old)$"));
    for (const QString& parent : qAsConst(parents))
        for (const QString& name : QDir(parent).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
            const QRegularExpressionMatch m = sibling.match(name);
            // Beside a folder of the user's, only folders that carry an import's marker count.
            if (m.hasMatch()
                && (parent.startsWith(tree.path()) || folders.contains(QDir(parent).filePath(m.captured(1)))
                    || QFile::exists(QDir(QDir(parent).filePath(name)).filePath(kMarker))))
                folders.insert(QDir(parent).filePath(m.captured(1)));
        }
    int count = 0;
    for (const QString& folder : qAsConst(folders))
        count += RecoverCourseFolder(folder) ? 1 : 0;
    return count;
}
