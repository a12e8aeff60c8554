// AudioPipeline — AAC decoder, audio filter graph, output device and format.
#include "media/audio_pipeline.h"

#include "media/container.h"
#include "media/player.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

// Prepares and runs the path from AAC packets to frames in the output device's format. Setup opens
// the decoder, picks device and format and links the filters; Decode then yields one frame per
// call and Filter pushes it through the graph, restamping what comes out in media time. The tempo
// kept in tempo_ must match the one the graph runs at, because those stamps are computed from it.
// The free helpers only choose formats or build argument strings.
QString FilterNumber(double value)
{
    // QString::number ignores the user's locale, so the decimal mark is a point whatever the
    // system language; 1.23456789 becomes "1.23457".
    return QString::number(value, 'g', 6);
}

QAudioDeviceInfo ChooseAudioDevice(const QString& adevice)
{
    QAudioDeviceInfo device = QAudioDeviceInfo::defaultOutputDevice();
    const auto devices = QAudioDeviceInfo::availableDevices(QAudio::AudioOutput);
    for (const QAudioDeviceInfo& d : devices) {
        if (d.realm() == QLatin1String("default") && d.deviceName() == adevice)
            device = d;
    }
    return device;
}

AudioOutputChoice ChooseAudioFormat(QAudioFormat format, int decoderChannels, int decoderRate,
                                    int arate, int amono, const QString& asample)
{
    format.setCodec(QStringLiteral("audio/pcm"));
    format.setChannelCount(amono ? 1 : decoderChannels);
    // An explicit rate wins over the device's preferred one; the decoder's rate steps in only when
    // neither gives a positive number.
    if (arate != 0)
        format.setSampleRate(arate);
    else if (format.sampleRate() <= 0)
        format.setSampleRate(decoderRate);
    if (format.byteOrder() != QAudioFormat::LittleEndian && format.byteOrder() != QAudioFormat::BigEndian)
        format.setByteOrder(QAudioFormat::LittleEndian);

    // Any other text, "Auto" included, matches no branch and leaves the device's preferred type
    // and size for the switch below. Float and UInt8 set no size here because the switch forces
    // it.
    if (asample == QLatin1String("Int16")) {
        format.setSampleType(QAudioFormat::SignedInt);
        format.setSampleSize(16);
    } else if (asample == QLatin1String("Int32")) {
        format.setSampleType(QAudioFormat::SignedInt);
        format.setSampleSize(32);
    } else if (asample == QLatin1String("Float")) {
        format.setSampleType(QAudioFormat::Float);
    } else if (asample == QLatin1String("UInt8")) {
        format.setSampleType(QAudioFormat::UnSignedInt);
    }

    AudioOutputChoice choice;
    switch (format.sampleType()) {
    case QAudioFormat::SignedInt:
        // Signed samples are either 16 or 32 bits wide: a preferred size of 24 becomes 16, so the
        // Qt format and the FFmpeg name cannot disagree.
        if (format.sampleSize() != 32)
            format.setSampleSize(16);
        choice.sampleName = format.sampleSize() == 32 ? QStringLiteral("s32") : QStringLiteral("s16");
        break;
    case QAudioFormat::UnSignedInt:
        format.setSampleSize(8);
        choice.sampleName = QStringLiteral("u8");
        break;
    case QAudioFormat::Float:
        format.setSampleSize(32);
        choice.sampleName = QStringLiteral("flt");
        break;
    // An unknown sample type, as an invalid preferred format has, ends up as signed 16 bit.
    default:
        format.setSampleType(QAudioFormat::SignedInt);
        format.setSampleSize(16);
        choice.sampleName = QStringLiteral("s16");
        break;
    }
    choice.format = format;
    return choice;
}

QString AudioInArgs(int sampleRate, const char* sampleFormatName, uint64_t layoutMask, int tbNum,
                    int tbDen)
{
    // The mask is written in hexadecimal: 48000 Hz, fltp, mask 3 and time base 1/48000 give
    // "sample_rate=48000:sample_fmt=fltp:channel_layout=0x3:time_base=1/48000".
    return QStringLiteral("sample_rate=%1:sample_fmt=%2:channel_layout=0x%3:time_base=%4/%5")
        .arg(sampleRate)
        .arg(QString::fromLatin1(sampleFormatName ? sampleFormatName : "none"))
        .arg(layoutMask, 0, 16)
        .arg(tbNum)
        .arg(tbDen);
}

QString AudioFormatArgs(int sampleRate, const QString& sampleName, int channels)
{
    // The trailing "c" makes FFmpeg read the number as a channel count, not as a layout mask.
    return QStringLiteral("sample_rates=%1:sample_fmts=%2:channel_layouts=%3c")
        .arg(sampleRate)
        .arg(sampleName)
        .arg(channels);
}

namespace {

// Creates one filter by type and instance name and initialises it with args.
ErrorTriple AddFilter(AVFilterGraph* graph, const char* type, const char* name, const QString& args,
                      int createCode, int initCode, AVFilterContext** out)
{
    *out = avfilter_graph_alloc_filter(graph, avfilter_get_by_name(type), name);
    // Creation and initialisation report separate codes; only initialisation has an FFmpeg result
    // to pass on as detail.
    if (!*out)
        return {createCode, 0, {}};
    const QByteArray a = args.toLatin1();
    const int rc = avfilter_init_str(*out, args.isEmpty() ? nullptr : a.constData());
    if (rc < 0)
        return {initCode, rc, {}};
    return {};
}

uint64_t LayoutMask(const AVCodecContext* codec)
{
    if (codec->ch_layout.order == AV_CHANNEL_ORDER_NATIVE && codec->ch_layout.u.mask)
        return codec->ch_layout.u.mask;
    // The container leaves the channel order unspecified; take the usual layout for the count.
    AVChannelLayout layout;
    av_channel_layout_default(&layout, codec->ch_layout.nb_channels);
    // Stays 0 when FFmpeg has no usual layout for this channel count.
    const uint64_t mask = layout.order == AV_CHANNEL_ORDER_NATIVE ? layout.u.mask : 0;
    av_channel_layout_uninit(&layout);
    return mask;
}

}  // namespace

int AudioPipeline::decoderChannels() const
{
    return codec_ ? codec_->ch_layout.nb_channels : 0;
}

void AudioPipeline::Reset()
{
    // Both pointers belong to graph_ and would dangle once it is released.
    in_ = out_ = nullptr;
    graph_.reset();
    codec_.reset();
}

ErrorTriple AudioPipeline::Setup(const ContainerStream& stream, const AudioSettings& s)
{
    // A failing step returns at once and leaves what was built so far in place until the next
    // Reset. Callers must go by the returned triple: isOpen() is already true once the codec
    // context exists.
    Reset();
    timeBase_ = stream.timeBase;
    // Matches the tempo that "atempo" is created with below; Filter scales durations by it.
    tempo_ = s.speed;

    const AVCodec* decoder = avcodec_find_decoder(stream.parameters->codec_id);
    if (!decoder)
        return {640, 0, {}};
    codec_.reset(avcodec_alloc_context3(decoder));
    if (!codec_)
        return {641, 0, {}};
    codec_->thread_count = 1;
    int rc = avcodec_parameters_to_context(codec_.get(), stream.parameters);
    if (rc < 0)
        return {642, rc, {}};
    codec_->thread_count = 1;
    codec_->pkt_timebase = stream.timeBase;
    rc = avcodec_open2(codec_.get(), decoder, nullptr);
    if (rc < 0)
        return {643, rc, {}};

    graph_.reset(avfilter_graph_alloc());
    if (!graph_)
        return {644, 0, {}};
    graph_->nb_threads = 1;

    AVFilterContext* tempo = nullptr;
    AVFilterContext* volume = nullptr;
    AVFilterContext* aformat = nullptr;
    ErrorTriple e = AddFilter(graph_.get(), "abuffer", "ain",
                              AudioInArgs(codec_->sample_rate, av_get_sample_fmt_name(codec_->sample_fmt),
                                          LayoutMask(codec_.get()), timeBase_.num, timeBase_.den),
                              645, 646, &in_);
    if (!e.isError())
        e = AddFilter(graph_.get(), "atempo", "atempo",
                      QStringLiteral("tempo=%1").arg(FilterNumber(s.speed)), 647, 648, &tempo);
    if (!e.isError())
        e = AddFilter(graph_.get(), "volume", "avolume",
                      QStringLiteral("volume=%1").arg(FilterNumber(VolumeFactor(s.aamp, s.gain))),
                      649, 650, &volume);
    if (e.isError())
        return e;

    // Chosen between the two groups of filters: the choice needs the opened decoder's channels and
    // rate, and "aformat" needs the chosen format in its arguments.
    device_ = ChooseAudioDevice(s.adevice);
    const AudioOutputChoice choice =
        ChooseAudioFormat(device_.preferredFormat(), codec_->ch_layout.nb_channels,
                          codec_->sample_rate, s.arate, s.amono, s.asample);
    format_ = choice.format;
    sampleName_ = choice.sampleName;

    e = AddFilter(graph_.get(), "aformat", "aformat",
                  AudioFormatArgs(format_.sampleRate(), sampleName_, format_.channelCount()), 651,
                  652, &aformat);
    if (!e.isError())
        e = AddFilter(graph_.get(), "abuffersink", "aout", QString(), 653, 654, &out_);
    if (e.isError())
        return e;

    if (avfilter_link(in_, 0, tempo, 0) < 0)
        return {655, 0, {}};
    if (avfilter_link(tempo, 0, volume, 0) < 0)
        return {656, 0, {}};
    if (avfilter_link(volume, 0, aformat, 0) < 0)
        return {657, 0, {}};
    if (avfilter_link(aformat, 0, out_, 0) < 0)
        return {658, 0, {}};
    // Linking only connects pads; formats are negotiated here, and FFmpeg may insert a converter
    // where neighbours differ. No frame may enter before this succeeds.
    rc = avfilter_graph_config(graph_.get(), nullptr);
    if (rc < 0)
        return {659, rc, {}};
    return {};
}

bool AudioPipeline::Decode(const AVPacket* packet, AVFrame* frame)
{
    // Needs a successful Setup, as codec_ is used unchecked. False may also just mean that the
    // decoder wants more input before it can deliver a frame.
    if (avcodec_send_packet(codec_.get(), packet) < 0)
        return false;
    av_frame_unref(frame);
    return avcodec_receive_frame(codec_.get(), frame) >= 0;
}

void AudioPipeline::FilterAndQueue(AVFrame* frame, Player& player)
{
    // Ownership of each delivered frame passes on to Push.
    Filter(frame, [&player](AVFrame* out) { player.Push(out); });
}

void AudioPipeline::Filter(AVFrame* frame, const std::function<void(AVFrame*)>& sink)
{
    // The tempo filter numbers its output in its own output time, which a seek does not reset,
    // so the media time of what comes out is taken from what went in.
    int64_t mediaUs = frame->pts == AV_NOPTS_VALUE
        ? AV_NOPTS_VALUE
        : av_rescale_q(frame->pts, timeBase_, AVRational{1, 1000000});
    // KEEP_REF leaves the caller's reference intact, so the same frame can be reused for the next
    // Decode. NO_CHECK_FORMAT skips the comparison with the parameters given to "ain", so frames
    // must keep the format Setup saw.
    if (av_buffersrc_add_frame_flags(in_, frame,
                                     AV_BUFFERSRC_FLAG_KEEP_REF | AV_BUFFERSRC_FLAG_NO_CHECK_FORMAT) < 0)
        return;
    // One input frame may yield no output or several frames, since the tempo filter buffers
    // samples; the loop runs until the sink has nothing ready.
    for (;;) {
        AVFrame* out = av_frame_alloc();
        if (!out)
            return;
        if (av_buffersink_get_frame(out_, out) < 0) {
            // Nothing was delivered, so this frame never reached the sink and is still ours to
            // free.
            av_frame_free(&out);
            return;
        }
        const int rate = out->sample_rate > 0 ? out->sample_rate : 48000;
        // Media time covered, not playing time: 1024 samples at 48000 Hz and speed 1.5 cover 32000
        // µs, and the next frame from the same input starts that much later.
        out->pkt_duration = int64_t(double(out->nb_samples) * 1e6 * tempo_ / rate);
        out->pts = mediaUs;
        // The no-timestamp marker must stay as it is; adding a duration would turn it into a bogus
        // time.
        if (mediaUs != AV_NOPTS_VALUE)
            mediaUs += out->pkt_duration;
        sink(out);
    }
}

int AudioPipeline::SendTempo(double speed)
{
    const QByteArray v = FilterNumber(speed).toLatin1();
    const int rc = avfilter_graph_send_command(graph_.get(), "atempo", "tempo", v.constData(), nullptr, 0, 0);
    // Updated only on success: after a refused command the filter still runs at the old speed, and
    // durations must follow it.
    if (rc >= 0)
        tempo_ = speed;
    return rc;
}

int AudioPipeline::SendVolume(double factor)
{
    const QByteArray v = FilterNumber(factor).toLatin1();
    // Addresses the filter by its instance name. The factor is the finished product, as from
    // VolumeFactor: aamp 1 with gain 0.5 gives 1.
    return avfilter_graph_send_command(graph_.get(), "avolume", "volume", v.constData(), nullptr, 0, 0);
}

void AudioPipeline::FlushDecoder()
{
    // Clears the decoder only; samples buffered in the graph stay there. Does nothing before Setup
    // or after Reset.
    if (codec_)
        avcodec_flush_buffers(codec_.get());
}
