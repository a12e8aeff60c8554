// Decoder — plays one media item at a time: opens the item's container file while it may still
// be arriving, builds the audio and video decoders and filter graphs, reads packets in file
// order, decodes and filters them and hands the frames to the Player thread.
//
// Threads and ownership:
//   - Constructed on the interface thread, which then calls the control operations (Start,
//     SetPlaying, SetRate, SetGain, SetSize, Seek, Stop, SetCourse). They only set flags and wake
//     threads (Start also reads the saved position from the database).
//   - The work runs on the Decoder's worker thread (time-critical priority); each item runs as
//     one posted call (Run) on it, including every blocking wait for data.
//   - It owns the Player (playback thread, restarted per item) and the Downloader (own thread,
//     lives as long as the Decoder).
//   - Signals are emitted on the Decoder thread, except Paint (Player thread) and Downloading
//     (Downloader or Decoder thread); connect them queued (the default) from interface objects.
//   - Flags written by the interface and read by the workers are std::atomic.
//   - One stop signal (StopSignal) serves the item: Stop raises it, the Decoder thread waits on
//     it for bytes (the Downloader notifies it), for the play queue to drain (the Player
//     notifies it) and for a seek (Seek notifies it).
//
// The life of an item: every Start takes a new generation number (returned to the caller);
// Stop marks every generation up to the newest stopped, and nothing later clears that, so a
// Stop made before a queued Start begins to run still ends it. Every signal carries the
// generation of the item it is about; a receiver drops what is not about its current item.
// Downloading is never emitted for an item before its Started.
//
// The wanted play/pause state is recorded by SetPlaying whenever an item is current, also while
// it is still loading, and applied when its playback begins; each Start wants playing.
//
// Failures end the current item: every FFmpeg object is released by its RAII owner and, unless
// the item was being stopped, `Error(code, detail, text)` is emitted. The Decoder stays usable.
#pragma once

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

#include "media/media_item.h"
#include "media/post_call.h"
#include "media/video_frame.h"
#include "media/wait.h"

class Player;
class Downloader;
class ByteSource;
class ContainerReader;
struct DecoderItemRun;

// Text settings are owned by the interface thread; Start copies them here.
struct AudioTextSettings {
    QString adevice = QStringLiteral("Default Output Device");
    QString asample = QStringLiteral("Auto");
};

class Decoder : public QObject {
    Q_OBJECT
public:
    explicit Decoder(QObject* parent = nullptr);
    ~Decoder() override;  // StopAndQuit when still running

    // ---- control operations (interface thread) ----

    // Course folder and download base (".<domain>/<lid>/<token>/<cid>/") of the open course.
    void SetCourse(const QString& folder, const QString& downloadBase);

    // Queues Run for a copy of item and returns its generation (never 0). With `pcont` on, the
    // saved position (metas key 0) is the start second. Copies `adevice`/`asample` from
    // gSettings at this moment. The new item wants to play.
    quint32 Start(const MediaItem& item);
    // mode 1 play, 0 pause, -1 toggle: sets the wanted state of the current item (applied at
    // once when it plays, when its playback begins otherwise). Returns the new wanted state;
    // false, changing nothing, when no item is current (none started since the last Stop).
    bool SetPlaying(int mode);
    void SetRate(double speed);   // 0.5 … 4.0
    void SetGain(double gain);    // 0.0 … 1.0
    void SetSize(int width, int height);  // video surface size in pixels
    // Seek to second with mode 0 (nearest seek point), 1 (backward), 16 (forward). Ignored while
    // a seek is pending or nothing is open; refused (only remembered) beyond downloadedSecond.
    void Seek(int second, int mode);
    // Ends the current item silently, and any started after it whose run has not begun.
    void Stop();
    // Stop, then ends the Decoder thread and waits for it (the Decoder takes no item after it).
    void StopAndQuit();

    // Start calls not yet finished (read by the interface to refuse piling up starts).
    int pendingStarts() const { return pendingStarts_.load(); }
    int downloadedSecond() const { return downloadedSecond_.load(); }
    int duration() const { return duration_.load(); }
    bool isOpened() const { return opened_.load(); }

    // Recomputes the highest playable second from the downloader's stored byte count; emits
    // Downloading when it grew. Runs on the downloader thread after every stored chunk and on
    // the Decoder thread at open; serialised by one lock. Nothing changes while no item is open.
    void UpdateDownloadedSecond();

    bool stopping() const { return stop_.IsRaised(); }
    bool seekPending() const { return seekPending_.load(); }
    // The last packet of the open item has been read (it may still be playing out).
    bool endReached() const { return endReached_.load(); }
    // The wanted play/pause state (see SetPlaying).
    bool wantsPlaying() const { return wantPlaying_.load(); }
    // The owned threads, for tests and diagnostics; do not drive them directly.
    Player& player() { return *player_; }
    Downloader& downloader() { return *downloader_; }

Q_SIGNALS:
    // Every signal's first argument is the generation of the item it is about (see Start).
    // The item is open and decoding begins; picture size, 0 × 0 for audio-only items.
    void Started(quint32 generation, MediaItem item, int width, int height);
    // The highest playable second grew to t.
    void Downloading(quint32 generation, int t);
    // Waiting for bytes: fraction of the target reached, with the downloader's retry text.
    void Loading(quint32 generation, double fraction, QString text = QString());
    // The item begins opening (before any other signal about it).
    void Opening(quint32 generation);
    // The audio position reached a new second (afterSeek: the first report after a jump).
    void Playing(quint32 generation, int second, bool afterSeek = false);
    // The last sound and picture were played; the item is paused and goes back to its start.
    void Ended(quint32 generation);
    // A video frame reached the head of the play queue (Player thread).
    void Paint(quint32 generation, VideoFrame frame);
    // A failure ended the item.
    void Error(quint32 generation, int code, int detail = 0, QString text = QString());

private:
    friend struct DecoderItemRun;

    // One item, on the Decoder thread: open, decode until stopped, clean up, report a failure.
    void Run(quint32 generation, const MediaItem& item, int startSecond, const QString& folder,
             const QString& downloadBase, const AudioTextSettings& texts);
    // Decoder thread: starts the Player in the wanted play/pause state.
    void LaunchPlayer(const QAudioDeviceInfo& device, const QAudioFormat& format);
    // Decoder thread: the end of item `generation` paused it; the wanted state follows, unless
    // a newer item was started (or this one stopped) meanwhile.
    void PauseAtEnd(quint32 generation);

    // The item's stop signal, shared with the byte source, the Player and the Downloader
    // (declared before them: they hold it).
    StopSignal stop_;

    std::unique_ptr<Player> player_;
    std::unique_ptr<Downloader> downloader_;
    std::unique_ptr<ByteSource> byteSource_;  // reads file_ for the container reader

    // Generations: generation_ is the newest Start (written by the interface only), stoppedUpTo_
    // the newest one Stop ended; runGeneration_ is the item the Decoder thread runs (or ran
    // last). stop_ is raised exactly while "runGeneration_ <= stoppedUpTo_"; generationLock_
    // makes a Stop and the start of a run exclusive, so that a run that begins after its Stop
    // still sees it.
    std::mutex generationLock_;
    std::atomic<quint32> generation_{0};
    std::atomic<quint32> stoppedUpTo_{0};
    std::atomic<quint32> runGeneration_{0};

    // The wanted play/pause state; playLock_ orders its changes with the Player's launch.
    std::mutex playLock_;
    std::atomic<bool> wantPlaying_{true};

    // written by the interface, polled by the Decoder thread
    std::atomic<double> speed_{1.0};
    std::atomic<double> gain_{1.0};
    std::atomic<bool> sizeChanged_{false};
    std::atomic<bool> rateChanged_{false};
    std::atomic<bool> gainChanged_{false};
    std::atomic<bool> seekPending_{false};
    std::atomic<int> seekRequests_{0};   // accepted Seek calls; read by the end of the media
    std::atomic<int> seekTarget_{0};
    std::atomic<int> seekMode_{0};
    std::atomic<int> width_{0};
    std::atomic<int> height_{0};
    std::atomic<int> pendingStarts_{0};

    // Decoder thread, read by others
    std::atomic<bool> opened_{false};
    std::atomic<bool> endReached_{false};
    std::atomic<int> duration_{-1};
    std::atomic<qint64> fileSize_{0};

    // downloaded-second state: protected by downloadedLock_ (read atomically by the interface)
    std::mutex downloadedLock_;
    std::atomic<int> downloadedSecond_{-1};
    const ContainerReader* reader_ = nullptr;  // the open item's index; null while none is open

    // interface thread; Start hands copies to the Decoder thread
    QString folder_;
    QString downloadBase_;

    // The media file: read by the Decoder thread through byteSource_, written by the
    // Downloader thread; positioned transfers on both sides hold Downloader::lock().
    QFile file_;

    // Last: ended first, before the members a run uses.
    WorkerThread worker_{QStringLiteral("Decoder"), QThread::TimeCriticalPriority};
};
