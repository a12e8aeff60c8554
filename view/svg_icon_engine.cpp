// SVGIconEngine
#include "view/svg_icon_engine.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

// Renders SVG bytes into the rectangle or pixmap size asked for, parsing them again at each paint
// so that no renderer is kept between calls.
SVGIconEngine::SVGIconEngine(const QByteArray& svg) : svg_(svg) {}

void SVGIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State)
{
    QSvgRenderer renderer(svg_);
    renderer.render(painter, rect);
}

QPixmap SVGIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is converted.
        QPainter painter(&image);
        paint(&painter, QRect(QPoint(0, 0), QPoint(size.width() - 1, size.height() - 1)), mode, state);
    }
    return QPixmap::fromImage(image);
}

QIconEngine* SVGIconEngine::clone() const
{
    return new SVGIconEngine(*this);
}
