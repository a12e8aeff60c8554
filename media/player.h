// Player — the playback thread: turns the play queue into sound and pictures.
//
// Audio and video frames share one queue in the order the Decoder produced them. The thread
// writes audio to the output device in whole periods and blocks while the device is full, and
// hands each video frame on (`Paint`) as soon as it reaches the head of the queue. The device's
// consumption is the only clock.
//
// Threads:
//   - Decoder thread: Push, Clear (after seeks), WaitDrained, Launch.
//   - Interface thread: SetPlaying / Wake (pause, resume), Stop, Clear (seek).
//   - Player thread: run(); the audio output object lives and dies on it.
// The queue, its length and flag changes made together with queue changes are guarded by
// mutex_. running/playing/flushing are atomics because the Decoder and the interface read them
// without the lock.
#pragma once

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "media/video_frame.h"

extern "C" {
struct AVFrame;
}

class Player : public QThread {
    Q_OBJECT
public:
    // Frames above this count make Push wait (once) for room.
    static constexpr int kMaxQueued = 30;

    // stopFlag: the owner's stop flag, set when the audio output fails fatally (may be null).
    explicit Player(std::atomic<bool>* stopFlag = nullptr, QObject* parent = nullptr);
    ~Player() override;  // stops and joins the thread

    // Decoder thread. Waits for the previous run to end, takes device and format, sets running,
    // sets playing to the given state and starts the thread at time-critical priority.
    void Launch(const QAudioDeviceInfo& device, const QAudioFormat& format, bool playing = true);

    // Decoder thread. Takes ownership of frame. A video frame has width != 0; an audio frame
    // holds interleaved samples in the output format in data[0]. Released at once when not
    // running; waits once on not-full when more than kMaxQueued frames are queued.
    void Push(AVFrame* frame);

    // Any thread. Releases every queued frame and wakes a waiting Push.
    void Clear();

    // Decoder thread. Returns when the queue is empty or the player is not running (checks every
    // 50 ms; also returns when *abort becomes true, if given).
    void WaitDrained(const std::atomic<bool>* abort = nullptr);

    // Any thread. running := false, playing := true, wake every condition, Clear. Does not join.
    void Stop();

    // Sets the playing flag; true also wakes the resume condition.
    void SetPlaying(bool playing);
    // A seek emptied the queue: drop audio until the next picture is shown, and wake a paused
    // thread so it can show that picture.
    void StartFlushing();

    int Length() const;
    bool isRunningFlag() const { return running_.load(); }
    bool isPlaying() const { return playing_.load(); }
    bool isFlushing() const { return flushing_.load(); }
    QAudioFormat format() const;  // valid after Launch

Q_SIGNALS:
    // Emitted on the Player thread. Connect with Qt::DirectConnection to forward, or queued to
    // receive on another thread; the frame travels by value (see video_frame.h).
    void Paint(VideoFrame frame);
    // The audio output reached a fatal state (QAudio::Error value: 1 open, 2 I/O, 4 fatal).
    void OutputFailed(int state);

protected:
    void run() override;

private:
    // Pops one frame; null when the run should start over (stopped, paused or woken).
    AVFrame* TakeHead();
    void ReleaseAll(std::deque<AVFrame*>& frames);

    std::atomic<bool>* stopFlag_;
    std::atomic<bool> running_{false};
    std::atomic<bool> playing_{false};
    std::atomic<bool> flushing_{false};

    // Set by Launch on the Decoder thread before start(); read by run() (start() orders them).
    QAudioDeviceInfo device_;
    QAudioFormat format_;

    // protected by mutex_ (standard primitives rather than Qt's: their waits are visible to the
    // thread checker)
    mutable std::mutex mutex_;
    std::condition_variable notEmpty_;
    std::condition_variable notFull_;
    std::condition_variable resume_;
    std::deque<AVFrame*> queue_;  // owned frames, oldest first
    int length_ = 0;
};
