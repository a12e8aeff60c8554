// Playback through a real PulseAudio null sink: what the Decoder plays is recorded from the
// sink's monitor and measured. Run under scripts/with-pulse.sh (PULSE_SERVER set).
#include "media/audio_pipeline.h"
#include "media/container.h"
#include "media/decoder.h"
#include "media/player.h"
#include "store/database.h"
#include "store/settings.h"
#include "support/engine_fixtures.h"
#include "support/temp_store.h"
#include "support/wait.h"

#include <QAudioDeviceInfo>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <memory>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace {

// Drives a real Decoder and watches it in two ways: through the reports that EngineEvents gathers
// and, in the timed tests, through a WAV recorded from the sink and measured for length, pitch and
// level. The fixture gives each test its own store, folder and Decoder. A playing test installs a
// packed lesson, calls Start and waits for a reported second or for kEnded. Settings such as
// pcont, aamp and amono are set before the Start they are meant for.
class EnginePlayback : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            GTEST_SKIP() << "needs a PulseAudio null sink: run under scripts/with-pulse.sh";
        ASSERT_TRUE(store_.ok());
        ASSERT_TRUE(folder_.isValid());
        // Keeps a saved position from moving the start of an item; the resume test sets this
        // itself.
        gSettings->pcont = false;
        decoder_ = std::make_unique<Decoder>();
        events_ = std::make_unique<EngineEvents>(*decoder_);
        decoder_->SetCourse(folder_.path(), QStringLiteral(".engine-test.localhost/x/y/z/"));
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped or failed SetUp, when there may be no Decoder.
        if (decoder_)
            decoder_->StopAndQuit();
        // The events were built on a reference to the Decoder, so they go first.
        events_.reset();
        decoder_.reset();
    }

    // Items used side by side in one test need different n, since it makes their id.
    MediaItem Install(const QString& packed, int n = 1)
    {
        return EngineInstall(packed, folder_.path(), EngineId(n));
    }
    bool WaitPlaying(int second, int timeoutMs)
    {
        // Looks through the reports gathered so far, so a second reported before the call counts
        // too. A test that starts another round must clear the events first.
        return WaitFor([&] { return events_->sawPlaying(second); }, timeoutMs);
    }
    bool WaitIdle(int timeoutMs)
    {
        return WaitFor([&] { return decoder_->pendingStarts() == 0; }, timeoutMs);
    }
    void StopItem()
    {
        // Stop does not wait for the item to end, hence the wait below. A failed ASSERT here
        // leaves this helper but not the calling test.
        decoder_->Stop();
        ASSERT_TRUE(WaitIdle(10000));
    }

    TempStore store_;
    QTemporaryDir folder_;
    std::unique_ptr<Decoder> decoder_;
    std::unique_ptr<EngineEvents> events_;
};

// Measured against the clock (how long and how loud the sink heard it).
class EnginePlaybackRealtime : public EnginePlayback {};

TEST_F(EnginePlaybackRealtime, ToneIsHeardForItsDurationAtTheRightSpeedAndLevel)
{
    const QString tone = EngineToneLesson();
    ASSERT_FALSE(tone.isEmpty());
    // The peak is 20 * log10(0.5) = -6.02 dB, and the RMS of a sine lies 3.01 dB below its peak.
    const double fullScaleDb = -9.03;  // a sine of amplitude 0.5
    struct Case {
        const char* name;
        double speed, gain;
        int aamp;
        double seconds, levelDb;
    };
    // In the last case 0.35 * 2 = 0.7, which is -3.10 dB, so about -12.13 dB is expected.
    const Case cases[] = {
        {"normal", 1.0, 1.0, 0, 4.0, fullScaleDb},
        {"double speed halves the time, keeps the pitch", 2.0, 1.0, 0, 2.0, fullScaleDb},
        {"gain 0.35 with amplification 1 scales by 0.7", 1.0, 0.35, 1, 4.0, fullScaleDb + 20 * std::log10(0.7)},
    };
    const MediaItem item = Install(tone);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events_->clear();
        gSettings->aamp = c.aamp;
        decoder_->SetRate(c.speed);
        decoder_->SetGain(c.gain);
        const QString wav = folder_.filePath(QStringLiteral("rec.wav"));
        MonitorRecorder recorder;
        // Recording begins before the item does, so that the start of the tone is not lost from
        // the measured length.
        ASSERT_TRUE(recorder.Start(wav));
        decoder_->Start(item);
        ASSERT_TRUE(WaitPlaying(EngineEvents::kEnded, 20000));
        // The end may be reported while the sink still has sound to play; stopping the recorder at
        // once could cut the tail.
        EXPECT_TRUE(recorder.WaitForTrailingSilence(0.3, 5000));
        recorder.Stop();
        // An item that reached its end is paused, not closed, so it must be stopped before the
        // next case changes the settings.
        StopItem();
        EXPECT_TRUE(events_->errors.empty());

        const WavAnalysis a = AnalyseWav(wav);
        ASSERT_TRUE(a.ok);
        EXPECT_NEAR(a.loudSeconds, c.seconds, 0.06);
        // At double speed a mere resampling would give 2000 Hz and fail here.
        EXPECT_NEAR(a.frequency, 1000.0, 10.0);
        EXPECT_NEAR(a.rmsDbfs, c.levelDb, 0.3);
    }
}

TEST_F(EnginePlaybackRealtime, MonoOutputHasOneChannel)
{
    const QString tone = EngineToneLesson();
    ASSERT_FALSE(tone.isEmpty());
    gSettings->amono = 1;
    const QString wav = folder_.filePath(QStringLiteral("mono.wav"));
    MonitorRecorder recorder;
    ASSERT_TRUE(recorder.Start(wav));
    decoder_->Start(Install(tone));
    // The Player's format is read once the start has been reported, when it belongs to this item.
    ASSERT_TRUE(WaitFor([&] { return events_->started == 1; }, 10000));
    EXPECT_EQ(decoder_->player().format().channelCount(), 1);
    ASSERT_TRUE(WaitPlaying(EngineEvents::kEnded, 20000));
    EXPECT_TRUE(recorder.WaitForTrailingSilence(0.3, 5000));
    recorder.Stop();
    const WavAnalysis a = AnalyseWav(wav);
    ASSERT_TRUE(a.ok);
    EXPECT_NEAR(a.loudSeconds, 4.0, 0.06);
    EXPECT_NEAR(a.frequency, 1000.0, 10.0);
    EXPECT_TRUE(events_->errors.empty());
}

TEST_F(EnginePlayback, EndOfMediaReportsPausesRewindsAndPlaysAgain)
{
    const QString tone = EngineToneLesson();
    ASSERT_FALSE(tone.isEmpty());
    decoder_->Start(Install(tone));
    ASSERT_TRUE(WaitPlaying(EngineEvents::kEnded, 20000));
    EXPECT_EQ(events_->playing.front(), std::make_pair(EngineEvents::kOpening, false));
    EXPECT_TRUE(events_->sawPlaying(3));
    // Paused, and rewound: the first report after the end is second 0 flagged as after a seek.
    EXPECT_FALSE(decoder_->player().isPlaying());
    // The rewind is reported after the end, so it has to be waited for.
    ASSERT_TRUE(WaitFor([&] { return events_->playing.back().first == 0; }, 5000));
    EXPECT_EQ(events_->playing.back(), std::make_pair(0, true));
    // Marks where the second round begins in the list of reports.
    const size_t before = events_->playing.size();
    // True because the ended item is still current: it can play again without a new Start.
    EXPECT_TRUE(decoder_->SetPlaying(1));
    auto ends = [&] {
        return std::count(events_->playing.begin(), events_->playing.end(), std::make_pair(EngineEvents::kEnded, false));
    };
    ASSERT_TRUE(WaitFor([&] { return ends() == 2; }, 20000))
        << "reports after resuming: " << testing::PrintToString(events_->playing);
    std::vector<int> after;
    // Takes the reports up to the first -2 and leaves out the rewind after it, which may or may
    // not have arrived yet. Second 0 is not expected, as the first rewind has already reported it.
    for (size_t i = before; i < events_->playing.size(); ++i) {
        after.push_back(events_->playing[i].first);
        if (after.back() == -2)
            break;
    }
    EXPECT_EQ(after, (std::vector<int>{1, 2, 3, -2}));
    EXPECT_TRUE(events_->errors.empty());
}

// The end of one item never pauses the next: the interface's Stop and Start made between the
// end's Ended and its pause (held there on the Decoder thread) leave the new item playing.
TEST_F(EnginePlayback, EndOfOneItemDoesNotPauseTheNext)
{
    const QString tone = EngineToneLesson();
    ASSERT_FALSE(tone.isEmpty());
    const MediaItem first = Install(tone, 1), second = Install(tone, 2);
    std::promise<void> next;
    // Shared, so that the lambda can hold its own copy while the promise stays with the test.
    const std::shared_future<void> nextStarted = next.get_future().share();
    std::atomic<bool> ended{false};
    // Direct: runs on the Decoder thread, before the end pauses the item.
    QObject::connect(decoder_.get(), &Decoder::Ended, [&ended, nextStarted](quint32) {
        ended = true;
        // The limit keeps a failing test from holding the Decoder thread for good. When the second
        // item ends, the promise is already set and this returns at once.
        nextStarted.wait_for(std::chrono::seconds(20));
    });
    decoder_->Start(first);
    // Kept and asserted only after set_value, so that a failure cannot leave the test with the
    // Decoder thread still held.
    const bool sawEnd = WaitFor([&] { return ended.load(); }, 20000);
    decoder_->Stop();
    const quint32 generation = decoder_->Start(second);
    next.set_value();
    ASSERT_TRUE(sawEnd);
    // The generation tells the second start from the first; the state checked below would
    // otherwise be that of either item.
    ASSERT_TRUE(WaitFor([&] { return !events_->generations.empty() && events_->generations.back() == generation; }, 20000));
    ASSERT_TRUE(WaitFor([&] { return decoder_->player().isRunningFlag(); }));
    // A late pause from the first item's end would show up in these two.
    EXPECT_TRUE(decoder_->wantsPlaying());
    EXPECT_TRUE(decoder_->player().isPlaying());
    StopItem();
}

TEST_F(EnginePlayback, ControlOperationsAreIgnoredWhenNothingPlays)
{
    EXPECT_FALSE(decoder_->SetPlaying(1));  // stop is set until an item starts
    // The refusal shows in seekPending staying false.
    decoder_->Seek(5, 0);
    EXPECT_FALSE(decoder_->seekPending());
}

TEST_F(EnginePlayback, SavedPositionIsResumedOnlyWhenFarFromTheEnd)
{
    const QString tone = EngineLongToneLesson();  // 40 s
    ASSERT_FALSE(tone.isEmpty());
    // An audio-only seek lands on the audio packet t / d, whose whole second may be one less.
    auto landing = [&](int second) {
        // Works out the expected second from the file with a reader of its own, apart from the
        // Decoder under test.
        FileByteStream stream(tone);
        ContainerReader reader(&stream);
        EXPECT_TRUE(stream.Open());
        EXPECT_EQ(reader.Open(), 0);
        reader.Seek(int64_t(second) * 1000000, kSeekAny);
        AVPacket* p = av_packet_alloc();
        EXPECT_EQ(reader.ReadPacket(p), 0);
        // Cuts down to whole seconds: a packet at 4990000 us counts as second 4.
        const int landed = int(p->pts / 1000000);
        av_packet_free(&p);
        return landed;
    };
    struct Case {
        bool pcont;
        qint64 saved;
        std::pair<int, bool> first;
    };
    // The flag tells a report after a seek from a plain start. Saved second 9 leaves 31 s and is
    // resumed, while 10 leaves exactly 30 and starts from 0.
    const Case cases[] = {
        {false, 5, {0, false}},
        {true, 5, {landing(5), true}},
        {true, 9, {landing(9), true}},
        {true, 10, {0, false}},  // 40 - 10 is not more than 30
        {true, 25, {0, false}},
        {true, 0, {0, false}},
    };
    // Guards the expected value itself: a reader that landed at 0 could otherwise agree with a
    // Decoder that did not resume.
    EXPECT_GE(cases[1].first.first, 4);
    const MediaItem item = Install(tone);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pcont " << c.pcont << " saved " << c.saved);
        events_->clear();
        gSettings->pcont = c.pcont;
        // The position is stored under the item's id and has to be there before Start.
        ASSERT_TRUE(WriteMeta(item.id, c.saved));
        decoder_->Start(item);
        // The first report is the opening; the second shows where playback began.
        ASSERT_TRUE(WaitFor([&] { return events_->playing.size() >= 2; }, 10000));
        EXPECT_EQ(events_->playing[0], std::make_pair(EngineEvents::kOpening, false));
        EXPECT_EQ(events_->playing[1], c.first);
        StopItem();
    }
}

TEST_F(EnginePlayback, DeviceChoiceByName)
{
    const QAudioDeviceInfo def = QAudioDeviceInfo::defaultOutputDevice();
    // An unknown name falls back to the default device, whichever that is on this machine.
    EXPECT_EQ(ChooseAudioDevice(QStringLiteral("no such device")).deviceName(), def.deviceName());
    // Needs a sink of exactly this name.
    EXPECT_EQ(ChooseAudioDevice(QStringLiteral("vsink")).deviceName(), QStringLiteral("vsink"));
}

TEST_F(EnginePlaybackRealtime, RateAndGainChangeWhilePlaying)
{
    const QString tone = EngineLongToneLesson();
    ASSERT_FALSE(tone.isEmpty());
    const QString wav = folder_.filePath(QStringLiteral("change.wav"));
    MonitorRecorder recorder;
    ASSERT_TRUE(recorder.Start(wav));
    decoder_->Start(Install(tone));
    // Leaves about two seconds at normal speed and full level for the first measured span.
    ASSERT_TRUE(WaitPlaying(2, 10000));
    decoder_->SetRate(4.0);
    decoder_->SetGain(0.5);
    // Seconds now arrive four times as fast: second 14 well before 12 s of wall time have passed.
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(WaitPlaying(14, 10000));
    // The 12 s of lesson from second 2 to 14 take about 3 s at four times the speed; at normal
    // speed they would take 12.
    EXPECT_LT(clock.elapsed(), 6000);
    ASSERT_TRUE(WaitPlaying(EngineEvents::kEnded, 20000));
    EXPECT_TRUE(recorder.WaitForTrailingSilence(0.3, 5000));
    recorder.Stop();
    EXPECT_TRUE(events_->errors.empty());

    // Before the change the tone is at full level; after it, half the amplitude (-6 dB) at the
    // same pitch. The whole 40 s lesson took far less than 40 s.
    const WavAnalysis before = AnalyseWavSpan(wav, 0.2, 1.0);
    const WavAnalysis after = AnalyseWavSpan(wav, -3.0, -0.5);
    ASSERT_TRUE(before.ok);
    ASSERT_TRUE(after.ok);
    EXPECT_NEAR(before.rmsDbfs, -9.03, 0.3);
    // Half the amplitude is 6.02 dB less, so about -15.05 dB.
    EXPECT_NEAR(after.rmsDbfs, -9.03 + 20 * std::log10(0.5), 0.5);
    EXPECT_NEAR(after.frequency, 1000.0, 15.0);
    // Roughly 2 s at normal speed and 38 s at four times make 11.5 s for the whole lesson.
    EXPECT_LT(after.loudSeconds, 20.0);
}

TEST_F(EnginePlayback, RepeatedStartAndStopStaysHealthy)
{
    const QString tone = EngineToneLesson();
    const QString video = EngineVideoLesson();
    ASSERT_FALSE(tone.isEmpty());
    ASSERT_FALSE(video.isEmpty());
    // Sound and video take turns, 50 rounds each, so every start follows an item of the other
    // kind.
    const MediaItem items[] = {Install(tone, 1), Install(video, 2)};
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(i);
        // Sets the count of starts back, so that the wait for 1 below is for this round's start.
        events_->clear();
        decoder_->Start(items[i % 2]);
        ASSERT_TRUE(WaitFor([&] { return events_->started == 1; }, 10000));
        StopItem();
        // An ASSERT, so the loop ends at the first round with an error.
        ASSERT_TRUE(events_->errors.empty());
    }
}

}  // namespace
