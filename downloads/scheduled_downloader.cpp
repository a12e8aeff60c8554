#include "downloads/scheduled_downloader.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <chrono>

#include "build_config.h"
#include "media/downloader.h"
#include "media/post_call.h"
#include "platform/desktop.h"

SDownloader::SDownloader(QObject* parent)
    : QObject(parent)
{
    // The HTTP client and its replies belong to the worker's context, destroyed on its thread.
    worker_.Post([this] { Init(); });
}

SDownloader::~SDownloader()
{
    Stop();
    worker_.Quit();
}

void SDownloader::Post(int row, const QString& urlTemplate, const QString& filePath, qint64 size)
{
    busy_ = true;
    running_ = true;
    worker_.Post([this, row, urlTemplate, filePath, size] { Job(row, urlTemplate, filePath, size); });
}

void SDownloader::Stop()
{
    {
        std::lock_guard<std::mutex> hold(waitLock_);
        running_ = false;
    }
    wake_.notify_all();
    worker_.Post([this] { Abort(); });
}

void SDownloader::StopAndWait()
{
    Stop();
    std::unique_lock<std::mutex> hold(waitLock_);
    wake_.wait(hold, [this] { return !busy_; });
}

void SDownloader::Init()
{
    http_ = new QNetworkAccessManager(worker_.context());
    http_->setTransferTimeout(kTransferTimeoutMs);
    http_->setAutoDeleteReplies(true);
    // Redirects are answers of their own here: a 3xx names the host to move to.
    http_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

void SDownloader::Abort()
{
    if (reply_)
        reply_->abort();
}

double SDownloader::Fraction() const
{
    return total_ > 0 ? double(file_.pos()) / double(total_) : 1.0;
}

void SDownloader::End(double fraction, int result, int detail)
{
    file_.close();
    // Idle before the report, so that its handler may post the next job at once.
    {
        std::lock_guard<std::mutex> hold(waitLock_);
        busy_ = false;
    }
    wake_.notify_all();
    Q_EMIT Progress(row_, fraction, result, detail);
}

void SDownloader::Job(int row, const QString& urlTemplate, const QString& filePath, qint64 size)
{
    row_ = row;
    template_ = urlTemplate;
    total_ = size;
    result_ = -1;
    restarts_ = 0;
    refetched_ = false;
    file_.setFileName(filePath);
    // A queued file may belong to a course whose folder is not there yet (or was emptied and
    // removed by Delete Files); the job makes it, as playback would.
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    // Unbuffered, so that a short write (a full disk) shows up at the write that failed.
    if (!file_.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        End(0, 2, int(file_.error()));
        return;
    }
    if (file_.size() >= total_) {
        if (ContainerIndexReads(filePath)) {
            End(1, 0, 0);
            return;
        }
        // Full length, but not the file (a page or another file's bytes got into it): it is
        // fetched again rather than counted as complete.
        if (!StartOver())
            return;
    }
    const qint64 length = file_.size();
    const double fraction = double(length) / double(total_);
    if (!file_.seek(length)) {
        End(fraction, 2, int(file_.error()));
        return;
    }
    const platform::FreeSpace space = platform::FreeSpaceAt(filePath);
    if (space.known && space.available < total_ - length) {
        End(fraction, 1, 0);
        return;
    }
    Q_EMIT Progress(row_, fraction, 0, 0);
    Request(3, 0, 0);
}

bool SDownloader::StartOver()
{
    if (file_.resize(0) && file_.seek(0))
        return true;
    End(0, 2, int(file_.error()));
    return false;
}

void SDownloader::Request(int format, int host, int retry)
{
    const QString url = template_.arg(retry % 2 ? QStringLiteral("s") : QString(), QString::number(host))
        + QStringLiteral("?r=%1&f=%2&v=%3&bytes=%4")
              .arg(retry)
              .arg(format)
              .arg(BuildConfig::versionNumber)
              .arg(file_.pos());
    QNetworkRequest request{QUrl(url)};
    QNetworkReply* reply = http_->get(request);
    reply_ = reply;
    received_ = 0;
    offset_ = file_.pos();
    checked_ = false;
    connect(reply, &QNetworkReply::readyRead, worker_.context(), [this] { OnData(); });
    connect(reply, &QNetworkReply::finished, worker_.context(),
            [this, reply, format, host, retry] { OnFinished(reply, format, host, retry); });
}

void SDownloader::OnData()
{
    QNetworkReply* reply = reply_;
    if (!reply || !running_ || reply->error() != QNetworkReply::NoError)
        return;
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() >= 300)
        return;
    if (!checked_) {
        checked_ = true;
        // A page or another part of the file must not land in it: refused before a byte of it
        // is stored, the reply ends as a broken transfer.
        if (!ReplyCanBeTheFile(ReplyHead::Of(*reply), offset_, total_)) {
            reply->abort();
            return;
        }
    }
    QByteArray data = reply->readAll();
    if (data.isEmpty())
        return;
    received_ += data.size();
    // Nothing past the file's size is ever stored: a server that sends more is cut off once the
    // file is complete.
    const qint64 room = total_ - file_.pos();
    const bool overflow = data.size() > room;
    if (overflow)
        data.truncate(int(qMax<qint64>(room, 0)));
    if (!data.isEmpty() && file_.write(data) < data.size()) {
        result_ = 3;
        reply->abort();
        return;
    }
    if (overflow) {
        // The abort finishes the reply at once, and the complete file ends the job there.
        reply->abort();
        if (!reply_)
            return;
    }
    // A write that works again clears an earlier write failure: the job is healthy.
    result_ = -1;
    restarts_ = 0;
    // A report of the whole length would take the row off the list: the job's end reports it,
    // once the file has been checked.
    if (file_.pos() < total_)
        Q_EMIT Progress(row_, Fraction(), 0, 0);
}

void SDownloader::OnFinished(QNetworkReply* reply, int format, int host, int retry)
{
    if (reply == reply_)
        OnData();  // whatever arrived with the end of the reply
    const QNetworkReply::NetworkError error = reply->error();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    if (reply_ == reply)
        reply_.clear();
    // A complete file ends the job whatever the reply's ending (a cut-off surplus included).
    if (result_ == -1 && total_ > 0 && file_.pos() >= total_) {
        if (ContainerIndexReads(file_.fileName())) {
            End(Fraction(), result_, 0);
            return;
        }
        // Whole length but not the file: fetched once more from zero; arriving damaged again
        // (the server's copy itself) fails the row with an empty file. A stopped job leaves
        // the file empty and the row waiting.
        if (!StartOver())
            return;
        if (refetched_ || !running_) {
            End(Fraction(), refetched_ ? kDamaged : result_, 0);
            return;
        }
        refetched_ = true;
        Retry(format, host, retry + 1);
        return;
    }
    if (!running_) {
        End(Fraction(), result_, int(file_.error()));
        return;
    }
    if (error == QNetworkReply::NoError && status < 300) {
        // The server decides how much one reply carries: a reply that delivered what it
        // announced (or, without a length, anything at all) ends the job, and the list starts
        // the row again at once from the new length. A reply that delivered nothing, or less
        // than its Content-Length (Qt may report such a cut as a clean end), is a broken
        // transfer like any other.
        const bool delivered = received_ > 0 && (!announced.isValid() || received_ >= announced.toLongLong());
        if (delivered && result_ == -1) {
            End(Fraction(), result_, 0);
            return;
        }
        Retry(format, host, retry + 1);
        return;
    }
    // An unfollowed redirect ends without a network error; it still names the host to use, so
    // any 3xx moves the job (waiting for an error here would restart the row in a loop).
    const bool moved = status >= 300 && status < 400;
    if (moved || status == 400) {
        // Answers that start the job over elsewhere or from zero: bounded, and each waits like
        // a broken transfer, so a server that always answers so fails the row instead of being
        // asked in a tight loop.
        if (++restarts_ >= kRestartLimit) {
            result_ = status;
        } else if (moved) {
            Retry(format, status - 300, 0);
            return;
        } else if (file_.resize(0) && file_.seek(0)) {
            Retry(0, 0, 0);
            return;
        } else {
            result_ = 400;
        }
    } else if (status < 300) {
        Retry(format, host, retry + 1);
        return;
    } else {
        result_ = status;
    }
    End(Fraction(), result_, int(file_.error()));
}

void SDownloader::Retry(int format, int host, int retry)
{
    if (WaitBeforeRetry())
        Request(format, host, retry);
    else
        End(Fraction(), result_, int(file_.error()));
}

bool SDownloader::WaitBeforeRetry()
{
    std::unique_lock<std::mutex> hold(waitLock_);
    wake_.wait_for(hold, std::chrono::milliseconds(retryDelayMs_.load()), [this] { return !running_; });
    return running_;
}
