// MError
#include "view/error_overlay.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QUrl>
#include <QVBoxLayout>
#include <QVector>

#include <algorithm>

#include "platform/desktop.h"
#include "view/error_catalogue.h"
#include "view/help_site.h"
#include "view/title_bar.h"

namespace {
// The panel's width when the overlay has room for it, and the icon's full size.
constexpr int kPanelWidth = 350;
constexpr int kIconSize = 80;
// Space kept between the panel and the overlay's edges.
constexpr int kRoom = 8;
}  // namespace

MError::MError(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("error"));
    errorIcon_ = QIcon(QStringLiteral(":/img/error.svg"));
    warningIcon_ = QIcon(QStringLiteral(":/img/errory.svg"));

    // Placed by FitPanel, not by a layout: its size follows its content.
    panel_ = new QWidget(this);
    auto* column = new QVBoxLayout(panel_);
    column->setSpacing(15);
    column->setContentsMargins(8, 8, 8, 8);
    icon_ = new QLabel(panel_);
    icon_->setObjectName(QStringLiteral("icon"));
    column->addWidget(icon_, 0, Qt::AlignHCenter);
    message_ = new QLabel(panel_);
    message_->setObjectName(QStringLiteral("message"));
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignCenter);
    message_->setStyleSheet(QStringLiteral("font-size: 14px"));
    column->addWidget(message_);

    foot_ = new QFrame(panel_);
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
    // The buttons share the whole row, so one, two or three of them make one balanced bar.
    auto make = [&](const QString& caption, const char* name) {
        auto* b = new QPushButton(caption, btns);
        b->setObjectName(QString::fromLatin1(name));
        b->setFocusPolicy(Qt::NoFocus);
        // Never narrower than the caption: a row too wide for the panel widens the panel.
        b->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
        row->addWidget(b, 1);
        return b;
    };
    redownload_ = make(tr("Redownload"), "redownload");
    retry_ = make(tr("Retry"), "retry");
    exam_ = make(tr("Go to Exam"), "exam");
    support_ = make(tr("Support"), "support");
    help_ = make(QString(), "help");
    column->addWidget(foot_);

    connect(retry_, &QPushButton::clicked, this, &MError::RetryClicked);
    connect(redownload_, &QPushButton::clicked, this, &MError::RedownloadClicked);
    connect(exam_, &QPushButton::clicked, this, &MError::GoToExamClicked);
    connect(support_, &QPushButton::clicked, this, &MError::SupportClicked);
    connect(help_, &QPushButton::clicked, this, [this] { platform::OpenUrl(HelpUrl()); });
    panel_->installEventFilter(this);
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
    FitPanel();
    show();
    // Where a user's report of "it showed an error" starts: the code and value, never the text.
    qInfo("error %d-%d shown", code, value);
}

void MError::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    FitPanel();
}

void MError::SetIconSize(int pixels)
{
    // Rendered again only when the size or the kind of icon changed.
    const int key = pixels * 2 + (warning_ ? 1 : 0);
    if (key == iconKey_)
        return;
    iconKey_ = key;
    icon_->setVisible(pixels > 0);
    if (pixels > 0)
        icon_->setPixmap((warning_ ? warningIcon_ : errorIcon_).pixmap(pixels, pixels));
}

int MError::PanelHeight(int width, int icon) const
{
    // The column's own sum: margins, each item shown and the spacing between items.
    const auto* column = static_cast<const QVBoxLayout*>(panel_->layout());
    const QMargins m = column->contentsMargins();
    QVector<int> items;
    if (icon > 0)
        items << icon;
    items << message_->heightForWidth(width - m.left() - m.right());
    if (foot_->isVisibleTo(panel_))
        items << foot_->sizeHint().height();
    int height = m.top() + m.bottom() + column->spacing() * (items.size() - 1);
    for (int h : items)
        height += h;
    return height;
}

int MError::TitleBand() const
{
    // The title bar lies over the top of the player screen (hidden after a few idle seconds).
    const WHead* head = parentWidget() ? parentWidget()->findChild<WHead*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    return head ? std::max(0, head->geometry().bottom() + 1 - y()) : 0;
}

void MError::FitPanel()
{
    // The row of buttons never gets less than its captions need.
    const int buttons = foot_->isVisibleTo(panel_) ? foot_->minimumSizeHint().width() + 16 : 0;
    const int widest = std::max(width() - 2 * kRoom, 1);
    QVector<int> widths;
    for (int w = std::max(kPanelWidth, buttons); w < widest; w += 100)
        widths << w;
    widths << widest;
    // Clear of the title bar, a larger icon before a narrower panel.
    const int band = TitleBand();
    for (int icon : {kIconSize, 56, 40, 0})
        for (int w : widths)
            if (PanelHeight(w, icon) <= height() - band - 2 * kRoom) {
                SetIconSize(icon);
                const int h = PanelHeight(w, icon);
                // In the middle of the overlay unless that reaches under the title bar.
                const int y = std::max((height() - h) / 2, band > 0 ? band + kRoom : 0);
                panel_->setGeometry((width() - w) / 2, y, w, h);
                return;
            }
    // No room beside the title bar: as low as possible, the widest panel without an icon, so
    // that the least of it lies under the bar (which hides after a few idle seconds). Only when
    // even that is too tall is it cut at the bottom.
    SetIconSize(0);
    const int h = PanelHeight(widest, 0);
    panel_->setGeometry((width() - widest) / 2, std::max(0, height() - kRoom - h), widest, h);
}

bool MError::eventFilter(QObject* watched, QEvent* event)
{
    // Whatever changed inside the panel (a caption, a button shown) may change its size.
    if (watched == panel_ && event->type() == QEvent::LayoutRequest)
        FitPanel();
    return QFrame::eventFilter(watched, event);
}
