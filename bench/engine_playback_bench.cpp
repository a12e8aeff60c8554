// Playback engine cost: CPU seconds to turn 120 s of 720p30 H.264 + AAC into what the painter
// surface and the audio device receive (container read, both decoders, the audio graph to s16
// and the video graph to rgb32 at 1280 × 720), against the FFmpeg decode-only floor
// (`ffmpeg -threads 1 -i X -f null -`) on the same source. Both run unpaced: at 1× the real-time
// pacing adds waiting, not work, so CPU per media second is what the two share.
//
//   build/bench/engine_playback_bench --benchmark_counters_tabular=true
// The lesson is made once (about a minute) and cached in the build folder.
#include "media/audio_pipeline.h"
#include "media/container.h"
#include "media/container_pack.h"
#include "media/video_pipeline.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

const QString kDir = QStringLiteral(LUMBO_BINARY_DIR "/bench-data/engine");

double CpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// 120 s of 1280 × 720 at 30 fps, veryfast x264 (typical lesson settings) with stereo AAC.
QString Source()
{
    QDir().mkpath(kDir);
    const QString mp4 = kDir + QStringLiteral("/lesson720.mp4");
    if (!QFileInfo::exists(mp4)) {
        QProcess p;
        p.start(QStringLiteral("ffmpeg"),
                {QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
                 QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc2=size=1280x720:rate=30:duration=120"),
                 QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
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

QString Packed()
{
    const QString vexa = kDir + QStringLiteral("/lesson720.vexa");
    if (!QFileInfo::exists(vexa))
        PackMedia(Source(), vexa, PackOptions());
    return vexa;
}

void PainterPath(benchmark::State& state)
{
    const QString path = Packed();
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
            || video.Setup(*reader.VideoStream(), false, 1280, 720, 1).isError()) {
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
BENCHMARK(PainterPath)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void FfmpegDecodeFloor(benchmark::State& state)
{
    const QString source = Source();
    for (auto _ : state) {
        const double before = CpuSeconds(RUSAGE_CHILDREN);
        QProcess p;
        p.start(QStringLiteral("ffmpeg"), {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-threads"),
                                           QStringLiteral("1"), QStringLiteral("-i"), source, QStringLiteral("-f"),
                                           QStringLiteral("null"), QStringLiteral("-")});
        p.waitForFinished(-1);
        const double cpu = CpuSeconds(RUSAGE_CHILDREN) - before;
        state.SetIterationTime(cpu);
        state.counters["cpu_s_per_120s"] = cpu;
    }
}
BENCHMARK(FfmpegDecodeFloor)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
