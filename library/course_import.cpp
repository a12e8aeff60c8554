// Course package import.
#include "library/course_import.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QVector>

#include "library/content.h"
#include "store/database.h"

namespace {

// Course documents are small; anything far larger is not a package of ours.
constexpr qint64 kMaxDocument = 64 * 1024 * 1024;

bool ReadDocument(const QString& path, bool wantArray, bool optional, QByteArray& out, QString& error)
{
    QFile file(path);
    if (!file.exists() && optional) {
        out = wantArray ? QByteArrayLiteral("[]") : QByteArrayLiteral("{}");
        return true;
    }
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxDocument) {
        error = QStringLiteral("cannot read %1").arg(QFileInfo(path).fileName());
        return false;
    }
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parse);
    if (parse.error != QJsonParseError::NoError || (wantArray ? !doc.isArray() : !doc.isObject())) {
        error = QStringLiteral("%1 is not a JSON %2").arg(QFileInfo(path).fileName(),
                                                          wantArray ? QStringLiteral("array") : QStringLiteral("object"));
        return false;
    }
    out = doc.toJson(QJsonDocument::Compact);
    return true;
}

QStringList PlainFiles(const QString& folder, const QRegularExpression& pattern)
{
    QStringList names;
    const QFileInfoList list = QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QFileInfo& f : list)
        // Links could reach outside the package; only real files are taken.
        if (!f.isSymLink() && f.isFile() && IsPlainFileName(f.fileName()) && pattern.match(f.fileName()).hasMatch())
            names.append(f.fileName());
    return names;
}

bool ReadPackage(const QString& dir, ImportPlan& p, QString& error)
{
    if (!QFileInfo(dir).isDir()) {
        error = QStringLiteral("%1 is not a folder").arg(dir);
        return false;
    }
    const QDir d(dir);
    QByteArray ids;
    if (!ReadDocument(d.filePath(QStringLiteral("package.json")), false, false, ids, error))
        return false;
    const QJsonObject o = ParseObject(ids);
    p.result.lid = IdFromText(ReadString(o.value(QLatin1String("lid"))).toLower());
    p.result.cid = IdFromText(ReadString(o.value(QLatin1String("cid"))).toLower());
    if (p.result.lid.isEmpty() || p.result.cid.isEmpty()) {
        error = QStringLiteral("package.json: \"lid\" and \"cid\" must be 24 hexadecimal digits");
        return false;
    }
    const QJsonValue sync = o.value(QLatin1String("sync"));
    if (!sync.isUndefined() && (!sync.isDouble() || ReadInt(sync) < 0 || sync.toDouble() != ReadInt(sync))) {
        error = QStringLiteral("package.json: \"sync\" must be a whole number of at least 0");
        return false;
    }
    p.sync = ReadInt(sync);

    QFile tokenFile(d.filePath(QStringLiteral("token")));
    if (!tokenFile.open(QIODevice::ReadOnly) || tokenFile.size() > 1024) {
        error = QStringLiteral("cannot read token");
        return false;
    }
    p.token = QString::fromLatin1(tokenFile.readAll()).trimmed().toLower();
    static const QRegularExpression tokenPattern(QStringLiteral("^[0-9a-f]{32}$"));
    if (!tokenPattern.match(p.token).hasMatch()) {
        error = QStringLiteral("token must be 32 hexadecimal digits");
        return false;
    }
    if (!ReadDocument(d.filePath(QStringLiteral("info.json")), false, false, p.info, error)
        || !ReadDocument(d.filePath(QStringLiteral("content.json")), true, false, p.content, error)
        || !ReadDocument(d.filePath(QStringLiteral("group.json")), false, true, p.group, error)
        || !ReadDocument(d.filePath(QStringLiteral("user.json")), false, true, p.user, error))
        return false;

    static const QRegularExpression mediaPattern(QStringLiteral("^[0-9a-f]{24}L?\\.vexa$"));
    static const QRegularExpression anyName(QStringLiteral("."));
    p.media = PlainFiles(d.filePath(QStringLiteral("media")), mediaPattern);
    p.pictures = PlainFiles(d.filePath(QStringLiteral("media/data")), anyName);
    for (const QString& name : p.media)
        p.bytes += QFileInfo(d.filePath(QStringLiteral("media/") + name)).size();
    for (const QString& name : p.pictures)
        p.bytes += QFileInfo(d.filePath(QStringLiteral("media/data/") + name)).size();
    return true;
}

// Copies through a temporary name so a half-copied file never carries the final name. Reports
// every piece to `step`, which returns false to stop.
bool CopyReplacing(const QString& from, const QString& to, const std::function<bool(qint64)>& step, bool& stopped)
{
    const QString part = to + QStringLiteral(".part");
    QFile::remove(part);
    QFile in(from);
    QFile out(part);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Pieces small enough for steady progress, large enough not to cost time.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0 || (n > 0 && out.write(buffer.constData(), n) != n)) {
            out.remove();
            return false;
        }
        if (n == 0)
            break;
        if (!step(n)) {
            stopped = true;
            out.remove();
            return false;
        }
    }
    if (!out.flush()) {
        out.remove();
        return false;
    }
    out.close();
    QFile::remove(to);
    if (!QFile::rename(part, to)) {
        QFile::remove(part);
        return false;
    }
    return true;
}

bool StoredCourse(const ImportPlan& p, bool& exists, qint64& sync, QString& path, QString& error)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT sync, path FROM courses WHERE lid = ? AND cid = ?"));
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
    }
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
    if (!g.exec() || !c.exec()) {
        error = (g.lastError().isValid() ? g.lastError() : c.lastError()).text();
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

}  // namespace

ImportPlan PlanImport(const ImportOptions& options)
{
    ImportPlan p;
    ImportResult& r = p.result;
    p.packageDir = options.packageDir;
    if (!ReadPackage(options.packageDir, p, r.reason)) {
        r.failure = ImportFailure::Damaged;
        r.message = QStringLiteral("damaged package, nothing changed: ") + r.reason;
        return p;
    }
    bool exists = false;
    qint64 storedSync = 0;
    QString storedPath;
    if (!StoredCourse(p, exists, storedSync, storedPath, r.reason)) {
        r.failure = ImportFailure::Database;
        r.message = QStringLiteral("database error: ") + r.reason;
        return p;
    }
    r.sync = p.sync;
    r.storedSync = storedSync;
    if (exists && storedSync > p.sync && !options.force) {
        r.failure = ImportFailure::Newer;
        r.message = QStringLiteral("stored course version %1 is newer than the package's %2; nothing changed (--force replaces it)")
                        .arg(storedSync)
                        .arg(p.sync);
        return p;
    }
    QString path = options.targetPath;
    if (path.isEmpty())
        path = exists && !storedPath.isEmpty()
            ? storedPath
            : QDir(DataFolder()).filePath(QStringLiteral("courses/%1/%2").arg(IdToText(r.lid), IdToText(r.cid)));
    r.coursePath = QDir::cleanPath(QDir(path).absolutePath());
    p.folderExisted = QFileInfo::exists(r.coursePath);
    p.refresh = exists;
    r.ok = true;
    return p;
}

void CopyPackage(ImportPlan& p, const ImportProgress& progress)
{
    ImportResult& r = p.result;
    if (!r.ok)
        return;
    auto fail = [&](ImportFailure why, const QString& reason) {
        r.ok = false;
        r.failure = why;
        r.reason = reason;
        r.message = reason + QStringLiteral("; the database was not changed");
        // Nothing of a new course may stay behind; a refreshed one keeps what it had.
        if (!p.folderExisted)
            QDir(r.coursePath).removeRecursively();
    };
    const QString path = r.coursePath;
    if (!QDir().mkpath(DataFolderOf(path))) {
        fail(ImportFailure::Copy, QStringLiteral("cannot create %1").arg(DataFolderOf(path)));
        return;
    }
    qint64 done = 0;
    bool stopped = false;
    auto step = [&](qint64 n) {
        done += n;
        return !progress || progress(done, p.bytes);
    };
    struct Item {
        QString from, to;
    };
    QVector<Item> items;
    const QDir package(p.packageDir);
    for (const QString& name : p.media)
        items.append({package.filePath(QStringLiteral("media/") + name), QDir(path).filePath(name)});
    for (const QString& name : p.pictures)
        items.append({package.filePath(QStringLiteral("media/data/") + name), QDir(DataFolderOf(path)).filePath(name)});
    for (const Item& item : items) {
        if (!CopyReplacing(item.from, item.to, step, stopped)) {
            if (stopped)
                fail(ImportFailure::Cancelled, QStringLiteral("cancelled"));
            else
                fail(ImportFailure::Copy, QStringLiteral("cannot copy %1 to %2").arg(item.from, item.to));
            return;
        }
        ++r.copiedFiles;
    }
}

ImportResult StoreImport(const ImportPlan& p)
{
    ImportResult r = p.result;
    if (!r.ok)
        return r;
    if (!WriteRows(p, r.coursePath, r.reason)) {
        r.ok = false;
        r.failure = ImportFailure::Database;
        r.message = QStringLiteral("database error, nothing stored: ") + r.reason;
        return r;
    }
    r.message = QStringLiteral("%1 course %2 of group %3 (version %4) in %5, %6 files copied")
                    .arg(p.refresh ? QStringLiteral("refreshed") : QStringLiteral("imported"), IdToText(r.cid), IdToText(r.lid))
                    .arg(p.sync)
                    .arg(r.coursePath)
                    .arg(r.copiedFiles);
    return r;
}

ImportResult ImportCourse(const ImportOptions& options)
{
    ImportPlan plan = PlanImport(options);
    CopyPackage(plan);
    return StoreImport(plan);
}
