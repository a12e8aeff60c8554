// The playback clock: media time from the sound device's consumption, with made-up moments.
#include "media/audio_clock.h"

#include <gtest/gtest.h>

namespace {

using Time = AudioClock::Time;
using std::chrono::microseconds;

constexpr int64_t kRate = 192000;  // 48 kHz, 2 channels, 16 bits
constexpr int64_t kFrame = 4096;   // 1,024 samples: 21,333 µs of sound

const Time t0 = Time() + std::chrono::seconds(100);

Time At(int64_t us)
{
    return t0 + microseconds(us);
}

TEST(AudioClock, MapsConsumedBytesToMediaTimeAtEachFramesSpeed)
{
    AudioClock clock(kRate);
    EXPECT_EQ(clock.MediaAt(t0), kNoClock);
    clock.Append(0, kFrame, 1000000, 21333);        // speed 1
    clock.Append(kFrame, kFrame, 1021333, 42666);   // speed 2: the same sound covers twice the media
    EXPECT_EQ(clock.MediaAt(t0), kNoClock);         // nothing measured yet
    clock.Observe(0, 2 * kFrame, t0);
    EXPECT_EQ(clock.MediaAt(t0), 1000000);
    // Measures that agree with the running clock.
    clock.Observe(2048, 2 * kFrame, At(10666));
    EXPECT_NEAR(double(clock.MediaAt(At(10666))), 1010666, 2);
    clock.Observe(6144, 2 * kFrame, At(32000));
    EXPECT_NEAR(double(clock.MediaAt(At(32000))), 1021333 + 21333, 2);
    EXPECT_NEAR(clock.Pace(), 2.0, 0.001);
    // Between measures it runs on the steady clock, at the speed of the sound playing.
    EXPECT_NEAR(double(clock.MediaAt(At(37000))), 1021333 + 21333 + 10000, 2);
}

TEST(AudioClock, NeverRunsPastTheSoundWrittenUntilTheDeviceRanDry)
{
    AudioClock clock(kRate);
    clock.Append(0, kFrame, 0, 21333);
    clock.Observe(0, kFrame, t0);
    // Long after: the device still holds sound, so the clock waits at its end.
    EXPECT_EQ(clock.MediaAt(At(500000)), 21333);
    // The device played everything: the clock runs on at the last sound's pace, so pictures
    // after the last sound still come.
    clock.Observe(kFrame, kFrame, At(21333));
    EXPECT_NEAR(double(clock.MediaAt(At(121333))), 121333, 2);
    // New sound takes it back to what is heard.
    clock.Append(kFrame, kFrame, 21333, 21333);
    clock.Observe(kFrame, 2 * kFrame, At(200000));
    EXPECT_EQ(clock.MediaAt(At(200000)), 21333);
}

TEST(AudioClock, StepsArePulledInStaleMeasuresIgnoredLargeJumpsTakenAtOnce)
{
    AudioClock clock(kRate);
    clock.Append(0, 100 * kFrame, 0, 2133333);
    clock.Observe(0, 100 * kFrame, t0);
    // A device step 8 ms ahead of the running clock: moved by an eighth of it.
    clock.Observe(192000 / 100 * 2 + 1536, 100 * kFrame, At(20000));
    EXPECT_NEAR(double(clock.MediaAt(At(20000))), 21000, 2);
    // The same measure again says nothing about now: the clock runs on.
    clock.Observe(192000 / 100 * 2 + 1536, 100 * kFrame, At(40000));
    EXPECT_NEAR(double(clock.MediaAt(At(40000))), 41000, 2);
    // Far away (a stall, a resume): taken as it is.
    clock.Observe(192000 / 10 * 4, 100 * kFrame, At(60000));
    EXPECT_NEAR(double(clock.MediaAt(At(60000))), 400000, 2);
}

TEST(AudioClock, AfterAResetHoldsUntilTheNewSoundIsHeard)
{
    AudioClock clock(kRate);
    clock.Append(0, 10 * kFrame, 5000000, 213333);
    clock.Observe(0, 10 * kFrame, t0);
    EXPECT_EQ(clock.MediaAt(t0), 5000000);
    // A seek: the device still plays 10 frames of the old place; the new sound follows them.
    clock.Reset();
    EXPECT_EQ(clock.MediaAt(t0), kNoClock);
    clock.Append(10 * kFrame, kFrame, 9000000, 21333);
    clock.Observe(kFrame, 11 * kFrame, At(21333));
    EXPECT_EQ(clock.MediaAt(At(21333)), 9000000);
    clock.Observe(10 * kFrame + 2048, 11 * kFrame, At(223999));
    EXPECT_NEAR(double(clock.MediaAt(At(223999))), 9010666, 2);
}

}  // namespace
