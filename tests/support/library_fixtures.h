// Helpers for the course library tests: course and group rows in the test database, a small
// course content document, and a recorder that stands in for the message dialog.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Inserts a `groups` row; ids as 24 hex digits. Returns whether the statement succeeded.
bool InsertGroup(const QString& lidHex, const QString& token, const QByteArray& user = "{}");
// Inserts a `courses` row; `last` < 0 stores NULL.
bool InsertCourse(const QString& lidHex, const QString& cidHex, const QString& path, const QByteArray& info,
                  const QByteArray& data = "[]", qint64 last = -1);

// Replaces the library's message dialog for the rest of the process: every dialog is recorded
// instead of shown, and Press runs a button of the last one.
class DialogRecorder {
public:
    DialogRecorder();
    int count() const;
    QString lastText() const;
    QStringList lastButtons() const;
    // Runs the action of the last dialog's button with this caption; false when there is none.
    bool Press(const QString& caption);
    void Clear();
};
