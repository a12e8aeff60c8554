// Real encoder output (libx264 with B-frames, AAC) packed with lumbo-course pack, read back with
// ContainerReader: every packet returns with its payload, stream and timestamp rule, the file
// is laid out by the container rules, and FFmpeg's decoders fed from the hand-filled codec
// parameters produce the same frames as from the source file.
#include "media/container.h"
#include "media/ff_ptr.h"
#include "support/media_fixtures.h"

extern "C" {
#include <libavutil/adler32.h>
#include <libavutil/error.h>
#include <libavutil/mathematics.h>
#include <libavutil/pixdesc.h>
}

#include <QFile>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Compares what went into pack with what comes out of the container. DemuxSource and
// DemuxContainer bring both files into the same Demuxed form, and the parameterized test then
// checks header, payloads, interleaving, timestamps and index widths. DecodeChecksums finally
// turns both packet lists into one checksum per frame, so the codec parameters are tested by
// decoding and not just by comparing fields. A separate test seeks in a longer fixture and checks
// the packet that is read next. Times are in microseconds throughout.
struct Packet {
    QByteArray payload;
    int flags = 0;
    int64_t time = 0;  // µs (source: pts for audio, dts for video; container: pts)
};

// The streams are kept apart so that packet k of one file can be compared with packet k of the
// other. The order list allows the interleaving to be replayed afterwards.
struct Demuxed {
    std::vector<Packet> audio, video;
    std::vector<int> order;  // 0 audio, 1 video, in file order (container only)
};

// Source packets through libavformat; times relative to the first audio packet.
bool DemuxSource(const QString& path, Demuxed& out, ff::Format& format, int& audioIndex, int& videoIndex)
{
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return false;
    // Ownership moves to the caller's pointer at once, so the early returns below do not leak the
    // context. The caller also needs it alive later, for the codec parameters of the streams.
    format.reset(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0)
        return false;
    audioIndex = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    // The result is negative when there is no video. No packet has a negative stream index, so the
    // loop then collects audio alone.
    videoIndex = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    ff::Packet pkt(av_packet_alloc());
    while (av_read_frame(raw, pkt.get()) >= 0) {
        const int i = pkt->stream_index;
        if (i == audioIndex || i == videoIndex) {
            Packet p;
            // A deep copy, because the unref at the end of the loop releases the packet's data.
            p.payload = QByteArray(reinterpret_cast<const char*>(pkt->data), pkt->size);
            p.flags = pkt->flags;
            // With B-frames the presentation times jump back and forth in file order. The decode
            // time rises steadily and is what places a video packet between the audio packets.
            const int64_t ts = i == videoIndex ? pkt->dts : pkt->pts;
            // For example, tick 1024 in a time base of 1/44100 becomes 23220 µs.
            p.time = av_rescale_q(ts, raw->streams[i]->time_base, AVRational{1, 1000000});
            (i == audioIndex ? out.audio : out.video).push_back(p);
        }
        // Packets of other streams must be released here too, before the next read reuses the
        // packet.
        av_packet_unref(pkt.get());
    }
    if (out.audio.empty())
        return false;
    // Encoder priming can give the first audio packet a time other than zero. Shifting both
    // streams by the same amount keeps their relation: with an origin of -23220, a video packet at
    // 0 moves to 23220.
    const int64_t origin = out.audio.front().time;
    for (Packet& p : out.audio)
        p.time -= origin;
    for (Packet& p : out.video)
        p.time -= origin;
    return true;
}

// Reads from the reader's current position, so it needs a freshly opened reader to see the whole
// file.
bool DemuxContainer(ContainerReader& reader, Demuxed& out)
{
    ff::Packet pkt(av_packet_alloc());
    int rc;
    while ((rc = reader.ReadPacket(pkt.get())) == 0) {
        Packet p;
        p.payload = QByteArray(reinterpret_cast<const char*>(pkt->data), pkt->size);
        p.flags = pkt->flags;
        p.time = pkt->pts;
        EXPECT_EQ(pkt->pts, pkt->dts);
        (pkt->stream_index == 0 ? out.audio : out.video).push_back(p);
        out.order.push_back(pkt->stream_index);
    }
    // The loop also stops on read errors; a damaged or short file must not pass as a complete one.
    return rc == AVERROR_EOF;
}

// Checksums of every decoded frame, in output order: visible bytes of each plane (line padding
// excluded) for video, each plane's samples for audio.
std::vector<uint32_t> DecodeChecksums(const AVCodecParameters* par, const std::vector<Packet>& packets)
{
    std::vector<uint32_t> sums;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    ff::Codec ctx(avcodec_alloc_context3(codec));
    if (!ctx || avcodec_parameters_to_context(ctx.get(), par) < 0 || avcodec_open2(ctx.get(), codec, nullptr) < 0) {
        ADD_FAILURE() << "cannot open decoder " << avcodec_get_name(par->codec_id);
        return sums;
    }
    ff::Frame frame(av_frame_alloc());
    ff::Packet pkt(av_packet_alloc());
    // One packet can yield no frame, or several once reordering is resolved, so frames are taken
    // until the decoder has none ready.
    auto drain = [&]() {
        while (avcodec_receive_frame(ctx.get(), frame.get()) == 0) {
            uint32_t sum = 1;
            if (ctx->codec_type == AVMEDIA_TYPE_VIDEO) {
                const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
                // Stops at the first missing plane, which also covers grey pictures with a single
                // plane.
                for (int plane = 0; plane < 3 && frame->data[plane]; ++plane) {
                    // Chroma planes are smaller, rounded up for odd sizes: a 320x240 picture in
                    // YUV 4:2:0 has chroma planes of 160x120.
                    const int w = plane ? AV_CEIL_RSHIFT(frame->width, desc->log2_chroma_w) : frame->width;
                    const int h = plane ? AV_CEIL_RSHIFT(frame->height, desc->log2_chroma_h) : frame->height;
                    for (int y = 0; y < h; ++y)
                        sum = av_adler32_update(sum, frame->data[plane] + y * frame->linesize[plane], size_t(w));
                }
            } else {
                const int bytes = av_get_bytes_per_sample(AVSampleFormat(frame->format));
                const bool planar = av_sample_fmt_is_planar(AVSampleFormat(frame->format));
                const int channels = frame->ch_layout.nb_channels;
                // Planar audio has one plane per channel, interleaved audio a single plane with
                // all channels. 1024 stereo float samples give two planes of 4096 bytes or one of
                // 8192.
                const size_t planeBytes = size_t(frame->nb_samples) * size_t(bytes) * size_t(planar ? 1 : channels);
                for (int c = 0; c < (planar ? channels : 1); ++c)
                    sum = av_adler32_update(sum, frame->extended_data[c], planeBytes);
            }
            sums.push_back(sum);
            av_frame_unref(frame.get());
        }
    };
    for (const Packet& p : packets) {
        // av_new_packet adds the zeroed padding that FFmpeg decoders require after the data; the
        // QByteArray's own buffer does not promise it.
        if (av_new_packet(pkt.get(), int(p.payload.size())) < 0)
            break;
        memcpy(pkt->data, p.payload.constData(), size_t(p.payload.size()));
        pkt->flags = p.flags;
        // Source and container times follow different rules, but the checksums cover samples and
        // pixels only, so this does not affect the comparison.
        pkt->pts = pkt->dts = p.time;
        avcodec_send_packet(ctx.get(), pkt.get());
        av_packet_unref(pkt.get());
        drain();
    }
    // A null packet starts draining; without it the frames still held back for reordering would be
    // lost.
    avcodec_send_packet(ctx.get(), nullptr);
    drain();
    return sums;
}

// The parameter is a fixture name, used for both the packed file and the source it was made from.
class PackRoundTrip : public ::testing::TestWithParam<const char*> {};

TEST_P(PackRoundTrip, PacketsTimingLayoutAndDecodedFrames)
{
    QString error;
    const QString vexa = MediaFixture(GetParam(), &error);
    ASSERT_FALSE(vexa.isEmpty()) << error.toStdString();
    const QString source = MediaFixtureSource(GetParam(), &error);
    ASSERT_FALSE(source.isEmpty()) << error.toStdString();

    Demuxed src;
    ff::Format format;
    int audioIndex = -1, videoIndex = -1;
    // Fails when there is no audio, so audioIndex is valid from here on. videoIndex may still be
    // negative.
    ASSERT_TRUE(DemuxSource(source, src, format, audioIndex, videoIndex));

    FileByteStream stream(vexa);
    ASSERT_TRUE(stream.Open());
    ContainerReader reader(&stream);
    ASSERT_EQ(reader.Open(), 0);
    const ContainerHeader& h = reader.Header();
    // The last packet must end exactly at the end of the file, with no bytes left over.
    EXPECT_EQ(reader.DataEnd(), uint64_t(stream.Size()));
    EXPECT_EQ(h.HasVideo(), videoIndex >= 0);
    EXPECT_EQ(h.audioCount, src.audio.size());
    EXPECT_EQ(h.videoCount, src.video.size());
    const AVCodecParameters* sa = format->streams[audioIndex]->codecpar;
    EXPECT_EQ(h.audioConfig, QByteArray(reinterpret_cast<const char*>(sa->extradata), sa->extradata_size));
    EXPECT_EQ(h.sampleRate, sa->sample_rate);
    EXPECT_EQ(h.channels, sa->ch_layout.nb_channels);
    EXPECT_EQ(h.sampleFormat, AV_SAMPLE_FMT_FLTP);
    // Whole seconds of audio, rounded.
    const double audioSeconds = double(src.audio.size()) * sa->frame_size / sa->sample_rate;
    // Rounding to whole seconds shifts the value by at most half a second: 216 packets of 1024
    // samples at 44100 Hz last 5.016 s and are stored as 5.
    EXPECT_LE(std::abs(double(h.duration) - audioSeconds), 0.5);
    if (videoIndex >= 0) {
        const AVCodecParameters* sv = format->streams[videoIndex]->codecpar;
        EXPECT_EQ(h.videoConfig, QByteArray(reinterpret_cast<const char*>(sv->extradata), sv->extradata_size));
        EXPECT_EQ(h.width, sv->width);
        EXPECT_EQ(h.height, sv->height);
        EXPECT_EQ(h.pixelFormat, AV_PIX_FMT_YUV420P);
    }

    Demuxed got;
    ASSERT_TRUE(DemuxContainer(reader, got));
    // Equal counts must be certain before the loops below index both lists with one counter.
    ASSERT_EQ(got.audio.size(), src.audio.size());
    ASSERT_EQ(got.video.size(), src.video.size());
    const int64_t d = reader.AudioPacketDurationUs();
    for (size_t k = 0; k < got.audio.size(); ++k) {
        ASSERT_EQ(got.audio[k].payload, src.audio[k].payload) << "audio packet " << k;
        // Audio times are not stored values but multiples of one packet duration: with d at 23220,
        // packet 3 starts at 69660.
        ASSERT_EQ(got.audio[k].time, int64_t(k) * d);
    }
    // Each video packet follows exactly the audio packets that start at or before its decode
    // time, and carries the audio time reached there; seek points are the key frames.
    size_t audioBefore = 0, v = 0;
    int seekPoints = 0;
    // Replays the file order. With audio starting at 0, 23220 and 46440, a video packet with
    // decode time 40000 comes after two audio packets and carries 46440.
    for (int streamIndex : got.order) {
        if (streamIndex == 0) {
            ++audioBefore;
            continue;
        }
        const Packet& g = got.video[v];
        const Packet& s = src.video[v];
        ASSERT_EQ(g.payload, s.payload) << "video packet " << v;
        EXPECT_EQ(g.time, int64_t(audioBefore) * d) << "video packet " << v;
        // Before the first audio packet there is no earlier one to compare with, and after the
        // last there is no later one, so each bound is checked only where it exists.
        if (audioBefore > 0) {
            EXPECT_LE(src.audio[audioBefore - 1].time, s.time) << "video packet " << v;
        }
        if (audioBefore < src.audio.size()) {
            EXPECT_GT(src.audio[audioBefore].time, s.time) << "video packet " << v;
        }
        EXPECT_EQ(bool(g.flags & AV_PKT_FLAG_KEY), bool(s.flags & AV_PKT_FLAG_KEY));
        seekPoints += reader.VideoStream()->entries[v].kind == kKindSeekPoint;
        EXPECT_EQ(reader.VideoStream()->entries[v].kind == kKindSeekPoint, bool(s.flags & AV_PKT_FLAG_KEY));
        ++v;
    }
    if (videoIndex >= 0) {
        // With a single key frame the checks on seek points would say little about later
        // positions.
        EXPECT_GE(seekPoints, 2);
    }

    // The index uses the smallest width for every size.
    QFile raw(vexa);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    // The limits are exclusive: 255 fits in one byte, 256 needs two and 65536 needs three.
    auto smallestWidth = [](uint32_t s) { return s < 0x100 ? 1u : s < 0x10000 ? 2u : s < 0x1000000 ? 3u : 4u; };
    // The index ends where the packet data starts, so its beginning is found by walking back one
    // byte plus the size width for each entry. Sizes 200, 300 and 70000 take 2 + 3 + 4 = 9 bytes.
    uint32_t offset = reader.DataStart();
    for (uint32_t n = 0; n < reader.EntryCount(); ++n)
        offset -= 1 + smallestWidth(reader.FileEntry(n).size);
    for (uint32_t n = 0; n < reader.EntryCount(); ++n) {
        const uint32_t expected = smallestWidth(reader.FileEntry(n).size);
        // The high four bits of an entry's first byte give the width of the size that follows.
        ASSERT_EQ(uint32_t(uint8_t(bytes[int(offset)]) >> 4), expected) << "entry " << n;
        offset += 1 + expected;
    }
    EXPECT_EQ(offset, reader.DataStart());

    // Decoders fed from the hand-filled parameters decode what the source's parameters decode.
    // Side data (the MP4 reader's priming trim) is left out on both sides: it is not payload.
    const std::vector<uint32_t> audioSrc = DecodeChecksums(sa, src.audio);
    const std::vector<uint32_t> audioGot = DecodeChecksums(reader.AudioStream()->parameters, got.audio);
    // Guards against two equally empty lists passing as equal. One frame fewer than packets is
    // accepted.
    EXPECT_GE(audioSrc.size(), src.audio.size() - 1);
    EXPECT_EQ(audioGot, audioSrc);
    if (videoIndex >= 0) {
        const std::vector<uint32_t> videoSrc = DecodeChecksums(format->streams[videoIndex]->codecpar, src.video);
        const std::vector<uint32_t> videoGot = DecodeChecksums(reader.VideoStream()->parameters, got.video);
        // Every video packet must give a frame, including those released by the final drain.
        EXPECT_EQ(videoSrc.size(), src.video.size());
        EXPECT_EQ(videoGot, videoSrc);
    }
}

// The tone fixture has no video and so covers the paths where videoIndex is negative.
INSTANTIATE_TEST_SUITE_P(Fixtures, PackRoundTrip,
                         ::testing::Values("video_small_b_frames", "tone_440_5s", "video_720p_10s", "video_small_60s"));

TEST(PackSeek, SeekLandsOnASeekPointThatDecodesCleanly)
{
    QString error;
    const QString vexa = MediaFixture("video_small_60s", &error);
    ASSERT_FALSE(vexa.isEmpty()) << error.toStdString();
    FileByteStream stream(vexa);
    ASSERT_TRUE(stream.Open());
    ContainerReader reader(&stream);
    ASSERT_EQ(reader.Open(), 0);
    ff::Packet pkt(av_packet_alloc());
    // One reader serves all fifteen seeks, so they also start from wherever the previous read left
    // off, forwards and backwards.
    for (int second : {0, 7, 21, 30, 44}) {
        for (int mode : {kSeekNearest, kSeekBackward, kSeekForward}) {
            ASSERT_EQ(reader.Seek(int64_t(second) * 1000000, mode), 0);
            // Looked up before reading, since ReadPacket moves on to the following entry.
            const uint32_t next = reader.NextEntry();
            ASSERT_LT(next, reader.EntryCount());
            EXPECT_EQ(reader.FileEntry(next).kind, kKindSeekPoint) << second << " mode " << mode;
            ASSERT_EQ(reader.ReadPacket(pkt.get()), 0);
            EXPECT_EQ(pkt->stream_index, 1);
            EXPECT_TRUE(pkt->flags & AV_PKT_FLAG_KEY);
            // Seek points lie every 2 s: the nearest one is within about a second of the target.
            if (mode == kSeekNearest) {
                // A target of 21 s lies midway between seek points near 20 and 22 s, so the
                // distance can reach one second. The extra 0.1 s allows for seek times being
                // multiples of the audio packet duration.
                EXPECT_LE(std::abs(pkt->pts - int64_t(second) * 1000000), 1100000) << second;
            }
        }
    }
}

}  // namespace
