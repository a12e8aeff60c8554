/*
 * Sends binary reports to the server and keeps them in the uploads table until they are accepted.
 * Upload builds the body through ReportBody, inserts it and passes row id and body to Send, whose
 * reply handler deletes the row; ResendStored feeds the remaining rows into the same path.
 * SetCourse has to come before a report or an exam wait request is built, because both take ids
 * from the queue. Nothing here waits for the network: replies arrive later through the event loop.
 */
#include "server/upload.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include "store/settings.h"

QByteArray ReportBody(quint8 kind, const QByteArray& installationId, const QByteArray& lid,
                      const QByteArray& cid, const QByteArray& payload)
{
    QByteArray body;
    // Two bytes for kind and version, 24 for the two ids; a wrong estimate costs only a
    // reallocation. The fields follow each other without separators, so their order must stay as
    // it is.
    body.reserve(2 + installationId.size() + 24 + payload.size());
    body.append(char(kind));
    body.append(char(1));
    body.append(installationId);
    body.append(lid);
    body.append(cid);
    body.append(payload);
    return body;
}

QByteArray ExamWaitBody(const QByteArray& lid, const QByteArray& examId)
{
    QByteArray body;
    body.append(char(kRequestExamWait));
    body.append(char(1));
    body.append(lid);
    body.append(examId);
    return body;
}

int ParseWaitHeader(const QByteArray& value)
{
    bool ok = false;
    const int v = value.trimmed().toInt(&ok, 10);
    return ok ? v : 0;
}

void ConfigureClient(QNetworkAccessManager* client)
{
    client->setTransferTimeout(60000);
    // Replies are deleted once finished, so handlers must read them there and keep no pointer.
    client->setAutoDeleteReplies(true);
    client->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

bool ReplySucceeded(QNetworkReply* reply)
{
    if (reply->error() != QNetworkReply::NoError)
        return false;
    // A reply without an HTTP status gives 0 here and so counts as failed.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 200 && status < 300;
}

namespace {

QNetworkRequest PostRequest(const QString& url)
{
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    return request;
}

}  // namespace

UploadQueue::UploadQueue(QNetworkAccessManager* client, const QString& url, QObject* parent)
    : QObject(parent), client_(client), url_(url)
{
}

void UploadQueue::SetCourse(const QByteArray& lid, const QByteArray& cid)
{
    lid_ = lid;
    cid_ = cid;
}

QByteArray UploadQueue::Body(quint8 kind, const QByteArray& payload) const
{
    return ReportBody(kind, gSettings ? gSettings->InstallationId() : QByteArray(), lid_, cid_, payload);
}

void UploadQueue::Upload(quint8 kind, const QByteArray& payload, bool storeOnly)
{
    const QByteArray body = Body(kind, payload);
    QSqlQuery insert(QSqlDatabase::database());
    insert.prepare(QStringLiteral("INSERT INTO uploads (body) VALUES (?)"));
    insert.bindValue(0, body);
    // If the insert fails, id stays 0 and the report, unless storeOnly, is still sent, but only
    // this once.
    qint64 id = 0;
    if (insert.exec())
        id = insert.lastInsertId().toLongLong();
    if (storeOnly)
        return;
    Send(id, body);
}

void UploadQueue::ResendStored()
{
    QSqlQuery rows(QSqlDatabase::database());
    if (!rows.exec(QStringLiteral("SELECT id, body FROM uploads")))
        return;
    // Rows are deleted only in reply handlers, which run after this loop, so the query is not
    // disturbed while it is read.
    while (rows.next())
        Send(rows.value(0).toLongLong(), rows.value(1).toByteArray());
}

void UploadQueue::Send(qint64 id, const QByteArray& body)
{
    QNetworkReply* reply = client_->post(PostRequest(url_), body);
    // A failed reply leaves the row for the next ResendStored. For id 0 there is no row to delete,
    // and Delivered(0) still goes out.
    connect(reply, &QNetworkReply::finished, this, [this, reply, id] {
        if (!ReplySucceeded(reply))
            return;
        QSqlQuery remove(QSqlDatabase::database());
        remove.prepare(QStringLiteral("DELETE FROM uploads WHERE id = ?"));
        remove.bindValue(0, id);
        remove.exec();
        Q_EMIT Delivered(id);
    });
}

void UploadQueue::AskExamWait(const QByteArray& examId, std::function<void(int, int)> callback)
{
    QNetworkReply* reply = client_->post(PostRequest(url_), ExamWaitBody(lid_, examId));
    connect(reply, &QNetworkReply::finished, this, [reply, callback = std::move(callback)] {
        int error = reply->error();
        // An unfollowed redirect finishes without an error; it is no answer either.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (error == QNetworkReply::NoError && status >= 300 && status < 400)
            error = QNetworkReply::ProtocolUnknownError;
        // The callback runs after failures too. A missing header is read as empty bytes and gives
        // 0, so a wait of 0 means something only when error is 0.
        if (callback)
            callback(error, ParseWaitHeader(reply->rawHeader("x-wait")));
    });
}
