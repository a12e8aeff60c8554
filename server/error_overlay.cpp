// MError
#include "server/error_overlay.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/desktop.h"
#include "server/error_catalogue.h"
#include "view/help_site.h"

MError::MError(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("error"));
    errorIcon_ = QIcon(QStringLiteral(":/img/error.svg")).pixmap(80, 80);
    warningIcon_ = QIcon(QStringLiteral(":/img/errory.svg")).pixmap(80, 80);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* panel = new QWidget(this);
    panel->setMaximumSize(350, 210);
    panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    outer->addWidget(panel);

    auto* column = new QVBoxLayout(panel);
    column->setSpacing(15);
    column->setContentsMargins(8, 8, 8, 8);
    column->addStretch();
    icon_ = new QLabel(panel);
    icon_->setObjectName(QStringLiteral("icon"));
    column->addWidget(icon_, 0, Qt::AlignHCenter);
    message_ = new QLabel(panel);
    message_->setObjectName(QStringLiteral("message"));
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignCenter);
    message_->setStyleSheet(QStringLiteral("font-size: 14px"));
    column->addWidget(message_);

    foot_ = new QFrame(panel);
    foot_->setObjectName(QStringLiteral("Foot"));
    auto* footRow = new QHBoxLayout(foot_);
    footRow->setContentsMargins(5, 0, 5, 0);
    auto* btns = new QWidget(foot_);
    btns->setObjectName(QStringLiteral("Btns"));
    btns->setCursor(Qt::PointingHandCursor);
    footRow->addWidget(btns);
    auto* row = new QHBoxLayout(btns);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    auto make = [&](const QString& caption, const char* name) {
        auto* b = new QPushButton(caption, btns);
        b->setObjectName(QString::fromLatin1(name));
        b->setFocusPolicy(Qt::NoFocus);
        row->addWidget(b);
        return b;
    };
    redownload_ = make(tr("Redownload"), "redownload");
    retry_ = make(tr("Retry"), "retry");
    exam_ = make(tr("Go to Exam"), "exam");
    support_ = make(tr("Support"), "support");
    help_ = make(QString(), "help");
    row->addStretch();
    column->addWidget(foot_);
    column->addStretch();

    connect(retry_, &QPushButton::clicked, this, &MError::RetryClicked);
    connect(redownload_, &QPushButton::clicked, this, &MError::RedownloadClicked);
    connect(exam_, &QPushButton::clicked, this, &MError::GoToExamClicked);
    connect(support_, &QPushButton::clicked, this, &MError::SupportClicked);
    connect(help_, &QPushButton::clicked, this, [this] { platform::OpenUrl(HelpUrl()); });
    hide();
}

QUrl MError::HelpUrl() const
{
    return QUrl(QStringLiteral("https://") + view::HelpSite() + QStringLiteral("/player/help/") + anchor_);
}

void MError::ShowError(int code, int value, const QString& text)
{
    const ErrorEntry e = LookupError(code, value, text);
    if (e.hidden) {
        hide();
        return;
    }
    warning_ = e.warning;
    icon_->setPixmap(e.warning ? warningIcon_ : errorIcon_);
    message_->setText(e.message);
    help_->hide();
    redownload_->setVisible(e.redownload);
    retry_->setVisible(e.retry);
    exam_->setVisible(e.goToExam);
    support_->setVisible(e.support);
    foot_->setVisible(e.HasButtonRow());
    if (!e.helpCaption.isEmpty()) {
        help_->setText(e.helpCaption);
        help_->show();
        anchor_ = e.helpAnchor;
    }
    show();
}
