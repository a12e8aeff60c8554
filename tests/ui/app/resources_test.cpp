// Compiled-in resources: fonts (families, weights, scripts, icon glyphs), every SVG icon, the
// volume icon's fade edits, the skin pictures, the icon cache and the elide metrics.
#include "app/startup.h"
#include "support/app_modal.h"
#include "view/theme.h"

#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QSvgRenderer>

#include <gtest/gtest.h>

namespace {

// Counts the pixels whose alpha is above 40 on the 0 to 255 scale, so the faint edge of smoothed
// drawing does not count as visible. Each comparison adds 0 or 1 to the sum.
int OpaquePixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qAlpha(image.pixel(x, y)) > 40;
    return n;
}

// Draws the SVG stretched over a square of the given size. Whatever alpha the result has comes
// from the SVG alone, which is what lets OpaquePixels measure it.
QImage Render(const QByteArray& svg, int size)
{
    QSvgRenderer renderer(svg);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A QImage made from a size starts with undefined memory, so without this fill the pixel
    // counts would include garbage.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

// A resource that cannot be opened comes back as an empty array; callers notice it through an
// emptiness check or an invalid font.
QByteArray ReadResource(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Resources and fonts are registered once for the suite because both are process-wide. The count
// of added fonts is static since SetUpTestSuite runs without a fixture object.
class Resources : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        LoadAppResources();
        added = AddResourceFonts();
    }
    static int added;
};
int Resources::added = 0;

TEST_F(Resources, FontsRegisterTheirFamiliesAndWeights)
{
    EXPECT_EQ(added, 3);
    QFontDatabase db;
    EXPECT_TRUE(db.families().contains("vxfont"));
    EXPECT_TRUE(db.families().contains("Roboto"));
    EXPECT_EQ(db.weight("vxfont", "Regular"), QFont::Normal);
    EXPECT_EQ(db.weight("vxfont", "Bold"), QFont::Bold);
    EXPECT_TRUE(db.styles("Roboto").contains("Thin")) << db.styles("Roboto").join(",").toStdString();
    // weight() returns -1 for an unknown style, which would pass this comparison too; the style
    // list on the line before is what proves that Thin exists.
    EXPECT_LT(db.weight("Roboto", "Thin"), QFont::Normal);
}

TEST_F(Resources, FontsCoverLatinPersianAndIconGlyphs)
{
    for (const char* path : {":/font/fn.ttf", ":/font/fb.ttf"}) {
        // Loading the raw bytes bypasses the font database, so a glyph borrowed from a system
        // fallback font cannot hide a gap in the file.
        QRawFont font(ReadResource(path), 20);
        ASSERT_TRUE(font.isValid()) << path;
        EXPECT_EQ(font.familyName(), "vxfont") << path;
        // Latin, Arabic letters, Persian ye and pe, Persian digits.
        for (uint ch : {0x41u, 0x7Au, 0x0641u, 0x06CCu, 0x067Eu, 0x06F5u, 0x06A9u})
            EXPECT_TRUE(font.supportsCharacter(ch)) << path << " U+" << std::hex << ch;
    }
    QRawFont bold(ReadResource(":/font/fb.ttf"), 20);
    for (uint ch = 0xE000; ch <= 0xE004; ++ch) {
        EXPECT_TRUE(bold.supportsCharacter(ch)) << std::hex << ch;
        const QVector<quint32> glyphs = bold.glyphIndexesForString(QString(QChar(ch)));
        ASSERT_EQ(glyphs.size(), 1);
        // A code point can be mapped to a glyph without an outline, so the path is checked besides
        // supportsCharacter.
        EXPECT_FALSE(bold.pathForGlyph(glyphs[0]).isEmpty()) << std::hex << ch;
    }
    QRawFont thin(ReadResource(":/font/ft.ttf"), 20);
    EXPECT_EQ(thin.familyName(), "Roboto");
}

TEST_F(Resources, EveryIconIsAValidVisiblePicture)
{
    const char* names[] = {"arrow", "arrow_b", "aud", "dls", "error", "errory", "exm", "grip", "pause",
                           "pause_on", "pin", "pin_on", "play", "play_on", "side", "side_on", "side_on_v",
                           "txt", "vid", "volume", "close", "full", "max", "min", "norm", "a1l", "a1r",
                           "download", "help", "refresh", "search", "setting"};
    for (const char* name : names) {
        const QByteArray svg = ReadResource(QStringLiteral(":/img/%1.svg").arg(name));
        ASSERT_FALSE(svg.isEmpty()) << name;
        EXPECT_TRUE(QSvgRenderer(svg).isValid()) << name;
        // A valid SVG may still draw nothing. Of the 576 pixels of a 24 by 24 rendering, at least
        // 9 must be clearly visible.
        EXPECT_GT(OpaquePixels(Render(svg, 24)), 8) << name;
    }
}

TEST_F(Resources, VolumeWavesFadeWithTheSliderValue)
{
    const QByteArray svg = ReadResource(":/img/volume.svg");
    // The control bar's edit: first "opacity: 1;" gets v/50, first "opacity: 0;" gets (v-50)/50.
    auto edited = [&svg](int v) {
        QByteArray s = svg;
        const int one = s.indexOf("opacity: 1;");
        const int zero = s.indexOf("opacity: 0;");
        EXPECT_GE(one, 0);
        EXPECT_GE(zero, 0);
        // For v = 0 the two values are 0 and -1, for 50 they are 1 and 0, for 100 they are 2 and
        // 1. SVG clamps opacity to the range 0 to 1, so the ends need no special case here.
        const QByteArray a = "opacity: " + QByteArray::number(v / 50.0) + ";";
        const QByteArray b = "opacity: " + QByteArray::number((v - 50) / 50.0) + ";";
        // Replace the later match first so the earlier offset stays valid.
        if (zero > one) {
            // 11 is the length of both search texts; the inserted text may be longer or shorter,
            // which shifts what follows it.
            s.replace(zero, 11, b);
            s.replace(one, 11, a);
        } else {
            s.replace(one, 11, a);
            s.replace(zero, 11, b);
        }
        return OpaquePixels(Render(s, 48));
    };
    const int mute = edited(0), half = edited(50), full = edited(100);
    EXPECT_LT(mute, half);
    EXPECT_LT(half, full);
    EXPECT_EQ(OpaquePixels(Render(svg, 48)), half);  // as shipped: inner wave on, outer off
}

TEST_F(Resources, SkinPicturesAreSquare)
{
    for (const char* path : {":/skin/icon", ":/skin/logo"}) {
        const QImage image(path);
        ASSERT_FALSE(image.isNull()) << path;
        EXPECT_EQ(image.width(), image.height()) << path;
        EXPECT_GE(image.width(), 256) << path;
    }
}

TEST_F(Resources, IconCacheKeysSizesAndRotation)
{
    BuildIconCache();
    for (const char* key : {"vid", "aud", "exm", "txt", "dls"}) {
        const QPixmap p = IconCache(key);
        ASSERT_FALSE(p.isNull()) << key;
        // The pixmap's size is in device pixels; dividing by its ratio gives the logical size, so
        // the check holds on scaled displays too.
        EXPECT_EQ(p.size() / p.devicePixelRatio(), QSize(13, 13)) << key;
    }
    for (const char* key : {"uw", "dw", "ub", "db"}) {
        const QPixmap p = IconCache(key);
        ASSERT_FALSE(p.isNull()) << key;
        EXPECT_EQ(p.size() / p.devicePixelRatio(), QSize(15, 15)) << key;
    }
    QTransform half;
    half.rotate(180);
    // Down is compared pixel by pixel with up turned by 180 degrees, once for each shade.
    EXPECT_EQ(IconCache("dw").toImage(), IconCache("uw").transformed(half).toImage());
    EXPECT_EQ(IconCache("db").toImage(), IconCache("ub").transformed(half).toImage());
    EXPECT_NE(IconCache("uw").toImage(), IconCache("dw").toImage());  // the chevron is not symmetric
    EXPECT_NE(IconCache("uw").toImage(), IconCache("ub").toImage());  // light and dark differ
    EXPECT_TRUE(IconCache("xx").isNull());
}

TEST_F(Resources, ElideMetricsMakeAnAverageCharacterAbout78Pixels)
{
    BuildElideMetrics();
    const int w = ElideMetrics().averageCharWidth();
    // The average width is a whole number of pixels and both bounds are inclusive, so 70 through
    // 79 passes.
    EXPECT_LE(w, 79);
    EXPECT_GE(w, 70);
}

}  // namespace
