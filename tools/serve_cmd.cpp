// serve — runs the local publisher (download servers and application server) until SIGINT or
// SIGTERM. Prints "listening on PORT" on its own line once the port is bound, so a script or a
// test can start it with --port 0 and read the port back.
//
// Every port speaks plain HTTP and TLS (with --cert/--key) and answers both roles: requests for a
// "dlN." host are download requests, any other host is the application server. It listens on
// the loopback addresses unless --listen names others. The player trusts the certificate only
// when its authority is installed on the system; the tests make their own
// (tests/support/serve_process.h).
#include "tools/command.h"
#include "tools/serve_server.h"

#include <QTextStream>

#include <climits>
#include <csignal>
#include <pthread.h>

namespace {

void Describe(QCommandLineParser& p)
{
    p.setApplicationDescription(QStringLiteral(
        "Run a local publisher for tests and demonstrations: the numbered download servers\n"
        "(any host dlN.<domain>) and the application server (any other host), plain HTTP\n"
        "and TLS on one port, until SIGINT or SIGTERM. Prints \"listening on PORT\" once\n"
        "the port is bound."));
    p.addOptions({
        {"listen", "Listen on the numeric address ADDR (repeat for several; \"::\" is every "
                   "address). Default: the loopback addresses ::1 and 127.0.0.1.", "ADDR"},
        {"port", "Listen on port N (default 0: a free port, printed on start).", "N", "0"},
        {"media", "Serve download requests from DIR/<lid hex>/<cid hex>/<file>.vexa (and <id>.<lang>.vtt captions).", "DIR"},
        {"token", "Answer download requests only with this path token (default: any).", "T"},
        {"img", "Serve /img/<name> from the picture folder DIR.", "DIR"},
        {"cert", "Speak TLS with this certificate chain (PEM); needs --key.", "PEM"},
        {"key", "The private key (PEM) of --cert.", "PEM"},
        {"log", "Append one JSON line per answered request to FILE.", "FILE"},
        {"reports", "Append one JSON line per report body received to FILE.", "FILE"},
        {"min-latest", "Body of the update check answer (default 30-33).", "TEXT", "30-33"},
        {"x-wait", "The x-wait header sent with exam wait answers (default 0).", "TEXT", "0"},
        {"no-x-wait", "Leave the x-wait header out."},
        {"uid-len", "Length in bytes of the installation identifier in report bodies (default "
                    "16), used to log their fields.", "N", "16"},
        {"faults", "Inject the faults described in FILE.json (a JSON array of rules; the format "
                   "is described in tools/serve_faults.h of the source).",
         "FILE.json"},
    });
}

int Run(const QCommandLineParser& p)
{
    // A background job of a non-interactive shell starts with SIGINT ignored, and an ignored
    // signal that arrives before the block below is lost: stop signals get their default
    // action until sigwait takes them over.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);

    QTextStream out(stdout);
    QTextStream err(stderr);
    if (!p.positionalArguments().isEmpty())
        return UsageError("serve", QStringLiteral("unexpected argument '%1'").arg(p.positionalArguments().first()));
    serve::Options o;
    long long number = 0;
    if (!ParseNumber(p.value("port"), 0, 65535, &number))
        return UsageError("serve", QStringLiteral("--port needs a port number from 0 to 65535, not '%1'").arg(p.value("port")));
    o.port = int(number);
    if (!ParseNumber(p.value("uid-len"), 0, 1024, &number))
        return UsageError("serve", QStringLiteral("--uid-len needs a length in bytes, not '%1'").arg(p.value("uid-len")));
    o.uidLength = int(number);
    for (const QString& address : p.values("listen"))
        o.listen.push_back(address.toStdString());
    o.mediaRoot = p.value("media").toStdString();
    o.token = p.value("token").toStdString();
    o.imgDir = p.value("img").toStdString();
    o.certFile = p.value("cert").toStdString();
    o.keyFile = p.value("key").toStdString();
    o.requestLog = p.value("log").toStdString();
    o.reportLog = p.value("reports").toStdString();
    o.minLatest = p.value("min-latest").toStdString();
    if (p.isSet("no-x-wait") && p.isSet("x-wait"))
        return UsageError("serve", QStringLiteral("--x-wait and --no-x-wait exclude each other"));
    o.xWait = p.isSet("no-x-wait") ? std::string() : p.value("x-wait").toStdString();
    if (o.certFile.empty() != o.keyFile.empty())
        return UsageError("serve", QStringLiteral("--cert and --key go together"));
    if (p.isSet("faults")) {
        QString problem;
        if (!serve::LoadFaults(p.value("faults"), &o.faults, &problem)) {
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

LUMBO_COMMAND("serve", "run a local publisher (download and application server) for tests and demos",
              Describe, Run)
