// lumbo-course as a command-line program: help and version for every command, usage errors
// with exit status 2, `serve` listening on loopback unless told otherwise, and `serve` started
// in the background of a non-interactive script (SIGINT ignored there) stopping on SIGINT and
// SIGTERM, also while it is still starting, and `serve` answering downloads while many slow
// clients hold connections.
#include "support/serve_process.h"
#include "support/test_files.h"
#include "support/view_helpers.h"
#include "support/wait.h"

#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct ToolRun {
    int code = -1;
    QString out, err;
};

ToolRun Tool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(LUMBO_COURSE_TOOL), args);
    ToolRun r;
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "lumbo-course " << qPrintable(args.join(' ')) << " did not end";
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

TEST(CourseTool, EveryCommandAnswersHelpAndVersion)
{
    const ToolRun overview = Tool({"--help"});
    ASSERT_EQ(overview.code, 0) << qPrintable(overview.err);
    EXPECT_TRUE(overview.out.startsWith("Usage: lumbo-course COMMAND")) << qPrintable(overview.out);
    for (const char* command : {"pack", "info", "import", "serve"}) {
        EXPECT_TRUE(overview.out.contains(QStringLiteral("\n  %1 ").arg(command))) << command;
        const ToolRun help = Tool({command, "--help"});
        EXPECT_EQ(help.code, 0) << command << qPrintable(help.err);
        EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: lumbo-course %1 [options]").arg(command)))
            << qPrintable(help.out);
        EXPECT_TRUE(help.err.isEmpty()) << qPrintable(help.err);
    }
    EXPECT_TRUE(Tool({"serve", "--help"}).out.contains("--listen <ADDR>"));
    const ToolRun version = Tool({"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_TRUE(version.out.contains(QRegularExpression("^lumbo-course [0-9]+(\\.[0-9]+)+\\n$")))
        << qPrintable(version.out);
}

TEST(CourseTool, UsageErrorsExitWithTwoAndSayWhy)
{
    const struct {
        QStringList args;
        const char* said;
    } cases[] = {
        {{}, "Usage: lumbo-course COMMAND"},
        {{"frob"}, "unknown command 'frob'"},
        {{"serve", "--port", "abc"}, "--port needs a port number"},
        {{"serve", "--port", "65536"}, "--port needs a port number"},
        {{"serve", "--port", "-1"}, "--port needs a port number"},
        {{"serve", "--uid-len", "x"}, "--uid-len"},
        {{"serve", "--port"}, "Missing value after '--port'"},
        {{"serve", "--bogus"}, "Unknown option 'bogus'"},
        {{"serve", "--cert", "a.pem"}, "--cert and --key go together"},
        {{"serve", "--x-wait", "5", "--no-x-wait"}, "exclude each other"},
        {{"serve", "extra"}, "unexpected argument 'extra'"},
        {{"pack", "only-one.mp4"}, "expects IN and OUT.vexa"},
        {{"info"}, "expects one FILE.vexa"},
        {{"import", "--path"}, "Missing value after '--path'"},
    };
    for (const auto& c : cases) {
        const ToolRun r = Tool(c.args);
        const std::string args = c.args.join(' ').toStdString();
        EXPECT_EQ(r.code, 2) << args;
        EXPECT_TRUE(r.err.contains(QLatin1String(c.said))) << args << ": " << qPrintable(r.err);
        EXPECT_FALSE(r.out.contains("listening on")) << args;
    }
}

// The addresses of the listening TCP sockets on `port`, from the kernel's socket tables.
QSet<QString> ListeningAddresses(int port)
{
    QSet<QString> found;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile f{QString::fromLatin1(table)};
        if (!f.open(QIODevice::ReadOnly))
            continue;
        f.readLine();  // column names
        while (!f.atEnd()) {
            const QList<QByteArray> fields = f.readLine().simplified().split(' ');
            if (fields.size() < 4 || fields[3] != "0A")  // LISTEN
                continue;
            const QList<QByteArray> local = fields[1].split(':');
            if (local.size() != 2 || local[1].toInt(nullptr, 16) != port)
                continue;
            // Each 32-bit word of the address is printed in the machine's (little-endian) order.
            QByteArray raw = QByteArray::fromHex(local[0]);
            for (int i = 0; i + 4 <= raw.size(); i += 4)
                std::reverse(raw.begin() + i, raw.begin() + i + 4);
            QHostAddress address;
            if (raw.size() == 4)
                address.setAddress(qFromBigEndian<quint32>(raw.constData()));
            else if (raw.size() == 16)
                address.setAddress(reinterpret_cast<const quint8*>(raw.constData()));
            found.insert(address.toString());
        }
    }
    return found;
}

TEST(CourseToolServe, ListensOnLoopbackUnlessTold)
{
    const struct {
        QString listen;
        QSet<QString> expected;
    } cases[] = {
        {"", {"127.0.0.1", "::1"}},
        {"127.0.0.1", {"127.0.0.1"}},
        {"::", {"::"}},
    };
    for (const auto& c : cases) {
        ServeProcess serve;
        ServeProcess::Config config;
        config.tls = false;
        config.listen = c.listen;
        ASSERT_TRUE(serve.Start(config)) << qPrintable(serve.error());
        EXPECT_EQ(ListeningAddresses(serve.port()), c.expected) << "--listen '" << qPrintable(c.listen) << "'";
    }
}

// `serve` as a script's background job: sh ignores SIGINT in its asynchronous commands. The
// script prints serve's process id, waits for it and prints its exit status.
class ServeInScript {
public:
    explicit ServeInScript(const QStringList& serveArgs)
    {
        script_.start(QStringLiteral("/bin/sh"),
                      QStringList{"-c",
                                  "tool=$1; out=$2; shift 2; \"$tool\" serve \"$@\" >\"$out\" 2>&1 & "
                                  "echo $!; wait $!; echo \"status $?\"",
                                  "sh", LUMBO_COURSE_TOOL, dir_.filePath("serve.out")} +
                          serveArgs);
        EXPECT_TRUE(WaitFor([this] { return Output().contains('\n'); }, 10000));
        pid_ = Output().section('\n', 0, 0).toInt();
    }
    ~ServeInScript()
    {
        if (script_.state() != QProcess::NotRunning) {
            ::kill(pid_, SIGKILL);
            script_.waitForFinished(10000);
        }
    }
    pid_t pid() const { return pid_; }
    bool Listening() const
    {
        QFile f(dir_.filePath("serve.out"));
        return f.open(QIODevice::ReadOnly) && f.readAll().startsWith("listening on ");
    }
    // The exit status the script saw; -1 when serve is still running after timeoutMs.
    int Status(int timeoutMs)
    {
        if (!WaitFor([this] { return Output().contains("status "); }, timeoutMs))
            return -1;
        return Output().section("status ", 1).trimmed().toInt();
    }

private:
    QString Output()
    {
        text_ += QString::fromUtf8(script_.readAllStandardOutput());
        return text_;
    }
    QTemporaryDir dir_;
    QProcess script_;
    QString text_;
    pid_t pid_ = 0;
};

TEST(CourseToolServe, BackgroundJobOfAScriptStopsOnSigintAndSigterm)
{
    for (const int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig == SIGINT ? "SIGINT" : "SIGTERM");
        {
            // Serving: the signal ends the wait and serve exits normally.
            ServeInScript run({"--port", "0"});
            ASSERT_TRUE(WaitFor([&] { return run.Listening(); }, 20000));
            ::kill(run.pid(), sig);
            EXPECT_EQ(run.Status(10000), 0);
        }
        {
            // Still starting: a FIFO as the fault file holds serve in its start-up, before its
            // stop signals are blocked, for as long as the test keeps the writing end open. A
            // signal arriving then must end it too (its default action), not vanish.
            QTemporaryDir dir;
            const QByteArray fifo = dir.filePath("faults.json").toLocal8Bit();
            ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
            ServeInScript run({"--port", "0", "--faults", QString::fromLocal8Bit(fifo)});
            // A non-blocking open for writing succeeds once serve is opening it for reading.
            int writer = -1;
            ASSERT_TRUE(WaitFor([&] {
                writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                return writer >= 0;
            }, 20000));
            ::kill(run.pid(), sig);
            const int status = run.Status(3000);
            if (status == -1) {
                // Let a serve that lost the signal go on, to show what it does next.
                EXPECT_EQ(::write(writer, "[]", 2), 2);
                ::close(writer);
                EXPECT_FALSE(WaitFor([&] { return run.Listening(); }, 10000))
                    << "serve lost the signal and went on serving";
            } else {
                ::close(writer);
            }
            EXPECT_EQ(status, 128 + sig);
        }
    }
}

}  // namespace

namespace {

using SteadyClock = std::chrono::steady_clock;

int ConnectLoopback(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool SendAll(int fd, const QByteArray& bytes)
{
    return ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
}

// Everything the server sends on fd until it closes the connection or deadline passes.
QByteArray ReadUntilClosed(int fd, SteadyClock::time_point deadline, bool* closed)
{
    QByteArray got;
    *closed = false;
    char buffer[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, int(std::max<long long>(left, 0))) != 1)
            return got;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            *closed = true;
            return got;
        }
        got.append(buffer, int(n));
    }
}

}  // namespace

// More clients than serve answers at once each send a request slowly: a byte a second, or
// header lines without end. A download asked for after them is answered whole within a few
// seconds, and every slow connection is closed by the server.
TEST(CourseToolServe, SlowClientsDoNotStarveDownloads)
{
    QTemporaryDir media;
    const QByteArray lid = QByteArray::fromHex("111111111111111111111111");
    const QByteArray cid = QByteArray::fromHex("222222222222222222222222");
    const QString id = QStringLiteral("333333333333333333333333");
    const QByteArray file = TestBytes(300000);
    PlaceMediaFile(media.path(), lid, cid, id, file);
    ServeProcess serve;
    ServeProcess::Config config;
    config.tls = false;
    config.media = media.path();
    ASSERT_TRUE(serve.Start(config)) << qPrintable(serve.error());

    constexpr int kSlow = 80;  // serve answers 64 connections at once
    std::vector<int> slow;
    for (int i = 0; i < kSlow; ++i) {
        const int fd = ConnectLoopback(serve.port());
        ASSERT_GE(fd, 0);
        slow.push_back(fd);
        ASSERT_TRUE(SendAll(fd, "GET /player/ HTTP/1.1\r\nHost: app.lumbo.localhost\r\n"));
    }
    // The slow clients keep going until the end of the test: half a byte of one endless
    // header line at a time, half a whole header line at a time.
    std::atomic<bool> done{false};
    std::thread feeder([&] {
        while (!done) {
            for (int i = 0; i < kSlow; ++i)
                SendAll(slow[size_t(i)], i % 2 ? QByteArray("x") : QByteArray("X-Line: more\r\n"));
            pollfd none{-1, 0, 0};
            ::poll(&none, 0, 1000);  // the clients' pace, not a wait for the server
        }
    });

    const auto start = SteadyClock::now();
    const int fd = ConnectLoopback(serve.port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(SendAll(fd, QStringLiteral("GET /%1/token/%2/%3.vexa?bytes=0 HTTP/1.1\r\nHost: dl1.lumbo.localhost\r\n"
                                           "Connection: close\r\n\r\n")
                                .arg(QString::fromLatin1(lid.toHex()), QString::fromLatin1(cid.toHex()), id)
                                .toLatin1()));
    bool closed = false;
    const QByteArray answer = ReadUntilClosed(fd, start + std::chrono::seconds(20), &closed);
    ::close(fd);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start).count();
    EXPECT_TRUE(closed) << "the download was not answered within 20 s";
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.left(200).toStdString();
    EXPECT_TRUE(answer.endsWith(file)) << "answer of " << answer.size() << " bytes";
    EXPECT_LT(took, 15000);

    // Each slow connection is closed within a few seconds of being taken up.
    int open = 0;
    const auto deadline = SteadyClock::now() + std::chrono::seconds(12);
    for (int s : slow) {
        bool ended = false;
        ReadUntilClosed(s, deadline, &ended);
        open += ended ? 0 : 1;
    }
    done = true;
    feeder.join();
    for (int s : slow)
        ::close(s);
    EXPECT_EQ(open, 0) << "slow connections the server kept open";
}

TEST(CourseToolCaptions, CheckAndInfoJudgeCaptionFiles)
{
    QTemporaryDir dir;
    const QString good = dir.filePath("aaaaaaaaaaaaaaaaaaaaaaaa.fa.vtt");
    WriteTestFile(good, "WEBVTT\n\n00:01.000 --> 00:02.000\n\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85 Qt!\n\n"
                        "00:03.000 --> 01:00:04.500\n<b>Hello</b>\n");
    for (const char* command : {"captions", "info"}) {
        const ToolRun r = Tool({command, good});
        EXPECT_EQ(r.code, 0) << command << qPrintable(r.err);
        EXPECT_TRUE(r.out.contains("lesson: aaaaaaaaaaaaaaaaaaaaaaaa, language: fa")) << qPrintable(r.out);
        EXPECT_TRUE(r.out.contains("cues: 2, from 0:00:01.000 to 1:00:04.500, 1 right to left")) << qPrintable(r.out);
    }
    const struct {
        const char* name;
        QByteArray bytes;
        const char* says;
    } bad[] = {
        {"a.vtt", "WEBVTT\n\n00:01.000 --> 00:00.500\nx\n\n00:02.000 --> 00:03.000\n<img src=x onerror=y>\n",
         "a.vtt: line 3: the cue ends before it starts"},
        {"b.vtt", "WEBVTT\n\n00:01.000 --> 00:02.000\n\xc3\x28\n", "b.vtt: not valid UTF-8 (byte 32)"},
        {"c.vtt", "1\n00:00:01,000 --> 00:00:02,000\nx\n", "c.vtt: does not start with the WEBVTT signature"},
    };
    QStringList all;
    for (const auto& c : bad) {
        WriteTestFile(dir.filePath(c.name), c.bytes);
        all << dir.filePath(c.name);
        const ToolRun r = Tool({"captions", dir.filePath(c.name)});
        EXPECT_EQ(r.code, 1) << c.name;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << qPrintable(r.err);
    }
    const ToolRun markup = Tool({"captions", all[0]});
    EXPECT_TRUE(markup.err.contains("line 7: markup that is not WebVTT's own is shown as text: <img src=x onerror=y>"))
        << qPrintable(markup.err);
    EXPECT_TRUE(markup.out.contains("cues: 1,")) << qPrintable(markup.out);
    // Several files: one bad one fails the run, every file is still reported.
    const ToolRun several = Tool({"captions", good, all[1]});
    EXPECT_EQ(several.code, 1);
    EXPECT_TRUE(several.out.contains("language: fa"));
    EXPECT_EQ(Tool({"captions"}).code, 2);
}

TEST(CourseToolCaptions, ServeGivesCaptionsBesideTheMediaFileWithTheSameToken)
{
    QTemporaryDir media;
    const QByteArray lid = QByteArray::fromHex("111111111111111111111111");
    const QByteArray cid = QByteArray::fromHex("222222222222222222222222");
    const QString id = QStringLiteral("333333333333333333333333");
    const QString folder = PlaceMediaFile(media.path(), lid, cid, id, TestBytes(1000)).section('/', 0, -2);
    const QByteArray vtt = "WEBVTT\n\n00:00.000 --> 00:01.000\nHello\n";
    WriteTestFile(folder + "/" + id + ".en.vtt", vtt);
    WriteTestFile(folder + "/" + id + ".e_n.vtt", vtt);
    WriteTestFile(folder + "/" + id + ".txt", vtt);
    ServeProcess serve;
    ServeProcess::Config config;
    config.tls = false;
    config.media = media.path();
    config.token = QStringLiteral("tok");
    ASSERT_TRUE(serve.Start(config)) << qPrintable(serve.error());
    const auto get = [&](const QString& token, const QString& file, const QString& query = "?bytes=0") {
        const int fd = ConnectLoopback(serve.port());
        EXPECT_GE(fd, 0);
        SendAll(fd, QStringLiteral("GET /%1/%2/%3/%4%5 HTTP/1.1\r\nHost: dl3.lumbo.localhost\r\nConnection: close\r\n\r\n")
                        .arg(QString::fromLatin1(lid.toHex()), token, QString::fromLatin1(cid.toHex()), file, query)
                        .toLatin1());
        bool closed = false;
        const QByteArray answer = ReadUntilClosed(fd, SteadyClock::now() + std::chrono::seconds(20), &closed);
        ::close(fd);
        return answer;
    };
    QByteArray answer = get("tok", id + ".en.vtt");
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.left(200).toStdString();
    EXPECT_TRUE(answer.endsWith(vtt));
    answer = get("tok", id + ".en.vtt", "?bytes=8");
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.left(200).toStdString();
    EXPECT_TRUE(answer.contains(QByteArray("Content-Length: ") + QByteArray::number(vtt.size() - 8) + "\r\n"));
    EXPECT_TRUE(answer.endsWith("\r\n\r\n" + vtt.mid(8)));
    for (const auto& refused : {std::make_pair(QString("other"), id + ".en.vtt"), std::make_pair(QString("tok"), id + ".e_n.vtt"),
                                std::make_pair(QString("tok"), id + ".txt"), std::make_pair(QString("tok"), id + ".en.vtt/..")}) {
        answer = get(refused.first, refused.second);
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 404")) << refused.second.toStdString() << answer.left(100).toStdString();
    }
}
