// Downloader — fetches the media file of the item being played from the numbered download
// servers, appending to the local file from its current length while the Decoder reads it.
//
// Threads:
//   * The work runs on the object's own worker thread (started by the constructor at the
//     creating thread's priority); its QNetworkAccessManager and every reply are created there.
//     The destructor (creating thread) ends that thread and waits.
//   * Prepare() runs on the Decoder thread, before any request of the file is queued.
//   * Abort(), busy(), stored(), ready(), error(), errorText() and lock() may be called from any
//     thread. stored, ready, error, busy and abort are atomics; errorText is guarded by its own
//     small mutex. Every change of them notifies the stop signal given to the constructor (the
//     Decoder's, shared with its byte source and Player), so waiters wake when bytes arrive.
//     The downloader never raises or clears it: its owner stops a download with Abort().
//   * lock() guards positioning plus transfer on the shared file handle: the byte source takes
//     it around every positioned read, this object around every positioned write and truncate.
//
// Failure: error() holds the code that ended the download (0: none): 13 a write, positioning or
// truncation failed; 14 not enough disk space (from Prepare); 580 no server left (every one
// answered 3xx); 500 after kRestartLimit answers 500 in a row with no byte stored between them
// (each truncates the file and starts over); 416 the stored part is longer than the server's
// file; a status above 500 that a server answered. fileError() holds the file's error code of
// that moment.
// Network errors and 4xx answers never end a download: they rotate servers and back off, and
// from the fifth round on errorText() carries the translated retry message. Every failed reply
// (3xx and 500 included) moves the host rotation on and waits 0.2 s to 2 s before the next
// request, so no server is ever asked in a tight loop.
//
// Replies that end early: a server decides how much one reply carries, so a reply that ends
// cleanly before the file is complete is followed at once by the next request, from the stored
// length, to the same host. Only a reply that delivered nothing, or less than its
// Content-Length (Qt may report such a cut as a clean end), counts as a failure.
//
// Hostile answers: a 2xx reply that cannot be the file from the stored length (ReplyCanBeTheFile:
// a page, a range or length that contradicts the request) is refused before a byte of it is
// stored and counts as a broken transfer; bytes past the file's size are never written (a reply
// without a length is cut off once the file is complete); a failed write leaves the file at the
// stored length, so it always holds a valid prefix. A 416 means the stored part is longer than
// the server's file: no retry can help, so it ends the download with error 416.
#pragma once

#include "store/error.h"

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>
#include <QVector>

#include <atomic>
#include <functional>
#include <mutex>

#include "media/post_call.h"
#include "media/wait.h"

class QNetworkAccessManager;
class QNetworkReply;

// What a download server's reply says about its body, taken from its status and headers.
struct ReplyHead {
    int status = 0;
    QByteArray contentType;     // as sent; empty when absent
    qint64 contentLength = -1;  // -1 when absent
    QByteArray contentRange;    // as sent; empty when absent

    static ReplyHead Of(const QNetworkReply& reply);
};

// Whether a 2xx reply to a request for the bytes of a `size`-byte file from `offset` on can carry
// them. Servers answer 200 with the rest of the file, or 206 with "Content-Range: bytes
// offset-last/size"; either may send less than the rest (the next request goes on from there).
// Refused: a text or multipart type (an error or login page, a captive portal), a 206 without a
// Content-Range, a range that starts elsewhere, reaches past the file or names another total,
// a Content-Length that disagrees with the range or exceeds the rest of the file (a server that
// ignored the offset and sends the file from its start, or another version of it).
bool ReplyCanBeTheFile(const ReplyHead& head, qint64 offset, qint64 size);

// Whether the complete file at `path` reads as a course container: its header and packet index
// parse and its packets end within the file (what `lumbo-course info` checks). A file that does
// not was filled with something else and must not count as complete. Reads the whole index;
// any thread.
bool ContainerIndexReads(const QString& path);

// The download servers (0..9) a file's server mask names, in order; a mask below 1 means
// server 0. Server s answers as two hosts, "http://dl<2s>" and "http://dl<2s+1>" (DownloadHost).
QVector<int> DownloadServers(int mask);
QString DownloadHost(int server, int second);

class Downloader : public QObject {
    Q_OBJECT
public:
    // Answers 500 in a row, with nothing stored between them, that end the download.
    static constexpr int kRestartLimit = 5;

    // Starts the downloader thread. Nothing is fetched until Prepare(). wake: the stop signal
    // to notify (outlives this object); none: the downloader keeps its own.
    explicit Downloader(StopSignal* wake = nullptr);
    // Aborts any download, ends the thread and waits for it. Call on the creating thread.
    ~Downloader() override;

    // The course's download base: "." + domain + "/" + lid hex + "/" + token + "/" + cid hex +
    // "/". lid and cid are the raw 12-byte ids. domain defaults to the build's download domain
    // (which may carry ":port"; tests pass their server's).
    static QString MakeBase(const QByteArray& lid, const QByteArray& token, const QByteArray& cid,
                            const QString& domain = QString());
    // Sets the base used by the next Prepare(). Call when a course opens (before Prepare; any
    // thread, never while a download runs).
    void SetBase(const QString& base);

    // Prepares the download of one file and queues its first request. file is the Decoder's
    // media file, already open read-write and unbuffered (QIODevice::Unbuffered); it must stay
    // open until busy() is false after Abort(). name is the file name without ".vexa" ("L"
    // included for the low variant); size the variant's full size in bytes; mask the variant's
    // server mask (bit i: download server i holds the file; below 1 counts as server 0).
    // Returns whether the Decoder may open the file now (complete, or at least one byte
    // stored); otherwise ready() turns true once the first chunk is stored.
    // Not enough free space for the rest: returns false, error() becomes 14 and *failure (when
    // given) is {14, shortfall in whole MiB, volume root path + U+200E}; nothing is queued.
    bool Prepare(QFile* file, const QString& name, qint64 size, int mask,
                 ErrorTriple* failure = nullptr);

    // Runs after every stored chunk, on the downloader thread (the Decoder's downloaded-second
    // computation). Set before Prepare(); must not block for long.
    void SetChunkCallback(std::function<void()> onChunk);

    // Stops the current file's download: sets abort, interrupts a backoff sleep and aborts the
    // reply in flight (queued to the downloader thread). Returns at once; wait for busy() to turn
    // false before closing the file (WaitIdle).
    void Abort();
    // Waits until busy() is false or timeoutMs passed (< 0: no limit), also while the stop
    // signal is raised. Returns !busy().
    bool WaitIdle(int timeoutMs = -1) const;

    bool busy() const { return busy_.load(); }
    bool ready() const { return ready_.load(); }
    int error() const { return error_.load(); }
    // The file's error code (QFileDevice::FileError) when error() was set: what the Decoder
    // reports as the failure's detail. Kept here because the file's own error state is cleared
    // by the next operation on it (dropping a partly written chunk, or a read).
    int fileError() const { return fileError_.load(); }
    // Bytes of the file on disk = offset of the next byte to fetch. Only grows while a download
    // runs, except that a status 500 restarts it at 0. Read without the lock.
    qint64 stored() const { return stored_.load(); }
    int requests() const { return requests_.load(); }
    QString errorText() const;
    std::mutex& lock() { return lock_; }

    // The server numbers still usable for this file, in request order. Downloader thread, or
    // any thread while the downloader is idle.
    QVector<int> servers() const { return servers_; }

private:
    void CreateManager();
    void DestroyManager();
    void Request();
    void AbortReply();
    void OnData(QNetworkReply* reply);
    void OnFinished(QNetworkReply* reply, int x, int n, const QString& host);
    void SetErrorText(const QString& text);
    // Ends the download with `code`, recording the file's error code of this moment.
    void Fail(int code);
    void Finish();

    StopSignal ownWake_;
    StopSignal* wake_;
    QNetworkAccessManager* manager_ = nullptr;  // downloader thread
    QNetworkReply* reply_ = nullptr;            // downloader thread; the request in flight

    // Read by other threads without a lock.
    std::atomic<bool> busy_{false};
    std::atomic<bool> abort_{false};
    std::atomic<bool> ready_{false};
    std::atomic<int> error_{0};
    std::atomic<int> fileError_{0};
    std::atomic<qint64> stored_{0};
    std::atomic<int> requests_{0};

    // Written by Prepare() before the first request is queued, then downloader thread only.
    QFile* file_ = nullptr;
    qint64 size_ = 0;
    int format_ = 3;
    qint64 received_ = 0;  // body bytes of the reply in flight
    qint64 offset_ = 0;    // the offset the reply in flight was asked for
    bool checked_ = false; // the reply in flight's headers were checked (ReplyCanBeTheFile)
    bool refused_ = false; // ... and it cannot be the file: aborted, a broken transfer
    int tries_ = 0;        // failed replies so far: the position in the host rotation
    int restarts_ = 0;     // status 500 answers since the last stored byte
    QVector<int> servers_;
    QString base_;
    QString path_;
    std::function<void()> onChunk_;

    mutable std::mutex textLock_;  // guards errorText_
    QString errorText_;
    std::mutex lock_;          // file positioning plus transfer (shared with the byte source)

    // Last: ended first by the destructor, before the members its calls use.
    WorkerThread worker_{QStringLiteral("Downloader")};
};
