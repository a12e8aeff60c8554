// MediaItem — the value copy of a media entry that the playback engine works on.
//
// The outline widgets that describe an entry are deleted whenever the outline is rebuilt, so the
// engine never holds a pointer to one: `Decoder::Start` copies this value and hands it back with
// `Started`, and the interface matches it to its current entry by `id`.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

struct MediaFileVariant {
    qint64 size = 0;     // bytes of the complete file; 0: this variant does not exist
    int serverMask = 0;  // bit i: download server i holds the file; below 1 counts as server 0
};

// A chapter of the item, for the interface only: its start in whole seconds and its name.
struct MediaChapter {
    int start = 0;
    QString name;
};

struct MediaItem {
    QByteArray id;        // 12 raw bytes (the entry's identifier)
    MediaFileVariant normal;  // the standard file ("size"[0], "cdn"[0])
    MediaFileVariant low;     // the low-complexity file ("size"[1], "cdn"[1])
    bool audio = false;   // an audio lesson (no picture expected)
    int duration = 0;     // seconds, as the course content states it
    QString name;         // entry title, for the interface only
    QString image;        // the entry's own picture name ("img"), may be empty
    QList<MediaChapter> chapters;  // in content order, for the interface only
    QStringList captions;  // caption languages listed by the entry ("<id>.<lang>.vtt" files)

    bool isValid() const { return id.size() == 12; }
    // The low-complexity file is used when asked for and it exists.
    bool useLow(bool vlow) const { return vlow && low.size != 0; }
    const MediaFileVariant& variant(bool vlow) const { return useLow(vlow) ? low : normal; }
    // File name inside the course folder: 24 lower-case hex digits, "L" for the low variant,
    // ".vexa".
    QString fileName(bool vlow) const
    {
        return QString::fromLatin1(id.toHex()) + (useLow(vlow) ? QStringLiteral("L") : QString())
            + QStringLiteral(".vexa");
    }
    // The same without the extension (what the downloader appends to its base path).
    QString baseName(bool vlow) const
    {
        return QString::fromLatin1(id.toHex()) + (useLow(vlow) ? QStringLiteral("L") : QString());
    }
};

Q_DECLARE_METATYPE(MediaItem)
