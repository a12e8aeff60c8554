// The exam wait exchange over HTTP: POSTs the request body to the application URL and reads
// the "x-wait" answer header. The main window controller may route its AskExamWait through
// this. Interface thread only; the network manager must live on it and outlive the request.
#pragma once

#include <QByteArray>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QObject;

namespace exam {

// POSTs `body` (see WaitRequestBody) with Content-Type "application/octet-stream". When the
// reply finishes, `done` gets the reply's error code (0 when none; any error, HTTP ones
// included, counts as a failure whatever the header says) and the "x-wait" value (0 when
// absent or unreadable). `done` is dropped without a call when `context` is destroyed first.
// TLS errors are never ignored.
void PostWaitRequest(QNetworkAccessManager* net, const QUrl& url, const QByteArray& body, QObject* context,
                     std::function<void(int error, qint64 wait)> done);

}  // namespace exam
