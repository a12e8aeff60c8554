// lumbo-course captions — check caption files as the import does and describe them.
#include "library/caption_files.h"
#include "tools/command.h"

#include <QFileInfo>
#include <QTextStream>

#include <algorithm>

namespace {

// Runs named caption files through CheckCaptionFile and turns each resulting CaptionTrack into a
// short description on one stream and its problems on the other. The registration at the end puts
// describe and run into the command table; run calls CheckCaptionsFile once per path and merges
// the results into one exit code. CheckCaptionsFile is not static because the info command calls
// it too.
QString Clock(qint64 ms)
{
    // Hours are neither padded nor wrapped, the other fields are: 3723045 ms gives 1:02:03.045.
    return QStringLiteral("%1:%2:%3.%4")
        .arg(ms / 3600000)
        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

}  // namespace

// Prints what one caption file holds and every problem; 0 when the file may be shipped.
int CheckCaptionsFile(const QString& path, QTextStream& out, QTextStream& err)
{
    const QString name = QFileInfo(path).fileName();
    CaptionTrack track;
    // Two verdicts come back: track.ok() tells whether there is a track to describe, while a
    // non-empty `why` fails the file even after its cues were printed.
    const QString why = CheckCaptionFile(path, &track);
    if (!track.ok()) {
        err << "captions: " << path << ": " << track.error << '\n';
        return 1;
    }
    out << "file: " << path << '\n';
    QString idHex, lang;
    // A name that does not fit is only a warning and leaves the return value alone.
    if (IsCaptionFileName(name, &idHex, &lang))
        out << "lesson: " << idHex << ", language: " << lang << '\n';
    else
        out << "warning: the name is not <24 hex id>.<language>.vtt; a package leaves it out\n";
    out << "cues: " << track.cues.size();
    if (!track.cues.isEmpty()) {
        qint64 last = 0;
        int rtl = 0;
        for (const CaptionCue& c : track.cues) {
            // The cue listed last need not end last: ends of 9000 and 5000 ms give 9000.
            last = std::max(last, c.endMs);
            rtl += CueIsRightToLeft(c.text);
        }
        out << ", from " << Clock(track.cues.first().startMs) << " to " << Clock(last) << ", " << rtl
            << " right to left";
    }
    out << '\n';
    for (const QString& problem : track.problems)
        err << "captions: " << path << ": " << problem << '\n';
    out.flush();
    return why.isEmpty() ? 0 : 1;
}

static void describe(QCommandLineParser& p)
{
    p.addPositionalArgument("FILE.vtt", "Caption files (WebVTT) to check.", "FILE.vtt...");
}

static int run(const QCommandLineParser& p)
{
    QTextStream err(stderr);
    QTextStream out(stdout);
    const QStringList args = p.positionalArguments();
    if (args.isEmpty())
        return UsageError("captions", QStringLiteral("expects at least one FILE.vtt"));
    // OR keeps an earlier failure while the later files are still checked: results 1 and 0 give 1.
    int rc = 0;
    for (const QString& path : args)
        rc |= CheckCaptionsFile(path, out, err);
    return rc;
}

LUMBO_COMMAND("captions", "check WebVTT caption files (timings, UTF-8, size, markup); fail on any problem",
              describe, run)
