/*
 * Asks the server which versions it supports and reports a code only when a newer one exists.
 */
#include "server/update_check.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "server/upload.h"
#include "store/error.h"

int UpdateCheckResult(const QByteArray& body, int currentVersion)
{
    // For version 33, "30-35" gives kNewVersion, "34-35" kUpdateRequired and "34-33" nothing,
    // since latest is judged first.
    const QList<QByteArray> parts = body.split('-');
    if (parts.size() != 2)
        return 0;
    // An unreadable number counts as 0, so a bad latest means no update.
    auto number = [](const QByteArray& text) {
        bool ok = false;
        const int v = text.trimmed().toInt(&ok, 10);
        return ok ? v : 0;
    };
    const int minimum = number(parts[0]);
    const int latest = number(parts[1]);
    if (latest <= currentVersion)
        return 0;
    return minimum > currentVersion ? errors::kUpdateRequired : errors::kNewVersion;
}

void StartUpdateCheck(QNetworkAccessManager* client, const QString& appUrl, std::function<void(int)> show)
{
    QString address = appUrl;
    address.replace(QLatin1Char('?'), QLatin1String("player/?"));
    QNetworkReply* reply = client->get(QNetworkRequest(QUrl(address)));
    // The reply itself is the context object, so whatever show captures must outlive the request.
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, show = std::move(show)] {
        if (!ReplySucceeded(reply))
            return;
        const int code = UpdateCheckResult(reply->readAll(), 33);
        if (code != 0 && show)
            show(code);
    });
}
