// CaptionFetch — fetches a lesson's caption files from the download servers before it streams,
// and keeps them beside the media file for offline use ("<course folder>/<id>.<lang>.vtt").
//
// The same path and token as the media file: "http://dl<N><download base><id>.<lang>.vtt?bytes=0",
// N from the lesson's server mask (each server's two hosts in turn, then the next server). A
// file is stored only when a 2xx answer delivered it whole, within kMaxCaptionFileBytes; it is
// written to a temporary name and renamed into place, so a cut or refused answer never leaves a
// half file the next start would take for whole. Any other answer, a network error or the
// timeout tries the next host; after the last one the language is reported failed with a reason.
//
// Interface thread only (its QNetworkAccessManager lives there; replies are asynchronous, so
// nothing blocks). Cancel() drops every request of the lesson; no signal of a cancelled fetch
// is emitted afterwards.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "media/media_item.h"

class QNetworkAccessManager;
class QNetworkReply;

class CaptionFetch : public QObject {
    Q_OBJECT
public:
    explicit CaptionFetch(QObject* parent = nullptr);
    ~CaptionFetch() override;

    // Fetches every language of `item` not stored in `folder` yet. downloadBase: the course's
    // ".<domain>/<lid>/<token>/<cid>/" (as Decoder::SetCourse takes it). Cancels what runs.
    void Start(const MediaItem& item, const QString& folder, const QString& downloadBase);
    void Cancel();
    // Milliseconds one request may take (default 8000).
    void SetTimeout(int ms) { timeout_ = ms; }
    bool Busy() const { return !pending_.isEmpty(); }

Q_SIGNALS:
    // The file of `lang` is stored at `path`.
    void Fetched(const QByteArray& id, const QString& lang, const QString& path);
    // No server gave it; `why` in English (status or network error of the last try).
    void Failed(const QByteArray& id, const QString& lang, const QString& why);

private:
    struct Job {
        QByteArray id;
        QString lang;
        QString path;        // where it is kept
        QStringList urls;    // every host in turn
        int next = 0;
        QString why;
    };
    void Request(int job);
    void Finished(int job, QNetworkReply* reply);

    QNetworkAccessManager* manager_;
    QHash<int, Job> pending_;
    QHash<int, QPointer<QNetworkReply>> replies_;
    int serial_ = 0;
    int timeout_ = 8000;
};
