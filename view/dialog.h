// WDialog — the program's one dialog: a frameless dark box with an optional title line, a body
// (a rich-text message or any widget) and a row of equal buttons along its bottom edge. Its look
// comes entirely from the application style sheet ("head", "btns"). Assistive technology reads
// it as a dialog named by its title line (the program's name without one), with the message
// as its description.
//
// Ownership: a dialog made on the heap with a parent belongs to that parent; pressing any
// button schedules it for deletion (deleteLater), closes it (a rejection unless the action says
// otherwise) and then runs the button's action. Escape only hides it. A caller that keeps the
// dialog itself must hold it through a QPointer, since a button press deletes it once control
// returns to an event loop.
// Thread: user interface thread only.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPoint>
#include <QPointer>

#include <functional>

class QHBoxLayout;
class QVBoxLayout;
class QWidget;

class WDialog : public QDialog {
    Q_OBJECT
public:
    explicit WDialog(QWidget* parent = nullptr);

    // Appends a button (left to right in call order); `action` may be empty.
    WDialog* AddButton(const QString& caption, const std::function<void()>& action = {});
    // Makes a word-wrapped rich-text label "<div>text</div>" the body and fixes the dialog's
    // height to what the label needs at the dialog's width plus the title line and the button
    // row (fixed again when the width changes); `open` shows the dialog at once without
    // blocking.
    WDialog* SetText(const QString& text, bool open = false);
    // Shows the title line with `text`.
    void SetTitle(const QString& text);
    // Makes `widget` the body (the dialog takes it over; the previous body is taken out of the
    // layout, not deleted).
    void SetWidget(QWidget* widget);

protected:
    // Drags the dialog with the left button held anywhere on it.
    bool event(QEvent* event) override;
    // A dialog with a parent is centred on the parent's top-level window whenever it is shown,
    // and again when it changes size while shown, unless the user has dragged it.
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ReplaceBody(QWidget* widget);
    void CentreOnParent();
    void FitText();

    QWidget* body_;
    QLabel* head_;
    QVBoxLayout* layout_;
    QHBoxLayout* buttonLayout_;
    QPointer<QLabel> text_;   // the SetText label, while it is the body
    bool dragging_ = false;
    bool movedByUser_ = false;
    QPoint dragOrigin_;  // screen coordinates
};
