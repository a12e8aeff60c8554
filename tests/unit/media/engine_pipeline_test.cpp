// Audio and video pipelines: argument strings, output format choice, the frame-dropping rule,
// and real decodes through both graphs.
#include "media/audio_pipeline.h"
#include "media/container.h"
#include "media/picture_timing.h"
#include "media/row_kernels.h"
#include "media/video_pipeline.h"
#include "support/engine_fixtures.h"

#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/pixfmt.h>
#include <libavutil/samplefmt.h>
#include <libswscale/swscale.h>
}

namespace {

// Builds the device's preferred format for the table below. Its default rate of 48000 differs from
// the 44100 that the test passes as the stream's own rate, so an expected 48000 shows that the
// device's rate won.
QAudioFormat Preferred(QAudioFormat::SampleType type, int size, int rate = 48000, int channels = 2)
{
    QAudioFormat f;
    f.setSampleRate(rate);
    f.setChannelCount(channels);
    f.setSampleType(type);
    f.setSampleSize(size);
    f.setByteOrder(QAudioFormat::LittleEndian);
    f.setCodec(QStringLiteral("audio/pcm"));
    return f;
}

TEST(EngineAudioFormat, ChoiceFollowsSettingsAndNormalises)
{
    // The fields up to asample are inputs: the device's preferred type and size, then the three
    // user settings. From type on they are the expected choice. An arate or amono of 0 leaves the
    // rate or the channel count to the device.
    struct Case {
        const char* name;
        QAudioFormat::SampleType prefType;
        int prefSize;
        int arate, amono;
        const char* asample;
        QAudioFormat::SampleType type;
        int size, rate, channels;
        const char* sampleName;
    };
    const Case cases[] = {
        {"Int32 on a float device", QAudioFormat::Float, 32, 0, 0, "Int32", QAudioFormat::SignedInt, 32, 48000, 2, "s32"},
        {"UInt8", QAudioFormat::SignedInt, 16, 0, 0, "UInt8", QAudioFormat::UnSignedInt, 8, 48000, 2, "u8"},
        {"Auto keeps float", QAudioFormat::Float, 32, 0, 0, "Auto", QAudioFormat::Float, 32, 48000, 2, "flt"},
        {"Auto with 24-bit signed becomes 16", QAudioFormat::SignedInt, 24, 0, 0, "Auto", QAudioFormat::SignedInt, 16, 48000, 2, "s16"},
        {"Float on an int device", QAudioFormat::SignedInt, 16, 0, 0, "Float", QAudioFormat::Float, 32, 48000, 2, "flt"},
        {"Int16", QAudioFormat::Float, 32, 0, 0, "Int16", QAudioFormat::SignedInt, 16, 48000, 2, "s16"},
        {"names are case-sensitive", QAudioFormat::Float, 32, 0, 0, "int32", QAudioFormat::Float, 32, 48000, 2, "flt"},
        {"unknown type becomes s16", QAudioFormat::Unknown, 0, 0, 0, "Auto", QAudioFormat::SignedInt, 16, 48000, 2, "s16"},
        {"arate forces the rate", QAudioFormat::SignedInt, 16, 44100, 0, "Auto", QAudioFormat::SignedInt, 16, 44100, 2, "s16"},
        {"amono gives one channel", QAudioFormat::SignedInt, 16, 0, 1, "Auto", QAudioFormat::SignedInt, 16, 48000, 1, "s16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 2 and 44100 are the stream's channels and rate. They matter when the device names
        // none, which the next test covers.
        const AudioOutputChoice choice = ChooseAudioFormat(Preferred(c.prefType, c.prefSize), 2, 44100,
                                                           c.arate, c.amono, QString::fromLatin1(c.asample));
        EXPECT_EQ(choice.format.sampleType(), c.type);
        EXPECT_EQ(choice.format.sampleSize(), c.size);
        EXPECT_EQ(choice.format.sampleRate(), c.rate);
        EXPECT_EQ(choice.format.channelCount(), c.channels);
        EXPECT_EQ(choice.format.codec(), QStringLiteral("audio/pcm"));
        // The sample name must agree with the Qt type and size checked above: the filter graph is
        // told the name while the audio output is told the format, and a mismatch would play as
        // noise.
        EXPECT_EQ(choice.sampleName, QString::fromLatin1(c.sampleName));
    }
}

TEST(EngineAudioFormat, DeviceWithoutFormatKeepsTheStreamRate)
{
    // No sound server: the preferred format is empty; the graph still needs a real rate.
    const AudioOutputChoice choice = ChooseAudioFormat(QAudioFormat(), 2, 44100, 0, 0, QStringLiteral("Auto"));
    // A default QAudioFormat has no valid rate or channel count, so both come from the stream
    // arguments. The unknown sample type falls back to s16, as in the table above.
    EXPECT_EQ(choice.format.sampleRate(), 44100);
    EXPECT_EQ(choice.format.channelCount(), 2);
    EXPECT_EQ(choice.sampleName, QStringLiteral("s16"));
}

TEST(EngineFilterArgs, AudioArguments)
{
    // The channel layout goes in as a bit mask and is printed in hex: 3 is front left plus front
    // right, and 63 becomes 0x3f, the six channels of 5.1. The time base of 1/1000000 means that
    // timestamps are in microseconds.
    EXPECT_EQ(AudioInArgs(48000, "fltp", 3, 1, 1000000),
              QStringLiteral("sample_rate=48000:sample_fmt=fltp:channel_layout=0x3:time_base=1/1000000"));
    EXPECT_EQ(AudioInArgs(44100, "fltp", 63, 1, 1000000),
              QStringLiteral("sample_rate=44100:sample_fmt=fltp:channel_layout=0x3f:time_base=1/1000000"));
    // The output side asks for a number of channels, 1c, rather than a mask, so the graph mixes
    // down to one channel whatever the layout of the source.
    EXPECT_EQ(AudioFormatArgs(48000, QStringLiteral("s32"), 1),
              QStringLiteral("sample_rates=48000:sample_fmts=s32:channel_layouts=1c"));
    // Numbers go into filter strings in their shortest form, with a point as decimal sign and at
    // most six significant digits: 2.0 becomes 2, and a third is cut to 0.333333.
    EXPECT_EQ(QStringLiteral("tempo=%1").arg(FilterNumber(2.0)), QStringLiteral("tempo=2"));
    EXPECT_EQ(QStringLiteral("volume=%1").arg(FilterNumber(VolumeFactor(1, 0.35))), QStringLiteral("volume=0.7"));
    EXPECT_EQ(FilterNumber(1.5), QStringLiteral("1.5"));
    EXPECT_EQ(FilterNumber(0.35), QStringLiteral("0.35"));
    EXPECT_EQ(FilterNumber(1.0 / 3.0), QStringLiteral("0.333333"));
}

TEST(EngineFilterArgs, VideoArguments)
{
    // The settings value picks the filter: 3, 2 and 1 have names of their own, and an unknown
    // value such as 7 falls back to bicubic, so a bad setting still gives a valid graph.
    EXPECT_EQ(ScaleFlags(3), QStringLiteral("neighbor"));
    EXPECT_EQ(ScaleFlags(2), QStringLiteral("bilinear"));
    EXPECT_EQ(ScaleFlags(1), QStringLiteral("bicubic"));
    EXPECT_EQ(ScaleFlags(7), QStringLiteral("bicubic"));
    // Here the surface goes in unfitted, and libswscale works out the picture's size itself from
    // the two force options. The zscale strings below carry a size that is already fitted.
    EXPECT_EQ(ScaleArgs(640, 640, 2),
              QStringLiteral("w=640:h=640:force_original_aspect_ratio=decrease:force_divisible_by=2:flags=bilinear"));
    EXPECT_EQ(VideoInArgs(1280, 720, 0, AVRational{1, 1}, AVRational{1, 1000000}),
              QStringLiteral("width=1280:height=720:pix_fmt=0:sar=1/1:time_base=1/1000000"));
    EXPECT_EQ(ZScaleFilter(3), QStringLiteral("point"));
    EXPECT_EQ(ZScaleFilter(2), QStringLiteral("bilinear"));
    EXPECT_EQ(ZScaleFilter(1), QStringLiteral("bicubic"));
    // FitPicture runs first because zscale takes the size literally: 1280 x 720 in 640 x 640 is
    // limited by the width, and 640 * 720 / 1280 gives 360. Unspecified colours are written out as
    // 470bg and limited, so zimg is never left without an input matrix.
    EXPECT_EQ(ZScaleArgs(FitPicture(1280, 720, 640, 640), 2, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED),
              QStringLiteral("w=640:h=360:filter=bilinear:matrixin=470bg:rangein=limited"));
    EXPECT_EQ(ZScaleArgs(PictureSize{548, 308}, 1, AVCOL_SPC_BT709, AVCOL_RANGE_JPEG),
              QStringLiteral("w=548:h=308:filter=bicubic:matrixin=709:rangein=full"));
    // The last argument asks for YUV output. The output matrix and range then repeat the input's,
    // so zimg changes the size but not the colours, and the conversion to RGB is left to the row
    // loops.
    EXPECT_EQ(ZScaleArgs(PictureSize{548, 308}, 1, AVCOL_SPC_BT709, AVCOL_RANGE_JPEG, true),
              QStringLiteral("w=548:h=308:filter=bicubic:matrixin=709:rangein=full:matrix=709:range=full:chromal=left"));
}

// The zimg resizer gets the size libswscale would have chosen with
// force_original_aspect_ratio=decrease and force_divisible_by=2 (the sizes below are what
// ffmpeg's scale filter gives for them).
TEST(EngineFilterArgs, PictureFitsTheSurfaceLikeTheSwscaleRule)
{
    // The picture's size comes first, then the surface's, then the expected fit.
    struct Case {
        int pw, ph, sw, sh;
        PictureSize fit;
    };
    // The free side is rounded to the nearest whole number before both sides go down to even. For
    // 720 x 1280 on 900 x 600 the width is 600 * 720 / 1280 = 337.5, which becomes 338 and stays;
    // cutting it off would give 337 and then 336. For 1280 x 720 on 333 x 333 the height is 187.3,
    // then 187, then 186.
    const Case cases[] = {
        {1280, 720, 640, 640, {640, 360}},
        {1280, 720, 549, 309, {548, 308}},    // odd fits round down to even
        {1280, 720, 1001, 1000, {1000, 562}},
        {1280, 720, 333, 333, {332, 186}},
        {1920, 1080, 547, 308, {546, 308}},   // the width limits, the height rounds to the surface's
        {720, 1280, 900, 600, {338, 600}},    // portrait: the height limits
        {1280, 720, 0, 0, {1280, 720}},       // 0 keeps the picture's size
        {1280, 720, 1, 1, {2, 2}},            // never below 2 x 2 (libswscale fails on 0 x 0)
        {0, 0, 640, 360, {0, 0}},             // no picture yet
    };
    for (const Case& c : cases) {
        const PictureSize got = FitPicture(c.pw, c.ph, c.sw, c.sh);
        EXPECT_EQ(got, c.fit) << c.pw << "x" << c.ph << " on " << c.sw << "x" << c.sh << ": " << got.width
                              << "x" << got.height;
    }
}

TEST(EngineFilterArgs, LoopFilterIsSkippedOnlyOnBPicturesShownAtHalfOrLess)
{
    struct Case {
        int cw, ch;
        PictureSize shown;
        int skip;
    };
    // Both sides have to be at half or less: 546 * 2 = 1092 fits in 1280 and 308 * 2 = 616 in 720,
    // while 962 * 2 = 1924 exceeds 1920. A shown size of 0 x 0 means that the graph does not
    // scale, so it must not be taken for a very small picture.
    const Case cases[] = {
        {1280, 720, {546, 308}, AVDISCARD_BIDIR},
        {1920, 1080, {960, 540}, AVDISCARD_BIDIR},     // exactly half
        {1920, 1080, {962, 540}, AVDISCARD_DEFAULT},   // a little more than half one way
        {1280, 720, {1280, 720}, AVDISCARD_DEFAULT},
        {1280, 720, {1920, 1080}, AVDISCARD_DEFAULT},  // full screen
        {1280, 720, {0, 0}, AVDISCARD_DEFAULT},        // not scaled by the graph
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoopFilterSkip(c.cw, c.ch, c.shown), c.skip)
            << c.cw << "x" << c.ch << " shown " << c.shown.width << "x" << c.shown.height;
}

TEST(EngineFilterArgs, LumaIsHalvedOnlyForLeftOrCentredChromaShownAtTwoFifthsOrLess)
{
    struct Case {
        const char* name;
        int cw, ch, format, location;
        PictureSize shown;
        bool halved;
    };
    const int yuv = AV_PIX_FMT_YUV420P, left = AVCHROMA_LOC_LEFT;
    // Halving averages blocks of 2 x 2 luma samples, which needs even sides, 8-bit samples and
    // 4:2:0. The halved luma then has the size of the chroma planes, so zimg gets three equal
    // planes; 4:2:2 chroma would still be twice as tall. The limit is 0.4 on both sides: for 1280
    // x 720 that is 512 x 288, and 514 is already too wide. Unspecified chroma sites pass as the
    // left-sited ones do, but top-left ones do not.
    const Case cases[] = {
        {"1080p at 546 x 308", 1920, 1080, yuv, left, {546, 308}, true},
        {"exactly 0.4 each way", 1280, 720, yuv, left, {512, 288}, true},
        {"a little over 0.4 one way", 1280, 720, yuv, left, {514, 288}, false},
        {"half size", 1920, 1080, yuv, left, {960, 540}, false},
        {"not scaled by the graph", 1920, 1080, yuv, left, {0, 0}, false},
        {"full range 4:2:0", 1920, 1080, AV_PIX_FMT_YUVJ420P, left, {546, 308}, true},
        {"4:2:2", 1920, 1080, AV_PIX_FMT_YUV422P, left, {546, 308}, false},
        {"10-bit", 1920, 1080, AV_PIX_FMT_YUV420P10LE, left, {546, 308}, false},
        {"odd width", 1921, 1080, yuv, left, {546, 306}, false},
        {"odd height", 1920, 1081, yuv, left, {546, 306}, false},
        {"unspecified chroma sites", 1920, 1080, yuv, AVCHROMA_LOC_UNSPECIFIED, {546, 308}, true},
        {"centred chroma", 1920, 1080, yuv, AVCHROMA_LOC_CENTER, {546, 308}, true},
        {"top-left chroma", 1920, 1080, yuv, AVCHROMA_LOC_TOPLEFT, {546, 308}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShouldHalveLuma(c.cw, c.ch, c.format, c.location, c.shown), c.halved) << c.name;
}

TEST(EngineFrameDropping, KeepsAndDropsBySpeedAndLateness)
{
    // Frames counted 1, 2, 3 … after a seek at speed 2.0, none late.
    std::vector<bool> kept;
    // The loop starts at 0, the count of the first picture, which is kept at any speed. From 1 on
    // the odd counts stay and the even ones go, so at speed 2.0 about as many pictures are shown
    // per second as at normal speed.
    for (int n = 0; n < 6; ++n)
        kept.push_back(KeepVideoFrame(n, 2.0, false, false));
    EXPECT_EQ(kept, (std::vector<bool>{true, true, false, true, false, true}));

    // 1.5: one frame in three is skipped.
    int dropped = 0;
    // Counting from 1 leaves out the first picture, which would be kept anyway. At 1.5 times the
    // speed 30 / 1.5 = 20 pictures remain, so 10 are dropped.
    for (int n = 1; n <= 30; ++n)
        dropped += KeepVideoFrame(n, 1.5, false, false) ? 0 : 1;
    EXPECT_EQ(dropped, 10);

    // At normal speed no picture is dropped for its count. The three calls after the loop try the
    // other two flags, late and flushing, where flushing outweighs late.
    for (int n = 1; n <= 30; ++n)
        EXPECT_TRUE(KeepVideoFrame(n, 1.0, false, false)) << n;
    EXPECT_FALSE(KeepVideoFrame(5, 1.0, true, false));  // late
    EXPECT_TRUE(KeepVideoFrame(5, 1.0, true, true));    // but flushing keeps it
    EXPECT_TRUE(KeepVideoFrame(0, 1.0, true, false));   // the first frame always
}

TEST(EngineFrameDropping, APictureIsLateWhenMoreThanOnePictureBehind)
{
    struct Case {
        int64_t pts, duration, clock;
        bool late;
    };
    // Times are in microseconds. A picture is late once the clock reaches its time plus two
    // durations: 1000000 + 2 * 33333 = 1066666 is the first late value, and with the assumed 40 ms
    // it is 1080000. kNoClock has to be tested for by itself, because it is a marker and not a
    // time to compare with.
    const Case cases[] = {
        {1000000, 33333, kNoClock, false},  // no sound heard yet after an open or a seek
        {1000000, 33333, 990000, false},    // early
        {1000000, 33333, 1020000, false},   // due now
        {1000000, 33333, 1050000, false},   // its successor is due: one behind, still shown
        {1000000, 33333, 1066666, true},    // the one after that is due too
        {1000000, 0, 1079000, false},       // no duration: 40 ms assumed
        {1000000, 0, 1080000, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VideoFrameLate(c.pts, c.duration, c.clock), c.late) << c.pts << " " << c.clock;
}

TEST(EngineFrameDropping, PainterGraphLeavesOneCoreAndUsesAtMostFour)
{
    // The pairs are cores and expected threads: the cores less one, held between 1 and 4. So 3
    // cores give 2 threads, 16 give 4, and 0 or 1 still give one thread.
    const int cases[][2] = {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {5, 4}, {16, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(PainterSliceThreads(c[0]), c[1]) << c[0] << " cores";
}

// Reads packets of one stream from a packed lesson.
class PackedLesson {
public:
    // The reader keeps a pointer to stream_, so both live in the same object and the reader must
    // not outlast the stream.
    explicit PackedLesson(const QString& path) : stream_(path), reader_(&stream_)
    {
        // The two Open calls report success differently, the stream with true and the reader with
        // 0. The reader reads through the stream, so it is not tried when the stream failed to
        // open.
        ok_ = stream_.Open() && reader_.Open() == 0;
    }
    bool ok() const { return ok_; }
    ContainerReader& reader() { return reader_; }

private:
    // The order of these members matters: stream_ is built before reader_, which takes its
    // address, and is destroyed after it.
    FileByteStream stream_;
    ContainerReader reader_;
    bool ok_ = false;
};

TEST(EngineAudioPipeline, GraphDeliversTheChosenFormatAndTempo)
{
    const QString path = EngineToneLesson();
    ASSERT_FALSE(path.isEmpty());
    PackedLesson lesson(path);
    ASSERT_TRUE(lesson.ok());

    // The settings ask for a change of sample type, channel count and speed together, so that one
    // run goes through the whole chain of filters.
    AudioSettings s;
    s.asample = QStringLiteral("Int32");
    s.amono = 1;
    s.arate = 44100;
    s.speed = 2.0;
    AudioPipeline audio;
    const ErrorTriple e = audio.Setup(*lesson.reader().AudioStream(), s);
    ASSERT_FALSE(e.isError()) << e.code << " " << e.value;
    EXPECT_EQ(audio.format().channelCount(), 1);
    EXPECT_EQ(audio.format().sampleRate(), 44100);
    EXPECT_EQ(audio.sampleName(), QStringLiteral("s32"));

    ff::Packet packet(av_packet_alloc());
    ff::Frame frame(av_frame_alloc());
    int64_t samples = 0;
    bool formatsOk = true;
    // One packet and one frame are reused for the whole file. A packet does not have to yield a
    // frame, and a decoded frame can give no output or several outputs, so the test adds up
    // samples instead of counting frames.
    while (lesson.reader().ReadPacket(packet.get()) == 0) {
        if (audio.Decode(packet.get(), frame.get())) {
            // The callback owns the frame it is handed and has to free it; without av_frame_free
            // each output frame would leak.
            audio.Filter(frame.get(), [&](AVFrame* out) {
                formatsOk = formatsOk && out->format == AV_SAMPLE_FMT_S32 && out->sample_rate == 44100
                            && out->ch_layout.nb_channels == 1 && out->width == 0;
                // nb_samples counts samples per channel, so dividing the sum by the rate gives
                // seconds whatever the channel count.
                samples += out->nb_samples;
                av_frame_free(&out);
            });
        }
        // Releases the packet's data before the next read fills the same packet, also when nothing
        // was decoded from it.
        av_packet_unref(packet.get());
    }
    EXPECT_TRUE(formatsOk);
    // 4 s at twice the speed is 2 s of output (less what the tempo filter still holds).
    EXPECT_NEAR(double(samples) / 44100.0, 2.0, 0.1);
    // Tempo and volume can be changed on a running graph, without a new Setup. A negative result
    // would mean that the filter refused the command.
    EXPECT_GE(audio.SendTempo(1.5), 0);
    EXPECT_GE(audio.SendVolume(0.7), 0);
}

TEST(EngineVideoPipeline, PainterGraphFitsTheSurfaceAndFollowsSizeCommands)
{
    const QString path = EngineVideoLesson();
    ASSERT_FALSE(path.isEmpty());
    PackedLesson lesson(path);
    ASSERT_TRUE(lesson.ok());
    ASSERT_NE(lesson.reader().VideoStream(), nullptr);

    VideoPipeline video;
    // The false selects the painter graph, which scales and converts to RGB on the processor. The
    // true in the last test of this group selects the one that does neither.
    const ErrorTriple e = video.Setup(*lesson.reader().VideoStream(), false, 640, 640, 1);
    ASSERT_FALSE(e.isError()) << e.code << " " << e.value;
    // These are the sizes of the coded picture, not of the fitted one, and they do not depend on
    // the surface.
    EXPECT_EQ(video.pictureWidth(), 1280);
    EXPECT_EQ(video.pictureHeight(), 720);

    ff::Packet packet(av_packet_alloc());
    ff::Frame frame(av_frame_alloc());
    std::vector<std::pair<int, int>> sizes;
    int frames = 0;
    while (frames < 20 && lesson.reader().ReadPacket(packet.get()) == 0) {
        // Stream 1 is the video. The index is tested first, so that sound packets never reach the
        // video decoder. Decode returns false while the decoder still waits for more packets.
        if (packet->stream_index == 1 && video.Decode(packet.get(), frame.get())) {
            ff::Frame out;
            ASSERT_FALSE(video.Filter(frame.get(), &out).isError());
            ASSERT_TRUE(out);
            EXPECT_EQ(out->format, AV_PIX_FMT_RGB32);
            // A row can be padded for alignment, so its stride is at least 4 bytes a pixel and
            // need not equal that.
            EXPECT_GE(out->linesize[0], out->width * 4);
            sizes.emplace_back(out->width, out->height);
            // The command is sent once the tenth picture has been stored, so sizes[9] still has
            // the old size. The last picture must have the new one; at which picture in between
            // the change arrives is left open.
            if (++frames == 10) {
                ASSERT_FALSE(video.SendSize(320, 320).isError());
            }
        }
        av_packet_unref(packet.get());
    }
    // This has to stop the test on failure, because the lines below index into sizes and would
    // read past its end.
    ASSERT_EQ(frames, 20);
    EXPECT_EQ(sizes.front(), std::make_pair(640, 360));
    EXPECT_EQ(sizes[9], std::make_pair(640, 360));
    EXPECT_EQ(sizes.back(), std::make_pair(320, 180));
}

TEST(EngineVideoPipeline, PackedRowsMatchLibswscaleAtEveryWidth)
{
    // Widths around the 16-pixel steps and the usual picture width; the planes have distinct,
    // varying values so that a swapped channel or a shifted tail shows.
    for (const int width : {1, 15, 16, 17, 33, 546}) {
        SCOPED_TRACE(width);
        std::vector<uint8_t> planes[3];
        // The planes are in GBRP order: green, blue, red. Neighbouring columns differ by 37 and
        // the planes by 85, both modulo 256, so a shift by one column or a swap of two planes
        // changes the bytes.
        for (int p = 0; p < 3; ++p) {
            planes[p].resize(size_t(width));
            for (int x = 0; x < width; ++x)
                planes[p][size_t(x)] = uint8_t(x * 37 + p * 85 + 11);
        }
        std::vector<uint8_t> ours(size_t(width) * 4), theirs(size_t(width) * 4);
        PackRgb32Row(planes[0].data(), planes[1].data(), planes[2].data(), ours.data(), width);

        // Source and target have the same size, so libswscale scales nothing and just packs the
        // three planes. That makes its result an exact reference, and the comparison covers the
        // fourth byte of each pixel too.
        SwsContext* sws = sws_getContext(width, 1, AV_PIX_FMT_GBRP, width, 1, AV_PIX_FMT_RGB32, SWS_POINT,
                                         nullptr, nullptr, nullptr);
        ASSERT_NE(sws, nullptr);
        // libswscale takes arrays of four planes and strides, so the unused entries are filled
        // with null and 0.
        const uint8_t* src[4] = {planes[0].data(), planes[1].data(), planes[2].data(), nullptr};
        const int srcStride[4] = {width, width, width, 0};
        uint8_t* dst[4] = {theirs.data(), nullptr, nullptr, nullptr};
        const int dstStride[4] = {width * 4, 0, 0, 0};
        sws_scale(sws, src, srcStride, 0, 1, dst, dstStride);
        sws_freeContext(sws);
        EXPECT_EQ(ours, theirs);
    }
}

TEST(EngineVideoPipeline, HalvedAndShiftedRowsMatchTheirDefinitionAtEveryWidth)
{
    // Widths around the 16-pixel steps; pseudo-random values, so that a neighbour taken from the
    // wrong column or a wrong rounding shows.
    uint32_t seed = 12345;
    // A linear congruential generator that wraps at 32 bits. It returns bits 16 to 23 because the
    // lowest bits of such a generator repeat after a few steps. The fixed seed gives the same rows
    // on every run, so a failure can be repeated.
    const auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return uint8_t(seed >> 16);
    };
    for (const int width : {1, 2, 15, 16, 17, 31, 32, 33, 480}) {
        SCOPED_TRACE(width);
        const size_t n = size_t(width);
        // The luma rows are twice as wide as the output, since one output sample is made from two
        // columns of two rows.
        std::vector<uint8_t> row0(2 * n), row1(2 * n), chroma(n);
        for (size_t x = 0; x < 2 * n; ++x) {
            row0[x] = next();
            row1[x] = next();
        }
        for (size_t x = 0; x < n; ++x)
            chroma[x] = next();
        std::vector<uint8_t> half(n), shifted(n);
        HalveLumaRow(row0.data(), row1.data(), half.data(), width);
        ShiftChromaRow(chroma.data(), shifted.data(), width);
        for (int x = 0; x < width; ++x) {
            const size_t i = size_t(x), j = size_t(2 * x);
            // The four samples are summed before one rounding. Averaging in pairs and rounding up
            // twice would differ: 1, 0, 0, 0 gives (1 + 2) / 4 = 0 here, but 1 by way of the
            // pairs.
            EXPECT_EQ(half[i], (row0[j] + row0[j + 1] + row1[j] + row1[j + 1] + 2) / 4) << "luma " << x;
            // The last column has no right neighbour and uses itself, which leaves its value
            // unchanged: (3c + c + 2) / 4 = c.
            const int right = chroma[size_t(std::min(x + 1, width - 1))];
            // Moves left-sited chroma to the middle of its pair of luma columns. That is half a
            // luma pixel, or a quarter of the distance between two chroma samples, hence the
            // weights 3 and 1.
            EXPECT_EQ(shifted[i], (3 * chroma[i] + right + 2) / 4) << "chroma " << x;
        }
    }
}

TEST(EngineVideoPipeline, UpsampledChromaRowsMatchTheirDefinitionAtEveryWidth)
{
    // Widths around the 32-pixel steps, odd ones included; a sample taken from the wrong row or
    // column, or rounded the wrong way, shows.
    uint32_t seed = 4242;
    const auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return uint8_t(seed >> 16);
    };
    for (const int width : {1, 2, 3, 31, 32, 33, 34, 35, 63, 64, 66, 67, 127, 128, 130, 1566}) {
        SCOPED_TRACE(width);
        // An odd width has one more chroma sample than full pairs: 33 pixels need 17, and the last
        // one serves a single pixel.
        const size_t chroma = size_t(width + 1) / 2;
        // The output has one byte more than the row, filled with a marker that must still be there
        // at the end. It catches vector loops that store a whole block past an odd tail.
        std::vector<uint8_t> near(chroma), far(chroma), out(size_t(width) + 1, 0xab);
        for (size_t k = 0; k < chroma; ++k) {
            near[k] = next();
            far[k] = next();
        }
        // The SSE2 and the AVX2 loops (where this processor has it) give the same bytes.
        UseAvx2RowKernels(false);
        UpsampleChromaRow(near.data(), far.data(), out.data(), width);
        std::vector<uint8_t> wide(out.size(), 0xab);
        // The switch outlasts the call, so each round sets it to false again before the SSE2 run.
        // It returns whether AVX2 is now in use; without AVX2 the second comparison is skipped and
        // the SSE2 result is still checked below.
        if (UseAvx2RowKernels(true)) {
            UpsampleChromaRow(near.data(), far.data(), wide.data(), width);
            EXPECT_EQ(wide, out);
        }
        // The vertical step: the nearer chroma row counts three times, the farther one once. With
        // 10 near and 20 far this gives (30 + 20 + 2) / 4 = 13. An index past the end takes the
        // last sample, which a row of even width needs for its last pixel.
        const auto c = [&](size_t k) { return (3 * near[std::min(k, chroma - 1)] + far[std::min(k, chroma - 1)] + 2) / 4; };
        for (size_t x = 0; x < size_t(width); ++x) {
            const size_t k = x / 2;
            // Even pixels lie on a chroma sample and take it as it is; odd ones lie halfway and
            // take the mean of both neighbours, rounded up: 13 and 16 give 15. The value is
            // rounded after each of the two steps, so a single combined formula could differ by
            // one.
            EXPECT_EQ(out[x], x % 2 ? (c(k) + c(k + 1) + 1) / 2 : c(k)) << x;
        }
        EXPECT_EQ(out[size_t(width)], 0xab);  // nothing written past the row
    }
}

TEST(EngineVideoPipeline, ConvertedRowsMatchTheMatrixAtEveryWidth)
{
    // Widths around the 16-pixel steps; pseudo-random samples (limited-range ones overshoot, so
    // that clamping shows), each channel within a unit of the matrix in floating point.
    struct Case {
        const char* name;
        int colorSpace, colorRange;
        double kr, kb;
        bool full;
    };
    const Case cases[] = {
        {"unknown, limited", AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, 0.299, 0.114, false},
        {"BT.709, full", AVCOL_SPC_BT709, AVCOL_RANGE_JPEG, 0.2126, 0.0722, true},
    };
    uint32_t seed = 777;
    const auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return uint8_t(seed >> 16);
    };
    for (const Case& c : cases) {
        YuvToRgb k;
        // A failure has to end the test here, since k would hold no factors for the rows below.
        ASSERT_TRUE(YuvToRgbFactors(c.colorSpace, c.colorRange, &k));
        for (const int width : {1, 15, 16, 17, 31, 32, 33, 47, 63, 64, 65, 1566}) {
            SCOPED_TRACE(testing::Message() << c.name << ", width " << width);
            const size_t n = size_t(width);
            // Chroma is already at full width here, one sample of each kind per pixel. The output
            // has room for one more pixel, whose marker bytes show a write past the row.
            std::vector<uint8_t> y(n), u(n), v(n), out(n * 4 + 4, 0xab);
            for (int x = 0; x < width; ++x) {
                y[size_t(x)] = next();
                u[size_t(x)] = next();
                v[size_t(x)] = next();
            }
            // The SSE2 and the AVX2 loops (where this processor has it) give the same bytes.
            UseAvx2RowKernels(false);
            YuvToRgb32Row(y.data(), u.data(), v.data(), out.data(), width, k);
            std::vector<uint8_t> wide(out.size(), 0xab);
            if (UseAvx2RowKernels(true)) {
                YuvToRgb32Row(y.data(), u.data(), v.data(), wide.data(), width, k);
                EXPECT_EQ(wide, out);
            }
            EXPECT_EQ(out[n * 4], 0xab);  // nothing written past the row
            const double kg = 1 - c.kr - c.kb;
            for (int x = 0; x < width; ++x) {
                const size_t i = size_t(x);
                // Limited-range luma runs from 16 to 235, 219 steps stretched to 255; chroma has
                // 224 steps around 128. Random samples also fall outside: a luma of 255 gives 278,
                // which has to be clamped to 255.
                const double l = c.full ? y[i] : (y[i] - 16) * 255.0 / 219;
                const double cu = (u[i] - 128) * (c.full ? 1.0 : 255.0 / 224);
                const double cv = (v[i] - 128) * (c.full ? 1.0 : 255.0 / 224);
                // The channels are listed as blue, green, red because that is how an RGB32 pixel
                // lies in memory on a little-endian machine, with the opaque fourth byte after
                // them.
                const double exact[3] = {l + 2 * (1 - c.kb) * cu,
                                         l - 2 * c.kb * (1 - c.kb) / kg * cu - 2 * c.kr * (1 - c.kr) / kg * cv,
                                         l + 2 * (1 - c.kr) * cv};
                for (int ch = 0; ch < 3; ++ch)
                    EXPECT_NEAR(out[4 * i + size_t(ch)], std::clamp(exact[ch], 0.0, 255.0), 1.0) << x << " " << ch;
                EXPECT_EQ(out[4 * i + 3], 0xff);
            }
        }
    }
    // Constant-luminance BT.2020 cannot be written as one matrix on the coded values, so the
    // function has to refuse it instead of giving factors for wrong colours.
    YuvToRgb k;
    EXPECT_FALSE(YuvToRgbFactors(AVCOL_SPC_BT2020_CL, AVCOL_RANGE_MPEG, &k));
}

// The painter graph's rgb32 picture of frame made by zimg from the whole frame (the direct way).
ff::Frame DirectScale(const AVFrame* frame, const PictureSize& size)
{
    // The graph owns the filters made in it, so every return below frees them all. The returned
    // picture has a buffer of its own and outlives the graph.
    ff::Graph graph(avfilter_graph_alloc());
    AVFilterContext* in = nullptr;
    AVFilterContext* out = nullptr;
    const QByteArray inArgs = VideoInArgs(frame->width, frame->height, frame->format, AVRational{1, 1},
                                          AVRational{1, 1000000})
                                  .toLatin1();
    // The matrix and range are read from the picture itself, not from the stream's parameters, so
    // the reference has the right colours even when the stream names none.
    const QByteArray scale = ZScaleArgs(size, 1, frame->colorspace, frame->color_range).toLatin1();
    AVFilterContext* zscale = nullptr;
    AVFilterContext* format = nullptr;
    // The chain is buffer, zscale, format, buffersink. The first step that fails ends the
    // condition and an empty frame is returned, which the callers catch with ASSERT_TRUE.
    if (avfilter_graph_create_filter(&in, avfilter_get_by_name("buffer"), "in", inArgs.constData(), nullptr,
                                     graph.get()) < 0
        || avfilter_graph_create_filter(&zscale, avfilter_get_by_name("zscale"), "z", scale.constData(), nullptr,
                                        graph.get()) < 0
        || avfilter_graph_create_filter(&format, avfilter_get_by_name("format"), "f", "pix_fmts=gbrp", nullptr,
                                        graph.get()) < 0
        || avfilter_graph_create_filter(&out, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                        graph.get()) < 0
        || avfilter_link(in, 0, zscale, 0) < 0 || avfilter_link(zscale, 0, format, 0) < 0
        || avfilter_link(format, 0, out, 0) < 0 || avfilter_graph_config(graph.get(), nullptr) < 0)
        return {};
    ff::Frame planar(av_frame_alloc());
    // KEEP_REF makes the graph take a reference of its own. Without it the source would take over
    // the caller's frame and leave it empty. The cast is there because the call takes a non-const
    // pointer.
    if (av_buffersrc_add_frame_flags(in, const_cast<AVFrame*>(frame), AV_BUFFERSRC_FLAG_KEEP_REF) < 0
        || av_buffersink_get_frame(out, planar.get()) < 0)
        return {};
    ff::Frame rgb(av_frame_alloc());
    rgb->format = AV_PIX_FMT_RGB32;
    rgb->width = planar->width;
    rgb->height = planar->height;
    // av_frame_get_buffer works out the allocation from the format, width and height, so these
    // have to be set before it.
    if (av_frame_get_buffer(rgb.get(), 0) < 0)
        return {};
    // The planes and the packed picture each have their own stride, so the picture is packed row
    // by row and not as one block.
    for (int y = 0; y < rgb->height; ++y)
        PackRgb32Row(planar->data[0] + y * planar->linesize[0], planar->data[1] + y * planar->linesize[1],
                     planar->data[2] + y * planar->linesize[2], rgb->data[0] + y * rgb->linesize[0], rgb->width);
    return rgb;
}

// Peak signal-to-noise ratio of two RGB32 pictures in decibels; higher means more alike. The size
// is taken from the first alone, so callers check that both are equally large before the call.
double Psnr(const AVFrame* a, const AVFrame* b)
{
    double sum = 0;
    for (int y = 0; y < a->height; ++y)
        for (int x = 0; x < a->width * 4; ++x) {
            // The fourth byte of a pixel is the same in both pictures. Counting it would add zeros
            // to the mean and make the result look better than the colours are.
            if (x % 4 == 3)
                continue;
            const double d = double(a->data[0][y * a->linesize[0] + x]) - double(b->data[0][y * b->linesize[0] + x]);
            sum += d * d;
        }
    const double mse = sum / (double(a->width) * a->height * 3);
    // Equal pictures would give an infinite ratio, so 99 stands for them. A mean squared error of
    // 1 gives about 48 dB.
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST(EngineVideoPipeline, HalvedLumaShowsWhatTheDirectScaleShows)
{
    // 1280 × 720 shown at 480 × 270 (0.375): sharp-edged test pictures, the hardest case for a
    // cheaper filter. About 41.5 dB here (the two are equally close to an exact scale, 35.7 and
    // 35.9 dB). Chroma on the wrong sites, half a source pixel off, gives about 36: left-sited
    // chroma not resampled, or centred chroma resampled as if it were left-sited.
    QStringList centred = EngineVideoInput(QStringLiteral("1280x720"), 30, 2);
    // In x264 a chromaloc of 1 marks the chroma as centred; the standard lesson in the first case
    // is left-sited.
    centred << QStringLiteral("-x264-params") << QStringLiteral("chromaloc=1");
    struct Case {
        const char* name;
        QString lesson;
        int location;
    };
    const Case cases[] = {
        {"left-sited chroma", EngineVideoLesson(), AVCHROMA_LOC_LEFT},
        {"centred chroma",
         EngineCachedLesson(QStringLiteral("video-centred.vexa"), QStringLiteral("video-centred.mp4"), centred,
                            EnginePack),
         AVCHROMA_LOC_CENTER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.lesson.isEmpty());
        PackedLesson lesson(c.lesson);
        ASSERT_TRUE(lesson.ok());
        VideoPipeline video;
        // The surface of 480 x 480 gives a picture of 480 x 270, and 480 / 1280 = 0.375 is under
        // the limit of 0.4, so luma is halved.
        ASSERT_FALSE(video.Setup(*lesson.reader().VideoStream(), false, 480, 480, 1).isError());
        EXPECT_TRUE(video.takesHalvedLuma());
        // After halving, luma is 640 x 360, the same as the chroma planes of a 1280 x 720 picture
        // in 4:2:0. The three planes are then scaled alike, which is 4:4:4.
        EXPECT_EQ(video.yuvOutput(), AV_PIX_FMT_YUV444P);
        ff::Packet packet(av_packet_alloc());
        ff::Frame frame(av_frame_alloc());
        int compared = 0;
        double worst = 99;
        while (compared < 20 && lesson.reader().ReadPacket(packet.get()) == 0) {
            if (packet->stream_index == 1 && video.Decode(packet.get(), frame.get())) {
                // Makes sure that the decoder reports the chroma site this case is about;
                // otherwise both cases could run the same path and still pass.
                ASSERT_EQ(frame->chroma_location, c.location);
                ff::Frame ours;
                ASSERT_FALSE(video.Filter(frame.get(), &ours).isError());
                ASSERT_TRUE(ours);
                ASSERT_EQ(std::make_pair(ours->width, ours->height), std::make_pair(480, 270));
                const ff::Frame direct = DirectScale(frame.get(), PictureSize{480, 270});
                ASSERT_TRUE(direct);
                worst = std::min(worst, Psnr(ours.get(), direct.get()));
                ++compared;
            }
            av_packet_unref(packet.get());
        }
        EXPECT_EQ(compared, 20);
        // The limit lies between the roughly 41.5 dB of a correct result and the 36 dB of
        // misplaced chroma, so it tolerates small differences but not a wrong site.
        EXPECT_GT(worst, 39.0);
        EXPECT_LT(worst, 99.0);  // not the direct scale itself
    }
}

TEST(EngineVideoPipeline, PicturesConvertedFromYuvLookAsZimgsOwn)
{
    // Against the rgb32 picture zimg converts itself (DirectScale, how every picture was made
    // before, reading each picture's own colours). A picture shown at its size or larger leaves
    // zimg as 4:2:0 and is converted by our loops: about 37–45 dB on the test pictures, whose
    // fine coloured noise is the hardest case for chroma interpolated twice (47–49 dB on
    // slides). A reduced one leaves zimg as 4:4:4 and differs by a unit here and there (50 dB or
    // more). The wrong matrix or range, chroma on the wrong sites or from the wrong row fall
    // below 35.
    QStringList tagged = EngineVideoInput(QStringLiteral("1280x720"), 30, 2);
    // The yuvj420p format is 4:2:0 in full range. Together with the BT.709 tag, the pictures then
    // differ in both matrix and range from what is assumed for untagged ones.
    tagged << QStringLiteral("-pix_fmt") << QStringLiteral("yuvj420p") << QStringLiteral("-colorspace")
           << QStringLiteral("bt709");
    const QString bt709Full = EngineCachedLesson(QStringLiteral("video-709-full.vexa"),
                                                 QStringLiteral("video-709-full.mp4"), tagged, EnginePack);
    QStringList centredInput = EngineVideoInput(QStringLiteral("1280x720"), 30, 2);
    centredInput << QStringLiteral("-x264-params") << QStringLiteral("chromaloc=1");
    const QString centred = EngineCachedLesson(QStringLiteral("video-centred.vexa"),
                                               QStringLiteral("video-centred.mp4"), centredInput, EnginePack);
    struct Case {
        const char* name;
        QString lesson;
        bool bt709Full;  // the stream's parameters name the matrix and range its pictures carry
        int surfaceW, surfaceH;
        PictureSize shown;
        int format;  // what zimg leaves the picture in
    };
    const int yuv420 = AV_PIX_FMT_YUV420P, yuv444 = AV_PIX_FMT_YUV444P;
    // The sizes sit close around the change of path. A surface of 1282 x 722 gives 1282 * 9 / 16 =
    // 721 and so 720 rows: wider than the source but not taller, still 4:2:0. At 1278 x 720 both
    // sides are smaller and zimg delivers 4:4:4.
    const Case cases[] = {
        {"enlarged, unknown matrix", EngineVideoLesson(), false, 1566, 900, {1566, 880}, yuv420},
        {"enlarged, BT.709 full range", bt709Full, true, 1566, 900, {1566, 880}, yuv420},
        {"wider by two pixels only", EngineVideoLesson(), false, 1282, 722, {1282, 720}, yuv420},
        {"same size", EngineVideoLesson(), false, 1280, 720, {1280, 720}, yuv420},
        {"reduced", EngineVideoLesson(), false, 640, 640, {640, 360}, yuv444},
        {"reduced, BT.709 full range", bt709Full, true, 640, 640, {640, 360}, yuv444},
        {"narrower by two pixels", EngineVideoLesson(), false, 1278, 720, {1278, 718}, yuv444},
        // A packed lesson's stream names no colours: the pictures' own are used.
        {"BT.709 full range pictures, stream untagged, enlarged", bt709Full, false, 1566, 900, {1566, 880}, yuv420},
        {"BT.709 full range pictures, stream untagged, reduced", bt709Full, false, 640, 640, {640, 360}, yuv444},
        {"centred chroma, enlarged", centred, false, 1566, 900, {1566, 880}, yuv420},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.lesson.isEmpty());
        PackedLesson lesson(c.lesson);
        ASSERT_TRUE(lesson.ok());
        // The packed file keeps no colour tags (the graph is built from the stream's, DirectScale
        // reads each picture's): the stream is given the ones its pictures carry.
        ContainerStream stream = *lesson.reader().VideoStream();
        // The deleter is a lambda because avcodec_parameters_free takes the address of the
        // pointer. The parameters are declared before the pipeline, so they are still there when
        // it is destroyed.
        std::unique_ptr<AVCodecParameters, void (*)(AVCodecParameters*)> parameters(
            avcodec_parameters_alloc(), [](AVCodecParameters* p) { avcodec_parameters_free(&p); });
        ASSERT_GE(avcodec_parameters_copy(parameters.get(), stream.parameters), 0);
        // In the cases that leave this out for BT.709 pictures, the pipeline has to learn the
        // colours from the decoded pictures.
        if (c.bt709Full) {
            parameters->color_space = AVCOL_SPC_BT709;
            parameters->color_range = AVCOL_RANGE_JPEG;
        }
        // Only the local copy of the stream points to the changed parameters; those of the reader
        // stay as they are.
        stream.parameters = parameters.get();
        VideoPipeline video;
        ASSERT_FALSE(video.Setup(stream, false, c.surfaceW, c.surfaceH, 1).isError());
        EXPECT_EQ(video.yuvOutput(), c.format);
        ff::Packet packet(av_packet_alloc());
        ff::Frame frame(av_frame_alloc());
        int compared = 0;
        double worst = 99;
        while (compared < 10 && lesson.reader().ReadPacket(packet.get()) == 0) {
            if (packet->stream_index == 1 && video.Decode(packet.get(), frame.get())) {
                ff::Frame ours;
                ASSERT_FALSE(video.Filter(frame.get(), &ours).isError());
                ASSERT_TRUE(ours);
                ASSERT_EQ(ours->format, AV_PIX_FMT_RGB32);
                ASSERT_EQ(std::make_pair(ours->width, ours->height), std::make_pair(c.shown.width, c.shown.height));
                const ff::Frame before = DirectScale(frame.get(), c.shown);
                ASSERT_TRUE(before);
                worst = std::min(worst, Psnr(ours.get(), before.get()));
                ++compared;
            }
            av_packet_unref(packet.get());
        }
        EXPECT_EQ(compared, 10);
        std::printf("%s: %.2f dB\n", c.name, worst);
        // The two paths have different limits: in 4:2:0 the chroma is interpolated by the row
        // loops and may differ more, while in 4:4:4 little but rounding is left.
        EXPECT_GT(worst, c.format == yuv420 ? 36.0 : 50.0);
        EXPECT_LT(worst, 99.0);  // not zimg's conversion itself
        // Here bt709Full is the path of the lesson, not the flag of the case. The untagged cases
        // with that lesson therefore also have to end with BT.709, taken from the pictures.
        EXPECT_EQ(video.colorSpace(), c.lesson == bt709Full ? AVCOL_SPC_BT709 : AVCOL_SPC_UNSPECIFIED);
    }
}

TEST(EngineVideoPipeline, PicturesHaveEvenSizesOnOddSurfaces)
{
    const QString path = EngineVideoLesson();
    ASSERT_FALSE(path.isEmpty());
    PackedLesson lesson(path);
    ASSERT_TRUE(lesson.ok());

    // 16:9 pictures on surfaces whose fitted size would be odd; the sizes stay within the surface
    // and keep the aspect ratio to a pixel.
    struct Case {
        int surfaceW, surfaceH, w, h;
    };
    // These surfaces are also in the table for FitPicture; here the size is read from a picture
    // that went through the real graph.
    const Case cases[] = {{549, 309, 548, 308}, {1001, 1000, 1000, 562}, {333, 333, 332, 186}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.surfaceW << "x" << c.surfaceH);
        VideoPipeline video;
        ASSERT_FALSE(video.Setup(*lesson.reader().VideoStream(), false, c.surfaceW, c.surfaceH, 1).isError());
        // The cases share one reader, which the case before left behind its first picture. The new
        // decoder knows nothing of earlier packets and has to begin at the start of the file.
        lesson.reader().Seek(0, 0);
        ff::Packet packet(av_packet_alloc());
        ff::Frame frame(av_frame_alloc());
        ff::Frame out;
        // Stops at the first picture, since the size is all that is checked. If the file ends
        // without one, out stays empty and the check below fails.
        while (!out && lesson.reader().ReadPacket(packet.get()) == 0) {
            if (packet->stream_index == 1 && video.Decode(packet.get(), frame.get())) {
                ASSERT_FALSE(video.Filter(frame.get(), &out).isError());
            }
            av_packet_unref(packet.get());
        }
        ASSERT_TRUE(out);
        EXPECT_EQ(std::make_pair(out->width, out->height), std::make_pair(c.w, c.h));
    }
}

TEST(EngineVideoPipeline, PictureTimesRiseWhenTheStreamReordersPictures)
{
    // B-frames: the decoder hands pictures out in another order than the packets came in, and
    // the container's packet times are the sound time at each packet's place in the file.
    const QString path = EngineCachedLesson(
        QStringLiteral("bframes.vexa"), QStringLiteral("bframes.mp4"),
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("testsrc2=size=320x180:rate=30:duration=3"), QStringLiteral("-f"), QStringLiteral("lavfi"),
         QStringLiteral("-i"), QStringLiteral("sine=frequency=440:sample_rate=48000:duration=3"),
         QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
         QStringLiteral("-bf"), QStringLiteral("3"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
         QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-shortest")},
        EnginePack);
    ASSERT_FALSE(path.isEmpty());
    PackedLesson lesson(path);
    ASSERT_TRUE(lesson.ok());
    VideoPipeline video;
    ASSERT_FALSE(video.Setup(*lesson.reader().VideoStream(), false, 320, 180, 1).isError());
    ff::Packet packet(av_packet_alloc());
    ff::Frame frame(av_frame_alloc());
    std::vector<int64_t> times;
    while (lesson.reader().ReadPacket(packet.get()) == 0) {
        if (packet->stream_index == 1 && video.Decode(packet.get(), frame.get()))
            times.push_back(frame->pts);
        av_packet_unref(packet.get());
    }
    // Three seconds at 30 pictures a second are 90. The limit is lower because the decoder is not
    // flushed at the end and may still hold some, but it keeps the order checks from passing on a
    // nearly empty list.
    ASSERT_GT(times.size(), 60u);
    // is_sorted accepts equal neighbours, so the next line looks for those; together they demand
    // strictly rising times.
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    EXPECT_EQ(std::adjacent_find(times.begin(), times.end()), times.end()) << "two pictures at one time";
}

TEST(EngineVideoPipeline, GpuGraphPassesTheDecoderFormat)
{
    const QString path = EngineVideoLesson();
    ASSERT_FALSE(path.isEmpty());
    PackedLesson lesson(path);
    ASSERT_TRUE(lesson.ok());

    VideoPipeline video;
    // The surface of 640 x 640 and the scale setting are passed here too, but this graph leaves
    // the picture at 1280 x 720 in the decoder's YUV format, so scaling and colour conversion
    // remain for the drawing side.
    ASSERT_FALSE(video.Setup(*lesson.reader().VideoStream(), true, 640, 640, 3).isError());
    ff::Packet packet(av_packet_alloc());
    ff::Frame frame(av_frame_alloc());
    int frames = 0;
    while (frames < 3 && lesson.reader().ReadPacket(packet.get()) == 0) {
        if (packet->stream_index == 1 && video.Decode(packet.get(), frame.get())) {
            ff::Frame out;
            ASSERT_FALSE(video.Filter(frame.get(), &out).isError());
            ASSERT_TRUE(out);
            EXPECT_EQ(out->format, AV_PIX_FMT_YUV420P);
            EXPECT_EQ(out->width, 1280);
            EXPECT_EQ(out->height, 720);
            ++frames;
        }
        av_packet_unref(packet.get());
    }
    EXPECT_EQ(frames, 3);
}

}  // namespace
