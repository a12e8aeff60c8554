// CaptionFetch
#include "media/caption_fetch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QUrl>

#include "media/captions.h"
#include "media/downloader.h"

// Downloads a lesson's missing caption files, one job per language, trying one host after another
// until a whole body is stored or the URLs run out. Start gives each job a serial and calls
// Request, which takes the job's next URL. When the reply finishes, Finished either stores the
// body and emits Fetched, or notes the reason in the job and calls Request again. Jobs of
// different languages run side by side. pending_ and replies_ share the serial as key, and Cancel
// empties both, so Start calls it before queuing new work.
CaptionFetch::CaptionFetch(QObject* parent) : QObject(parent), manager_(new QNetworkAccessManager(this)) {}

CaptionFetch::~CaptionFetch()
{
    Cancel();
}

void CaptionFetch::Cancel()
{
    pending_.clear();
    const auto replies = replies_;
    replies_.clear();
    for (const QPointer<QNetworkReply>& reply : replies)
        if (reply) {
            // abort() makes a running reply emit finished, so the connections go first or Finished
            // would run for a cancelled job. As Finished no longer runs, the reply is released
            // here.
            reply->disconnect(this);
            reply->abort();
            reply->deleteLater();
        }
}

void CaptionFetch::Start(const MediaItem& item, const QString& folder, const QString& downloadBase)
{
    Cancel();
    if (!item.isValid() || downloadBase.isEmpty())
        return;
    // The standard file's servers (a low-complexity file lies on the same course path).
    QStringList hosts;
    for (int server : DownloadServers(item.normal.serverMask))
        hosts << DownloadHost(server, 0) << DownloadHost(server, 1);
    for (const QString& lang : item.captions) {
        const QString name = CaptionFileName(item.id, lang);
        if (name.isEmpty())
            continue;
        Job job;
        job.id = item.id;
        job.lang = lang;
        job.path = QDir(folder).filePath(name);
        // A language already on disk gets no job and no signal.
        if (QFileInfo::exists(job.path))
            continue;
        for (const QString& host : qAsConst(hosts))
            job.urls << host + downloadBase + name + QStringLiteral("?bytes=0");
        // Serials keep counting up across Start calls, so a late reply of an earlier lesson cannot
        // match a new job.
        const int serial = ++serial_;
        pending_.insert(serial, job);
        Request(serial);
    }
}

void CaptionFetch::Request(int serial)
{
    Job& job = pending_[serial];
    if (job.next >= job.urls.size()) {
        // The job leaves pending_ before the signal, so Busy() no longer counts it when a slot
        // runs. An empty URL list also ends here, with no reason set, hence the fallback text.
        const Job failed = pending_.take(serial);
        Q_EMIT Failed(failed.id, failed.lang, failed.why.isEmpty() ? QStringLiteral("no download server") : failed.why);
        return;
    }
    QNetworkRequest request{QUrl(job.urls.at(job.next++))};
    // A redirect is not followed: its 3xx status fails the 2xx check in Finished and the next host
    // is tried.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(timeout_);
    QNetworkReply* reply = manager_->get(request);
    reply->setReadBufferSize(0);
    replies_.insert(serial, reply);
    // A body past the size limit is cut off at once rather than held in memory.
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        if (received > kMaxCaptionFileBytes) {
            // The mark is set before abort() because aborting finishes the reply with a cancel
            // error; Finished looks at the mark first and so reports the size instead.
            reply->setProperty("tooLarge", true);
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, serial, reply] { Finished(serial, reply); });
}

void CaptionFetch::Finished(int serial, QNetworkReply* reply)
{
    reply->deleteLater();
    replies_.remove(serial);
    if (!pending_.contains(serial))
        return;
    Job& job = pending_[serial];
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->bytesAvailable() <= kMaxCaptionFileBytes ? reply->readAll() : QByteArray();
    const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).isValid()
        ? reply->header(QNetworkRequest::ContentLengthHeader).toLongLong()
        : -1;
    if (reply->property("tooLarge").toBool()) {
        job.why = QStringLiteral("larger than %1 bytes").arg(kMaxCaptionFileBytes);
    } else if (reply->error() != QNetworkReply::NoError) {
        job.why = status > 0 ? QStringLiteral("the server answered %1").arg(status) : reply->errorString();
    } else if (status < 200 || status >= 300) {
        job.why = QStringLiteral("the server answered %1").arg(status);
    } else if (body.size() > kMaxCaptionFileBytes) {
        job.why = QStringLiteral("larger than %1 bytes").arg(kMaxCaptionFileBytes);
    } else if (length >= 0 && length != body.size()) {
        job.why = QStringLiteral("the answer was cut short");
    } else {
        QSaveFile file(job.path);
        if (file.open(QIODevice::WriteOnly) && file.write(body) == body.size() && file.commit()) {
            const Job done = pending_.take(serial);
            Q_EMIT Fetched(done.id, done.lang, done.path);
            return;
        }
        // Unlike the branches above, a storage failure ends the job without trying the next host,
        // since the trouble is local.
        job.why = QStringLiteral("cannot be stored: ") + file.errorString();
        const Job failed = pending_.take(serial);
        Q_EMIT Failed(failed.id, failed.lang, failed.why);
        return;
    }
    Request(serial);
}
