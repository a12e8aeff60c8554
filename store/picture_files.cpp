// Pictures the player wrote — see picture_files.h.
#include "store/picture_files.h"

#include <QDir>
#include <QSqlQuery>
#include <QVariant>

namespace {

// Added after the first schema: a database of any age gets the table when it is first needed.
bool EnsureTable()
{
    QSqlQuery q;
    return q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS picture_files (folder TEXT, name TEXT, PRIMARY KEY (folder, name))"));
}

// Gives one spelling per folder, so rows written under one form of the path are found under
// another: "/c/pics/" and "/c/x/../pics" both become "/c/pics". Symbolic links are not resolved,
// and a relative path depends on the current directory.
QString Key(const QString& folder)
{
    return QDir::cleanPath(QDir(folder).absolutePath());
}

}  // namespace

bool RecordPictureFile(const QString& folder, const QString& name)
{
    if (!EnsureTable())
        return false;
    QSqlQuery q;
    // A pair already recorded is skipped without an error, so writing the same picture again still
    // returns true.
    q.prepare(QStringLiteral("INSERT OR IGNORE INTO picture_files (folder, name) VALUES (?, ?)"));
    q.addBindValue(Key(folder));
    q.addBindValue(name);
    return q.exec();
}

QStringList PictureFilesIn(const QString& folder)
{
    QStringList names;
    // A failure here or in the query looks the same to the caller as a folder with nothing
    // recorded.
    if (!EnsureTable())
        return names;
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT name FROM picture_files WHERE folder = ?"));
    q.addBindValue(Key(folder));
    if (q.exec())
        while (q.next())
            names << q.value(0).toString();
    return names;
}

bool ForgetPictureFiles(const QString& folder)
{
    if (!EnsureTable())
        return false;
    QSqlQuery q;
    q.prepare(QStringLiteral("DELETE FROM picture_files WHERE folder = ?"));
    q.addBindValue(Key(folder));
    return q.exec();
}
