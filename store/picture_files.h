// The pictures the player itself wrote into a course's picture folder: fetched from the
// application server or copied in by an import. "Delete Files" removes these and nothing else
// of the folder, which may hold files the user put there.
//
// Table `picture_files` (folder TEXT, name TEXT, primary key both), made on first use; `folder`
// is the picture folder's absolute path, `name` a plain file name. Interface thread only (the
// database's one connection); failures come back as false, nothing is reported.
#pragma once

#include <QString>
#include <QStringList>

// Records that the player wrote `name` into `folder`.
bool RecordPictureFile(const QString& folder, const QString& name);

// The names recorded for `folder`, in no particular order.
QStringList PictureFilesIn(const QString& folder);

// Forgets every name recorded for `folder` (its files were deleted).
bool ForgetPictureFiles(const QString& folder);
