// Rich text from course documents shows the course's own pictures and no other file, however
// the text names it.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "library/picture_confinement.h"
#include "support/ui_checks.h"

namespace {

// Pictures are judged by colour: each file is one solid colour, rich text naming it is rendered
// through a confined label, and pixels of that colour are counted in the result. Red files lie
// outside the course's data folder and must leave no pixel, while the green one inside must appear
// in full. The test writes the files first, then sends each way of naming the red one through the
// same rendering helper as the green one.
void WritePicture(const QString& path, QColor colour)
{
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(path, "PNG")) << path.toStdString();
}

// The label as shown, its text confined to `data`.
QImage Shown(const QString& html, const QString& data)
{
    QLabel label;
    label.setTextFormat(Qt::RichText);
    label.setText(html);
    // Confinement is applied once the text is set and before the grab makes the label paint.
    ConfinePictures(&label, data);
    // Large enough for the 40 by 40 picture and the 80 by 80 table, so nothing counted is cut off.
    label.resize(200, 200);
    return label.grab().toImage();
}

}  // namespace

TEST(PictureConfinement, OnlyPicturesDirectlyInTheDataFolderAreShown)
{
    QTemporaryDir course, elsewhere;
    const QString data = course.filePath("data");
    ASSERT_TRUE(QDir().mkpath(data));
    WritePicture(data + "/own.png", Qt::green);
    const QString red = elsewhere.filePath("red.png");
    WritePicture(red, Qt::red);
    // The link's own path is inside the data folder; only its target gives it away.
    ASSERT_TRUE(QFile::link(red, data + "/link.png"));
    QFile css(elsewhere.filePath("style.css"));
    ASSERT_TRUE(css.open(QIODevice::WriteOnly));
    css.write(QStringLiteral("td {background-image: url(%1)}").arg(red).toUtf8());
    // Closing writes the buffered rule to disk before any label could load it.
    css.close();
    // %1 takes the table's attributes and %2 the cell's; an empty string leaves that place without
    // any.
    const QString cell = QStringLiteral("<table width='80' height='80' %1><tr><td %2>x</td></tr></table>");

    struct Case {
        const char* name;
        QString html;
    } const outside[] = {
        {"a path", QStringLiteral("<img src='%1'>").arg(red)},
        {"a file: address", QStringLiteral("<img src='file://%1'>").arg(red)},
        {"a way out of the folder", QStringLiteral("<img src='%1/../../%2'>").arg(data, QDir(course.path() + "/..").relativeFilePath(red))},
        {"a link in the folder", QStringLiteral("<img src='%1/link.png'>").arg(data)},
        {"a relative name", QStringLiteral("<img src='red.png'>")},
        {"a table background", cell.arg(QStringLiteral("background='%1'").arg(red), QString())},
        {"a cell's style", cell.arg(QString(), QStringLiteral("style='background-image: url(%1)'").arg(red))},
        {"a style sheet", QStringLiteral("<link rel='stylesheet' href='%1'>").arg(css.fileName()) + cell.arg(QString(), QString())},
    };
    for (const Case& c : outside) {
        const QImage shot = Shown(c.html, data);
        EXPECT_EQ(uicheck::Pixels(shot, Qt::red), 0) << c.name;
    }
    // Without a data folder nothing of the disk is shown; with it, the course's own picture is.
    const QString own = QStringLiteral("<img src='%1/own.png'>").arg(data);
    EXPECT_EQ(uicheck::Pixels(Shown(own, QString()), Qt::green), 0);
    // All 1600 pixels, so the zeros above can't come from a label that draws no pictures at all.
    EXPECT_EQ(uicheck::Pixels(Shown(own, data), Qt::green), 40 * 40);
    // The file: form works for the course's own picture, so the location decides and not the
    // scheme.
    EXPECT_EQ(uicheck::Pixels(Shown(QStringLiteral("<img src='file://%1/own.png'>").arg(data), data), Qt::green), 40 * 40);
}
