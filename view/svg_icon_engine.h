// SVGIconEngine — an icon engine drawing from SVG bytes held in memory, so a caller can change
// an icon by editing its text (the volume button fades its waves this way). Stateless apart from
// the bytes; usable from the interface thread. Invalid SVG draws nothing.
#pragma once

#include <QByteArray>
#include <QIconEngine>

class SVGIconEngine : public QIconEngine {
public:
    explicit SVGIconEngine(const QByteArray& svg);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    // A transparent ARGB32 picture of the requested size with the SVG rendered over all of it.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;

    const QByteArray& Svg() const { return svg_; }

private:
    QByteArray svg_;
};
