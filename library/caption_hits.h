// WCaptionHits — the part of the outline's search that finds what the lessons say: one row
// per matching cue (lesson name, time, the words around the match), at the top of the outline
// while a search is on. A click on a row (or Enter on it) asks to open that lesson at the cue.
//
// Interface thread only; owned by the outline. The index is built when the outline loads, from
// the caption files kept beside the course's media files (an installed course, or captions a
// streamed lesson fetched), on a worker of its own: a large course never holds the interface.
// Until it is ready the search lists no caption hits; a query typed meanwhile is answered when
// it is.
#pragma once

#include <QFrame>
#include <QVector>

#include <memory>

#include "library/caption_search.h"
#include "library/content.h"

class QVBoxLayout;
class WorkerThread;

class WCaptionHits : public QFrame {
    Q_OBJECT
public:
    explicit WCaptionHits(QWidget* parent = nullptr);
    ~WCaptionHits() override;

    // Reads the course's caption files (the index above) for these entries, on the worker; a
    // build still running is overtaken. IndexReady follows.
    void Build(const QString& folder, const QVector<ContentEntry>& entries);
    // True once the last Build's index is in place.
    bool Ready() const { return ready_; }
    // Lists the cues matching `query` (hidden for an empty query or no hit).
    void Filter(const QString& query);
    const CaptionIndex& Index() const { return index_; }
    // The rows now listed.
    QList<QWidget*> Rows() const;

Q_SIGNALS:
    // Open `entry` at `second` (the cue's start).
    void OpenAtRequested(const ContentEntry& entry, int second);
    void IndexReady();

protected:
    bool event(QEvent* e) override;

private:
    CaptionIndex index_;
    QVector<ContentEntry> entries_;  // those of the index in place
    QString query_;
    quint64 generation_ = 0;  // of the last Build; a result of an earlier one is dropped
    bool ready_ = false;
    QVBoxLayout* rows_;
    std::unique_ptr<WorkerThread> worker_;  // made on the first Build
};
