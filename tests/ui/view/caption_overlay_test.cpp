// The caption overlay on the offscreen platform: a cue's pixels are those of the same text laid
// out with the direction its first strong letter gives (Farsi and Arabic with punctuation and
// embedded Latin words right to left, an English line with a Farsi word left to right), and
// not those of the other direction, which puts the punctuation elsewhere; the cues shown follow
// the time.
#include "view/caption_overlay.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

const QSize kSize(640, 360);

QImage Blank()
{
    QImage image(kSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage Overlay(const QString& text)
{
    // The overlay covers only the band its cue takes in the area; drawn at its place, it must
    // give the reference picture of the whole area.
    MCaption overlay;
    overlay.SetArea(QRect(QPoint(0, 0), kSize));
    overlay.SetCues({{0, 5000, text}});
    overlay.SetTime(1000);
    EXPECT_LT(overlay.height(), kSize.height() / 2) << "the overlay covers more than its cue's band";
    QImage image = Blank();
    overlay.render(&image, overlay.geometry().topLeft(), QRegion(), QWidget::DrawChildren);
    return image;
}

QImage Reference(const QString& text, Qt::LayoutDirection direction)
{
    QImage image = Blank();
    QPainter painter(&image);
    painter.setFont(MCaption().font());
    MCaption::PaintCues(painter, kSize, 0, {text}, direction);
    return image;
}

}  // namespace

TEST(MCaption, EachCueTakesTheDirectionOfItsOwnText)
{
    const struct {
        const char* what;
        const char* text;
        Qt::LayoutDirection direction;
    } cases[] = {
        {"Farsi with punctuation and a Latin word", "سلام، به درس Qt خوش آمدید!", Qt::RightToLeft},
        {"Arabic with digits and a full stop", "هل تعمل النسخة 5.15 جيدًا؟ نعم.", Qt::RightToLeft},
        {"Farsi starting with a number in quotes", "«۱۲» درس: (مقدمه).", Qt::RightToLeft},
        {"English with a Farsi word", "The word \"سلام\" means hello.", Qt::LeftToRight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString text = QString::fromUtf8(c.text);
        const QImage shown = Overlay(text);
        const Qt::LayoutDirection other = c.direction == Qt::RightToLeft ? Qt::LeftToRight : Qt::RightToLeft;
        EXPECT_NE(shown, Blank()) << "nothing drawn";
        EXPECT_EQ(shown, Reference(text, c.direction));
        EXPECT_NE(shown, Reference(text, other)) << "the direction changes nothing here: a weak case";
    }
}

TEST(MCaption, ShowsTheCuesOfTheTime)
{
    MCaption overlay;
    overlay.SetArea(QRect(QPoint(0, 0), kSize));
    overlay.SetCues({{1000, 3000, QStringLiteral("a")}, {2000, 4000, QStringLiteral("b")}});
    const struct {
        qint64 ms;
        const char* text;
    } steps[] = {{0, ""}, {1000, "a"}, {2500, "a\nb"}, {3000, "b"}, {4000, ""}, {1500, "a"}};
    for (const auto& s : steps) {
        overlay.SetTime(s.ms);
        EXPECT_EQ(overlay.ShownText(), QString::fromUtf8(s.text)) << s.ms;
    }
    overlay.SetCues({});
    EXPECT_TRUE(overlay.ShownText().isEmpty());
}
