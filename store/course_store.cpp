// The course store — see course_store.h.
#include "store/course_store.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

// Fetches a course with its group in one joined query, and stamps a course's opening time in a
// separate update. Reading doesn't stamp, so a caller that wants both calls both.
bool ReadCourse(const QByteArray& lid, const QByteArray& cid, CourseRecord* record, QSqlError* error)
{
    QSqlQuery q(QSqlDatabase::database());
    q.prepare(QStringLiteral("SELECT courses.path, courses.info, courses.data, groups.user, groups.token "
                             "FROM courses INNER JOIN groups ON courses.lid = groups.lid "
                             "WHERE courses.lid = ? AND courses.cid = ?"));
    q.bindValue(0, lid);
    q.bindValue(1, cid);
    q.exec();
    *error = q.lastError();
    // The error type is tested before next(), so a false return with NoError means the join found
    // no row. The record is then left untouched.
    if (error->type() != QSqlError::NoError || !q.next())
        return false;
    record->path = q.value(0).toString();
    record->info = q.value(1).toByteArray();
    record->data = q.value(2).toByteArray();
    record->user = q.value(3).toByteArray();
    record->token = q.value(4).toString();
    return true;
}

void MarkCourseOpened(const QByteArray& lid, const QByteArray& cid)
{
    QSqlQuery q(QSqlDatabase::database());
    // An update that matches no row still succeeds, so an unknown course gets no new row.
    q.prepare(QStringLiteral("UPDATE courses SET last = ? WHERE lid = ? AND cid = ?"));
    q.bindValue(0, QDateTime::currentMSecsSinceEpoch());
    q.bindValue(1, lid);
    q.bindValue(2, cid);
    q.exec();
}
