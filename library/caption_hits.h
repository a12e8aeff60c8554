// WCaptionHits — the part of the outline's search that finds what the lessons say: one row
// per matching cue (lesson name, time, the words around the match), at the top of the outline
// while a search is on. A click on a row (or Enter on it) asks to open that lesson at the cue.
//
// Interface thread only; owned by the outline. The index is built when the outline loads, from
// the caption files kept beside the course's media files (an installed course, or captions a
// streamed lesson fetched).
#pragma once

#include <QFrame>
#include <QVector>

#include "library/caption_search.h"
#include "library/content.h"

class QVBoxLayout;

class WCaptionHits : public QFrame {
    Q_OBJECT
public:
    explicit WCaptionHits(QWidget* parent = nullptr);

    // Reads the course's caption files (the index above) for these entries.
    void Build(const QString& folder, const QVector<ContentEntry>& entries);
    // Lists the cues matching `query` (hidden for an empty query or no hit).
    void Filter(const QString& query);
    const CaptionIndex& Index() const { return index_; }
    // The rows now listed.
    QList<QWidget*> Rows() const;

Q_SIGNALS:
    // Open `entry` at `second` (the cue's start).
    void OpenAtRequested(const ContentEntry& entry, int second);

private:
    CaptionIndex index_;
    QVector<ContentEntry> entries_;
    QVBoxLayout* rows_;
};
