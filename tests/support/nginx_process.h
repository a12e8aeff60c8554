// NginxProcess — the shipped download-server configuration (deploy/nginx) running in a real
// nginx on loopback, for tests: a private prefix in a temporary folder, the site file rendered
// by deploy/nginx/render.sh with this run's media root, ports, certificate and logs, and the
// test certificate authority of support/serve_process.h.
//
//   NginxProcess nginx;
//   NginxProcess::Config config;
//   config.media = mediaRoot;                 // <root>/<lid hex>/<cid hex>/<file>.vexa
//   if (NginxProcess::Binary().isEmpty()) GTEST_SKIP() << "nginx is not installed";
//   ASSERT_TRUE(nginx.Start(config)) << nginx.error().toStdString();
//   TrustTestCa(nginx.certificates().caFile);
//   ... http(s)://dlN.<nginx.domain()>/... ...
//
// Ports: with samePort (the default) one free loopback port carries TLS and plain HTTP alike
// and domain() is "<host>:<port>". Otherwise plain HTTP and TLS get their own ports (fixed
// httpPort/httpsPort, or free ones when 0) and domain() is the bare host; use 80/443 to serve
// a domain without a port. Listeners are on 127.0.0.1 and ::1 only.
//
// Threads: use from the test's thread. Stop() (or the destructor) ends nginx (SIGTERM: open
// transfers are cut) and waits for it. Failure: Start() returns false with error() set (nginx
// refused the configuration or a port, or did not come up within 20 s).
#pragma once

#include "support/serve_process.h"

#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class NginxProcess {
public:
    struct Config {
        QString media;                              // media root
        QString domainHost = "nginx.localhost";     // download domain without port
        bool samePort = true;
        int httpPort = 0, httpsPort = 0;            // only without samePort; 0: a free port
        bool httpsOnly = false;  // only without samePort: no plain-HTTP listener (refused)
        QString tokens;      // contents of the token list; empty: the shipped one (all allowed)
        QString httpExtra;   // directives added to the http{} block (e.g. a rate limit)
    };

    // One access-log line.
    struct Entry {
        QString scheme;   // "http" / "https"
        QString method;
        int n = -1;       // N of "dlN." in the host, -1 when absent
        QString path;     // with the token replaced by "-", as logged
        QString query;
        int status = 0;
        qint64 sent = 0;  // body bytes sent
    };

    NginxProcess() = default;
    ~NginxProcess();

    // The nginx program, or empty when it is not installed.
    static QString Binary();

    bool Start(const Config& config);
    void Stop();
    // Stops nginx (cutting open transfers) and starts it again on the same ports.
    bool Restart();

    QString domain() const;
    int httpPort() const { return httpPort_; }
    int httpsPort() const { return httpsPort_; }
    const TestCertificates& certificates() const { return certs_; }
    QString error() const { return error_; }
    QString prefix() const;

    QList<Entry> Log() const;
    // Waits until the access log holds at least count lines (false after timeoutMs).
    bool WaitForLog(int count, int timeoutMs) const;

private:
    bool Launch();

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<QProcess> process_;
    TestCertificates certs_;
    Config config_;
    int httpPort_ = 0, httpsPort_ = 0;
    QString error_;
};
