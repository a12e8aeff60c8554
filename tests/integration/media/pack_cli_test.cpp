// lumbo-course pack and info as a publisher runs them: refusals with a clear message,
// transcoding, the low-complexity variant, audio-only files and damaged files.
#include "media/container.h"
#include "support/media_fixtures.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the pack and info commands through RunCourseTool and judges them by exit code, printed text
// and the file they leave. Input comes from the media fixtures or is made on the spot with ffmpeg,
// and output goes to a temporary directory that belongs to one test. Packed files are read back
// through ContainerReader, or as raw bytes where the layout on disk matters. Exit code 0 stands
// for success, 1 for a refused or damaged input and 2 for an incomplete command line. The damaged
// files are built by patching byte offsets, so that test depends on the container layout.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// WriteOnly truncates, so a caller can reuse one path for contents of different length. The file
// is flushed and closed when f goes out of scope, before the tool is started on it.
bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Header of a packed file through the reader; false when it does not open.
bool ReadHeader(const QString& path, ContainerHeader& header)
{
    FileByteStream stream(path);
    if (!stream.Open())
        return false;
    ContainerReader reader(&stream);
    if (reader.Open() != 0)
        return false;
    // Assigned to the caller's object because the reader and its stream end with this function.
    header = reader.Header();
    return true;
}

// GoogleTest builds a new fixture object for each test, so no test sees another's files. Out only
// forms a path and creates nothing, which the missing-file case relies on.
class PackCli : public ::testing::Test {
protected:
    QString Out(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(PackCli, RefusesOtherCodecsWithoutTranscode)
{
    QString error;
    const QString mpeg4 = MediaFixtureSource("video_mpeg4_small", &error);
    ASSERT_FALSE(mpeg4.isEmpty()) << error.toStdString();
    QString output;
    EXPECT_EQ(RunCourseTool({"pack", mpeg4, Out("x.vexa")}, &output), 1);
    EXPECT_TRUE(output.contains("mpeg4")) << output.toStdString();
    EXPECT_TRUE(output.contains("--transcode")) << output.toStdString();
    // A refusal must not leave a partial output file behind. The transcoding run below uses
    // another name, so this check stays independent of it.
    EXPECT_FALSE(QFile::exists(Out("x.vexa")));

    ASSERT_EQ(RunCourseTool({"pack", mpeg4, Out("t.vexa"), "--transcode"}, &output), 0) << output.toStdString();
    ContainerHeader h;
    ASSERT_TRUE(ReadHeader(Out("t.vexa"), h));
    EXPECT_NE(h.videoFlag, 0);
    EXPECT_EQ(h.width, 320);
    EXPECT_EQ(h.height, 240);
    EXPECT_EQ(h.duration, 3u);
    EXPECT_FALSE(h.videoConfig.isEmpty());
    // An avcC record starts with its version byte, 1, whereas Annex B data starts with the zeros
    // of a start code.
    EXPECT_EQ(uint8_t(h.videoConfig[0]), 1);  // avcC, not Annex B
    EXPECT_EQ(RunCourseTool({"info", Out("t.vexa")}, &output), 0) << output.toStdString();
}

TEST_F(PackCli, LowVariantIsSmallerAndReencoded)
{
    QString error;
    const QString source = MediaFixtureSource("video_720p_10s", &error);
    ASSERT_FALSE(source.isEmpty()) << error.toStdString();
    const QString normal = MediaFixture("video_720p_10s", &error);
    ASSERT_FALSE(normal.isEmpty()) << error.toStdString();
    QString output;
    ASSERT_EQ(RunCourseTool({"pack", source, Out("low.vexa"), "--low"}, &output), 0) << output.toStdString();
    ContainerHeader low, full;
    ASSERT_TRUE(ReadHeader(Out("low.vexa"), low));
    ASSERT_TRUE(ReadHeader(normal, full));
    EXPECT_EQ(low.height, 360);
    EXPECT_EQ(low.width, 640);
    // The full height is checked too, so the 360 above is known to be a reduction from 720 and not
    // the size of the source.
    EXPECT_EQ(full.height, 720);
    EXPECT_EQ(low.duration, full.duration);
    EXPECT_LT(QFile(Out("low.vexa")).size(), QFile(normal).size());
}

TEST_F(PackCli, AudioOnlyInputHasVideoFlagZero)
{
    QString error;
    const QString vexa = MediaFixture("tone_440_5s", &error);
    ASSERT_FALSE(vexa.isEmpty()) << error.toStdString();
    const QByteArray bytes = ReadAll(vexa);
    // The fixed part of the header takes 22 bytes. This must be fatal, because ReadAll returns an
    // empty array on failure and byte 5 is indexed below.
    ASSERT_GT(bytes.size(), 22);
    EXPECT_EQ(bytes.left(4), QByteArray("mp4s"));
    EXPECT_EQ(bytes[5], '\0');
    QString output;
    ASSERT_EQ(RunCourseTool({"info", vexa}, &output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("video flag: 0")) << output.toStdString();
    EXPECT_TRUE(output.contains("duration: 5 s")) << output.toStdString();
    EXPECT_FALSE(output.contains("video: H.264"));
}

TEST_F(PackCli, RefusesInputWithoutAudioAndMissingFiles)
{
    QProcess ffmpeg;
    // A video-only clip of one second, made here so that the missing audio is the reason for the
    // refusal.
    ffmpeg.start("ffmpeg", {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10",
                            "-t", "1", "-c:v", "libx264", "-pix_fmt", "yuv420p", Out("silent.mp4")});
    ASSERT_TRUE(ffmpeg.waitForFinished(120000));
    ASSERT_EQ(ffmpeg.exitCode(), 0);
    QString output;
    EXPECT_EQ(RunCourseTool({"pack", Out("silent.mp4"), Out("s.vexa")}, &output), 1);
    EXPECT_TRUE(output.contains("no audio")) << output.toStdString();
    EXPECT_EQ(RunCourseTool({"pack", Out("missing.mp4"), Out("m.vexa")}, &output), 1);
    EXPECT_TRUE(output.contains("cannot open")) << output.toStdString();
    // The output argument is left out, which is a usage error with its own exit code, unlike the
    // refused inputs above.
    EXPECT_EQ(RunCourseTool({"pack", Out("only-one-argument.mp4")}, &output), 2);
}

TEST_F(PackCli, CoverPictureIsNotLessonVideo)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-t", "2", "-i",
                            "sine=frequency=440:sample_rate=44100", "-f", "lavfi", "-t", "1", "-i",
                            "testsrc=size=64x64:rate=1", "-map", "0:a", "-map", "1:v", "-c:a", "aac",
                            "-c:v", "mjpeg", "-frames:v", "1", "-disposition:v", "attached_pic",
                            Out("cover.m4a")});
    ASSERT_TRUE(ffmpeg.waitForFinished(120000));
    ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
    // Both modes are needed: without --transcode a cover taken for video would be refused for its
    // codec, and with it the cover could be encoded as a lesson picture. The second pass packs
    // over the first c.vexa.
    for (const QStringList& extra : {QStringList(), QStringList{"--transcode"}}) {
        QString output;
        ASSERT_EQ(RunCourseTool(QStringList{"pack", Out("cover.m4a"), Out("c.vexa")} + extra, &output), 0)
            << output.toStdString();
        ContainerHeader h;
        ASSERT_TRUE(ReadHeader(Out("c.vexa"), h));
        EXPECT_EQ(h.videoFlag, 0) << extra.join(' ').toStdString();
        EXPECT_EQ(h.duration, 2u);
    }
}

TEST_F(PackCli, InfoDescribesAGoodFileAndRejectsDamagedOnes)
{
    QString error;
    const QString vexa = MediaFixture("video_small_b_frames", &error);
    ASSERT_FALSE(vexa.isEmpty()) << error.toStdString();
    QString output;
    ASSERT_EQ(RunCourseTool({"info", vexa}, &output), 0) << output.toStdString();
    // The spacing is matched as a prefix, so 1.90 and 1.99 both pass.
    for (const char* expected : {"video flag: 1", "duration: 6 s", "320x240", "44100 Hz", "seek points",
                                 "seek point spacing: min 1.9", "audio packet duration"})
        EXPECT_TRUE(output.contains(expected)) << expected << "\n" << output.toStdString();

    const QByteArray bytes = ReadAll(vexa);
    FileByteStream stream(vexa);
    ASSERT_TRUE(stream.Open());
    ContainerReader reader(&stream);
    ASSERT_EQ(reader.Open(), 0);
    const ContainerHeader& h = reader.Header();
    // The audio config follows the 22 fixed bytes, then come 12 bytes of video header, the video
    // config and the index. A 5-byte audio config, for example, puts the video header at 27.
    const int videoHeader = 22 + h.audioConfig.size();
    const int indexStart = videoHeader + 12 + h.videoConfig.size();
    QByteArray badKind = bytes;
    // The high four bits hold the width of the entry's size field and are kept, so only the kind
    // in the low four bits becomes invalid: 0x21 turns into 0x2F.
    badKind[indexStart] = char((uint8_t(badKind[indexStart]) & 0xF0) | 0x0F);
    // Same entry count, but one audio packet announced as video.
    QByteArray lying = bytes;
    // Writes big-endian, highest byte first: 258 becomes 00 00 01 02.
    auto put32 = [&lying](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            lying[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
    };
    // The two changes cancel out, so the total and thus the index length still fit. Only comparing
    // the kinds of the entries with the announced counts can reveal the mismatch.
    put32(10, h.audioCount - 1);
    put32(videoHeader, h.videoCount + 1);
    // The 12-byte cut keeps the leading tag and must be reported as short. The 16-byte RIFF text
    // is also shorter than a header but must be reported as foreign, so the tag counts before the
    // length.
    const struct { const char* name; QByteArray file; const char* message; } cases[] = {
        {"cut in the index", bytes.left(int(reader.DataStart()) - 5), "cut short"},
        {"cut in the packets", bytes.left(bytes.size() - 100), "cut short"},
        {"cut in the header", bytes.left(12), "cut short"},
        {"not a container", QByteArray("RIFF....WAVEfmt "), "not a course media container"},
        {"empty", QByteArray(), "not a course media container"},
        {"unknown packet kind", badKind, "damaged"},
        {"more audio entries than announced", lying, "damaged"},
    };
    for (const auto& c : cases) {
        const QString path = Out("damaged.vexa");
        ASSERT_TRUE(WriteAll(path, c.file));
        EXPECT_EQ(RunCourseTool({"info", path}, &output), 1) << c.name;
        EXPECT_TRUE(output.contains(c.message)) << c.name << ": " << output.toStdString();
    }
}

}  // namespace
