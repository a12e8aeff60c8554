// What the exam rules keep in the database: the waiting reference in `metas` and the
// passed-exam list in the group user record. Interface thread only (default connection).
// Failures are silent by design: the caller's in-memory state stays as computed.
#pragma once

#include <QByteArray>

namespace exam {

// Waiting reference of an exam (12-byte id): seconds since the epoch, 0 when there is none.
qint64 ReadWaitReference(const QByteArray& examId);
bool WriteWaitReference(const QByteArray& examId, qint64 seconds);

// Appends the exam (12-byte id, written as lower-case hexadecimal) to the "exams" array of the
// group's user record and writes the record back as compact JSON, other keys unchanged.
// False when the group row is missing or a statement fails; nothing is written then.
bool RecordPass(const QByteArray& groupId, const QByteArray& examId);

}  // namespace exam
