// Course list pane and course cards.
#include "library/course_list.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGestureEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QSqlQuery>
#include <QTapAndHoldGesture>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariant>

#include "library/content.h"
#include "library/course_add.h"
#include "library/look.h"
#include "library/picture_confinement.h"
#include "library/progress.h"
#include "platform/desktop.h"
#include "store/course_state.h"
#include "store/coverage.h"
#include "store/picture_files.h"
#include "view/icon_button.h"
#include "view/menu_action.h"

// Builds the course list from the courses and groups tables and carries out what a card's menu
// offers. Load makes one card per row of the join, works out its progress from coverage, passed
// exams and course state, and hands the result over through SetProgress. The cards' signals are
// passed on by the pane, so the code around it connects only to SCourses. A card changes its own
// row and files directly, finding the row by lid and cid. After a course is deleted the list is
// not patched: the pane reports it, and a new Load builds fresh cards.
WCourse::WCourse(const QByteArray& lid_, const QByteArray& cid_, const QString& path_, const QString& token_,
                 const QString& info, QWidget* parent)
    : QWidget(parent)
    , lid(lid_)
    , cid(cid_)
    , path(path_)
    , token(token_)
{
    setObjectName(QStringLiteral("course"));
    // Without this grab Qt sends the card no gesture events, and event() would never see a
    // tap-and-hold.
    grabGesture(Qt::TapAndHoldGesture);
    const CourseInfo course = ReadCourseInfo(ParseObject(info.toUtf8()));
    name = course.name;
    // Filter compares case-sensitively against these lower-case copies, so a query has to be lower
    // case to match.
    searchName = course.name.toLower();
    searchDesc = course.desc.toLower();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    nameLabel = new QLabel(DirectionMark() + ElideName(name), this);
    nameLabel->setObjectName(QStringLiteral("name"));
    nameLabel->setCursor(Qt::PointingHandCursor);
    nameLabel->setToolTip(searchName);
    layout->addWidget(nameLabel);
    descLabel = new QLabel(this);
    descLabel->setObjectName(QStringLiteral("desc"));
    descLabel->setTextFormat(Qt::RichText);
    descLabel->setText(QStringLiteral("<div style='line-height: 1.1;'>") + PrefixFirstBlock(course.desc, DirectionMark())
                       + QStringLiteral("</div>"));
    // A course without a folder passes an empty string on, so no data folder is derived from an
    // empty path.
    ConfinePictures(descLabel, path.isEmpty() ? QString() : DataFolderOf(path));
    descLabel->setWordWrap(true);
    // By default a rich-text label handles the mouse itself for links. With no interaction the
    // clicks go on to the card, whose mouseReleaseEvent opens the course.
    descLabel->setTextInteractionFlags(Qt::NoTextInteraction);
    descLabel->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(descLabel);

    // One line for progress: the share done and, once there is one, "Continue: n. name", which
    // a click on the line takes. The number comes first in reading order, so a narrow sidebar
    // cuts the lesson name, never the number.
    progressLabel = new QLabel(this);
    progressLabel->setObjectName(QStringLiteral("progress"));
    // A label that does not wrap asks for the width of its whole text. A minimum of 1 lets the
    // sidebar get narrower than that and cut the line.
    progressLabel->setMinimumWidth(1);
    layout->addWidget(progressLabel);
    // Gives the line a valid text and cursor until Load sets the real values.
    SetProgress(0, QString(), QByteArray(), 0);
}

// Text, cursor and click target all depend on whether lesson is empty, so they change together.
// The id and number are only kept for ContinueRequested; an id without a lesson name offers no
// "Continue".
void WCourse::SetProgress(int percent, const QString& lesson, const QByteArray& lessonId, int number)
{
    percent_ = percent;
    lessonId_ = lessonId;
    lessonNumber_ = number;
    lesson_ = lesson;
    // Only %1 is a place marker. The second percent sign is followed by a space and stays as text,
    // so 42 gives "42% done".
    QString text = DirectionMark() + tr("%1% done").arg(percent);
    if (!lesson.isEmpty())
        text += QStringLiteral(" \u00B7 ") + tr("Continue: %1").arg(lesson);
    progressLabel->setText(text);
    progressLabel->setToolTip(tr("Progress Weighting."));
    progressLabel->setCursor(lesson.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

QString WCourse::SupportPage() const
{
    return QStringLiteral("https://") + LibraryHelpSite() + QLatin1Char('/') + IdToText(lid) + QLatin1Char('/') + IdToText(cid);
}

// The token is part of the path, while the course id follows the "#". A browser keeps that
// fragment to itself and does not send it with the request.
QString WCourse::DownloadPage() const
{
    return QStringLiteral("https://") + LibraryHelpSite() + QLatin1Char('/') + IdToText(lid) + QLatin1Char('/') + token
        + QStringLiteral("/#") + IdToText(cid);
}

// The member changes only after the update has run, so a failed update leaves card and row with
// the same old folder. True means the statement ran, which it also does when no row matches.
bool WCourse::ChangeLocation(const QString& folder)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("UPDATE courses SET path = ? WHERE lid = ? AND cid = ?"));
    q.addBindValue(folder);
    q.addBindValue(lid);
    q.addBindValue(cid);
    if (!q.exec())
        return false;
    path = folder;
    return true;
}

// Works in a fixed order: collect the media ids, remove the files, drop the picture record, then
// try the folders. A file that cannot be removed does not stop the rest; it only turns the result
// to false.
bool WCourse::DeleteFiles()
{
    // The path comes from the database; an empty or relative value must never turn into
    // deleting in the working directory.
    if (path.isEmpty() || QFileInfo(path).isRelative())
        return false;
    // Comes after the path check, so a refused call interrupts no download.
    Q_EMIT DeletingFiles(lid, cid);

    // The folder may be one the user also keeps other things in ("Change Storage Location"):
    // only what the player put there goes — the media files the course names or the queue holds
    // (both variants, and copies cut short), the pictures the player wrote (fetched or
    // imported, as recorded), then the picture folder and the course folder if nothing else is
    // left in them.
    QVector<QByteArray> ids;
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT data FROM courses WHERE lid = ? AND cid = ?"));
    q.addBindValue(lid);
    q.addBindValue(cid);
    if (q.exec() && q.next())
        ids = MediaIds(ParseArray(q.value(0).toByteArray()));
    // The queue can hold ids that the course content does not name, so both sources are merged.
    q.prepare(QStringLiteral("SELECT mid FROM downloads WHERE lid = ? AND cid = ?"));
    q.addBindValue(lid);
    q.addBindValue(cid);
    if (q.exec())
        while (q.next()) {
            const QByteArray mid = q.value(0).toByteArray();
            // An id is 12 raw bytes, the 24 hexadecimal digits of its text form. Values of another
            // length are passed over, and so are ids already taken from the content.
            if (mid.size() == 12 && !ids.contains(mid))
                ids.append(mid);
        }
    // The query object lives to the end of the function; this ends the select before the file work
    // starts.
    q.finish();

    bool ok = true;
    // A file that is already missing counts as gone, so a second run over the same folder can
    // still return true.
    auto remove = [&ok](const QString& file) {
        if (QFileInfo::exists(file) && !QFile::remove(file))
            ok = false;
    };
    const QDir folder(path);
    for (const QByteArray& id : qAsConst(ids))
        for (const bool low : {false, true}) {
            // Each id stands for four possible names: two variants, each whole or with ".part".
            // Three ids therefore mean twelve paths to try.
            const QString name = MediaFileName(id, low);
            remove(folder.filePath(name));
            remove(folder.filePath(name + QStringLiteral(".part")));
        }
    const QDir data(DataFolderOf(path));
    // QDir::filePath returns an absolute name unchanged and keeps "../" in a relative one, so a
    // recorded name is joined to the folder only if it is a plain file name.
    for (const QString& name : PictureFilesIn(data.path()))
        if (IsPlainFileName(name))
            remove(data.filePath(name));
    ForgetPictureFiles(data.path());
    // rmdir removes only empty folders: whatever else is there stays, with its folder.
    QDir().rmdir(data.path());
    // Has to come second: while the data folder is still inside, the course folder is not empty
    // and stays. Neither rmdir result counts towards the return value.
    QDir().rmdir(folder.path());
    return ok;
}

// DeleteFiles reads the media ids from this row, so whoever wants both has to delete the files
// first.
bool WCourse::DeleteCourse()
{
    QSqlQuery q;
    q.prepare(QStringLiteral("DELETE FROM courses WHERE lid=? AND cid=?"));
    q.addBindValue(lid);
    q.addBindValue(cid);
    return q.exec();
}

QMenu* WCourse::BuildMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    // Becomes null when the card is deleted, which a Load can do while a dialog is open. The
    // callbacks test it before they touch the card.
    QPointer<WCourse> self(this);
    // The object name stays the same in every language, unlike the text, so a row can be found by
    // it.
    auto add = [menu](const QString& text, const char* objectName) {
        auto* action = new WAction(text, menu);
        action->setObjectName(QLatin1String(objectName));
        menu->addAction(action);
        return action;
    };
    connect(add(tr("Support Page"), "support"), &QAction::triggered, this,
            [this] { platform::OpenUrl(QUrl(SupportPage())); });
    connect(add(tr("Download Page"), "downloadPage"), &QAction::triggered, this,
            [this] { platform::OpenUrl(QUrl(DownloadPage())); });
    connect(add(tr("Show Storage Location"), "showLocation"), &QAction::triggered, this, [this] {
        if (platform::ShowFolder(path))
            return;
        // The dialog's callback holds its own copy of the path and so does not need the card to be
        // alive.
        const QString folder = path;
        LibraryDialog(window(), folder.toHtmlEscaped(), {{tr("Copy"), [folder] { platform::CopyText(folder); }}});
    });
    connect(add(tr("Change Storage Location"), "changeLocation"), &QAction::triggered, this, [this, self] {
        const QString chosen = platform::ChooseFolder(window(), tr("Choose New Location"), path);
        // self is tested first because the card may be gone by the time the folder chooser
        // returns. An empty choice leaves the stored folder as it is.
        if (self && !chosen.isEmpty())
            ChangeLocation(chosen);
    });
    connect(add(tr("Delete Files"), "deleteFiles"), &QAction::triggered, this, [this, self] {
        LibraryDialog(window(), tr("Delete %1 Files?").arg(searchName.toHtmlEscaped()),
                      {{tr("Cancel"), {}}, {tr("Delete Files"), [self] {
                                                if (self)
                                                    self->DeleteFiles();
                                            }}});
    });
    // Deleted is emitted only when the row was really removed; after a failed statement the list
    // stays as it is.
    connect(add(tr("Delete Course"), "deleteCourse"), &QAction::triggered, this, [this, self] {
        LibraryDialog(window(), tr("Delete %1 Course?").arg(searchName.toHtmlEscaped()),
                      {{tr("Cancel"), {}}, {tr("Delete Course"), [self] {
                                                if (self && self->DeleteCourse())
                                                    Q_EMIT self->Deleted();
                                            }}});
    });
    menu->addSeparator();
    connect(add(CourseAdder::ActionText(), "addCourse"), &QAction::triggered, this, &WCourse::AddCourseRequested);
    return menu;
}

void WCourse::Menu(const QPoint& screenPoint)
{
    QMenu* menu = BuildMenu(this);
    // popup() returns at once while the menu is still open, so the menu cannot be deleted here and
    // has to delete itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(screenPoint);
}

// Gestures have no handler of their own in QWidget; they arrive here. A disabled card leaves them
// to the base class and opens no menu.
bool WCourse::event(QEvent* event)
{
    if (isEnabled() && HandleTapAndHold(event, [this](const QPoint& p) { Menu(p); }))
        return true;
    return QWidget::event(event);
}

void WCourse::mouseReleaseEvent(QMouseEvent* event)
{
    if (!isEnabled())
        return;
    // The label is a direct child, so its geometry and the event position are both in the card's
    // coordinates. A click beside the text but within the label's area counts as well.
    if (event->button() == Qt::LeftButton) {
        // Labels take no clicks: the progress line's reaches the card here.
        if (HasContinue() && progressLabel->geometry().contains(event->pos()))
            Q_EMIT ContinueRequested(lid, cid, lessonId_, lessonNumber_);
        else
            Q_EMIT OpenRequested(lid, cid);
    } else if (event->button() == Qt::RightButton) {
        Menu(event->globalPos());
    }
}

SCourses::SCourses(QWidget* parent)
    : WSPane(parent)
{
    setObjectName(QStringLiteral("SCourses"));
    // A queued connection can copy an argument only if its type is registered at run time; the
    // declaration in the header alone does not do that.
    qRegisterMetaType<QSqlError>();
    downloads_ = new BButton(QStringLiteral("download"), tr("Scheduled Downloads"), 18, 30);
    downloads_->setObjectName(QStringLiteral("downloads"));
    settings_ = new BButton(QStringLiteral("setting"), tr("Settings"), 18, 30);
    settings_->setObjectName(QStringLiteral("settings"));
    AddHeadButton(downloads_);
    AddHeadButton(settings_);
    back_->hide();
    SetTitle(tr("Courses List"));
    connect(downloads_, &QPushButton::clicked, this, &SCourses::DownloadsClicked);
    connect(settings_, &QPushButton::clicked, this, &SCourses::SettingsClicked);
}

// The cards are children of the new root, and cards_ only points at them, so it is emptied before
// the rebuild. Pointers taken from Cards() must not be kept across a call.
bool SCourses::Load()
{
    ResetSearch();
    auto* root = new QWidget;
    root->setObjectName(QStringLiteral("courses"));
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(15, 15, 15, 15);
    layout->setSpacing(15);
    cards_.clear();

    QSqlQuery q;
    // The rows are read once from first to last, so the driver need not keep earlier ones.
    q.setForwardOnly(true);
    // The columns are read by number below: info is 3, token 4, data 5 and user 6. A change to
    // this list has to be followed there.
    if (!q.exec(QStringLiteral("SELECT courses.lid, courses.cid, courses.path, courses.info, groups.token, "
                               "courses.data, groups.user "
                               "FROM courses INNER JOIN groups ON courses.lid = groups.lid ORDER BY courses.last DESC"))) {
        // The empty root goes in before the signal, so a receiver does not find the previous list
        // still in place.
        SetContent(root);
        Q_EMIT DatabaseError(q.lastError());
        return false;
    }
    // Progress of every card from one read of the coverage and the course states.
    const QHash<QByteArray, coverage::Spans> covered = coverage::ReadAll();
    const auto states = ReadCourseStates();
    while (q.next()) {
        auto* card = new WCourse(q.value(0).toByteArray(), q.value(1).toByteArray(), q.value(2).toString(),
                                 q.value(4).toString(), q.value(3).toString(), root);
        // value() gives a default-constructed state when none is stored for this lid and cid.
        const CourseState state = states.value({card->lid, card->cid});
        QString lesson;
        // The call also fills lesson through the pointer. If that stays empty the card shows no
        // "Continue", whatever id the state holds.
        const CourseShare share = ShareOfContent(ParseArray(q.value(5).toByteArray()),
                                                 ReadPassedExams(ParseObject(q.value(6).toByteArray())), covered,
                                                 state.lesson, state.number, &lesson);
        card->SetProgress(share.percent(), lesson, state.lesson, state.number);
        connect(card, &WCourse::ContinueRequested, this, &SCourses::ContinueRequested);
        connect(card, &WCourse::OpenRequested, this, &SCourses::CourseRequested);
        // Deleted is emitted from within the card's own callback. The delay lets that call return
        // before a receiver rebuilds the list and destroys the card.
        connect(card, &WCourse::Deleted, this, [this] { QTimer::singleShot(1, this, &SCourses::CourseDeleted); });
        connect(card, &WCourse::DeletingFiles, this, &SCourses::DeletingFiles);
        connect(card, &WCourse::AddCourseRequested, this, &SCourses::AddCourseRequested);
        layout->addWidget(card);
        cards_.append(card);
    }
    // The stretch takes the spare height, so a few cards stay together at the top.
    if (!cards_.isEmpty())
        layout->addStretch();
    // The cards go into the scroll area complete: the area then sizes and lays them out once
    // while they are still hidden. Cards added to a list on screen are each shown and moved
    // on screen, and every move of a sibling among a thousand costs a pass over the others.
    SetContent(root);
    if (cards_.isEmpty())
        return false;
    show();
    // Pending events run before the pane is enabled, so after Busy() clicks that were still
    // waiting meet a disabled pane and open nothing.
    QApplication::processEvents();
    setEnabled(true);
    return true;
}

QMenu* SCourses::BuildMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    auto* add = new WAction(CourseAdder::ActionText(), menu);
    add->setObjectName(QStringLiteral("addCourse"));
    connect(add, &QAction::triggered, this, &SCourses::AddCourseRequested);
    menu->addAction(add);
    return menu;
}

void SCourses::contextMenuEvent(QContextMenuEvent* event)
{
    // Cards open their own menu on the button's release; this one is for the space beside them.
    if (!isEnabled())
        return;
    // childAt gives the innermost widget, often a label inside a card, so the search climbs its
    // parents up to the pane. Without it a right click on a card could bring up this menu as well
    // as the card's.
    for (QWidget* w = childAt(event->pos()); w && w != this; w = w->parentWidget())
        if (qobject_cast<WCourse*>(w))
            return;
    QMenu* menu = BuildMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void SCourses::Busy()
{
    // Disabling comes first, so that clicks delivered by processEvents are ignored.
    setEnabled(false);
    QApplication::processEvents();
    hide();
}

void SCourses::Filter(const QString& query)
{
    // There is nothing to filter before the first Load.
    if (!Content())
        return;
    // Lives until the function returns and so spans all the visibility changes below.
    OffScreen batch(Content());
    // The children include the layout object, which the cast leaves out. An empty query shows
    // every card again.
    for (QObject* child : Content()->children())
        if (auto* card = qobject_cast<WCourse*>(child))
            card->setVisible(query.isEmpty() || card->searchName.contains(query) || card->searchDesc.contains(query));
}
