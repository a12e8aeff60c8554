// Decoder — one media item at a time: open, decode, hand frames to the Player, clean up.
#include "media/decoder.h"

#include "media/audio_pipeline.h"
#include "media/byte_source.h"
#include "media/container.h"
#include "media/downloader.h"
#include "media/frame_observer.h"
#include "media/player.h"
#include "media/post_call.h"
#include "media/video_pipeline.h"
#include "store/database.h"
#include "store/error.h"
#include "store/settings.h"

#include <QDir>

#include <algorithm>
#include <cmath>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace {

// Integer settings read once per item (gSettings may be absent in tools and tests).
struct ItemSettings {
    bool vlow = false;
    bool vgpu = false;
    int vquality = 1;
    int arate = 0;
    int amono = 0;
    int aamp = 0;
};

ItemSettings ReadItemSettings()
{
    ItemSettings s;
    if (gSettings) {
        s.vlow = gSettings->vlow;
        s.vgpu = gSettings->vgpu;
        s.vquality = gSettings->vquality;
        s.arate = gSettings->arate;
        s.amono = gSettings->amono;
        s.aamp = gSettings->aamp;
    }
    return s;
}

int CurrentAamp()
{
    return gSettings ? gSettings->aamp.load() : 0;
}

}  // namespace

// The state of one item's run; lives on the Decoder thread's stack for the length of Run, so
// its owners release every FFmpeg object whichever way the run ends.
struct DecoderItemRun {
    Decoder& d;
    const quint32 generation;
    ContainerReader reader;
    AudioPipeline audio;
    VideoPipeline video;
    ff::Packet packet{av_packet_alloc()};
    ff::Frame audioFrame{av_frame_alloc()};
    ff::Frame videoFrame{av_frame_alloc()};
    ItemSettings settings;
    double frameCounter = 0.0;
    int lastSecond = -1;
    bool afterSeek = false;
    int seekRequests = 0;   // d.seekRequests_ when the end of the media was reached

    DecoderItemRun(Decoder& decoder, quint32 gen, ByteStream* stream) : d(decoder), generation(gen), reader(stream) {}

    ErrorTriple Open(const MediaItem& item, int startSecond, const QString& folder,
                     const QString& base, const AudioTextSettings& texts);
    ErrorTriple Loop();
    void CarryOutSeek();
    void EndOfMedia();
    ErrorTriple ReadFailure(int rc, int fallbackCode);
    // The drop rule for the decoded picture in videoFrame, then the graph and the play queue.
    ErrorTriple KeepAndQueuePicture(Player& player);
    void Cleanup();
};

Decoder::Decoder(QObject* parent) : QObject(parent)
{
    stop_.Raise();  // nothing is current yet
    av_log_set_level(AV_LOG_QUIET);
    qRegisterMetaType<MediaItem>("MediaItem");
    RegisterVideoFrameType();

    player_ = std::make_unique<Player>(&stop_);
    // The Player emits on its own thread; forwarding directly keeps Paint off the Decoder's busy
    // event loop (receivers connect to the Decoder queued). The Player plays only the item the
    // Decoder runs, so that is the generation its frames belong to. An output failure stops the
    // Player; the decode loop sees it and ends the item with the error.
    connect(player_.get(), &Player::Paint, this,
            [this](VideoFrame frame) { Q_EMIT Paint(runGeneration_.load(), std::move(frame)); },
            Qt::DirectConnection);

    downloader_ = std::make_unique<Downloader>(&stop_);
    downloader_->SetChunkCallback([this] { UpdateDownloadedSecond(); });

    ByteSourceHooks hooks;
    hooks.stop = &stop_;
    hooks.seekPending = [this] { return seekPending_.load(); };
    hooks.drainPlayQueue = [this] { player_->WaitDrained(); };
    hooks.loading = [this](double fraction, const QString& text) {
        Q_EMIT Loading(runGeneration_.load(), fraction, text);
    };
    hooks.refillMiB = [] { return gSettings ? std::clamp(gSettings->pcache.load(), 1, 100) : 2; };
    byteSource_ = std::make_unique<ByteSource>(*downloader_, file_, std::move(hooks));
}

Decoder::~Decoder()
{
    if (worker_.isRunning())
        StopAndQuit();
}

void Decoder::SetCourse(const QString& folder, const QString& downloadBase)
{
    folder_ = folder;
    downloadBase_ = downloadBase;
}

quint32 Decoder::Start(const MediaItem& item)
{
    ++pendingStarts_;
    int startSecond = 0;
    if (gSettings && gSettings->pcont)
        startSecond = int(ReadMeta(item.id));
    AudioTextSettings texts;
    if (gSettings) {
        texts.adevice = gSettings->adevice;
        texts.asample = gSettings->asample;
    }
    const QString folder = folder_;
    const QString base = downloadBase_;
    if (FrameObserver* o = TheFrameObserver())
        o->PictureAsked(FrameObserver::Ask::Start);
    // Only this thread writes generation_, so the read-then-store is not a race.
    const quint32 generation = generation_.load() + 1;
    generation_ = generation;
    {
        std::lock_guard<std::mutex> locker(playLock_);
        wantPlaying_ = true;
    }
    worker_.Post([this, generation, item, startSecond, folder, base, texts] {
        Run(generation, item, startSecond, folder, base, texts);
        --pendingStarts_;
    });
    return generation;
}

bool Decoder::SetPlaying(int mode)
{
    std::lock_guard<std::mutex> locker(playLock_);
    if (generation_.load() <= stoppedUpTo_.load())
        return false;   // nothing is current
    const bool playing = mode == -1 ? !wantPlaying_.load() : mode == 1;
    wantPlaying_ = playing;
    if (player_->isRunningFlag())
        player_->SetPlaying(playing);
    return playing;
}

void Decoder::LaunchPlayer(const QAudioDeviceInfo& device, const QAudioFormat& format)
{
    std::lock_guard<std::mutex> locker(playLock_);
    player_->Launch(device, format, wantPlaying_.load());
}

void Decoder::PauseAtEnd(quint32 generation)
{
    std::lock_guard<std::mutex> locker(playLock_);
    // The wanted state belongs to the newest item: once another was started (or this one
    // stopped) the end of this one must not pause it. Start and Stop change both under this
    // lock's watch (Start writes wantPlaying_ under it).
    if (generation != generation_.load() || generation <= stoppedUpTo_.load())
        return;
    wantPlaying_ = false;
    if (player_->isRunningFlag())
        player_->SetPlaying(false);
}

void Decoder::SetRate(double speed)
{
    speed_ = speed;
    rateChanged_ = true;
}

void Decoder::SetGain(double gain)
{
    gain_ = gain;
    gainChanged_ = true;
}

void Decoder::SetSize(int width, int height)
{
    width_ = width;
    height_ = height;
    sizeChanged_ = true;
}

void Decoder::Seek(int second, int mode)
{
    if (seekPending_ || !opened_)
        return;
    seekTarget_ = second;
    if (second <= downloadedSecond_) {
        // Counted before the queue empties: the end of the media, waiting for the queue to
        // drain, must see that a jump emptied it.
        ++seekRequests_;
        // Cleared before the flag is raised: once raised, the Decoder thread may carry out the
        // seek at once, and a later clear would throw away the first picture it queued.
        player_->Clear();
        seekMode_ = mode;
        seekPending_ = true;
        stop_.Notify();  // a refill wait gives way to the seek
        if (FrameObserver* o = TheFrameObserver())
            o->PictureAsked(FrameObserver::Ask::Seek);
    }
}

void Decoder::Stop()
{
    {
        std::lock_guard<std::mutex> locker(generationLock_);
        stoppedUpTo_ = generation_.load();
        stop_.Raise();
    }
    player_->Stop();
}

void Decoder::StopAndQuit()
{
    Stop();
    worker_.Quit();
}

void Decoder::UpdateDownloadedSecond()
{
    std::lock_guard<std::mutex> locker(downloadedLock_);
    if (!reader_ || !opened_)
        return;
    const qint64 stored = downloader_->stored();
    int candidate = duration_;
    if (stored < fileSize_) {
        const int64_t until = reader_->PlayableUntilUs(stored);
        if (until < 0)
            return;
        const AVRational tb = reader_->AudioStream()->timeBase;
        candidate = int(std::min<int64_t>(until * tb.num / tb.den, duration_));
    }
    if (candidate > downloadedSecond_) {
        downloadedSecond_ = candidate;
        Q_EMIT Downloading(runGeneration_.load(), candidate);
    }
}

void Decoder::Run(quint32 generation, const MediaItem& item, int startSecond, const QString& folder,
                  const QString& downloadBase, const AudioTextSettings& texts)
{
    {
        std::lock_guard<std::mutex> locker(generationLock_);
        runGeneration_ = generation;
        if (generation <= stoppedUpTo_.load())
            stop_.Raise();
        else
            stop_.Clear();
    }
    if (stop_.IsRaised())
        return;   // stopped before it began: nothing of it is opened or reported
    DecoderItemRun run(*this, generation, byteSource_.get());
    ErrorTriple failure = run.Open(item, startSecond, folder, downloadBase, texts);
    if (!failure.isError() && !stop_.IsRaised())
        failure = run.Loop();
    run.Cleanup();
    if (failure.isError() && !stop_.IsRaised())
        Q_EMIT Error(generation, failure.code, failure.value, failure.text);
}

ErrorTriple DecoderItemRun::Open(const MediaItem& item, int startSecond, const QString& folder,
                                 const QString& base, const AudioTextSettings& texts)
{
    d.seekPending_ = false;
    d.endReached_ = false;
    afterSeek = false;
    frameCounter = 0.0;
    lastSecond = -1;
    d.duration_ = -1;
    d.downloadedSecond_ = -1;
    Q_EMIT d.Opening(generation);

    if (!packet || !audioFrame || !videoFrame)
        return {600, 0, {}};

    settings = ReadItemSettings();
    const MediaFileVariant& variant = item.variant(settings.vlow);
    d.file_.setFileName(QDir(folder).filePath(item.fileName(settings.vlow)));
    if (!d.file_.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return {errors::kFileOpen, int(d.file_.error()), {}};

    d.downloader_->SetBase(base);
    d.fileSize_ = variant.size;
    d.byteSource_->Reset(variant.size);
    ErrorTriple prepareFailure;
    if (!d.downloader_->Prepare(&d.file_, item.baseName(settings.vlow), variant.size,
                                variant.serverMask, &prepareFailure)) {
        if (prepareFailure.isError())
            return prepareFailure;
        // The first chunk, an error, a new retry text or a stop wakes the wait.
        QString text;
        bool reported = false;
        while (!d.downloader_->ready()) {
            if (d.stop_.IsRaised())
                return {};
            if (d.downloader_->error() != 0)
                return {d.downloader_->error(), d.downloader_->fileError(), {}};
            const QString now = d.downloader_->errorText();
            if (!reported || now != text) {
                Q_EMIT d.Loading(generation, 0.0, now);
                text = now;
                reported = true;
            }
            d.stop_.WaitUntil([&] {
                return d.downloader_->ready() || d.downloader_->error() != 0 ||
                       d.downloader_->errorText() != text;
            });
        }
    }
    if (d.stop_.IsRaised())
        return {};

    int rc = reader.Open();
    // A restart of the download under the reader asks to read the header again.
    while (rc == AVERROR(EAGAIN) && !d.stop_.IsRaised())
        rc = reader.Open();
    if (rc < 0)
        return ReadFailure(rc, 602);
    const ContainerStream* audioStream = reader.AudioStream();
    if (!audioStream || !audioStream->parameters)
        return {603, AVERROR_STREAM_NOT_FOUND, {}};
    d.duration_ = reader.DurationSeconds();

    for (int i = 0; i < reader.StreamCount() && !d.stop_.IsRaised(); ++i) {
        const ContainerStream& stream = reader.Stream(i);
        ErrorTriple e;
        if (stream.type == AVMEDIA_TYPE_VIDEO) {
            e = video.Setup(stream, settings.vgpu, d.width_, d.height_, settings.vquality);
        } else if (stream.type == AVMEDIA_TYPE_AUDIO) {
            AudioSettings as;
            as.adevice = texts.adevice;
            as.asample = texts.asample;
            as.arate = settings.arate;
            as.amono = settings.amono;
            as.aamp = settings.aamp;
            as.speed = d.speed_;
            as.gain = d.gain_;
            e = audio.Setup(stream, as);
            if (!e.isError())
                d.LaunchPlayer(audio.device(), audio.format());
        }
        if (e.isError())
            return e;
    }
    // The graphs were built with the current values; a change made meanwhile is applied by
    // the loop anyway, which is harmless.
    if (d.stop_.IsRaised())
        return {};

    // Started goes out before the item counts as open: the downloader thread reports
    // Downloading only for an open item, so the interface never hears of downloaded seconds of
    // an item it has not been told about.
    Q_EMIT d.Started(generation, item, video.pictureWidth(), video.pictureHeight());
    {
        std::lock_guard<std::mutex> locker(d.downloadedLock_);
        d.reader_ = &reader;
        d.opened_ = true;
    }

    d.UpdateDownloadedSecond();
    const int duration = d.duration_;
    if (startSecond < d.downloadedSecond_ && duration - startSecond > 30) {
        d.seekTarget_ = startSecond;
        if (startSecond != 0) {
            // The resume jump goes to the nearest seek point, whatever the last item's jump was.
            d.seekMode_ = 0;
            d.seekPending_ = true;
        }
    }
    return {};
}

ErrorTriple DecoderItemRun::ReadFailure(int rc, int fallbackCode)
{
    if (d.stop_.IsRaised())
        return {};
    const ErrorTriple source = d.byteSource_->failure();
    if (source.isError())
        return source;
    return {fallbackCode, rc, {}};
}

void DecoderItemRun::CarryOutSeek()
{
    const ContainerStream* stream = video.isOpen() ? reader.VideoStream() : reader.AudioStream();
    const AVRational tb = stream->timeBase;
    int64_t target = int64_t(d.seekTarget_) * tb.den / tb.num;
    target = std::clamp<int64_t>(target, 0, stream->duration);
    if (video.isOpen()) {
        reader.Seek(target, d.seekMode_);
        video.FlushDecoder();
        d.player_->Clear();
        d.player_->StartFlushing();
    } else {
        reader.Seek(target, kSeekAny);
    }
    audio.FlushDecoder();
    frameCounter = 0.0;
    d.seekPending_ = false;
    d.endReached_ = false;
    afterSeek = true;
}

void DecoderItemRun::EndOfMedia()
{
    if (!d.endReached_.exchange(true))
        seekRequests = d.seekRequests_.load();
    d.player_->WaitDrained();
    // A jump made while the last second played out (it emptied the queue) wins over the end; a
    // sound output that failed meanwhile ends the item with its error (the loop reports it).
    if (d.stop_.IsRaised() || d.seekPending_ || d.seekRequests_.load() != seekRequests || d.player_->OutputError())
        return;
    Q_EMIT d.Ended(generation);
    d.PauseAtEnd(generation);
    if (!d.seekPending_ && d.opened_) {
        d.seekTarget_ = 0;
        if (d.downloadedSecond_ >= 0) {
            d.seekMode_ = 0;
            d.seekPending_ = true;
            d.player_->Clear();
        }
    }
}

ErrorTriple DecoderItemRun::Loop()
{
    Player& player = *d.player_;
    while (!d.stop_.IsRaised()) {
        // The sound output failed: the Player stopped itself, the item ends here.
        if (const int state = player.OutputError())
            return {errors::kAudioOutput, state, {}};
        if (d.seekPending_)
            CarryOutSeek();

        if (d.sizeChanged_ && video.isOpen() && !video.gpu()) {
            d.sizeChanged_ = false;
            const ErrorTriple e = video.SendSize(d.width_, d.height_);
            if (e.isError())
                return e;
        }
        if (d.rateChanged_.exchange(false) && audio.isOpen()) {
            const int rc = audio.SendTempo(d.speed_);
            if (rc < 0)
                return {704, rc, {}};
        }
        if (d.gainChanged_.exchange(false) && audio.isOpen()) {
            const int rc = audio.SendVolume(VolumeFactor(CurrentAamp(), d.gain_));
            if (rc < 0)
                return {705, rc, {}};
        }

        av_packet_unref(packet.get());
        const int rc = reader.ReadPacket(packet.get());
        if (rc < 0) {
            if (d.stop_.IsRaised())
                break;
            if (rc == AVERROR(EAGAIN))
                continue;
            if (rc == AVERROR_EOF) {
                EndOfMedia();
                continue;
            }
            return ReadFailure(rc, 706);
        }

        if (packet->stream_index == 0 && audio.isOpen()) {
            if (!audio.Decode(packet.get(), audioFrame.get()))
                continue;
            const AVRational tb = audio.timeBase();
            const int second = int(tb.num * packet->pts / tb.den);
            if (second != lastSecond) {
                lastSecond = second;
                Q_EMIT d.Playing(generation, second, afterSeek);
                afterSeek = false;
            }
            audio.FilterAndQueue(audioFrame.get(), player);
        } else if (packet->stream_index == 1 && video.isOpen()) {
            if (!video.Decode(packet.get(), videoFrame.get()))
                continue;
            const ErrorTriple e = KeepAndQueuePicture(player);
            if (e.isError())
                return e;
        }
    }
    return {};
}

ErrorTriple DecoderItemRun::KeepAndQueuePicture(Player& player)
{
    AVFrame* frame = videoFrame.get();
    const double n = frameCounter;
    frameCounter = n + 1;
    const double speed = d.speed_;
    const bool flushing = player.isFlushing();
    const bool late = VideoFrameLate(frame->pts, frame->pkt_duration, player.ClockUs());
    if (!KeepVideoFrame(n, speed, late, flushing)) {
        // Dropped before it is scaled: a late picture costs only its decoding.
        FrameObserver* o = TheFrameObserver();
        if (o && late && std::fmod(n + 1, speed) < 1.0)
            o->PictureDropped(FrameObserver::Drop::BeforeScale);
        return {};
    }
    return video.FilterAndQueue(frame, player);
}

void DecoderItemRun::Cleanup()
{
    d.player_->Stop();
    d.player_->Join();
    d.downloader_->Abort();
    d.downloader_->WaitIdle();
    {
        std::lock_guard<std::mutex> locker(d.downloadedLock_);
        d.reader_ = nullptr;
        d.opened_ = false;
    }
    d.endReached_ = false;
    d.file_.close();
    reader.Close();
    audio.Reset();
    video.Reset();
}
