// Per-course state — see course_state.h.
#include "store/course_state.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

// Turns rows of course_state into CourseState values and writes the two independent halves of a
// row, the speed and the last lesson. Either writer may create the row, so the other half can
// still be NULL; this reader turns a NULL rate into -1, because a plain toInt() would give 0, a
// valid slider value. Both readers pass the column where rate starts and rely on lesson and number
// following it.
CourseState FromRow(const QSqlQuery& q, int first)
{
    CourseState s;
    s.rate = q.value(first).isNull() ? -1 : q.value(first).toInt();
    s.lesson = q.value(first + 1).toByteArray();
    s.number = q.value(first + 2).toInt();
    return s;
}

}  // namespace

bool EnsureCourseStateTable(QSqlDatabase db)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS course_state (lid BLOB, cid BLOB, rate INTEGER, "
                                 "lesson BLOB, number INTEGER, PRIMARY KEY (lid, cid))"));
}

// A missing row, a missing table and a failed query all end in the struct's defaults, so callers
// can't tell them apart.
CourseState ReadCourseState(const QByteArray& lid, const QByteArray& cid)
{
    QSqlQuery q(QSqlDatabase::database());
    q.prepare(QStringLiteral("SELECT rate, lesson, number FROM course_state WHERE lid = ? AND cid = ?"));
    q.addBindValue(lid);
    q.addBindValue(cid);
    if (q.exec() && q.next())
        return FromRow(q, 0);
    return {};
}

QHash<QPair<QByteArray, QByteArray>, CourseState> ReadCourseStates()
{
    QHash<QPair<QByteArray, QByteArray>, CourseState> out;
    QSqlQuery q(QSqlDatabase::database());
    q.setForwardOnly(true);
    // The key takes columns 0 and 1, hence FromRow starts at 2 here and at 0 in ReadCourseState.
    if (q.exec(QStringLiteral("SELECT lid, cid, rate, lesson, number FROM course_state")))
        while (q.next())
            out.insert({q.value(0).toByteArray(), q.value(1).toByteArray()}, FromRow(q, 2));
    return out;
}

bool WriteCourseRate(const QByteArray& lid, const QByteArray& cid, int rate)
{
    EnsureCourseStateTable();
    QSqlQuery q(QSqlDatabase::database());
    // The upsert touches rate alone. A REPLACE would delete the old row first and lose its lesson
    // and number.
    q.prepare(QStringLiteral("INSERT INTO course_state (lid, cid, rate) VALUES (?, ?, ?) "
                             "ON CONFLICT (lid, cid) DO UPDATE SET rate = excluded.rate"));
    q.addBindValue(lid);
    q.addBindValue(cid);
    q.addBindValue(rate);
    return q.exec();
}

bool WriteLastLesson(const QByteArray& lid, const QByteArray& cid, const QByteArray& lesson, int number)
{
    EnsureCourseStateTable();
    QSqlQuery q(QSqlDatabase::database());
    // Lesson and number change together, since they identify the row as a pair; a rate stored
    // earlier stays.
    q.prepare(QStringLiteral("INSERT INTO course_state (lid, cid, lesson, number) VALUES (?, ?, ?, ?) "
                             "ON CONFLICT (lid, cid) DO UPDATE SET lesson = excluded.lesson, number = excluded.number"));
    q.addBindValue(lid);
    q.addBindValue(cid);
    q.addBindValue(lesson);
    q.addBindValue(number);
    return q.exec();
}
