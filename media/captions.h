// Captions — the WebVTT reader (ReadCaptions), the plain-text rule for cue text, the base
// direction of a cue, and the caption file names beside a lesson's media file
// ("<24 hex id>.<language>.vtt").
//
// Caption files come from course packages and download servers, so they are outside input:
// the reader never fails hard and never follows anything a cue names. Cue text is plain text
// to us. WebVTT's own tags (<b>, <i>, <u>, <c.class>, <v Name>, <lang xx>, <ruby>, <rt>,
// timestamps) are dropped, its character references (&amp; &lt; &gt; &nbsp; &lrm; &rlm;,
// numeric ones) are decoded, and anything else that looks like markup (<script>, <img …>) stays
// in the text, literally, to be shown as written.
//
// Pure functions over values; any thread. Nothing here touches a widget or the database.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

// The largest caption file read, in bytes. Larger files are refused whole.
constexpr qint64 kMaxCaptionFileBytes = 4 * 1024 * 1024;
// The most characters (UTF-16 code units) of one cue's text kept; longer cues are cut there
// and end in "…".
constexpr int kMaxCueChars = 1000;
// The latest time a cue may name, in milliseconds (100 hours): keeps every sum in range.
constexpr qint64 kMaxCueTimeMs = 100LL * 3600 * 1000;

struct CaptionCue {
    qint64 startMs = 0;  // shown from this time (inclusive), milliseconds
    qint64 endMs = 0;    // until this time (exclusive), milliseconds; always > startMs
    QString text;        // plain text, lines separated by '\n', never empty
};

// Why a caption file was refused whole, for a reader's own words (the player's tooltip).
enum class CaptionRefusal { None, Unreadable, TooLarge, NotUtf8, NoSignature };

struct CaptionTrack {
    // Empty when the file was read; else why it was refused whole (size, UTF-8, no "WEBVTT"
    // signature), in English for the publisher's tool. A refused track has no cues.
    QString error;
    CaptionRefusal refusal = CaptionRefusal::None;
    // Cues sorted by start time (stable: equal starts keep file order). Overlapping cues are
    // legal and shown together.
    QVector<CaptionCue> cues;
    // What was wrong but did not stop the reading ("line 12: malformed timestamp …"), in file
    // order. The player shows the cues it kept; the publisher's tool treats any as a fault.
    QStringList problems;

    bool ok() const { return error.isEmpty(); }
};

// Reads a WebVTT file's bytes. Never throws, never allocates more than a small multiple of the
// input (itself capped at kMaxCaptionFileBytes).
CaptionTrack ReadCaptions(const QByteArray& bytes);

// A WebVTT timestamp ("mm:ss.ttt" or "hh…:mm:ss.ttt") in milliseconds; -1 when malformed or
// beyond kMaxCueTimeMs.
qint64 ParseCueTime(const QString& text);

// One cue's payload lines (as in the file) as the plain text shown. `foreign` receives, once
// each, the tags found that are not WebVTT's own (kept in the text as written).
QString CuePlainText(const QString& payload, QStringList* foreign = nullptr);

// The base direction of `text`: right to left when its first strong character is right to left
// (Hebrew, Arabic, Persian, Kurdish letters), left to right otherwise (also when it has none).
bool CueIsRightToLeft(const QString& text);

// The cues showing at `ms`, in start order (indexes into `cues`, which must be sorted by start
// as ReadCaptions leaves them).
QVector<int> CuesAt(const QVector<CaptionCue>& cues, qint64 ms);

// A caption language tag as content entries and file names carry it: a BCP 47 shape of
// letters, digits and '-' ("en", "fa", "ckb", "ar", "pt-BR", "zh-Hant"), 2 to 35 characters,
// starting with 2 to 8 letters. Anything else (dots, slashes, spaces) is refused, so a tag
// never steers a path.
bool IsCaptionLanguage(const QString& tag);

// "<24 lower-case hex digits>.<lang>.vtt" for a 12-byte id; empty for a bad id or tag.
QString CaptionFileName(const QByteArray& id, const QString& lang);
// Matches a caption file name; fills the id's hex text and the language when asked.
bool IsCaptionFileName(const QString& name, QString* idHex = nullptr, QString* lang = nullptr);
