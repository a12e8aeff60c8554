// Streaming download throughput: the Downloader fetching a file from an unthrottled
// `lumbo-course serve` on loopback, against curl fetching the same bytes from the same server in
// the same run. Prints the ratio of their throughputs at the end (goal: at least 0.8).
#include "media/downloader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <memory>

namespace {

// The hex forms of these ids make up both the folder under the media directory and the path in the
// URL, so the served file and the requests have to be built from the same constants.
const QByteArray kLid = QByteArray::fromHex("00112233445566778899aabb");
const QByteArray kCid = QByteArray::fromHex("aabbccddeeff001122334455");
const QString kName = QStringLiteral("0102030405060708090a0b0c");
// This is 67,108,864 bytes, or 64 MiB; Compare repeats the figure as 64.0, so the two must change
// together.
constexpr qint64 kSize = 64 * 1048576;

// Owns the media directory, the server process and the downloader that all rounds share. The
// destructor body runs before the members are destroyed, so the server is stopped before its
// directory is removed.
struct Setup {
    QTemporaryDir dir;
    QProcess serve;
    int port = 0;
    std::unique_ptr<Downloader> downloader;

    bool Start()
    {
        const QString folder = dir.filePath(QString::fromLatin1(kLid.toHex()) + '/' +
                                            QString::fromLatin1(kCid.toHex()));
        QDir().mkpath(folder);
        QFile f(folder + '/' + kName + ".vexa");
        if (!f.open(QIODevice::WriteOnly))
            return false;
        // Left uninitialized because the generator overwrites it all: 262,144 words of 4 bytes per
        // block, 64 blocks in all. The fixed seed gives the same file on every run.
        QByteArray block(1048576, Qt::Uninitialized);
        QRandomGenerator gen(5);
        for (qint64 done = 0; done < kSize; done += block.size()) {
            gen.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
            f.write(block);
        }
        f.close();
        // Port 0 lets the system pick a free port, which is then read from the server's first
        // output line.
        serve.start(QStringLiteral(LUMBO_COURSE_TOOL),
                    {"serve", "--port", "0", "--media", dir.path()});
        if (!serve.waitForStarted(10000))
            return false;
        QByteArray out;
        // Output may arrive in pieces, so it is gathered until a newline; 10 seconds without any
        // ends the wait, and the prefix check then decides.
        while (!out.contains('\n') && serve.waitForReadyRead(10000))
            out += serve.readAllStandardOutput();
        if (!out.startsWith("listening on "))
            return false;
        // The prefix is 13 characters long: "listening on 4242" with its newline at index 17
        // yields 4 characters, "4242". Text that is no number becomes 0 and fails the final check.
        port = out.mid(13, out.indexOf('\n') - 13).toInt();
        downloader = std::make_unique<Downloader>();
        return port > 0;
    }
    ~Setup()
    {
        // The downloader goes first, while the server it talks to is still running.
        downloader.reset();
        if (serve.state() != QProcess::NotRunning) {
            ::kill(pid_t(serve.processId()), SIGINT);
            serve.waitForFinished(10000);
        }
    }
    QString Domain() const { return QStringLiteral("lumbo.localhost:%1").arg(port); }
    QString Url() const
    {
        return QStringLiteral("http://dl0.%1/%2/tok/%3/%4.vexa?bytes=0&r=0&f=3&v=33")
            .arg(Domain(), QString::fromLatin1(kLid.toHex()), QString::fromLatin1(kCid.toHex()),
                 kName);
    }
};

Setup* gSetup = nullptr;

// One whole-file download with the Downloader; returns false on a failed download.
bool DownloadOnce()
{
    const QString path = gSetup->dir.filePath("local.vexa");
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return false;
    // The downloader is kept between rounds, while the file is local to this call, so WaitIdle has
    // to come before the return.
    Downloader& d = *gSetup->downloader;
    d.SetBase(Downloader::MakeBase(kLid, "tok", kCid, gSetup->Domain()));
    d.Prepare(&file, kName, kSize, 1);
    d.WaitIdle();
    return d.error() == 0 && d.stored() == kSize;
}

bool CurlOnce()
{
    // With -f, curl exits with an error on an HTTP failure instead of saving the error page.
    // Starting the process is part of curl's measured time.
    const QString path = gSetup->dir.filePath("curl.vexa");
    return QProcess::execute("curl", {"-s", "-f", "-o", path, gSetup->Url()}) == 0 &&
           QFile(path).size() == kSize;
}

void BM_Downloader(benchmark::State& state)
{
    for (auto _ : state)
        if (!DownloadOnce())
            state.SkipWithError("download failed");
    state.SetBytesProcessed(state.iterations() * kSize);
}
// Real time is used because the transfer is largely waited for, and CPU time of this thread would
// not reflect it.
BENCHMARK(BM_Downloader)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_Curl(benchmark::State& state)
{
    for (auto _ : state)
        if (!CurlOnce())
            state.SkipWithError("curl failed");
    state.SetBytesProcessed(state.iterations() * kSize);
}
BENCHMARK(BM_Curl)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Interleaved rounds so both sides see the same machine load; the best round of each counts.
void Compare(int rounds)
{
    qint64 bestOurs = -1, bestCurl = -1;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        if (!DownloadOnce())
            return;
        const qint64 ours = t.nsecsElapsed();
        t.restart();
        if (!CurlOnce())
            return;
        const qint64 curl = t.nsecsElapsed();
        // Times are kept, so the best round is the smallest; -1 marks that none has finished yet.
        bestOurs = bestOurs < 0 ? ours : std::min(bestOurs, ours);
        bestCurl = bestCurl < 0 ? curl : std::min(bestCurl, curl);
    }
    const double mibs = 64.0;
    // Throughput is the inverse of time, so curl's time is on top: 80 ms here against 64 ms for
    // curl is 800 and 1000 MiB/s, a ratio of 0.80.
    std::printf("downloader %.1f MiB/s, curl %.1f MiB/s, ratio %.2f (goal >= 0.80)\n",
                mibs / (bestOurs / 1e9), mibs / (bestCurl / 1e9), double(bestCurl) / bestOurs);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Setup setup;
    if (!setup.Start()) {
        std::fprintf(stderr, "cannot start lumbo-course serve\n");
        return 1;
    }
    // The benchmark functions take no argument of their own for this, so the pointer must be set
    // before they run.
    gSetup = &setup;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    Compare(5);
    benchmark::Shutdown();
    return 0;
}
