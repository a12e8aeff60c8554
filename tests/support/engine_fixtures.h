// Test helpers for the playback engine: packed lessons made with ffmpeg (cached under
// LUMBO_FIXTURE_DIR/engine), installing a lesson into a course folder, a recorder of the null
// sink's monitor and a small analysis of what it recorded, and a recorder of the decoder's
// signals. (A download server that holds bytes back: support/gated_server.h.)
#pragma once

#include "support/wait.h"

#include "media/container_pack.h"
#include "media/decoder.h"
#include "media/media_item.h"
#include "media/video_frame.h"
#include "store/error.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

extern "C" {
#include <libavutil/frame.h>
}

#include <QObject>

#include <functional>
#include <vector>

// Packing is passed in so that this support library needs no media code of its own: the
// inline functions below are compiled into the test, which links the media library.
using EnginePackFn = std::function<bool(const QString& source, const QString& packed, QString* error)>;
QString EngineFixtureDir();
// Makes (once) the source with ffmpegArgs + output and packs it; the packed path, or empty.
QString EngineCachedLesson(const QString& name, const QString& sourceName, const QStringList& ffmpegArgs,
                           const EnginePackFn& pack);
QStringList EngineToneInput(int seconds);  // lavfi 1 kHz sine of amplitude 0.5, AAC options
// testsrc2 of the given size, frame rate and length with the tone; x264 with a key frame every
// keyEvery frames and no B-frames; AAC at audioRate. The defaults: 12 s 720p30, a key every 2 s.
QStringList EngineVideoInput(const QString& size = QStringLiteral("1280x720"), int rate = 30, int seconds = 12,
                             int keyEvery = 60, const QString& audioRate = QStringLiteral("192k"));

inline bool EnginePack(const QString& source, const QString& packed, QString* error)
{
    const PackResult result = PackMedia(source, packed, PackOptions());
    if (!result.ok && error)
        *error = result.error;
    return result.ok;
}

// Packed lessons; an empty string when making one failed (the reason goes to stderr).
// tone: 4 s, 1 kHz sine of amplitude 0.5 on both channels, 48 kHz stereo AAC, audio only.
inline QString EngineToneLesson()
{
    return EngineCachedLesson(QStringLiteral("tone.vexa"), QStringLiteral("tone.m4a"), EngineToneInput(4), EnginePack);
}
// longTone: 40 s, same sound, audio only (resume rules need more than 30 s).
inline QString EngineLongToneLesson()
{
    return EngineCachedLesson(QStringLiteral("long-tone.vexa"), QStringLiteral("long-tone.m4a"), EngineToneInput(40),
                              EnginePack);
}
// video: 12 s, 1280 × 720 at 30 fps (testsrc2), H.264 without B-frames, a seek point every
// 2 s, with the 1 kHz tone. EngineVideoSource() is the file it was packed from.
inline QString EngineVideoLesson()
{
    return EngineCachedLesson(QStringLiteral("video.vexa"), QStringLiteral("video.mp4"), EngineVideoInput(), EnginePack);
}
inline QString EngineVideoSource()
{
    EngineVideoLesson();
    return EngineFixtureDir() + QStringLiteral("/video.mp4");
}

// Runs ffmpeg with args (-y and quiet logging added); false with the output in *error.
bool EngineRunFfmpeg(const QStringList& args, QString* error = nullptr);

// Copies packed into folder under the item name for id (12 bytes) and returns the item with the
// file's size as its standard variant (server mask 1).
MediaItem EngineInstall(const QString& packed, const QString& folder, const QByteArray& id);
QByteArray EngineId(int n);  // a 12-byte id ending in n

// parecord on "vsink.monitor" (48 kHz stereo s16 WAV). Needs PULSE_SERVER.
class MonitorRecorder {
public:
    ~MonitorRecorder();
    // Starts recording into path and returns once data arrives (false after 5 s without).
    bool Start(const QString& path);
    // Returns once the recording holds silenceSeconds of silence after its last loud sample,
    // or timeoutMs passed; false on timeout.
    bool WaitForTrailingSilence(double silenceSeconds, int timeoutMs);
    // Stops with SIGINT so the buffer is written out.
    void Stop();

private:
    QProcess process_;
    QString path_;
};

struct WavAnalysis {
    bool ok = false;
    int channels = 0;
    int rate = 0;
    double loudSeconds = 0;   // from the first to the last sample above the threshold
    double rmsDbfs = -200;    // RMS of the loud part (middle 80 %), dB below full scale
    double frequency = 0;     // from zero crossings of the loud part, Hz
};
// Reads a 16-bit PCM WAV (as parecord writes it, data size possibly unset). Level and frequency
// are taken over the middle 80 % of the loud part.
WavAnalysis AnalyseWav(const QString& path, double threshold = 0.02);
// The same, with level and frequency taken over [fromSeconds, toSeconds) of the loud part:
// seconds after its first loud sample, or, when negative, before its last one.
WavAnalysis AnalyseWavSpan(const QString& path, double fromSeconds, double toSeconds, double threshold = 0.02);

// Records a Decoder's signals on the interface thread (queued connections).
class EngineEvents : public QObject {
public:
    // Inline: the connections name the Decoder's signals, which live in the media library.
    explicit EngineEvents(Decoder& decoder)
    {
        connect(&decoder, &Decoder::Started, this, [this](quint32 g, MediaItem, int w, int h) {
            ++started;
            startedWidth = w;
            startedHeight = h;
            generations.push_back(g);
        });
        connect(&decoder, &Decoder::Opening, this, [this](quint32) { playing.emplace_back(kOpening, false); });
        connect(&decoder, &Decoder::Playing, this,
                [this](quint32, int second, bool afterSeek) { playing.emplace_back(second, afterSeek); });
        connect(&decoder, &Decoder::Ended, this, [this](quint32) { playing.emplace_back(kEnded, false); });
        connect(&decoder, &Decoder::Error, this,
                [this](quint32, int code, int detail, QString text) { errors.push_back({code, detail, text}); });
        connect(&decoder, &Decoder::Loading, this, [this](quint32, double f, QString) {
            loading.push_back(f);
            loadingAfter.push_back(lastPlaying());
        });
        connect(&decoder, &Decoder::Downloading, this, [this](quint32, int t) { downloading.push_back(t); });
        connect(&decoder, &Decoder::Paint, this, [this](quint32, VideoFrame frame) {
            paintPts.push_back(frame ? frame->pts : -1);
            if (keepFrames)
                frames.push_back(frame);
        });
    }
    // Marks of Opening and Ended in the ordered log of positions.
    static constexpr int kOpening = -1;
    static constexpr int kEnded = -2;
    // Counts and contents, valid on the interface thread.
    int started = 0;
    int startedWidth = -1, startedHeight = -1;
    std::vector<quint32> generations;   // of every Started
    std::vector<std::pair<int, bool>> playing;  // Playing seconds, with kOpening and kEnded
    std::vector<ErrorTriple> errors;
    std::vector<double> loading;
    std::vector<int> loadingAfter;      // the last Playing second when each Loading came
    std::vector<int> downloading;
    std::vector<int64_t> paintPts;
    std::vector<VideoFrame> frames;  // kept only while keepFrames
    bool keepFrames = false;
    int lastPlaying() const { return playing.empty() ? -100 : playing.back().first; }
    bool sawPlaying(int second) const;
    void clear();
};
