// SDownloads — the scheduled download list: the sidebar pane that shows the queue (the
// `downloads` table) and the controller that keeps the night window, decides which row is
// fetched next and when, and shows each job's reports on its row. WDownload is one row.
//
// Thread: interface thread only, including the database statements. The transfer itself runs
// on the SDownloader worker it owns; its reports arrive here as queued Progress calls naming the
// row id of their job, so a late report for a removed row changes nothing on screen.
// Once a row's media file is complete, the lesson's caption files follow it from the same
// servers (CaptionFetch, on this thread); they are not rows of the list and never fail one.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QIcon>
#include <QPointer>
#include <QSqlQuery>
#include <QTimer>
#include <QVector>
#include <QWidget>

#include <functional>
#include <memory>

#include "library/pane.h"
#include "media/post_call.h"

class BButton;
class CaptionFetch;
class QLabel;
class QVBoxLayout;
class SDownloader;
class WLoad;

class WDownload : public QWidget {
    Q_OBJECT
public:
    WDownload(int id, const QByteArray& lid, const QByteArray& cid, const QByteArray& mid, bool low,
              qint64 size, const QString& name, QWidget* parent = nullptr);

    // Stores the job result: hides the loading indicator and error icon, then shows the error
    // icon for 1 or more, with the tooltip the known results have.
    void SetResult(int result, int detail);
    // Shows or hides the loading indicator (created on first use).
    void SetLoading(bool on);
    // Percent label: fraction × 100, truncated, followed by "%".
    void SetFraction(double fraction);

    const int id;
    const QByteArray lid, cid, mid;   // raw 12-byte identifiers
    const bool low;
    const qint64 size;                // final file length in bytes
    const QString name;
    int result = 0;                   // 0 / -1 waiting, 1 or more failed

    QLabel* percent;
    WLoad* loading = nullptr;         // created on first use
    QLabel* error = nullptr;          // created on first use

Q_SIGNALS:
    void DeleteClicked(WDownload* row);
};

class SDownloads : public WPane {
    Q_OBJECT
public:
    // Reads the queue from the open database, starts the worker thread and prepares the window
    // timer. The notices and the Pause/Download button follow the first SetWindow call.
    explicit SDownloads(QWidget* parent = nullptr);
    ~SDownloads() override;

    // Queues a file; nothing happens when the insert fails (the file is queued already).
    void Add(const QByteArray& lid, const QByteArray& cid, const QByteArray& mid, bool low,
             qint64 size, const QString& name);
    void Remove(WDownload* row);
    void ResetErrors();
    // paused true with the id of the media item about to play, false with an empty id when the
    // item stops. Waits for the worker only when that item is the file being fetched.
    void SetPaused(bool paused, const QByteArray& mid);
    // Called before the player deletes files of a course (mid given: the two files of that
    // media item; mid empty: every file of the course). When the job running now fetches one
    // of them, stops it and waits until the worker has let go of the file, so that nothing is
    // written into a deleted file. The row stays queued: its end report starts the queue again,
    // and the file is fetched anew from its (then empty) local length.
    // Caption files still being fetched for those lessons are dropped as well.
    void ReleaseFiles(const QByteArray& lid, const QByteArray& cid, const QByteArray& mid = QByteArray());
    // Removes the queued rows of media item `mid` (both variants), as their delete buttons do:
    // the user deleted its files, and the queue must not fetch them again.
    void Forget(const QByteArray& lid, const QByteArray& cid, const QByteArray& mid);
    // from -1: scheduled download off; otherwise the window from:00 .. till:00 (till 24 is
    // midnight at the end of the day), local time.
    void SetWindow(int from, int till);
    void StartNext();
    // The worker's report for the row with id `row` (see SDownloader::Progress).
    void Progress(int row, double fraction, int result, int detail);

    bool Paused() const { return paused_; }
    bool WindowActive() const { return windowActive_; }
    const QVector<WDownload*>& Rows() const { return rows_; }
    SDownloader* Worker() const { return worker_.get(); }
    // Milliseconds until the next window evaluation; -1 when the timer is not running.
    int NextEvaluationMs() const { return timer_.isActive() ? timer_.interval() : -1; }
    // True while caption files of a completed lesson are still being fetched.
    bool FetchingCaptions() const;

    // The clock the window is evaluated against (local time); tests pin it.
    void SetClockForTest(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
    // The download servers' domain ("host[:port]"); the build's value unless a test points it
    // at its own server.
    void SetDownloadDomainForTest(const QString& domain) { domain_ = domain; }

Q_SIGNALS:
    // A caption file of a lesson of course (lid, cid) was stored in its folder.
    void CaptionsStored(const QByteArray& lid, const QByteArray& cid);

private:
    // Once a lesson's media file is complete, its caption files ("captions" of its content
    // entry) are fetched beside it, from the same servers, path and token as the media. A
    // caption file that cannot be had leaves the lesson as it is: the player shows why.
    void FetchCaptions(const QByteArray& lid, const QByteArray& cid, const QByteArray& mid);
    void BuildHeader();
    WDownload* AddRow(int id, const QByteArray& lid, const QByteArray& cid, const QByteArray& mid,
                      bool low, qint64 size, const QString& name);
    void EvaluateWindow();
    void StartJob(WDownload* row);
    void UpdatePauseIcon();
    WDownload* RowById(int id) const;

    QVector<WDownload*> rows_;
    int currentId_ = 0;            // row id of the last job started; 0 none
    QByteArray currentLid_, currentCid_, currentMid_;  // its course and media ids
    bool paused_ = false;
    bool windowActive_ = false;
    int from_ = -1, till_ = 0;
    QTimer timer_;
    QSqlQuery query_;
    std::unique_ptr<SDownloader> worker_;
    // Stores the search index of each caption file fetched (made on the first); its results
    // come back through calls_.
    std::unique_ptr<WorkerThread> indexer_;
    CallTarget* calls_ = nullptr;
    std::function<QDateTime()> clock_;
    QString domain_;
    struct CaptionJob {
        QByteArray lid, cid, mid;
        QPointer<CaptionFetch> fetch;
    };
    QVector<CaptionJob> captionJobs_;
    QIcon play_, pause_, playOn_, pauseOn_;

    BButton* resetErrors_;
    BButton* pauseDownload_;
    BButton* help_;
    QLabel* offNotice_;
    QLabel* emptyNotice_;
    QVBoxLayout* list_;
};
