// Caption files on disk: reading one with the package rules (a regular file, never through a
// link, at most kMaxCaptionFileBytes) and judging it as the publisher's tool and the import do.
// Any thread; no database, no widget.
#pragma once

#include <QByteArray>
#include <QString>

#include "media/captions.h"

// Reads the caption file at `path`. A file that cannot be read (missing, a link, not a regular
// file, too large) comes back as a track whose error says so.
CaptionTrack LoadCaptionFile(const QString& path);

// Empty when the file at `path` is a caption file the publisher may ship: readable, within the
// size limit, valid UTF-8, signed, and free of problems (every cue well timed, in order, within
// the cue limit, no markup beyond WebVTT's own). Otherwise the first reason ("line 7: …"),
// with the number of further problems. `track` receives what was read when asked for.
QString CheckCaptionFile(const QString& path, CaptionTrack* track = nullptr);

// Removes every caption file of lesson `id` ("<id>.<lang>.vtt") from `folder`, whatever the
// language, with their stored search indexes; other files stay.
void RemoveCaptionFiles(const QString& folder, const QByteArray& id);
