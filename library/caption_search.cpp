// CaptionIndex and the search normalisation (library/caption_search.h).
#include "library/caption_search.h"

#include "library/caption_files.h"
#include "library/content.h"
#include "store/database.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace {

bool Dropped(char32_t c)
{
    return (c >= 0x064B && c <= 0x065F)      // harakat, tanwin, shadda, sukun and the like
        || c == 0x0670                       // superscript alef
        || (c >= 0x06D6 && c <= 0x06ED)      // Quranic annotation marks
        || c == 0x0640                       // tatweel
        || c == 0x200C || c == 0x200D        // ZWNJ, ZWJ
        || c == 0x200E || c == 0x200F        // LRM, RLM
        || (c >= 0x202A && c <= 0x202E)      // embeddings and overrides
        || (c >= 0x2066 && c <= 0x2069);     // isolates
}

char32_t Folded(char32_t c)
{
    switch (c) {
    case 0x064A:  // Arabic yeh
    case 0x0649:  // alef maksura
        return 0x06CC;  // Persian yeh
    case 0x0643:  // Arabic kaf
        return 0x06A9;  // Persian kaf
    case 0x0623:
    case 0x0625:
    case 0x0622:
    case 0x0671:
        return 0x0627;  // alef
    default:
        return c;
    }
}

// The normalised text and, for each of its characters, where it began in the original.
QString Normalize(const QString& text, QVector<int>* origin)
{
    const QString folded = text.toCaseFolded();
    QString out;
    out.reserve(folded.size());
    bool space = false;
    // Case folding keeps one UTF-16 unit per unit for the scripts that matter here, but not for
    // all (ß → ss); origins are then approximate, which only moves an excerpt's edge.
    const double scale = folded.isEmpty() ? 1.0 : double(text.size()) / folded.size();
    for (int i = 0; i < folded.size(); ++i) {
        char32_t c = folded.at(i).unicode();
        int units = 1;
        if (folded.at(i).isHighSurrogate() && i + 1 < folded.size() && folded.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(folded.at(i), folded.at(i + 1));
            units = 2;
        }
        if (Dropped(c)) {
            i += units - 1;
            continue;
        }
        if (QChar::isSpace(c)) {
            if (!space && !out.isEmpty()) {
                out += QLatin1Char(' ');
                if (origin)
                    origin->append(int(i * scale));
            }
            space = true;
            continue;
        }
        space = false;
        c = Folded(c);
        if (QChar::requiresSurrogates(c)) {
            out += QChar(QChar::highSurrogate(c));
            out += QChar(QChar::lowSurrogate(c));
        } else {
            out += QChar(char16_t(c));
        }
        if (origin)
            for (int k = 0; k < (QChar::requiresSurrogates(c) ? 2 : 1); ++k)
                origin->append(int(i * scale));
        i += units - 1;
    }
    if (out.endsWith(QLatin1Char(' '))) {
        out.chop(1);
        if (origin)
            origin->removeLast();
    }
    return out;
}

// A stored index: "LCX1", the format version, the caption file's size and modification time
// (what says whether it is current), the number of cues, then each cue's start, text and
// normalised text.
constexpr quint32 kIndexMagic = 0x4c435831;  // "LCX1"
constexpr quint32 kIndexVersion = 1;

struct StoredCue {
    qint64 startMs = 0;
    QString text;
    QString normalized;
};

QVector<StoredCue> CuesOf(const CaptionTrack& track)
{
    QVector<StoredCue> cues;
    cues.reserve(track.cues.size());
    for (const CaptionCue& c : track.cues)
        cues.append({c.startMs, c.text, NormalizeForSearch(c.text)});
    return cues;
}

bool WriteIndex(const QString& captionFile, const QFileInfo& info, const QVector<StoredCue>& cues)
{
    const QString path = CaptionIndexPath(captionFile);
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    out.setVersion(QDataStream::Qt_5_15);
    out << kIndexMagic << kIndexVersion << qint64(info.size()) << info.lastModified().toMSecsSinceEpoch()
        << quint32(cues.size());
    for (const StoredCue& c : cues)
        out << c.startMs << c.text << c.normalized;
    return out.status() == QDataStream::Ok && file.commit();
}

// The stored cues of `captionFile`, if its stored index is current; false otherwise.
bool ReadIndex(const QString& captionFile, const QFileInfo& info, QVector<StoredCue>& cues)
{
    QFile file(CaptionIndexPath(captionFile));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_5_15);
    quint32 magic = 0, version = 0, count = 0;
    qint64 size = -1, modified = -1;
    in >> magic >> version >> size >> modified >> count;
    if (in.status() != QDataStream::Ok || magic != kIndexMagic || version != kIndexVersion || size != info.size()
        || modified != info.lastModified().toMSecsSinceEpoch())
        return false;
    // A caption file is at most 4 MiB, and a cue takes at least a line: a larger count is damage.
    if (count > quint32(info.size()))
        return false;
    cues.resize(int(count));
    for (StoredCue& c : cues)
        in >> c.startMs >> c.text >> c.normalized;
    return in.status() == QDataStream::Ok && in.atEnd();
}

}  // namespace

QString NormalizeForSearch(const QString& text)
{
    return Normalize(text, nullptr);
}

QString CaptionIndexPath(const QString& captionFile)
{
    const QByteArray key = QCryptographicHash::hash(QFileInfo(captionFile).absoluteFilePath().toUtf8(),
                                                    QCryptographicHash::Sha1)
                               .toHex();
    return DataFolder() + QStringLiteral("/caption-index/") + QString::fromLatin1(key) + QStringLiteral(".idx");
}

bool StoreCaptionIndex(const QString& captionFile)
{
    const QFileInfo info(captionFile);
    const CaptionTrack track = LoadCaptionFile(captionFile);
    return track.ok() && WriteIndex(captionFile, info, CuesOf(track));
}

void RemoveCaptionIndex(const QString& captionFile)
{
    QFile::remove(CaptionIndexPath(captionFile));
}

void CaptionIndex::Build(const QString& folder, const QVector<ContentEntry>& entries)
{
    Clear();
    const QDir dir(folder);
    QVector<QByteArray> done;
    for (const ContentEntry& e : entries) {
        if (!e.isMedia() || done.contains(e.id))
            continue;
        done << e.id;
        for (const QString& lang : e.captions) {
            const QString name = CaptionFileName(e.id, lang);
            if (name.isEmpty() || !dir.exists(name))
                continue;
            const QString file = dir.filePath(name);
            const QFileInfo info(file);
            QVector<StoredCue> cues;
            if (!ReadIndex(file, info, cues)) {
                // Not stored yet (a course imported before indexes were kept) or out of date:
                // parse it now and keep the result for the next time.
                ++parsed_;
                const CaptionTrack track = LoadCaptionFile(file);
                if (!track.ok())
                    continue;
                cues = CuesOf(track);
                WriteIndex(file, info, cues);
            }
            for (const StoredCue& c : qAsConst(cues)) {
                hits_.append({e.id, lang, c.startMs, c.text});
                starts_.append(text_.size());
                // A normalised text holds no line break: one ends each cue, so no match spans two.
                text_ += c.normalized;
                text_ += QLatin1Char('\n');
            }
        }
    }
    text_.squeeze();
}

void CaptionIndex::Clear()
{
    hits_.clear();
    starts_.clear();
    text_.clear();
    parsed_ = 0;
}

QVector<CaptionHit> CaptionIndex::Search(const QString& query, int limit) const
{
    QVector<CaptionHit> hits;
    const QString q = NormalizeForSearch(query);
    if (q.size() < 2)
        return hits;
    // One pass over the whole text; each match names its cue through the table of starts, and
    // the search goes on from the next cue.
    for (int at = text_.indexOf(q); at >= 0 && hits.size() < limit;) {
        const int cue = int(std::upper_bound(starts_.begin(), starts_.end(), at) - starts_.begin()) - 1;
        hits.append(hits_.at(cue));
        if (cue + 1 >= starts_.size())
            break;
        at = text_.indexOf(q, starts_.at(cue + 1));
    }
    return hits;
}

QString HitExcerpt(const QString& text, const QString& query, int width)
{
    QString flat = text;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QVector<int> origin;
    const QString normalized = Normalize(flat, &origin);
    const int at = normalized.indexOf(NormalizeForSearch(query));
    if (flat.size() <= width || at < 0)
        return flat.size() <= width ? flat : flat.left(width) + QChar(0x2026);
    const int centre = origin.value(at);
    int from = std::max(0, centre - width / 3);
    const int to = std::min(int(flat.size()), from + width);
    from = std::max(0, to - width);
    return (from > 0 ? QString(QChar(0x2026)) : QString()) + flat.mid(from, to - from)
        + (to < flat.size() ? QString(QChar(0x2026)) : QString());
}
