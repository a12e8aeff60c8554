// WAction — the entry of every context menu: a widget action whose widget is a label with the
// entry text, so the menu style sheet's label rules apply. Interface thread only; the menu
// owns the label it asks for.
#pragma once

#include <QString>
#include <QWidgetAction>

class WAction : public QWidgetAction {
    Q_OBJECT
public:
    WAction(const QString& text, QObject* parent);

protected:
    QWidget* createWidget(QWidget* parent) override;
};
