// UploadQueue — reports to the application server (viewing reports, exam reports) and the exam
// wait request. A report is stored in `uploads` first and deleted only after the server answered
// with success, so delivery is at least once across crashes and offline periods; all stored
// reports are sent again at every start. No retry timer.
//
// Thread: interface thread only (database and network client). The network client belongs to
// the main window controller and is shared with the update check and picture fetching.
#pragma once

#include <QByteArray>
#include <QObject>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

// Report kinds.
enum : quint8 {
    kReportViewing = 110,
    kReportExam = 111,
    kRequestExamWait = 50,
};

// Body of a report: kind, framing version 1, installation id, group id, course id, payload.
QByteArray ReportBody(quint8 kind, const QByteArray& installationId, const QByteArray& lid,
                      const QByteArray& cid, const QByteArray& payload);
// Body of the exam wait request: 50, 1, group id, exam id.
QByteArray ExamWaitBody(const QByteArray& lid, const QByteArray& examId);
// "x-wait" header value as a decimal integer; 0 when absent or not a number.
int ParseWaitHeader(const QByteArray& value);
// Configures a client the way every server exchange expects: 60 s transfer timeout, replies
// deleted once finished, redirects not followed, TLS errors never ignored (the default).
void ConfigureClient(QNetworkAccessManager* client);
// True when a finished reply counts as accepted: no transport error and a 2xx status. A 3xx
// finishes without an error in Qt but was not accepted by the application server.
bool ReplySucceeded(QNetworkReply* reply);

class UploadQueue : public QObject {
    Q_OBJECT
public:
    // `url` is the application URL; tests point it at a local server.
    UploadQueue(QNetworkAccessManager* client, const QString& url, QObject* parent = nullptr);

    // Group and course of the open course; reports carry them.
    void SetCourse(const QByteArray& lid, const QByteArray& cid);

    // Stores the report, then (unless storeOnly) sends it.
    void Upload(quint8 kind, const QByteArray& payload, bool storeOnly);
    // The request body of a report of the open course (what Upload stores), for a caller that
    // stores it itself together with other rows.
    QByteArray Body(quint8 kind, const QByteArray& payload) const;
    // Sends a report the caller stored as `uploads` row id (0: not stored; sent once).
    void SendStored(qint64 id, const QByteArray& body) { Send(id, body); }
    // Sends every stored report without waiting for replies.
    void ResendStored();
    // Asks how long the user must still wait before an online exam. The callback receives the
    // reply's network error code (0 none) and the "x-wait" value (0 when absent).
    void AskExamWait(const QByteArray& examId, std::function<void(int error, int wait)> callback);

Q_SIGNALS:
    // A stored report was accepted and its row deleted (or, for id 0, sent once).
    void Delivered(qint64 id);

private:
    void Send(qint64 id, const QByteArray& body);
    QNetworkAccessManager* client_;
    QString url_;
    QByteArray lid_, cid_;
};
