// NginxProcess — the shipped nginx download servers for tests.
#include "support/nginx_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <pwd.h>
#include <unistd.h>

namespace {

// A port that is free on 127.0.0.1 now and on ::1 too (nginx binds both). Another process may
// take it before nginx does; Start() then retries with a new one.
int FreePort()
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        QTcpServer v4;
        if (!v4.listen(QHostAddress::LocalHost, 0))
            continue;
        QTcpServer v6;
        if (v6.listen(QHostAddress::LocalHostIPv6, v4.serverPort()))
            return v4.serverPort();
    }
    return 0;
}

bool Accepts(int port)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, quint16(port));
    return s.waitForConnected(200);
}

bool WriteFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

}  // namespace

NginxProcess::~NginxProcess()
{
    Stop();
}

QString NginxProcess::Binary()
{
    QString path = QStandardPaths::findExecutable("nginx");
    if (path.isEmpty())
        path = QStandardPaths::findExecutable("nginx", {"/usr/sbin", "/usr/local/sbin"});
    return path;
}

QString NginxProcess::prefix() const
{
    return dir_ ? dir_->path() : QString();
}

QString NginxProcess::domain() const
{
    return config_.samePort ? QStringLiteral("%1:%2").arg(config_.domainHost).arg(httpsPort_)
                            : config_.domainHost;
}

bool NginxProcess::Start(const Config& config)
{
    Stop();
    config_ = config;
    error_.clear();
    if (Binary().isEmpty()) {
        error_ = "nginx is not installed";
        return false;
    }
    if (!MakeTestCertificates(config.domainHost, &certs_, &error_))
        return false;
    dir_ = std::make_unique<QTemporaryDir>();
    if (!dir_->isValid()) {
        error_ = "no temporary folder";
        return false;
    }
    const QString p = dir_->path();
    for (const char* sub : {"logs", "tmp"})
        QDir(p).mkpath(sub);

    const bool fixed = !config.samePort && config.httpPort > 0 && config.httpsPort > 0;
    for (int attempt = 0; attempt < (fixed ? 1 : 5); ++attempt) {
        if (config.samePort) {
            httpsPort_ = httpPort_ = FreePort();
        } else {
            httpPort_ = config.httpPort > 0 ? config.httpPort : FreePort();
            httpsPort_ = config.httpsPort > 0 ? config.httpsPort : FreePort();
        }
        if (httpPort_ == 0 || httpsPort_ == 0 || (!config.samePort && httpPort_ == httpsPort_)) {
            error_ = "no free loopback port";
            continue;
        }
        if (Launch())
            return true;
    }
    return false;
}

bool NginxProcess::Launch()
{
    const QString p = dir_->path();
    QString tokensFile = QStringLiteral(LUMBO_SOURCE_DIR "/deploy/nginx/lumbo-tokens.conf");
    if (!config_.tokens.isEmpty()) {
        tokensFile = p + "/tokens.conf";
        if (!WriteFile(tokensFile, config_.tokens.toUtf8())) {
            error_ = "cannot write " + tokensFile;
            return false;
        }
    }
    QStringList args{"--media", config_.media, "--domain", config_.domainHost,
                     "--socket", p + "/media.sock", "--cert", certs_.certFile,
                     "--key", certs_.keyFile, "--tokens", tokensFile,
                     "--access-log", p + "/logs/access.log"};
    for (const char* address : {"127.0.0.1", "[::1]"}) {
        if (!config_.samePort && !config_.httpsOnly)
            args << "--http" << QStringLiteral("%1:%2").arg(QLatin1String(address)).arg(httpPort_);
        args << "--https" << QStringLiteral("%1:%2").arg(QLatin1String(address)).arg(httpsPort_);
    }
    QProcess render;
    render.start(QStringLiteral(LUMBO_SOURCE_DIR "/deploy/nginx/render.sh"), args);
    if (!render.waitForFinished(30000) || render.exitCode() != 0) {
        error_ = "render.sh failed: " + QString::fromLocal8Bit(render.readAllStandardError());
        return false;
    }
    if (!WriteFile(p + "/site.conf", render.readAllStandardOutput())) {
        error_ = "cannot write the site file";
        return false;
    }
    // Workers run as the test's own user so they can read its private temporary folders.
    const passwd* pw = getpwuid(geteuid());
    QString main = QStringLiteral(
        "daemon off;\n"
        "worker_processes 1;\n"
        "pid %1/nginx.pid;\n"
        "error_log %1/logs/error.log info;\n"
        "events { worker_connections 256; }\n"
        "http {\n"
        "  client_body_temp_path %1/tmp/body; proxy_temp_path %1/tmp/proxy;\n"
        "  fastcgi_temp_path %1/tmp/fastcgi; uwsgi_temp_path %1/tmp/uwsgi;\n"
        "  scgi_temp_path %1/tmp/scgi;\n"
        "  access_log off;\n"
        "  %2\n"
        "  include %1/site.conf;\n"
        "}\n").arg(p, config_.httpExtra);
    if (pw && geteuid() == 0)
        main.prepend(QStringLiteral("user %1;\n").arg(QString::fromLocal8Bit(pw->pw_name)));
    if (!WriteFile(p + "/nginx.conf", main.toUtf8())) {
        error_ = "cannot write nginx.conf";
        return false;
    }

    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->start(Binary(), {"-p", p, "-e", p + "/logs/error.log", "-c", p + "/nginx.conf"});
    if (!process_->waitForStarted(10000)) {
        error_ = "nginx did not start: " + process_->errorString();
        process_.reset();
        return false;
    }
    QDeadlineTimer deadline(20000);
    while (!(Accepts(httpsPort_) && (config_.httpsOnly || Accepts(httpPort_)))) {
        if (process_->state() == QProcess::NotRunning || deadline.hasExpired()) {
            error_ = "nginx did not come up: " + QString::fromLocal8Bit(process_->readAll());
            Stop();
            return false;
        }
        process_->waitForFinished(50);
    }
    return true;
}

void NginxProcess::Stop()
{
    if (!process_)
        return;
    if (process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(10000)) {
            process_->kill();
            process_->waitForFinished(5000);
        }
    }
    process_.reset();
}

bool NginxProcess::Restart()
{
    Stop();
    return Launch();
}

QList<NginxProcess::Entry> NginxProcess::Log() const
{
    QList<Entry> out;
    if (!dir_)
        return out;
    QFile f(dir_->path() + "/logs/access.log");
    if (!f.open(QIODevice::ReadOnly))
        return out;
    // $remote_addr [$time_local] $scheme "$request_method $host$uri" $status $bytes $time
    static const QRegularExpression line(
        R"re(^\S+ \[[^\]]*\] (\w+) "(\S+) ([^/"]*)(/[^?" ]*)\??([^" ]*)" (\d+) (\d+))re");
    static const QRegularExpression host(R"(^dl(\d+)\.)");
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QRegularExpressionMatch m = line.match(QString::fromUtf8(raw));
        if (!m.hasMatch())
            continue;
        Entry e;
        e.scheme = m.captured(1);
        e.method = m.captured(2);
        const QRegularExpressionMatch h = host.match(m.captured(3));
        e.n = h.hasMatch() ? h.captured(1).toInt() : -1;
        e.path = m.captured(4);
        e.query = m.captured(5);
        e.status = m.captured(6).toInt();
        e.sent = m.captured(7).toLongLong();
        out.append(e);
    }
    return out;
}

bool NginxProcess::WaitForLog(int count, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    while (Log().size() < count) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
    return true;
}
