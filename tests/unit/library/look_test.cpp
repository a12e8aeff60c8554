// Where a prefix (a direction mark, a question number) lands in a fragment of course HTML.
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include "library/look.h"

TEST(PrefixFirstBlock, GoesInsideLeadingBlocksAndInFrontOfInlineText)
{
    // "#" marks where the prefix lands. Opening block tags, spaces and comments at the start are
    // passed over; text, an inline tag, a picture or a self-closed tag stops the search. If that
    // comes first, as with "<span><p>", or the tag is cut off, the prefix goes to the very front.
    struct Case {
        const char* html;
        const char* expected;
    } const cases[] = {
        {"plain text", "#plain text"},
        {"", "#"},
        {"<b>bold</b> then text", "#<b>bold</b> then text"},
        {"<p>para</p><p>next</p>", "<p>#para</p><p>next</p>"},
        {"  <DIV class='x'>\n <P style=\"a\">  deep</P></DIV>", "  <DIV class='x'>\n <P style=\"a\">  #deep</P></DIV>"},
        {"<!-- note --><p>after a comment</p>", "<!-- note --><p>#after a comment</p>"},
        {"<ul><li>one</li><li>two</li></ul>", "<ul><li>#one</li><li>two</li></ul>"},
        {"<table><tr><td>cell</td></tr></table>", "<table><tr><td>#cell</td></tr></table>"},
        {"<img src='a.png'><p>x</p>", "#<img src='a.png'><p>x</p>"},
        {"<br/>x", "#<br/>x"},
        {"<p/>x", "#<p/>x"},
        {"<span><p>x</p></span>", "#<span><p>x</p></span>"},
        {"<p", "#<p"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrefixFirstBlock(QString::fromUtf8(c.html), QStringLiteral("#")).toStdString(), c.expected) << c.html;
}

TEST(PrefixFirstBlock, AMarkInsideTheParagraphSetsItsDirectionWithoutAnEmptyLine)
{
    const QString mark(QChar(0x200F));
    QTextDocument doc;
    doc.setHtml(QStringLiteral("<div style='line-height: 1.1;'>") + PrefixFirstBlock("<p>Light and exposure</p>", mark)
                + QStringLiteral("</div>"));
    // A mark left in front of the paragraph would form a block of its own, an empty-looking line,
    // and the count would be 2.
    ASSERT_EQ(doc.blockCount(), 1);
    EXPECT_EQ(doc.begin().text(), mark + "Light and exposure");
    // The text is English, so only the leading U+200F can make the block right-to-left.
    EXPECT_EQ(doc.begin().textDirection(), Qt::RightToLeft);
}
