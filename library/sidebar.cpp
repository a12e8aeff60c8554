// The sidebar and its pane switching.
#include "library/sidebar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "library/course_list.h"
#include "library/outline.h"
#include "library/pane.h"
#include "store/settings.h"
#include "view/icon_button.h"

WSide::WSide(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("side"));
    setFixedWidth(350);
    setLayoutDirection(gSettings && gSettings->ltr.load() ? Qt::LeftToRight : Qt::RightToLeft);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    courses_ = new SCourses(this);
    outline_ = new SCourse(this);
    empty_ = new QWidget(this);
    empty_->setObjectName(QStringLiteral("empty"));
    auto* emptyLayout = new QVBoxLayout(empty_);
    auto* emptyRow = new QHBoxLayout;
    auto* emptyDownloads = new BButton(QStringLiteral("download"), tr("Scheduled Downloads"), 18, 30);
    auto* emptySettings = new BButton(QStringLiteral("setting"), tr("Settings"), 18, 30);
    emptyRow->addStretch();
    emptyRow->addWidget(emptyDownloads);
    emptyRow->addWidget(emptySettings);
    emptyLayout->addLayout(emptyRow);
    auto* notice = new QLabel(tr("No Courses."), empty_);
    notice->setObjectName(QStringLiteral("desc"));
    notice->setWordWrap(true);
    notice->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(notice, 1);
    empty_->hide();
    layout_->addWidget(courses_);
    layout_->addWidget(empty_);
    layout_->addWidget(outline_);
    connect(emptyDownloads, &QPushButton::clicked, this, &WSide::ShowDownloads);
    connect(emptySettings, &QPushButton::clicked, this, &WSide::ShowSettings);

    // course list -> controller / sidebar
    connect(courses_, &SCourses::CourseRequested, this, &WSide::CourseRequested);
    connect(courses_, &SCourses::DownloadsClicked, this, &WSide::ShowDownloads);
    connect(courses_, &SCourses::SettingsClicked, this, &WSide::ShowSettings);
    connect(courses_, &SCourses::CourseDeleted, this, &WSide::ShowCourses);
    connect(courses_, &SCourses::DatabaseError, this, &WSide::DatabaseError);
    connect(courses_, &SCourses::DeletingFiles, this, &WSide::DeletingFiles);
    // outline -> controller
    connect(outline_, &SCourse::OpenRequested, this, &WSide::OpenRequested);
    connect(outline_, &SCourse::DownloadRequested, this, &WSide::DownloadRequested);
    connect(outline_, &SCourse::DeleteRequested, this, &WSide::DeleteRequested);
    connect(outline_, &WPane::Back, this, &WSide::CloseCourseRequested);

    ShowCourses();
}

void WSide::Init(QWidget* downloads, QWidget* settings)
{
    int at = layout_->indexOf(courses_) + 1;
    for (QWidget* pane : {downloads, settings}) {
        if (!pane)
            continue;
        pane->setParent(this);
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
    empty_->setVisible(!courses_->Load());
}

void WSide::ShowDownloads()
{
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
