// MError
#include "server/error_overlay.h"

#include <QHBoxLayout>
#include <QUrl>
#include <QVBoxLayout>
#include <QVector>

#include <algorithm>

#include "platform/desktop.h"
#include "server/error_catalogue.h"
#include "view/help_site.h"

namespace {
// The panel's width when the overlay has room for it, and the icon's full size.
constexpr int kPanelWidth = 350;
constexpr int kIconSize = 80;
// Space kept between the panel and the overlay's edges.
constexpr int kRoom = 8;
}  // namespace

// Builds the panel once with all its buttons; ShowError later only switches their visibility and
// texts. The overlay hides itself at the end, as a child widget would otherwise appear together
// with its parent.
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
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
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
    // The address is built at the click, so it carries the anchor of the latest error that had a
    // help button.
    connect(help_, &QPushButton::clicked, this, [this] { platform::OpenUrl(HelpUrl()); });
    hide();
}

QUrl MError::HelpUrl() const
{
    return QUrl(QStringLiteral("https://") + view::HelpSite() + QStringLiteral("/player/help/") + anchor_);
}

// Fills the panel from the catalogue entry and shows it. A hidden entry also takes down an error
// already on display. The order matters: texts and visibility are settled before FitPanel, because
// it measures them, and show() comes last so that the overlay appears in its final arrangement.
void MError::ShowError(int code, int value, const QString& text)
{
    const ErrorEntry e = LookupError(code, value, text);
    if (e.hidden) {
        hide();
        return;
    }
    warning_ = e.warning;
    iconSize_ = 0;   // the icon changed: FitPanel renders it again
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
}

void MError::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    FitPanel();
}

void MError::SetIconSize(int pixels)
{
    // Same size and a picture present: nothing to render. ShowError resets iconSize_ to 0 so that
    // a change from warning to error gets past this check at the first size tried.
    if (pixels == iconSize_ && !icon_->pixmap(Qt::ReturnByValue).isNull())
        return;
    iconSize_ = pixels;
    icon_->setVisible(pixels > 0);
    if (pixels > 0)
        icon_->setPixmap((warning_ ? warningIcon_ : errorIcon_).pixmap(pixels, pixels));
}

// Looks for the largest icon, and with it the narrowest panel, that fits the height. An overlay of
// 800 x 500 leaves 784 x 484; with a short button row the widths tried are 350, 450, 550, 650, 750
// and 784, first with the 80 pixel icon, then with 56, 40 and none.
void MError::FitPanel()
{
    // isVisibleTo asks whether the row would show along with the panel, which works while the
    // overlay itself is still hidden; the 16 is the column's 8 pixel margin on both sides.
    const QSize area = size() - QSize(2 * kRoom, 2 * kRoom);
    // The row of buttons never gets less than its captions need.
    const int buttons = foot_->isVisibleTo(panel_) ? foot_->minimumSizeHint().width() + 16 : 0;
    // At least 1, as a very small overlay would make the area negative. If this is no wider than
    // the first candidate, the loop adds nothing and only this width is tried.
    const int widest = std::max(area.width(), 1);
    QVector<int> widths;
    for (int w = std::max(kPanelWidth, buttons); w < widest; w += 100)
        widths << w;
    widths << widest;
    auto place = [this](int w) {
        const int h = panel_->heightForWidth(w);
        panel_->setGeometry((width() - w) / 2, std::max(0, (height() - h) / 2), w, h);
    };
    for (int icon : {kIconSize, 56, 40, 0}) {
        SetIconSize(icon);
        // Drops the layout's cached sizes, so the heights below are measured with the icon just
        // set.
        panel_->layout()->invalidate();
        for (int w : widths) {
            if (panel_->heightForWidth(w) <= area.height()) {
                place(w);
                return;
            }
        }
    }
    // Too small for any arrangement: the widest panel without an icon, cut at the bottom.
    place(widest);
}
