// lumbo-course pack — remux (or transcode) a lesson into the course media container.
#include "media/container_pack.h"
#include "tools/command.h"

#include <QTextStream>

// Passes two paths and two switches to PackMedia and reports the outcome: the counts on stdout, or
// the error on stderr with exit code 1.
static void describe(QCommandLineParser& p)
{
    p.addOption({"low", "Write the low-complexity variant: smaller picture and bit rate (re-encodes)."});
    p.addOption({"transcode", "Re-encode to H.264 and AAC when the source has other codecs, "
                              "instead of refusing it."});
    p.addPositionalArgument("IN", "The lesson: a media file with AAC audio and, for a video "
                                  "lesson, H.264 video.");
    p.addPositionalArgument("OUT.vexa", "The course media container to write.");
}

static int run(const QCommandLineParser& p)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList paths = p.positionalArguments();
    // The parser accepts any number of positional arguments, whatever describe announced, so the
    // count is enforced here. Order matters as well: the first path is read, the second written.
    if (paths.size() != 2)
        return UsageError("pack", QStringLiteral("expects IN and OUT.vexa"));
    PackOptions options;
    // Both switches are passed on as given, without a check of one against the other; how they
    // combine is up to PackMedia.
    options.low = p.isSet("low");
    options.transcode = p.isSet("transcode");
    const PackResult r = PackMedia(paths[0], paths[1], options);
    // The counts are read only past this test, since a failed result is reported through r.error
    // alone.
    if (!r.ok) {
        err << "pack: " << r.error << '\n';
        return 1;
    }
    out << paths[1] << ": " << r.durationSeconds << " s, " << r.audioPackets << " audio packets, "
        << r.videoPackets << " video packets (" << r.seekPoints << " seek points), " << r.bytes
        << " bytes\n";
    return 0;
}

LUMBO_COMMAND("pack", "remux (or transcode) a lesson into the course media container", describe, run)
