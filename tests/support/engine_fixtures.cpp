// Media fixtures and monitor recording for the engine's tests.
#include "engine_fixtures.h"


#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <csignal>

QString EngineFixtureDir()
{
    // The two literals are joined at compile time, so LUMBO_FIXTURE_DIR has to be defined as a
    // string literal.
    const QString dir = QStringLiteral(LUMBO_FIXTURE_DIR "/engine");
    QDir().mkpath(dir);
    return dir;
}

QString EngineCachedLesson(const QString& name, const QString& sourceName, const QStringList& ffmpegArgs,
                           const EnginePackFn& pack)
{
    const QString dir = EngineFixtureDir();
    const QString packed = dir + QLatin1Char('/') + name;
    // The file name is the whole cache key: after a change to ffmpegArgs or to the packing, the
    // old result is still returned until the file is deleted or the lesson gets another name. The
    // source below is cached by its name in the same way.
    if (QFileInfo::exists(packed))
        return packed;
    const QString source = dir + QLatin1Char('/') + sourceName;
    if (!QFileInfo::exists(source)) {
        // Unique temporary names: concurrent test processes race harmlessly, both rename into place.
        const QString tmp = source + QStringLiteral(".%1.tmp.").arg(QUuid::createUuid().toString(QUuid::Id128))
                            + QFileInfo(sourceName).suffix();
        QString error;
        // ffmpeg picks the container from the extension, so the temporary name ends in the suffix
        // of sourceName: tone.m4a is written as tone.m4a.<32 hex digits>.tmp.m4a.
        if (!EngineRunFfmpeg(ffmpegArgs + QStringList{tmp}, &error)) {
            std::fprintf(stderr, "ffmpeg failed for %s: %s\n", qPrintable(sourceName), qPrintable(error));
            return {};
        }
        // QFile::rename does not overwrite, so the target goes first. If another process puts its
        // own copy there in between, the rename fails and that copy is used.
        QFile::remove(source);
        QFile::rename(tmp, source);
    }
    const QString tmpPacked = packed + QStringLiteral(".%1.tmp").arg(QUuid::createUuid().toString(QUuid::Id128));
    QString error;
    // Packing goes to a temporary name because the exists() check at the top takes any file called
    // `packed` for a finished one.
    if (!pack(source, tmpPacked, &error)) {
        std::fprintf(stderr, "pack failed for %s: %s\n", qPrintable(name), qPrintable(error));
        QFile::remove(tmpPacked);
        return {};
    }
    QFile::remove(packed);
    QFile::rename(tmpPacked, packed);
    return packed;
}

QStringList EngineToneInput(int seconds)
{
    // The two expressions separated by "|" are the left and right channel. No output path is
    // included; EngineCachedLesson appends it as the last argument.
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("aevalsrc=0.5*sin(2*PI*1000*t)|0.5*sin(2*PI*1000*t):s=48000:d=%1").arg(seconds),
            QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("192k")};
}

QStringList EngineVideoInput(const QString& size, int rate, int seconds, int keyEvery, const QString& audioRate)
{
    // The same number as largest and smallest key frame distance, with scene cut detection off,
    // keeps the distance fixed: 60 frames at 30 fps puts key frames at 0, 2, 4 s and so on.
    const QString key = QString::number(keyEvery);
    return QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("testsrc2=size=%1:rate=%2:duration=%3").arg(size).arg(rate).arg(seconds),
                       QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("aevalsrc=0.5*sin(2*PI*1000*t)|0.5*sin(2*PI*1000*t):s=48000:d=%1").arg(seconds),
                       QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                       QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                       QStringLiteral("-bf"), QStringLiteral("0"), QStringLiteral("-g"), key,
                       QStringLiteral("-keyint_min"), key, QStringLiteral("-sc_threshold"),
                       QStringLiteral("0"), QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"),
                       audioRate, QStringLiteral("-shortest")};
}

bool EngineRunFfmpeg(const QStringList& args, QString* error)
{
    QProcess p;
    // ffmpeg reports on stderr; merging the channels lets the single readAll() below pick that up.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("ffmpeg"),
            QStringList{QStringLiteral("-y"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                        QStringLiteral("error")} + args);
    // waitForFinished is false after five minutes and also when ffmpeg could not be started; in
    // the second case there is no output and *error becomes empty.
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = QString::fromLocal8Bit(p.readAll());
        return false;
    }
    return true;
}

QByteArray EngineId(int n)
{
    // Only the low 16 bits of n are kept, high byte first: 258 ends in 01 02, and 65536 gives the
    // same id as 0.
    QByteArray id(12, '\0');
    id[0] = '\xab';
    id[10] = char((n >> 8) & 0xff);
    id[11] = char(n & 0xff);
    return id;
}

MediaItem EngineInstall(const QString& packed, const QString& folder, const QByteArray& id)
{
    MediaItem item;
    item.id = id;
    const QString target = QDir(folder).filePath(item.fileName(false));
    // QFile::copy fails when the target exists, so an earlier install of the same id has to go
    // first.
    QFile::remove(target);
    QFile::copy(packed, target);
    // Taken from the installed copy, so a failed copy shows up as size 0.
    item.normal.size = QFileInfo(target).size();
    item.normal.serverMask = 1;
    return item;
}

// ---- recording ----

namespace {

// Frame i starts at index i * channels. Both counts stay 0 until a "fmt " chunk has been read.
struct WavData {
    int channels = 0;
    int rate = 0;
    std::vector<int16_t> samples;  // interleaved
};

// Walks the RIFF chunks up to the first "data" chunk. "fmt " has to come before it, or the result
// is false. A header that is not fully written yet also gives false, which lets
// WaitForTrailingSilence poll a growing file. Samples are taken as 16 bits without looking at the
// format fields.
bool ReadWav(const QString& path, WavData* out)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray all = f.readAll();
    if (all.size() < 12 || !all.startsWith("RIFF") || all.mid(8, 4) != "WAVE")
        return false;
    // memcpy because a chunk can start at an offset not aligned for the type. The bytes are used
    // in host order, which matches WAV on little-endian machines.
    auto u32 = [&](int at) {
        uint32_t v;
        std::memcpy(&v, all.constData() + at, 4);
        return v;
    };
    auto u16 = [&](int at) {
        uint16_t v;
        std::memcpy(&v, all.constData() + at, 2);
        return v;
    };
    int at = 12;
    while (at + 8 <= all.size()) {
        const QByteArray id = all.mid(at, 4);
        uint32_t size = u32(at + 4);
        const int body = at + 8;
        if (id == "fmt " && body + 16 <= all.size()) {
            out->channels = u16(body + 2);
            out->rate = int(u32(body + 4));
        } else if (id == "data") {
            // While parecord still runs the size is not final: take what is there.
            const qint64 avail = all.size() - body;
            // Dividing by 2 below drops half a sample at the end of a growing file: 4053 bytes
            // available give 2026 samples.
            const qint64 n = (size == 0 || size > avail) ? avail : size;
            out->samples.resize(size_t(n / 2));
            std::memcpy(out->samples.data(), all.constData() + body, out->samples.size() * 2);
            return out->channels > 0 && out->rate > 0;
        }
        // RIFF pads chunks to an even length: a chunk of 5 bytes moves on by 8 + 5 + 1 = 14.
        at = body + int(size) + int(size & 1);
    }
    return false;
}

}  // namespace

MonitorRecorder::~MonitorRecorder()
{
    // Has to happen before process_ is destroyed, since QProcess's destructor kills a running
    // process and parecord would not get its SIGINT.
    Stop();
}

bool MonitorRecorder::Start(const QString& path)
{
    path_ = path;
    // A recording left from an earlier run would satisfy the size check below at once.
    QFile::remove(path);
    process_.start(QStringLiteral("parecord"),
                   {QStringLiteral("--latency-msec=20"), QStringLiteral("-d"), QStringLiteral("vsink.monitor"),
                    QStringLiteral("--rate=48000"), QStringLiteral("--channels=2"),
                    QStringLiteral("--format=s16le"), QStringLiteral("--file-format=wav"), path});
    if (!process_.waitForStarted(5000))
        return false;
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        // More than a WAV header, so samples are arriving: at 48000 frames of 4 bytes a second
        // this is about 21 ms of sound. A new QFileInfo each time, because one object caches the
        // size.
        if (QFileInfo(path).size() > 4096)
            return true;
        QThread::msleep(10);
    }
    return false;
}

bool MonitorRecorder::WaitForTrailingSilence(double silenceSeconds, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        WavData wav;
        if (ReadWav(path_, &wav) && !wav.samples.empty()) {
            const size_t frames = wav.samples.size() / size_t(wav.channels);
            size_t last = 0;
            bool any = false;
            // Searches backwards for the last loud frame, looking at the first channel only. The
            // decrement sits in the condition because i is unsigned and could not go below 0.
            for (size_t i = frames; i-- > 0;) {
                if (std::abs(int(wav.samples[i * size_t(wav.channels)])) > 650) {
                    last = i;
                    any = true;
                    break;
                }
            }
            // Without `any`, a recording whose sound has not begun yet would count as finished.
            // With 96000 frames at 48 kHz and the last loud one at 72000, the silence is 0.5 s.
            if (any && double(frames - last) / wav.rate >= silenceSeconds)
                return true;
        }
        QThread::msleep(20);
    }
    return false;
}

void MonitorRecorder::Stop()
{
    // Keeps a second Stop() harmless. It also guards the kill below: processId() is 0 when nothing
    // runs, and kill(0, SIGINT) would signal the test's whole process group.
    if (process_.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(process_.processId()), SIGINT);
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(2000);
    }
}

WavAnalysis AnalyseWav(const QString& path, double threshold)
{
    // An empty span (0 to 0) makes AnalyseWavSpan keep its default range, the middle 80 %.
    return AnalyseWavSpan(path, 0.0, 0.0, threshold);
}

WavAnalysis AnalyseWavSpan(const QString& path, double fromSeconds, double toSeconds, double threshold)
{
    WavAnalysis a;
    WavData wav;
    if (!ReadWav(path, &wav))
        return a;
    a.channels = wav.channels;
    a.rate = wav.rate;
    const size_t ch = size_t(wav.channels);
    const size_t frames = wav.samples.size() / ch;
    // The default 0.02 gives 655; a sample must exceed it to count as loud. As in
    // WaitForTrailingSilence, only the first channel is examined.
    const int limit = int(threshold * 32768);
    size_t first = frames, last = 0;
    for (size_t i = 0; i < frames; ++i) {
        if (std::abs(int(wav.samples[i * ch])) > limit) {
            first = std::min(first, i);
            last = i;
        }
    }
    // Nothing was loud: ok stays false, but channels and rate are already filled in.
    if (first >= frames)
        return a;
    a.loudSeconds = double(last - first + 1) / wav.rate;
    const size_t span = last - first + 1;
    // A tenth is cut from each end to leave out the onset and the fade: loud frames 0 to 99 give
    // the range 10 to 89.
    size_t from = first + span / 10, to = last - span / 10;
    if (toSeconds > fromSeconds) {
        // A span counted from the first loud sample (negative: back from the last one).
        const auto at = [&](double s) {
            // With last = 190000 at 48 kHz, -1.0 is frame 142000. Zero counts from the start, so a
            // span from -1 to 0 is empty and leaves ok false.
            const double frame = s >= 0 ? double(first) + s * wav.rate : double(last) + s * wav.rate;
            return size_t(std::clamp(frame, double(first), double(last)));
        };
        from = at(fromSeconds);
        to = at(toSeconds);
    }
    if (to <= from + 1)
        return a;
    a.ok = true;
    double sum = 0;
    int crossings = 0;
    for (size_t i = from; i < to; ++i) {
        const double v = wav.samples[i * ch] / 32768.0;
        sum += v * v;
        // Zero counts as positive. A sine changes sign twice per period, so one second of 1 kHz
        // has about 2000 crossings, halved below to 1000 Hz.
        if (i > from && (wav.samples[(i - 1) * ch] < 0) != (wav.samples[i * ch] < 0))
            ++crossings;
    }
    const double n = double(to - from);
    // A sine of amplitude 0.5 has a mean square of 0.125, which is about -9 dB. A range of nothing
    // but zeros gives minus infinity.
    a.rmsDbfs = 10 * std::log10(sum / n);
    a.frequency = crossings / 2.0 / (n / wav.rate);
    return a;
}

// ---- decoder signals ----

bool EngineEvents::sawPlaying(int second) const
{
    // kOpening and kEnded are stored in the same list, so they can be looked up here too.
    for (const auto& p : playing)
        if (p.first == second)
            return true;
    return false;
}

void EngineEvents::clear()
{
    // keepFrames, startedWidth and startedHeight keep their values. lastPlaying() is -100 again
    // until the next position arrives.
    started = 0;
    generations.clear();
    playing.clear();
    errors.clear();
    loading.clear();
    loadingAfter.clear();
    downloading.clear();
    paintPts.clear();
    frames.clear();
}
