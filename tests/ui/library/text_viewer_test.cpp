// Text viewer: line breaks before pictures, centred picture paragraphs, picture sizing on
// resize, the title, wrapping preformatted text, pictures outside the data folder, and the
// page as a screen reader reads it.
#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include "library/entry_accessible.h"
#include "library/text_viewer.h"

namespace {

// Lesson pages are shown in a real viewer and checked through the document it builds. Each test
// gets a temporary course with two pictures in its data folder and one beside it. Body text is
// wrapped in course JSON and run through the outline builder, so the viewer receives an entry with
// its picture paths already rewritten. Tests then read back blocks, picture formats, natural
// widths or the accessibility interface, often after resizing the viewer.
class TextViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(course.isValid());
        ASSERT_TRUE(QDir().mkpath(course.filePath("data")));
        // Wider than any viewer size used here except 2100, so it has to shrink, while the 300 px
        // picture fits at 800 without scaling.
        Picture("data/wide.png", 2000, 100);
        Picture("data/small.png", 300, 200);
        Picture("outside.png", 500, 50);
    }

    void Picture(const QString& relative, int w, int h)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        ASSERT_TRUE(image.save(course.filePath(relative)));
    }

    // The entry as the content model gives it: "/img" already rewritten to the data folder.
    ContentEntry Text(const QString& name, const QString& body)
    {
        const QByteArray content = QJsonDocument(QJsonArray{QJsonObject{{"type", "txt"}, {"stat", 1}, {"name", name}, {"text", body}}}).toJson();
        const CourseOutline o = BuildOutline(course.path(), {}, ParseArray(content), {});
        EXPECT_EQ(o.entries.size(), 1);
        // If the outline came out empty, value(0) yields a default entry instead of reading out of
        // range, since the check above doesn't stop the function.
        return o.entries.value(0);
    }

    // A picture takes one character in the document. charFormat() describes the character before
    // the cursor, so the cursor has to end at position + 1 to report the picture at position.
    QTextImageFormat ImageAt(int position)
    {
        QTextCursor c(viewer.document());
        c.setPosition(position);
        c.setPosition(position + 1, QTextCursor::KeepAnchor);
        return c.charFormat().toImageFormat();
    }

    QTemporaryDir course;
    // Declared after the folder, so it is destroyed first, while the picture files still exist.
    MText viewer;
};

}  // namespace

TEST_F(TextViewerTest, CentredLowerCaseTitleAndProportionalLineHeight)
{
    viewer.resize(800, 600);
    viewer.Show(Text("My TEXT Title", "<p>Body line</p>"));
    const QTextBlock title = viewer.document()->begin();
    EXPECT_EQ(title.text(), QStringLiteral("my text title"));
    EXPECT_EQ(title.blockFormat().headingLevel(), 2);
    // The mask drops the vertical alignment bits, leaving only the horizontal part to compare.
    EXPECT_EQ(title.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    for (QTextBlock b = title; b.isValid(); b = b.next()) {
        EXPECT_EQ(b.blockFormat().lineHeightType(), int(QTextBlockFormat::ProportionalHeight)) << b.text().toStdString();
        // With the proportional type this is a percentage: 1.25 times the normal line height, for
        // the title as well as the body.
        EXPECT_DOUBLE_EQ(b.blockFormat().lineHeight(), 125.0);
    }
    EXPECT_EQ(viewer.document()->documentMargin(), 20);
}

TEST_F(TextViewerTest, PictureAfterBreakGetsItsOwnCentredParagraphWithoutEmptyLine)
{
    viewer.resize(800, 600);
    // One source paragraph becomes three blocks: the line, the picture and the text after it. Both
    // the break and the space before the picture have to disappear.
    viewer.Show(Text("t", "<p>First line<br/> <img src=\"/img/small.png\">after</p>"));
    ASSERT_EQ(viewer.Pictures().size(), 1);
    const QTextBlock picture = viewer.document()->findBlock(viewer.Pictures()[0]);
    EXPECT_EQ(picture.text(), QString(QChar::ObjectReplacementCharacter));
    EXPECT_EQ(picture.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(picture.blockFormat().topMargin(), 5);
    EXPECT_EQ(picture.blockFormat().bottomMargin(), 10);
    // Directly under the line: no line separator (the removed br) in between.
    EXPECT_EQ(picture.previous().text(), QStringLiteral("First line"));
    EXPECT_EQ(picture.next().text(), QStringLiteral("after"));
    // The picture's centring must not carry over to the text split off behind it, though the line
    // height must.
    EXPECT_NE(picture.next().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_DOUBLE_EQ(picture.next().blockFormat().lineHeight(), 125.0);
}

TEST_F(TextViewerTest, TwoPicturesInARowEachGetAParagraphAndTextContinuesAfterTheSecond)
{
    viewer.resize(800, 600);
    // With nothing between the pictures, the paragraph splits into four blocks: "a", a picture, a
    // picture, "tail".
    viewer.Show(Text("t", "<p>a<img src='/img/small.png'><img src='/img/wide.png'>tail</p>"));
    ASSERT_EQ(viewer.Pictures().size(), 2);
    const QTextBlock first = viewer.document()->findBlock(viewer.Pictures()[0]);
    const QTextBlock second = viewer.document()->findBlock(viewer.Pictures()[1]);
    EXPECT_NE(first.blockNumber(), second.blockNumber());
    // Consecutive numbers prove that no empty paragraph was left between the two.
    EXPECT_EQ(second.blockNumber(), first.blockNumber() + 1);
    EXPECT_EQ(first.text(), QString(QChar::ObjectReplacementCharacter));
    EXPECT_EQ(second.text(), QString(QChar::ObjectReplacementCharacter));
    EXPECT_EQ(second.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(second.next().text(), QStringLiteral("tail"));
    EXPECT_EQ(first.previous().text(), QStringLiteral("a"));
}

TEST_F(TextViewerTest, PicturesShrinkToTheViewerButNeverGrowPastTheirNaturalWidth)
{
    viewer.resize(800, 600);
    viewer.Show(Text("t", "<p><img src='/img/wide.png'> <img src='/img/small.png'></p>"));
    ASSERT_EQ(viewer.Pictures().size(), 2);
    // The viewer's 800 px less the 20 px document margin on each side and 2 px more: 800 - 42 =
    // 758.
    EXPECT_EQ(ImageAt(viewer.Pictures()[0]).width(), 758);
    EXPECT_EQ(ImageAt(viewer.Pictures()[0]).quality(), 100);
    EXPECT_EQ(ImageAt(viewer.Pictures()[1]).width(), 300);
    EXPECT_EQ(ImageAt(viewer.Pictures()[0]).property(MText::kNaturalWidthProperty).toInt(), 2000);

    viewer.resize(2100, 600);
    // 2100 - 42 = 2058 px would be available, so the natural width of 2000 is the limit.
    EXPECT_EQ(ImageAt(viewer.Pictures()[0]).width(), 2000);
    // The natural width is remembered: a file replaced by a narrower one is not read again.
    Picture("data/wide.png", 500, 100);
    viewer.resize(1000, 600);
    // 1000 - 42 = 958; had the new file been read, the picture would stop at 500.
    EXPECT_EQ(ImageAt(viewer.Pictures()[0]).width(), 958);
}

TEST_F(TextViewerTest, PreformattedTextWraps)
{
    viewer.resize(400, 600);
    viewer.Show(Text("t", "<pre>" + QString("word ").repeated(200) + "</pre>"));
    // Unwrapped, the 1000 characters would run far past a 400 px viewer; the extra pixel allows
    // for rounding.
    EXPECT_LE(viewer.document()->size().width(), viewer.viewport()->width() + 1);
    EXPECT_GT(viewer.document()->size().height(), 200);
}

TEST_F(TextViewerTest, PicturesOutsideTheDataFolderAreNeverRead)
{
    ASSERT_TRUE(QFile::link(course.filePath("outside.png"), course.filePath("data/link.png")));
    viewer.resize(800, 600);
    const QString data = course.filePath("data");
    viewer.Show(Text("t", "<p><img src='/img/../outside.png'><img src='" + course.filePath("outside.png")
                          + "'><img src='/img/link.png'><img src='/img/missing.png'><img src='/img/small.png'></p>"));
    // Refused and missing pictures still count and keep their place in the list, so indexes follow
    // the order in the text.
    ASSERT_EQ(viewer.Pictures().size(), 5);
    EXPECT_EQ(viewer.NaturalWidth(data + "/../outside.png"), 0);
    EXPECT_EQ(viewer.NaturalWidth(course.filePath("outside.png")), 0);
    EXPECT_EQ(viewer.NaturalWidth(data + "/link.png"), 0);
    // The file: form of a picture in the data folder is accepted, so the zeros above are due to
    // where those files lie.
    EXPECT_EQ(viewer.NaturalWidth("file://" + data + "/small.png"), 300);
    EXPECT_EQ(viewer.NaturalWidth("small.png"), 0);   // relative: not a data folder file
    // The first four are the parent path, the absolute path, the link and the missing file; the
    // fifth is the course's own.
    for (int i = 0; i < 4; ++i) {
        const QTextImageFormat image = ImageAt(viewer.Pictures()[i]);
        EXPECT_EQ(image.property(MText::kNaturalWidthProperty).toInt(), 0) << i;
        // Unreadable: no width of its own beyond the viewer.
        EXPECT_LE(image.width(), 758) << i;
        // What the document shows is the stand-in, never the outside picture (500 px wide).
        const QImage shown = viewer.document()->resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>();
        // The limit of 100 lies well under the outside picture's 500, so that picture would fail
        // here.
        EXPECT_LT(shown.width(), 100) << i;
    }
    // Refused neighbours don't affect a valid picture in the same paragraph.
    EXPECT_EQ(ImageAt(viewer.Pictures()[4]).width(), 300);
}

TEST_F(TextViewerTest, AnEntryWithoutCourseFolderReadsNoPicture)
{
    // The relative name now leads to a real file, so it can't be refused merely for not being
    // found.
    QDir::setCurrent(course.path());   // "data/small.png" exists relative to here
    // Filled in by hand instead of through Text(), which would give the entry a course folder.
    ContentEntry entry;
    entry.name = "t";
    entry.text = "<img src='data/small.png'><img src='" + course.filePath("data/small.png") + "'>";
    viewer.resize(800, 600);
    viewer.Show(entry);
    ASSERT_EQ(viewer.Pictures().size(), 2);
    EXPECT_EQ(viewer.NaturalWidth(course.filePath("data/small.png")), 0);
    EXPECT_EQ(ImageAt(viewer.Pictures()[1]).property(MText::kNaturalWidthProperty).toInt(), 0);
}

TEST_F(TextViewerTest, ScreenReaderReadsThePageAsAReadOnlyDocument)
{
    // Before the first change of the viewer: Qt makes and keeps its interface then.
    InstallLibraryAccessibility();
    viewer.resize(600, 400);
    viewer.Show(Text(QStringLiteral("Reading Page"), QStringLiteral("<p>Reading is a lesson too.</p><p>So is <b>writing</b>.</p>")));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&viewer);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Document);
    // The accessible name keeps the entry's capitals, while the title inside the page is in lower
    // case.
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Reading Page"));
    EXPECT_TRUE(iface->state().readOnly);
    EXPECT_TRUE(iface->state().multiLine);

    QAccessibleTextInterface* text = iface->textInterface();
    ASSERT_NE(text, nullptr);
    const QString all = text->text(0, text->characterCount());
    // Offsets in the interface therefore match positions in the plain text, which the index
    // searches below depend on.
    EXPECT_EQ(all, viewer.document()->toPlainText());
    EXPECT_TRUE(all.startsWith(QStringLiteral("reading page\n"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Reading is a lesson too.\nSo is writing."))) << all.toStdString();

    // Word by word and paragraph by paragraph, as a reader moves through it.
    const int at = all.indexOf(QStringLiteral("writing")) + 2;
    int start = -1, end = -1;
    EXPECT_EQ(text->textAtOffset(at, QAccessible::WordBoundary, &start, &end), QStringLiteral("writing"));
    // The bold word is a separate format run, yet the whole paragraph has to come back; trimming
    // removes a line break at its end.
    EXPECT_EQ(text->textAtOffset(at, QAccessible::LineBoundary, &start, &end).trimmed(), QStringLiteral("So is writing."));
    // Out-of-range offsets are clipped, not read past the end.
    EXPECT_EQ(text->text(all.size() - 3, all.size() + 50), all.right(3));

    // The caret and a selection are the viewer's own.
    text->setSelection(0, 0, 7);
    EXPECT_EQ(viewer.textCursor().selectedText(), QStringLiteral("reading"));
    EXPECT_EQ(text->selectionCount(), 1);
    text->setCursorPosition(at);
    EXPECT_EQ(text->cursorPosition(), at);
    // Placing the caret drops the selection made above.
    EXPECT_EQ(text->selectionCount(), 0);
    // A point on the screen and the character there (rectangles are in screen coordinates).
    const QRect r = text->characterRect(at);
    EXPECT_GT(r.width(), 0);
    // One pixel in from the left edge, because a point nearer the right edge could resolve to the
    // next offset.
    EXPECT_EQ(text->offsetAtPoint(QPoint(r.left() + 1, r.center().y())), at);
}
