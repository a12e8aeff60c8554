// The sidebar and its pane switching.
#include "library/sidebar.h"

#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "build_config.h"
#include "library/course_add.h"
#include "library/course_list.h"
#include "library/look.h"
#include "library/outline.h"
#include "library/pane.h"
#include "store/settings.h"
#include "view/icon_button.h"

// Builds the course list, the empty notice, the outline and the adder, wires them together, and
// then switches panes by hiding and showing widgets of one vertical layout. Requests from the
// panes mostly pass straight on as this widget's own signals, and a few end here as pane switches.
// The download and settings panes come later through Init and may be null, so their pointers are
// tested before use. Folders reach the adder from its chooser, from AddCourse or from drops caught
// by an event filter on the window.
WSide::WSide(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("side"));
    setFixedWidth(350);
    // Right to left is also the choice when no settings object exists yet.
    setLayoutDirection(gSettings && gSettings->ltr.load() ? Qt::LeftToRight : Qt::RightToLeft);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    courses_ = new SCourses(this);
    outline_ = new SCourse(this);
    // Must exist before BuildEmptyNotice runs, because that connects the notice's add button to
    // it.
    adder_ = new CourseAdder(this);
    empty_ = BuildEmptyNotice();
    layout_->addWidget(courses_);
    layout_->addWidget(empty_);
    layout_->addWidget(outline_);

    // course list -> controller / sidebar
    connect(courses_, &SCourses::CourseRequested, this, &WSide::CourseRequested);
    connect(courses_, &SCourses::DownloadsClicked, this, &WSide::ShowDownloads);
    connect(courses_, &SCourses::SettingsClicked, this, &WSide::ShowSettings);
    // Reloading after a deletion also brings up the empty notice when Load then returns false.
    connect(courses_, &SCourses::CourseDeleted, this, &WSide::ShowCourses);
    connect(courses_, &SCourses::DatabaseError, this, &WSide::DatabaseError);
    connect(courses_, &SCourses::DeletingFiles, this, &WSide::DeletingFiles);
    connect(courses_, &SCourses::AddCourseRequested, adder_, &CourseAdder::Choose);
    // adder -> download list: a refreshed course's folder is swapped; a download into it stops
    // first (its row stays and continues into the new folder)
    connect(adder_, &CourseAdder::Replacing, this, &WSide::DeletingFiles);
    // adder -> list, controller: the new course is listed and then opened
    connect(adder_, &CourseAdder::Added, this, [this](const QByteArray& lid, const QByteArray& cid) {
        // The list is reloaded before the signal goes out: ShowCourses hides the outline, so in
        // the other order it would hide a course that a receiver had just opened.
        ShowCourses();
        Q_EMIT CourseAdded(lid, cid);
    });
    // outline -> controller
    connect(outline_, &SCourse::OpenRequested, this, &WSide::OpenRequested);
    connect(outline_, &SCourse::DownloadRequested, this, &WSide::DownloadRequested);
    connect(outline_, &SCourse::DeleteRequested, this, &WSide::DeleteRequested);
    // Leaving the outline means closing the course, so it goes out as a request; Back from a pane
    // given to Init leads directly to ShowCourses.
    connect(outline_, &WPane::Back, this, &WSide::CloseCourseRequested);

    // A folder dropped anywhere on the window, not only on the sidebar.
    QWidget* top = window();
    // window() is resolved once, here, so the sidebar must be built inside its final top-level
    // window for drops to reach the filter.
    top->setAcceptDrops(true);
    top->installEventFilter(this);

    // Runs before Init, while downloads_ and settings_ are still null.
    ShowCourses();
}

// Goes straight to the adder; courseOpen_ is asked only for drops, so a caller that cares about an
// open course has to check that first.
bool WSide::AddCourse(const QString& folder)
{
    return adder_->Add(folder);
}

bool WSide::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QFrame::eventFilter(watched, event);
    // Drag enter and drag move events derive from QDropEvent, so this one cast fits all three
    // types.
    auto* drop = static_cast<QDropEvent*>(event);
    // One package at a time.
    const QString folder = CourseAdder::DroppedFolder(drop->mimeData());
    if (folder.isEmpty() || adder_->Busy()) {
        drop->ignore();
        // Returning true ends the event here, so the window's own handlers do not see a refused
        // drag.
        return true;
    }
    // A copy is announced so that the drag's source does not treat the folder as moved and remove
    // it.
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    // Enter and move only answer whether a drop would be taken; the import starts on the drop
    // itself.
    if (type != QEvent::Drop)
        return true;
    // The drop is taken so that the user hears why nothing happens; the open course, its
    // outline and its entries stay as they are.
    if (courseOpen_ && courseOpen_())
        LibraryDialog(window(), tr("Close Course First."), {{tr("Close"), {}}});
    else
        adder_->Add(folder);
    return true;
}

QWidget* WSide::BuildEmptyNotice()
{
    auto* empty = new QWidget(this);
    empty->setObjectName(QStringLiteral("empty"));
    auto* layout = new QVBoxLayout(empty);
    auto* row = new QHBoxLayout;
    // The two buttons get no parent here; adding their row to the notice's layout gives them one.
    auto* downloads = new BButton(QStringLiteral("download"), tr("Scheduled Downloads"), 18, 30);
    auto* settings = new BButton(QStringLiteral("setting"), tr("Settings"), 18, 30);
    row->addStretch();
    row->addWidget(downloads);
    row->addWidget(settings);
    layout->addLayout(row);
    connect(downloads, &QPushButton::clicked, this, &WSide::ShowDownloads);
    connect(settings, &QPushButton::clicked, this, &WSide::ShowSettings);

    // The first thing a new user needs: a way to put a course in.
    layout->addStretch();
    auto* notice = new QLabel(tr("No Courses."), empty);
    notice->setObjectName(QStringLiteral("desc"));
    notice->setWordWrap(true);
    notice->setAlignment(Qt::AlignCenter);
    layout->addWidget(notice);
    layout->addSpacing(15);
    auto* add = new QPushButton(CourseAdder::ActionText(), empty);
    add->setObjectName(QStringLiteral("addCourse"));
    add->setCursor(Qt::PointingHandCursor);
    add->setFocusPolicy(Qt::NoFocus);
    add->setStyleSheet(QStringLiteral("QPushButton {background: %1; color: #FFF; font-weight: bold; border-radius: 5px; "
                                      "padding: 6px 18px 8px}")
                           .arg(QLatin1String(BuildConfig::accentColor)));
    layout->addWidget(add, 0, Qt::AlignHCenter);
    connect(add, &QPushButton::clicked, adder_, &CourseAdder::Choose);
    layout->addSpacing(10);
    auto* hint = new QLabel(CourseAdder::HintText(), empty);
    hint->setObjectName(QStringLiteral("desc"));
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignCenter);
    layout->addWidget(hint);
    layout->addStretch();
    // Starts hidden; ShowCourses decides from the result of Load whether it appears.
    empty->hide();
    return empty;
}

void WSide::Init(QWidget* downloads, QWidget* settings)
{
    // The position advances only for a pane that exists. With the list at 0, downloads go to 1 and
    // settings to 2, ahead of the notice and the outline; without downloads, settings take 1.
    int at = layout_->indexOf(courses_) + 1;
    for (QWidget* pane : {downloads, settings}) {
        if (!pane)
            continue;
        pane->setParent(this);
        // An explicit hide keeps the pane from appearing along with the sidebar when that is
        // shown.
        pane->hide();
        layout_->insertWidget(at++, pane);
        if (auto* p = qobject_cast<WPane*>(pane))
            connect(p, &WPane::Back, this, &WSide::ShowCourses);
    }
    downloads_ = downloads;
    settings_ = settings;
}

void WSide::ShowCourses()
{
    outline_->hide();
    if (settings_)
        settings_->hide();
    if (downloads_)
        downloads_->hide();
    courses_->hide();
    // The notice is visible exactly when Load returns false.
    empty_->setVisible(!courses_->Load());
}

void WSide::ShowDownloads()
{
    // Emitted before any pane changes, so directly connected receivers run while the old pane is
    // still in place.
    Q_EMIT IdleRequested();
    courses_->hide();
    empty_->hide();
    if (downloads_)
        downloads_->show();
}

void WSide::ShowSettings()
{
    Q_EMIT IdleRequested();
    courses_->hide();
    empty_->hide();
    if (downloads_)
        downloads_->hide();
    if (settings_)
        settings_->show();
}

void WSide::ShowCourse(const QString& folder, const QJsonObject& info, const QJsonArray& content, const QJsonObject& user)
{
    courses_->Busy();
    empty_->hide();
    if (settings_)
        settings_->hide();
    outline_->Load(folder, info, content, user);
}
