// ABLoad — what assistive technology reads of the exam screen's text button (BLoad): a button
// named by its caption, busy while its spinner turns; "press" does what a click does.
// The exam's clocks are read as ATimeLeft (exam/time_left.h); the exam screen is a pane whose
// children include its floating attempt clock.
// InstallExamAccessibility() registers the factory; call it once after the application object
// exists. Interface thread only.
#pragma once

#include <QAccessibleWidget>

class BLoad;

class ABLoad : public QAccessibleWidget {
public:
    explicit ABLoad(BLoad* button);
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& action) override;

private:
    BLoad* Button() const;
};

void InstallExamAccessibility();
