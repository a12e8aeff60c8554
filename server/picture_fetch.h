// PictureFetch — brings a course's pictures from the application server ("img/<name>?" + the
// usual query) into the course's picture folder, once: a picture already on disk is not asked
// for again. A picture is written whole or not at all.
//
// Thread: interface thread only. The network client belongs to the main window controller and
// is shared with the other exchanges; a reply that finishes after this object is gone is
// dropped, and its `done` is not called.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QNetworkAccessManager;

class PictureFetch : public QObject {
    Q_OBJECT
public:
    // `appUrl` is the application URL; tests point it at a local server.
    PictureFetch(QNetworkAccessManager* client, const QString& appUrl, QObject* parent = nullptr);
    void SetAppUrl(const QString& appUrl) { appUrl_ = appUrl; }

    // Makes sure `folder`/`name` exists. `name` must be empty or a plain file name (the caller
    // checks names that come from documents). `done` (may be empty) runs at once when the name
    // is empty or the file exists, otherwise when the fetch ends, whether the picture was
    // stored or not.
    void Fetch(const QString& folder, const QString& name, std::function<void()> done);
    // Fetch without `done` for every name, in order.
    void FetchAll(const QString& folder, const QStringList& names);

private:
    QNetworkAccessManager* client_;
    QString appUrl_;
};
