// ServeProcess — `lumbo-course serve` for tests, and the test certificate authority.
#include "support/serve_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QThread>

#include <csignal>

namespace {

// Runs openssl inside dir, so the bare file names in args land there. Only a normal exit with code
// 0 within 60 seconds counts as success; a program that cannot start also fails the wait.
bool RunOpenssl(const QStringList& args, const QString& dir, QString* error)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = QStringLiteral("openssl %1 failed: %2")
                     .arg(args.join(' '), QString::fromLocal8Bit(p.readAllStandardError()));
        return false;
    }
    return true;
}

// Reads the file afresh on each call. One that cannot be opened yet gives an empty list, so
// waiting can begin before the server has written anything.
QList<QJsonObject> ReadJsonLines(const QString& path)
{
    QList<QJsonObject> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    // Text ending in a newline splits into one extra empty piece ("a\nb\n" gives three), which the
    // blank test drops.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            out.append(QJsonDocument::fromJson(line).object());
    return out;
}

// The count is tested before the deadline, so even a timeout of 0 looks at the file once.
bool WaitForLines(const QString& path, int count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (ReadJsonLines(path).size() >= count)
            return true;
        if (deadline.hasExpired())
            return false;
        // Keeps this thread's Qt events running; a request the test has just issued from here
        // could otherwise stall while its log entry is awaited.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
}

}  // namespace

bool MakeTestCertificates(const QString& domainHost, TestCertificates* out, QString* error)
{
    const QString dir = QStringLiteral(LUMBO_BINARY_DIR "/test-certs/") + domainHost;
    out->caFile = dir + "/ca.pem";
    out->certFile = dir + "/server.pem";
    out->keyFile = dir + "/server.key";
    // The cache is keyed by host name alone: a change to the names or options below takes effect
    // only once the old folder is deleted.
    if (QFile::exists(out->caFile) && QFile::exists(out->certFile) && QFile::exists(out->keyFile))
        return true;
    // Build in a private folder and rename, so parallel tests never see half-made files.
    const QString work = dir + QStringLiteral(".tmp%1").arg(QRandomGenerator::global()->generate());
    // A sibling of the final folder, so the later rename stays within one parent directory.
    QDir().mkpath(work);
    QStringList san;
    for (int i = 0; i < 20; ++i)
        san << QStringLiteral("DNS:dl%1.%2").arg(i).arg(domainHost);
    for (const char* name : {"app", "www", "vendor"})
        san << QStringLiteral("DNS:%1.%2").arg(QLatin1String(name), domainHost);
    // Clients that connect by address are matched against IP entries, not DNS ones, so both
    // loopback addresses are listed.
    san << QStringLiteral("DNS:%1").arg(domainHost) << "DNS:localhost" << "IP:127.0.0.1"
        << "IP:::1";
    QFile ext(work + "/ext.cnf");
    if (!ext.open(QIODevice::WriteOnly)) {
        *error = "cannot write " + ext.fileName();
        return false;
    }
    ext.write(("subjectAltName=" + san.join(',') +
               "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
                  .toUtf8());
    // Flushes the buffered text to disk before openssl reads it as ext.cnf.
    ext.close();
    // The order matters: the authority's key and certificate, then the server's key and request,
    // then the signing that needs both. The chain stops at the first failure, leaving that step's
    // message in *error.
    const bool ok =
        RunOpenssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out",
                    "ca.pem", "-days", "3650", "-subj", "/CN=LumboPlayer Test CA"},
                   work, error) &&
        RunOpenssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out",
                    "server.csr", "-subj", "/CN=" + domainHost},
                   work, error) &&
        RunOpenssl({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                    "-CAcreateserial", "-out", "server.pem", "-days", "3650", "-extfile",
                    "ext.cnf"},
                   work, error);
    if (!ok)
        return false;
    // The rename fails when the target folder already exists; a CA file there means another
    // process finished first, and its set is used.
    if (!QDir().rename(work, dir) && !QFile::exists(out->caFile)) {
        *error = "cannot move the certificates to " + dir;
        return false;
    }
    QDir(work).removeRecursively();  // another test won the race
    return true;
}

void TrustTestCa(const QString& caFile)
{
    // This is a copy, so the added authority counts only after it is set back as the default.
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.addCaCertificates(QSslCertificate::fromPath(caFile));
    QSslConfiguration::setDefaultConfiguration(config);
}

QString PlaceMediaFile(const QString& root, const QByteArray& lid, const QByteArray& cid,
                       const QString& name, const QByteArray& bytes)
{
    // Each id byte becomes two lowercase hex digits: bytes 01 AB name the folder "01ab".
    const QString folder =
        root + '/' + QString::fromLatin1(lid.toHex()) + '/' + QString::fromLatin1(cid.toHex());
    QDir().mkpath(folder);
    const QString path = folder + '/' + name + ".vexa";
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
    return path;
}

// Each byte is the low 8 bits of one draw, so with the same seed a shorter result is a prefix of a
// longer one.
QByteArray TestBytes(int n, quint32 seed)
{
    QRandomGenerator gen(seed);
    QByteArray out(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        out[i] = char(gen.generate() & 0xff);
    return out;
}

// Ends the server while its log folder still exists; the members are destroyed after this body.
ServeProcess::~ServeProcess()
{
    Stop();
}

QString ServeProcess::domain() const
{
    return config_.domainHost + ':' + QString::number(port_);
}

QString ServeProcess::requestLogPath() const
{
    return dir_ ? dir_->filePath("requests.jsonl") : QString();
}

QString ServeProcess::reportLogPath() const
{
    return dir_ ? dir_->filePath("reports.jsonl") : QString();
}

bool ServeProcess::Start(const Config& config)
{
    // An earlier server must end before dir_ is replaced, since that deletes the folder holding
    // its logs.
    Stop();
    config_ = config;
    dir_ = std::make_unique<QTemporaryDir>();
    QStringList args{"serve", "--port", "0", "--log", requestLogPath(),
                     "--reports", reportLogPath(), "--min-latest", config.minLatest};
    if (!config.listen.isEmpty())
        args << "--listen" << config.listen;
    if (!config.media.isEmpty())
        args << "--media" << config.media;
    if (!config.token.isEmpty())
        args << "--token" << config.token;
    if (!config.img.isEmpty())
        args << "--img" << config.img;
    if (config.noXWait)
        args << "--no-x-wait";
    else
        args << "--x-wait" << config.xWait;
    if (!config.faults.isEmpty()) {
        QFile f(dir_->filePath("faults.json"));
        if (!f.open(QIODevice::WriteOnly)) {
            error_ = "cannot write " + f.fileName();
            return false;
        }
        // The file closes at the end of this block, so the rules are on disk before the server
        // starts.
        f.write(config.faults.toUtf8());
        args << "--faults" << f.fileName();
    }
    if (config.tls) {
        if (!MakeTestCertificates(config.domainHost, &certs_, &error_))
            return false;
        args << "--cert" << certs_.certFile << "--key" << certs_.keyFile;
    }
    process_ = std::make_unique<QProcess>();
    // Keeps stderr out of the port line read below and available for the error text.
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    process_->start(QStringLiteral(LUMBO_COURSE_TOOL), args);
    if (!process_->waitForStarted(20000)) {
        error_ = "cannot start " LUMBO_COURSE_TOOL ": " + process_->errorString();
        return false;
    }
    QDeadlineTimer deadline(20000);
    QByteArray out;
    // The line may arrive in pieces, so output accumulates until a newline; the short waits let an
    // early exit or the deadline be noticed.
    while (!out.contains('\n')) {
        if (deadline.hasExpired() || process_->state() != QProcess::Running) {
            error_ = "serve did not report its port: " +
                     QString::fromLocal8Bit(process_->readAllStandardError());
            return false;
        }
        process_->waitForReadyRead(100);
        out += process_->readAllStandardOutput();
    }
    const QByteArray line = out.left(out.indexOf('\n'));
    if (!line.startsWith("listening on ")) {
        error_ = "unexpected output from serve: " + QString::fromLocal8Bit(line);
        return false;
    }
    // The prefix is 13 characters long: "listening on 40123" gives 40123. Text that is not a
    // number gives 0, which makes Start return false.
    port_ = line.mid(13).toInt();
    return port_ > 0;
}

// Does nothing when no server runs, so repeated calls are harmless. dir_ is kept, leaving the logs
// readable until the next Start or destruction.
void ServeProcess::Stop()
{
    if (process_ && process_->state() != QProcess::NotRunning) {
        ::kill(pid_t(process_->processId()), SIGTERM);
        // SIGTERM gets 10 seconds to work before the process is killed outright.
        if (!process_->waitForFinished(10000)) {
            process_->kill();
            process_->waitForFinished(5000);
        }
    }
    process_.reset();
}

QList<QJsonObject> ServeProcess::Requests() const
{
    return ReadJsonLines(requestLogPath());
}

QList<QJsonObject> ServeProcess::Reports() const
{
    return ReadJsonLines(reportLogPath());
}

// Counts entries since Start, not since this call: after 3 logged requests, waiting for 2 more
// takes a count of 5.
bool ServeProcess::WaitForRequests(int count, int timeoutMs) const
{
    return WaitForLines(requestLogPath(), count, timeoutMs);
}

bool ServeProcess::WaitForReports(int count, int timeoutMs) const
{
    return WaitForLines(reportLogPath(), count, timeoutMs);
}
