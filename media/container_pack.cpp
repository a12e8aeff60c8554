// Container writing and PackMedia: remux H.264 + AAC sources into the course container.
#include "media/container_pack.h"

#include "media/ff_ptr.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mathematics.h>
}

#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <deque>
#include <vector>

namespace {

// The limit is exclusive and counts the flag byte. ContainerReader::ParseIndex rejects a stored
// size that reaches it, so the two constants have to stay equal.
constexpr uint32_t kMaxStoredSize = 1u << 29;
// The reader keeps packet positions in 32 bits, which is why a packed file has to stay below this
// size.
constexpr uint64_t kMaxFileSize = uint64_t(1) << 32;
constexpr AVRational kMicros{1, 1000000};

// Emits the most significant byte first, so 0x1234 with width 2 becomes 12 34. Bits above `width`
// are dropped silently; callers must have checked the range beforehand, as RemuxObstacle does for
// the 16-bit header fields taken from the source.
void PutBE(QByteArray& out, uint32_t value, int width)
{
    for (int i = width - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

QString AvText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// One source packet as the first pass saw it.
struct SourcePacket {
    int64_t time = 0;   // µs: pts for audio, dts for video (decode order must be kept)
    uint32_t size = 0;  // payload bytes
    uint8_t flags = 0;  // stored flag byte
};

// An index of -1 means there is no such stream. The indexes are only meaningful together with the
// demuxer held in `format`.
struct Source {
    ff::Format format;
    int audio = -1;     // stream indexes in the source
    int video = -1;
};

// Returns an empty string on success, otherwise the error text. A missing audio stream still
// counts as success here and is left for RemuxObstacle to report. Each call opens a new demuxer at
// the start of the input, which is how PackMedia gets its second pass.
QString OpenSource(const QString& path, Source& src)
{
    AVFormatContext* raw = nullptr;
    // On failure avformat_open_input frees the context itself, so the early return has nothing to
    // release.
    int rc = avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr);
    if (rc < 0)
        return QStringLiteral("cannot open %1: %2").arg(path, AvText(rc));
    // Ownership moves to `src` before the next call that can fail, so the early return below needs
    // no cleanup of its own.
    src.format.reset(raw);
    if ((rc = avformat_find_stream_info(raw, nullptr)) < 0)
        return QStringLiteral("cannot read the streams of %1: %2").arg(path, AvText(rc));
    // Yields a negative error code when there is no audio, which the `src.audio < 0` test in
    // RemuxObstacle catches.
    src.audio = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    src.video = -1;
    for (unsigned i = 0; i < raw->nb_streams; ++i) {
        const AVStream* s = raw->streams[i];
        // Cover pictures are video streams to FFmpeg, but not lesson video.
        if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            src.video = int(i);
            break;
        }
    }
    return {};
}

// Why the source cannot be remuxed as it is; empty when it can.
QString RemuxObstacle(const Source& src)
{
    if (src.audio < 0)
        return QStringLiteral("the input has no audio stream (a lesson needs AAC audio)");
    const AVCodecParameters* a = src.format->streams[src.audio]->codecpar;
    if (a->codec_id != AV_CODEC_ID_AAC)
        return QStringLiteral("the audio codec is %1, not AAC").arg(avcodec_get_name(a->codec_id));
    // The configuration length is a 16-bit header field, so 65535 bytes is the most that can be
    // described.
    if (a->extradata_size <= 0 || a->extradata_size >= 65536)
        return QStringLiteral("the AAC stream carries no decoder configuration (raw ADTS?)");
    // Rate and channel count are stored in 16 bits. Without this check 96000 Hz would be written
    // as 96000 - 65536 = 30464.
    if (a->sample_rate <= 0 || a->sample_rate > 65535 || a->ch_layout.nb_channels <= 0
        || a->ch_layout.nb_channels > 65535)
        return QStringLiteral("the audio format (%1 Hz, %2 channels) cannot be stored")
            .arg(a->sample_rate).arg(a->ch_layout.nb_channels);
    if (src.video >= 0) {
        const AVCodecParameters* v = src.format->streams[src.video]->codecpar;
        if (v->codec_id != AV_CODEC_ID_H264)
            return QStringLiteral("the video codec is %1, not H.264").arg(avcodec_get_name(v->codec_id));
        // The container stores the avcC record; Annex B streams (raw .h264, MPEG-TS) lack it.
        if (v->extradata_size < 7 || v->extradata[0] != 1 || v->extradata_size >= 65536)
            return QStringLiteral("the H.264 stream carries no avcC record (Annex B input)");
        if (v->width <= 0 || v->height <= 0 || v->width > 65535 || v->height > 65535)
            return QStringLiteral("the picture size %1x%2 cannot be stored").arg(v->width).arg(v->height);
    }
    return {};
}

// Re-encodes to H.264 (yuv420p) + AAC-LC in an MP4 file by running the ffmpeg program.
QString Transcode(const QString& input, const QString& output, bool low)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        return QStringLiteral("transcoding needs the ffmpeg program, which is not on PATH");
    // The `?` makes video optional, so audio-only input still works, while missing audio makes
    // ffmpeg fail. `-g 125` puts at most 125 frames between key frames, 5 s at 25 fps; PackMedia
    // turns those key frames into seek points, so this bounds how coarse seeking gets.
    QStringList args{"-nostdin", "-v", "error", "-y", "-i", input,
                     // "V": real video, never an attached cover picture
                     "-map", "0:V:0?", "-map", "0:a:0",
                     "-c:v", "libx264", "-pix_fmt", "yuv420p", "-preset", "veryfast",
                     "-g", "125", "-c:a", "aac", "-profile:a", "aac_low"};
    // The header stores the rate in 16 bits.
    Source probe;
    // A failed probe is not reported here because ffmpeg opens the same input next and gives its
    // own error. A 96000 Hz source is resampled to 48000, while 44100 is left alone.
    if (OpenSource(input, probe).isEmpty() && probe.audio >= 0
        && probe.format->streams[probe.audio]->codecpar->sample_rate > 48000)
        args << "-ar" << "48000";
    // `min(360,ih)` only ever shrinks the picture, and -2 picks an even width that keeps the
    // aspect ratio, as yuv420p needs: 1280x720 becomes 640x360. The inner quotes stop the filter
    // parser from splitting at the comma.
    if (low)
        args << "-vf" << "scale=-2:'min(360,ih)'" << "-crf" << "28" << "-maxrate" << "400k"
             << "-bufsize" << "800k" << "-profile:v" << "baseline" << "-b:a" << "64k" << "-ac" << "2";
    else
        args << "-crf" << "23" << "-b:a" << "128k";
    args << "-f" << "mp4" << output;
    QProcess process;
    // ffmpeg reports errors on stderr; merging the channels lets readAll() below pick them up for
    // the message.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(ffmpeg, args);
    // -1 disables the timeouts, so the calling thread blocks for the whole transcode, however long
    // it takes.
    if (!process.waitForStarted(-1) || !process.waitForFinished(-1))
        return QStringLiteral("ffmpeg could not be run: %1").arg(process.errorString());
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("transcoding failed: %1")
            .arg(QString::fromUtf8(process.readAll()).trimmed().left(2000));
    return {};
}

// First pass: sizes, times and flags of every audio and video packet.
QString ScanPackets(Source& src, std::vector<SourcePacket>& audio, std::vector<SourcePacket>& video)
{
    ff::Packet packet(av_packet_alloc());
    if (!packet)
        return QStringLiteral("out of memory");
    AVFormatContext* fmt = src.format.get();
    // INT64_MIN marks that no video packet has been seen yet; it is turned into 0 below before it
    // can be stored.
    int64_t lastVideo = INT64_MIN;
    int rc;
    while ((rc = av_read_frame(fmt, packet.get())) >= 0) {
        const int index = packet->stream_index;
        if (index == src.audio || index == src.video) {
            const AVStream* stream = fmt->streams[index];
            // The added 1 is the flag byte, so the largest accepted payload is 2^29 - 2 bytes.
            if (uint64_t(packet->size) + 1 >= kMaxStoredSize) {
                // Copied first because av_packet_unref resets the packet's fields.
                const int size = packet->size;
                av_packet_unref(packet.get());
                return QStringLiteral("a packet of %1 bytes is too large for the container").arg(size);
            }
            SourcePacket p;
            p.size = uint32_t(packet->size);
            // Keeps the same five bits that ContainerReader::ReadPacket lets through.
            p.flags = uint8_t(packet->flags & 0x1F);
            // Video falls back to pts when it has no dts. A packet with neither repeats the
            // previous time of its own stream, or takes 0 if it is the first.
            int64_t ts = index == src.video && packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
            if (ts == AV_NOPTS_VALUE)
                ts = index == src.video ? lastVideo : (audio.empty() ? 0 : audio.back().time);
            else
                ts = av_rescale_q(ts, stream->time_base, kMicros);
            if (index == src.audio) {
                audio.push_back(p);
                audio.back().time = ts;
            } else {
                p.time = ts == INT64_MIN ? 0 : ts;
                lastVideo = p.time;
                video.push_back(p);
            }
        }
        av_packet_unref(packet.get());
    }
    // Any other code means reading stopped early, and packing what was read so far would produce a
    // shortened lesson.
    if (rc != AVERROR_EOF)
        return QStringLiteral("reading the input failed: %1").arg(AvText(rc));
    // PackMedia and DurationSeconds use audio.front() and audio.back() unchecked, and the reader
    // rejects an audio count of zero.
    if (audio.empty())
        return QStringLiteral("the input has no audio packets");
    // The reader marks video entries with bit 31 of a 32-bit number, so packet numbers have to
    // stay below 2^31.
    if (audio.size() + video.size() >= UINT32_MAX / 2)
        return QStringLiteral("the input has too many packets");
    return {};
}

// File order: each video packet goes after the audio packets that start at or before its
// decode time, so it sits at its audio time. Decode order within each stream is kept.
// Entries: >= 0 audio packet number, < 0 video packet -(number + 1).
std::vector<int64_t> Interleave(const std::vector<SourcePacket>& audio, const std::vector<SourcePacket>& video)
{
    // With audio at 0, 21 and 43 ms and video at 0 and 40 ms the plan is 0, -1, 1, -2, 2. The
    // index stores no times, so this order is all the reader has to derive a video timestamp from.
    std::vector<int64_t> plan;
    plan.reserve(audio.size() + video.size());
    size_t a = 0;
    for (size_t v = 0; v < video.size(); ++v) {
        while (a < audio.size() && audio[a].time <= video[v].time)
            plan.push_back(int64_t(a++));
        // The extra -1 keeps video packet 0 distinct from audio packet 0.
        plan.push_back(-int64_t(v) - 1);
    }
    // Audio after the last video packet; without video this loop builds the whole plan.
    while (a < audio.size())
        plan.push_back(int64_t(a++));
    return plan;
}

// 1000 packets of 1024 samples at 44100 Hz last 23.22 s and give 23. The reader divides this value
// by the packet count to space the audio, here 23,000 µs per packet.
uint32_t DurationSeconds(const Source& src, const std::vector<SourcePacket>& audio)
{
    const AVStream* stream = src.format->streams[src.audio];
    const AVCodecParameters* par = stream->codecpar;
    // Audio packets of AAC carry frame_size samples each; fall back to the time span.
    double seconds;
    if (par->frame_size > 0 && par->sample_rate > 0)
        seconds = double(audio.size()) * par->frame_size / par->sample_rate;
    else
        seconds = double(audio.back().time - audio.front().time) / 1e6;
    // At least 1, because the reader refuses a duration of zero.
    return uint32_t(std::max(1.0, std::round(seconds)));
}

}  // namespace

// The class is also the number of size bytes that follow the descriptor: 255 needs 1, 256 needs 2.
int ContainerWidthClass(uint32_t storedSize)
{
    if (storedSize <= 0xFF)
        return 1;
    if (storedSize <= 0xFFFF)
        return 2;
    if (storedSize <= 0xFFFFFF)
        return 3;
    return 4;
}

// The fields carry no tags, so order and widths must match ContainerReader::ParseHeader exactly.
// Each configuration is preceded by its 16-bit length.
void AppendContainerHeader(QByteArray& out, const ContainerHeader& h)
{
    out.append("mp4s", 4);
    out.append(char(h.reserved));
    out.append(char(h.videoFlag));
    PutBE(out, h.duration, 4);
    PutBE(out, h.audioCount, 4);
    PutBE(out, h.sampleFormat, 2);
    PutBE(out, uint32_t(h.audioConfig.size()), 2);
    out.append(h.audioConfig);
    PutBE(out, h.channels, 2);
    PutBE(out, h.sampleRate, 2);
    // The reader expects this block under the same HasVideo() condition; writing it otherwise
    // would shift the index that follows.
    if (h.HasVideo()) {
        PutBE(out, h.videoCount, 4);
        PutBE(out, h.pixelFormat, 2);
        PutBE(out, uint32_t(h.videoConfig.size()), 2);
        out.append(h.videoConfig);
        PutBE(out, h.width, 2);
        PutBE(out, h.height, 2);
    }
}

// `storedSize` includes the flag byte. A seek point (kind 2) of 300 stored bytes becomes 22 01 2C:
// width 2 in the high four bits, kind in the low four, then the size.
void AppendContainerIndexEntry(QByteArray& out, uint8_t kind, uint32_t storedSize)
{
    const int width = ContainerWidthClass(storedSize);
    out.append(char((width << 4) | (kind & 0x0F)));
    PutBE(out, storedSize, width);
}

// The index precedes the packets and needs every size, so the input is read twice: once to collect
// sizes and times, once to copy payloads without holding them all in memory. Each failure returns
// with `result.error` set, and `ok` is set only after the output has been committed.
PackResult PackMedia(const QString& input, const QString& output, const PackOptions& options)
{
    PackResult result;
    // Removed with its contents on return. Being declared before `src` and `again`, it is
    // destroyed after them, so the transcoded file outlasts both demuxers.
    QTemporaryDir temp;
    QString source = input;
    if (options.transcode || options.low) {
        if (!temp.isValid()) {
            result.error = QStringLiteral("cannot create a temporary folder");
            return result;
        }
        source = temp.filePath(QStringLiteral("transcoded.mp4"));
        if (!QFileInfo::exists(input)) {
            result.error = QStringLiteral("cannot open %1: no such file").arg(input);
            return result;
        }
        if ((result.error = Transcode(input, source, options.low)), !result.error.isEmpty())
            return result;
    }

    Source src;
    if ((result.error = OpenSource(source, src)), !result.error.isEmpty())
        return result;
    if (const QString why = RemuxObstacle(src); !why.isEmpty()) {
        result.error = options.transcode || options.low
            ? QStringLiteral("the transcoded file cannot be packed: %1").arg(why)
            : QStringLiteral("%1; use --transcode to re-encode to H.264 + AAC").arg(why);
        return result;
    }

    std::vector<SourcePacket> audio, video;
    if ((result.error = ScanPackets(src, audio, video)), !result.error.isEmpty())
        return result;
    // Times relative to the first audio packet, the container's time zero.
    const int64_t origin = audio.front().time;
    // Both streams shift by the same amount, which preserves their offset. Video that starts
    // before the audio gets a negative time, and Interleave then places it ahead of the first
    // audio packet.
    for (SourcePacket& p : audio)
        p.time -= origin;
    for (SourcePacket& p : video)
        p.time -= origin;
    // From here on the plan is the file order: the index and the payloads are both written by
    // walking it, and they must agree because the reader derives positions by adding up sizes.
    const std::vector<int64_t> plan = Interleave(audio, video);

    const AVCodecParameters* a = src.format->streams[src.audio]->codecpar;
    ContainerHeader h;
    h.videoFlag = src.video >= 0 ? 1 : 0;
    h.duration = DurationSeconds(src, audio);
    h.audioCount = uint32_t(audio.size());
    // An unknown format is -1 and would wrap to 65535 in the 16-bit field. Planar float is what
    // FFmpeg's native AAC decoder normally produces.
    h.sampleFormat = uint16_t(a->format >= 0 ? a->format : AV_SAMPLE_FMT_FLTP);
    h.audioConfig = QByteArray(reinterpret_cast<const char*>(a->extradata), a->extradata_size);
    h.channels = uint16_t(a->ch_layout.nb_channels);
    h.sampleRate = uint16_t(a->sample_rate);
    if (src.video >= 0) {
        const AVCodecParameters* v = src.format->streams[src.video]->codecpar;
        h.videoCount = uint32_t(video.size());
        h.pixelFormat = uint16_t(v->format >= 0 ? v->format : AV_PIX_FMT_YUV420P);
        h.videoConfig = QByteArray(reinterpret_cast<const char*>(v->extradata), v->extradata_size);
        h.width = uint16_t(v->width);
        h.height = uint16_t(v->height);
    }
    QByteArray head;
    AppendContainerHeader(head, h);
    // Taken before any index entry is appended; the loop adds those bytes itself.
    uint64_t total = uint64_t(head.size());
    for (int64_t ref : plan) {
        const SourcePacket& p = ref >= 0 ? audio[size_t(ref)] : video[size_t(-ref - 1)];
        uint8_t kind = kKindAudio;
        if (ref < 0) {
            // Every video key frame becomes a seek point, the only kind ContainerReader::Seek will
            // land on in a file with video.
            kind = (p.flags & AV_PKT_FLAG_KEY) ? kKindSeekPoint : kKindVideo;
            result.seekPoints += kind == kKindSeekPoint;
        }
        AppendContainerIndexEntry(head, kind, p.size + 1);
        // Payload, flag byte, descriptor and size field: a 300-byte payload adds 300 + 1 + 1 + 2 =
        // 304.
        total += p.size + 1 + 1 + uint64_t(ContainerWidthClass(p.size + 1));
    }
    // Checked before the output is opened, so an oversized result leaves no trace on disk.
    if (total >= kMaxFileSize) {
        result.error = QStringLiteral("the packed file would reach 4 GiB, the container's limit");
        return result;
    }

    // QSaveFile writes to a temporary file and replaces `output` only on commit(), so every early
    // return below leaves an existing file as it was.
    QSaveFile out(output);
    if (!out.open(QIODevice::WriteOnly)) {
        result.error = QStringLiteral("cannot write %1: %2").arg(output, out.errorString());
        return result;
    }
    // QSaveFile remembers a write error, so a failure here still makes commit() return false.
    out.write(head);

    // Second pass: the demuxer's order differs from the planned file order only by the
    // interleave distance, so packets wait in short per-stream queues until their turn.
    Source again;
    if ((result.error = OpenSource(source, again)), !result.error.isEmpty())
        return result;
    std::deque<QByteArray> waitingAudio, waitingVideo;
    // `planned` is the next plan entry to write; the two counters limit how many packets of each
    // stream are accepted.
    size_t seenAudio = 0, seenVideo = 0, planned = 0;
    ff::Packet packet(av_packet_alloc());
    // Writes as much of the plan as the queues allow. With plan 0, -1, a video packet that arrives
    // first waits; once audio packet 0 arrives, both go out. False means a size mismatch or a
    // failed write, which the caller tells apart through out.error().
    auto flush = [&]() -> bool {
        while (planned < plan.size()) {
            const int64_t ref = plan[planned];
            std::deque<QByteArray>& queue = ref >= 0 ? waitingAudio : waitingVideo;
            // The next planned packet has not been read yet. The other queue may hold data, but
            // writing it now would break the order the index promises.
            if (queue.empty())
                return true;
            const SourcePacket& p = ref >= 0 ? audio[size_t(ref)] : video[size_t(-ref - 1)];
            // The index already holds the first pass's sizes; a payload of another length would
            // displace every packet after it.
            if (uint32_t(queue.front().size()) != p.size)
                return false;
            const char flag = char(p.flags);
            if (out.write(&flag, 1) != 1 || out.write(queue.front()) != queue.front().size())
                return false;
            queue.pop_front();
            ++planned;
        }
        return true;
    };
    int rc;
    while ((rc = av_read_frame(again.format.get(), packet.get())) >= 0) {
        const int index = packet->stream_index;
        // This constructor makes a deep copy, so the payload can wait in a queue after the packet
        // is released on the next line.
        const QByteArray payload(reinterpret_cast<const char*>(packet->data), packet->size);
        av_packet_unref(packet.get());
        // Packets beyond the first pass's count have no index entry and are skipped, as are other
        // streams. A video index of -1 matches no packet.
        if (index == again.audio && seenAudio < audio.size()) {
            waitingAudio.push_back(payload);
            ++seenAudio;
        } else if (index == again.video && seenVideo < video.size()) {
            waitingVideo.push_back(payload);
            ++seenVideo;
        } else {
            continue;
        }
        if (!flush()) {
            result.error = out.error() != QFileDevice::NoError
                ? QStringLiteral("writing %1 failed: %2").arg(output, out.errorString())
                : QStringLiteral("the input changed between the two reading passes");
            return result;
        }
    }
    // Reaching the end is not enough: if the second pass delivers fewer packets, part of the plan
    // is still unwritten.
    if (rc != AVERROR_EOF || planned != plan.size()) {
        result.error = QStringLiteral("the input could not be read a second time (%1)").arg(AvText(rc));
        return result;
    }
    if (!out.commit()) {
        result.error = QStringLiteral("writing %1 failed: %2").arg(output, out.errorString());
        return result;
    }
    result.ok = true;
    result.audioPackets = h.audioCount;
    result.videoPackets = h.videoCount;
    result.durationSeconds = h.duration;
    // Computed before writing, yet equal to what was written, since flush holds each payload to
    // its planned size.
    result.bytes = total;
    return result;
}
