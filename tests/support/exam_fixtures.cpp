/*
 * Builds exam entries in memory and, independently of them, opens one database for the whole test
 * process. Later callers of OpenTestDatabase share the first one's folder, and nothing here
 * empties it between tests.
 */
#include "support/exam_fixtures.h"

#include <QTemporaryDir>
#include <QtGlobal>

#include <gtest/gtest.h>

#include "store/database.h"

namespace examtest {

QByteArray Id(char tag, char fill)
{
    return QByteArray(1, tag) + QByteArray(11, fill);
}

ContentEntry MakeExam(int questions, int mark, int minutes, int wait, bool online, bool passed, QString name)
{
    ContentEntry e;
    e.id = Id('E');
    e.idText = QString::fromLatin1(e.id.toHex());
    e.type = QStringLiteral("exm");
    e.kind = ContentKind::Exam;
    e.name = std::move(name);
    e.mark = mark;
    e.minutes = minutes;
    e.duration = minutes * 60;
    e.wait = wait;
    e.online = online;
    e.passed = passed;
    for (int k = 0; k < questions; ++k) {
        Question q;
        // Question 0 gets the tag 'q', question 2 gets 's'.
        q.id = Id(static_cast<char>('q' + k));
        q.idText = QString::fromLatin1(q.id.toHex());
        q.desc = QStringLiteral("question %1").arg(k);
        q.opts = QStringList{QStringLiteral("opt 0"), QStringLiteral("opt 1"), QStringLiteral("opt 2"),
                             QStringLiteral("opt 3")};
        e.questions.append(q);
    }
    e.questionCount = questions;
    return e;
}

QString OpenTestDatabase()
{
    static QTemporaryDir* dir = nullptr;
    static bool opened = false;
    if (!dir) {
        dir = new QTemporaryDir;  // lives for the whole process
        // Has to be set before OpenDatabase(), which is meant to find its folder through it.
        qputenv("XDG_DATA_HOME", dir->path().toLocal8Bit());
        opened = OpenDatabase();
    }
    // A failed opening is not tried again: each later caller fails here too, yet still gets the
    // path.
    EXPECT_TRUE(opened) << "database in " << dir->path().toStdString();
    return dir->path();
}

}  // namespace examtest
