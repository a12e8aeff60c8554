// AWSlider — what assistive technology reads of a WSlider (through Qt's accessibility bridge):
// the seek slider as "Position" with its value in words ("2 minutes 10 seconds of 5 minutes")
// and the downloaded part, the volume slider as a percentage, the speed slider as the speed.
// The value interface works in the slider's own units (seconds, 0..100, 0..35); setting the
// seek value never goes past the downloaded part, as a click cannot.
// InstallViewAccessibility() registers the factory that hands these out; call it once after
// the application object exists. Interface thread only.
#pragma once

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QString>

class WSlider;

class AWSlider : public QAccessibleWidget, public QAccessibleValueInterface {
    Q_DECLARE_TR_FUNCTIONS(AWSlider)
public:
    enum class Kind { Seek, Volume, Speed, Other };

    explicit AWSlider(WSlider* slider);

    // Which slider of the control bar this is: the volume and speed controls hold theirs,
    // the seek slider is named "seek". Asked on every call: the interface may be made while
    // the slider is still being set up.
    static Kind KindOf(const WSlider* slider);
    // A duration in words in the interface language: "1 hour 2 minutes 5 seconds",
    // "5 minutes", "0 seconds". seconds below 0 count as 0.
    static QString SpokenTime(int seconds);

    QString text(QAccessible::Text t) const override;
    void* interface_cast(QAccessible::InterfaceType t) override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

private:
    WSlider* Slider() const;
    QString ValueText() const;
};

void InstallViewAccessibility();
