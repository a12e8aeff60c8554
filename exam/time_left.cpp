// WTimeLeft, ATimeLeft
#include "exam/time_left.h"

#include <QAccessible>

#include "view/slider_accessible.h"

// Keeps the seconds left and leaves their wording to ATimeLeft, which reads the stored value each
// time a description is asked for. SetLeft therefore stores the new value before it sends the
// change event. Until its first call the value is negative and the description is empty.
WTimeLeft::WTimeLeft(const QString& name, QWidget* parent) : QLabel(parent)
{
    // With an accessible name of its own, a QLabel does not announce each new text.
    setAccessibleName(name);
}

void WTimeLeft::SetLeft(qint64 seconds, const QString& text)
{
    seconds = qMax<qint64>(seconds, 0);
    // Going from 120 to 119 changes the minute from 2 to 1 and sends the event; 119 to 118 does
    // not.
    const bool newMinute = left_ < 0 || seconds / 60 != left_ / 60;
    left_ = seconds;
    setText(text);
    if (newMinute) {
        QAccessibleEvent event(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
}

ATimeLeft::ATimeLeft(WTimeLeft* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

WTimeLeft* ATimeLeft::Label() const
{
    return static_cast<WTimeLeft*>(widget());
}

QString ATimeLeft::Spoken(qint64 seconds)
{
    return tr("%1 left").arg(AWSlider::SpokenTime(static_cast<int>(qBound<qint64>(0, seconds, INT_MAX))));
}

QString ATimeLeft::text(QAccessible::Text t) const
{
    if (t == QAccessible::Description)
        return Label()->Left() < 0 ? QString() : Spoken(Label()->Left());
    return QAccessibleWidget::text(t);
}
