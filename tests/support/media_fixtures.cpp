// Media fixtures: encode with ffmpeg, pack with lumbo-course, cache by recipe.
#include "support/media_fixtures.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>

#include <map>

namespace {

// How to encode one fixture. ffmpegArgs also decides the cache file name; packable = false makes
// Make() refuse the packed form but still deliver the source.
struct Recipe {
    QStringList ffmpegArgs;  // inputs and encoding options, without -y and the output
    bool packable = true;
};

// Built once and never changed, so references into the map stay valid. Equal -g and -keyint_min
// with -sc_threshold 0 put key frames at fixed distances: 75 frames at 25 fps give one every 3 s.
// Tests that seek depend on these distances.
const std::map<QString, Recipe>& Recipes()
{
    static const std::map<QString, Recipe> recipes = {
        {"video_720p_10s",
         {{"-f", "lavfi", "-i", "testsrc=size=1280x720:rate=25", "-f", "lavfi", "-i",
           "sine=frequency=440:sample_rate=44100", "-t", "10", "-ac", "2", "-c:v", "libx264",
           "-preset", "veryfast", "-bf", "3", "-g", "75", "-keyint_min", "75", "-sc_threshold", "0",
           "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "128k", "-shortest"}}},
        {"video_small_b_frames",
         {{"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-f", "lavfi", "-i",
           "sine=frequency=440:sample_rate=44100", "-t", "6", "-c:v", "libx264", "-preset",
           "veryfast", "-bf", "3", "-g", "50", "-keyint_min", "50", "-sc_threshold", "0",
           "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "64k", "-shortest"}}},
        {"video_small_60s",
         {{"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10", "-f", "lavfi", "-i",
           "sine=frequency=440:sample_rate=48000", "-t", "60", "-c:v", "libx264", "-preset",
           "veryfast", "-bf", "2", "-g", "20", "-keyint_min", "20", "-sc_threshold", "0",
           "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "48k", "-shortest"}}},
        {"tone_440_5s",
         {{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t", "5", "-c:a", "aac",
           "-b:a", "64k"}}},
        {"video_mpeg4_small",
         {{"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-f", "lavfi", "-i",
           "sine=frequency=440:sample_rate=44100", "-t", "3", "-c:v", "mpeg4", "-c:a", "aac",
           "-shortest"},
          false}},
    };
    return recipes;
}

QString Folder()
{
    const QString dir = QStringLiteral(LUMBO_FIXTURE_DIR "/media");
    QDir().mkpath(dir);
    return dir;
}

// Common path of a fixture's files without extension: the name, a dash and the first 10 hex digits
// of the SHA-1 of the arguments. Changing one argument therefore leads to a new file, while the
// old one stays in the folder. A different ffmpeg program does not change the hash, so it does not
// cause a new encode.
QString Stem(const QString& name, const Recipe& recipe)
{
    const QByteArray hash = QCryptographicHash::hash(recipe.ffmpegArgs.join('\n').toUtf8(),
                                                     QCryptographicHash::Sha1).toHex().left(10);
    return Folder() + '/' + name + '-' + QString::fromLatin1(hash);
}

bool Run(const QString& program, const QStringList& args, QString* error, int timeoutMs = 600000)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // The start has no time limit; timeoutMs covers only the run. A program that cannot be started
    // and one that runs too long both end here, and the error text is taken before kill() can
    // change it.
    if (!p.waitForStarted(-1) || !p.waitForFinished(timeoutMs)) {
        if (error)
            *error = program + ": " + p.errorString();
        p.kill();
        p.waitForFinished();
        return false;
    }
    // The exit code means something only after a normal exit, so a crash is tested first. Of the
    // merged output the last 2000 characters are kept, as the end usually holds the reason.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = program + " failed: " + QString::fromUtf8(p.readAll()).right(2000);
        return false;
    }
    return true;
}

// Makes the source (and, when packed is set, the packed file) of `name` unless cached.
QString Make(const QString& name, bool packed, QString* error)
{
    const auto it = Recipes().find(name);
    if (it == Recipes().end()) {
        if (error)
            *error = "unknown media fixture " + name;
        return {};
    }
    const Recipe& recipe = it->second;
    // Refused before the lock and the encoder, so asking for a packed form that cannot exist costs
    // nothing.
    if (packed && !recipe.packable) {
        if (error)
            *error = name + " has no packed form";
        return {};
    }
    const QString stem = Stem(name, recipe);
    const QString source = stem + ".mp4";
    const QString vexa = stem + ".vexa";

    // One lock per stem: processes wait for each other only over the same fixture. It is held
    // until this function returns, so the existence checks below see finished work.
    QLockFile lock(stem + ".lock");
    // Zero turns off the age limit, 30 s by default, after which a lock still in use by a long
    // encode could be judged stale.
    lock.setStaleLockTime(0);
    if (!lock.lock()) {
        if (error)
            *error = "cannot lock " + stem + ".lock";
        return {};
    }
    if (!QFileInfo::exists(source)) {
        // Encoding goes to a partial name and is renamed only on success, so a file under the
        // final name is complete even if a run was cut off. The name still ends in .mp4 because
        // ffmpeg picks the container from it, and -y overwrites a leftover partial file.
        const QString partial = stem + ".part.mp4";
        QStringList args{"-nostdin", "-v", "error", "-y"};
        args << recipe.ffmpegArgs << partial;
        if (!Run("ffmpeg", args, error) || !QFile::rename(partial, source)) {
            QFile::remove(partial);
            return {};
        }
    }
    if (!packed)
        return source;
    const QFileInfo packedInfo(vexa);
    const QFileInfo tool(QStringLiteral(LUMBO_COURSE_TOOL));
    // Only the packed file depends on the tool: if it was packed at 12:00 and the tool was built
    // at 12:05, it is packed again from the cached source.
    if (!packedInfo.exists() || packedInfo.lastModified() < tool.lastModified()) {
        const QString partial = stem + ".part.vexa";
        QString output;
        if (RunCourseTool({"pack", source, partial}, &output) != 0) {
            if (error)
                *error = "pack failed: " + output;
            QFile::remove(partial);
            return {};
        }
        // QFile::rename does not overwrite, so an outdated packed file has to go first.
        QFile::remove(vexa);
        if (!QFile::rename(partial, vexa)) {
            if (error)
                *error = "cannot rename " + partial;
            return {};
        }
    }
    return vexa;
}

}  // namespace

QString MediaFixture(const QString& name, QString* error)
{
    return Make(name, true, error);
}

QString MediaFixtureSource(const QString& name, QString* error)
{
    return Make(name, false, error);
}

// Names come in the map's sorted order and include video_mpeg4_small, for which MediaFixture()
// returns an empty string.
QStringList MediaFixtureNames()
{
    QStringList names;
    for (const auto& [name, recipe] : Recipes())
        names << name;
    return names;
}

int RunCourseTool(const QStringList& args, QString* output, int timeoutMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(LUMBO_COURSE_TOOL), args);
    // As in Run(), only the run is timed. Here -1 stands for a failed start, a timeout or a crash,
    // while a nonzero exit code is passed on with its output for the caller to judge.
    if (!p.waitForStarted(-1) || !p.waitForFinished(timeoutMs)) {
        if (output)
            *output = p.errorString();
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (output)
        *output = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}
