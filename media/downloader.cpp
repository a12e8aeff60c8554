// Downloader — streaming fetch of the playing item's media file.
#include "media/downloader.h"

#include "build_config.h"
#include "media/byte_stream.h"
#include "media/container.h"
#include "media/post_call.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QStorageInfo>
#include <QUrl>

#include <algorithm>

namespace {

struct FreeSpace {
    bool known = false;
    qint64 available = 0;
    QString root;
};

// Free space of the volume holding path. QStorageInfo reads the mount table, which is all the
// desktop needs; a volume it cannot describe counts as unknown (no check).
FreeSpace VolumeFreeSpace(const QString& path)
{
    QStorageInfo info(QFileInfo(path).absolutePath());
    FreeSpace space;
    if (!info.isValid() || !info.isReady())
        return space;
    space.known = true;
    space.available = info.bytesAvailable();
    space.root = info.rootPath();
    return space;
}

// "bytes FIRST-LAST/TOTAL" (TOTAL may be "*": -1); false when it is not of that form.
bool ParseContentRange(const QByteArray& value, qint64* first, qint64* last, qint64* total)
{
    const QByteArray v = value.trimmed();
    if (!v.toLower().startsWith("bytes "))
        return false;
    const QByteArray range = v.mid(6).trimmed();
    const int dash = range.indexOf('-'), slash = range.indexOf('/');
    if (dash <= 0 || slash <= dash + 1)
        return false;
    bool ok1 = false, ok2 = false, ok3 = true;
    *first = range.left(dash).trimmed().toLongLong(&ok1);
    *last = range.mid(dash + 1, slash - dash - 1).trimmed().toLongLong(&ok2);
    const QByteArray t = range.mid(slash + 1).trimmed();
    *total = t == "*" ? -1 : t.toLongLong(&ok3);
    return ok1 && ok2 && ok3 && *first >= 0 && *last >= *first;
}

// Writes the whole chunk. A write that stored only part of it (the disk filled up) is followed
// by one for the rest, which then fails with the file's error code for the cause.
bool WriteAll(QFile* file, const QByteArray& chunk)
{
    qint64 done = 0;
    while (done < chunk.size()) {
        const qint64 n = file->write(chunk.constData() + done, chunk.size() - done);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

}  // namespace

ReplyHead ReplyHead::Of(const QNetworkReply& reply)
{
    ReplyHead head;
    head.status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    head.contentType = reply.rawHeader("Content-Type");
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid())
        head.contentLength = length.toLongLong();
    head.contentRange = reply.rawHeader("Content-Range");
    return head;
}

bool ReplyCanBeTheFile(const ReplyHead& head, qint64 offset, qint64 size)
{
    const QByteArray type = head.contentType.split(';').first().trimmed().toLower();
    if (type.startsWith("text/") || type.startsWith("multipart/"))
        return false;
    const qint64 rest = size - offset;
    if (!head.contentRange.isEmpty()) {
        qint64 first = 0, last = 0, total = 0;
        if (!ParseContentRange(head.contentRange, &first, &last, &total))
            return false;
        if (first != offset || last >= size || (total >= 0 && total != size))
            return false;
        if (head.contentLength >= 0 && head.contentLength != last - first + 1)
            return false;
    } else if (head.status == 206) {
        return false;
    }
    return head.contentLength <= rest;
}

QVector<int> DownloadServers(int mask)
{
    QVector<int> servers;
    const int bits = std::max(mask, 1);
    for (int i = 0; i <= 9; ++i)
        if (bits & (1 << i))
            servers.append(i);
    return servers;
}

QString DownloadHost(int server, int second)
{
    return QStringLiteral("http://dl%1").arg(server * 2 + (second ? 1 : 0));
}

bool ContainerIndexReads(const QString& path)
{
    FileByteStream stream(path);
    if (!stream.Open())
        return false;
    ContainerReader reader(&stream);
    return reader.Open() == 0 && reader.DataEnd() <= uint64_t(stream.Size());
}

Downloader::Downloader(StopSignal* wake) : wake_(wake ? wake : &ownWake_)
{
    worker_.Post([this] { CreateManager(); });
}

Downloader::~Downloader()
{
    Abort();
    WaitIdle(5000);
    worker_.PostAndWait([this] { DestroyManager(); });
    worker_.Quit();
}

void Downloader::CreateManager()
{
    manager_ = new QNetworkAccessManager(worker_.context());
    manager_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

void Downloader::DestroyManager()
{
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
        reply_ = nullptr;
    }
    delete manager_;
    manager_ = nullptr;
}

QString Downloader::MakeBase(const QByteArray& lid, const QByteArray& token, const QByteArray& cid,
                             const QString& domain)
{
    const QString d = domain.isEmpty() ? QString::fromUtf8(BuildConfig::downloadDomain) : domain;
    return QLatin1Char('.') + d + QLatin1Char('/') + QString::fromLatin1(lid.toHex()) +
           QLatin1Char('/') + QString::fromUtf8(token) + QLatin1Char('/') +
           QString::fromLatin1(cid.toHex()) + QLatin1Char('/');
}

void Downloader::SetBase(const QString& base)
{
    base_ = base;
}

void Downloader::SetChunkCallback(std::function<void()> onChunk)
{
    onChunk_ = std::move(onChunk);
}

QString Downloader::errorText() const
{
    std::lock_guard<std::mutex> guard(textLock_);
    return errorText_;
}

void Downloader::SetErrorText(const QString& text)
{
    {
        std::lock_guard<std::mutex> guard(textLock_);
        if (errorText_ == text)
            return;
        errorText_ = text;
    }
    wake_->Notify();
}

bool Downloader::Prepare(QFile* file, const QString& name, qint64 size, int mask,
                         ErrorTriple* failure)
{
    error_ = 0;
    fileError_ = 0;
    requests_ = 0;
    tries_ = 0;
    restarts_ = 0;
    abort_ = false;
    ready_ = false;
    SetErrorText(QString());
    format_ = 3;
    file_ = file;
    size_ = size;

    stored_ = file->size();
    if (stored_ >= size) {
        ready_ = true;
        return true;
    }

    const qint64 missing = size - stored_;
    const FreeSpace space = VolumeFreeSpace(file->fileName());
    if (space.known && space.available < missing) {
        Fail(errors::kDiskSpace);
        if (failure)
            *failure = ErrorTriple{errors::kDiskSpace, int((missing - space.available) / 1048576),
                                   QDir::toNativeSeparators(space.root) + QChar(0x200E)};
        return false;
    }

    servers_ = DownloadServers(mask);
    for (int k = servers_.size() - 1; k >= 1; --k) {
        const quint32 r = QRandomGenerator::global()->generate();
        const int j = int((quint64(r) * quint64(k + 1)) >> 32);
        std::swap(servers_[k], servers_[j]);
    }

    path_ = base_ + name + QStringLiteral(".vexa");
    busy_ = true;
    // Decided before the first request is posted: from then on the downloader thread moves
    // stored_ (a 500 answer even truncates it) and sets ready_ itself.
    const bool ready = stored_ > 0;
    ready_ = ready;
    worker_.Post([this] { Request(); });
    return ready;
}

void Downloader::Abort()
{
    abort_ = true;
    wake_->Notify();
    worker_.Post([this] { AbortReply(); });
}

bool Downloader::WaitIdle(int timeoutMs) const
{
    return wake_->WaitThroughStop([this] { return !busy_.load(); }, timeoutMs);
}

void Downloader::AbortReply()
{
    if (reply_)
        reply_->abort();
}

void Downloader::Fail(int code)
{
    fileError_ = file_ ? int(file_->error()) : 0;
    error_ = code;
}

void Downloader::Finish()
{
    busy_ = false;
    wake_->Notify();
}

void Downloader::Request()
{
    if (abort_) {
        Finish();
        return;
    }
    const int n = servers_.size();
    if (n == 0) {
        Fail(errors::kNoServer);  // Finish notifies
        Finish();
        return;
    }
    if (error_ != 0) {
        Finish();
        return;
    }
    busy_ = true;
    const int requests = requests_.load();
    // The rotation moves on with failures only: a reply that ended cleanly short of the file
    // is followed up on the same host.
    const int x = tries_ % n;
    const int timeout = std::min((tries_ / (2 * n) + 1) * 1000, 20000);
    const QString host = DownloadHost(servers_[x], (tries_ / n) % 2);
    const QString url = host + path_ +
                        QStringLiteral("?bytes=%1&r=%2&f=%3&v=%4")
                            .arg(stored_.load())
                            .arg(requests)
                            .arg(format_)
                            .arg(BuildConfig::versionNumber);
    requests_ = requests + 1;
    received_ = 0;
    offset_ = stored_.load();
    checked_ = false;
    refused_ = false;

    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(timeout);
    QNetworkReply* reply = manager_->get(request);
    reply_ = reply;
    connect(reply, &QNetworkReply::readyRead, worker_.context(), [this, reply] { OnData(reply); });
    connect(reply, &QNetworkReply::finished, worker_.context(),
            [this, reply, x, n, host] { OnFinished(reply, x, n, host); });
}

void Downloader::OnData(QNetworkReply* reply)
{
    if (abort_) {
        reply->abort();
        return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status > 299)
        return;

    if (!checked_) {
        checked_ = true;
        // A page or another part of the file must not land in it: refuse the reply before a
        // byte of it is stored (its end counts as a broken transfer).
        if (!ReplyCanBeTheFile(ReplyHead::Of(*reply), offset_, size_)) {
            refused_ = true;
            reply->abort();
            return;
        }
    }
    SetErrorText(QString());
    QByteArray chunk = reply->readAll();
    if (chunk.isEmpty())
        return;
    received_ += chunk.size();
    // A server that sends more than the file holds must not grow the file past its size:
    // keep the part that belongs to the file and end this reply.
    bool overrun = false;
    const qint64 room = size_ - stored_.load();
    if (qint64(chunk.size()) > room) {
        chunk.truncate(int(std::max<qint64>(room, 0)));
        overrun = true;
    }
    if (!chunk.isEmpty()) {
        std::unique_lock<std::mutex> guard(lock_);
        const qint64 at = stored_.load();
        if (!file_->seek(at) || !WriteAll(file_, chunk)) {
            // Drop whatever part of the chunk reached the disk, so the file length stays the
            // stored count that the next request resumes from (after keeping the error code,
            // which the resize clears).
            Fail(errors::kFileWrite);
            file_->resize(at);
            abort_ = true;
            guard.unlock();
            wake_->Notify();
            reply->abort();
            return;
        }
        stored_ = at + chunk.size();
        guard.unlock();
        restarts_ = 0;
        ready_ = true;
        if (onChunk_)
            onChunk_();
        wake_->Notify();
    }
    if (overrun)
        reply->abort();
}

void Downloader::OnFinished(QNetworkReply* reply, int x, int n, const QString& host)
{
    int e = int(reply->error());
    const int s = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Qt may end a transfer that broke off before its announced Content-Length without an
    // error (after quietly re-sending the request), and a server may answer a clean but empty
    // body: neither moved the download on, so both count as broken transfers.
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    if (e == 0 && s >= 200 && s < 300 &&
        (received_ == 0 || (announced.isValid() && received_ < announced.toLongLong())))
        e = int(QNetworkReply::RemoteHostClosedError);
    if (refused_)
        e = int(QNetworkReply::UnknownContentError);
    reply->deleteLater();
    if (reply_ == reply)
        reply_ = nullptr;

    if (abort_ || stored_.load() >= size_) {
        // Complete (also after cutting off a server that sent too much) or stopped.
        Finish();
        return;
    }
    if (e == 0 && s < 300) {
        // The server decides how much one reply carries: go on from the stored length at once,
        // on the same host.
        worker_.Post([this] { Request(); });
        return;
    }
    // Everything below is a failure: the rotation moves on and the next request waits.
    ++tries_;
    const int k = tries_ / (2 * n);
    if (s >= 300 && s < 400) {
        if (x < servers_.size())
            servers_.remove(x);
    } else if (s == 500) {
        format_ = 3;
        std::unique_lock<std::mutex> guard(lock_);
        stored_ = 0;
        if (!file_->resize(0))
            Fail(errors::kFileWrite);
        else if (++restarts_ >= kRestartLimit)
            Fail(errors::kServerRestarts);  // the server keeps asking to start over: it cannot serve the file
    } else if (s == errors::kStoredPastEnd) {
        // The stored part is longer than the server's file (another version of it): every
        // request would get the same answer.
        Fail(errors::kStoredPastEnd);
    } else if (s > 500) {
        Fail(s);
    } else {
        const int w = std::min(k, 9) * 2 + 2;
        if (w > 10)
            SetErrorText(tr("Error %1 while downloading from %2").arg(e).arg(host));
    }
    if (error_ != 0) {
        Finish();
        return;
    }
    // The backoff blocks this thread's queue; Abort cuts it short.
    wake_->WaitThroughStop([this] { return abort_.load(); }, (std::min(k, 9) * 2 + 2) * 100);
    worker_.Post([this] { Request(); });
}
