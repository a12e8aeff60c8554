// Playback checkpoints — what a hard stop (kill -9, a crash, a power cut) would otherwise lose of
// the lesson that plays: its position and the watched intervals collected so far. While a lesson
// plays the window writes a checkpoint every few seconds of playback, on pause and at every
// jump; the normal stop of the lesson consumes it; a checkpoint found at the next start was left
// by a hard stop and becomes the viewing report the stop would have queued.
//
// Table `playback_checkpoints` (its own; the older tables keep their meaning):
//   mid       BLOB PRIMARY KEY   the media entry's 12-byte id
//   position  INTEGER            seconds, also written to `metas` (key 0) in the same transaction
//   report    BLOB               the complete request body of the viewing report the stop would
//                                queue (`uploads`.`body`); empty while no interval counts
//   at        INTEGER            when it was written, milliseconds since 1970 (for diagnostics)
// Exactly once: every write below is one transaction, so a stop anywhere leaves either the
// checkpoint (turned into the report at the next start) or the stored report, never both.
//
// Interface thread only (the database's one connection). Failures are silent, as every write
// of the interface: a checkpoint that could not be written leaves the previous one.
#pragma once

#include <QByteArray>
#include <QPair>
#include <QVector>

// A watched interval in 5-second units (start, end), as the viewing report carries it.
using PlaybackInterval = QPair<qint16, qint16>;

// The state of the lesson now open, as its stop would store it.
struct PlaybackState {
    QByteArray mediaId;                    // 12 bytes
    bool hasPosition = false;              // a second was reported since the lesson opened
    int position = 0;                      // seconds
    QVector<PlaybackInterval> intervals;   // collected so far, the open one included
    QByteArray report;                     // the viewing report's body; empty: none to send
};

// Creates the table when it is missing (new and older database files alike).
bool CreatePlaybackCheckpointTable();

// While the lesson plays: its position (`metas`), its coverage (store/coverage.h) and its
// checkpoint row, in one transaction.
bool WritePlaybackCheckpoint(const PlaybackState& state);

// The lesson stops: its position (`metas`, when it has one), its report into `uploads` (when it
// has one) and the removal of its checkpoint, in one transaction. Returns the new `uploads` row
// id; 0 when there is no report or the transaction failed (*stored then says false).
qint64 FinishPlayback(const PlaybackState& state, bool* stored = nullptr);

// At start, before the stored reports are sent: every checkpoint left by a hard stop becomes
// the report it holds (a row of `uploads`) and is removed, in one transaction. Returns the
// number of reports queued (-1 when the transaction failed; the checkpoints then stay).
int RecoverPlaybackCheckpoints();

// The checkpoint rows, for tests and diagnostics.
struct StoredCheckpoint {
    QByteArray mediaId;
    int position = 0;
    QByteArray report;
};
QVector<StoredCheckpoint> ReadPlaybackCheckpoints();
