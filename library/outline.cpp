// Course outline rows and pane.
#include "library/outline.h"

#include <QFileInfo>
#include <QGestureEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSet>
#include <QSqlQuery>
#include <QVariant>
#include <QTapAndHoldGesture>
#include <QVBoxLayout>

#include "build_config.h"
#include "library/look.h"
#include "library/picture_confinement.h"
#include "platform/desktop.h"
#include "store/settings.h"
#include "store/coverage.h"
#include "view/menu_action.h"

namespace {

// Shows a course as foldable segments of rows and keeps their progress marks current.
// SCourse::Load creates the widgets from BuildOutline's result, applies stored coverage and failed
// exams, and then has the segments count. Rows of a closed segment wait under an unshown widget
// without child widgets; opening the segment moves them into its body and calls Build. Shares,
// exam marks and search answers that arrive earlier are kept in the row's fields and applied by
// Build, so the setters work before or after it. Clicks, downloads and deletions leave as signals
// through SCourse.
QLabel* DescriptionLabel(const QString& html, const QString& courseFolder, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("desc"));
    label->setTextFormat(Qt::RichText);
    label->setText(QStringLiteral("<style>a {color: ") + QString::fromLatin1(BuildConfig::linkColor)
                   + QStringLiteral("}</style><div style='line-height: 1.1;'>") + html + QStringLiteral("</div>"));
    // An empty course folder is passed on as empty and not turned into a data path.
    ConfinePictures(label, courseFolder.isEmpty() ? QString() : DataFolderOf(courseFolder));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // Descriptions come from course documents: only web addresses may leave the program.
    QObject::connect(label, &QLabel::linkActivated, label, [](const QString& link) { platform::OpenUrl(QUrl(link)); });
    return label;
}

bool Contains(const QString& haystack, const QString& query)
{
    // The comparison is case sensitive and the search copies are lower case, so the query must be
    // lower case already: "Algebra" would not be found in "algebra basics".
    return haystack.contains(query, Qt::CaseSensitive);
}

QColor AccentColor()
{
    const QColor accent(QString::fromLatin1(BuildConfig::accentColor));
    // A colour string from the build that QColor cannot parse gives an invalid colour, hence the
    // fixed fallback.
    return accent.isValid() ? accent : QColor(QStringLiteral("#00a693"));
}

// Exams with a waiting reference: a failed attempt leaves one (so does a wait the server set,
// which it sets after failed attempts). One pass over the table instead of one query per exam.
QSet<QByteArray> ExamsWithWait(const QVector<ContentEntry>& entries)
{
    QSet<QByteArray> exams, out;
    // Passed exams are left out, so a wait still stored for one does not mark it as failed.
    for (const ContentEntry& e : entries)
        if (e.kind == ContentKind::Exam && !e.passed)
            exams.insert(e.id);
    // The false argument keeps this from opening the connection. With the database closed, or if
    // the query fails, no exam is reported as failed.
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
    if (exams.isEmpty() || !db.isOpen())
        return out;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (q.exec(QStringLiteral("SELECT id FROM metas WHERE key = 0 AND num != 0")))
        while (q.next()) {
            const QByteArray id = q.value(0).toByteArray();
            if (exams.contains(id))
                out.insert(id);
        }
    return out;
}

}  // namespace

// --- watched share ---------------------------------------------------------------------------

WShare::WShare(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("share"));
}

QSize WShare::sizeHint() const
{
    // The 40 pixels split into a bar of 26 and 14 for the check mark; paintEvent relies on the
    // same 14.
    return QSize(40, 14);
}

void WShare::Set(const MediaShare& share)
{
    share_ = share;
    setToolTip(tr("%1% watched").arg(share.percent()));
    // The widget only paints, so the tooltip text doubles as its name for assistive technology.
    setAccessibleName(toolTip());
    setProperty("done", share.done());
    update();
}

void WShare::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Logical layout: bar from the reading start, the mark after it; right to left flips both.
    if (isRightToLeft()) {
        // Maps x to width - x, so the drawing code below needs no second version for right to
        // left.
        p.translate(width(), 0);
        p.scale(-1, 1);
    }
    const QColor accent = AccentColor();
    const int barWidth = width() - 14, y = height() / 2 + 2;
    p.fillRect(QRect(0, y, barWidth, 3), QColor(255, 255, 255, 70));
    // The test prevents a division by zero, and the 64-bit product cannot overflow an int for long
    // media. A bar of 26 with 30 of 120 covered is filled for 26 * 30 / 120 = 6 pixels.
    if (share_.total > 0)
        p.fillRect(QRect(0, y, int(qint64(barWidth) * share_.covered / share_.total), 3), accent);
    if (share_.done()) {
        QPainterPath check;
        // At the default width of 40 the mark runs from x = 29 to 38, inside the 14 pixels kept
        // free beside the bar.
        const qreal x = barWidth + 3;
        check.moveTo(x, y - 3);
        check.lineTo(x + 3, y);
        check.lineTo(x + 9, y - 7);
        p.setPen(QPen(accent, 2));
        p.drawPath(check);
    }
}

WSearch::WSearch(QWidget* parent)
    : QFrame(parent)
{
}

// --- segments --------------------------------------------------------------------------------

WSegHead::WSegHead(WSegment* seg, const QString& name)
    : QWidget(seg)
    , segment(seg)
{
    setObjectName(QStringLiteral("head"));
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(15, 15, 15, 0);
    layout->setSpacing(0);
    auto* nameLabel = new QLabel(ElideName(name), this);
    nameLabel->setObjectName(QStringLiteral("name"));
    // The label may be elided, so the tooltip carries the full name.
    nameLabel->setToolTip(name);
    layout->addWidget(nameLabel);
    layout->addStretch();
    count = new QLabel(this);
    count->setObjectName(QStringLiteral("count"));
    count->setContentsMargins(6, 0, 6, 0);
    count->hide();
    layout->addWidget(count);
    arrow = new QLabel(this);
    arrow->setObjectName(QStringLiteral("arrow"));
    opacity = new QGraphicsOpacityEffect(arrow);
    opacity->setOpacity(1);
    arrow->setGraphicsEffect(opacity);
    layout->addWidget(arrow);
    // Matches the hidden body a new WSegment starts with.
    SetExpanded(false);
}

void WSegHead::SetExpanded(bool on)
{
    // The letters give the icon key: expanded with variant "w" is "dw", collapsed is "uw".
    const QString key = (on ? QStringLiteral("d") : QStringLiteral("u")) + ArrowVariant();
    arrow->setPixmap(LibraryIcon(key));
    arrow->setProperty("arrowKey", key);
}

void WSegHead::SetCount(int done, int of)
{
    count->setText(tr("%1 of %2 done").arg(done).arg(of));
    // A segment with nothing to count shows no "0 of 0 done".
    count->setVisible(of > 0);
}

void WSegHead::mouseReleaseEvent(QMouseEvent* event)
{
    // toggleEnabled is off while the segment holds the current row, so a click cannot fold that
    // row away.
    if (event->button() != Qt::LeftButton || !toggleEnabled)
        return;
    segment->SetExpanded(!segment->expanded);
}

WSegment::WSegment(const Segment& segment, QWidget* parent, const QString& courseFolder)
    : WSearch(parent)
    , name(segment.name)
    , desc(segment.desc)
{
    // Lower-case copies are made once here, so a search does not convert them again at each
    // keystroke.
    searchName = name.toLower();
    searchDesc = desc.toLower();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    head = new WSegHead(this, name);
    layout->addWidget(head);
    body = new QWidget(this);
    body->setObjectName(QStringLiteral("body"));
    bodyLayout_ = new QVBoxLayout(body);
    bodyLayout_->setContentsMargins(0, 7, 0, 7);
    bodyLayout_->setSpacing(0);
    // A description of bare markup gets no label, which would leave an empty gap above the rows.
    if (HasVisibleText(desc)) {
        descLabel = DescriptionLabel(desc, courseFolder, body);
        descLabel->setContentsMargins(15, 0, 15, 7);
        bodyLayout_->addWidget(descLabel);
    }
    layout->addWidget(body);
    body->hide();
}

void WSegment::SetExpanded(bool on)
{
    expanded = on;
    // Rows are moved and built while the body is still hidden, so it appears complete.
    if (on)
        TakeRows();
    body->setVisible(on);
    head->SetExpanded(on);
}

// Gives the parent for a new row: the body when the segment is open, otherwise a widget that is
// never shown. That widget owns its rows, so they are freed with the segment if it is never
// opened.
QWidget* WSegment::RowParent()
{
    if (expanded)
        return body;
    if (!waiting_)
        waiting_ = std::make_unique<QWidget>();
    return waiting_.get();
}

void WSegment::AddEntry(WContent* entry)
{
    // The order of the calls is the order on screen, since TakeRows places rows by their index
    // here.
    rows_.append(entry);
    if (expanded)
        TakeRows();
}

void WSegment::TakeRows()
{
    // placed_ counts the rows already in the layout, so each is taken once: with five rows and
    // placed_ at 3, just those at 3 and 4 are moved.
    for (; placed_ < rows_.size(); ++placed_) {
        WContent* row = rows_.at(placed_);
        // A row hidden by a search stays hidden across the move; the others show with the body.
        if (row->parentWidget() != body)
            row->setParent(body);
        bodyLayout_->addWidget(row);
        row->Build();
    }
    // Deleting the waiting widget deletes its children, so this must come after the loop has given
    // the rows their new parent.
    waiting_.reset();
}

void WSegment::UpdateCount()
{
    // Counted afresh each time, so a call after any change of a row's state is enough and repeated
    // calls do no harm.
    done_ = counted_ = 0;
    for (const WContent* row : qAsConst(rows_)) {
        if (!CountsForProgress(row->entry))
            continue;
        ++counted_;
        if (row->Done())
            ++done_;
    }
    head->SetCount(done_, counted_);
}

bool WSegment::Filter(const QString& query)
{
    bool any = false;
    // Every entry filters itself, also after one has matched. Rows that were never built
    // filter the same way: matching needs only the entry's search copies.
    for (WContent* row : rows_)
        any = row->Filter(query) || any;
    // A match in the segment's own name or description keeps the segment visible even when its
    // rows have hidden themselves. Whether the body is open is left alone.
    const bool matched = query.isEmpty() || any || Contains(searchName, query) || Contains(searchDesc, query);
    setVisible(matched);
    return matched;
}

// --- entries ---------------------------------------------------------------------------------

WContent::WContent(const ContentEntry& e, const QString& courseFolder, QWidget* parent)
    : WSearch(parent)
    , entry(e)
    , folder(courseFolder)
{
    // The constructor stores data and creates no child widgets; that is left to Build.
    searchName = entry.name.toLower();
    searchDesc = entry.desc.toLower();
}

void WContent::Build()
{
    // Callers need not know whether the row is built: a second call does nothing, so the layout
    // and labels are made once.
    if (built_)
        return;
    built_ = true;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(15, 6, 15, 6);
    layout->setSpacing(0);

    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("row"));
    row->setCursor(Qt::PointingHandCursor);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);
    // A name that starts with a number has no strong direction at the front; the mark makes it
    // follow the interface's direction.
    nameLabel_ = new QLabel(DirectionMark() + ElideName(QString::number(entry.number) + QStringLiteral(". ") + entry.name), row);
    nameLabel_->setObjectName(QStringLiteral("name"));
    nameLabel_->setToolTip(entry.name);
    // In a narrow sidebar the name gives way, never the numbers after it.
    nameLabel_->setMinimumWidth(1);
    rowLayout->addWidget(nameLabel_, 1);
    rowLayout->addStretch();
    if (entry.duration > 0) {
        timeLabel_ = new QLabel(DurationText(entry.duration), row);
        timeLabel_->setObjectName(QStringLiteral("time"));
        timeLabel_->setContentsMargins(4, 3, 4, 0);
        rowLayout->addWidget(timeLabel_);
    }
    if (entry.kind == ContentKind::Media) {
        shareWidget_ = new WShare(row);
        // Applies a share that SetShare stored before the widget existed.
        shareWidget_->Set(share_);
        rowLayout->addWidget(shareWidget_);
    } else if (entry.kind == ContentKind::Exam) {
        examLabel_ = new QLabel(row);
        examLabel_->setObjectName(QStringLiteral("exam"));
        examLabel_->setContentsMargins(4, 3, 4, 0);
        rowLayout->addWidget(examLabel_);
        UpdateExamMark();
    }
    auto* icon = new QLabel(row);
    icon->setObjectName(QStringLiteral("icon"));
    icon->setPixmap(LibraryIcon(entry.type));
    rowLayout->addWidget(icon);
    layout->addWidget(row);

    if (HasVisibleText(entry.desc)) {
        // The mark goes inside the first block, because in front of it the mark would form an
        // empty paragraph of its own.
        descLabel_ = DescriptionLabel(PrefixFirstBlock(entry.desc, DirectionMark()), folder, this);
        descLabel_->setContentsMargins(0, 5, 0, 0);
        // Shown only while the row is the current one, see SetCurrent.
        descLabel_->hide();
        layout->addWidget(descLabel_);
    }
    // Children made after their parent was shown stay hidden unless shown explicitly.
    if (isVisible())
        row->show();
    // A search may have rejected the row before it was built; its stored answer takes effect here.
    if (!searchShown_)
        hide();
}

// Asking for a label builds the row, so calling this or its siblings across a large outline undoes
// the saving of late building.
QLabel* WContent::nameLabel()
{
    Build();
    return nameLabel_;
}

QLabel* WContent::timeLabel()
{
    // Build makes this label only for a duration above zero, so a caller must be ready for a row
    // without one.
    Build();
    return timeLabel_;
}

QLabel* WContent::descLabel()
{
    Build();
    return descLabel_;
}

WShare* WContent::shareWidget()
{
    Build();
    return shareWidget_;
}

QLabel* WContent::examLabel()
{
    Build();
    return examLabel_;
}

void WContent::SetShare(const MediaShare& share)
{
    // Stored first, so that Done() is right even for a row that is not built.
    share_ = share;
    if (shareWidget_)
        shareWidget_->Set(share);
}

bool WContent::Done() const
{
    switch (entry.kind) {
    case ContentKind::Media:
        return share_.done();
    case ContentKind::Exam:
        return entry.passed;
    // Reading a text is not tracked, so a text row is never done.
    case ContentKind::Text:
        break;
    }
    return false;
}

void WContent::SetFailed(bool on)
{
    failed_ = on;
    UpdateExamMark();
}

void WContent::UpdateExamMark()
{
    // Rows not built yet have no label, nor do rows other than exams; Build calls this again once
    // an exam label exists.
    if (!examLabel_)
        return;
    // Passed wins over failed in the text, the property and the colour alike, as SetPassed does
    // not clear failed_.
    examLabel_->setText(entry.passed ? tr("Passed") : failed_ ? tr("Failed") : QString());
    examLabel_->setProperty("state", entry.passed ? "passed" : failed_ ? "failed" : "");
    examLabel_->setStyleSheet(entry.passed ? QStringLiteral("color: ") + AccentColor().name()
                                           : failed_ ? QStringLiteral("color: #ff6b6b") : QString());
    examLabel_->setVisible(entry.passed || failed_);
}

void WExam::SetPassed(bool on)
{
    // Changes the row's own copy of the entry. Rows locked behind this exam point to the row
    // itself, so they need no update of their own.
    entry.passed = on;
    UpdateExamMark();
    // Rows above the first segment belong to none and have no count to refresh.
    if (segment)
        segment->UpdateCount();
}

bool WContent::Filter(const QString& query)
{
    searchShown_ = query.isEmpty() || Contains(searchName, query) || Contains(searchDesc, query);
    // A row not built yet keeps the answer for Build: showing a widget polishes it, and a
    // search over a large outline would polish thousands of rows nobody sees.
    if (built_)
        setVisible(searchShown_);
    return searchShown_;
}

void WContent::SetCurrent(bool on)
{
    // The segment opens first so that the row is built where it is shown.
    if (on && segment)
        segment->SetExpanded(true);
    // Has no effect if opening the segment has just built the row; it matters when the row is
    // reached without that step.
    Build();
    if (on) {
        // The selectors match the object names given in Build and DescriptionLabel; renaming one
        // there would silently drop its styling.
        setStyleSheet(QStringLiteral("WContent {background: ") + QString::fromLatin1(BuildConfig::currentItemColor)
                      + QStringLiteral("} #name {font-weight: bold} #desc, #time, #name {color: ")
                      + QString::fromLatin1(BuildConfig::currentItemTextColor) + QStringLiteral("}"));
        if (descLabel_)
            descLabel_->show();
        if (segment) {
            // The header is locked and its arrow dimmed while the current row is inside. When the
            // current row changes within one segment, clear the old row before setting the new
            // one, or the clearing would unlock the header again.
            segment->head->toggleEnabled = false;
            segment->head->opacity->setOpacity(0.3);
        }
    } else {
        setStyleSheet(QString());
        if (descLabel_)
            descLabel_->hide();
        if (segment) {
            segment->head->toggleEnabled = true;
            segment->head->opacity->setOpacity(0.999);
        }
    }
}

bool WContent::event(QEvent* event)
{
    // Every new widget asks to be polished in the next event loop pass. A row that was never
    // built is not on screen; it is polished when it is first shown. Polishing thousands of
    // unseen rows against the application style sheet would be much of a large outline's cost.
    if (event->type() == QEvent::PolishRequest && !built_)
        return true;
    return WSearch::event(event);
}

void WContent::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT Clicked(entry);
}

WMedia::WMedia(const ContentEntry& e, const QString& courseFolder, QWidget* parent)
    : WContent(e, courseFolder, parent)
{
    // Touch screens have no right button; the gesture arrives in event() below.
    grabGesture(Qt::TapAndHoldGesture);
}

QMenu* WMedia::BuildMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    const MediaVariant variant = ChooseVariant(entry, gSettings && gSettings->vlow.load());
    const QFileInfo file(MediaFilePath(folder, entry.id, variant.low));
    // A missing file counts as zero bytes. With 40 of 100 MB on disk the menu offers both download
    // and delete, with the full size just delete.
    const qint64 onDisk = file.exists() ? file.size() : 0;
    QPointer<WMedia> self(this);
    if (onDisk < variant.size) {
        auto* add = new WAction(tr("Add to Download List"), menu);
        add->setObjectName(QStringLiteral("addDownload"));
        const ContentEntry e = entry;
        // The entry and variant are copied, so the request matches what the menu offered. Naming
        // this row as the receiver drops the connection if the row is destroyed.
        connect(add, &QAction::triggered, this, [this, e, variant] {
            Q_EMIT DownloadRequested(e.id, variant.low, variant.size, e.name);
        });
        menu->addAction(add);
    }
    if (file.exists()) {
        auto* del = new WAction(tr("Delete File"), menu);
        del->setObjectName(QStringLiteral("deleteFile"));
        connect(del, &QAction::triggered, this, [this, self] {
            // The dialog does not block and may outlive the row, so its action goes through the
            // guarded pointer and not through `this`.
            LibraryDialog(window(), tr("Delete %1 File?").arg(entry.name),
                          {{tr("Cancel"), {}},
                           {tr("Delete File"), [self] {
                                // The outline may have been rebuilt while the dialog was open.
                                if (self)
                                    Q_EMIT self->DeleteRequested(self->entry.id);
                            }}});
        });
        menu->addAction(del);
    }
    return menu;
}

void WMedia::Menu(const QPoint& screenPoint)
{
    QMenu* menu = BuildMenu(this);
    // An empty menu would never be shown or closed, so the delete-on-close below would not free
    // it.
    if (menu->actions().isEmpty()) {
        delete menu;
        return;
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // popup() returns at once, so the menu must live on the heap until it closes.
    menu->popup(screenPoint);
}

bool WMedia::event(QEvent* event)
{
    // A disabled row opens no menu by touch; its event goes on to the base class.
    if (isEnabled() && HandleTapAndHold(event, [this](const QPoint& p) { Menu(p); }))
        return true;
    return WContent::event(event);
}

void WMedia::mouseReleaseEvent(QMouseEvent* event)
{
    // The base handler is not called, so the left click is repeated here beside the right-click
    // menu.
    if (event->button() == Qt::LeftButton)
        Q_EMIT Clicked(entry);
    else if (event->button() == Qt::RightButton)
        Menu(event->globalPos());
}

// --- pane ------------------------------------------------------------------------------------

SCourse::SCourse(QWidget* parent)
    : WSPane(parent)
{
    setObjectName(QStringLiteral("SCourse"));
    // Needed for a ContentEntry to travel as a signal argument over a queued connection.
    qRegisterMetaType<ContentEntry>();
}

void SCourse::Load(const QString& folder, const QJsonObject& info, const QJsonArray& content, const QJsonObject& user)
{
    ResetSearch();
    outline_ = BuildOutline(folder, info, content, user);
    SetTitle(ElideName(outline_.info.name));

    auto* root = new QWidget;
    root->setObjectName(QStringLiteral("outline"));
    auto* layout = new QVBoxLayout(root);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 10);

    hits_ = new WCaptionHits(root);
    hits_->Build(folder, outline_.entries);
    connect(hits_, &WCaptionHits::OpenAtRequested, this, &SCourse::OpenAtRequested);
    layout->addWidget(hits_);

    // Only the pointers are dropped here; the widgets belong to their parents.
    entries_.clear();
    segments_.clear();
    entries_.reserve(outline_.entries.size());
    segments_.reserve(outline_.segments.size());
    // The segments come first because entries refer to them by index.
    for (const Segment& s : outline_.segments)
        segments_.append(new WSegment(s, root, folder));
    // Rows before the first segment sit at the top level, above it.
    for (const ContentEntry& e : outline_.entries) {
        WSegment* segment = e.segment >= 0 ? segments_.at(e.segment) : nullptr;
        QWidget* parent = segment ? segment->RowParent() : root;
        WContent* row = nullptr;
        switch (e.kind) {
        case ContentKind::Media: {
            auto* media = new WMedia(e, folder, parent);
            connect(media, &WMedia::DownloadRequested, this, &SCourse::DownloadRequested);
            connect(media, &WMedia::DeleteRequested, this, &SCourse::DeleteRequested);
            row = media;
            break;
        }
        case ContentKind::Text:
            row = new WText(e, folder, parent);
            break;
        case ContentKind::Exam:
            row = new WExam(e, folder, parent);
            break;
        }
        connect(row, &WContent::Clicked, this, &SCourse::OpenRequested);
        // The index must point to an earlier entry that is an exam: its row has to be in entries_
        // already, and the cast is not checked.
        if (e.prerequisite >= 0)
            row->prerequisite = static_cast<WExam*>(entries_.at(e.prerequisite));
        row->segment = segment;
        // Top-level rows are on screen from the start and are built at once; the others wait for
        // their segment to open.
        if (segment) {
            segment->AddEntry(row);
        } else {
            row->Build();
            layout->addWidget(row);
        }
        // One row is added per entry, which keeps entries_ in step with outline_.entries and makes
        // the prerequisite index valid.
        entries_.append(row);
    }
    // What the learner has done: stored coverage of the media rows, failed exams; then counts.
    QVector<QByteArray> mediaIds;
    for (const ContentEntry& e : outline_.entries)
        if (e.kind == ContentKind::Media)
            mediaIds.append(e.id);
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
    // One read covers the media rows together. Without an open database each share is worked out
    // from no spans.
    const QHash<QByteArray, coverage::Spans> covered = db.isOpen() ? coverage::ReadMany(mediaIds, db)
                                                                    : QHash<QByteArray, coverage::Spans>();
    const QSet<QByteArray> failed = ExamsWithWait(outline_.entries);
    for (WContent* row : qAsConst(entries_)) {
        if (row->entry.kind == ContentKind::Media)
            row->SetShare(ShareOf(row->entry, covered.value(row->entry.id)));
        else if (row->entry.kind == ContentKind::Exam && failed.contains(row->entry.id))
            row->SetFailed(true);
    }
    // Counting must follow the loop above, because it asks each row whether it is done. Adding the
    // segments now also puts them below the top-level rows.
    for (WSegment* s : segments_) {
        s->UpdateCount();
        layout->addWidget(s);
    }
    layout->addStretch();
    SetContent(root);
    show();
}

void SCourse::Filter(const QString& query)
{
    if (!Content())
        return;
    // Stays alive until the function returns, so it spans the visibility changes below.
    OffScreen batch(Content());
    if (hits_)
        hits_->Filter(query);
    // Visits direct children only: segments pass the query on to their own rows, and the layout
    // object among the children fails the cast.
    for (QObject* child : Content()->children())
        if (auto* item = qobject_cast<WSearch*>(child))
            if (item->parentWidget() == Content())
                item->Filter(query);
}

WContent* SCourse::Find(const QByteArray& id) const
{
    // Returns the first match in outline order, or null; use Row when the number matters too.
    for (WContent* row : entries_)
        if (row->entry.id == id)
            return row;
    return nullptr;
}

void SCourse::SetCoverage(const QByteArray& id, const coverage::Spans& spans)
{
    // The loop does not stop at the first match, so each media row with this id is updated; the
    // set makes a segment holding several of them recount once.
    QSet<WSegment*> touched;
    for (WContent* row : qAsConst(entries_))
        if (row->entry.kind == ContentKind::Media && row->entry.id == id) {
            row->SetShare(ShareOf(row->entry, spans));
            if (row->segment)
                touched.insert(row->segment);
        }
    for (WSegment* s : qAsConst(touched))
        s->UpdateCount();
}

WContent* SCourse::Row(const ContentEntry& entry) const
{
    // The number tells apart rows that share an id: with the same id at 2 and 7, Find gives row 2
    // while this gives the one asked for.
    for (WContent* row : entries_)
        if (row->entry.number == entry.number && row->entry.id == entry.id)
            return row;
    return nullptr;
}
