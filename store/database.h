// The local database: one SQLite file "vx5.db" in the per-user data folder, opened once under
// the driver's default connection name and used by every query, on the interface thread only.
#pragma once

#include <QByteArray>
#include <QString>

// Per-user data folder: <XDG data home>/LumboPlayer (QStandardPaths::AppLocalDataLocation with
// no organisation). Not created here.
QString DataFolder();

// Opens (creating when needed) the database, runs the schema for a new file, and copies the
// courses of an older "vx.db" once. False when the file cannot be opened.
bool OpenDatabase();

// Closes the connection, deletes "vx5.db", starts a detached new instance of the program and
// quits the event loop.
void ResetDatabase();

// Small per-item values in `metas` (key 0): a media item's last position in seconds, an
// exam's waiting reference in seconds since the epoch. A missing row reads as 0.
qint64 ReadMeta(const QByteArray& id);
bool WriteMeta(const QByteArray& id, qint64 num);
