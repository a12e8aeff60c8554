// ByteSource — the streaming byte stream: positioned reads of a media file that the Downloader
// is still appending to. A read that reaches past the stored bytes waits (a refill), reporting
// progress through Loading, until enough has arrived.
//
// Threads: ReadAt and Size run on the Decoder thread, which ReadAt blocks while it waits on the
// shared stop signal: the downloader notifies it for every stored chunk, error and retry text,
// the Decoder when a seek is asked for, and raising it ends the wait. Every
// positioned read of the shared file handle happens under Downloader::lock(), the same lock the
// downloader holds around its positioned writes, so a read never sees a half-written chunk.
//
// Ownership: the Decoder owns the file, the Downloader and this object; the file must stay open
// while a read can run. Hooks are called on the Decoder thread.
//
// Results of ReadAt:
//   Data       bytes copied (at most what is stored after the offset)
//   EndOfFile  offset at or past the variant's full size
//   TryAgain   a seek became pending while waiting (Loading(1.0) was reported), or the stored
//              bytes shrank under the reader (a restart at 0): call again
//   Abort      the stop signal is raised: unwind silently, no error is emitted
//   Error      failure() holds the triple to emit: {12, file error code} when positioning or
//              reading failed, or {downloader error code, file error code} when the download
//              failed while waiting; ReadResult::error is the file error code.
#pragma once

#include "media/byte_stream.h"
#include "media/wait.h"
#include "store/error.h"

#include <QFile>
#include <QString>

#include <atomic>
#include <functional>

class Downloader;

struct ByteSourceHooks {
    // The Decoder's stop signal, which the downloader notifies (required).
    StopSignal* stop = nullptr;
    // True while a seek waits to be carried out (the Decoder's seek flag). May be empty.
    std::function<bool()> seekPending;
    // Blocks until the play queue is empty or the Player stopped (Player::WaitDrained with the
    // stop flag), so the user hears everything already decoded before a refill. May be empty.
    std::function<void()> drainPlayQueue;
    // Emits the Decoder's Loading(fraction, text). May be empty.
    std::function<void(double fraction, const QString& text)> loading;
    // Refill amount in MiB (the `pcache` setting, 1..100); read at every refill. Empty: 2.
    std::function<int()> refillMiB;
};

class ByteSource : public ByteStream {
public:
    // A read with at least this many bytes stored past its offset never waits: the media
    // framework's read buffer is this large, so a full buffer is available.
    static constexpr qint64 kReadAhead = 131072;
    // Least time between two Loading reports of a refill wait, in milliseconds.
    static constexpr int kReportMs = 50;

    ByteSource(Downloader& downloader, QFile& file, ByteSourceHooks hooks);

    // Starts a new item: fileSize is the variant's full size in bytes. Clears failure().
    void Reset(qint64 fileSize);

    ReadResult ReadAt(int64_t offset, uint8_t* buffer, int64_t size) override;
    // The variant's full size, even while the file is incomplete.
    int64_t Size() const override { return fileSize_.load(); }

    // The error to emit after ReadAt returned Error (code 0 otherwise).
    ErrorTriple failure() const { return failure_; }

private:
    bool Stopping() const;
    ReadResult Fail(int code);
    // Waits until the refill target is reached. Returns Data to go on reading, or the status to
    // return (TryAgain, Abort, Error).
    ReadStatus Refill(int64_t offset);

    Downloader& downloader_;
    QFile& file_;
    ByteSourceHooks hooks_;
    std::atomic<qint64> fileSize_{0};
    ErrorTriple failure_;  // Decoder thread
};
