// CaptionIndex and the search normalisation (library/caption_search.h).
#include "library/caption_search.h"

#include "library/caption_files.h"
#include "library/content.h"

#include <QDir>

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

}  // namespace

QString NormalizeForSearch(const QString& text)
{
    return Normalize(text, nullptr);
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
            const CaptionTrack track = LoadCaptionFile(dir.filePath(name));
            for (const CaptionCue& c : track.cues) {
                hits_.append({e.id, lang, c.startMs, c.text});
                starts_.append(text_.size());
                // A normalised text holds no line break: one ends each cue, so no match spans two.
                text_ += NormalizeForSearch(c.text);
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
