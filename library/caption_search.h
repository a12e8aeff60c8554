// CaptionIndex — search over what the lessons of a course say: the cues of every caption file
// kept beside the course's media files, normalised once when built into one buffer, so a query is
// one pass over it.
//
// Normalisation (NormalizeForSearch), the same for the text and the query: case folded;
// Arabic yeh and alef maksura (ي ى) read as Persian yeh (ی), Arabic kaf (ك) as Persian kaf
// (ک), hamza-carrying alefs (أ إ آ ٱ) as alef (ا); Arabic diacritics (harakat, tanwin,
// shadda, sukun, superscript alef, Quranic marks), tatweel, zero-width non-joiner and joiner,
// and the direction marks dropped; runs of white space as one space. So a word typed with an
// Arabic keyboard finds its Persian spelling and the other way round.
//
// Each caption file's cues with their normalised text are also stored once, under the user's
// data folder (StoreCaptionIndex), when the file is imported or downloaded; building a course's
// index then reads those and parses only a caption file whose stored index is missing or older
// than the file.
//
// Values only: build on any thread (it reads files), then search on any one thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

struct ContentEntry;

QString NormalizeForSearch(const QString& text);

struct CaptionHit {
    QByteArray id;       // the lesson's 12-byte id
    QString lang;        // caption language of the cue
    qint64 startMs = 0;  // the cue's start
    QString text;        // the cue's text (plain), for showing the words around the match
};

class CaptionIndex {
public:
    // Reads the caption files of every media entry (the languages each lists) found in
    // `folder`; missing or unreadable files are left out.
    void Build(const QString& folder, const QVector<ContentEntry>& entries);
    void Clear();
    int size() const { return hits_.size(); }
    // Caption files the last Build had to parse because no current stored index was found.
    int parsedFiles() const { return parsed_; }

    // Cues whose normalised text contains the normalised query, in course order then time, at
    // most `limit`; none for a query of fewer than two characters after normalising.
    QVector<CaptionHit> Search(const QString& query, int limit = 50) const;

private:
    // Every cue's normalised text, each followed by a line break, in one buffer searched at
    // once; starts_[i] is where cue i begins in it, and hits_[i] is what a match of it shows.
    QVector<CaptionHit> hits_;
    QVector<int> starts_;
    QString text_;
    int parsed_ = 0;
};

// Where the stored index of the caption file at `captionFile` is kept: a file named by the hash
// of the caption file's absolute path in "caption-index" of the data folder.
QString CaptionIndexPath(const QString& captionFile);
// Parses the caption file and stores its index; false (and nothing stored) when the file cannot
// be read. Any thread.
bool StoreCaptionIndex(const QString& captionFile);
// Forgets the stored index of the caption file (with the file itself, on Delete File).
void RemoveCaptionIndex(const QString& captionFile);

// A short excerpt of `text` around the first match of `query` (normalised matching), about
// `width` characters, with "…" where it was cut.
QString HitExcerpt(const QString& text, const QString& query, int width = 60);
