// ContainerReader — header and index parsing, packet delivery and seek-point selection for the
// course media container.
#include "media/container.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr uint32_t kVideoBit = 0x80000000u;
constexpr uint32_t kMaxStoredSize = 1u << 29;
constexpr uint64_t kMaxFileSize = uint64_t(1) << 32;
constexpr uint8_t kPacketFlagBits = 0x1F;  // key, corrupt, discard, trusted, disposable

// Maps a non-Data read status to the reader's return code.
int StatusCode(const ReadResult& r, bool inHeader)
{
    switch (r.status) {
    case ReadStatus::Data: return 0;
    case ReadStatus::EndOfFile: return inHeader ? AVERROR_EXIT : AVERROR_EOF;
    case ReadStatus::TryAgain: return AVERROR(EAGAIN);
    case ReadStatus::Abort: return AVERROR_EXIT;
    case ReadStatus::Error: return r.error > 0 ? AVERROR(r.error) : AVERROR(EIO);
    }
    return AVERROR(EIO);
}

// Fills `size` bytes at `offset`, looping over short reads. Returns 0 or the failure code.
int ReadFully(ByteStream* stream, int64_t offset, uint8_t* buffer, int64_t size, bool inHeader)
{
    while (size > 0) {
        const ReadResult r = stream->ReadAt(offset, buffer, size);
        if (r.status != ReadStatus::Data || r.bytes <= 0)
            return r.status == ReadStatus::Data ? (inHeader ? AVERROR_EXIT : AVERROR_EOF)
                                                : StatusCode(r, inHeader);
        offset += r.bytes;
        buffer += r.bytes;
        size -= r.bytes;
    }
    return 0;
}

}  // namespace

// Sequential big-endian reader for the header and index. The index of a long lesson holds
// hundreds of thousands of 2-5 byte entries, so it reads the stream in large blocks instead
// of one call per field.
class IndexCursor {
public:
    explicit IndexCursor(ByteStream* stream) : stream_(stream) {}

    int64_t Position() const { return blockStart_ + int64_t(used_); }

    int Bytes(uint8_t* out, size_t n)
    {
        while (n > 0) {
            if (used_ == block_.size()) {
                if (const int rc = Refill())
                    return rc;
            }
            const size_t take = std::min(n, block_.size() - used_);
            std::memcpy(out, block_.data() + used_, take);
            used_ += take;
            out += take;
            n -= take;
        }
        return 0;
    }

    int U8(uint8_t& v) { return Bytes(&v, 1); }
    int U16(uint16_t& v)
    {
        uint8_t b[2];
        const int rc = Bytes(b, 2);
        v = uint16_t((b[0] << 8) | b[1]);
        return rc;
    }
    int U32(uint32_t& v) { return UN(v, 4); }
    // Big-endian unsigned of `width` (1..4) bytes.
    int UN(uint32_t& v, int width)
    {
        uint8_t b[4] = {};
        const int rc = Bytes(b, size_t(width));
        v = 0;
        for (int i = 0; i < width; ++i)
            v = (v << 8) | b[i];
        return rc;
    }

private:
    int Refill()
    {
        blockStart_ += int64_t(block_.size());
        block_.resize(kBlock);
        used_ = 0;
        const ReadResult r = stream_->ReadAt(blockStart_, block_.data(), kBlock);
        if (r.status != ReadStatus::Data || r.bytes <= 0) {
            block_.clear();
            return r.status == ReadStatus::Data ? AVERROR_EXIT : StatusCode(r, true);
        }
        block_.resize(size_t(r.bytes));
        return 0;
    }

    static constexpr int64_t kBlock = 64 * 1024;
    ByteStream* stream_;
    std::vector<uint8_t> block_;
    size_t used_ = 0;
    int64_t blockStart_ = 0;
};

int ContainerReader::Probe(const uint8_t* data, size_t size)
{
    return size >= 4 && std::memcmp(data, "mp4s", 4) == 0 ? kProbeScoreMax : 0;
}

ContainerReader::ContainerReader(ByteStream* stream) : stream_(stream) {}

ContainerReader::~ContainerReader()
{
    Close();
}

void ContainerReader::Reset()
{
    for (ContainerStream& s : streams_)
        avcodec_parameters_free(&s.parameters);
    streams_.clear();
    order_.clear();
    order_.shrink_to_fit();
    header_ = ContainerHeader();
    next_ = 0;
    packetDuration_ = 0;
    threshold_ = 0;
    dataStart_ = 0;
    dataEnd_ = 0;
    open_ = false;
}

void ContainerReader::Close()
{
    Reset();
}

int ContainerReader::Open()
{
    Reset();
    IndexCursor in(stream_);
    int rc = 0;
    try {
        rc = ParseHeader(in);
        if (rc == 0)
            rc = CreateStreams();
        if (rc == 0)
            rc = ParseIndex(in);
    } catch (const std::bad_alloc&) {
        rc = AVERROR(ENOMEM);  // an index too large for this machine is a failed open, not a crash
    }
    if (rc != 0) {
        Reset();
        return rc;
    }
    open_ = true;
    return 0;
}

int ContainerReader::ParseHeader(IndexCursor& in)
{
    ContainerHeader& h = header_;
    uint8_t magic[4];
    if (int rc = in.Bytes(magic, 4))
        return rc;
    if (Probe(magic, 4) == 0)
        return AVERROR_INVALIDDATA;
    uint16_t length = 0;
    int rc = 0;
    if ((rc = in.U8(h.reserved)) || (rc = in.U8(h.videoFlag)) || (rc = in.U32(h.duration))
        || (rc = in.U32(h.audioCount)) || (rc = in.U16(h.sampleFormat)) || (rc = in.U16(length)))
        return rc;
    h.audioConfig.resize(length);
    if ((rc = in.Bytes(reinterpret_cast<uint8_t*>(h.audioConfig.data()), length))
        || (rc = in.U16(h.channels)) || (rc = in.U16(h.sampleRate)))
        return rc;
    if (h.HasVideo()) {
        if ((rc = in.U32(h.videoCount)) || (rc = in.U16(h.pixelFormat)) || (rc = in.U16(length)))
            return rc;
        h.videoConfig.resize(length);
        if ((rc = in.Bytes(reinterpret_cast<uint8_t*>(h.videoConfig.data()), length))
            || (rc = in.U16(h.width)) || (rc = in.U16(h.height)))
            return rc;
    }
    // d and T divide by D and A; a zero would make every timestamp and seek meaningless.
    if (h.duration == 0 || h.audioCount == 0)
        return AVERROR_INVALIDDATA;
    packetDuration_ = int64_t(h.duration) * 1000000 / int64_t(h.audioCount);
    if (packetDuration_ == 0)  // more than a million audio packets per second
        return AVERROR_INVALIDDATA;
    threshold_ = 5 * (h.audioCount / h.duration);
    // Every entry takes at least two bytes and everything must fit below 4 GiB.
    if ((uint64_t(h.audioCount) + h.videoCount) * 2 >= kMaxFileSize)
        return AVERROR_INVALIDDATA;
    return 0;
}

int ContainerReader::CreateStreams()
{
    const ContainerHeader& h = header_;
    const int count = h.HasVideo() ? 2 : 1;
    streams_.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        ContainerStream& s = streams_[size_t(i)];
        s.index = i;
        s.duration = DurationUs();
        s.parameters = avcodec_parameters_alloc();
        if (!s.parameters)
            return AVERROR(ENOMEM);
        const QByteArray& config = i == 0 ? h.audioConfig : h.videoConfig;
        if (!config.isEmpty()) {
            s.parameters->extradata = static_cast<uint8_t*>(
                av_mallocz(size_t(config.size()) + AV_INPUT_BUFFER_PADDING_SIZE));
            if (!s.parameters->extradata)
                return AVERROR(ENOMEM);
            std::memcpy(s.parameters->extradata, config.constData(), size_t(config.size()));
            s.parameters->extradata_size = config.size();
        }
    }
    AVCodecParameters* a = streams_[0].parameters;
    streams_[0].type = AVMEDIA_TYPE_AUDIO;
    streams_[0].frameRate = AVRational{int(std::min<uint32_t>(h.audioCount, INT32_MAX)),
                                       int(std::min<uint32_t>(h.duration, INT32_MAX))};
    a->codec_type = AVMEDIA_TYPE_AUDIO;
    a->codec_id = AV_CODEC_ID_AAC;
    a->codec_tag = MKTAG('m', 'p', '4', 'a');
    a->format = h.sampleFormat;
    a->sample_rate = h.sampleRate;
    // The file does not say which channel order it uses.
    a->ch_layout.order = AV_CHANNEL_ORDER_UNSPEC;
    a->ch_layout.nb_channels = h.channels;
    if (h.HasVideo()) {
        AVCodecParameters* v = streams_[1].parameters;
        streams_[1].type = AVMEDIA_TYPE_VIDEO;
        streams_[1].frameRate = AVRational{int(std::min<uint32_t>(h.videoCount, INT32_MAX)),
                                           int(std::min<uint32_t>(h.duration, INT32_MAX))};
        v->codec_type = AVMEDIA_TYPE_VIDEO;
        v->codec_id = AV_CODEC_ID_H264;
        v->codec_tag = MKTAG('a', 'v', 'c', '1');
        v->format = h.pixelFormat;
        v->width = h.width;
        v->height = h.height;
    }
    return 0;
}

int ContainerReader::ParseIndex(IndexCursor& in)
{
    const ContainerHeader& h = header_;
    const uint64_t total = uint64_t(h.audioCount) + h.videoCount;
    // Reserve no more than the file can hold, so a lying count cannot exhaust memory before a
    // single entry has been read. Beyond the cap (four times a two-hour lesson) the tables
    // grow only as entries actually arrive.
    uint64_t fit = std::min<uint64_t>(total, uint64_t(1) << 21);
    const int64_t size = stream_->Size();
    if (size > 0)
        fit = std::min<uint64_t>(fit, uint64_t(size) / 2);
    std::vector<ContainerEntry>& audio = streams_[0].entries;
    std::vector<ContainerEntry>* video = h.HasVideo() ? &streams_[1].entries : nullptr;
    audio.reserve(size_t(std::min<uint64_t>(fit, h.audioCount)));
    if (video)
        video->reserve(size_t(std::min<uint64_t>(fit, h.videoCount)));
    order_.reserve(size_t(fit));

    int64_t audioTime = 0;
    for (uint64_t n = 0; n < total; ++n) {
        uint8_t descriptor = 0;
        uint32_t stored = 0;
        if (int rc = in.U8(descriptor))
            return rc;
        const int widthClass = descriptor >> 4;
        const int width = widthClass >= 1 && widthClass <= 3 ? widthClass : 4;
        if (int rc = in.UN(stored, width))
            return rc;
        const uint8_t kind = descriptor & 0x0F;
        if (kind > kKindKeyVideo || stored == 0 || stored >= kMaxStoredSize)
            return AVERROR_INVALIDDATA;
        ContainerEntry e;
        e.kind = kind;
        e.size = stored;
        e.timestamp = audioTime;
        e.aux = uint32_t(n);
        if (kind == kKindAudio) {
            if (audio.size() >= h.audioCount)
                return AVERROR_INVALIDDATA;
            order_.push_back(uint32_t(audio.size()));
            audio.push_back(e);
            audioTime += packetDuration_;
        } else {
            if (!video || video->size() >= h.videoCount)
                return AVERROR_INVALIDDATA;
            order_.push_back(uint32_t(video->size()) | kVideoBit);
            video->push_back(e);
        }
    }

    uint64_t position = uint64_t(in.Position());
    dataStart_ = uint32_t(position);
    for (uint32_t ref : order_) {
        ContainerEntry& e = (ref & kVideoBit) ? (*video)[ref & ~kVideoBit] : audio[ref];
        e.position = uint32_t(position);
        position += e.size;
        if (position > kMaxFileSize)
            return AVERROR_INVALIDDATA;
    }
    dataEnd_ = position;

    if (video) {
        uint32_t h = 0;
        for (auto it = video->rbegin(); it != video->rend(); ++it) {
            it->aux = h;
            h = it->kind == kKindSeekPoint ? 0 : h + 1;
        }
    }
    return 0;
}

const ContainerEntry& ContainerReader::FileEntry(uint32_t n) const
{
    const uint32_t ref = order_[n];
    return (ref & kVideoBit) ? streams_[1].entries[ref & ~kVideoBit] : streams_[0].entries[ref];
}

int ContainerReader::ReadPacket(AVPacket* packet)
{
    if (!open_ || next_ >= order_.size())
        return AVERROR_EOF;
    const ContainerEntry& e = FileEntry(next_);
    // A packet reaching past the end of the whole file can never be completed; finding that
    // out by reading would first allocate up to 512 MiB for a damaged size.
    const int64_t fileSize = stream_->Size();
    if (fileSize >= 0 && int64_t(e.position) + int64_t(e.size) > fileSize)
        return AVERROR_EOF;
    av_packet_unref(packet);
    if (av_new_packet(packet, int(e.size)) < 0)
        return AVERROR(ENOMEM);
    // One positioned read for flag byte and payload; the payload then starts one byte into the
    // buffer (the padding after it stays zeroed).
    if (const int rc = ReadFully(stream_, int64_t(e.position), packet->data, int64_t(e.size), false)) {
        av_packet_unref(packet);
        return rc;
    }
    const uint8_t flag = packet->data[0];
    packet->data += 1;
    packet->size -= 1;
    ++next_;
    packet->stream_index = e.kind == kKindAudio ? 0 : 1;
    // Only the five flag bits the format defines; the others would reach the decoder as
    // whatever flags a later FFmpeg gives those bits.
    packet->flags = (e.kind != kKindVideo ? AV_PKT_FLAG_KEY : 0) | (flag & kPacketFlagBits);
    packet->pts = packet->dts = e.timestamp;
    packet->pos = e.aux;
    packet->duration = 0;
    packet->time_base = AVRational{1, 1000000};
    return 0;
}

int ContainerReader::Seek(int64_t targetUs, int mode)
{
    if (!open_)
        return AVERROR(EINVAL);
    const uint64_t k = uint64_t(std::max<int64_t>(targetUs, 0)) / uint64_t(packetDuration_);
    if (!header_.HasVideo()) {
        // Past the last packet: the next read reports end of stream.
        next_ = uint32_t(std::min<uint64_t>(k, order_.size()));
        return 0;
    }
    const std::vector<ContainerEntry>& audio = streams_[0].entries;
    const std::vector<ContainerEntry>& video = streams_[1].entries;
    const int64_t n = int64_t(order_.size());
    // d is rounded down, so a target near the end can name an audio packet that does not
    // exist; the last one is the nearest that does.
    const int64_t j = audio[size_t(std::min<uint64_t>(k, audio.size() - 1))].aux;
    auto isSeekPoint = [&](int64_t f) {
        const uint32_t ref = order_[size_t(f)];
        return (ref & kVideoBit) && video[ref & ~kVideoBit].kind == kKindSeekPoint;
    };
    int64_t b = j;
    while (b >= 0 && !isSeekPoint(b))
        --b;
    int64_t i = j;
    while (i < n && !isSeekPoint(i))
        ++i;
    const int64_t next = next_;
    const int64_t t = threshold_;
    int64_t s;
    if (mode == kSeekBackward)
        s = (next < t || i < next - t) ? i : b;
    else if (mode == kSeekForward)
        s = (b != -1 && b > next + t) ? b : i;
    else
        s = (i - j) > (j - b) ? b : i;
    int64_t chosen;
    if (s == -1)
        chosen = i;
    else if (n >= 100 && s > n - 100)
        chosen = b;
    else
        chosen = s;
    // -1 (no seek point before the end region) reads as end of stream.
    next_ = chosen < 0 ? uint32_t(n) : uint32_t(chosen);
    return 0;
}

int64_t ContainerReader::PlayableUntilUs(int64_t storedBytes) const
{
    if (!open_)
        return -1;
    const std::vector<ContainerEntry>& audio = streams_[0].entries;
    const auto first = std::partition_point(audio.begin(), audio.end(), [&](const ContainerEntry& e) {
        return int64_t(e.position) < storedBytes;
    });
    if (first == audio.end())
        return DurationUs();
    if (first == audio.begin())
        return -1;
    return std::prev(first)->timestamp;
}
