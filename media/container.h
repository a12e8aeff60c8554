// ContainerReader — reader of the course media container (".vexa"): a fixed header, an index
// of every packet in file order, then the packets back to back. One AAC audio stream (index 0)
// and at most one H.264 video stream (index 1). The reader is our own code over a ByteStream;
// it hands the decoders AVPackets and hand-filled AVCodecParameters (no libavformat context).
//
// Timing: every timestamp is in microseconds (time base 1/1,000,000). The audio packet duration
// d = D * 1,000,000 / A (integer quotient); audio packet k has timestamp k * d and a video
// packet has the running audio time at its place in the file.
//
// Return codes follow FFmpeg's AVERROR convention:
//   0                    success
//   AVERROR(EAGAIN)      the bytes are not stored yet (or the stream asked us to come back);
//                        nothing was consumed, call again
//   AVERROR_EOF          end of the packets (ReadPacket), or the file ends inside a packet
//   AVERROR_EXIT         the file ends inside the header or index (a cut-short or partly
//                        downloaded header), or the stream reported Abort
//   AVERROR_INVALIDDATA  the header or index is damaged (bad magic, zero duration or audio
//                        count, unknown packet kind, more entries of a stream than announced,
//                        stored size 0 or >= 2^29, data reaching past 4 GiB)
//   AVERROR(ENOMEM)      allocation failure
//   other negative       a stream Error, as AVERROR(code)
// The Decoder maps a failed Open to its open-failure code (602 with this value as detail).
//
// Ownership: the reader does not own the ByteStream, which must outlive it. The
// AVCodecParameters belong to the reader; copy them (avcodec_parameters_to_context) before
// the reader goes away. Packets passed to ReadPacket belong to the caller.
//
// Threads: one thread at a time (the decoder thread). The const accessors may be called from
// another thread only while that thread is not inside Open/Close (the index is immutable
// between them).
#pragma once

#include "media/byte_stream.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <vector>

// Packet kinds, the low four bits of an index descriptor.
enum ContainerKind : uint8_t {
    kKindAudio = 0,      // audio packet
    kKindVideo = 1,      // ordinary video packet
    kKindSeekPoint = 2,  // key frame where decoding may start; the only seek targets
    kKindKeyVideo = 3,   // video packet flagged key that is not a seek point
};

// Seek modes understood by ContainerReader::Seek. Any other value behaves as nearest.
enum ContainerSeekMode : int {
    kSeekNearest = 0,
    kSeekBackward = 1,   // AVSEEK_FLAG_BACKWARD
    kSeekAny = 4,        // AVSEEK_FLAG_ANY; what the Decoder passes for audio-only files
    kSeekForward = 16,   // mode value the ten-seconds-ahead jump uses
};

struct ContainerEntry {
    uint32_t position = 0;   // byte offset of the stored packet (its flag byte) in the file
    uint32_t size = 0;       // stored size in bytes, flag byte included (1 .. 2^29 - 1)
    int64_t timestamp = 0;   // microseconds
    uint32_t aux = 0;        // audio: file-order number; video: video packets that follow
                             // before the next seek point (or the end)
    uint8_t kind = 0;        // ContainerKind
};

// The header as stored (all fields big-endian in the file).
struct ContainerHeader {
    uint8_t reserved = 0;
    uint8_t videoFlag = 0;        // 0: audio only
    uint32_t duration = 0;        // D, whole seconds (> 0 in an opened file)
    uint32_t audioCount = 0;      // A (> 0 in an opened file)
    uint16_t sampleFormat = 0;    // AVSampleFormat number
    QByteArray audioConfig;       // AudioSpecificConfig
    uint16_t channels = 0;
    uint16_t sampleRate = 0;      // Hz
    uint32_t videoCount = 0;      // V (0 without video)
    uint16_t pixelFormat = 0;     // AVPixelFormat number
    QByteArray videoConfig;       // avcC record
    uint16_t width = 0;
    uint16_t height = 0;

    bool HasVideo() const { return videoFlag != 0; }
};

struct ContainerStream {
    int index = 0;                          // 0 audio, 1 video
    AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
    AVCodecParameters* parameters = nullptr; // owned by the reader
    AVRational timeBase{1, 1000000};
    int64_t startTime = 0;                  // microseconds
    int64_t duration = 0;                   // microseconds, D * 1,000,000
    AVRational frameRate{0, 1};             // packet count / D
    std::vector<ContainerEntry> entries;    // this stream's index, in file order
};

class ContainerReader {
public:
    static constexpr int kProbeScoreMax = 100;

    // Pure probe over the first bytes of a file: 100 when they start with "mp4s", else 0.
    static int Probe(const uint8_t* data, size_t size);

    explicit ContainerReader(ByteStream* stream);
    ~ContainerReader();
    ContainerReader(const ContainerReader&) = delete;
    ContainerReader& operator=(const ContainerReader&) = delete;

    // Parses header and index, creates the streams and positions at the first packet. May be
    // called again after a failure (it starts over). Blocks as long as the stream blocks.
    int Open();

    // Delivers the next packet in file order into `packet` (unreferenced first): stream index
    // 0 for audio, 1 for video; pts = dts = entry timestamp (µs); flags = key bit for every kind
    // but ordinary video, ORed with bits 0-4 of the stored flag byte; pos = the entry's aux
    // number; duration 0. On any failure the same packet is delivered by the next call.
    int ReadPacket(AVPacket* packet);

    // Chooses the next packet for target `targetUs` (negative treated as 0) with `mode`
    // (ContainerSeekMode). Audio-only files go straight to audio packet targetUs / d. Files
    // with video land on a seek point chosen by the mode and the five-second threshold T.
    // Only moves the read cursor; never reads the stream. Returns 0 (or AVERROR(EINVAL) when
    // not open).
    int Seek(int64_t targetUs, int mode);

    // Releases the index and the stream records. Also done by the destructor.
    void Close();

    bool IsOpen() const { return open_; }
    const ContainerHeader& Header() const { return header_; }
    int StreamCount() const { return int(streams_.size()); }
    const ContainerStream& Stream(int index) const { return streams_[size_t(index)]; }
    const ContainerStream* AudioStream() const { return streams_.empty() ? nullptr : &streams_[0]; }
    const ContainerStream* VideoStream() const { return streams_.size() > 1 ? &streams_[1] : nullptr; }

    int64_t DurationUs() const { return int64_t(header_.duration) * 1000000; }
    // D in whole seconds, capped to the int range (the header holds 32 unsigned bits; the
    // engine and the interface count seconds in int).
    int DurationSeconds() const { return int(std::min<uint32_t>(header_.duration, INT32_MAX)); }
    int64_t AudioPacketDurationUs() const { return packetDuration_; }   // d
    uint32_t SeekThreshold() const { return threshold_; }               // T, in entries
    uint32_t EntryCount() const { return uint32_t(order_.size()); }     // N = A + V
    uint32_t NextEntry() const { return next_; }       // file-order number of the next packet
    uint32_t DataStart() const { return dataStart_; }  // byte offset of the first packet
    uint64_t DataEnd() const { return dataEnd_; }      // byte offset just past the last packet

    // Entry `n` (0 <= n < EntryCount()) in file order.
    const ContainerEntry& FileEntry(uint32_t n) const;

    // Time up to which a file whose first `storedBytes` bytes are on disk is playable, for the
    // Decoder's downloaded-second report: the timestamp (µs) of the audio entry before the
    // first audio entry that starts at or after `storedBytes`; DurationUs() when every audio
    // entry starts below it; -1 when not even the first audio entry is stored (or not open).
    // O(log A).
    int64_t PlayableUntilUs(int64_t storedBytes) const;

private:
    int ParseHeader(class IndexCursor& in);
    int ParseIndex(class IndexCursor& in);
    int CreateStreams();
    void Reset();

    ByteStream* stream_;
    bool open_ = false;
    ContainerHeader header_;
    std::vector<ContainerStream> streams_;
    // File-order table: bit 31 set for a video entry, the rest the entry's number in its stream.
    std::vector<uint32_t> order_;
    uint32_t next_ = 0;
    int64_t packetDuration_ = 0;
    uint32_t threshold_ = 0;
    uint32_t dataStart_ = 0;
    uint64_t dataEnd_ = 0;
};
