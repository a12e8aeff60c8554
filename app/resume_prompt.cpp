// WResume — see resume_prompt.h.
#include "app/resume_prompt.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>

#include "library/content.h"
#include "store/settings.h"
#include "view/icon_button.h"

// Floats a small bar over the player, with one button to continue at a stored second and one to
// dismiss the offer. A click on the first only sends that second out as a signal; the jump is the
// receiver's work. Withdrawing sets the second back to -1, so the same field tells whether an
// offer stands.
WResume::WResume(QWidget* player)
    : QFrame(player)
{
    setObjectName(QStringLiteral("resume"));
    setStyleSheet(QStringLiteral("#resume {background: rgba(0, 0, 0, 0.7); border-radius: 4px;}"
                                 "#resume QPushButton#continueAt {color: #FFF; border: none; padding: 6px 8px;"
                                 " font-size: 14px; font-weight: bold;}"));
    // Left to right is assumed while no settings object exists. Place() reads this direction to
    // choose the corner.
    const bool ltr = !gSettings || gSettings->ltr.load();
    setLayoutDirection(ltr ? Qt::LeftToRight : Qt::RightToLeft);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(0);
    button_ = new QPushButton(this);
    button_->setObjectName(QStringLiteral("continueAt"));
    button_->setCursor(Qt::PointingHandCursor);
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setFlat(true);
    layout->addWidget(button_);
    dismiss_ = new BButton(QStringLiteral("close"), tr("Dismiss"), 12, 24);
    dismiss_->setObjectName(QStringLiteral("dismiss"));
    layout->addWidget(dismiss_);
    connect(button_, &QPushButton::clicked, this, [this] { Q_EMIT ContinueClicked(second_); });
    connect(dismiss_, &QPushButton::clicked, this, [this] {
        // Withdrawn before the signal, so its receivers already see -1 from Second().
        Withdraw();
        Q_EMIT Dismissed();
    });
    player->installEventFilter(this);
    hide();
}

void WResume::Offer(int second)
{
    second_ = second;
    // The time reads left to right in every language.
    button_->setText(tr("Continue at %1").arg(QChar(0x2066) + DurationText(second) + QChar(0x2069)));
    // The new text can change the width, which Place() needs for the right-hand corner.
    adjustSize();
    Place();
    show();
    raise();
}

void WResume::Withdraw()
{
    second_ = -1;
    hide();
}

void WResume::Place()
{
    const QWidget* player = parentWidget();
    const int margin = 16, top = 56;
    // In a player 1000 wide, a bar 200 wide lands at x 784 right to left, and at 16 otherwise.
    move(layoutDirection() == Qt::RightToLeft ? player->width() - width() - margin : margin, top);
}

bool WResume::eventFilter(QObject* watched, QEvent* event)
{
    // A hidden bar can be skipped, since Offer() places it again before showing it.
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        Place();
    return QFrame::eventFilter(watched, event);
}
