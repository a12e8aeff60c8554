// PictureFetch — see picture_fetch.h.
#include "server/picture_fetch.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QUrl>

#include "server/upload.h"
#include "store/picture_files.h"

PictureFetch::PictureFetch(QNetworkAccessManager* client, const QString& appUrl, QObject* parent)
    : QObject(parent), client_(client), appUrl_(appUrl)
{
}

void PictureFetch::Fetch(const QString& folder, const QString& name, std::function<void()> done)
{
    const QString file = folder + QLatin1Char('/') + name;
    if (name.isEmpty() || QFile::exists(file)) {
        if (done)
            done();
        return;
    }
    QString address = appUrl_;
    address.replace(QLatin1Char('?'), QStringLiteral("img/") + QString::fromUtf8(QUrl::toPercentEncoding(name)) + QLatin1Char('?'));
    QNetworkReply* reply = client_->get(QNetworkRequest(QUrl(address)));
    connect(reply, &QNetworkReply::finished, this, [reply, folder, name, file, done = std::move(done)] {
        // The reply belongs to the shared client until deleted: every one goes, answered or not.
        reply->deleteLater();
        if (ReplySucceeded(reply)) {
            // Written whole or not at all, so a cut transfer never leaves half a picture that
            // would stop the next opening from fetching it again. Recorded as the player's own,
            // so that deleting the course's files takes it and nothing else.
            QSaveFile out(file);
            if (out.open(QIODevice::WriteOnly) && out.write(reply->readAll()) >= 0 && out.commit())
                RecordPictureFile(folder, name);
        }
        if (done)
            done();
    });
}

void PictureFetch::FetchAll(const QString& folder, const QStringList& names)
{
    for (const QString& name : names)
        Fetch(folder, name, {});
}
