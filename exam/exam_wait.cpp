// Exam wait exchange; see exam_wait.h.
#include "exam/exam_wait.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "exam/exam_rules.h"

namespace exam {

// Sends one POST and turns its outcome into a single call of done. The function returns at once;
// the answer comes later through the finished signal, handled in the context object's thread.
void PostWaitRequest(QNetworkAccessManager* net, const QUrl& url, const QByteArray& body, QObject* context,
                     std::function<void(int error, qint64 wait)> done)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    QNetworkReply* reply = net->post(request, body);
    QObject::connect(reply, &QNetworkReply::finished, context, [reply, done = std::move(done)]() {
        // Released later, not deleted here: this runs inside the reply's own signal, and the error
        // and header are still read below.
        reply->deleteLater();
        const int error = static_cast<int>(reply->error());
        done(error, error == 0 ? ParseWaitHeader(reply->rawHeader("x-wait")) : 0);
    });
    // Without a context receiver the reply would still need releasing.
    QObject::connect(context, &QObject::destroyed, reply, &QNetworkReply::deleteLater);
}

}  // namespace exam
