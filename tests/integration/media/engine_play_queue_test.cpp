// The play queue is bounded by playing time and by bytes, whatever the frames' count: a paused
// Player on the null sink and a producer thread that pushes until the queue makes it wait.
// Run under scripts/with-pulse.sh (PULSE_SERVER set).
#include "media/player.h"
#include "support/engine_fixtures.h"
#include "support/wait.h"

#include <QAudioDeviceInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace {

constexpr int kSamples = 1024;            // one AAC frame
constexpr int64_t kSoundUs = 21333;       // its playing time at 48 kHz
constexpr int64_t kPictureBytes = 1920 * 1080 * 4;

AVFrame* Sound(int n)
{
    AVFrame* f = av_frame_alloc();
    f->format = AV_SAMPLE_FMT_S16;
    f->sample_rate = 48000;
    av_channel_layout_default(&f->ch_layout, 2);
    f->nb_samples = kSamples;
    av_frame_get_buffer(f, 0);
    av_samples_set_silence(f->data, 0, kSamples, 2, AV_SAMPLE_FMT_S16);
    f->pts = n * kSoundUs;
    f->pkt_duration = kSoundUs;
    return f;
}

// A full-screen 1080p picture as the painter graph delivers it.
AVFrame* Picture(int n)
{
    AVFrame* f = av_frame_alloc();
    f->format = AV_PIX_FMT_RGB32;
    f->width = 1920;
    f->height = 1080;
    av_frame_get_buffer(f, 0);
    f->pts = n * 33333;
    f->pkt_duration = 33333;
    return f;
}

class EnginePlayQueue : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            GTEST_SKIP() << "needs a PulseAudio null sink: run under scripts/with-pulse.sh";
        QAudioFormat format;
        format.setSampleRate(48000);
        format.setChannelCount(2);
        format.setSampleSize(16);
        format.setSampleType(QAudioFormat::SignedInt);
        format.setByteOrder(QAudioFormat::LittleEndian);
        format.setCodec(QStringLiteral("audio/pcm"));
        player_.Launch(QAudioDeviceInfo::defaultOutputDevice(), format);
        // Nothing leaves the queue from here on but the first picture, which a paused Player
        // shows (counted in shown_).
        QObject::connect(&player_, &Player::Paint, [this](const VideoFrame&) { ++shown_; });
        player_.SetPlaying(false);
        ASSERT_TRUE(WaitFor([&] { return player_.isParked(); }, 5000));
    }
    void TearDown() override
    {
        player_.Stop();  // also releases a producer waiting for room
        if (producer_.joinable())
            producer_.join();
        player_.Join();
    }
    void Produce(int sounds, int pictures)
    {
        producer_ = std::thread([this, sounds, pictures] {
            for (int i = 0; i < sounds; ++i, ++pushed_) {
                player_.Push(Sound(i));
                soundAfterPush_.push_back(player_.QueuedSoundUs());
            }
            for (int i = 0; i < pictures; ++i, ++pushed_)
                player_.Push(Picture(i));
        });
    }

    Player player_;
    std::thread producer_;
    std::atomic<int> pushed_{0};
    std::atomic<int> shown_{0};  // pictures the Player took out to show (signalled on its thread)
    std::vector<int64_t> soundAfterPush_;  // the producer's; read once it has ended
};

TEST_F(EnginePlayQueue, SoundIsQueuedForAFewHundredMillisecondsAtMost)
{
    Produce(150, 0);  // 3.2 s
    ASSERT_TRUE(WaitFor([&] { return player_.QueuedSoundUs() >= Player::kAheadUs; }, 10000))
        << player_.QueuedSoundUs();
    EXPECT_LT(player_.QueuedSoundUs(), Player::kAheadUs + kSoundUs);
    EXPECT_LT(pushed_.load(), 150);
    // A seek empties the queue and lets the producer go on to the bound again.
    player_.Clear();
    ASSERT_TRUE(WaitFor([&] { return player_.QueuedSoundUs() >= Player::kAheadUs; }, 10000));
    EXPECT_LT(player_.QueuedSoundUs(), Player::kAheadUs + kSoundUs);
}

TEST_F(EnginePlayQueue, AProducerThatFoundTheQueueFullWaitsUntilItIsHalfEmpty)
{
    Produce(150, 0);
    ASSERT_TRUE(WaitFor([&] { return player_.QueuedSoundUs() >= Player::kAheadUs; }, 10000));
    const int full = pushed_.load();
    // Playing drains the queue; the producer refills it in bursts from half empty rather than
    // a frame each time the Player takes one.
    player_.SetPlaying(true);
    ASSERT_TRUE(WaitFor([&] { return pushed_.load() >= full + 30; }, 10000)) << pushed_.load();
    const int beforeStop = pushed_.load();  // later pushes return at once, the queue cleared
    player_.Stop();
    producer_.join();
    int64_t lowest = Player::kAheadUs;
    for (size_t i = size_t(full); i < size_t(beforeStop); ++i) {
        EXPECT_LT(soundAfterPush_[i], Player::kAheadUs + kSoundUs) << "push " << i;
        lowest = std::min(lowest, soundAfterPush_[i]);
    }
    // After a wait the queue holds what was left, under half, plus the frame just pushed.
    EXPECT_LT(lowest, Player::kAheadUs / 2 + kSoundUs);
}

TEST_F(EnginePlayQueue, LargePicturesAreBoundedByBytes)
{
    // Sound for between the two time bounds, then full-screen pictures: 20 of them would take
    // 160 MiB; a few of them are queued.
    const int64_t bound = Player::ByteBound(kPictureBytes);
    ASSERT_LT(bound, Player::kMaxBytes);
    const int sounds = int(Player::kAheadUs / kSoundUs) - 1;
    ASSERT_GE(sounds * kSoundUs, Player::kMinAheadUs);
    // A paused Player takes out its first picture to show it: that one goes first, so that
    // nothing leaves the queue while it fills.
    player_.Push(Picture(-1));
    ASSERT_TRUE(WaitFor([&] { return shown_.load() == 1 && player_.QueuedBytes() == 0; }, 10000));
    Produce(sounds, 20);
    ASSERT_TRUE(WaitFor([&] { return player_.QueuedBytes() >= bound; }, 10000)) << player_.QueuedBytes();
    EXPECT_LT(player_.QueuedBytes(), bound + kPictureBytes + 65536);
    EXPECT_LT(pushed_.load(), sounds + 20);
}

TEST_F(EnginePlayQueue, APictureIsMadeOnlyOnceTheQueueHasRoomForIt)
{
    // The Decoder waits for room before it scales a picture (WaitForRoom), so that no scaled
    // picture waits beside a full queue: every picture is made with the queue under its bound.
    const int64_t bound = Player::ByteBound(kPictureBytes);
    const int sounds = int(Player::kAheadUs / kSoundUs) - 1;
    player_.Push(Picture(-1));
    ASSERT_TRUE(WaitFor([&] { return shown_.load() == 1 && player_.QueuedBytes() == 0; }, 10000));
    for (int i = 0; i < sounds; ++i)
        player_.Push(Sound(i));
    std::vector<int64_t> queuedWhenMade;  // the producer's; read once it has ended
    producer_ = std::thread([&] {
        for (int i = 0; i < 20; ++i) {
            player_.WaitForRoom();
            if (!player_.isRunningFlag())
                return;
            queuedWhenMade.push_back(player_.QueuedBytes());
            player_.Push(Picture(i));
            ++pushed_;
        }
    });
    ASSERT_TRUE(WaitFor([&] { return player_.QueuedBytes() >= bound; }, 10000)) << player_.QueuedBytes();
    player_.Stop();  // ends the wait
    producer_.join();
    ASSERT_GE(queuedWhenMade.size(), 2u);
    EXPECT_LT(pushed_.load(), 20);
    for (size_t i = 0; i < queuedWhenMade.size(); ++i)
        EXPECT_LT(queuedWhenMade[i], bound) << "picture " << i;
}

}  // namespace
