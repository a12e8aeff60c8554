// SDownloader — the scheduled downloader: fetches one queued media file at a time into the
// course folder, appending to whatever part of the file is already on disk, on a thread of its
// own with its own event loop.
//
// Threads: the object is created, driven and destroyed on the interface thread (Post, Stop,
// Busy). Everything of a running job — the HTTP client, the reply, the local file, the job
// state below — lives on the worker thread and is touched only there. The worker never touches
// the database or a widget: the interface thread hands it the row id, the URL template, the file
// path and the size. The two threads share only `busy_` and `running_`.
//
// Reports leave through the queued `Progress` signal; every report names the row of its job.
#pragma once

#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "media/post_call.h"

class QNetworkAccessManager;
class QNetworkReply;

class SDownloader : public QObject {
    Q_OBJECT
public:
    // Starts the worker thread; its first queued call creates the HTTP client.
    explicit SDownloader(QObject* parent = nullptr);
    // Stops a running job and ends the thread (waits for it).
    ~SDownloader() override;

    // Interface thread. Sets busy and running, then queues the job on the worker.
    //   row: the queue row's id, named by every report of this job;
    //   urlTemplate: "http%1://dl%2.<domain>/<path>"; %1 becomes "s" on odd retry counts, %2
    //     the host number;
    //   filePath: the local file, created (with its folder) when absent; size: its final length
    //     in bytes.
    void Post(int row, const QString& urlTemplate, const QString& filePath, qint64 size);

    // Any thread but the worker's. Clears running and queues an abort of the reply in flight.
    void Stop();
    // Stop, then blocks the caller until the worker is idle (it wakes the caller as it ends).
    void StopAndWait();

    // True from Post until the job's end report has been queued.
    bool Busy() const { return busy_.load(); }
    // True while the current job may continue.
    bool Running() const { return running_.load(); }

    // Pause before a broken transfer is retried, in milliseconds (15000). Tests shorten it.
    void SetRetryDelayForTest(int ms) { retryDelayMs_ = ms; }

    // HTTP client's transfer timeout in milliseconds.
    static constexpr int kTransferTimeoutMs = 30000;
    // Answers that start the job over (3xx to another host, 400 from zero) in a row, with no
    // byte stored between them, that fail the row with the last such status. Each of them
    // waits the retry delay first, like a broken transfer.
    static constexpr int kRestartLimit = 5;
    // Result of a job whose file reached its size twice without its container index reading
    // (the first time it is fetched again from zero). The file is left empty.
    static constexpr int kDamaged = 4;

Q_SIGNALS:
    // Emitted on the worker thread; connect queued. fraction = local length / size (1 or more
    // means complete). result: 0 progress only; any other value ends the job: -1 ended without
    // error (complete, stopped, or a reply that ended cleanly before the file was complete:
    // the server decides how much one reply carries, and the row is started again at once),
    // 1 not enough disk space, 2 opening or positioning the file failed, 3 a write
    // failed, 4 the fetched file was damaged twice (kDamaged), 400 and above the HTTP status
    // that failed the row. detail: the file's error code
    // (QFileDevice::FileError) when the job ends, else 0.
    void Progress(int row, double fraction, int result, int detail);

private:
    // --- worker thread only ---
    void Init();
    void Job(int row, const QString& urlTemplate, const QString& filePath, qint64 size);
    void Abort();
    void Request(int format, int host, int retry);
    void OnData();
    void OnFinished(QNetworkReply* reply, int format, int host, int retry);
    // Waits the retry delay, then sends that request; ends the job when stopped meanwhile.
    void Retry(int format, int host, int retry);
    void End(double fraction, int result, int detail);
    // Empties the file to fetch it again from zero; false (result 2) when that fails.
    bool StartOver();
    double Fraction() const;
    // Waits up to the retry delay; returns early (false) once the job stops running.
    bool WaitBeforeRetry();

    QNetworkAccessManager* http_ = nullptr;  // child of the worker's context
    QPointer<QNetworkReply> reply_;
    QFile file_;
    QString template_;
    int row_ = 0;
    qint64 total_ = 0;
    int result_ = -1;
    qint64 received_ = 0;   // body bytes read from the reply in flight
    int restarts_ = 0;      // restart answers since the job started or last stored a byte
    bool refetched_ = false;  // the job started the file over because it arrived damaged
    bool checked_ = false;  // the reply in flight's headers were checked (ReplyCanBeTheFile)
    qint64 offset_ = 0;     // the offset the reply in flight was asked for

    // --- shared ---
    std::atomic<bool> busy_{false};     // set by Post, cleared by the worker before its end report
    std::atomic<bool> running_{false};  // set by Post, cleared by Stop
    std::atomic<int> retryDelayMs_{15000};
    std::mutex waitLock_;               // guards the wake-ups of the retry wait and of StopAndWait
    std::condition_variable wake_;      // running_ or busy_ went false

    // Last: ended first, before the members its calls use.
    WorkerThread worker_{QStringLiteral("SDownloader")};
};
