// Playback engine cost: CPU seconds to turn 120 s of 720p30 H.264 + AAC into what the painter
// surface and the audio device receive (container read, both decoders, the audio graph to s16
// and the video graph to rgb32 at 1280 × 720; the 720p and a 1080p lesson also into the
// whole-player benchmark's small rectangle, each against ffmpeg's zimg chain for the same
// pictures), against the FFmpeg decode-only floor
// (`ffmpeg -threads 1 -i X -f null -`) on the same source. Both run unpaced: at 1× the real-time
// pacing adds waiting, not work, so CPU per media second is what the two share.
//
// FirstPaint: the whole engine (Decoder, Player, sound output) from Start to the first picture
// handed to the surface, for a lesson already complete on disk. Needs PULSE_SERVER (bench/run
// starts a null sink); without a sound device the item ends in an error and the bench says so.
//
//   build/bench/engine_playback_bench --benchmark_counters_tabular=true
// The lessons are made once (a few minutes) and cached in the build folder.
#include "media/audio_pipeline.h"
#include "media/container.h"
#include "media/container_pack.h"
#include "media/decoder.h"
#include "media/video_pipeline.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <chrono>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace {

const QString kDir = QStringLiteral(LUMBO_BINARY_DIR "/bench-data/engine");
// The whole-player benchmark's video rectangle (bench/play_bench.sh).
constexpr int kSmallWidth = 546, kSmallHeight = 308;

double CpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// 120 s of 1280 × 720 (or 1920 × 1080) at 30 fps, veryfast x264 (typical lesson settings) with
// stereo AAC.
QString Source(int height = 720)
{
    QDir().mkpath(kDir);
    const QString mp4 = kDir + QStringLiteral("/lesson%1.mp4").arg(height);
    const QString size = height == 1080 ? QStringLiteral("1920x1080") : QStringLiteral("1280x720");
    if (!QFileInfo::exists(mp4)) {
        QProcess p;
        p.start(QStringLiteral("ffmpeg"),
                {QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
                 QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QStringLiteral("testsrc2=size=%1:rate=30:duration=120").arg(size), QStringLiteral("-f"),
                 QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QStringLiteral("sine=frequency=440:sample_rate=48000:duration=120"), QStringLiteral("-ac"),
                 QStringLiteral("2"), QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                 QStringLiteral("veryfast"), QStringLiteral("-g"), QStringLiteral("60"), QStringLiteral("-pix_fmt"),
                 QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-shortest"),
                 mp4 + QStringLiteral(".tmp.mp4")});
        p.waitForFinished(-1);
        QFile::rename(mp4 + QStringLiteral(".tmp.mp4"), mp4);
    }
    return mp4;
}

QString Packed(int height = 720)
{
    const QString vexa = kDir + QStringLiteral("/lesson%1.vexa").arg(height);
    if (!QFileInfo::exists(vexa))
        PackMedia(Source(height), vexa, PackOptions());
    return vexa;
}

void PainterPathAt(benchmark::State& state, int width, int height, int lesson = 720)
{
    const QString path = Packed(lesson);
    for (auto _ : state) {
        const double before = CpuSeconds(RUSAGE_SELF);
        FileByteStream stream(path);
        ContainerReader reader(&stream);
        if (!stream.Open() || reader.Open() != 0) {
            state.SkipWithError("cannot open the packed lesson");
            return;
        }
        AudioPipeline audio;
        VideoPipeline video;
        AudioSettings settings;
        settings.asample = QStringLiteral("Int16");
        if (audio.Setup(*reader.AudioStream(), settings).isError()
            || video.Setup(*reader.VideoStream(), false, width, height, 1).isError()) {
            state.SkipWithError("pipeline setup failed");
            return;
        }
        ff::Packet packet(av_packet_alloc());
        ff::Frame frame(av_frame_alloc());
        int64_t pictures = 0;
        while (reader.ReadPacket(packet.get()) == 0) {
            if (packet->stream_index == 0) {
                if (audio.Decode(packet.get(), frame.get()))
                    audio.Filter(frame.get(), [](AVFrame* out) { av_frame_free(&out); });
            } else if (video.Decode(packet.get(), frame.get())) {
                ff::Frame out;
                video.Filter(frame.get(), &out);
                pictures += out ? 1 : 0;
            }
            av_packet_unref(packet.get());
        }
        const double cpu = CpuSeconds(RUSAGE_SELF) - before;
        state.SetIterationTime(cpu);
        state.counters["cpu_s_per_120s"] = cpu * 120.0 / double(reader.Header().duration);
        state.counters["pictures"] = double(pictures);
    }
}
void PainterPath(benchmark::State& state)
{
    PainterPathAt(state, 1280, 720);
}
BENCHMARK(PainterPath)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// The same into the whole-player benchmark's 546 × 308 rectangle (bench/play_bench.sh), where the
// picture is shrunk: what scaling costs there, and what the decoder saves on pictures shown at
// less than half their size.
void PainterPathSmall(benchmark::State& state)
{
    PainterPathAt(state, kSmallWidth, kSmallHeight);
}
BENCHMARK(PainterPathSmall)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
// The 1080p lesson into the same rectangle: shown at 0.28 of its size, where the graph gets the
// pictures with their luma halved.
void PainterPathSmall1080(benchmark::State& state)
{
    PainterPathAt(state, kSmallWidth, kSmallHeight, 1080);
}
BENCHMARK(PainterPathSmall1080)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// CPU seconds of `ffmpeg -threads 1 ARGS -f null -`, one decoding thread.
void FfmpegCpu(benchmark::State& state, const QStringList& args)
{
    for (auto _ : state) {
        const double before = CpuSeconds(RUSAGE_CHILDREN);
        QProcess p;
        p.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-loglevel"), QStringLiteral("error"),
                                                      QStringLiteral("-threads"), QStringLiteral("1")}
                                              + args + QStringList{QStringLiteral("-f"), QStringLiteral("null"),
                                                                   QStringLiteral("-")});
        p.waitForFinished(-1);
        const double cpu = CpuSeconds(RUSAGE_CHILDREN) - before;
        if (p.exitCode() != 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        state.SetIterationTime(cpu);
        state.counters["cpu_s_per_120s"] = cpu;
    }
}

void FfmpegDecodeFloor(benchmark::State& state)
{
    FfmpegCpu(state, {QStringLiteral("-i"), Source()});
}
BENCHMARK(FfmpegDecodeFloor)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// ffmpeg turning the same lesson into the same rgb32 pictures as PainterPathSmall through the
// same zimg chain (the painter graph's own arguments), one thread for decoding and one for
// filtering, every picture smoothed.
void FfmpegSmallFloorAt(benchmark::State& state, int width, int height)
{
    const PictureSize size = FitPicture(width, height, kSmallWidth, kSmallHeight);
    const QString chain = ZScaleArgs(size, 1, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED);
    FfmpegCpu(state, {QStringLiteral("-filter_threads"), QStringLiteral("1"), QStringLiteral("-i"), Source(height),
                      QStringLiteral("-an"), QStringLiteral("-vf"),
                      QStringLiteral("zscale=%1,format=gbrp,format=rgb32").arg(chain)});
}
void FfmpegSmallFloor(benchmark::State& state)
{
    FfmpegSmallFloorAt(state, 1280, 720);
}
BENCHMARK(FfmpegSmallFloor)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
// The direct zimg chain on the 1080p lesson (the whole luma plane resized).
void FfmpegSmallFloor1080(benchmark::State& state)
{
    FfmpegSmallFloorAt(state, 1920, 1080);
}
BENCHMARK(FfmpegSmallFloor1080)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void FirstPaint(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    QTemporaryDir folder;
    MediaItem item;
    item.id = QByteArray::fromHex("62656e63686d61726b0000ff");
    item.duration = 120;
    const QString target = QDir(folder.path()).filePath(item.fileName(false));
    if (!folder.isValid() || !QFile::copy(Packed(), target)) {
        state.SkipWithError("cannot place the lesson");
        return;
    }
    item.normal.size = QFileInfo(target).size();
    item.normal.serverMask = 1;

    Decoder decoder;
    decoder.SetCourse(folder.path(), QString());
    decoder.SetSize(1280, 720);
    std::atomic<int64_t> paintedNs{0};
    std::atomic<int> errors{0};
    // Direct: the moment the player thread hands the picture over, not when a queue delivers it.
    QObject::connect(&decoder, &Decoder::Paint, &decoder, [&](quint32, VideoFrame) {
        int64_t none = 0;
        paintedNs.compare_exchange_strong(none, Clock::now().time_since_epoch().count());
    }, Qt::DirectConnection);
    QObject::connect(&decoder, &Decoder::Error, &decoder, [&](quint32, int, int, QString) { ++errors; },
                     Qt::DirectConnection);

    for (auto _ : state) {
        paintedNs = 0;
        const auto start = Clock::now();
        decoder.Start(item);
        const auto deadline = start + std::chrono::seconds(10);
        while (paintedNs.load() == 0 && errors.load() == 0 && Clock::now() < deadline)
            QThread::usleep(200);
        if (paintedNs.load() == 0) {
            state.SkipWithError(errors.load() ? "the item ended in an error (no sound device?)"
                                              : "no picture within 10 s");
            break;
        }
        state.SetIterationTime(double(paintedNs.load() - start.time_since_epoch().count()) / 1e9);
        decoder.Stop();
        while (decoder.pendingStarts() > 0 && Clock::now() < deadline + std::chrono::seconds(5))
            QThread::usleep(200);
    }
    decoder.StopAndQuit();
}
BENCHMARK(FirstPaint)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);  // the sound output and its plugins need one
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
