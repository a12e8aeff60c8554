// BLoad
#include "exam/load_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

#include "view/progress_ring.h"

// Shows a caption with a spinner and lets one flag decide whether a click counts. SetBusy changes
// the flag and the spinner together, so what is shown matches what mouseReleaseEvent will accept.
BLoad::BLoad(const QString& caption, QWidget* parent) : QFrame(parent)
{
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 7);
    layout->setSpacing(6);
    // Shares the spare width equally with the stretch after the caption, which keeps spinner and
    // caption centred as a pair.
    layout->addStretch();
    spinner_ = new WLoad(this, 12, 2, 0, QColor(QStringLiteral("#FFF")));
    spinner_->setObjectName(QStringLiteral("spinner"));
    layout->addWidget(spinner_);
    caption_ = new QLabel(caption, this);
    layout->addWidget(caption_);
    layout->addStretch();
}

void BLoad::SetBusy(bool busy)
{
    busy_ = busy;
    // WLoad shows itself and spins below 1 and hides at 1.
    spinner_->SetValue(busy ? 0.0 : 1.0);
}

QString BLoad::Caption() const
{
    return caption_->text();
}

void BLoad::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    if (!busy_)
        Q_EMIT Clicked();
}
