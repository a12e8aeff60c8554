// Player — the playback thread over the play queue.
#include "media/player.h"

#include <QAudioOutput>

#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

// A byte FIFO that only grows when a frame is larger than the room left (atempo at low speed
// emits frames longer than the decoder's).
class ByteFifo {
public:
    explicit ByteFifo(size_t capacity) { data_.reserve(capacity); }
    size_t size() const { return data_.size() - head_; }
    void Append(const uint8_t* bytes, size_t n)
    {
        if (head_ > 0 && head_ >= data_.size() / 2) {
            data_.erase(data_.begin(), data_.begin() + std::ptrdiff_t(head_));
            head_ = 0;
        }
        data_.insert(data_.end(), bytes, bytes + n);
    }
    void Take(char* out, size_t n)
    {
        std::memcpy(out, data_.data() + head_, n);
        head_ += n;
    }

private:
    std::vector<uint8_t> data_;
    size_t head_ = 0;
};

void FreeFrame(AVFrame* frame)
{
    av_frame_free(&frame);
}

}  // namespace

Player::Player(std::atomic<bool>* stopFlag, QObject* parent) : QThread(parent), stopFlag_(stopFlag)
{
    RegisterVideoFrameType();
}

Player::~Player()
{
    Stop();
    wait();
}

void Player::Launch(const QAudioDeviceInfo& device, const QAudioFormat& format, bool playing)
{
    wait();
    device_ = device;
    format_ = format;
    // Reset here rather than in run(): a seek may raise it before the new thread gets going.
    flushing_ = false;
    running_ = true;
    playing_ = playing;
    start(QThread::TimeCriticalPriority);
}

QAudioFormat Player::format() const
{
    return format_;
}

void Player::Push(AVFrame* frame)
{
    if (!running_) {
        FreeFrame(frame);
        return;
    }
    std::unique_lock<std::mutex> locker(mutex_);
    if (length_ > kMaxQueued)
        notFull_.wait(locker);
    if (!running_) {
        locker.unlock();
        FreeFrame(frame);
        return;
    }
    queue_.push_back(frame);
    ++length_;
    notEmpty_.notify_all();
}

void Player::ReleaseAll(std::deque<AVFrame*>& frames)
{
    for (AVFrame* f : frames)
        FreeFrame(f);
    frames.clear();
}

void Player::Clear()
{
    std::deque<AVFrame*> dropped;
    {
        std::unique_lock<std::mutex> locker(mutex_);
        dropped.swap(queue_);
        length_ = 0;
        notFull_.notify_all();
    }
    ReleaseAll(dropped);
}

void Player::WaitDrained(const std::atomic<bool>* abort)
{
    for (;;) {
        {
            std::unique_lock<std::mutex> locker(mutex_);
            if (length_ == 0 || !running_)
                return;
        }
        if (abort && abort->load())
            return;
        QThread::msleep(50);
    }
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
}

void Player::StartFlushing()
{
    std::unique_lock<std::mutex> locker(mutex_);
    flushing_ = true;
    resume_.notify_all();
}

int Player::Length() const
{
    std::unique_lock<std::mutex> locker(mutex_);
    return length_;
}

AVFrame* Player::TakeHead()
{
    std::unique_lock<std::mutex> locker(mutex_);
    if (!playing_ && !flushing_) {
        resume_.wait(locker);
        // A wake that did not resume (a spurious one, or a seek of an audio-only item) must not
        // play a frame while paused.
        if (!playing_ && !flushing_)
            return nullptr;
    }
    if (queue_.empty() && running_)
        notEmpty_.wait(locker);
    if (queue_.empty() || !running_)
        return nullptr;
    AVFrame* frame = queue_.front();
    queue_.pop_front();
    --length_;
    // A picture ends the flushing that was in force when it left the queue. Clearing it here,
    // under the lock, keeps a seek that raises it again a moment later from being undone.
    if (frame->width != 0)
        flushing_ = false;
    notFull_.notify_all();
    return frame;
}

void Player::run()
{
    const int b = format_.bytesPerFrame();
    QAudioOutput output(device_, format_);
    output.setBufferSize(format_.sampleRate() * b / 10);
    QIODevice* stream = output.start();

    const int granted = output.bufferSize() > 0 ? output.bufferSize() : format_.sampleRate() * b / 10;
    const int period = output.periodSize();
    // Room for one filtered frame at the lowest speed (0.5 stretches a 2,048-sample frame to
    // about 4,096 samples) plus one period; never less than twice the device buffer.
    ByteFifo fifo(size_t(std::max(2 * granted, 8192 * std::max(b, 1) + std::max(period, 0))));
    std::vector<char> staging(size_t(std::max(period, 0)));

    while (running_) {
        AVFrame* frame = TakeHead();
        if (!frame)
            continue;

        if (frame->width != 0) {
            Q_EMIT Paint(AdoptVideoFrame(frame));
            continue;
        }
        if (flushing_) {
            FreeFrame(frame);
            continue;
        }

        // The state is read before each audio frame: a device that failed to open (no server,
        // period size 0) is reported here rather than spinning on bytesFree().
        const QAudio::Error state = stream ? output.error() : QAudio::OpenError;
        if ((state != QAudio::NoError && state != QAudio::UnderrunError) || period <= 0) {
            FreeFrame(frame);
            if (stopFlag_)
                stopFlag_->store(true);
            Stop();
            Q_EMIT OutputFailed(state != QAudio::NoError ? int(state) : int(QAudio::OpenError));
            break;
        }
        fifo.Append(frame->data[0], size_t(b) * size_t(frame->nb_samples));
        FreeFrame(frame);

        while (fifo.size() >= size_t(period) && running_) {
            fifo.Take(staging.data(), size_t(period));
            while (output.bytesFree() < period && running_)
                QThread::msleep(3);
            if (!running_)
                break;
            stream->write(staging.data(), period);
        }
    }
    output.stop();
}
