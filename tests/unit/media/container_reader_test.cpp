// ContainerReader over hand-built byte buffers: descriptor widths, timing, interleave, flag
// byte, seek selection, damaged headers and indexes, partial reads.
#include "media/container.h"
#include "media/container_pack.h"

extern "C" {
#include <libavutil/error.h>
}

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

namespace {

// av_packet_free takes the address of the pointer and sets it to null. Here that is the
// parameter's own copy, which nobody uses afterwards.
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;

// A file described by a pattern: 'a' audio, 'S' seek point, 'v' ordinary video, 'k' key video
// that is not a seek point. Payload of entry n: (n % 5) + 1 bytes, each equal to n & 0xFF.
struct Spec {
    // One letter per entry, in file order. Tests fill this struct by position, as in {pattern,
    // duration, audioCount, videoCount, video}, so the order of the fields must not change.
    std::string pattern;
    // Whole seconds, called D in the comments on timing.
    uint32_t duration = 10;
    // Signed and wider than the 32-bit header field, so that -1 can stand for "not set". A value
    // that differs from the pattern gives a header that disagrees with its index.
    int64_t audioCount = -1;  // header A; -1: the number of 'a' in the pattern
    int64_t videoCount = -1;  // header V; -1: the number of other letters
    // When false, video letters in the pattern still get index entries, which makes a damaged
    // audio-only file.
    bool video = true;
    uint8_t flagByte = 0;
};

// The bytes depend on n alone, so a test can tell which entry it was given: entry 7 is 3 bytes of
// value 7.
QByteArray Payload(size_t n)
{
    return QByteArray(int(n % 5) + 1, char(n & 0xFF));
}

// Writes the header, the index and the data in that order. An index entry holds a kind and a size
// but no position, so the data must follow in index order without gaps.
QByteArray Build(const Spec& spec)
{
    ContainerHeader h;
    h.videoFlag = spec.video ? 1 : 0;
    h.duration = spec.duration;
    uint32_t a = 0, v = 0;
    for (char c : spec.pattern)
        (c == 'a' ? a : v)++;
    h.audioCount = spec.audioCount >= 0 ? uint32_t(spec.audioCount) : a;
    h.videoCount = spec.videoCount >= 0 ? uint32_t(spec.videoCount) : v;
    h.sampleFormat = 8;
    h.audioConfig = QByteArray::fromHex("1210");
    h.channels = 2;
    h.sampleRate = 44100;
    h.pixelFormat = 0;
    h.videoConfig = QByteArray::fromHex("0164001fffe1");
    h.width = 320;
    h.height = 240;
    QByteArray out;
    AppendContainerHeader(out, h);
    for (size_t n = 0; n < spec.pattern.size(); ++n) {
        const char c = spec.pattern[n];
        // A letter other than 'a', 'S' and 'k' becomes ordinary video, in line with the counting
        // above, where all letters but 'a' go to v.
        const uint8_t kind = c == 'a' ? kKindAudio : c == 'S' ? kKindSeekPoint : c == 'k' ? kKindKeyVideo : kKindVideo;
        // The stored size includes the flag byte: entry 0 has a payload of 1 byte and a size of 2.
        AppendContainerIndexEntry(out, kind, uint32_t(Payload(n).size() + 1));
    }
    for (size_t n = 0; n < spec.pattern.size(); ++n)
        out.append(char(spec.flagByte)).append(Payload(n));
    return out;
}

std::string Repeat(const std::string& s, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += s;
    return out;
}

// The audio-only header fields up to the index, by hand: D, A, fltp, 2-byte config, 2 ch, 44.1 kHz.
QByteArray AudioHeaderBytes(uint32_t d, uint32_t a)
{
    // The container writer is not used here, so a mistake shared by writer and reader would still
    // show in the tests built on these bytes.
    QByteArray h("mp4s", 4);
    // The two-byte video flag, zero for audio only. Its low byte sits at offset 5.
    h.append('\0').append('\0');
    // Most significant byte first: i = 3 shifts by 24. D fills offsets 6 to 9 and A offsets 10 to
    // 13.
    for (int i = 3; i >= 0; --i)
        h.append(char((d >> (8 * i)) & 0xFF));
    for (int i = 3; i >= 0; --i)
        h.append(char((a >> (8 * i)) & 0xFF));
    // Two-byte fields: the sample format, the length of the config, the config itself (1210), the
    // channels and 0xac44 = 44100. The index of an audio-only file follows at offset 24.
    h.append(QByteArray::fromHex("0008" "0002" "1210" "0002" "ac44"));
    return h;
}

class Reader {
public:
    explicit Reader(const QByteArray& bytes) : stream(bytes), reader(&stream), packet(av_packet_alloc()) {}
    int Open() { return reader.Open(); }
    // Every call fills the same packet, so a test must look at it before the next Read.
    int Read() { return reader.ReadPacket(packet.get()); }
    // Copies the bytes, so the result outlives the packet's data. In the tests r.Payload() is what
    // was read, while Payload(n) is what entry n should hold.
    QByteArray Payload() const { return QByteArray(reinterpret_cast<const char*>(packet->data), packet->size); }

    // The reader is given the address of this stream, so the stream must be declared first: it is
    // then built before the reader and destroyed after it.
    MemoryByteStream stream;
    ContainerReader reader;
    PacketPtr packet;
};

TEST(ContainerProbe, ScoresOnlyTheMagic)
{
    // The first two cases score alike, so what follows the four magic bytes does not count. Three
    // right bytes are not enough, and upper case does not match.
    struct Case { QByteArray bytes; int score; };
    const Case cases[] = {
        {QByteArray("mp4s\x00\x01", 6), 100},
        {QByteArray("mp4s"), 100},
        {QByteArray("mp4"), 0},
        {QByteArray("MP4S"), 0},
        {QByteArray("\x00\x00\x00\x18" "ftypmp42", 12), 0},
        {QByteArray(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ContainerReader::Probe(reinterpret_cast<const uint8_t*>(c.bytes.constData()), size_t(c.bytes.size())), c.score)
            << c.bytes.toHex().constData();
}

TEST(ContainerIndex, DescriptorWidthClasses)
{
    // Header with video (A = 1, V = 2), then three descriptors in their three widths:
    // 0x10 0x2A: audio of 42 stored bytes; 0x32 + 3 bytes: seek point; 0x01 + 4 bytes: video.
    QByteArray file = AudioHeaderBytes(1, 1);
    // Sets the video flag through its low byte, so that the reader expects the video fields
    // appended next.
    file[5] = 1;
    // V = 2, pixel format 0, a config of 2 bytes (0164), then 0x0140 = 320 by 0x00f0 = 240.
    file.append(QByteArray::fromHex("00000002" "0000" "0002" "0164" "0140" "00f0"));
    const int indexStart = file.size();
    // The high half of the first byte gives the width of the size, the low half the kind. 0x32 is
    // kind 2 with a three-byte size; 0x01 is kind 1 with width class 0, which means four bytes.
    // Sizes have their most significant byte first.
    file.append(QByteArray::fromHex("102a" "32000005" "0100000003"));
    const int dataStart = file.size();
    file.append(char(0)).append(QByteArray(41, 'A'));
    file.append(char(0)).append(QByteArray(4, 'S'));
    file.append(char(0)).append(QByteArray(2, 'V'));
    ASSERT_EQ(dataStart - indexStart, 2 + 4 + 5);

    Reader r(file);
    ASSERT_EQ(r.Open(), 0);
    EXPECT_EQ(r.reader.DataStart(), uint32_t(dataStart));
    ASSERT_EQ(r.reader.EntryCount(), 3u);
    EXPECT_EQ(r.reader.FileEntry(0).size, 42u);
    EXPECT_EQ(r.reader.FileEntry(1).kind, kKindSeekPoint);
    EXPECT_EQ(r.reader.FileEntry(1).size, 5u);
    // Positions are worked out, not stored: the data start plus the sizes of the entries before,
    // here the 42 bytes of entry 0.
    EXPECT_EQ(r.reader.FileEntry(1).position, uint32_t(dataStart + 42));
    EXPECT_EQ(r.reader.FileEntry(2).kind, kKindVideo);
    EXPECT_EQ(r.reader.FileEntry(2).size, 3u);
    EXPECT_EQ(r.reader.VideoStream()->parameters->width, 320);
    EXPECT_EQ(r.reader.VideoStream()->parameters->height, 240);

    // The payloads are one byte shorter than the stored sizes 42, 5 and 3, because the flag byte
    // is not delivered with them. Seek points and ordinary video share stream 1.
    const struct { int stream; QByteArray payload; } expected[] = {
        {0, QByteArray(41, 'A')}, {1, QByteArray(4, 'S')}, {1, QByteArray(2, 'V')}};
    for (const auto& e : expected) {
        ASSERT_EQ(r.Read(), 0);
        EXPECT_EQ(r.packet->stream_index, e.stream);
        EXPECT_EQ(r.Payload(), e.payload);
    }
    EXPECT_EQ(r.Read(), AVERROR_EOF);
}

TEST(ContainerIndex, WidthClassZeroAndFourToFifteenMeanFourBytes)
{
    for (int widthClass : {0, 4, 5, 9, 15}) {
        QByteArray file = AudioHeaderBytes(1, 1);
        // The kind in the low half stays 0, so only the width class changes: class 9 gives 0x90.
        // The size 4 is the flag byte plus "xyz".
        file.append(char(widthClass << 4)).append(QByteArray::fromHex("00000004"));
        file.append(char(0)).append("xyz");
        Reader r(file);
        ASSERT_EQ(r.Open(), 0) << widthClass;
        ASSERT_EQ(r.Read(), 0);
        EXPECT_EQ(r.Payload(), QByteArray("xyz")) << widthClass;
    }
}

TEST(ContainerWriter, IndexEntryUsesTheSmallestWidth)
{
    // The sizes sit around the limits of each width: 255 fits in one byte, 256 needs two. For four
    // bytes the writer puts 4 in the high half, although the reader takes 0 and higher classes the
    // same way.
    const struct { uint8_t kind; uint32_t size; const char* hex; } cases[] = {
        {0, 42, "102a"},
        {0, 255, "10ff"},
        {2, 256, "220100"},
        {1, 0xFFFF, "21ffff"},
        {2, 0x10000, "32010000"},
        {1, 0x1000000, "4101000000"},
    };
    for (const auto& c : cases) {
        QByteArray out;
        AppendContainerIndexEntry(out, c.kind, c.size);
        EXPECT_EQ(out.toHex(), QByteArray(c.hex)) << c.size;
    }
}

TEST(ContainerTiming, AudioPacketDurationAndThreshold)
{
    // D = 10, A = 431: d = 23201 µs, T = 5 × 43 = 215.
    Reader r(Build({std::string(431, 'a'), 10, -1, -1, false}));
    ASSERT_EQ(r.Open(), 0);
    // 10,000,000 / 431 = 23201.86, rounded down.
    EXPECT_EQ(r.reader.AudioPacketDurationUs(), 23201);
    // The 43 is 431 / 10 rounded down, the audio packets in one second. The threshold is compared
    // with file-order numbers, so it counts entries, not time.
    EXPECT_EQ(r.reader.SeekThreshold(), 215u);
    EXPECT_EQ(r.reader.StreamCount(), 1);
    const ContainerStream* audio = r.reader.AudioStream();
    // The duration comes from D, not from the packets: 431 × 23201 is only 9,999,631.
    EXPECT_EQ(audio->duration, 10000000);
    EXPECT_EQ(audio->startTime, 0);
    EXPECT_EQ(audio->frameRate.num, 431);
    EXPECT_EQ(audio->frameRate.den, 10);
    EXPECT_EQ(audio->timeBase.num, 1);
    EXPECT_EQ(audio->timeBase.den, 1000000);
    EXPECT_EQ(audio->parameters->codec_id, AV_CODEC_ID_AAC);
    EXPECT_EQ(audio->parameters->codec_tag, MKTAG('m', 'p', '4', 'a'));
    EXPECT_EQ(audio->parameters->sample_rate, 44100);
    EXPECT_EQ(audio->parameters->ch_layout.nb_channels, 2);
    EXPECT_EQ(audio->parameters->format, 8);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(audio->parameters->extradata), audio->parameters->extradata_size),
              QByteArray::fromHex("1210"));
    // Each time is the packet number times the rounded duration, so the lost fractions are not
    // made up later in the file. For audio, aux is the number of the packet within its stream.
    for (int64_t k : {0, 1, 2, 430}) {
        EXPECT_EQ(audio->entries[size_t(k)].timestamp, k * 23201);
        EXPECT_EQ(audio->entries[size_t(k)].aux, uint32_t(k));
    }
    int64_t k = 0;
    while (r.Read() == 0) {
        EXPECT_EQ(r.packet->pts, k * 23201);
        EXPECT_EQ(r.packet->dts, k * 23201);
        ++k;
    }
    // The loop above ends on a failure as well as at the end of the file, so this count is what
    // shows that no packet was lost.
    EXPECT_EQ(k, 431);
}

TEST(ContainerTiming, DurationBeyondTheIntRangeIsCappedInSeconds)
{
    Reader r(Build({"aa", 0xFFFFFFFFu, -1, -1, false}));
    ASSERT_EQ(r.Open(), 0);
    // The microseconds need 64 bits and are kept in full, while the value in seconds is held at
    // the largest int.
    EXPECT_EQ(r.reader.DurationUs(), int64_t(0xFFFFFFFFu) * 1000000);
    EXPECT_EQ(r.reader.DurationSeconds(), std::numeric_limits<int>::max());
    Reader plain(Build({"aa", 90, -1, -1, false}));
    ASSERT_EQ(plain.Open(), 0);
    EXPECT_EQ(plain.reader.DurationSeconds(), 90);
}

TEST(ContainerTiming, VideoSitsAtTheRunningAudioTime)
{
    // audio, seek point, audio, ordinary video, audio
    Reader r(Build({"aSava", 1, -1, -1, true}));
    ASSERT_EQ(r.Open(), 0);
    const int64_t d = r.reader.AudioPacketDurationUs();
    ASSERT_EQ(d, 1000000 / 3);
    // The time of a video packet is d times the audio packets before it: S comes after one and
    // sits at d, v after two and sits at 2d. pos is no byte offset: audio packets carry their
    // file-order numbers 0, 2 and 4, while the video packets carry the aux values checked below, 1
    // and 0.
    const struct { int stream; int64_t pts; int64_t pos; bool key; } expected[] = {
        {0, 0, 0, true}, {1, d, 1, true}, {0, d, 2, true}, {1, 2 * d, 0, false}, {0, 2 * d, 4, true}};
    for (const auto& e : expected) {
        ASSERT_EQ(r.Read(), 0);
        EXPECT_EQ(r.packet->stream_index, e.stream);
        EXPECT_EQ(r.packet->pts, e.pts);
        EXPECT_EQ(r.packet->dts, e.pts);
        EXPECT_EQ(r.packet->pos, e.pos);
        EXPECT_EQ(bool(r.packet->flags & AV_PKT_FLAG_KEY), e.key);
    }
    const ContainerStream* video = r.reader.VideoStream();
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->index, 1);
    EXPECT_EQ(video->parameters->codec_id, AV_CODEC_ID_H264);
    EXPECT_EQ(video->parameters->codec_tag, MKTAG('a', 'v', 'c', '1'));
    ASSERT_EQ(video->entries.size(), 2u);
    EXPECT_EQ(video->entries[0].aux, 1u);
    EXPECT_EQ(video->entries[1].aux, 0u);
}

TEST(ContainerTiming, AuxCountsVideoUntilTheNextSeekPoint)
{
    Reader r(Build({"aSvvkaSvSa", 1, -1, -1, true}));
    ASSERT_EQ(r.Open(), 0);
    // For each video entry, the number of video entries that follow before the next seek point.
    // The first S has v, v and k behind it, hence 3. A key video does not end the run, and the
    // audio in between is not counted.
    const uint32_t expected[] = {3, 2, 1, 0, 1, 0, 0};
    const auto& video = r.reader.VideoStream()->entries;
    ASSERT_EQ(video.size(), 7u);
    for (size_t n = 0; n < video.size(); ++n)
        EXPECT_EQ(video[n].aux, expected[n]) << n;
}

TEST(ContainerPackets, FlagByteIsOredIntoTheFlags)
{
    const struct { const char* pattern; uint8_t flag; int expected; } cases[] = {
        {"av", 0x01, AV_PKT_FLAG_KEY},
        {"av", 0x00, 0},
        {"av", 0x02, AV_PKT_FLAG_CORRUPT},
        {"ak", 0x10, AV_PKT_FLAG_KEY | AV_PKT_FLAG_DISPOSABLE},
        {"aS", 0x04, AV_PKT_FLAG_KEY | AV_PKT_FLAG_DISCARD},
        // Only bits 0 to 4 are flags; the three above them are dropped.
        {"av", 0xE0, 0},
        {"av", 0xFF, 0x1F},
    };
    for (const auto& c : cases) {
        Spec spec{c.pattern, 1, -1, -1, true, c.flag};
        Reader r(Build(spec));
        ASSERT_EQ(r.Open(), 0);
        ASSERT_EQ(r.Read(), 0);
        // The flag byte is stored with both entries. An audio packet is a key packet by its kind,
        // so the byte can only add flags to that.
        EXPECT_EQ(r.packet->flags, AV_PKT_FLAG_KEY | c.expected);
        ASSERT_EQ(r.Read(), 0);
        EXPECT_EQ(r.packet->flags, c.expected) << c.pattern << " flag " << int(c.flag);
        EXPECT_EQ(r.Payload(), Payload(1));
    }
}

TEST(ContainerSeek, AudioOnlyGoesStraightToTheAudioPacket)
{
    Reader r(Build({std::string(100, 'a'), 10, -1, -1, false}));  // d = 100,000 µs
    ASSERT_EQ(r.Open(), 0);
    // The packet number is the target divided by d and rounded down, whatever the mode: 250,000 /
    // 100,000 gives packet 2, at 200,000. A negative target goes to packet 0.
    const struct { int64_t target; int mode; int64_t expectedPts; } cases[] = {
        {0, kSeekAny, 0},
        {250000, kSeekAny, 200000},
        {250000, kSeekBackward, 200000},
        {9999999, kSeekForward, 9900000},
        {-5, kSeekAny, 0},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(r.reader.Seek(c.target, c.mode), 0);
        ASSERT_EQ(r.Read(), 0);
        EXPECT_EQ(r.packet->pts, c.expectedPts) << c.target;
    }
    // At or past the last packet: end of stream, nothing read out of bounds.
    for (int64_t target : std::initializer_list<int64_t>{10000000, 10000001, INT64_MAX}) {
        // 10,000,000 / 100,000 names packet 100, one past the last. Seek still succeeds, and it is
        // the next read that reports the end.
        ASSERT_EQ(r.reader.Seek(target, kSeekAny), 0);
        EXPECT_EQ(r.Read(), AVERROR_EOF) << target;
    }
}

// Seek points every 10 entries (entry 0, 10, ... 990) with nine audio packets between: 1000
// entries, 900 audio packets. D = 90 gives d = 100,000 µs and T = 5 × 10 = 50.
class ContainerSeekTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        r = std::make_unique<Reader>(Build({Repeat("Saaaaaaaaa", 100), 90, -1, -1, true}));
        // A failed ASSERT in SetUp keeps the test body from running, so the tables below can rely
        // on these numbers.
        ASSERT_EQ(r->Open(), 0);
        ASSERT_EQ(r->reader.EntryCount(), 1000u);
        ASSERT_EQ(r->reader.SeekThreshold(), 50u);
    }
    // Target whose audio packet sits at file-order number j.
    int64_t TargetAt(uint32_t j) const
    {
        // j must not be a multiple of ten: those entries are seek points and share their time with
        // the audio entry after them. For j = 15 there are 13 audio packets before it, so the
        // target is 1,300,000.
        const ContainerEntry& e = r->reader.FileEntry(j);
        // EXPECT and not ASSERT, which cannot be used in a function that returns a value.
        EXPECT_EQ(e.kind, kKindAudio);
        return e.timestamp;
    }
    // Puts the cursor at file-order number `next` (by reading), then seeks to audio entry j.
    uint32_t SeekFrom(uint32_t next, uint32_t j, int mode)
    {
        // The starting cursor matters because backward and forward seeks compare seek points with
        // it. Seeking to 0 lands on entry 0, a seek point, and reading then moves the cursor on
        // one entry at a time.
        r->reader.Seek(0, kSeekNearest);
        EXPECT_EQ(r->reader.NextEntry(), 0u);
        // A failed read also ends the loop, which could otherwise run forever; the check after it
        // then fails.
        while (r->reader.NextEntry() < next && r->Read() == 0) {
        }
        EXPECT_EQ(r->reader.NextEntry(), next);
        r->reader.Seek(TargetAt(j), mode);
        return r->reader.NextEntry();
    }
    std::unique_ptr<Reader> r;
};

// Here b is the seek point before the target entry j, and i is the one after it. Entry 13 is 3
// away from 10 and 7 away from 20, so b is taken.
TEST_F(ContainerSeekTable, NearestTieGoesToTheLaterSeekPoint)
{
    // j = 15: b = 10, i = 20, equal distance → 20. j = 13 → 10; j = 17 → 20.
    const struct { uint32_t j; uint32_t expected; } cases[] = {{15, 20}, {13, 10}, {17, 20}, {11, 10}, {19, 20}};
    for (const auto& c : cases)
        EXPECT_EQ(SeekFrom(0, c.j, kSeekNearest), c.expected) << c.j;
}

// The fallback goes back by one seek point and no further, so the result can still lie above 900:
// a target at 985 ends at 980. After 990 there is no later seek point, which leaves b.
TEST_F(ContainerSeekTable, LastHundredEntriesFallBackToThePreviousSeekPoint)
{
    // N - 100 = 900: a chosen seek point above 900 is replaced by b.
    const struct { uint32_t j; int mode; uint32_t expected; } cases[] = {
        {895, kSeekNearest, 900},   // tie → i = 900, not inside the last 99
        {905, kSeekNearest, 900},   // tie → i = 910 → b = 900
        {985, kSeekNearest, 980},   // tie → i = 990 → b = 980
        {999, kSeekNearest, 990},   // b = 990 chosen, also in the last 99 → b
        {995, kSeekAny, 990},       // any other mode behaves as nearest
    };
    for (const auto& c : cases)
        EXPECT_EQ(SeekFrom(0, c.j, c.mode), c.expected) << c.j;
}

TEST_F(ContainerSeekTable, BackwardAndForwardUseTheThreshold)
{
    // The case next < T stands on its own because next - T would wrap in unsigned arithmetic: 0 -
    // 50 would become a huge number. Both comparisons are strict, as the rows that land exactly on
    // 350 and 150 show.
    const struct { uint32_t next; uint32_t j; int mode; uint32_t expected; } cases[] = {
        // backward: i when next < T or i < next - T, else b
        {0, 15, kSeekBackward, 20},      // next < T
        {400, 305, kSeekBackward, 310},  // i = 310 < 350
        {400, 355, kSeekBackward, 350},  // i = 360 ≥ 350 → b
        {400, 345, kSeekBackward, 340},  // i = 350, not < 350 → b
        // forward: b when b > next + T, else i
        {100, 305, kSeekForward, 300},   // b = 300 > 150
        {100, 155, kSeekForward, 160},   // b = 150, not > 150 → i
        {100, 125, kSeekForward, 130},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SeekFrom(c.next, c.j, c.mode), c.expected) << c.next << "→" << c.j << " mode " << c.mode;
}

TEST(ContainerSeek, TargetBeyondTheLastAudioPacketStaysInBounds)
{
    // d is rounded down (D = 1, A = 3: d = 333,333), so the media duration names audio packet 3.
    Reader r(Build({"SaaaSv", 1, -1, -1, true}));
    ASSERT_EQ(r.Open(), 0);
    // The list type is spelled out because the values differ in type. 1,000,000 / 333,333 gives 3,
    // while the last audio packet is number 2, at entry 3. The target is held there, and seek
    // point 4, one entry away, beats seek point 0, three away. An audio-only file would go to the
    // end of the stream instead.
    for (int64_t target : std::initializer_list<int64_t>{1000000, 999999, INT64_MAX}) {
        ASSERT_EQ(r.reader.Seek(target, kSeekNearest), 0);
        EXPECT_LE(r.reader.NextEntry(), r.reader.EntryCount());
        EXPECT_EQ(r.reader.NextEntry(), 4u) << target;  // nearest to the last audio packet
    }
}

TEST(ContainerSeek, NoSeekPointAnywhere)
{
    Reader r(Build({"avava", 1, -1, -1, true}));
    ASSERT_EQ(r.Open(), 0);
    for (int mode : {kSeekNearest, kSeekBackward, kSeekForward}) {
        // Seek reports success even though there is nowhere to go; it leaves the cursor at the
        // end, and the caller learns of it from the read.
        ASSERT_EQ(r.reader.Seek(400000, mode), 0);
        EXPECT_EQ(r.Read(), AVERROR_EOF) << mode;
    }
}

TEST(ContainerOpen, RejectsDamagedHeadersAndIndexes)
{
    // The two data bytes used with the kind cases match their stored size of 2, so the kind is the
    // one thing wrong with them.
    auto withIndex = [](const QByteArray& header, const QByteArray& index, int dataBytes) {
        return header + index + QByteArray(dataBytes, '\0');
    };
    QByteArray zeroDuration = Build({"aa", 1, -1, -1, false});
    // Offset 9 is the low byte of D, the only one that is not zero when D is 1.
    zeroDuration[9] = 0;
    QByteArray badMagic = Build({"aa", 1, -1, -1, false});
    badMagic[3] = 'S';
    // Each size is 0x1fffffff, one below the 2^29 refused further down. Nine of them add up to
    // about 4.8 billion, past 2^32. No data follows, so the refusal has to come from the index
    // alone.
    QByteArray pastFourGiB = AudioHeaderBytes(1, 9);
    for (int n = 0; n < 9; ++n)
        pastFourGiB.append(QByteArray::fromHex("401fffffff"));
    // In the two cases with too many entries of one kind, the counts still add up to the entries
    // present, 3 and 4, so each kind must be checked and not just the total. A stored size of 0
    // leaves no room for the flag byte. Two million audio packets in one second would make d zero
    // in whole microseconds.
    const struct { const char* name; QByteArray file; } cases[] = {
        {"bad magic", badMagic},
        {"zero duration", zeroDuration},
        {"zero audio count", Build({"", 1, 0, -1, false})},
        {"more audio entries than announced", Build({"aaa", 1, 2, 1, true})},
        {"more video entries than announced", Build({"aSvv", 1, 2, 2, true})},
        {"video entry in an audio-only file", Build({"aS", 1, 2, -1, false})},
        {"kind 4", withIndex(AudioHeaderBytes(1, 1), QByteArray::fromHex("1402"), 2)},
        {"kind 7", withIndex(AudioHeaderBytes(1, 1), QByteArray::fromHex("1702"), 2)},
        {"kind 15", withIndex(AudioHeaderBytes(1, 1), QByteArray::fromHex("1f02"), 2)},
        {"stored size 2^29", withIndex(AudioHeaderBytes(1, 1), QByteArray::fromHex("4020000000"), 2)},
        {"stored size 0", withIndex(AudioHeaderBytes(1, 1), QByteArray::fromHex("1000"), 2)},
        {"data past 4 GiB", pastFourGiB},
        {"more than a million audio packets a second", withIndex(AudioHeaderBytes(1, 2000000), QByteArray(), 0)},
    };
    for (const auto& c : cases) {
        Reader r(c.file);
        const int rc = r.Open();
        // Damage has its own code, apart from AVERROR_EXIT for a file cut short and EAGAIN for
        // bytes not yet stored, so a caller can tell that waiting will not help.
        EXPECT_TRUE(rc == AVERROR_INVALIDDATA) << c.name << ": " << rc;
        EXPECT_FALSE(r.reader.IsOpen()) << c.name;
        // After a failed open the reader behaves as if closed, and reading reports the end instead
        // of using a half-read index.
        EXPECT_EQ(r.Read(), AVERROR_EOF) << c.name;
    }
}

TEST(ContainerOpen, HeaderOrIndexCutShortAtEveryByteFailsWithExit)
{
    const QByteArray file = Build({"aSavaka", 3, -1, -1, true});
    Reader whole(file);
    ASSERT_EQ(whole.Open(), 0);
    // DataStart is taken from the whole file, so even the longest cut lacks the last byte of the
    // index.
    for (uint32_t cut = 0; cut < whole.reader.DataStart(); ++cut) {
        Reader r(file.left(int(cut)));
        EXPECT_EQ(r.Open(), AVERROR_EXIT) << "cut at " << cut;
    }
    // Cut inside the data area: the header opens, the packet that is cut reports end of file.
    Reader cutData(file.left(file.size() - 2));
    ASSERT_EQ(cutData.Open(), 0);
    int rc = 0;
    int delivered = 0;
    while ((rc = cutData.Read()) == 0)
        ++delivered;
    EXPECT_EQ(rc, AVERROR_EOF);
    // Entry 6 has 2 payload bytes after its flag byte. Cutting 2 bytes leaves only the flag byte,
    // so the six entries before it are delivered.
    EXPECT_EQ(delivered, 6);
}

// The streaming source reports the full size of a file it has only begun to fetch.
class PrefixStream : public MemoryByteStream {
public:
    PrefixStream(QByteArray data, int64_t fullSize) : MemoryByteStream(std::move(data)), full_(fullSize) {}
    // Only the announced size changes; reads still end where the given bytes end.
    int64_t Size() const override { return full_; }

private:
    int64_t full_;
};

TEST(ContainerOpen, HugeAnnouncedCountDoesNotReserveMemoryUpFront)
{
    // 2^30 audio packets announced, 2 GiB announced, a few entries actually present.
    QByteArray file = AudioHeaderBytes(100000, 0x40000000);
    // The header passes the packet-rate check, as 2^30 packets over 100,000 seconds are about
    // 10,737 a second. The reader therefore reaches the index, where just eight two-byte entries
    // are present.
    for (int n = 0; n < 8; ++n)
        file.append(QByteArray::fromHex("1002"));
    // The cast comes before the shift, because 1 << 31 does not fit in a 32-bit int.
    PrefixStream stream(file, (int64_t(1) << 31) - 1);
    ContainerReader reader(&stream);
    // The open has to fail on the short index, not on an attempt to allocate room for a billion
    // entries.
    EXPECT_EQ(reader.Open(), AVERROR_EXIT);
    EXPECT_FALSE(reader.IsOpen());
}

TEST(ContainerOpen, IndexNotYetStoredAsksToTryAgainThenOpens)
{
    const QByteArray file = Build({"aSava", 2, -1, -1, true});
    Reader r(file);
    // 30 bytes stop before the index begins.
    r.stream.SetAvailable(30);
    // EAGAIN says that the bytes may still come, unlike AVERROR_EXIT for a file that ends there.
    // The same reader can be opened again without a Close in between.
    EXPECT_EQ(r.Open(), AVERROR(EAGAIN));
    EXPECT_FALSE(r.reader.IsOpen());
    r.stream.SetAvailable(file.size());
    ASSERT_EQ(r.Open(), 0);
    EXPECT_EQ(r.reader.EntryCount(), 5u);
}

TEST(ContainerPackets, PartialReadRetriesTheSamePacket)
{
    const QByteArray file = Build({"aSavaaSaaa", 2, -1, -1, true});
    Reader r(file);
    ASSERT_EQ(r.Open(), 0);
    ASSERT_EQ(r.Read(), 0);
    ASSERT_EQ(r.Read(), 0);
    const ContainerEntry& third = r.reader.FileEntry(2);
    ASSERT_GT(third.size, 1u);
    // The stored bytes end in the middle of the third packet.
    r.stream.SetAvailable(int64_t(third.position) + third.size - 1);
    EXPECT_EQ(r.Read(), AVERROR(EAGAIN));
    // The cursor stays on a packet until it has been delivered whole. Repeated tries and an abort
    // leave it there too, so reading can resume with the same packet.
    EXPECT_EQ(r.reader.NextEntry(), 2u);
    EXPECT_EQ(r.Read(), AVERROR(EAGAIN));
    r.stream.SetAborted(true);
    EXPECT_EQ(r.Read(), AVERROR_EXIT);
    EXPECT_EQ(r.reader.NextEntry(), 2u);
    r.stream.SetAborted(false);
    r.stream.SetAvailable(file.size());
    ASSERT_EQ(r.Read(), 0);
    // Comparing the whole payload shows that bytes fetched in the earlier tries are neither lost
    // nor delivered twice.
    EXPECT_EQ(r.Payload(), Payload(2));
    EXPECT_EQ(r.packet->pts, third.timestamp);
    EXPECT_EQ(r.reader.NextEntry(), 3u);
}

// Hands out at most `chunk` bytes per call and fails call number `failAt` once with `status`.
class ChoppyStream : public ByteStream {
public:
    ChoppyStream(QByteArray data, int64_t chunk, int failAt, ReadStatus status)
        : inner_(std::move(data)), chunk_(chunk), failAt_(failAt), status_(status) {}
    ReadResult ReadAt(int64_t offset, uint8_t* buffer, int64_t size) override
    {
        // Calls are counted from 1, so failAt = 0 means that none fails. The failing call hands
        // out no bytes, and later calls go through.
        if (++calls_ == failAt_)
            return {status_, 0, status_ == ReadStatus::Error ? EIO : 0};
        // Short answers make the reader join pieces: with a chunk of 3, four bytes take at least
        // two calls.
        return inner_.ReadAt(offset, buffer, std::min(size, chunk_));
    }
    int64_t Size() const override { return inner_.Size(); }
    int calls() const { return calls_; }

private:
    MemoryByteStream inner_;
    int64_t chunk_;
    int failAt_;
    ReadStatus status_;
    int calls_ = 0;
};

struct Delivered {
    int stream;
    int64_t pts;
    int flags;
    QByteArray payload;
    // Lets the packets of two runs be compared as whole vectors.
    bool operator==(const Delivered& o) const
    {
        return stream == o.stream && pts == o.pts && flags == o.flags && payload == o.payload;
    }
};

// Opens and reads everything, retrying each failed call once (the fault is one-shot).
std::vector<Delivered> ReadAllRetrying(ByteStream& stream, int& failures)
{
    std::vector<Delivered> out;
    ContainerReader reader(&stream);
    int rc = reader.Open();
    // A single retry is enough because the stream fails no more than once.
    if (rc != 0) {
        ++failures;
        rc = reader.Open();
    }
    EXPECT_EQ(rc, 0);
    PacketPtr packet(av_packet_alloc());
    while (true) {
        const uint32_t before = reader.NextEntry();
        rc = reader.ReadPacket(packet.get());
        // The end of the file is also a nonzero result, so it must be told apart before the
        // failures are counted.
        if (rc == AVERROR_EOF)
            break;
        if (rc != 0) {
            // If a failed read moved the cursor, the retry would skip a packet. With a stream that
            // kept failing, this loop would not end.
            EXPECT_EQ(reader.NextEntry(), before);
            ++failures;
            continue;
        }
        // The payload is copied because the next read fills the same packet again.
        out.push_back({packet->stream_index, packet->pts, packet->flags,
                       QByteArray(reinterpret_cast<const char*>(packet->data), packet->size)});
    }
    return out;
}

TEST(ContainerPackets, EveryFailedOrShortReadIsRecoverable)
{
    Spec spec{"aSavvakaaSva", 3, -1, -1, true, 0x10};
    const QByteArray file = Build(spec);
    int none = 0;
    // With failAt at 0 this run has no failures. It supplies the expected packets and the number
    // of calls to go through, and it uses the same chunk of 3 so that the call numbers match in
    // the runs below.
    ChoppyStream clean(file, 3, 0, ReadStatus::Data);
    const std::vector<Delivered> reference = ReadAllRetrying(clean, none);
    ASSERT_EQ(reference.size(), spec.pattern.size());
    ASSERT_EQ(none, 0);
    const int calls = clean.calls();
    for (ReadStatus status : {ReadStatus::TryAgain, ReadStatus::Error, ReadStatus::Abort}) {
        // A run is the same as the clean one up to its fault, so every call number in this range
        // is reached, from the first header read to the last data read.
        for (int failAt = 1; failAt <= calls; ++failAt) {
            ChoppyStream choppy(file, 3, failAt, status);
            int failures = 0;
            EXPECT_EQ(ReadAllRetrying(choppy, failures), reference) << "fail call " << failAt;
            // Exactly one: the fault must reach the caller, and it must not spoil a later call.
            EXPECT_EQ(failures, 1) << "fail call " << failAt;
        }
    }
}

TEST(ContainerIndex, PlayableTimeForStoredBytes)
{
    // d = 400,000 µs (D = 2, A = 5)
    Reader r(Build({"aSavaaa", 2, -1, -1, true}));
    ASSERT_EQ(r.Open(), 0);
    const auto& audio = r.reader.AudioStream()->entries;
    // An audio packet counts as begun once one byte of it is stored, and the answer is then its
    // start time: one byte of packet 1 gives 400,000. Once the last packet has begun, the answer
    // is the full duration of 2,000,000, not its start at 1,600,000. -1 means that no audio packet
    // has begun.
    const struct { int64_t stored; int64_t expected; } cases[] = {
        {0, -1},
        {int64_t(audio[0].position), -1},
        {int64_t(audio[0].position) + 1, 0},
        {int64_t(audio[1].position), 0},
        {int64_t(audio[1].position) + 1, 400000},
        {int64_t(audio[3].position), 800000},
        {int64_t(audio[3].position) + 1, 1200000},
        {int64_t(audio[4].position), 1200000},
        {int64_t(audio[4].position) + 1, 2000000},
        {int64_t(r.reader.DataEnd()), 2000000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(r.reader.PlayableUntilUs(c.stored), c.expected) << c.stored;
}

TEST(ContainerOpen, CloseAndReopenStartsOver)
{
    Reader r(Build({"aSava", 2, -1, -1, true}));
    ASSERT_EQ(r.Open(), 0);
    ASSERT_EQ(r.Read(), 0);
    // Two reads move the cursor away from the start, so the time 0 and the cursor 1 checked at the
    // end prove that reopening resets it.
    ASSERT_EQ(r.Read(), 0);
    r.reader.Close();
    EXPECT_FALSE(r.reader.IsOpen());
    EXPECT_EQ(r.reader.StreamCount(), 0);
    EXPECT_EQ(r.Read(), AVERROR_EOF);
    // On a closed reader Seek is an error, while a read just reports the end of the file.
    EXPECT_EQ(r.reader.Seek(0, kSeekNearest), AVERROR(EINVAL));
    ASSERT_EQ(r.Open(), 0);
    ASSERT_EQ(r.Read(), 0);
    EXPECT_EQ(r.packet->pts, 0);
    EXPECT_EQ(r.reader.NextEntry(), 1u);
}

}  // namespace
