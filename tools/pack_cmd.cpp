// lumbo-course pack — remux (or transcode) a lesson into the course media container.
#include "media/container_pack.h"
#include "tools/command.h"

#include <QTextStream>

static int run(const QStringList& args)
{
    QTextStream err(stderr);
    QTextStream out(stdout);
    PackOptions options;
    QStringList paths;
    for (const QString& a : args) {
        if (a == QLatin1String("--transcode"))
            options.transcode = true;
        else if (a == QLatin1String("--low"))
            options.low = true;
        else if (a.startsWith(QLatin1String("--"))) {
            err << "pack: unknown option " << a << '\n';
            return 2;
        } else
            paths << a;
    }
    if (paths.size() != 2) {
        err << "usage: lumbo-course pack IN OUT.vexa [--low] [--transcode]\n";
        return 2;
    }
    const PackResult r = PackMedia(paths[0], paths[1], options);
    if (!r.ok) {
        err << "pack: " << r.error << '\n';
        return 1;
    }
    out << paths[1] << ": " << r.durationSeconds << " s, " << r.audioPackets << " audio packets, "
        << r.videoPackets << " video packets (" << r.seekPoints << " seek points), " << r.bytes
        << " bytes\n";
    return 0;
}

LUMBO_COMMAND("pack", "IN OUT.vexa [--low] [--transcode]  remux into the course container", run);
