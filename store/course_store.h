// The course rows the main window opens: a course joined with its group, read by named columns.
// Interface thread only (the database's one connection); failures come back as the database's
// error value, never thrown.
#pragma once

#include <QByteArray>
#include <QSqlError>
#include <QString>

// What opening a course needs from "courses" and its row in "groups". The documents are the
// stored JSON texts, unparsed.
struct CourseRecord {
    QString path;        // the course folder (courses.path)
    QByteArray info;     // the course's info document (courses.info)
    QByteArray data;     // the course's content document (courses.data)
    QByteArray user;     // the group's user document (groups.user)
    QString token;       // the group's download token (groups.token)
};

// Reads course (lid, cid) with its group. True with `record` filled when both rows exist;
// false when the course or its group is missing, with `error` of type NoError, or when the
// query failed, with `error` set.
bool ReadCourse(const QByteArray& lid, const QByteArray& cid, CourseRecord* record, QSqlError* error);

// Stamps course (lid, cid) as opened now (courses.last, milliseconds since the epoch). A failure
// leaves the old stamp; nothing is reported.
void MarkCourseOpened(const QByteArray& lid, const QByteArray& cid);
