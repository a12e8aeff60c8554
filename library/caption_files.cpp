// Caption files on disk (library/caption_files.h).
#include "library/caption_files.h"

#include "library/caption_search.h"
#include "library/course_package.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Turns a caption file into a track, judges whether it may ship, and deletes a lesson's files with
// their indexes. CheckCaptionFile goes through LoadCaptionFile, so a failed read reaches it as a
// track's error text.
CaptionTrack LoadCaptionFile(const QString& path)
{
    QFile file;
    QString why;
    if (!OpenRegularFile(path, kMaxCaptionFileBytes, file, why)) {
        CaptionTrack track;
        track.error = why;
        // The kind of refusal comes from a second look at the path, since the failed open gives
        // its reason only as text.
        track.refusal = QFileInfo(path).isFile() && QFileInfo(path).size() > kMaxCaptionFileBytes
            ? CaptionRefusal::TooLarge
            : CaptionRefusal::Unreadable;
        return track;
    }
    // Asks for one byte past the limit, so a file that grew after it was opened can be told from
    // one that just fits.
    const QByteArray bytes = file.read(kMaxCaptionFileBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        CaptionTrack track;
        track.error = QStringLiteral("cannot be read: ") + file.errorString();
        track.refusal = CaptionRefusal::Unreadable;
        return track;
    }
    return ReadCaptions(bytes);
}

QString CheckCaptionFile(const QString& path, CaptionTrack* out)
{
    const CaptionTrack track = LoadCaptionFile(path);
    QString why;
    if (!track.ok())
        why = track.error;
    else if (!track.problems.isEmpty())
        why = track.problems.size() == 1
            ? track.problems.first()
            : QStringLiteral("%1 (and %2 more problems)").arg(track.problems.first()).arg(track.problems.size() - 1);
    if (out)
        *out = track;
    return why;
}

void RemoveCaptionFiles(const QString& folder, const QByteArray& id)
{
    const QString hex = QString::fromLatin1(id.toHex());
    // An empty id would turn the pattern below into ".*.vtt".
    if (id.size() != 12)
        return;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({hex + QStringLiteral(".*.vtt")}, QDir::Files | QDir::Hidden)) {
        QString owner;
        // The wildcard also matches extra dots and ignores case, so the parsed owner decides what
        // is deleted.
        if (IsCaptionFileName(name, &owner) && owner == hex) {
            QFile::remove(dir.filePath(name));
            RemoveCaptionIndex(dir.filePath(name));
        }
    }
}
