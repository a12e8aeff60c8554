// lumbo-course info — describe a course media container and check that it is whole (a caption
// file is handed to the captions command's check).
#include "media/container.h"
#include "tools/command.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
}

#include <QTextStream>

#include <algorithm>

namespace {

// Describes one media container and judges whether it is whole. A path ending in .vtt goes to
// CheckCaptionsFile; another file must pass the magic probe and then ContainerReader::Open before
// its header, index and video entries are printed. The reader works on the FileByteStream through
// a pointer, so the stream is declared first and outlives it. Damage goes to err with exit code 1,
// while oddities print a warning to out and leave the code at 0.
QString Seconds(int64_t micros)
{
    return QString::number(double(micros) / 1e6, 'f', 3);
}

QString OpenFailure(int rc)
{
    // These two codes are worded here as faults of the file; FFmpeg's own text for AVERROR_EXIT
    // speaks of a requested exit, which would mislead the user.
    if (rc == AVERROR_EXIT)
        return QStringLiteral("the header or packet index is cut short");
    if (rc == AVERROR_INVALIDDATA)
        return QStringLiteral("the header or packet index is damaged");
    // av_strerror writes a generic message for a code it does not know, so its return value is not
    // needed.
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(rc, text, sizeof text);
    return QString::fromUtf8(text);
}

}  // namespace

static void describe(QCommandLineParser& p)
{
    p.addPositionalArgument("FILE.vexa", "The course media container (or a .vtt caption file) to describe and check.");
}

static int run(const QCommandLineParser& p)
{
    QTextStream err(stderr);
    QTextStream out(stdout);
    const QStringList args = p.positionalArguments();
    if (args.size() != 1)
        return UsageError("info", QStringLiteral("expects one FILE.vexa"));
    // Decided by the name alone, before anything is opened, and the comparison is case-sensitive.
    if (args[0].endsWith(QLatin1String(".vtt")))
        return CheckCaptionsFile(args[0], out, err);
    FileByteStream stream(args[0]);
    if (!stream.Open()) {
        err << "info: cannot open " << args[0] << ": " << stream.ErrorString() << '\n';
        return 1;
    }
    uint8_t magic[4] = {};
    const ReadResult head = stream.ReadAt(0, magic, 4);
    // The order matters: a file of 3 bytes stops at the length test, so Probe does not judge a
    // partly filled magic.
    if (head.status != ReadStatus::Data || head.bytes < 4 || ContainerReader::Probe(magic, 4) == 0) {
        err << "info: " << args[0] << " is not a course media container\n";
        return 1;
    }
    ContainerReader reader(&stream);
    // Zero means success; any other value enters the branch and is put into words by OpenFailure.
    if (const int rc = reader.Open()) {
        err << "info: " << args[0] << ": " << OpenFailure(rc) << '\n';
        return 1;
    }
    const ContainerHeader& h = reader.Header();
    out << "file: " << args[0] << " (" << stream.Size() << " bytes)\n";
    out << "reserved: " << int(h.reserved) << "\nvideo flag: " << int(h.videoFlag) << '\n';
    out << "duration: " << h.duration << " s\n";
    out << "audio: AAC, " << h.audioCount << " packets, " << h.sampleRate << " Hz, " << h.channels
        << " channels, sample format " << h.sampleFormat << " ("
        << (av_get_sample_fmt_name(AVSampleFormat(h.sampleFormat)) ?: "unknown") << "), config "
        << h.audioConfig.size() << " bytes [" << h.audioConfig.toHex() << "]\n";
    out << "audio packet duration: " << reader.AudioPacketDurationUs() << " us; seek threshold: "
        << reader.SeekThreshold() << " entries\n";
    if (h.HasVideo()) {
        // Null for a pixel format number FFmpeg does not know, hence the test before its name is
        // used.
        const AVPixFmtDescriptor* pix = av_pix_fmt_desc_get(AVPixelFormat(h.pixelFormat));
        out << "video: H.264, " << h.videoCount << " packets, " << h.width << 'x' << h.height
            << ", pixel format " << h.pixelFormat << " (" << (pix ? pix->name : "unknown")
            << "), config " << h.videoConfig.size() << " bytes\n";
    }
    out << "index: " << reader.EntryCount() << " entries, data " << reader.DataStart() << " .. "
        << reader.DataEnd() << '\n';

    // Without a video stream the whole block is skipped, including the warning about the first
    // seek point.
    if (const ContainerStream* video = reader.VideoStream()) {
        // One counter per entry kind, indexed directly by e.kind, so the array has to grow if a
        // kind above 3 is introduced.
        uint32_t kinds[4] = {};
        std::vector<int64_t> seekTimes;
        for (const ContainerEntry& e : video->entries) {
            ++kinds[e.kind];
            if (e.kind == kKindSeekPoint)
                seekTimes.push_back(e.timestamp);
        }
        out << "video packets: " << kinds[kKindVideo] << " ordinary, " << kinds[kKindSeekPoint]
            << " seek points, " << kinds[kKindKeyVideo] << " key (not seek points)\n";
        // A spacing needs two points; this also keeps the division for the mean away from zero.
        if (seekTimes.size() >= 2) {
            int64_t least = INT64_MAX, most = 0;
            for (size_t i = 1; i < seekTimes.size(); ++i) {
                least = std::min(least, seekTimes[i] - seekTimes[i - 1]);
                most = std::max(most, seekTimes[i] - seekTimes[i - 1]);
            }
            // The gaps add up to last minus first, so no running sum is needed. Seek points at 0,
            // 2000000 and 5000000 us give min 2.000, mean 2.500 and max 3.000 s.
            const int64_t mean = (seekTimes.back() - seekTimes.front()) / int64_t(seekTimes.size() - 1);
            out << "seek point spacing: min " << Seconds(least) << " s, mean " << Seconds(mean)
                << " s, max " << Seconds(most) << " s\n";
        }
        if (seekTimes.empty() || seekTimes.front() != 0)
            out << "warning: the file does not start with a seek point\n";
    }
    // The header and index can be readable while packet data is missing, so the end of the packets
    // is compared with the real size. An end of 1000 in a 900-byte file fails here; in a 1040-byte
    // file it only leads to the warning about 40 extra bytes.
    if (reader.DataEnd() > uint64_t(stream.Size())) {
        err << "info: " << args[0] << " is cut short: the packets end at byte " << reader.DataEnd()
            << " but the file has " << stream.Size() << " bytes\n";
        return 1;
    }
    // The larger case has returned above, so the unsigned subtraction cannot wrap.
    if (reader.DataEnd() < uint64_t(stream.Size()))
        out << "warning: " << (uint64_t(stream.Size()) - reader.DataEnd()) << " bytes after the last packet\n";
    return 0;
}

LUMBO_COMMAND("info", "print a container's header, streams and seek points; fail on damage",
              describe, run)
