// BButton
#include "view/icon_button.h"

#include <QEvent>
#include <QIcon>

// Builds a flat icon button of fixed size. The constructor and SetIconName both turn a bare icon
// name into a resource path through IconPath, and event keeps the accessible name in step with
// later tool tips.
BButton::BButton(const QString& icon, const QString& tip, int iconSize, int w, int h, int padding,
                 QWidget* parent)
    : QPushButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setToolTip(tip);
    setAccessibleName(tip);
    // With w 34 and h 0 the button is 34 by 34.
    setFixedSize(w, h ? h : w);
    setIcon(QIcon(IconPath(icon)));
    setIconSize(QSize(iconSize, iconSize));
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    if (padding != 0)
        setStyleSheet(QStringLiteral("QPushButton {padding-bottom: %1}").arg(padding));
}

void BButton::SetIconName(const QString& icon)
{
    setIcon(QIcon(IconPath(icon)));
}

QString BButton::IconPath(const QString& icon)
{
    return QStringLiteral(":/img/") + icon + QStringLiteral(".svg");
}

bool BButton::event(QEvent* event)
{
    // A button that changes what it does changes its tip: its accessible name follows.
    if (event->type() == QEvent::ToolTipChange)
        setAccessibleName(toolTip());
    return QPushButton::event(event);
}
