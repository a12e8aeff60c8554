// AText — what assistive technology reads of the text viewer (MText): a read-only document
// named by its entry, whose whole text, caret and selection are read through the text
// interface (a screen reader reads the page line by line, word by word, or all at once).
// Offsets are positions in the viewer's document, as QTextCursor counts them.
// The library's accessibility factory (InstallLibraryAccessibility) hands it out.
// Interface thread only.
#pragma once

#include <QAccessibleWidget>

class MText;

class AText : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit AText(MText* viewer);

    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType t) override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    using QAccessibleWidget::text;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    MText* Viewer() const;
};
