// Playback checkpoints — see playback_checkpoint.h.
#include "store/playback_checkpoint.h"

#include "store/coverage.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <functional>

namespace {

bool Exec(QSqlQuery& q, const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    return q.exec();
}

bool Run(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(QSqlDatabase::database());
    q.prepare(sql);
    return Exec(q, values);
}

// Runs body inside one transaction; rolled back when it fails.
bool InTransaction(const std::function<bool()>& body)
{
    QSqlDatabase db = QSqlDatabase::database();
    if (!db.transaction())
        return false;
    if (body() && db.commit())
        return true;
    db.rollback();
    return false;
}

// What every write of a lesson's state stores beside its own rows, inside the same transaction:
// the place for anything kept per lesson that must agree with the stored position and report.
// The position and the coverage of what was watched so far (a union: writing the same
// intervals again at every checkpoint adds nothing).
bool StoreLessonState(const PlaybackState& state)
{
    if (!state.intervals.isEmpty() && !coverage::Add(QSqlDatabase::database(), state.mediaId, state.intervals))
        return false;
    if (state.hasPosition)
        return Run(QStringLiteral("REPLACE INTO metas (id, key, num) VALUES (?, 0, ?)"), {state.mediaId, state.position});
    return true;
}

}  // namespace

bool CreatePlaybackCheckpointTable()
{
    return Run(QStringLiteral("CREATE TABLE IF NOT EXISTS playback_checkpoints "
                              "(mid BLOB PRIMARY KEY, position INTEGER, report BLOB, at INTEGER)"),
               {});
}

bool WritePlaybackCheckpoint(const PlaybackState& state)
{
    return InTransaction([&] {
        return StoreLessonState(state)
            && Run(QStringLiteral("REPLACE INTO playback_checkpoints (mid, position, report, at) VALUES (?, ?, ?, ?)"),
                   {state.mediaId, state.position, state.report,
                    QDateTime::currentMSecsSinceEpoch()});
    });
}

qint64 FinishPlayback(const PlaybackState& state, bool* stored)
{
    qint64 id = 0;
    const bool ok = InTransaction([&] {
        if (!StoreLessonState(state))
            return false;
        if (!state.report.isEmpty()) {
            QSqlQuery insert(QSqlDatabase::database());
            insert.prepare(QStringLiteral("INSERT INTO uploads (body) VALUES (?)"));
            if (!Exec(insert, {state.report}))
                return false;
            id = insert.lastInsertId().toLongLong();
        }
        return Run(QStringLiteral("DELETE FROM playback_checkpoints WHERE mid = ?"), {state.mediaId});
    });
    if (stored)
        *stored = ok;
    return ok ? id : 0;
}

int RecoverPlaybackCheckpoints()
{
    int queued = 0;
    const bool ok = InTransaction([&] {
        QSqlQuery rows(QSqlDatabase::database());
        if (!rows.exec(QStringLiteral("SELECT report FROM playback_checkpoints")))
            return false;
        while (rows.next()) {
            const QByteArray report = rows.value(0).toByteArray();
            if (report.isEmpty())
                continue;
            if (!Run(QStringLiteral("INSERT INTO uploads (body) VALUES (?)"), {report}))
                return false;
            ++queued;
        }
        return Run(QStringLiteral("DELETE FROM playback_checkpoints"), {});
    });
    return ok ? queued : -1;
}

QVector<StoredCheckpoint> ReadPlaybackCheckpoints()
{
    QVector<StoredCheckpoint> out;
    QSqlQuery rows(QSqlDatabase::database());
    if (!rows.exec(QStringLiteral("SELECT mid, position, report FROM playback_checkpoints")))
        return out;
    while (rows.next())
        out.append({rows.value(0).toByteArray(), rows.value(1).toInt(), rows.value(2).toByteArray()});
    return out;
}
