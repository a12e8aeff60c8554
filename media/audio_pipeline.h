// AudioPipeline — the audio path of one item: AAC decoder, the five-filter graph
// ("ain" → "atempo" → "avolume" → "aformat" → "aout") that applies speed and volume and reaches
// the output device's format, and the choice of output device and format.
//
// Thread: the Decoder thread only (setup, decoding, run-time commands). The helpers that build
// argument strings and pick the format are pure and callable anywhere.
// Failure: Setup returns the error triple of the first failing step (codes 640–659, detail the
// FFmpeg error where one exists); per-packet failures are silent.
#pragma once

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QString>

#include <cstdint>
#include <functional>

#include "media/ff_ptr.h"
#include "store/error.h"

struct ContainerStream;
class Player;

// Settings the audio setup reads, copied on the interface thread (texts) or read once per item.
struct AudioSettings {
    QString adevice = QStringLiteral("Default Output Device");
    QString asample = QStringLiteral("Auto");
    int arate = 0;  // Hz, 0: device's preferred rate
    int amono = 0;  // non-zero: one output channel
    int aamp = 0;   // volume filter multiplies by aamp + 1
    double speed = 1.0;
    double gain = 1.0;
};

struct AudioOutputChoice {
    QAudioFormat format;
    QString sampleName;  // FFmpeg name of the interleaved output format: s16, s32, u8 or flt
};

// Number in shortest form with 6 significant digits ("1", "1.5", "0.35").
QString FilterNumber(double value);

// The default output device, replaced by every device of realm "default" named exactly adevice
// (the last match wins).
QAudioDeviceInfo ChooseAudioDevice(const QString& adevice);

// Output format from the device's preferred one, the decoder's channel count and rate, and the
// settings. A preferred format without a rate (no device) keeps the decoder's rate.
AudioOutputChoice ChooseAudioFormat(QAudioFormat preferred, int decoderChannels,
                                    int decoderRate, int arate, int amono, const QString& asample);

// "sample_rate=…:sample_fmt=…:channel_layout=0x…:time_base=…/…"
QString AudioInArgs(int sampleRate, const char* sampleFormatName, uint64_t layoutMask,
                    int tbNum, int tbDen);
// "sample_rates=…:sample_fmts=…:channel_layouts=…c"
QString AudioFormatArgs(int sampleRate, const QString& sampleName, int channels);
// "volume" value for a gain and an amplification step.
inline double VolumeFactor(int aamp, double gain) { return (aamp + 1) * gain; }

class AudioPipeline {
public:
    // Builds decoder and graph for stream and picks device and format (also returned through
    // device()/format()). Does not start the Player.
    ErrorTriple Setup(const ContainerStream& stream, const AudioSettings& settings);

    // Sends packet and receives one frame into frame. False when either step failed (the
    // packet is then dropped).
    bool Decode(const AVPacket* packet, AVFrame* frame);
    // Feeds frame to the graph and hands every frame it delivers to sink, which takes
    // ownership. Delivered frames carry media time in µs: pts where they start (counted from
    // frame's own pts) and pkt_duration the media time they cover (their playing time × the
    // speed). A refused frame is dropped silently.
    void Filter(AVFrame* frame, const std::function<void(AVFrame*)>& sink);
    // Filter into the play queue.
    void FilterAndQueue(AVFrame* frame, Player& player);

    // Run-time commands; return the FFmpeg result (< 0 on failure).
    int SendTempo(double speed);
    int SendVolume(double factor);

    void FlushDecoder();
    void Reset();  // releases decoder and graph

    bool isOpen() const { return bool(codec_); }
    AVRational timeBase() const { return timeBase_; }
    const QAudioDeviceInfo& device() const { return device_; }
    const QAudioFormat& format() const { return format_; }
    QString sampleName() const { return sampleName_; }
    int decoderChannels() const;

private:
    ff::Graph graph_;
    ff::Codec codec_;
    AVFilterContext* in_ = nullptr;   // owned by graph_
    AVFilterContext* out_ = nullptr;  // owned by graph_
    AVRational timeBase_{1, 1000000};
    double tempo_ = 1.0;  // the speed "atempo" runs at
    QAudioDeviceInfo device_;
    QAudioFormat format_;
    QString sampleName_;
};
