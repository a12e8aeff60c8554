// The course outline: SCourse (the pane) and its rows — WSearch (what search can hide),
// WSegment/WSegHead (collapsible segments), WContent and its kinds WMedia, WText, WExam.
//
// Each row holds its entry as a ContentEntry value (`entry`); other modules read entry data
// from there. Rows are deleted (later) by the next SCourse::Load: never keep a row pointer
// across a Load — hand copies of `entry` to anything that outlives it (the decoder thread).
// The rows' requests leave as entry values and ids, never as row pointers; a receiver that
// needs the row looks it up (SCourse::Row, SCourse::Find) when it acts.
//
// Every listed entry has its row object from the start (entry data, segment, prerequisite,
// search copies, clicks), but the labels inside a row are made the first time the row can be
// seen: at Load for rows above the first segment, otherwise when its segment first expands (a
// header click or SetCurrent). Segments start collapsed, so a large course builds a few hundred
// widgets instead of tens of thousands. The label accessors build on demand. Until its segment
// first expands a row's parent (and window()) is a hidden holder owned by the segment, not
// the segment's body.
// Interface thread only.
#pragma once

#include <QByteArray>
#include <QFrame>
#include <QJsonArray>
#include <QJsonObject>
#include <QPoint>
#include <QPointer>
#include <QVector>

#include <memory>

#include "library/caption_hits.h"
#include "library/content.h"
#include "library/pane.h"
#include "library/progress.h"
#include "store/coverage.h"

class QGraphicsOpacityEffect;
class QLabel;
class QMenu;
class QVBoxLayout;
class WContent;
class WExam;
class WSegment;

class WSearch : public QFrame {
    Q_OBJECT
public:
    explicit WSearch(QWidget* parent = nullptr);
    // Shows or hides this object for the lower-case query; returns whether it matched.
    virtual bool Filter(const QString& query) = 0;

    QString searchName;   // lower-case name
    QString searchDesc;   // lower-case description, markup included
};

// WShare — a media row's watched share: a thin bar filled to the share (from the reading
// start, so mirrored right to left) and a check mark once the entry is done (90 %).
class WShare : public QWidget {
    Q_OBJECT
public:
    explicit WShare(QWidget* parent = nullptr);
    void Set(const MediaShare& share);
    const MediaShare& Share() const { return share_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MediaShare share_;
};

class WSegHead : public QWidget {
    Q_OBJECT
public:
    WSegHead(WSegment* segment, const QString& name);
    // Arrow "d"+variant when on, "u"+variant when off.
    void SetExpanded(bool on);
    // "n of m done"; hidden when m is 0.
    void SetCount(int done, int of);

    WSegment* segment;
    QLabel* count;                 // "n of m done" (object name "count")
    QLabel* arrow;
    QGraphicsOpacityEffect* opacity;
    bool toggleEnabled = true;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class WSegment : public WSearch {
    Q_OBJECT
public:
    // courseFolder: where the description's pictures may come from (its "data" folder).
    explicit WSegment(const Segment& segment, QWidget* parent = nullptr, const QString& courseFolder = QString());
    bool Filter(const QString& query) override;
    // Expands or collapses: shows/hides the body and turns the arrow.
    void SetExpanded(bool on);

    // Adds a row to the end of the body; made with RowParent() as its parent, it is moved
    // into the body and built when the segment first expands (at once if it already is).
    void AddEntry(WContent* entry);
    // The parent a new row of this segment should be made in.
    QWidget* RowParent();
    // The rows of the segment, in order.
    const QVector<WContent*>& Rows() const { return rows_; }
    // Counts the done media entries and passed exams of the rows again and shows "n of m done".
    void UpdateCount();
    int DoneCount() const { return done_; }
    int CountedRows() const { return counted_; }

    QString name;
    QString desc;
    bool expanded = false;
    WSegHead* head;
    QWidget* body;                 // parent of the rows
    QLabel* descLabel = nullptr;   // only when the description has visible text

private:
    // Moves the rows into the body (in order, after the description) and builds them.
    void TakeRows();

    QVBoxLayout* bodyLayout_;
    QVector<WContent*> rows_;
    int done_ = 0, counted_ = 0;
    int placed_ = 0;   // rows_[0, placed_) are in the body's layout
    // Until the segment first expands its rows live in this hidden window that is never shown,
    // outside the outline's widget tree: showing the outline polishes every widget in the tree
    // against the application style sheet, hidden ones included, and replacing the outline
    // restyles them all once more. Owned here; empty (and gone) once the rows moved.
    std::unique_ptr<QWidget> waiting_;
};

class WContent : public WSearch {
    Q_OBJECT
public:
    WContent(const ContentEntry& entry, const QString& folder, QWidget* parent = nullptr);
    bool Filter(const QString& query) override;
    // Marks this entry as the open one (highlight, description, segment locked open) or not.
    void SetCurrent(bool on);

    // Makes the row's widgets (name, time, icon, description) once; later calls do nothing.
    void Build();
    bool IsBuilt() const { return built_; }
    // Whether the last search shows this row. A built row is shown or hidden at once; a row
    // not built yet takes the answer when it is built.
    bool SearchShown() const { return searchShown_; }
    // The row's labels, built on first use. The description label is null when the
    // description has no visible text, the time label when duration is 0.
    QLabel* nameLabel();
    QLabel* timeLabel();
    QLabel* descLabel();
    // Media rows: the watched share (bar and done mark), null for other kinds.
    WShare* shareWidget();
    // Exam rows: "Passed" / "Failed" once the exam state knows one, null for other kinds.
    QLabel* examLabel();

    // A media row's watched share (kept before the row is built; shown once it is).
    void SetShare(const MediaShare& share);
    const MediaShare& Share() const { return share_; }
    // Whether this row counts as done in its segment's count: media at 90 %, a passed exam.
    bool Done() const;
    // Exam rows: a failed attempt is known (it left a waiting reference).
    void SetFailed(bool on);
    bool Failed() const { return failed_; }
    // Shows the exam's state (passed/failed) on a built row.
    void UpdateExamMark();

    ContentEntry entry;               // the entry's data (id, kind, number, name, ...)
    WSegment* segment = nullptr;      // holding segment, or none
    WExam* prerequisite = nullptr;    // guarding exam, or none
    QString folder;                   // the course folder

Q_SIGNALS:
    // Left click: the main window controller should open this entry (a copy of `entry`).
    void Clicked(const ContentEntry& entry);

protected:
    bool event(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool built_ = false;
    bool searchShown_ = true;
    bool failed_ = false;
    MediaShare share_;
    WShare* shareWidget_ = nullptr;
    QLabel* examLabel_ = nullptr;
    QLabel* nameLabel_ = nullptr;
    QLabel* timeLabel_ = nullptr;
    QLabel* descLabel_ = nullptr;
};

class WText : public WContent {
    Q_OBJECT
public:
    using WContent::WContent;
};

class WExam : public WContent {
    Q_OBJECT
public:
    using WContent::WContent;
    // Whether the user passed this exam (mirrors entry.passed; the exam screen sets both).
    bool passed() const { return entry.passed; }
    // Also updates the row's mark and its segment's count.
    void SetPassed(bool on);
    bool active = false;   // an attempt is in progress (exam screen)
};

class WMedia : public WContent {
    Q_OBJECT
public:
    WMedia(const ContentEntry& entry, const QString& folder, QWidget* parent = nullptr);

    // The menu rows for the file that applies (`vlow` setting) as they would be shown:
    // "Add to Download List" while the file on disk is smaller than expected, "Delete File"
    // while it exists. Builds the menu without running it; the caller owns it.
    QMenu* BuildMenu(QWidget* parent);
    // Runs BuildMenu's menu at the screen point (nothing when it has no rows).
    void Menu(const QPoint& screenPoint);

Q_SIGNALS:
    // Queue the file in the scheduled download list (the controller adds lid and cid).
    void DownloadRequested(const QByteArray& id, bool low, qint64 size, const QString& name);
    // Delete both files of the entry with this 12-byte id (after confirmation), stopping it
    // first when it plays.
    void DeleteRequested(const QByteArray& id);

protected:
    bool event(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class SCourse : public WSPane {
    Q_OBJECT
public:
    explicit SCourse(QWidget* parent = nullptr);

    // Builds the outline of a course from its documents, replacing the previous one (deleted
    // later), and shows the pane.
    void Load(const QString& folder, const QJsonObject& info, const QJsonArray& content,
              const QJsonObject& user);
    void Filter(const QString& query) override;

    // Rows of the current outline, in content order (valid until the next Load).
    const QVector<WContent*>& Entries() const { return entries_; }
    const QVector<WSegment*>& Segments() const { return segments_; }
    const CourseOutline& Outline() const { return outline_; }
    // The first row with this 12-byte id, or none.
    WContent* Find(const QByteArray& id) const;
    // New stored coverage of the media entry with this id: its rows and their segments' counts.
    void SetCoverage(const QByteArray& id, const coverage::Spans& spans);
    // The row of this entry in the current outline (same number and id), or none: an entry
    // value may outlive the outline it came from. Ids alone may repeat (an exam listed twice)
    // or be empty (a text without one); the number is the entry's place in its outline.
    WContent* Row(const ContentEntry& entry) const;
    // What the search found in the lessons' captions (top of the outline while searching).
    WCaptionHits* CaptionHits() const { return hits_; }

Q_SIGNALS:
    void OpenRequested(const ContentEntry& entry);
    // A caption hit: open the lesson at the cue's second.
    void OpenAtRequested(const ContentEntry& entry, int second);
    void DownloadRequested(const QByteArray& id, bool low, qint64 size, const QString& name);
    void DeleteRequested(const QByteArray& id);

private:
    CourseOutline outline_;
    QVector<WContent*> entries_;
    QVector<WSegment*> segments_;
    QPointer<WCaptionHits> hits_;
};
