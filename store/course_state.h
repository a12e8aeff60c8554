// Per-course state the player keeps beside the course rows, in the table `course_state`
// (lid, cid, rate, lesson, number; primary key lid, cid): the speed chosen inside the course
// (the speed slider's value 0..35; none until one was chosen there) and the lesson opened last
// (its 12-byte id and its number in the outline, which together find its row again).
// Interface thread only (default connection); failures read as "nothing stored".
#pragma once

#include <QByteArray>
#include <QHash>
#include <QPair>
#include <QSqlDatabase>

struct CourseState {
    int rate = -1;           // speed slider value chosen in the course; -1: never chosen
    QByteArray lesson;       // entry id of the lesson opened last; empty: none yet
    int number = 0;          // that entry's number in the outline
};

// Creates the table when missing. OpenDatabase calls it; writers call it too.
bool EnsureCourseStateTable(QSqlDatabase db = QSqlDatabase::database());

CourseState ReadCourseState(const QByteArray& lid, const QByteArray& cid);
// Every course's state, keyed by (lid, cid) (the course list reads them once for all cards).
QHash<QPair<QByteArray, QByteArray>, CourseState> ReadCourseStates();

bool WriteCourseRate(const QByteArray& lid, const QByteArray& cid, int rate);
bool WriteLastLesson(const QByteArray& lid, const QByteArray& cid, const QByteArray& lesson, int number);
