// Player — the playback thread: turns the play queue into sound and pictures.
//
// The Decoder queues sound and pictures in file order. The thread writes sound to the output
// device in whole periods, waking when the device has room for them, and shows each picture
// (`Paint`) when the sound heard reaches the picture's time: the device's consumption is the
// clock (see AudioClock). The first picture after a start or a seek is shown at once. A picture
// whose successor is already due when it comes up is dropped rather than shown late.
//
// Every queued frame carries media times in microseconds: pts (where it starts) and
// pkt_duration (how much media time it covers; for sound at speed 2 that is twice its playing
// time). A picture has width != 0; sound holds interleaved samples in the output format in
// data[0].
//
// The queue is bounded by time and bytes, not by frames: Push waits while the queued sound
// covers kAheadUs of playing time, while the pictures span kAheadUs of media time and the clock
// runs, or while the frames take ByteBound() and kMinAheadUs of sound is queued. Each limit only
// holds while the Player can make room without the frame being pushed, so a wait always ends
// (when paused, with the resume, a seek or a stop). A Push that found the queue full goes on
// once it has drained to half of every bound: the Decoder then decodes in bursts of several
// frames instead of waking for each frame the Player takes, which keeps the decoder's
// pictures in the processor's caches and saves the wake-ups.
//
// Threads:
//   - Decoder thread: Launch, WaitForRoom, Push, Clear (after seeks), WaitDrained, Join,
//     StartFlushing.
//   - Interface thread: SetPlaying (pause, resume), Stop, Clear (seek).
//   - Player thread: the object's worker thread, where Launch posts each run's playback loop;
//     the audio output object lives and dies in that loop.
// The queues, their byte counts and flag changes made together with queue changes are guarded
// by mutex_. running/playing/flushing, the published clock and the output error are atomics
// because other threads read them without the lock.
//
// Failure: a fatal output state (QAudio::Error 1 open, 2 I/O, 4 fatal; underruns are not) stops
// the Player and is kept in OutputError(); the Decoder reads it and ends the item.
#pragma once

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QObject>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

#include "media/audio_clock.h"
#include "media/post_call.h"
#include "media/video_frame.h"
#include "media/wait.h"

extern "C" {
struct AVFrame;
}

struct PlayerRun;

class Player : public QObject {
    Q_OBJECT
public:
    // Bounds of the play queue (see above): playing time of sound and span of pictures, in µs;
    // bytes, enforced while at least kMinAheadUs of sound is queued. The bytes follow the size of
    // the pictures: small ones are bounded by their span alone, large ones (a big window, full
    // screen) by kPicturesByBytes of them, so that the pictures queued (and the pool the scaler
    // keeps for them) do not grow with the window.
    static constexpr int64_t kAheadUs = 200000;
    static constexpr int64_t kMinAheadUs = 100000;
    static constexpr int64_t kMinBytes = int64_t(8) << 20;
    static constexpr int64_t kMaxBytes = int64_t(32) << 20;
    static constexpr int64_t kPicturesByBytes = 3;
    static constexpr int64_t ByteBound(int64_t pictureBytes)
    {
        const int64_t bound = kPicturesByBytes * pictureBytes;
        return bound < kMinBytes ? kMinBytes : bound > kMaxBytes ? kMaxBytes : bound;
    }

    // Starts the Player thread (time-critical priority), idle until Launch. wake: the stop
    // signal to notify when the queue runs dry or the Player stops, for WaitDrained (outlives
    // this object); none: the Player keeps its own.
    explicit Player(StopSignal* wake = nullptr);
    ~Player() override;  // stops and ends the thread

    // Decoder thread. Waits for the previous run to end, takes device and format, clears the
    // output error, sets running, sets playing to the given state and starts the run.
    void Launch(const QAudioDeviceInfo& device, const QAudioFormat& format, bool playing = true);

    // Decoder thread. Takes ownership of frame (see the header comment for its times). Released
    // at once when not running; waits for room while the queue is at its bound.
    void Push(AVFrame* frame);

    // Decoder thread. Waits as Push would, while the queue is at its bound, before the frame
    // is made: a picture is then scaled only once there is room for it, and no scaled picture
    // (5.5 MB at 1566 × 880) waits beside a full queue. Returns at once when not running.
    void WaitForRoom();

    // Any thread. Releases every queued frame and wakes a waiting Push or WaitForRoom.
    void Clear();

    // Decoder thread. Returns when the queue is empty, the Player is not running, or the stop
    // signal is raised.
    void WaitDrained();
    // Decoder thread. Returns once the current run (if any) has ended; call after Stop.
    void Join();

    // Any thread. running := false, playing := true, wake every condition, Clear. Does not join.
    void Stop();

    // Sets the playing flag; true also wakes the resume condition.
    void SetPlaying(bool playing);
    // A seek emptied the queue: drop sound until the next picture is shown, show that picture
    // at once (also while paused) and restart the clock from the sound that follows it.
    void StartFlushing();

    int Length() const;           // frames queued
    int64_t QueuedBytes() const;  // bytes held by the queued frames
    // Playing time of the queued sound, in microseconds.
    int64_t QueuedSoundUs() const;
    // Media time heard (µs) as of the Player's last wake; kNoClock before the first sound after
    // a start or a seek. Any thread.
    int64_t ClockUs() const { return clockUs_.load(); }
    // 0 while the output works; the QAudio::Error value that stopped the last run otherwise.
    int OutputError() const { return outputError_.load(); }
    bool isRunningFlag() const { return running_.load(); }
    bool isPlaying() const { return playing_.load(); }
    bool isFlushing() const { return flushing_.load(); }
    // The thread waits for playing to resume (takes nothing from the queue meanwhile).
    bool isParked() const { return parked_.load(); }
    QAudioFormat format() const;  // valid after Launch

Q_SIGNALS:
    // Emitted on the Player thread when a picture is due. Connect with Qt::DirectConnection to
    // forward, or queued to receive on another thread; the frame travels by value.
    void Paint(VideoFrame frame);

private:
    friend struct PlayerRun;

    // With mutex_ held. Whether the queue holds 1/share of any bound (see above); full at 1.
    bool Beyond(int share) const;
    bool Full() const { return Beyond(1); }
    // With mutex_ held in locker. When full, waits until the queue has drained to half its
    // bounds or the Player stops (the wait of Push and WaitForRoom).
    void WaitWhileFull(std::unique_lock<std::mutex>& locker);
    // After a removal: wakes a waiting Push once the queue has drained to half its bounds.
    void NotifyRoom()
    {
        if (!Beyond(2))
            notFull_.notify_all();
    }
    bool Drained() const { return sound_.empty() && pictures_.empty(); }
    // After a removal: wakes WaitDrained once the queue is empty.
    void NotifyIfDrained() { if (Drained()) wake_->Notify(); }
    int64_t SoundUs(int64_t bytes) const;
    void Publish(int64_t clockUs);

    std::atomic<bool> running_{false};
    std::atomic<bool> playing_{false};
    std::atomic<bool> flushing_{false};
    std::atomic<int64_t> clockUs_{kNoClock};
    std::atomic<int> outputError_{0};
    std::atomic<bool> parked_{false};  // written by the Player thread

    // Set by Launch on the Decoder thread before start(); read by run() (start() orders them)
    // and by Push (same thread as Launch).
    QAudioDeviceInfo device_;
    QAudioFormat format_;
    int64_t byteRate_ = 0;  // bytes of sound per second of playing time
    int bytesPerFrame_ = 0;

    // protected by mutex_ (standard primitives rather than Qt's: their waits are visible to the
    // thread checker)
    mutable std::mutex mutex_;
    std::condition_variable notEmpty_;  // Player thread: new frames, a seek, a stop
    std::condition_variable notFull_;   // Push: half empty, a clear, a stop
    std::condition_variable resume_;    // paused Player thread: play, a seek, a stop
    std::deque<AVFrame*> sound_;        // owned frames, oldest first
    std::deque<AVFrame*> pictures_;     // owned frames, oldest first
    int64_t queuedBytes_ = 0;
    int64_t pictureBytes_ = 0;  // the last picture pushed
    int64_t queuedSoundBytes_ = 0;      // of sound_, in the output format
    bool starving_ = false;             // the Player thread waits for frames to arrive

    StopSignal ownWake_;
    StopSignal* wake_;
    // Last: ended first by the destructor, before the members a run uses.
    WorkerThread worker_{QStringLiteral("Player"), QThread::TimeCriticalPriority};
};
