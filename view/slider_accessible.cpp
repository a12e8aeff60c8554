// AWSlider
#include "view/slider_accessible.h"

#include <QAccessible>

#include <algorithm>
#include <cmath>

#include "view/seek_slider.h"
#include "view/volume_control.h"

namespace {

// Gives Qt an accessible interface for a WSlider and answers from the slider's current state. Qt
// passes the factory a class name and an object, and a null result means that this factory has
// nothing to offer. Names, spoken values and the limit on seeking depend on the kind of slider,
// which is worked out anew from its parent and object name at each request.
QAccessibleInterface* ViewFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("WSlider") && object && object->isWidgetType())
        return new AWSlider(static_cast<WSlider*>(object));
    return nullptr;
}

}  // namespace

AWSlider::AWSlider(WSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

WSlider* AWSlider::Slider() const
{
    return static_cast<WSlider*>(widget());
}

AWSlider::Kind AWSlider::KindOf(const WSlider* slider)
{
    // The parent is tested before the name, so a slider held by one of these controls keeps its
    // kind whatever it is called. A null parent fails both casts.
    if (qobject_cast<const WGain*>(slider->parent()))
        return Kind::Volume;
    if (qobject_cast<const WRate*>(slider->parent()))
        return Kind::Speed;
    if (slider->objectName() == QLatin1String("seek"))
        return Kind::Seek;
    return Kind::Other;
}

QString AWSlider::SpokenTime(int seconds)
{
    seconds = std::max(seconds, 0);
    // 3725 seconds splits into 1, 2 and 5. Parts that are zero are left out, except that a
    // duration of 0 still gets its seconds, so the text is not empty.
    const int h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    QStringList parts;
    // One key for one and one for more: the catalogues hold plain texts, no plural forms.
    if (h > 0)
        parts << (h == 1 ? tr("%1 hour") : tr("%1 hours")).arg(h);
    if (m > 0)
        parts << (m == 1 ? tr("%1 minute") : tr("%1 minutes")).arg(m);
    if (s > 0 || parts.isEmpty())
        parts << (s == 1 ? tr("%1 second") : tr("%1 seconds")).arg(s);
    return parts.join(QLatin1Char(' '));
}

QString AWSlider::ValueText() const
{
    const WSlider* s = Slider();
    switch (KindOf(s)) {
    case Kind::Seek:
        return tr("%1 of %2").arg(SpokenTime(s->value()), SpokenTime(s->maximum()));
    case Kind::Volume:
        return tr("%1%").arg(s->value());
    case Kind::Speed:
        return WRate::SpeedText(s->value());
    case Kind::Other:
        break;
    }
    return QString::number(s->value());
}

QString AWSlider::text(QAccessible::Text t) const
{
    const WSlider* s = Slider();
    const Kind kind = KindOf(s);
    switch (t) {
    case QAccessible::Name:
        // A name set on the widget itself wins over the built-in ones.
        if (!s->accessibleName().isEmpty())
            return s->accessibleName();
        switch (kind) {
        case Kind::Seek: return tr("Position");
        case Kind::Volume: return tr("Volume");
        case Kind::Speed: return tr("Speed");
        case Kind::Other: break;
        }
        return QAccessibleWidget::text(t);   // its label in a form
    case QAccessible::Value:
        return ValueText();
    case QAccessible::Description:
        // The AT-SPI value carries numbers only: the words go into the description too, so a
        // screen reader can read them on request.
        if (kind == Kind::Seek) {
            const int loaded = int(std::lround(s->Loaded() * s->maximum()));
            return tr("%1; downloaded: %2").arg(ValueText(), SpokenTime(loaded));
        }
        return ValueText();
    default:
        return QAccessibleWidget::text(t);
    }
}

void* AWSlider::interface_cast(QAccessible::InterfaceType t)
{
    // The cast matters because of the two base classes: the caller gets a bare pointer and needs
    // the address of the value interface part.
    if (t == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

QVariant AWSlider::currentValue() const
{
    return Slider()->value();
}

void AWSlider::setCurrentValue(const QVariant& value)
{
    WSlider* s = Slider();
    int v = std::clamp(value.toInt(), s->minimum(), s->maximum());
    if (KindOf(s) == Kind::Seek)
        v = std::min(v, int(std::floor(s->Loaded() * s->maximum())));
    s->setValue(v);
}

QVariant AWSlider::maximumValue() const
{
    return Slider()->maximum();
}

QVariant AWSlider::minimumValue() const
{
    return Slider()->minimum();
}

QVariant AWSlider::minimumStepSize() const
{
    return Slider()->singleStep();
}

void InstallViewAccessibility()
{
    QAccessible::installFactory(ViewFactory);
}
