// Player — the playback thread over the play queue.
#include "media/player.h"

#include "media/frame_observer.h"
#include "media/picture_timing.h"

#include <QAudioOutput>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

using Clock = std::chrono::steady_clock;

// A byte FIFO that only grows when a frame is larger than the room left (atempo at low speed
// emits frames longer than the decoder's).
class ByteFifo {
public:
    explicit ByteFifo(size_t capacity) { data_.reserve(capacity); }
    size_t size() const { return data_.size() - head_; }
    const char* data() const { return reinterpret_cast<const char*>(data_.data() + head_); }
    void Append(const uint8_t* bytes, size_t n)
    {
        if (head_ > 0 && head_ >= data_.size() / 2) {
            data_.erase(data_.begin(), data_.begin() + std::ptrdiff_t(head_));
            head_ = 0;
        }
        data_.insert(data_.end(), bytes, bytes + n);
    }
    void Drop(size_t n) { head_ += std::min(n, size()); }
    void Clear()
    {
        data_.clear();
        head_ = 0;
    }

private:
    std::vector<uint8_t> data_;
    size_t head_ = 0;
};

void FreeFrame(AVFrame* frame)
{
    av_frame_free(&frame);
}

int64_t FrameBytes(const AVFrame* frame)
{
    int64_t bytes = 0;
    for (const AVBufferRef* buf : frame->buf)
        if (buf)
            bytes += int64_t(buf->size);
    return bytes;
}

bool IsPicture(const AVFrame* frame)
{
    return frame->width != 0;
}

void ReleaseAll(std::deque<AVFrame*>& frames)
{
    for (AVFrame* f : frames)
        FreeFrame(f);
    frames.clear();
}

}  // namespace

// One run of the Player thread: the output device, the bytes on their way to it and the clock.
struct PlayerRun {
    Player& p;
    const int b;
    const int64_t byteRate;
    QAudioOutput output;
    QIODevice* stream = nullptr;
    int granted = 0;
    int period = 0;
    ByteFifo fifo;
    AudioClock clock;
    int64_t written = 0;         // bytes handed to the device in this run
    bool pictureShown = false;   // since the start or the last seek
    Clock::time_point lastShown;

    // Pictures are handed on at least this far apart, so the screen paints each one.
    static constexpr std::chrono::milliseconds kMinGap{12};

    explicit PlayerRun(Player& player)
        : p(player),
          b(std::max(player.format_.bytesPerFrame(), 1)),
          byteRate(std::max<int64_t>(int64_t(player.format_.sampleRate()) * b, 1)),
          output(player.device_, player.format_),
          fifo(size_t(byteRate / 5)),
          clock(byteRate)
    {
    }

    void Run();
    bool Failed();
    void Flush(std::unique_lock<std::mutex>& locker);
    AVFrame* PopSound();
    int Fill(int room);
    void ShowDue(Clock::time_point now, Clock::time_point* next);
    void Sleep(Clock::time_point now, int room, int64_t held, Clock::time_point picture);
};

Player::Player(StopSignal* wake) : wake_(wake ? wake : &ownWake_)
{
    RegisterVideoFrameType();
}

Player::~Player()
{
    Stop();
    worker_.Quit();
}

void Player::Join()
{
    // Calls run in order: this one begins once the run before it has returned.
    worker_.PostAndWait([] {});
}

void Player::Launch(const QAudioDeviceInfo& device, const QAudioFormat& format, bool playing)
{
    Join();
    device_ = device;
    format_ = format;
    bytesPerFrame_ = std::max(format.bytesPerFrame(), 1);
    byteRate_ = std::max<int64_t>(int64_t(format.sampleRate()) * bytesPerFrame_, 1);
    outputError_ = 0;
    // Reset here rather than in run(): a seek may raise it before the new thread gets going.
    flushing_ = false;
    clockUs_ = kNoClock;
    running_ = true;
    playing_ = playing;
    worker_.Post([this] { PlayerRun(*this).Run(); });
}

QAudioFormat Player::format() const
{
    return format_;
}

int64_t Player::SoundUs(int64_t bytes) const
{
    return byteRate_ > 0 ? bytes * 1000000 / byteRate_ : 0;
}

// Each limit holds only while the Player can free room without the frame being pushed:
// queued sound plays; pictures are shown as the clock moves, which it does once sound played
// after the last start or seek (and runs on when the sound runs out). The same holds for every
// share of the limits, so a Push waiting for the queue to drain to half also ends.
bool Player::Beyond(int share) const
{
    const int64_t sound = SoundUs(queuedSoundBytes_);
    if (sound >= kAheadUs / share)
        return true;
    if (clockUs_ != kNoClock && pictures_.size() > 1
        && pictures_.back()->pts - pictures_.front()->pts >= kAheadUs / share)
        return true;
    return queuedBytes_ >= ByteBound(pictureBytes_) / share && sound >= kMinAheadUs / share;
}

void Player::WaitWhileFull(std::unique_lock<std::mutex>& locker)
{
    if (Full())
        notFull_.wait(locker, [this] { return !running_ || !Beyond(2); });
}

void Player::WaitForRoom()
{
    std::unique_lock<std::mutex> locker(mutex_);
    WaitWhileFull(locker);
}

void Player::Push(AVFrame* frame)
{
    if (!running_) {
        FreeFrame(frame);
        return;
    }
    std::unique_lock<std::mutex> locker(mutex_);
    WaitWhileFull(locker);
    if (!running_) {
        locker.unlock();
        FreeFrame(frame);
        return;
    }
    const int64_t bytes = FrameBytes(frame);
    queuedBytes_ += bytes;
    const bool picture = IsPicture(frame);
    if (picture) {
        pictureBytes_ = bytes;
        pictures_.push_back(frame);
    } else {
        sound_.push_back(frame);
        queuedSoundBytes_ += int64_t(frame->nb_samples) * bytesPerFrame_;
    }
    // The Player sleeps until its next sound or picture is due; it only needs waking when it
    // waits for frames, or when this picture may be due before whatever it waits for.
    if (starving_ || (picture && pictures_.size() == 1))
        notEmpty_.notify_all();
    // A paused Player shows the first picture of its run as soon as it comes.
    if (picture && parked_ && pictures_.size() == 1)
        resume_.notify_all();
}

void Player::Clear()
{
    std::deque<AVFrame*> sound, pictures;
    {
        std::unique_lock<std::mutex> locker(mutex_);
        sound.swap(sound_);
        pictures.swap(pictures_);
        queuedBytes_ = 0;
        queuedSoundBytes_ = 0;
        notFull_.notify_all();
    }
    wake_->Notify();
    ReleaseAll(sound);
    ReleaseAll(pictures);
}

void Player::WaitDrained()
{
    wake_->WaitUntil([this] {
        std::unique_lock<std::mutex> locker(mutex_);
        return Drained() || !running_;
    });
}

void Player::Stop()
{
    {
        std::unique_lock<std::mutex> locker(mutex_);
        running_ = false;
        playing_ = true;
        notFull_.notify_all();
        resume_.notify_all();
        notEmpty_.notify_all();
    }
    Clear();
}

void Player::SetPlaying(bool playing)
{
    std::unique_lock<std::mutex> locker(mutex_);
    playing_ = playing;
    if (playing)
        resume_.notify_all();
    else
        notEmpty_.notify_all();  // stop showing pictures now, not at the next wake
}

void Player::StartFlushing()
{
    std::unique_lock<std::mutex> locker(mutex_);
    flushing_ = true;
    clockUs_ = kNoClock;
    resume_.notify_all();
    notEmpty_.notify_all();
}

int Player::Length() const
{
    std::unique_lock<std::mutex> locker(mutex_);
    return int(sound_.size() + pictures_.size());
}

int64_t Player::QueuedBytes() const
{
    std::unique_lock<std::mutex> locker(mutex_);
    return queuedBytes_;
}

int64_t Player::QueuedSoundUs() const
{
    std::unique_lock<std::mutex> locker(mutex_);
    return SoundUs(queuedSoundBytes_);
}

void Player::Publish(int64_t clockUs)
{
    // A seek resets the clock under the same lock; a stale value must not overwrite that.
    if (!flushing_)
        clockUs_ = clockUs;
}

bool PlayerRun::Failed()
{
    // Read before every write: a device that failed to open (no server, period size 0) is
    // reported here rather than spinning on bytesFree().
    const QAudio::Error state = stream ? output.error() : QAudio::OpenError;
    if ((state == QAudio::NoError || state == QAudio::UnderrunError) && period > 0)
        return false;
    p.outputError_ = state != QAudio::NoError ? int(state) : int(QAudio::OpenError);
    p.Stop();
    return true;
}

AVFrame* PlayerRun::PopSound()
{
    std::unique_lock<std::mutex> locker(p.mutex_);
    if (p.sound_.empty() || p.flushing_)
        return nullptr;
    AVFrame* frame = p.sound_.front();
    p.sound_.pop_front();
    p.queuedBytes_ -= FrameBytes(frame);
    p.queuedSoundBytes_ -= int64_t(frame->nb_samples) * p.bytesPerFrame_;
    p.NotifyRoom();
    p.NotifyIfDrained();
    return frame;
}

// Writes whole periods while the device has room and sound is queued; returns the room left.
int PlayerRun::Fill(int room)
{
    while (room >= period) {
        while (fifo.size() < size_t(period)) {
            AVFrame* frame = PopSound();
            if (!frame)
                break;
            const int64_t bytes = int64_t(b) * frame->nb_samples;
            const int64_t duration = frame->pkt_duration > 0
                ? frame->pkt_duration
                : int64_t(frame->nb_samples) * 1000000 / std::max(p.format_.sampleRate(), 1);
            if (frame->pts != AV_NOPTS_VALUE)
                clock.Append(written + int64_t(fifo.size()), bytes, frame->pts, duration);
            fifo.Append(frame->data[0], size_t(bytes));
            FreeFrame(frame);
        }
        const int whole = int(std::min<size_t>(fifo.size(), size_t(room)) / size_t(period)) * period;
        if (whole == 0)
            break;
        const qint64 n = stream->write(fifo.data(), whole);
        if (n <= 0)
            break;
        fifo.Drop(size_t(n));
        written += n;
        room -= int(n);
    }
    return room;
}

// Shows the pictures that are due, at most one per kMinGap so that the screen can paint each
// (a late wake then catches up over the next pictures instead of showing two at once), and
// drops a picture that is more than one picture behind. *next is when the next picture may be
// shown (time_point::max() when that depends on the sound).
void PlayerRun::ShowDue(Clock::time_point now, Clock::time_point* next)
{
    *next = Clock::time_point::max();
    const int64_t clockUs = clock.MediaAt(now);
    for (;;) {
        AVFrame* picture = nullptr;
        bool late = false;
        {
            std::unique_lock<std::mutex> locker(p.mutex_);
            p.Publish(clockUs);
            if (p.pictures_.empty() || p.flushing_ || !p.running_)
                return;
            AVFrame* head = p.pictures_.front();
            if (pictureShown) {
                if (clockUs == kNoClock)
                    return;
                if (head->pts > clockUs) {
                    if (!clock.AtEnd(now)) {
                        const double pace = std::max(clock.Pace(), 0.01);
                        *next = std::max(now + std::chrono::microseconds(int64_t(double(head->pts - clockUs) / pace)),
                                         lastShown + kMinGap);
                    }
                    return;
                }
                late = p.pictures_.size() > 1 && VideoFrameLate(head->pts, head->pkt_duration, clockUs);
                if (!late && now < lastShown + kMinGap) {
                    *next = lastShown + kMinGap;
                    return;
                }
            }
            p.pictures_.pop_front();
            p.queuedBytes_ -= FrameBytes(head);
            p.NotifyRoom();
            p.NotifyIfDrained();
            picture = head;
        }
        if (late) {
            if (FrameObserver* o = TheFrameObserver())
                o->PictureDropped(FrameObserver::Drop::AfterScale);
            FreeFrame(picture);
            continue;
        }
        pictureShown = true;
        lastShown = now;
        if (FrameObserver* o = TheFrameObserver())
            o->PictureShown();
        Q_EMIT p.Paint(AdoptVideoFrame(picture));
    }
}

// After a seek: sound queued before the first new picture is dropped, that picture is shown
// at once and the clock starts again from the sound that follows it.
void PlayerRun::Flush(std::unique_lock<std::mutex>& locker)
{
    std::deque<AVFrame*> dropped;
    dropped.swap(p.sound_);
    p.queuedSoundBytes_ = 0;
    AVFrame* picture = nullptr;
    if (!p.pictures_.empty()) {
        picture = p.pictures_.front();
        p.pictures_.pop_front();
        p.flushing_ = false;
    }
    p.queuedBytes_ = 0;
    for (AVFrame* f : p.pictures_)
        p.queuedBytes_ += FrameBytes(f);
    p.notFull_.notify_all();
    p.NotifyIfDrained();
    if (!picture) {
        p.starving_ = true;
        p.notEmpty_.wait(locker);
        p.starving_ = false;
    }
    locker.unlock();
    ReleaseAll(dropped);
    if (picture) {
        fifo.Clear();
        clock.Reset();
        pictureShown = true;
        lastShown = Clock::now();
        if (FrameObserver* o = TheFrameObserver())
            o->PictureShown();
        Q_EMIT p.Paint(AdoptVideoFrame(picture));
    }
}

// Sleeps until the device has room for half its buffer, the next picture may be shown, or (when
// no sound is queued) a frame arrives or the device has played what it holds (held bytes), after
// which the clock runs on for the pictures left; a seek, a pause or a stop wakes it at once.
void PlayerRun::Sleep(Clock::time_point now, int room, int64_t held, Clock::time_point picture)
{
    std::unique_lock<std::mutex> locker(p.mutex_);
    if (!p.running_ || p.flushing_ || !p.playing_)
        return;
    const bool sound = fifo.size() >= size_t(period) || !p.sound_.empty();
    auto deadline = std::min(now + std::chrono::milliseconds(250), picture);
    if (sound) {
        const int wanted = std::max(period, granted / 2);
        const int64_t us = std::max<int64_t>(int64_t(wanted - room) * 1000000 / byteRate, 2000);
        deadline = std::min(deadline, now + std::chrono::microseconds(us));
    } else if (!p.pictures_.empty() && held > 0) {
        const int64_t us = std::max<int64_t>(held * 1000000 / byteRate, 2000);
        deadline = std::min(deadline, now + std::chrono::microseconds(us));
    }
    p.starving_ = !sound;
    p.notEmpty_.wait_until(locker, deadline);
    p.starving_ = false;
}

void PlayerRun::Run()
{
    output.setBufferSize(int(byteRate / 10));
    stream = output.start();
    granted = output.bufferSize() > 0 ? output.bufferSize() : int(byteRate / 10);
    period = output.periodSize();

    while (p.running_) {
        {
            std::unique_lock<std::mutex> locker(p.mutex_);
            if (!p.running_)
                break;
            if (p.flushing_) {
                Flush(locker);
                continue;
            }
            if (!p.playing_) {
                // Paused before a picture showed (a pause while the item loaded): its first
                // picture shows now, so the paused item is not a black screen.
                if (!pictureShown && !p.pictures_.empty()) {
                    AVFrame* picture = p.pictures_.front();
                    p.pictures_.pop_front();
                    p.queuedBytes_ -= FrameBytes(picture);
                    p.NotifyRoom();
                    p.NotifyIfDrained();
                    locker.unlock();
                    pictureShown = true;
                    lastShown = Clock::now();
                    if (FrameObserver* o = TheFrameObserver())
                        o->PictureShown();
                    Q_EMIT p.Paint(AdoptVideoFrame(picture));
                    continue;
                }
                p.parked_ = true;
                p.resume_.wait(locker);
                p.parked_ = false;
                continue;
            }
        }
        if (Failed())
            break;
        const int free = output.bytesFree();
        const int64_t consumed = std::max<int64_t>(written - std::max(granted - free, 0), 0);
        const int room = Fill(free);
        const auto now = Clock::now();
        clock.Observe(consumed, written, now);
        Clock::time_point next;
        ShowDue(now, &next);
        Sleep(now, room, written - consumed, next);
    }
    output.stop();
}
