// WDialog — see dialog.h.
#include "view/dialog.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

WDialog::WDialog(QWidget* parent) : QDialog(parent, Qt::WindowFlags())
{
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setMinimumSize(330, 100);
    // A screen reader says the dialog's name when it opens: the title line, or the program.
    setAccessibleName(QCoreApplication::applicationName());

    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);

    head_ = new QLabel(this);
    layout_->addWidget(head_);
    head_->hide();
    head_->setObjectName(QStringLiteral("head"));

    body_ = new QWidget;
    layout_->addWidget(body_);

    auto* buttons = new QFrame(this);
    layout_->addWidget(buttons);
    buttons->setObjectName(QStringLiteral("btns"));
    buttonLayout_ = new QHBoxLayout(buttons);
    buttonLayout_->setContentsMargins(0, 0, 0, 0);
    buttonLayout_->setSpacing(1);
}

WDialog* WDialog::AddButton(const QString& caption, const std::function<void()>& action)
{
    auto* button = new QPushButton(caption, this);
    buttonLayout_->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this, action] {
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
    text_ = label;
    setAccessibleDescription(QTextDocumentFragment::fromHtml(text).toPlainText().simplified());
    if (open)
        QDialog::open();
    FitText();
    return this;
}

void WDialog::FitText()
{
    if (!text_ || text_ != body_)
        return;
    // As tall as the message needs at the width the dialog has now, with the title line and the
    // button row as tall as the program's font makes them: the label's height before the dialog
    // is laid out, or a fixed allowance for the row, would cut the last lines off.
    ensurePolished();
    layout_->invalidate();
    setFixedHeight(layout_->totalHeightForWidth(width()));
}

void WDialog::SetTitle(const QString& text)
{
    head_->setText(text);
    head_->show();
    setAccessibleName(text);
}

void WDialog::SetWidget(QWidget* widget)
{
    ReplaceBody(widget);
}

void WDialog::ReplaceBody(QWidget* widget)
{
    // replaceWidget searches nested layouts too; the old body stays alive as a child.
    delete layout_->replaceWidget(body_, widget, Qt::FindChildrenRecursively);
    // Still a child of the dialog: without hiding it would paint over the top-left corner.
    if (body_ && body_ != widget)
        body_->hide();
    body_ = widget;
}

void WDialog::CentreOnParent()
{
    const QWidget* parent = parentWidget();
    if (!parent)
        return;
    const QWidget* top = parent->window();
    const QPoint parentCentre = top->mapToGlobal(QPoint(top->width() / 2, top->height() / 2));
    const QPoint ownCentre = mapToGlobal(QPoint(width() / 2, height() / 2));
    move(pos() + parentCentre - ownCentre);
}

void WDialog::showEvent(QShowEvent* e)
{
    // Centred for the size it shows with, not the size it had when it was built.
    movedByUser_ = false;
    FitText();
    CentreOnParent();
    QDialog::showEvent(e);
}

void WDialog::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    if (e->size().width() != e->oldSize().width())
        FitText();
    // SetText fixes the height once the dialog is open; a dialog the user placed stays put.
    if (isVisible() && !movedByUser_)
        CentreOnParent();
}

bool WDialog::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(e);
        dragging_ = me->button() == Qt::LeftButton;
        if (dragging_) {
            dragOrigin_ = me->globalPos();
            // The press reached us because the child under the pointer ignored it; the moves
            // would still go to that child (a rich-text label swallows them), so take them.
            grabMouse();
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        if (dragging_)
            releaseMouse();
        dragging_ = false;
        break;
    case QEvent::MouseMove:
        if (dragging_) {
            auto* me = static_cast<QMouseEvent*>(e);
            move(pos() + me->globalPos() - dragOrigin_);
            movedByUser_ = true;
            dragOrigin_ = me->globalPos();
        }
        break;
    default:
        break;
    }
    return QDialog::event(e);
}
