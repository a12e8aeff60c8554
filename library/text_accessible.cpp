// AText
#include "library/text_accessible.h"

#include <QFontMetrics>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

#include "library/text_viewer.h"

// Maps the accessibility text interface onto the viewer's QTextCursor and document. Reads take a
// copy of the viewer's cursor or a fresh one, and a change takes effect only once that cursor is
// set back on the viewer. Offsets from outside are clamped to the range from 0 to characterCount()
// before they reach a cursor, since assistive technology may hold offsets from an earlier text. No
// state is kept here, so each call sees the current document.
AText::AText(MText* viewer) : QAccessibleWidget(viewer, QAccessible::Document) {}

MText* AText::Viewer() const
{
    // The cast holds because the constructor accepts only an MText.
    return static_cast<MText*>(widget());
}

QAccessible::State AText::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    s.multiLine = true;
    s.selectableText = true;
    return s;
}

void* AText::interface_cast(QAccessible::InterfaceType t)
{
    // The text interface is a second base class at its own address, so the cast must come before
    // the conversion to void*.
    if (t == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

void AText::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    // The offsets are already zero here, so a wrong index or a missing selection reports an empty
    // range.
    const QTextCursor cursor = Viewer()->textCursor();
    if (selectionIndex != 0 || !cursor.hasSelection())
        return;
    *startOffset = cursor.selectionStart();
    *endOffset = cursor.selectionEnd();
}

int AText::selectionCount() const
{
    return Viewer()->textCursor().hasSelection() ? 1 : 0;
}

void AText::addSelection(int startOffset, int endOffset)
{
    // A text cursor holds one selection, so adding one replaces the current one.
    setSelection(0, startOffset, endOffset);
}

void AText::removeSelection(int selectionIndex)
{
    if (selectionIndex != 0)
        return;
    QTextCursor cursor = Viewer()->textCursor();
    cursor.clearSelection();
    Viewer()->setTextCursor(cursor);
}

void AText::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    const int last = characterCount();
    QTextCursor cursor(Viewer()->document());
    // This call moves anchor and caret together; the next moves only the caret, which therefore
    // ends at endOffset even when the offsets are reversed.
    cursor.setPosition(std::clamp(startOffset, 0, last));
    cursor.setPosition(std::clamp(endOffset, 0, last), QTextCursor::KeepAnchor);
    Viewer()->setTextCursor(cursor);
}

int AText::cursorPosition() const
{
    return Viewer()->textCursor().position();
}

void AText::setCursorPosition(int position)
{
    QTextCursor cursor = Viewer()->textCursor();
    // Moving without KeepAnchor also drops any selection.
    cursor.setPosition(std::clamp(position, 0, characterCount()));
    Viewer()->setTextCursor(cursor);
}

QString AText::text(int startOffset, int endOffset) const
{
    // Plain text keeps one character per document position: a paragraph's end is a line
    // break, a picture the object replacement character.
    const QString all = Viewer()->document()->toPlainText();
    startOffset = std::clamp(startOffset, 0, static_cast<int>(all.size()));
    // A negative end means the end of the text, and an end before the start gives an empty string:
    // with 10 characters, (4, -1) reads 4 to 10 and (6, 2) reads nothing.
    endOffset = endOffset < 0 ? all.size() : std::clamp(endOffset, startOffset, static_cast<int>(all.size()));
    return all.mid(startOffset, endOffset - startOffset);
}

int AText::characterCount() const
{
    // Qt counts the final paragraph separator too: "abc" counts 4 and gives 3, which is also the
    // last valid cursor position.
    return Viewer()->document()->characterCount() - 1;
}

QRect AText::characterRect(int offset) const
{
    MText* viewer = Viewer();
    QTextCursor cursor(viewer->document());
    cursor.setPosition(std::clamp(offset, 0, characterCount()));
    QRect r = viewer->cursorRect(cursor);
    const QString c = text(offset, offset + 1);
    // The cursor's rectangle is only a caret, so the width comes from the character; at the end of
    // the text there is none, and 1 pixel remains.
    r.setWidth(c.isEmpty() ? 1 : QFontMetrics(cursor.charFormat().font()).horizontalAdvance(c));
    return QRect(viewer->viewport()->mapToGlobal(r.topLeft()), r.size());
}

int AText::offsetAtPoint(const QPoint& point) const
{
    MText* viewer = Viewer();
    const QPoint local = viewer->viewport()->mapFromGlobal(point);
    // Checked first because cursorForPosition would give the nearest position even for a point
    // outside the view.
    if (!viewer->viewport()->rect().contains(local))
        return -1;
    return viewer->cursorForPosition(local).position();
}

void AText::scrollToSubstring(int startIndex, int endIndex)
{
    MText* viewer = Viewer();
    const int last = characterCount();
    QTextCursor cursor(viewer->document());
    // The end is scrolled to first and the start last, so the start stays visible when the range
    // is taller than the view. The caret is left at the start, with no selection.
    cursor.setPosition(std::clamp(endIndex, 0, last));
    viewer->setTextCursor(cursor);
    viewer->ensureCursorVisible();
    cursor.setPosition(std::clamp(startIndex, 0, last));
    viewer->setTextCursor(cursor);
    viewer->ensureCursorVisible();
}

QString AText::attributes(int offset, int* startOffset, int* endOffset) const
{
    // No text attributes are told: the whole text is one run.
    Q_UNUSED(offset);
    *startOffset = 0;
    *endOffset = characterCount();
    return QString();
}
