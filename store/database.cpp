#include "store/database.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QVariant>

#include "build_config.h"
#include "store/course_state.h"
#include "store/coverage.h"
#include "store/playback_checkpoint.h"
#include "store/settings.h"

namespace {

const char* const kSchema[] = {
    "CREATE TABLE groups (lid BLOB PRIMARY KEY, info TEXT, user TEXT, token TEXT)",
    "CREATE TABLE courses (lid BLOB, cid BLOB, data BLOB, info TEXT, path TEXT, sync INTEGER, star INTEGER, last INTEGER, PRIMARY KEY (lid, cid))",
    "CREATE TABLE downloads (id INTEGER PRIMARY KEY AUTOINCREMENT, lid BLOB, cid BLOB, mid BLOB, low INTEGER, size INTEGER, name TEXT)",
    "CREATE UNIQUE INDEX uniq ON downloads (lid, cid, mid, low)",
    "CREATE TABLE uploads (id INTEGER PRIMARY KEY AUTOINCREMENT, body BLOB)",
    "CREATE TABLE metas (id BLOB, key INTEGER, num INTEGER, buf BLOB, PRIMARY KEY (id, key))",
    "CREATE TABLE configs (key TEXT PRIMARY KEY, val BLOB)",
    "INSERT INTO configs (key, val) VALUES ('ver', '1')",
};

QString DatabasePath()
{
    return DataFolder() + QStringLiteral("/vx5.db");
}

// Copies the course rows of the previous version's file once, then moves that file aside.
// Every failure is silent: the copy repeats at the next start and the primary key keeps it
// from duplicating rows.
void UpgradeOlderFile()
{
    const QString older = DataFolder() + QStringLiteral("/vx.db");
    if (!QFile::exists(older))
        return;
    {
        QSqlDatabase old = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("vx4"));
        old.setDatabaseName(older);
        // Never let a missing or foreign file be created or written by the upgrade.
        old.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (old.open()) {
            QSqlQuery rows(old);
            if (rows.exec(QStringLiteral("SELECT * FROM courses"))) {
                const QSqlRecord rec = rows.record();
                const int lid = rec.indexOf(QStringLiteral("lid")), cid = rec.indexOf(QStringLiteral("cid"));
                const int info = rec.indexOf(QStringLiteral("info")), path = rec.indexOf(QStringLiteral("path"));
                QSqlQuery insert(QSqlDatabase::database());
                insert.prepare(QStringLiteral("INSERT INTO courses (lid, cid, info, path) VALUES (?, ?, ?, ?)"));
                while (rows.next()) {
                    insert.bindValue(0, lid >= 0 ? rows.value(lid) : QVariant());
                    insert.bindValue(1, cid >= 0 ? rows.value(cid) : QVariant());
                    insert.bindValue(2, info >= 0 ? rows.value(info) : QVariant());
                    insert.bindValue(3, path >= 0 ? rows.value(path) : QVariant());
                    insert.exec();
                }
            }
            old.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("vx4"));
    const QString moved = DataFolder() + QStringLiteral("/vx4@")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-hh-mm")) + QStringLiteral(".db");
    QFile::rename(older, moved);
}

// Takes every permission of group and others away; the owner's stay as they are.
void OwnerOnly(const QString& path)
{
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    if (QFileInfo::exists(path))
        QFile::setPermissions(path, QFile::permissions(path) & owner);
}

}  // namespace

QString DataFolder()
{
    // The application name decides the folder; make sure it is set even in tools and tests.
    if (QCoreApplication::applicationName() != QLatin1String(BuildConfig::appName))
        QCoreApplication::setApplicationName(QString::fromLatin1(BuildConfig::appName));
    QCoreApplication::setOrganizationName(QString());
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

bool OpenDatabase()
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    const QString folder = DataFolder();
    QDir().mkpath(folder);
    // The database holds the groups' download tokens: the folder and the file are the user's
    // alone. The file is made (empty, which SQLite reads as a new database) and closed to others
    // before SQLite writes a byte; SQLite gives its journal the file's mode.
    OwnerOnly(folder);
    QFile file(DatabasePath());
    if (!file.exists() && file.open(QIODevice::WriteOnly))
        file.close();
    OwnerOnly(DatabasePath());
    db.setDatabaseName(DatabasePath());
    if (!db.open())
        return false;

    int version = 0;
    {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SELECT val FROM configs WHERE key='ver'")) && q.next()) {
            bool ok = false;
            version = q.value(0).toString().toInt(&ok, 10);
            if (!ok)
                version = 0;
        }
    }
    if (version == 0) {
        for (const char* stmt : kSchema) {
            QSqlQuery q(db);
            q.exec(QString::fromLatin1(stmt));
        }
        // SQLite opens files it cannot write (a read-only folder, a foreign file); such a
        // database is not usable, and the start-up failure path is the honest answer.
        QSqlQuery check(db);
        if (!check.exec(QStringLiteral("SELECT val FROM configs WHERE key='ver'")) || !check.next()) {
            db.close();
            return false;
        }
    }
    // The player's own tables beside the schema's; older files gain them here.
    coverage::EnsureTable(db);
    EnsureCourseStateTable(db);
    if (version != 0 && version != 1)
        return true;
    // Tables added after the first schema; files of every age get them.
    CreatePlaybackCheckpointTable();
    UpgradeOlderFile();
    return true;
}

void ResetDatabase()
{
    {
        QSqlDatabase db = QSqlDatabase::database();
        db.close();
    }
    QFile::remove(DatabasePath());
    QProcess::startDetached(QCoreApplication::applicationFilePath(), QStringList());
    QCoreApplication::quit();
}

qint64 ReadMeta(const QByteArray& id)
{
    QSqlQuery q(QSqlDatabase::database());
    q.prepare(QStringLiteral("SELECT num FROM metas WHERE id=? AND key=0"));
    q.bindValue(0, id);
    if (q.exec() && q.next())
        return q.value(0).toLongLong();
    return 0;
}

bool WriteMeta(const QByteArray& id, qint64 num)
{
    QSqlQuery q(QSqlDatabase::database());
    q.prepare(QStringLiteral("REPLACE INTO metas (id, key, num) VALUES (?, 0, ?)"));
    q.bindValue(0, id);
    q.bindValue(1, num);
    return q.exec();
}
