// PictureFetch — see picture_fetch.h.
#include "server/picture_fetch.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QUrl>

#include "server/upload.h"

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
    connect(reply, &QNetworkReply::finished, this, [reply, file, done = std::move(done)] {
        if (ReplySucceeded(reply)) {
            // Written whole or not at all, so a cut transfer never leaves half a picture that
            // would stop the next opening from fetching it again.
            QSaveFile out(file);
            if (out.open(QIODevice::WriteOnly)) {
                out.write(reply->readAll());
                out.commit();
            }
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
