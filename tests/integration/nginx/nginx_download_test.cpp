// The shipped nginx download-server configuration (deploy/nginx) under real nginx on loopback,
// fetched by the player's own downloaders: the streaming Downloader and the scheduled
// SDownloader, including its http/https alternation after a transfer that was cut.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <string>
#include <mutex>
#include <vector>

#include "downloads/scheduled_downloader.h"
#include "media/downloader.h"
#include "support/media_fixtures.h"
#include "support/nginx_process.h"
#include "support/test_container.h"
#include "support/view_helpers.h"
#include "support/wait.h"

namespace {

const QByteArray kLid = QByteArray::fromHex("5a5b5c5d5e5f606162636465");
const QByteArray kCid = QByteArray::fromHex("0f1e2d3c4b5a69788796a5b4");
const QString kLesson = QStringLiteral("00aa11bb22cc33dd44ee55ff");  // a packed lesson
const QString kBlob = QStringLiteral("123456789abcdef012345678");    // random bytes
const QByteArray kToken = "0123456789abcdef0123456789abcdef";

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Report {
    double fraction;
    int result;
    bool last;  // sent after the worker turned idle: the job's end report
};

// One SDownloader job run to its end report; the reports it sent, in order.
std::vector<Report> RunJob(SDownloader* worker, const QString& urlTemplate, const QString& file,
                           qint32 size, const std::function<void()>& whileRunning = {})
{
    std::mutex lock;
    std::vector<Report> reports;
    QObject context;
    // Direct: the worker clears busy before it sends the end report, so busy seen at the
    // emission tells the end report from the progress reports before it.
    QObject::connect(worker, &SDownloader::Progress, &context,
                     [&](int, double fraction, int result, int) {
                         std::lock_guard<std::mutex> hold(lock);
                         reports.push_back({fraction, result, !worker->Busy()});
                     }, Qt::DirectConnection);
    worker->Post(1, urlTemplate, file, size);
    if (whileRunning)
        whileRunning();
    const bool ended = WaitFor([&] {
        std::lock_guard<std::mutex> hold(lock);
        return !reports.empty() && reports.back().last;
    }, 60000);
    EXPECT_TRUE(ended) << "the job did not end";
    if (!ended)
        worker->StopAndWait();
    QObject::disconnect(worker, nullptr, &context, nullptr);
    std::lock_guard<std::mutex> hold(lock);
    return reports;
}

const QByteArray kCaption = "WEBVTT\n\n00:00.000 --> 00:01.000\nسلام\n";

class NginxDownload : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (NginxProcess::Binary().isEmpty())
            GTEST_SKIP() << "nginx is not installed (scripts/deps.sh installs nginx-light)";
        QString error;
        const QString packed = MediaFixture("tone_440_5s", &error);
        ASSERT_FALSE(packed.isEmpty()) << error.toStdString();
        lesson_ = ReadAll(packed);
        ASSERT_GT(lesson_.size(), 1000);
        // A container: the scheduled downloader takes only a file whose index reads as complete.
        blob_ = TestContainer(1500000, 23);
        PlaceMediaFile(media_.path(), kLid, kCid, kLesson, lesson_);
        const QString blob = PlaceMediaFile(media_.path(), kLid, kCid, kBlob, blob_);
        // Caption files beside it: one well named, one whose language part is not a tag.
        for (const char* lang : {".fa.vtt", ".e_n.vtt"}) {
            QFile caption(blob.left(blob.size() - 5) + QLatin1String(lang));
            ASSERT_TRUE(caption.open(QIODevice::WriteOnly));
            caption.write(kCaption);
        }
    }

    bool StartNginx(NginxProcess::Config config = {})
    {
        config.media = media_.path();
        if (!nginx_.Start(config)) {
            ADD_FAILURE() << nginx_.error().toStdString();
            return false;
        }
        TrustTestCa(nginx_.certificates().caFile);
        return true;
    }

    QString Path(const QString& name, const QByteArray& token = kToken) const
    {
        return QStringLiteral("/%1/%2/%3/%4.vexa")
            .arg(QString::fromLatin1(kLid.toHex()), QString::fromLatin1(token),
                 QString::fromLatin1(kCid.toHex()), name);
    }

    QString Caption(const char* suffix) const
    {
        QString path = Path(kBlob);
        path.chop(5);
        return path + QLatin1String(suffix);
    }

    QString Template(const QString& name, const QByteArray& token = kToken) const
    {
        return "http%1://dl%2." + nginx_.domain() + Path(name, token);
    }

    QTemporaryDir media_, local_;
    NginxProcess nginx_;
    QByteArray lesson_, blob_;
};

// The protocol's answers as any HTTP client sees them, over both schemes of the one port.
TEST_F(NginxDownload, AnswersByOffsetPathAndMethod)
{
    ASSERT_TRUE(StartNginx());
    const qint64 size = blob_.size();
    struct Case {
        QString scheme;
        int host;
        QString path, query;
        QByteArray verb;
        int status;
        QByteArray body;  // checked when the status is below 300
    } cases[] = {
        {"http", 0, Path(kBlob), "?bytes=0&r=0&f=3&v=33", "GET", 200, blob_},
        {"https", 19, Path(kBlob), "?r=1&f=3&v=33&bytes=777", "GET", 206, blob_.mid(777)},
        {"http", 7, Path(kBlob), "?r=0&f=0&v=33", "GET", 200, blob_},
        {"http", 3, Path(kBlob), QStringLiteral("?bytes=%1").arg(size - 1), "GET", 206,
         blob_.right(1)},
        {"http", 3, Path(kBlob), QStringLiteral("?bytes=%1").arg(size), "GET", 416, {}},
        {"https", 3, Path(kBlob), QStringLiteral("?bytes=%1").arg(size + 5000), "GET", 416, {}},
        {"http", 3, Path(kBlob), "?bytes=12x", "GET", 400, {}},
        {"http", 3, Path(kBlob), "?bytes=-1", "GET", 400, {}},
        {"http", 1, Path("ffffffffffffffffffffffff"), "?bytes=0", "GET", 404, {}},
        {"http", 1, "/" + kLid.toHex() + "/t/" + kCid.toHex() + "/../../etc/passwd", "", "GET",
         404, {}},
        {"http", 1, "/" + kLid.toHex() + "/" + kCid.toHex() + "/" + kBlob + ".vexa", "", "GET",
         404, {}},
        {"http", 1, Path(kBlob), "?bytes=0", "POST", 405, {}},
        {"https", 1, Path(kBlob), "?bytes=0", "PUT", 405, {}},
        // Captions beside the media file, with the same path and token rules.
        {"http", 2, Caption(".fa.vtt"), "?bytes=0&r=0&f=0&v=33", "GET", 200, kCaption},
        {"https", 5, Caption(".fa.vtt"), "?bytes=8", "GET", 206, kCaption.mid(8)},
        {"http", 2, Caption(".e_n.vtt"), "?bytes=0", "GET", 404, {}},
        {"http", 2, Caption(".fa.vtt"), "?bytes=0", "POST", 405, {}},
    };
    QNetworkAccessManager manager;
    for (const Case& c : cases) {
        const QString url = c.scheme + "://dl" + QString::number(c.host) + "." + nginx_.domain() +
                            c.path + c.query;
        SCOPED_TRACE(url.toStdString());
        QNetworkRequest request{QUrl(url)};
        QNetworkReply* reply = manager.sendCustomRequest(request, c.verb);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        ASSERT_TRUE(reply->isFinished());
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), c.status);
        if (c.status < 300) {
            EXPECT_EQ(reply->error(), QNetworkReply::NoError);
            EXPECT_TRUE(reply->readAll() == c.body);
        }
        reply->deleteLater();
    }
    // The token is a credential: it never reaches the access log.
    QFile log(nginx_.prefix() + "/logs/access.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    EXPECT_TRUE(logged.contains(kLid.toHex()));
    EXPECT_FALSE(logged.contains(kToken));
}

// The streaming Downloader over every host number of its servers, from empty and resuming.
TEST_F(NginxDownload, StreamingDownloaderStoresIdenticalFiles)
{
    ASSERT_TRUE(StartNginx());
    struct Case {
        QString name;
        int mask;
        int onDisk;  // bytes already stored before the download
    } cases[] = {{kLesson, 1, 0}, {kLesson, 0x3ff, 1000}, {kBlob, 6, 0}, {kBlob, 0x240, 654321}};
    int logged = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 mask %2 from %3").arg(c.name).arg(c.mask).arg(c.onDisk)
                         .toStdString());
        const QByteArray& source = c.name == kLesson ? lesson_ : blob_;
        const QString path = local_.filePath(QStringLiteral("%1-%2.vexa").arg(c.name).arg(c.mask));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
        file.write(source.left(c.onDisk));

        Downloader downloader;
        downloader.SetBase(Downloader::MakeBase(kLid, kToken, kCid, nginx_.domain()));
        downloader.Prepare(&file, c.name, source.size(), c.mask);
        ASSERT_TRUE(downloader.WaitIdle(60000));
        EXPECT_EQ(downloader.error(), 0);
        EXPECT_EQ(downloader.stored(), source.size());
        file.close();
        EXPECT_TRUE(ReadAll(path) == source);

        ASSERT_TRUE(nginx_.WaitForLog(logged + 1, 5000));
        const QList<NginxProcess::Entry> log = nginx_.Log();
        ASSERT_EQ(log.size(), logged + 1) << "one request streams the whole rest";
        const NginxProcess::Entry& e = log.back();
        logged = log.size();
        EXPECT_EQ(QUrlQuery(e.query).queryItemValue("bytes").toInt(), c.onDisk);
        EXPECT_EQ(e.status, c.onDisk ? 206 : 200);
        EXPECT_EQ(e.sent, source.size() - c.onDisk);
        EXPECT_TRUE(c.mask & (1 << (e.n / 2))) << "host " << e.n << " is not one of the mask's";
    }
}

// The scheduled downloader's outcomes: complete files, and the statuses that fail a row.
TEST_F(NginxDownload, ScheduledDownloaderResultsFollowTheAnswers)
{
    NginxProcess::Config config;
    config.tokens = QStringLiteral("default 0;\n\"%1/%2\" 1;\n")
                        .arg(QString::fromLatin1(kLid.toHex()), QString::fromLatin1(kToken));
    ASSERT_TRUE(StartNginx(config));
    SDownloader worker;
    worker.SetRetryDelayForTest(100);
    struct Case {
        QString name;
        QByteArray token;
        int onDisk;
        qint32 rowSize;     // 0: the source's size
        int result;         // of the end report
        QByteArray stored;  // the local file afterwards
    } cases[] = {
        {kLesson, kToken, 0, 0, -1, lesson_},
        {kBlob, kToken, 4096, 0, -1, blob_},
        // Only listed groups' tokens are served while the list's default is 0.
        {kBlob, "ffffffffffffffffffffffffffffffff", 0, 0, 403, {}},
        {"abababababababababababab", kToken, 0, 5000, 404, {}},
        // A local file holding all of the server's copy, while the row expects more: no bytes
        // are left to send, and the row fails instead of retrying for ever.
        {kLesson, kToken, lesson_.size(), lesson_.size() + 10, 416, lesson_},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 token %2 from %3").arg(c.name, c.token).arg(c.onDisk)
                         .toStdString());
        const QByteArray& source = c.name == kLesson ? lesson_ : blob_;
        const QString path = local_.filePath(c.name + QString::number(c.result) + ".vexa");
        if (c.onDisk) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(source.left(c.onDisk));
        }
        const qint32 size = c.rowSize ? c.rowSize : qint32(source.size());
        const std::vector<Report> reports = RunJob(&worker, Template(c.name, c.token), path, size);
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back().result, c.result);
        EXPECT_TRUE(ReadAll(path) == c.stored);
    }
}

// Ports 80 and 443 on both loopback addresses are free for a bare-domain run.
bool DefaultPortsFree(std::string* why)
{
    for (const QHostAddress& address : {QHostAddress(QHostAddress::LocalHost),
                                        QHostAddress(QHostAddress::LocalHostIPv6)}) {
        for (quint16 port : {80, 443}) {
            QTcpServer probe;
            if (!probe.listen(address, port)) {
                *why = "port " + std::to_string(port) + " on " + address.toString().toStdString() +
                       " is taken here (" + probe.errorString().toStdString() + ")";
                return false;
            }
        }
    }
    return true;
}

// A transfer cut by the server (nginx stopped mid-file) resumes from the stored length; with a
// port in the domain both schemes share it, without one they go to 80 and 443.
class NginxAlternation : public NginxDownload, public ::testing::WithParamInterface<bool> {};

TEST_P(NginxAlternation, CutTransferResumesFromStoredLength)
{
    const bool samePort = GetParam();
    NginxProcess::Config config;
    config.httpExtra = "limit_rate 400k;";  // long enough a transfer to cut it midway
    config.samePort = samePort;
    if (!samePort) {
        config.httpPort = 80;
        config.httpsPort = 443;
        std::string why;
        if (!DefaultPortsFree(&why))
            GTEST_SKIP() << why << "; the one-port case covers the protocol";
    }
    ASSERT_TRUE(StartNginx(config));
    EXPECT_EQ(nginx_.domain(), samePort ? QStringLiteral("nginx.localhost:%1").arg(nginx_.httpsPort())
                                        : QStringLiteral("nginx.localhost"));

    SDownloader worker;
    // Long enough for the restart below to finish before the retry goes out.
    worker.SetRetryDelayForTest(3000);
    const QString path = local_.filePath("cut.vexa");
    qint64 cutAt = 0;
    std::vector<Report> reports =
        RunJob(&worker, Template(kBlob), path, blob_.size(), [&] {
            ASSERT_TRUE(WaitFor([&] { return QFileInfo(path).size() > 100000; }, 30000));
            ASSERT_TRUE(nginx_.Restart()) << nginx_.error().toStdString();
            cutAt = QFileInfo(path).size();
        });
    ASSERT_FALSE(reports.empty());
    ASSERT_LT(cutAt, blob_.size()) << "the transfer was not cut";
    // Qt now and then reports a cut body as a clean end; the job then ends early and the
    // download list starts the row again, as done here.
    const bool endedEarly = reports.back().fraction < 1;
    if (endedEarly) {
        EXPECT_EQ(reports.back().result, -1);
        reports = RunJob(&worker, Template(kBlob), path, blob_.size());
        ASSERT_FALSE(reports.empty());
    }
    EXPECT_EQ(reports.back().result, -1);
    EXPECT_DOUBLE_EQ(reports.back().fraction, 1.0);
    EXPECT_TRUE(ReadAll(path) == blob_);

    const QList<NginxProcess::Entry> log = nginx_.Log();
    ASSERT_FALSE(log.isEmpty());
    const NginxProcess::Entry& resumed = log.back();
    const QUrlQuery query(resumed.query);
    // A cut seen as an error is retried over https on the same host; a new job starts plain.
    EXPECT_EQ(resumed.scheme, endedEarly ? "http" : "https");
    EXPECT_EQ(query.queryItemValue("r").toInt(), endedEarly ? 0 : 1);
    EXPECT_EQ(resumed.n, 0);
    EXPECT_EQ(resumed.status, 206);
    EXPECT_GE(query.queryItemValue("bytes").toLongLong(), cutAt);
    EXPECT_EQ(query.queryItemValue("bytes").toLongLong() + resumed.sent, blob_.size());
}

// With a bare domain the two schemes are two ports: plain HTTP refused on 80, the retry is
// served over TLS on 443.
TEST_F(NginxDownload, RefusedPlainHttpRetriesOverTlsOnDefaultPort)
{
    std::string why;
    if (!DefaultPortsFree(&why))
        GTEST_SKIP() << why;
    NginxProcess::Config config;
    config.samePort = false;
    config.httpPort = 80;
    config.httpsPort = 443;
    config.httpsOnly = true;
    ASSERT_TRUE(StartNginx(config));

    SDownloader worker;
    worker.SetRetryDelayForTest(100);
    const QString path = local_.filePath("tls.vexa");
    const std::vector<Report> reports = RunJob(&worker, Template(kLesson), path, lesson_.size());
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().result, -1);
    EXPECT_TRUE(ReadAll(path) == lesson_);
    ASSERT_TRUE(nginx_.WaitForLog(1, 5000));
    const QList<NginxProcess::Entry> log = nginx_.Log();
    ASSERT_EQ(log.size(), 1);
    const QUrlQuery query(log[0].query);
    EXPECT_EQ(log[0].scheme, "https");
    EXPECT_EQ(query.queryItemValue("r").toInt(), 1);
    EXPECT_EQ(query.queryItemValue("bytes").toInt(), 0);
    EXPECT_EQ(log[0].status, 200);
    EXPECT_EQ(log[0].sent, lesson_.size());
}

INSTANTIATE_TEST_SUITE_P(Ports, NginxAlternation, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "DomainWithPort" : "DefaultPorts";
                         });

}  // namespace
