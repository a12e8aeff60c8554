// ServeProcess — runs `lumbo-course serve` (LUMBO_COURSE_TOOL) on a free port for a test, with
// its own temporary folder for the request and report logs, plus the test certificate
// authority that lets the player's TLS requests reach it.
//
// Typical use (any test that needs the download or application server):
//
//   ServeProcess serve;
//   ServeProcess::Config config;
//   config.media = mediaRoot;                       // <root>/<lid hex>/<cid hex>/<file>.vexa
//   config.faults = R"([{"host": 2, "status": 302}])";
//   ASSERT_TRUE(serve.Start(config)) << serve.error();
//   QString domain = serve.domain();                // "lumbo.localhost:<port>"
//   ... requests to http(s)://dlN.<domain>/... or https://app.<domain>/... ...
//   ASSERT_TRUE(serve.WaitForRequests(3, 5000));
//   QList<QJsonObject> log = serve.Requests();      // one object per answered request
//
// Host names: every "*.localhost" name resolves to loopback (libnss-myhostname); the server
// listens on ::1 and 127.0.0.1, so Qt's IPv6-first connection works. The server speaks plain HTTP and TLS
// on the same port. For TLS, call TrustTestCa() once before the process's first HTTPS request.
//
// Request log objects: scheme ("http"/"https"), host (Host header), n (N of "dlN.", -1 for the
// application server), method, path, query, bytes (download offset), status, sent (body bytes
// written), fault ("status", "drop", "extra", "cap", "throttle", "chunked", "stall") when one
// applied.
// Report objects (one per POST body, duplicates included): size, hex (the whole body), kind,
// version, and per kind: 50 lid, exam; 110 uid, lid, cid, id, intervals [[from, to]...];
// 111 uid, lid, cid, id, correct, answers [[question hex, option]...]; trailing (bytes left
// over that fit no field).
//
// Threads: use from the test's thread. Stop() (or the destructor) sends SIGTERM and waits.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

struct TestCertificates {
    QString caFile;    // PEM of the test certificate authority
    QString certFile;  // server certificate: dl0..dl19, app, www, vendor of the domain host,
                       // localhost, 127.0.0.1 and ::1 in subjectAltName
    QString keyFile;   // its private key (PEM, unencrypted)
};

// Makes the test CA and server certificate with the openssl command line, once per domain
// host, cached under LUMBO_BINARY_DIR/test-certs/<domain host>. domainHost is without a port
// ("lumbo.localhost"). Returns false with *error when openssl fails.
bool MakeTestCertificates(const QString& domainHost, TestCertificates* out, QString* error);

// Adds the CA to Qt's default TLS configuration of this process. Call on the test's thread
// before the first HTTPS request (a manager that already failed keeps failing).
void TrustTestCa(const QString& caFile);

// Writes bytes to <root>/<lid hex>/<cid hex>/<name>.vexa, creating folders. Returns the path.
QString PlaceMediaFile(const QString& root, const QByteArray& lid, const QByteArray& cid,
                       const QString& name, const QByteArray& bytes);

// n pseudo-random bytes, the same for the same seed.
QByteArray TestBytes(int n, quint32 seed = 1);

class ServeProcess {
public:
    struct Config {
        QString media;               // media root ("" : none)
        QString token;               // required token ("" : any)
        QString img;                 // picture folder
        QString minLatest = "30-33"; // update check body
        QString xWait = "0";         // x-wait header text
        bool noXWait = false;        // leave x-wait out
        QString faults;              // JSON array of fault rules (see tools/serve_faults.h)
        bool tls = true;             // load the test certificate (TLS on the same port)
        QString domainHost = "lumbo.localhost";
        QString listen;              // numeric address; "" : the loopback addresses
    };

    ServeProcess() = default;
    ~ServeProcess();

    // Starts the server and waits (up to 20 s) for its port. False with error() on failure.
    bool Start(const Config& config);
    void Stop();

    int port() const { return port_; }
    // "<domain host>:<port>", the download domain and the application host's suffix.
    QString domain() const;
    const TestCertificates& certificates() const { return certs_; }
    QString error() const { return error_; }
    QString requestLogPath() const;
    QString reportLogPath() const;

    QList<QJsonObject> Requests() const;
    QList<QJsonObject> Reports() const;
    // Waits until the request log holds at least count entries (false after timeoutMs).
    bool WaitForRequests(int count, int timeoutMs) const;
    bool WaitForReports(int count, int timeoutMs) const;

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<QProcess> process_;
    TestCertificates certs_;
    Config config_;
    int port_ = 0;
    QString error_;
};

#include <ostream>

// Readable QString values in GoogleTest failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
