// Exam storage; see exam_store.h.
#include "exam/exam_store.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include "exam/exam_rules.h"
#include "store/database.h"

namespace exam {

qint64 ReadWaitReference(const QByteArray& examId)
{
    return ReadMeta(examId);
}

bool WriteWaitReference(const QByteArray& examId, qint64 seconds)
{
    return WriteMeta(examId, seconds);
}

bool RecordPass(const QByteArray& groupId, const QByteArray& examId)
{
    QSqlDatabase db = QSqlDatabase::database();
    QSqlQuery read(db);
    read.prepare(QStringLiteral("SELECT user FROM groups WHERE lid=?"));
    read.bindValue(0, groupId);
    if (!read.exec() || !read.next())
        return false;
    const QByteArray record = RecordWithPass(read.value(0).toByteArray(), QString::fromLatin1(examId.toHex()));
    read.finish();

    QSqlQuery write(db);
    write.prepare(QStringLiteral("UPDATE groups SET user=? WHERE lid=?"));
    // The column is TEXT; store text so other readers see the same type as before.
    write.bindValue(0, QString::fromUtf8(record));
    write.bindValue(1, groupId);
    return write.exec() && write.numRowsAffected() == 1;
}

}  // namespace exam
