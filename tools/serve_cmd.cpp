// serve — runs the local publisher (download servers and application server) until SIGINT or
// SIGTERM. Prints "listening on PORT" on its own line once the port is bound, so a script or a
// test can start it with --port 0 and read the port back.
//
// Every port speaks plain HTTP and TLS (with --cert/--key) and answers both roles: requests for a
// "dlN." host are download requests, any other host is the application server. For the demo
// with the build's default hosts (downloads on :8480, application server on :8443), run one
// instance per port, e.g.
//   lumbo-course serve --port 8480 --media COURSES
//   lumbo-course serve --port 8443 --img PICTURES --cert server.pem --key server.key
// The player trusts the certificate only when its authority is installed on the system; the
// tests make their own (tests/support/serve_process.h).
#include "tools/command.h"
#include "tools/serve_server.h"

#include <QTextStream>

#include <csignal>
#include <pthread.h>

namespace {

int ServeUsage(QTextStream& err, const QString& problem)
{
    err << "serve: " << problem << "\n";
    return 2;
}

int RunServe(const QStringList& args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    serve::Options o;
    QString faults;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        auto value = [&](std::string* into) {
            if (i + 1 >= args.size())
                return false;
            *into = args[++i].toStdString();
            return true;
        };
        std::string v;
        bool ok = true;
        if (a == "--listen") ok = value(&o.listen);
        else if (a == "--port") { ok = value(&v); if (ok) o.port = std::atoi(v.c_str()); }
        else if (a == "--media") ok = value(&o.mediaRoot);
        else if (a == "--token") ok = value(&o.token);
        else if (a == "--img") ok = value(&o.imgDir);
        else if (a == "--cert") ok = value(&o.certFile);
        else if (a == "--key") ok = value(&o.keyFile);
        else if (a == "--log") ok = value(&o.requestLog);
        else if (a == "--reports") ok = value(&o.reportLog);
        else if (a == "--min-latest") ok = value(&o.minLatest);
        else if (a == "--x-wait") ok = value(&o.xWait);
        else if (a == "--no-x-wait") o.xWait.clear();
        else if (a == "--uid-len") { ok = value(&v); if (ok) o.uidLength = std::atoi(v.c_str()); }
        else if (a == "--faults") { ok = value(&v); faults = QString::fromStdString(v); }
        else return ServeUsage(err, QStringLiteral("unknown option %1").arg(a));
        if (!ok)
            return ServeUsage(err, QStringLiteral("%1 needs a value").arg(a));
    }
    if (o.certFile.empty() != o.keyFile.empty())
        return ServeUsage(err, QStringLiteral("--cert and --key go together"));
    if (!faults.isEmpty()) {
        QString problem;
        if (!serve::LoadFaults(faults, &o.faults, &problem)) {
            err << "serve: " << problem << "\n";
            return 1;
        }
    }

    // Block the stop signals before any thread starts, so only sigwait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    serve::Server server(o);
    QString problem;
    if (!server.Start(&problem)) {
        err << "serve: " << problem << "\n";
        return 1;
    }
    out << "listening on " << server.port() << "\n";
    out.flush();
    int received = 0;
    sigwait(&stopSignals, &received);
    server.Stop();
    return 0;
}

}  // namespace

LUMBO_COMMAND("serve",
              "[--listen ADDR] [--port N] [--media DIR] [--token T] [--img DIR] [--cert PEM "
              "--key PEM] [--log FILE] [--reports FILE] [--min-latest TEXT] [--x-wait TEXT | "
              "--no-x-wait] [--uid-len N] [--faults FILE.json]  local publisher for tests and "
              "demos",
              RunServe);
