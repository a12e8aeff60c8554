// What a picture of laid-out widgets can prove, checked on the widgets themselves: texts that do
// not fit the widget they are drawn in, and where the ink of a widget lies in a screenshot.
// Header only (the support library does not link the widget module). Interface thread only.
#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include <cmath>
#include <cstdlib>

namespace uicheck {

inline QString Name(const QWidget* w)
{
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        name += QLatin1Char('#') + w->objectName();
    return name;
}

// Faults of every visible label and button under `root` (root included), one line each:
// - a word-wrapped label whose text needs more height than it has, or any other label whose
//   text is wider than the label (its padding may give way; labels showing a picture are
//   skipped);
// - a push button with less than `padding` pixels beside its caption on either side;
// - a check box or radio button narrower than its text.
inline QStringList TextFaults(QWidget* root, int padding = 4)
{
    QStringList faults;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        if (!w->isVisible() || w->width() <= 1)
            continue;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->text().isEmpty() || !label->pixmap(Qt::ReturnByValue).isNull())
                continue;
            if (label->wordWrap()) {
                const int needed = label->heightForWidth(label->width());
                if (needed > label->height())
                    faults << QStringLiteral("%1 \"%2\": text needs %3 px height, has %4")
                                  .arg(Name(label), label->text().left(60))
                                  .arg(needed)
                                  .arg(label->height());
            } else {
                // The text itself within the widget; padding may give way.
                const QMargins m = label->contentsMargins();
                const int needed = label->minimumSizeHint().width() - m.left() - m.right();
                if (needed > label->width())
                    faults << QStringLiteral("%1 \"%2\": text needs %3 px width, has %4")
                                  .arg(Name(label), label->text().left(60))
                                  .arg(needed)
                                  .arg(label->width());
            }
        } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
            if (check->sizeHint().width() > check->width())
                faults << QStringLiteral("%1 \"%2\": needs %3 px, has %4").arg(Name(check), check->text()).arg(check->sizeHint().width()).arg(check->width());
        } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
            if (radio->sizeHint().width() > radio->width())
                faults << QStringLiteral("%1 \"%2\": needs %3 px, has %4").arg(Name(radio), radio->text()).arg(radio->sizeHint().width()).arg(radio->width());
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            if (button->text().isEmpty())
                continue;
            const int caption = button->fontMetrics().horizontalAdvance(button->text());
            if (button->width() < caption + 2 * padding)
                faults << QStringLiteral("%1 \"%2\": caption of %3 px in a %4 px button")
                              .arg(Name(button), button->text())
                              .arg(caption)
                              .arg(button->width());
        }
    }
    return faults;
}

// The rectangle of `w` in the coordinates of `top` (for pixels of a picture of `top`).
inline QRect RectIn(const QWidget* w, const QWidget* top)
{
    return QRect(w->mapTo(top, QPoint(0, 0)), w->size());
}

// The bounding box of the pixels inside `area` that differ from the colour at its top-left
// corner (taken as the background) by more than `threshold` in any channel; an empty rectangle
// when there are none. `area` and the box are in the picture's logical coordinates: a picture
// taken at a device pixel ratio above 1 is searched in its device pixels.
inline QRect Ink(const QImage& image, const QRect& area, int threshold = 60)
{
    const qreal dpr = image.devicePixelRatioF();
    if (dpr != 1.0) {
        // The device pixels wholly inside the area: at a fractional ratio its edge pixels are
        // shared with the neighbours.
        const QRect device(QPoint(int(std::ceil(area.left() * dpr)), int(std::ceil(area.top() * dpr))),
                           QPoint(int(std::floor((area.right() + 1) * dpr)) - 1, int(std::floor((area.bottom() + 1) * dpr)) - 1));
        QImage plain = image;
        plain.setDevicePixelRatio(1.0);
        const QRect ink = Ink(plain, device, threshold);
        if (ink.isEmpty())
            return ink;
        return QRect(QPoint(int(ink.left() / dpr), int(ink.top() / dpr)),
                     QPoint(int((ink.right() + 1) / dpr + 0.999) - 1, int((ink.bottom() + 1) / dpr + 0.999) - 1));
    }
    const QRect r = area.intersected(image.rect());
    if (r.isEmpty())
        return QRect();
    const QColor bg = image.pixelColor(r.topLeft());
    int left = r.right() + 1, right = r.left() - 1, top = r.bottom() + 1, bottom = r.top() - 1;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - bg.red()) > threshold || std::abs(c.green() - bg.green()) > threshold
                || std::abs(c.blue() - bg.blue()) > threshold) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    return left > right ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// How many pixels of `image` have exactly `colour`.
inline int Pixels(const QImage& image, QColor colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == colour ? 1 : 0;
    return n;
}

}  // namespace uicheck
