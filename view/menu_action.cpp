// WAction
#include "view/menu_action.h"

#include <QLabel>

WAction::WAction(const QString& text, QObject* parent) : QWidgetAction(parent)
{
    setText(text);
}

QWidget* WAction::createWidget(QWidget* parent)
{
    // The label ignores mouse presses, so clicks fall through to the menu, which triggers us.
    return new QLabel(text(), parent);
}
