// Video playback, seeking and streaming through the Decoder with a real audio sink (run under
// scripts/with-pulse.sh) and a download server on loopback.
#include "media/container.h"
#include "media/decoder.h"
#include "media/downloader.h"
#include "media/player.h"
#include "store/settings.h"
#include "support/engine_fixtures.h"
#include "support/gated_server.h"
#include "support/temp_store.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <algorithm>
#include <set>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace {

constexpr int kRefWidth = 640, kRefHeight = 360, kRefFrames = 60;

// The first kRefFrames pictures of the source, scaled as the painter graph does, BGRA.
QByteArray ReferenceFrames()
{
    // Scaled by the most exact means libswscale has (Lanczos, exact rounding, chroma taken and
    // interpolated at full resolution): the picture a painter surface should come close to.
    const QString path = QStringLiteral(LUMBO_FIXTURE_DIR "/engine/video-640x360-exact.bgra");
    if (!QFileInfo::exists(path)) {
        const QString tmp = path + QStringLiteral(".tmp");
        if (!EngineRunFfmpeg({QStringLiteral("-threads"), QStringLiteral("1"), QStringLiteral("-i"), EngineVideoSource(),
                              QStringLiteral("-frames:v"), QString::number(kRefFrames), QStringLiteral("-vf"),
                              QStringLiteral("scale=%1:%2:flags=lanczos+accurate_rnd+full_chroma_int+full_chroma_inp")
                                  .arg(kRefWidth)
                                  .arg(kRefHeight),
                              QStringLiteral("-pix_fmt"), QStringLiteral("bgra"), QStringLiteral("-f"),
                              QStringLiteral("rawvideo"), tmp}))
            return {};
        QFile::rename(tmp, path);
    }
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// PSNR of the colour bytes of a painted frame against reference picture k.
double Psnr(const AVFrame* frame, const QByteArray& ref, int k)
{
    const uint8_t* r = reinterpret_cast<const uint8_t*>(ref.constData()) + size_t(k) * kRefWidth * kRefHeight * 4;
    double sum = 0;
    for (int y = 0; y < kRefHeight; ++y) {
        const uint8_t* row = frame->data[0] + y * frame->linesize[0];
        for (int x = 0; x < kRefWidth; ++x)
            for (int c = 0; c < 3; ++c) {
                const double d = double(row[x * 4 + c]) - double(r[(y * kRefWidth + x) * 4 + c]);
                sum += d * d;
            }
    }
    const double mse = sum / (double(kRefWidth) * kRefHeight * 3);
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The index of the packed lesson, read with the container reader itself.
struct LessonIndex {
    std::vector<int64_t> videoTimestamps;  // by video packet number
    std::map<std::pair<int, int>, int64_t> landing;
};

// Where a seek to second with mode lands (timestamp of the first packet after it), for every
// read position from 0 to 100 packets; -1 when they disagree.
int64_t ExpectedLanding(const QString& path, int second, int mode)
{
    int64_t result = -2;
    for (int skip = 0; skip <= 100; skip += 10) {
        FileByteStream stream(path);
        ContainerReader reader(&stream);
        if (!stream.Open() || reader.Open() != 0)
            return -1;
        AVPacket* p = av_packet_alloc();
        for (int i = 0; i < skip; ++i) {
            reader.ReadPacket(p);
            av_packet_unref(p);
        }
        reader.Seek(int64_t(second) * 1000000, mode);
        const int rc = reader.ReadPacket(p);
        const int64_t ts = rc == 0 && p->stream_index == 1 ? p->pts : -1;
        av_packet_free(&p);
        if (result == -2)
            result = ts;
        else if (result != ts)
            return -1;
    }
    return result;
}

class EngineVideo : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            GTEST_SKIP() << "needs a PulseAudio null sink: run under scripts/with-pulse.sh";
        ASSERT_TRUE(store_.ok());
        ASSERT_TRUE(folder_.isValid());
        gSettings->pcont = false;
        lesson_ = EngineVideoLesson();
        ASSERT_FALSE(lesson_.isEmpty());
        decoder_ = std::make_unique<Decoder>();
        events_ = std::make_unique<EngineEvents>(*decoder_);
    }
    void TearDown() override
    {
        if (decoder_)
            decoder_->StopAndQuit();
        events_.reset();
        decoder_.reset();
    }
    void StopItem()
    {
        decoder_->Stop();
        ASSERT_TRUE(WaitFor([&] { return decoder_->pendingStarts() == 0; }, 10000));
    }
    bool WaitStarted() { return WaitFor([&] { return events_->started > 0; }, 10000); }

    TempStore store_;
    QTemporaryDir folder_;
    QString lesson_;
    std::unique_ptr<Decoder> decoder_;
    std::unique_ptr<EngineEvents> events_;
};

TEST_F(EngineVideo, PaintedFramesMatchAReferenceDecodeAtTheSurfaceSize)
{
    const QByteArray ref = ReferenceFrames();
    ASSERT_EQ(ref.size(), kRefWidth * kRefHeight * 4 * kRefFrames);
    std::vector<int64_t> videoTs;
    {
        FileByteStream stream(lesson_);
        ContainerReader reader(&stream);
        ASSERT_TRUE(stream.Open());
        ASSERT_EQ(reader.Open(), 0);
        for (const ContainerEntry& e : reader.VideoStream()->entries)
            videoTs.push_back(e.timestamp);
    }

    decoder_->SetCourse(folder_.path(), QString());
    decoder_->SetSize(640, 640);
    events_->keepFrames = true;
    decoder_->Start(EngineInstall(lesson_, folder_.path(), EngineId(1)));
    ASSERT_TRUE(WaitStarted());
    EXPECT_EQ(events_->startedWidth, 1280);
    EXPECT_EQ(events_->startedHeight, 720);
    const int64_t limit = videoTs[kRefFrames - 1];
    ASSERT_TRUE(WaitFor([&] { return !events_->paintPts.empty() && events_->paintPts.back() >= limit; }, 10000));
    StopItem();

    int compared = 0;
    for (const VideoFrame& f : events_->frames) {
        if (f->pts > limit)
            break;
        SCOPED_TRACE(testing::Message() << "pts " << f->pts);
        ASSERT_EQ(f->format, AV_PIX_FMT_RGB32);
        ASSERT_EQ(f->width, kRefWidth);
        ASSERT_EQ(f->height, kRefHeight);
        // Picture times follow the stream's rate, within a picture of the file's packet times.
        double best = 0;
        for (int k = 0; k < kRefFrames; ++k)
            if (std::abs(videoTs[size_t(k)] - f->pts) < 34000)
                best = std::max(best, Psnr(f.get(), ref, k));
        // About 36 dB here; libswscale's own bicubic path gives about 30, and a picture of the
        // wrong time or colours far less.
        EXPECT_GT(best, 34.0);
        ++compared;
    }
    EXPECT_GE(compared, 10);
    EXPECT_EQ(events_->frames.front()->pts, videoTs[0]);  // the first picture is never dropped
}

TEST_F(EngineVideo, SurfaceSizeChangesReachThePainterGraphOnly)
{
    for (bool gpu : {false, true}) {
        SCOPED_TRACE(gpu ? "gpu" : "painter");
        events_->clear();
        gSettings->vgpu = gpu;
        decoder_->SetCourse(folder_.path(), QString());
        decoder_->SetSize(640, 640);
        events_->keepFrames = true;
        decoder_->Start(EngineInstall(lesson_, folder_.path(), EngineId(2)));
        ASSERT_TRUE(WaitStarted());
        ASSERT_TRUE(WaitFor([&] { return !events_->frames.empty(); }, 10000));
        decoder_->SetSize(320, 320);
        const size_t mark = events_->frames.size();
        ASSERT_TRUE(WaitFor([&] { return events_->frames.size() > mark + 45; }, 10000));
        StopItem();
        const AVFrame* first = events_->frames.front().get();
        const AVFrame* last = events_->frames.back().get();
        if (gpu) {
            EXPECT_EQ(first->format, AV_PIX_FMT_YUV420P);
            EXPECT_EQ(std::make_pair(first->width, first->height), std::make_pair(1280, 720));
            EXPECT_EQ(std::make_pair(last->width, last->height), std::make_pair(1280, 720));
        } else {
            EXPECT_EQ(std::make_pair(first->width, first->height), std::make_pair(640, 360));
            EXPECT_EQ(std::make_pair(last->width, last->height), std::make_pair(320, 180));
        }
    }
}

TEST_F(EngineVideo, SeeksLandWhereTheContainerRulePoints)
{
    struct Case {
        int second, mode;
    };
    const Case cases[] = {{5, 0}, {4, 0}, {7, 0}, {5, 1}, {9, 1}, {9, 16}, {3, 16}, {11, 16}};
    decoder_->SetCourse(folder_.path(), QString());
    const MediaItem item = EngineInstall(lesson_, folder_.path(), EngineId(3));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "second " << c.second << " mode " << c.mode);
        const int64_t expected = ExpectedLanding(lesson_, c.second, c.mode);
        ASSERT_GE(expected, 0) << "the reader's choice depends on the read position";
        events_->clear();
        decoder_->Start(item);
        ASSERT_TRUE(WaitStarted());
        decoder_->SetPlaying(0);
        ASSERT_TRUE(WaitFor([&] { return decoder_->isOpened(); }, 5000));
        ASSERT_TRUE(WaitFor([&] { return decoder_->downloadedSecond() == 12; }, 5000));
        decoder_->Seek(c.second, c.mode);
        // Paused: the one picture shown after the seek is the landing point.
        ASSERT_TRUE(WaitFor([&] {
            for (int64_t pts : events_->paintPts)
                if (pts >= 1500000)
                    return true;
            return false;
        }, 10000)) << "painted " << events_->paintPts.size() << " last " << (events_->paintPts.empty() ? -1 : events_->paintPts.back())
                   << " last second " << events_->lastPlaying() << " expected " << expected
                   << " player playing " << decoder_->player().isPlaying() << " flushing "
                   << decoder_->player().isFlushing() << " queued " << decoder_->player().Length();
        int64_t landed = -1;
        for (int64_t pts : events_->paintPts)
            if (pts >= 1500000) {
                landed = pts;
                break;
            }
        EXPECT_EQ(landed, expected);
        ASSERT_TRUE(WaitFor([&] {
            for (const auto& p : events_->playing)
                if (p.second)
                    return true;
            return false;
        }, 5000));
        StopItem();
        EXPECT_TRUE(events_->errors.empty());
    }
}

TEST_F(EngineVideo, CorruptPacketsAreSkippedAndPlaybackReachesTheEnd)
{
    QFile src(lesson_);
    ASSERT_TRUE(src.open(QIODevice::ReadOnly));
    QByteArray bytes = src.readAll();
    FileByteStream stream(lesson_);
    ContainerReader reader(&stream);
    ASSERT_TRUE(stream.Open());
    ASSERT_EQ(reader.Open(), 0);
    // Scribble over the payload of every 7th video packet and every 11th audio packet.
    int damaged = 0;
    for (uint32_t n = 0; n < reader.EntryCount(); ++n) {
        const ContainerEntry& e = reader.FileEntry(n);
        const bool video = e.kind != kKindAudio;
        if ((video && n % 7 == 3) || (!video && n % 11 == 5)) {
            for (uint32_t i = 1; i < e.size; i += 3)
                bytes[int(e.position + i)] = char(0xA5 ^ i);
            ++damaged;
        }
    }
    ASSERT_GT(damaged, 50);
    const QString bad = folder_.filePath(QStringLiteral("damaged.vexa"));
    QFile out(bad);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();

    decoder_->SetCourse(folder_.path(), QString());
    decoder_->SetRate(4.0);
    decoder_->Start(EngineInstall(bad, folder_.path(), EngineId(4)));
    ASSERT_TRUE(WaitFor([&] { return events_->sawPlaying(EngineEvents::kEnded); }, 20000));
    EXPECT_TRUE(events_->errors.empty());
    EXPECT_TRUE(events_->sawPlaying(11));
    EXPECT_GT(events_->paintPts.size(), 10u);
}

// A lesson served from a download server that holds bytes back.
class EngineStreaming : public EngineVideo {
protected:
    void Serve(double fraction)
    {
        QFile f(lesson_);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        content_ = f.readAll();
        const QByteArray lid(12, '\x11'), cid(12, '\x22'), token("tok");
        item_.id = EngineId(9);
        item_.normal.size = content_.size();
        item_.normal.serverMask = 1;
        path_ = "/" + lid.toHex().toStdString() + "/tok/" + cid.toHex().toStdString() + "/"
                + item_.baseName(false).toStdString() + ".vexa";
        server_ = std::make_unique<GatedServer>();
        server_->Serve(path_, content_, qint64(content_.size() * fraction));
        decoder_->SetCourse(folder_.path(), Downloader::MakeBase(lid, token, cid, server_->domain()));
    }
    void TearDown() override
    {
        if (decoder_)
            decoder_->StopAndQuit();
        server_.reset();
        EngineVideo::TearDown();
    }

    QByteArray content_;
    MediaItem item_;
    std::string path_;
    std::unique_ptr<GatedServer> server_;
};

TEST_F(EngineStreaming, SeekBeyondTheDownloadedSecondIsRefused)
{
    Serve(0.4);
    decoder_->Start(item_);
    ASSERT_TRUE(WaitStarted());
    ASSERT_TRUE(WaitFor([&] { return decoder_->downloadedSecond() >= 2; }, 10000));
    const int d = decoder_->downloadedSecond();
    ASSERT_LT(d, 10);
    EXPECT_FALSE(events_->downloading.empty());

    decoder_->Seek(d + 2, 0);
    EXPECT_FALSE(decoder_->seekPending());
    decoder_->Seek(d, 1);
    ASSERT_TRUE(WaitFor([&] {
        for (const auto& p : events_->playing)
            if (p.second)
                return true;
        return false;
    }, 10000));

    // The rest arrives: the whole file becomes playable.
    server_->SetLimit(path_, content_.size());
    ASSERT_TRUE(WaitFor([&] { return !events_->downloading.empty() && events_->downloading.back() == 12; },
                              20000));
    EXPECT_EQ(decoder_->downloadedSecond(), 12);
    EXPECT_TRUE(std::is_sorted(events_->downloading.begin(), events_->downloading.end()));
    StopItem();
    EXPECT_TRUE(events_->errors.empty());
}

TEST_F(EngineStreaming, StopWhileWaitingForBytesEndsSilently)
{
    Serve(0.25);
    decoder_->Start(item_);
    ASSERT_TRUE(WaitStarted());
    // Playback begins, then runs into the missing bytes and waits for a refill: a Loading
    // report after the first played second, while nothing more arrives.
    ASSERT_TRUE(WaitFor([&] { return events_->lastPlaying() >= 1; }, 20000));
    ASSERT_TRUE(WaitFor([&] {
        for (size_t i = 0; i < events_->loading.size(); ++i)
            if (events_->loading[i] < 1.0 && events_->loadingAfter[i] >= 1)
                return true;
        return false;
    }, 20000));
    const int waitingAt = events_->lastPlaying();
    ASSERT_LT(waitingAt, 11);   // well before the end: the refill is mid-play
    StopItem();
    EXPECT_TRUE(events_->errors.empty());
    EXPECT_FALSE(decoder_->isOpened());

    // The Decoder is usable afterwards.
    events_->clear();
    server_->SetLimit(path_, content_.size());
    decoder_->Start(item_);
    ASSERT_TRUE(WaitStarted());
    StopItem();
    EXPECT_TRUE(events_->errors.empty());
}

// A Stop made while a Start waits behind a running item ends that one too: it never opens.
TEST_F(EngineStreaming, StopBeforeAQueuedStartRunsEndsItToo)
{
    Serve(0.0);   // the first item waits for its first bytes as long as the test needs
    decoder_->Start(item_);
    ASSERT_TRUE(WaitFor([&] { return !events_->loading.empty(); }, 10000));
    const QString tone = EngineToneLesson();
    ASSERT_FALSE(tone.isEmpty());
    const quint32 second = decoder_->Start(EngineInstall(tone, folder_.path(), EngineId(5)));   // on disk
    decoder_->Stop();
    StopItem();
    QCoreApplication::processEvents();
    EXPECT_EQ(events_->started, 0);
    EXPECT_FALSE(decoder_->isOpened());
    EXPECT_FALSE(decoder_->SetPlaying(1));   // nothing is current

    // The next Start is not affected.
    const quint32 third = decoder_->Start(EngineInstall(tone, folder_.path(), EngineId(5)));
    EXPECT_GT(third, second);
    ASSERT_TRUE(WaitStarted());
    ASSERT_EQ(events_->generations.size(), 1u);
    EXPECT_EQ(events_->generations[0], third);
    StopItem();
}

}  // namespace
