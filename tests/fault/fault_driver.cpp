// fault_driver — runs one real component against a local publisher for scripts/fault-matrix.sh.
//
//   fault_driver stream    DOMAIN LID CID TOKEN NAME SIZE OUT CA_PEM
//   fault_driver scheduled DOMAIN LID CID TOKEN NAME SIZE OUT CA_PEM
//       Fetches <NAME>.vexa (SIZE bytes) into OUT with the streaming downloader (the one the
//       player uses while it plays) or the scheduled one (whose jobs are started again, as the
//       download list does, while they end without error before the file is complete). Exit 0
//       when the downloader says the file is complete, 1 when it gave up (the code is printed),
//       3 after 120 s.
//   fault_driver container SIZE OUT
//       Writes a course container of SIZE bytes (audio only, random packets) to OUT: the file
//       the publisher serves (the scheduled downloader takes only a file whose container index
//       reads as complete).
//   fault_driver upload URL CA_PEM FIRST COUNT
//       Opens the database under XDG_DATA_HOME, sends every stored report, then stores and sends
//       COUNT reports numbered FIRST.. (one "stored N" line each, once the row is written) and
//       waits until the queue is empty. The script kills it with SIGKILL at random moments.
//       Exit 0 when the queue drained, 3 after 60 s.
//
// LID and CID are 24 hex digits; CA_PEM is the certificate the publisher's TLS port presents
// (the scheduled downloader retries over https, reports always go over https).
#include "downloads/scheduled_downloader.h"
#include "media/downloader.h"
#include "server/upload.h"
#include "store/database.h"
#include "support/test_container.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QVariant>

#include <cstdio>
#include <functional>

namespace {

bool TrustCa(const QString& pem)
{
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(pem);
    if (certs.isEmpty())
        return false;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.addCaCertificates(certs);
    QSslConfiguration::setDefaultConfiguration(config);
    return true;
}

bool Spin(const std::function<bool()>& done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

int Stream(const QStringList& a)
{
    const QByteArray lid = QByteArray::fromHex(a[1].toLatin1());
    const QByteArray cid = QByteArray::fromHex(a[2].toLatin1());
    const qint64 size = a[5].toLongLong();
    QFile file(a[6]);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        std::printf("cannot open %s\n", qPrintable(a[6]));
        return 1;
    }
    Downloader d;
    d.SetBase(Downloader::MakeBase(lid, a[3].toLatin1(), cid, a[0]));
    ErrorTriple failure;
    d.Prepare(&file, a[4], size, 1, &failure);
    if (!Spin([&] { return !d.busy(); }, 120000)) {
        d.Abort();
        d.WaitIdle(10000);
        return 3;
    }
    std::printf("stored %lld error %d requests %d\n", static_cast<long long>(d.stored()), d.error(),
                d.requests());
    return d.error() == 0 && d.stored() == size ? 0 : 1;
}

int Scheduled(const QStringList& a)
{
    const QString url = QStringLiteral("http%1://dl%2.") + a[0] + QLatin1Char('/') + a[1].toLower() + QLatin1Char('/')
        + a[3] + QLatin1Char('/') + a[2].toLower() + QLatin1Char('/') + a[4] + QStringLiteral(".vexa");
    SDownloader d;
    d.SetRetryDelayForTest(50);
    int result = 0, detail = 0;
    double fraction = 0;
    QObject::connect(&d, &SDownloader::Progress, &d, [&](int, double f, int r, int dt) {
        fraction = f;
        if (r != 0) {
            result = r;
            detail = dt;
        }
    }, Qt::QueuedConnection);
    // Like the download list: a report of a complete file, or any other result, ends a job, and
    // a job that ended without error before the file was complete is started again at once
    // (the server decides how much one reply carries).
    QDeadlineTimer deadline(120000);
    int jobs = 0;
    do {
        result = 0;
        fraction = 0;
        ++jobs;
        d.Post(1, url, a[6], a[5].toLongLong());
        if (!Spin([&] { return (result != 0 || fraction >= 1.0) && !d.Busy(); }, int(deadline.remainingTime()))) {
            d.StopAndWait();
            return 3;
        }
    } while (result == -1 && fraction < 1.0);
    std::printf("result %d detail %d fraction %.4f jobs %d\n", result, detail, fraction, jobs);
    return result <= 0 && fraction >= 1.0 ? 0 : 1;
}

int Remaining()
{
    QSqlQuery q(QStringLiteral("SELECT COUNT(*) FROM uploads"));
    return q.next() ? q.value(0).toInt() : -1;
}

int Upload(const QStringList& a)
{
    if (!OpenDatabase()) {
        std::printf("cannot open the database\n");
        return 1;
    }
    QNetworkAccessManager client;
    ConfigureClient(&client);
    UploadQueue queue(&client, a[0]);
    queue.SetCourse(QByteArray(12, '\x11'), QByteArray(12, '\x22'));
    queue.ResendStored();
    const int first = a[2].toInt(), count = a[3].toInt();
    for (int i = first; i < first + count; ++i) {
        // A marker the script finds in the report log's body hex.
        queue.Upload(kReportViewing, QStringLiteral("SEQ%1;").arg(i, 8, 10, QLatin1Char('0')).toLatin1(), false);
        std::printf("stored %d\n", i);
        std::fflush(stdout);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return Spin([] { return Remaining() == 0; }, 60000) ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList a = app.arguments().mid(1);
    const QString mode = a.value(0);
    a.removeFirst();
    if ((mode == QLatin1String("stream") || mode == QLatin1String("scheduled")) && a.size() == 8) {
        if (!TrustCa(a[7]))
            return 2;
        return mode == QLatin1String("stream") ? Stream(a) : Scheduled(a);
    }
    if (mode == QLatin1String("container") && a.size() == 2) {
        QFile out(a[1]);
        const int size = a[0].toInt();
        if (size < 400 || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 2;
        return out.write(TestContainer(size, quint32(QDateTime::currentMSecsSinceEpoch()))) == size ? 0 : 1;
    }
    if (mode == QLatin1String("upload") && a.size() == 4) {
        if (!TrustCa(a[1]))
            return 2;
        return Upload(a);
    }
    std::fprintf(stderr, "usage: see the comment at the top of tests/fault/fault_driver.cpp\n");
    return 2;
}
