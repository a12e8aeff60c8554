// WTimeLeft — a label showing a clock that runs down once a second (the exam's attempt clock,
// the retake countdown line), and ATimeLeft, what assistive technology reads of it.
//
// A screen reader reads the time left on request, in words ("4 minutes 10 seconds left"), but
// is not told of every second: the label keeps one accessible name (so the toolkit sends no
// name change per tick) and says a change of its description only when the minute changes.
// InstallExamAccessibility() hands out ATimeLeft. Interface thread only.
#pragma once

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QLabel>

class WTimeLeft : public QLabel {
    Q_OBJECT
public:
    // name: what assistive technology calls the clock.
    WTimeLeft(const QString& name, QWidget* parent);

    // Shows text for `seconds` left (below 0 counts as 0).
    void SetLeft(qint64 seconds, const QString& text);
    qint64 Left() const { return left_; }

private:
    qint64 left_ = -1;
};

class ATimeLeft : public QAccessibleWidget {
    Q_DECLARE_TR_FUNCTIONS(ATimeLeft)
public:
    explicit ATimeLeft(WTimeLeft* label);
    // Name: the clock's name; Description: the time left in words.
    QString text(QAccessible::Text t) const override;
    // "4 minutes 10 seconds left" in the interface language.
    static QString Spoken(qint64 seconds);

private:
    WTimeLeft* Label() const;
};
