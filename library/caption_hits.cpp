// WCaptionHits
#include "library/caption_hits.h"

#include "media/post_call.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Indexes captions on a worker thread and lists matching cues as rows on the interface thread.
// Build hands the worker its own copies, the worker posts the finished index back, and event runs
// that posted call. The members are thus read and changed on the interface thread alone and need
// no lock. Filter keeps its query, so an index that arrives later can answer it.
constexpr int kMostHits = 30;

}  // namespace

WCaptionHits::WCaptionHits(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("captionHits"));
    rows_ = new QVBoxLayout(this);
    rows_->setContentsMargins(10, 5, 10, 5);
    rows_->setSpacing(2);
    hide();
}

WCaptionHits::~WCaptionHits()
{
    // The build running ends before the widget goes; its result is then dropped with the
    // widget's events.
    worker_.reset();
}

bool WCaptionHits::event(QEvent* e)
{
    return RunPostedCall(e) || QFrame::event(e);
}

void WCaptionHits::Build(const QString& folder, const QVector<ContentEntry>& entries)
{
    const quint64 generation = ++generation_;
    // The previous index and entries stay in place, and Filter goes on searching them until the
    // new pair arrives.
    ready_ = false;
    if (!worker_)
        worker_ = std::make_unique<WorkerThread>(QStringLiteral("CaptionIndex"), QThread::LowPriority);
    worker_->Post([this, folder, entries, generation] {
        auto index = std::make_shared<CaptionIndex>();
        index->Build(folder, entries);
        PostCall(this, [this, index, entries, generation] {
            // After two quick Builds, result 1 arrives while generation_ is 2 and is dropped, so
            // it cannot replace the newer one.
            if (generation != generation_)
                return;
            // Index and entries change together because Filter looks up each hit's id in entries_.
            index_ = std::move(*index);
            entries_ = entries;
            ready_ = true;
            if (!query_.isEmpty())
                Filter(query_);
            Q_EMIT IndexReady();
        });
    });
}

QList<QWidget*> WCaptionHits::Rows() const
{
    QList<QWidget*> rows;
    for (int i = 0; i < rows_->count(); ++i)
        if (QWidget* w = rows_->itemAt(i)->widget())
            rows << w;
    return rows;
}

void WCaptionHits::Filter(const QString& query)
{
    query_ = query;
    // Deleting a row at once also takes it out of the layout, so new rows start from an empty
    // list. Rows returns a separate list, which the deletions do not disturb.
    for (QWidget* row : Rows())
        delete row;
    const QVector<CaptionHit> hits = query.isEmpty() ? QVector<CaptionHit>() : index_.Search(query, kMostHits);
    for (const CaptionHit& hit : hits) {
        const ContentEntry* entry = nullptr;
        for (const ContentEntry& e : qAsConst(entries_))
            if (e.isMedia() && e.id == hit.id) {
                entry = &e;
                break;
            }
        if (!entry)
            continue;
        // Rounds down, so a cue at 12900 ms opens at second 12, not after its start.
        const int second = int(hit.startMs / 1000);
        auto* row = new QPushButton(this);
        row->setObjectName(QStringLiteral("captionHit"));
        row->setFlat(true);
        row->setCursor(Qt::PointingHandCursor);
        // The excerpt keeps its own direction inside the row (first strong letter).
        row->setText(QStringLiteral("%1 \u00b7 %2\n\u2068%3\u2069").arg(entry->name, DurationText(second), HitExcerpt(hit.text, query)));
        row->setStyleSheet(QStringLiteral("QPushButton {text-align: left; padding: 4px; border: none}"
                                          " QPushButton:hover, QPushButton:focus {background: rgba(128, 128, 128, 0.25)}"));
        row->setAutoDefault(true);  // Enter on a focused row opens it too
        // A copy, because entry points into entries_, which a later Build replaces while this row
        // may still be listed.
        const ContentEntry value = *entry;
        connect(row, &QPushButton::clicked, this, [this, value, second] { Q_EMIT OpenAtRequested(value, second); });
        rows_->addWidget(row);
    }
    setVisible(!hits.isEmpty());
}
