// Container reader benchmarks: opening a long lesson (header + index parse) and choosing a
// seek point, on synthesized indexes of realistic shape: 48 kHz AAC (about 47 packets a
// second, 150-400 bytes each) interleaved with 30 fps H.264 (1-5 KB, a 20-40 KB seek point
// every 2 s). A 2-hour lesson has about 553,500 entries; the goal for its open is < 50 ms.
//
//   build/bench/container_bench --benchmark_counter_tables=true
#include "media/container.h"
#include "media/container_pack.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <random>

namespace {

struct Synth {
    QByteArray headAndIndex;  // header and index only
    uint64_t dataBytes = 0;   // size of the data area the index describes
    uint32_t entries = 0;
};

// `seconds` of media; the packet data itself is not materialized.
Synth Synthesize(uint32_t seconds)
{
    std::mt19937 rng(seconds);
    const uint32_t audio = uint32_t(uint64_t(seconds) * 48000 / 1024);
    const uint32_t video = seconds * 30;
    ContainerHeader h;
    h.videoFlag = 1;
    h.duration = seconds;
    h.audioCount = audio;
    h.videoCount = video;
    h.sampleFormat = 8;
    h.audioConfig = QByteArray::fromHex("1210");
    h.channels = 2;
    h.sampleRate = 48000;
    h.videoConfig = QByteArray(40, '\1');
    h.width = 1280;
    h.height = 720;
    Synth s;
    AppendContainerHeader(s.headAndIndex, h);
    s.headAndIndex.reserve(int(audio + video) * 3);
    uint32_t a = 0;
    for (uint32_t v = 0; v < video; ++v) {
        // audio up to this frame's time
        while (a < audio && uint64_t(a) * 1024 * 30 <= uint64_t(v) * 48000) {
            const uint32_t size = 150 + rng() % 250;
            AppendContainerIndexEntry(s.headAndIndex, kKindAudio, size);
            s.dataBytes += size;
            ++a;
        }
        const bool key = v % 60 == 0;
        const uint32_t size = key ? 20000 + rng() % 20000 : 1000 + rng() % 4000;
        AppendContainerIndexEntry(s.headAndIndex, key ? kKindSeekPoint : kKindVideo, size);
        s.dataBytes += size;
    }
    for (; a < audio; ++a) {
        AppendContainerIndexEntry(s.headAndIndex, kKindAudio, 200);
        s.dataBytes += 200;
    }
    s.entries = audio + video;
    return s;
}

const Synth& Lesson(uint32_t seconds)
{
    static std::map<uint32_t, Synth> cache;
    auto it = cache.find(seconds);
    if (it == cache.end())
        it = cache.emplace(seconds, Synthesize(seconds)).first;
    return it->second;
}

// Open from memory: the parse itself.
void BM_OpenIndexMemory(benchmark::State& state)
{
    const Synth& s = Lesson(uint32_t(state.range(0)));
    MemoryByteStream stream(s.headAndIndex);
    for (auto _ : state) {
        ContainerReader reader(&stream);
        if (reader.Open() != 0)
            state.SkipWithError("open failed");
        benchmark::DoNotOptimize(reader.EntryCount());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * s.entries);
    state.counters["entries"] = s.entries;
}
BENCHMARK(BM_OpenIndexMemory)->Arg(600)->Arg(7200)->Unit(benchmark::kMillisecond);

// Open from a file on disk (header and index written, the data area left sparse), through the
// same stream class pack and info use; page cache warm after the first iteration.
void BM_OpenIndexFile(benchmark::State& state)
{
    const Synth& s = Lesson(uint32_t(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath("lesson.vexa");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(s.headAndIndex) != s.headAndIndex.size()
            || !f.resize(s.headAndIndex.size() + qint64(s.dataBytes))) {
            state.SkipWithError("cannot write the synthesized file");
            return;
        }
    }
    for (auto _ : state) {
        FileByteStream stream(path);
        stream.Open();
        ContainerReader reader(&stream);
        if (reader.Open() != 0)
            state.SkipWithError("open failed");
        benchmark::DoNotOptimize(reader.EntryCount());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * s.entries);
}
BENCHMARK(BM_OpenIndexFile)->Arg(7200)->Unit(benchmark::kMillisecond);

// Seek-point choice across the whole lesson, every mode: should not grow with the length.
void BM_SeekSelection(benchmark::State& state)
{
    const Synth& s = Lesson(uint32_t(state.range(0)));
    MemoryByteStream stream(s.headAndIndex);
    ContainerReader reader(&stream);
    if (reader.Open() != 0) {
        state.SkipWithError("open failed");
        return;
    }
    std::mt19937_64 rng(1);
    static const int kModes[] = {kSeekNearest, kSeekBackward, kSeekForward};
    int n = 0;
    for (auto _ : state) {
        reader.Seek(int64_t(rng() % uint64_t(reader.DurationUs())), kModes[n++ % 3]);
        benchmark::DoNotOptimize(reader.NextEntry());
    }
}
BENCHMARK(BM_SeekSelection)->Arg(600)->Arg(7200)->Arg(28800);

// The downloaded-time lookup the decoder runs after every stored chunk.
void BM_PlayableUntil(benchmark::State& state)
{
    const Synth& s = Lesson(7200);
    MemoryByteStream stream(s.headAndIndex);
    ContainerReader reader(&stream);
    if (reader.Open() != 0) {
        state.SkipWithError("open failed");
        return;
    }
    std::mt19937_64 rng(2);
    for (auto _ : state)
        benchmark::DoNotOptimize(reader.PlayableUntilUs(int64_t(rng() % reader.DataEnd())));
}
BENCHMARK(BM_PlayableUntil);

}  // namespace

BENCHMARK_MAIN();
