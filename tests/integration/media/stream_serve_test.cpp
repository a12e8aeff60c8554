// `lumbo-course serve` as the player's peers see it: plain HTTP and TLS on one port for the
// download hosts, the application server's answers (update check, pictures, report intake,
// x-wait), and its faults — all through Qt's own HTTP client trusting the test CA.
#include "support/serve_process.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

const QByteArray kLid = QByteArray::fromHex("00112233445566778899aabb");
const QByteArray kCid = QByteArray::fromHex("aabbccddeeff001122334455");
const QString kName = QStringLiteral("0102030405060708090a0b0c");

// The defaults describe a request that never got an answer. Qt's NoError is 0, so -1 cannot be
// mistaken for success.
struct Answer {
    int error = -1;
    int status = 0;
    QByteArray body;
    QByteArray xWait;
    bool hasXWait = false;
};

// Each test calls Start once, then issues blocking requests through Fetch. Start's ASSERTs return
// only from Start itself, so a failed setup is recorded but the test body still goes on.
class StreamServe : public ::testing::Test {
protected:
    void Start(const QString& faults = QString(), const QString& xWait = "3600")
    {
        // The size matters to the offset checks: a request from byte 150000 must yield exactly
        // 50000 bytes.
        source_ = TestBytes(200000, 9);
        PlaceMediaFile(media_.path(), kLid, kCid, kName, source_);
        QDir().mkpath(pictures_.filePath("img"));
        QFile picture(pictures_.filePath("img/cover.png"));
        ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
        picture.write("picture-bytes");
        picture.close();
        // A real file one level above the served folder. Without it, a 404 for a climbing path
        // could simply mean that nothing was there.
        QFile secret(pictures_.filePath("secret"));
        ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
        secret.write("must not leave the server");
        secret.close();

        ServeProcess::Config config;
        config.media = media_.path();
        config.img = pictures_.filePath("img");
        config.minLatest = "34-35";
        config.xWait = xWait;
        config.faults = faults;
        ASSERT_TRUE(serve_.Start(config)) << serve_.error().toStdString();
        // Has to run before the first https fetch, which includes every URL built by App.
        TrustTestCa(serve_.certificates().caFile);
    }

    // Blocks on a local event loop until the reply finishes or 20 seconds pass. A null post sends
    // a GET; a non-null one sends a POST even when its body is empty.
    Answer Fetch(const QString& url, const QByteArray* post = nullptr)
    {
        QNetworkRequest request{QUrl(url)};
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
        QNetworkReply* reply = post ? manager_.post(request, *post) : manager_.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The loop is the timer's context object, so a timeout still pending when Fetch returns is
        // dropped with it.
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        Answer a;
        // Both the reply and the timer quit the loop, so this check tells a timeout from an
        // answer. The failure is not fatal: the fields below are still filled from the aborted
        // reply.
        if (!reply->isFinished()) {
            reply->abort();
            ADD_FAILURE() << "no answer from " << url.toStdString();
        }
        a.error = int(reply->error());
        // Without a status line the attribute is invalid and converts to 0.
        a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        a.body = reply->readAll();
        // rawHeader returns an empty array for a missing header as well as an empty one, so
        // presence is recorded separately.
        a.hasXWait = reply->hasRawHeader("x-wait");
        a.xWait = reply->rawHeader("x-wait");
        reply->deleteLater();
        return a;
    }

    QString App(const QString& pathAndQuery) const
    {
        return "https://app." + serve_.domain() + pathAndQuery;
    }

    // Members are destroyed in reverse order, so the network manager and the server go before the
    // folders being served are removed.
    QTemporaryDir media_, pictures_;
    ServeProcess serve_;
    QByteArray source_;
    QNetworkAccessManager manager_;
};

TEST_F(StreamServe, DownloadHostsSpeakHttpAndTlsOnTheSamePort)
{
    Start();
    const QString path = QStringLiteral("/%1/tok/%2/%3.vexa")
                             .arg(QString::fromLatin1(kLid.toHex()),
                                  QString::fromLatin1(kCid.toHex()), kName);
    const Answer plain = Fetch("http://dl3." + serve_.domain() + path + "?bytes=1000&r=0&f=3&v=33");
    // The offset comes last in this query and first in the one above, so its position must not
    // matter.
    const Answer tls = Fetch("https://dl19." + serve_.domain() + path + "?r=1&f=3&v=33&bytes=150000");
    EXPECT_EQ(plain.error, 0);
    EXPECT_TRUE(plain.body == source_.mid(1000));
    EXPECT_EQ(tls.error, 0);
    EXPECT_TRUE(tls.body == source_.mid(150000));

    // Both entries must be logged before the list is indexed. The fetches ran one after the other,
    // so entry 0 is the plain request.
    ASSERT_TRUE(serve_.WaitForRequests(2, 5000));
    const QList<QJsonObject> log = serve_.Requests();
    EXPECT_EQ(log[0]["scheme"].toString(), "http");
    EXPECT_EQ(log[0]["n"].toInt(), 3);
    EXPECT_EQ(log[0]["bytes"].toDouble(), 1000.0);
    EXPECT_EQ(log[1]["scheme"].toString(), "https");
    EXPECT_EQ(log[1]["n"].toInt(), 19);
    // 200000 bytes in the file less the offset of 150000.
    EXPECT_EQ(log[1]["sent"].toDouble(), 50000.0);

    const Answer missing = Fetch("http://dl0." + serve_.domain() + "/" + kLid.toHex() +
                                 "/tok/" + kCid.toHex() + "/ffffffffffffffffffffffff.vexa");
    EXPECT_EQ(missing.status, 404);
}

TEST_F(StreamServe, ApplicationServerAnswers)
{
    Start();
    const Answer update = Fetch(App("/player/?p=1&v=33&u=5f3c0a1b2c3d4e5f60718293"));
    EXPECT_EQ(update.error, 0);
    EXPECT_EQ(update.body, "34-35");

    const Answer picture = Fetch(App("/img/cover.png?p=1&v=33&u=x"));
    EXPECT_EQ(picture.body, "picture-bytes");
    // Only plain file names of the picture folder are served.
    for (const char* name : {"/img/..%2Fsecret", "/img/%2E%2E/secret", "/img/missing.png"}) {
        // %2F encodes a slash and %2E a dot, so the first two names spell a climb to the secret
        // file written by Start.
        const Answer refused = Fetch(App(QString::fromLatin1(name)));
        EXPECT_EQ(refused.status, 404) << name;
        EXPECT_FALSE(refused.body.contains("must not leave")) << name;
    }
}

TEST_F(StreamServe, ReportIntakeKeepsEveryBodyAndAnswersExamWait)
{
    Start();
    const QByteArray uid(16, '\x07');
    // The first byte is the kind the server must report: 0x6e is 110 here, and 0x32 is 50 in the
    // wait body below.
    QByteArray viewing = QByteArray("\x6e\x01") + uid + kLid + kCid + kCid;
    // Big-endian signed 16-bit numbers, two per interval: fffe is 65534 - 65536 = -2. The eight
    // bytes make two whole pairs, hence the expected trailing count of 0.
    viewing += QByteArray::fromHex("000200060010fffe");  // (2, 6) and (16, -2)
    QByteArray wait = QByteArray("\x32\x01") + kLid + QByteArray::fromHex("abababababababababababab");

    EXPECT_EQ(Fetch(App("/?p=1&v=33&u=x"), &viewing).error, 0);
    // The same body again, which must be kept as a second report rather than merged with the
    // first.
    EXPECT_EQ(Fetch(App("/?p=1&v=33&u=x"), &viewing).error, 0);
    const Answer waitAnswer = Fetch(App("/?p=1&v=33&u=x"), &wait);
    // The default x-wait value of Start.
    EXPECT_EQ(waitAnswer.xWait, "3600");

    ASSERT_TRUE(serve_.WaitForReports(3, 5000));
    const QList<QJsonObject> reports = serve_.Reports();
    ASSERT_EQ(reports.size(), 3);
    EXPECT_EQ(reports[0]["hex"], reports[1]["hex"]) << "duplicates stay visible";
    EXPECT_EQ(reports[0]["kind"].toInt(), 110);
    EXPECT_EQ(reports[0]["lid"].toString(), QString::fromLatin1(kLid.toHex()));
    EXPECT_EQ(reports[0]["intervals"].toArray(), (QJsonArray{QJsonArray{2, 6}, QJsonArray{16, -2}}));
    EXPECT_EQ(reports[0]["trailing"].toInt(), 0);
    EXPECT_EQ(reports[2]["kind"].toInt(), 50);
    EXPECT_EQ(reports[2]["exam"].toString(), "abababababababababababab");
}

TEST_F(StreamServe, ApplicationFaultsThenRecovery)
{
    // Each fault applies once, in list order: the first request gets 502, the second is cut before
    // any body byte, and the third finds no fault left.
    Start(R"([{"kind": "app", "path": "/player/", "status": 502, "times": 1},
              {"kind": "app", "path": "/player/", "drop_after": 0, "times": 1}])");
    const Answer first = Fetch(App("/player/?p=1"));
    EXPECT_EQ(first.status, 502);
    // Qt reports an HTTP error status as a reply error too, so both fields are set.
    EXPECT_NE(first.error, 0);
    const Answer second = Fetch(App("/player/?p=1"));
    EXPECT_NE(second.error, 0) << "a dropped answer is a transport failure";
    EXPECT_TRUE(second.body.isEmpty());
    const Answer third = Fetch(App("/player/?p=1"));
    EXPECT_EQ(third.error, 0);
    EXPECT_EQ(third.body, "34-35");
}

TEST_F(StreamServe, XWaitHeaderIsConfigurable)
{
    // A negative value must arrive as the same text, neither clamped nor dropped.
    Start(QString(), "-5");
    const QByteArray wait = QByteArray("\x32\x01") + kLid + kCid;
    const Answer a = Fetch(App("/?p=1"), &wait);
    EXPECT_TRUE(a.hasXWait);
    EXPECT_EQ(a.xWait, "-5");
}

}  // namespace
