// WAction
#include "view/menu_action.h"

#include <QLabel>
#include <QMenu>

WAction::WAction(const QString& text, QObject* parent) : QWidgetAction(parent)
{
    setText(text);
    // Triggered by assistive technology (its "press" on the entry) the menu would stay open
    // over what the entry opens: close it first, as a click does.
    connect(this, &QAction::triggered, this, [this] {
        const auto menus = associatedWidgets();
        for (QWidget* w : menus)
            if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->isVisible())
                menu->close();
    });
}

QWidget* WAction::createWidget(QWidget* parent)
{
    // The label ignores mouse presses, so clicks fall through to the menu, which triggers us.
    return new QLabel(text(), parent);
}
