// Package file access shared by the stages of the course import (library/course_import.h):
// names are looked at without following links, and files are opened only when they are
// regular files. Any thread; no database, no widget.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QString>

class QFile;

// A path as the system calls take it.
QByteArray PackagePath(const QString& path);

enum class PackageEntry { Missing, Regular, Directory, Link, Other };

// What a name is, without following a link.
PackageEntry EntryKind(const QString& path);

// Opens `path` for reading into `file`: a regular file only, never through a link, and never
// blocking (a FIFO opens at once and is refused); at most `limit` bytes when limit >= 0. False
// with `why` ("is a link …", "is not a regular file", "is missing", …) otherwise.
bool OpenRegularFile(const QString& path, qint64 limit, QFile& file, QString& why);

// The size `content` gives media file `name` ("<id>.vexa": "size"[0], "<id>L.vexa":
// "size"[1]); -1 when no media entry names it.
qint64 MediaEntrySize(const QJsonArray& content, const QString& name);
