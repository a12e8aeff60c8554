// WDialog — see dialog.h.
#include "app/dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

// Builds a frameless, application-modal dialog as one column: a title that stays hidden until it
// gets text, a replaceable body and a row of buttons. Text and custom widgets enter through the
// same body swap, which leaves title and buttons in place. Without a window frame there is nothing
// to drag, so the dialog moves itself by following the mouse events that reach it.
WDialog::WDialog(QWidget* parent) : QDialog(parent, Qt::WindowFlags())
{
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setMinimumSize(330, 100);

    layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    head = new QLabel(this);
    layout->addWidget(head);
    head->hide();
    head->setObjectName(QStringLiteral("head"));

    body = new QWidget;
    layout->addWidget(body);

    auto* buttons = new QFrame(this);
    layout->addWidget(buttons);
    buttons->setObjectName(QStringLiteral("btns"));
    buttonLayout = new QHBoxLayout(buttons);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->setSpacing(1);

    if (parent) {
        const QWidget* top = parent->window();
        // Both centres are taken in global coordinates, so a parent nested deep in its window
        // works too. With centres at x 900 and x 320 the dialog moves right by 580.
        const QPoint parentCentre = top->mapToGlobal(QPoint(top->width() / 2, top->height() / 2));
        const QPoint ownCentre = mapToGlobal(QPoint(width() / 2, height() / 2));
        move(pos() + parentCentre - ownCentre);
    }
}

WDialog* WDialog::AddButton(const QString& caption, const std::function<void()>& action)
{
    auto* button = new QPushButton(caption, this);
    buttonLayout->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this, action] {
        // Only schedules the deletion, so the dialog still exists while the action runs. The
        // action follows close() because closing a visible dialog rejects it, which would
        // overwrite a result the action had set.
        deleteLater();
        close();
        if (action)
            action();
    });
    return this;
}

WDialog* WDialog::SetText(const QString& text, bool open)
{
    auto* label = new QLabel(this);
    label->setText(QStringLiteral("<div>") + text + QStringLiteral("</div>"));
    ReplaceBody(label);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    label->setStyleSheet(QStringLiteral("font-size: 14px; margin: 0; padding: 20px; line-height: 2.5"));
    label->setWordWrap(true);
    label->setMinimumHeight(80);
    // Shown before the height is read, so that the layout has given the wrapped text its real
    // height; a label 80 high then fixes the dialog at 120.
    if (open)
        QDialog::open();
    setFixedHeight(label->height() + 40);
    return this;
}

void WDialog::SetTitle(const QString& text)
{
    head->setText(text);
    head->show();
}

void WDialog::SetWidget(QWidget* widget)
{
    ReplaceBody(widget);
}

void WDialog::ReplaceBody(QWidget* widget)
{
    // replaceWidget searches nested layouts too; the old body stays alive, only unparented
    // from the layout.
    delete layout->replaceWidget(body, widget, Qt::FindChildrenRecursively);
    // Still a child of the dialog: without hiding it would paint over the top-left corner.
    if (body && body != widget)
        body->hide();
    // The next swap looks up this pointer in the layout, so it must name the widget now shown.
    body = widget;
}

bool WDialog::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(e);
        dragging = me->button() == Qt::LeftButton;
        if (dragging)
            dragOrigin = me->globalPos();
        break;
    }
    case QEvent::MouseButtonRelease:
        dragging = false;
        break;
    case QEvent::MouseMove:
        if (dragging) {
            auto* me = static_cast<QMouseEvent*>(e);
            move(pos() + me->globalPos() - dragOrigin);
            // Moves the origin along with the cursor: going from 100 to 110 shifts the window by
            // 10, and without this the next event would add those 10 again.
            dragOrigin = me->globalPos();
        }
        break;
    default:
        break;
    }
    return QDialog::event(e);
}
