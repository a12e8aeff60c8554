/*
 * Keeps a queue of media downloads both in the database and as rows on a pane, and hands them to a
 * background worker one at a time. Adding, removing, resetting errors, unpausing and the opening
 * of the time window all lead to StartNext, which picks the first row without an error and posts
 * its job. The worker's reports return through the event loop to Progress, which updates the row,
 * or removes it when complete and fetches its captions, and lets the queue go on. The pause flag,
 * the window flag and the ids of the current job are shared by these steps. One query object
 * serves them too, so its results are copied out and finished before the next use.
 */
#include "downloads/download_list.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariant>

#include <algorithm>
#include <limits>

#include "build_config.h"
#include "downloads/night_window.h"
#include "downloads/scheduled_downloader.h"
#include "library/caption_search.h"
#include "library/content.h"
#include "media/caption_fetch.h"
#include "platform/desktop.h"
#include "view/help_site.h"
#include "view/icon_button.h"
#include "view/progress_ring.h"

namespace {

constexpr int kNameWidth = 200;  // pixels the row's name is elided to

QString NoticeStyle() { return QStringLiteral("background: #402; border-top: 1px solid #102;"); }

// The label has no parent yet; inserting it into the pane's layout gives it one.
QLabel* MakeNotice(const QString& text, const QString& objectName)
{
    auto* label = new QLabel(text);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setMargin(15);
    label->setStyleSheet(NoticeStyle());
    return label;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

WDownload::WDownload(int id_, const QByteArray& lid_, const QByteArray& cid_, const QByteArray& mid_,
                     bool low_, qint64 size_, const QString& name_, QWidget* parent)
    : QWidget(parent), id(id_), lid(lid_), cid(cid_), mid(mid_), low(low_), size(size_), name(name_)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* remove = new BButton(QStringLiteral("close"), tr("Delete"), 10, 14, 0, 0, this);
    remove->setObjectName(QStringLiteral("delete"));
    // Every row has one: a screen reader says which file it takes out.
    remove->setAccessibleName(tr("Delete %1").arg(name));
    // The row only reports the click. Its owner deletes the database entry and the widget, so the
    // two stay in step.
    connect(remove, &QPushButton::clicked, this, [this] { Q_EMIT DeleteClicked(this); });
    layout->addWidget(remove);

    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("name"));
    // Only the shown text is shortened; the tooltip and the name field keep it whole.
    label->setText(label->fontMetrics().elidedText(name, Qt::ElideRight, kNameWidth));
    label->setToolTip(name);
    layout->addWidget(label);
    layout->addStretch();

    percent = new QLabel(this);
    percent->setObjectName(QStringLiteral("percent"));
    layout->addWidget(percent);
}

// The ring is made the first time a job starts, so a row that never loaded can be switched off
// without creating one.
void WDownload::SetLoading(bool on)
{
    if (!loading) {
        if (!on)
            return;
        loading = new WLoad(this, 14, 2, 0, QColor(QStringLiteral("#FFF")));
        loading->setObjectName(QStringLiteral("loading"));
        layout()->addWidget(loading);
    }
    if (on)
        loading->SetValue(0);
    else
        loading->hide();
}

void WDownload::SetFraction(double fraction)
{
    // The conversion cuts off rather than rounds, so 0.996 shows as 99% and an unfinished file
    // does not read 100%.
    percent->setText(QString::number(int(fraction * 100)) + QLatin1Char('%'));
}

// Ends the loading state and records how the job went. A result below 1 shows no error and leaves
// the row eligible for StartNext; 1 or more shows the icon and keeps the row out of the queue
// until ResetErrors.
void WDownload::SetResult(int result_, int detail)
{
    SetLoading(false);
    if (error)
        error->hide();
    result = result_;
    if (result < 1)
        return;
    // The icon is made once and reused, so each case below sets the tooltip, or an earlier error's
    // text would remain.
    if (!error) {
        error = new QLabel(this);
        error->setObjectName(QStringLiteral("error"));
        error->setPixmap(QIcon(QStringLiteral(":/img/error.svg")).pixmap(16, 16));
        error->setContentsMargins(0, 0, 0, 2);
        layout()->addWidget(error);
    }
    switch (result) {
    case 1: error->setToolTip(tr("File Space.")); break;
    case 2: error->setToolTip(tr("File Open %1.").arg(detail)); break;
    case 3: error->setToolTip(tr("File Write %1.").arg(detail)); break;
    case 498: error->setToolTip(tr("DL Expired.")); break;
    case 499: error->setToolTip(tr("DL Limited.")); break;
    default: error->setToolTip(QString()); break;  // another HTTP status: the icon alone
    }
    error->show();
}

// ---------------------------------------------------------------------------------------------

SDownloads::SDownloads(QWidget* parent)
    : WPane(parent),
      query_(QSqlDatabase::database()),
      clock_([] { return QDateTime::currentDateTime(); }),
      domain_(QString::fromUtf8(BuildConfig::downloadDomain))
{
    play_ = QIcon(QStringLiteral(":/img/play.svg"));
    pause_ = QIcon(QStringLiteral(":/img/pause.svg"));
    playOn_ = QIcon(QStringLiteral(":/img/play_on.svg"));
    pauseOn_ = QIcon(QStringLiteral(":/img/pause_on.svg"));
    SetTitle(tr("Download List"));
    BuildHeader();

    // The notices sit between the header and the scrolling list.
    offNotice_ = MakeNotice(tr("Downloads Off."), QStringLiteral("offNotice"));
    emptyNotice_ = MakeNotice(tr("Downloads Empty."), QStringLiteral("emptyNotice"));
    // Both positions are counted from the header, so the second insert lands after the first
    // notice.
    layout_->insertWidget(layout_->indexOf(head_) + 1, offNotice_);
    layout_->insertWidget(layout_->indexOf(head_) + 2, emptyNotice_);

    auto* body = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(15, 15, 15, 15);
    bodyLayout->setSpacing(0);
    auto* container = new QWidget(body);
    list_ = new QVBoxLayout(container);
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(15);
    bodyLayout->addWidget(container);
    // The stretch takes up the spare height, keeping a short list at the top.
    bodyLayout->addStretch();
    SetContent(body);

    if (query_.exec(QStringLiteral("SELECT * FROM downloads"))) {
        // Columns are found by name, so their order in the table does not matter.
        const QSqlRecord rec = query_.record();
        const int id = rec.indexOf(QStringLiteral("id")), lid = rec.indexOf(QStringLiteral("lid"));
        const int cid = rec.indexOf(QStringLiteral("cid")), mid = rec.indexOf(QStringLiteral("mid"));
        const int low = rec.indexOf(QStringLiteral("low")), size = rec.indexOf(QStringLiteral("size"));
        const int name = rec.indexOf(QStringLiteral("name"));
        while (query_.next())
            AddRow(query_.value(id).toInt(), query_.value(lid).toByteArray(), query_.value(cid).toByteArray(),
                   query_.value(mid).toByteArray(), query_.value(low).toInt() != 0, query_.value(size).toLongLong(),
                   query_.value(name).toString());
    }
    query_.finish();
    if (!rows_.isEmpty())
        emptyNotice_->hide();

    worker_ = std::make_unique<SDownloader>();
    // A queued report is handled later, from the event loop, and can therefore arrive after its
    // row was removed; Progress has to allow for that.
    connect(worker_.get(), &SDownloader::Progress, this, &SDownloads::Progress, Qt::QueuedConnection);
    // Each timeout runs EvaluateWindow, which sets the timer again for the next change.
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::VeryCoarseTimer);
    connect(&timer_, &QTimer::timeout, this, &SDownloads::EvaluateWindow);
}

SDownloads::~SDownloads()
{
    // The worker's thread ends before the rows its reports name go away.
    worker_.reset();
    // Tasks on this thread use this object and its call target, so the thread has to end while
    // both exist.
    indexer_.reset();
}

void SDownloads::BuildHeader()
{
    resetErrors_ = new BButton(QStringLiteral("refresh"), tr("Reset Errors"), 18, 30);
    resetErrors_->setObjectName(QStringLiteral("resetErrors"));
    resetErrors_->hide();
    connect(resetErrors_, &QPushButton::clicked, this, &SDownloads::ResetErrors);
    AddHeadButton(resetErrors_);

    pauseDownload_ = new BButton(QStringLiteral("pause"), tr("Pause/Download"), 18, 30);
    pauseDownload_->setObjectName(QStringLiteral("pauseDownload"));
    pauseDownload_->hide();
    // The empty id means that no file is about to play, so the worker is told to stop without
    // waiting for it.
    connect(pauseDownload_, &QPushButton::clicked, this, [this] { SetPaused(!paused_, QByteArray()); });
    AddHeadButton(pauseDownload_);

    help_ = new BButton(QStringLiteral("help"), tr("Downloads Help"), 18, 30);
    help_->setObjectName(QStringLiteral("downloadsHelp"));
    connect(help_, &QPushButton::clicked, this, [] {
        platform::OpenUrl(QUrl(QStringLiteral("https://") + view::HelpSite() + QStringLiteral("/player/help/downloads")));
    });
    AddHeadButton(help_);
}

// Adds to the pane only; the entry must already be in the table, since the id comes from there.
WDownload* SDownloads::AddRow(int id, const QByteArray& lid, const QByteArray& cid, const QByteArray& mid,
                              bool low, qint64 size, const QString& name)
{
    auto* row = new WDownload(id, lid, cid, mid, low, size, name);
    connect(row, &WDownload::DeleteClicked, this, &SDownloads::Remove);
    list_->addWidget(row);
    rows_.append(row);
    return row;
}

WDownload* SDownloads::RowById(int id) const
{
    for (WDownload* row : rows_)
        if (row->id == id)
            return row;
    // A null result is normal for a row removed while its job was running.
    return nullptr;
}

// The insert comes first because the database assigns the id that the row and the worker's reports
// are matched by.
void SDownloads::Add(const QByteArray& lid, const QByteArray& cid, const QByteArray& mid, bool low,
                     qint64 size, const QString& name)
{
    query_.prepare(QStringLiteral("INSERT INTO downloads (lid, cid, mid, low, size, name) VALUES (?, ?, ?, ?, ?, ?)"));
    query_.addBindValue(lid);
    query_.addBindValue(cid);
    query_.addBindValue(mid);
    query_.addBindValue(low ? 1 : 0);
    query_.addBindValue(size);
    query_.addBindValue(name);
    if (!query_.exec())
        return;  // queued already (the unique index) or the database failed: nothing to show
    const int id = query_.lastInsertId().toInt();
    query_.finish();
    AddRow(id, lid, cid, mid, low, size, name);
    emptyNotice_->hide();
    // This can be called after any change, since it does nothing while a job is running or
    // downloads are held back.
    StartNext();
}

void SDownloads::Remove(WDownload* row)
{
    // A row already taken out is ignored, so a repeated call cannot delete twice or restart the
    // queue.
    if (!row || !rows_.contains(row))
        return;
    query_.prepare(QStringLiteral("DELETE FROM downloads WHERE id=?"));
    query_.addBindValue(row->id);
    query_.exec();
    query_.finish();
    row->hide();
    rows_.removeOne(row);
    list_->removeWidget(row);
    // The call may come from a signal of the row's own button, so deletion waits for the event
    // loop. That also keeps the id readable below.
    row->deleteLater();
    if (rows_.isEmpty())
        emptyNotice_->show();
    if (row->id == currentId_ && worker_->Busy())
        worker_->Stop();  // the interrupted job's end report runs StartNext
    else
        StartNext();
}

void SDownloads::ResetErrors()
{
    for (WDownload* row : rows_) {
        // Zero makes the row eligible again; the failed rows are retried in list order, one at a
        // time.
        row->result = 0;
        if (row->error)
            row->error->hide();
    }
    resetErrors_->hide();
    StartNext();
}

// Applies the pause flag together with the window: the queue runs only when unpaused and inside
// it, and otherwise the worker is stopped. EvaluateWindow calls this with the flag unchanged to
// put a new window state into effect. The id names a file about to be played, or is empty.
void SDownloads::SetPaused(bool paused, const QByteArray& mid)
{
    paused_ = paused;
    if (!paused_ && windowActive_)
        StartNext();
    else
    {
        // Wait only when the file about to play is the one being fetched, so that playback and
        // the scheduled download never write the same file at once.
        if (currentId_ != 0 && !mid.isEmpty() && currentMid_ == mid)
            worker_->StopAndWait();
        else
            worker_->Stop();
    }
    UpdatePauseIcon();
}

// Ends whatever is writing files of one medium, or of the whole course when mid is empty: caption
// fetches are cancelled first, then the worker is stopped if its job matches. The queue entries
// stay; Forget removes those.
void SDownloads::ReleaseFiles(const QByteArray& lid, const QByteArray& cid, const QByteArray& mid)
{
    for (CaptionJob& job : captionJobs_)
        if (job.fetch && job.lid == lid && job.cid == cid && (mid.isEmpty() || job.mid == mid)) {
            job.fetch->Cancel();
            job.fetch->deleteLater();
            // The emptied job stays in the list, as erasing it would upset this loop;
            // FetchCaptions sweeps such jobs out later.
            job.fetch.clear();
        }
    if (currentId_ == 0 || !worker_->Busy() || currentLid_ != lid || currentCid_ != cid)
        return;
    if (!mid.isEmpty() && currentMid_ != mid)
        return;
    // A plain Stop could return while the file is still being written.
    worker_->StopAndWait();
}

void SDownloads::Forget(const QByteArray& lid, const QByteArray& cid, const QByteArray& mid)
{
    // Remove changes rows_, so the loop walks a copy. Here an empty mid is compared like any other
    // and does not stand for the whole course.
    const QVector<WDownload*> rows = rows_;
    for (WDownload* row : rows)
        if (row->lid == lid && row->cid == cid && row->mid == mid)
            Remove(row);
}

// The icon shows what a click would do, so a paused list shows play. The "on" variants mean that
// the window is open now.
void SDownloads::UpdatePauseIcon()
{
    if (paused_)
        pauseDownload_->setIcon(windowActive_ ? playOn_ : play_);
    else
        pauseDownload_->setIcon(windowActive_ ? pauseOn_ : pause_);
}

// A start of -1 turns downloads off: the notice appears, the pause button goes, and with the timer
// stopped nothing reopens the window. Other values are evaluated at once.
void SDownloads::SetWindow(int from, int till)
{
    offNotice_->setVisible(from == -1);
    pauseDownload_->setVisible(from != -1);
    from_ = from;
    till_ = till;
    // Cleared so that nothing starts under the old window's state.
    windowActive_ = false;
    timer_.stop();
    if (from_ == -1)
        worker_->Stop();
    else
        EvaluateWindow();
}

void SDownloads::EvaluateWindow()
{
    if (from_ == -1)
        return;
    const NightWindow w = EvaluateNightWindow(clock_(), from_, till_);
    windowActive_ = w.open;
    // The timer takes an int of milliseconds, about 24.8 days at most. A longer wait is cut to
    // that, and the early timeout just evaluates again.
    timer_.start(int(qMin<qint64>(w.nextMs, std::numeric_limits<int>::max())));
    SetPaused(paused_, QByteArray());
}

// The one place that chooses a job. It takes the first row in list order whose result is not above
// zero, and returns at once when paused, outside the window, busy or empty.
void SDownloads::StartNext()
{
    if (paused_ || !windowActive_ || worker_->Busy() || rows_.isEmpty())
        return;
    for (WDownload* row : rows_) {
        if (row->result > 0)
            continue;
        // Set before the job is posted, because Remove, SetPaused and ReleaseFiles compare against
        // these to tell whether the running job is theirs.
        currentId_ = row->id;
        currentLid_ = row->lid;
        currentCid_ = row->cid;
        currentMid_ = row->mid;
        StartJob(row);
        if (worker_->Busy())
            return;
        // The row could not be started (its course is gone); it has failed, try the next one.
    }
}

// Gathers what a job needs: the folder from the course, the access token from the group, and a
// file name used both on the server and on disk. It either posts the job or marks the row failed,
// which StartNext tells apart by whether the worker is busy.
void SDownloads::StartJob(WDownload* row)
{
    QString folder, token;
    query_.prepare(QStringLiteral("SELECT path FROM courses WHERE lid=? AND cid=?"));
    query_.addBindValue(row->lid);
    query_.addBindValue(row->cid);
    const bool haveCourse = query_.exec() && query_.next();
    if (haveCourse)
        folder = query_.value(0).toString();
    query_.finish();
    query_.prepare(QStringLiteral("SELECT token FROM groups WHERE lid=?"));
    query_.addBindValue(row->lid);
    const bool haveGroup = query_.exec() && query_.next();
    if (haveGroup)
        token = query_.value(0).toString();
    query_.finish();
    if (!haveCourse || !haveGroup || folder.isEmpty()) {
        // Queued rows outlive their course; such a row fails without touching any file.
        row->SetResult(2, 0);
        resetErrors_->show();
        return;
    }
    const QString file = MediaFileName(row->mid, row->low);
    // The markers %1 and %2 are passed on unfilled in the template, so the address is joined by
    // hand instead of with arg(), which would replace them.
    const QString urlTemplate = QStringLiteral("http%1://dl%2.") + domain_
        + QLatin1Char('/') + QString::fromLatin1(row->lid.toHex()) + QLatin1Char('/') + token + QLatin1Char('/')
        + QString::fromLatin1(row->cid.toHex()) + QLatin1Char('/') + file;
    worker_->Post(row->id, urlTemplate, folder + QLatin1Char('/') + file, row->size);
    row->SetLoading(true);
}

bool SDownloads::FetchingCaptions() const
{
    for (const CaptionJob& job : captionJobs_)
        if (job.fetch && job.fetch->Busy())
            return true;
    return false;
}

// Looks up the medium in its course's stored content and fetches the captions listed there. A
// missing course or group, an empty folder, an unknown id or a medium without captions ends it
// quietly.
void SDownloads::FetchCaptions(const QByteArray& lid, const QByteArray& cid, const QByteArray& mid)
{
    query_.prepare(QStringLiteral("SELECT courses.path, courses.data, groups.token FROM courses "
                                  "INNER JOIN groups ON courses.lid = groups.lid WHERE courses.lid=? AND courses.cid=?"));
    query_.addBindValue(lid);
    query_.addBindValue(cid);
    if (!query_.exec() || !query_.next()) {
        query_.finish();
        return;
    }
    const QString folder = query_.value(0).toString();
    const QByteArray content = query_.value(1).toByteArray();
    const QString token = query_.value(2).toString();
    query_.finish();
    if (folder.isEmpty())
        return;
    const CourseOutline outline = BuildOutline(folder, QJsonObject(), ParseArray(content), QJsonObject());
    MediaItem item;
    for (const ContentEntry& entry : outline.entries)
        if (entry.isMedia() && entry.id == mid) {
            item = MediaItemOf(entry);
            break;
        }
    if (item.captions.isEmpty())
        return;
    // The media file's path on the download servers, without the host: ".<domain>/<lid>/<token>/<cid>/".
    const QString base = QLatin1Char('.') + domain_ + QLatin1Char('/') + QString::fromLatin1(lid.toHex())
        + QLatin1Char('/') + token + QLatin1Char('/') + QString::fromLatin1(cid.toHex()) + QLatin1Char('/');
    auto* fetch = new CaptionFetch(this);
    // One fetch can report several times, so it is deleted only once it is no longer busy.
    // Deletion is deferred because this runs inside the fetch's own signal.
    const auto done = [fetch] {
        if (!fetch->Busy())
            fetch->deleteLater();
    };
    connect(fetch, &CaptionFetch::Fetched, this, [this, lid, cid, done](const QByteArray&, const QString&, const QString& path) {
        done();
        // The caption search's index of the file is stored now, off the interface thread, so
        // opening the course reads it instead of parsing the file.
        if (!indexer_) {
            indexer_ = std::make_unique<WorkerThread>(QStringLiteral("CaptionIndexer"), QThread::LowPriority);
            calls_ = new CallTarget(this);
        }
        CallTarget* calls = calls_;  // outlives the indexer (a child; the indexer ends first)
        // The ids are captured by value because the task runs after this handler has returned. The
        // signal is posted back through the call target only after the index is stored, so its
        // receivers can rely on the index step having run.
        indexer_->Post([this, calls, path, lid, cid] {
            StoreCaptionIndex(path);
            PostCall(calls, [this, lid, cid] { Q_EMIT CaptionsStored(lid, cid); });
        });
    });
    connect(fetch, &CaptionFetch::Failed, this, done);
    fetch->Start(item, folder, base);
    // Nothing is under way after Start, so there is no job to record.
    if (!fetch->Busy()) {
        delete fetch;
        return;
    }
    // Jobs whose fetch has gone are dropped here, so the list does not grow with each download.
    captionJobs_.erase(std::remove_if(captionJobs_.begin(), captionJobs_.end(),
                                      [](const CaptionJob& job) { return !job.fetch; }),
                       captionJobs_.end());
    captionJobs_.append({lid, cid, mid, fetch});
}

// Reads three cases from a report: a fraction of 1 or more is a finished file, a lower one with a
// nonzero result is a job that ended early, and a lower one with result 0 is plain progress. For
// example, 0.5 with 499 shows 50% and the limit error, then starts the next row.
void SDownloads::Progress(int id, double fraction, int result, int detail)
{
    WDownload* row = RowById(id);
    if (!row) {
        // The row went away during its job: its end report only lets the queue go on.
        if (result != 0 || fraction >= 1)
            StartNext();
        return;
    }
    if (fraction < 1) {
        row->SetFraction(fraction);
        if (result != 0)
            row->SetResult(result, detail);
    }
    if (fraction >= 1) {
        // Copied first because Remove gives up the row. It also moves the queue on, so the current
        // ids may already belong to another file when the captions are fetched.
        const QByteArray lid = row->lid, cid = row->cid, mid = row->mid;
        Remove(row);
        FetchCaptions(lid, cid, mid);
    } else if (result != 0)
        StartNext();
    if (result >= 1)
        resetErrors_->show();
}
