// WSlider, SClickable
#include "view/seek_slider.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionSlider>
#include <QToolTip>

#include <algorithm>
#include <cmath>

#include "build_config.h"

// Paints a two-pixel track in layers and turns pointer positions back into slider values.
// Painting, clicks, drags and chapter tips share one coordinate, counted from the start of the
// range, which is mirrored for right-to-left layouts. Presses and drags stop at the loaded pixel
// and then go through setSliderPosition, so the usual QSlider signals follow.
int SClickable::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                          QStyleHintReturn* returnData) const
{
    if (hint == QStyle::SH_Slider_AbsoluteSetButtons)
        return Qt::LeftButton;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

WSlider::WSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setFocusPolicy(Qt::NoFocus);
    auto* style = new SClickable();
    // setStyle does not take ownership, so the slider becomes the style's parent and deletes it.
    style->setParent(this);
    setStyle(style);
    played_ = QColor(QString::fromLatin1(BuildConfig::accentColor));
    if (!played_.isValid())
        played_ = QColor(QStringLiteral("#00a693"));
    watchedColor_ = WatchedColor();
}

QColor WSlider::DownloadedColor()
{
    return QColor(QStringLiteral("#CCC"));
}

QColor WSlider::WatchedColor()
{
    QColor accent(QString::fromLatin1(BuildConfig::accentColor));
    if (!accent.isValid())
        accent = QColor(QStringLiteral("#00a693"));
    // Over the light downloaded grey a dark shade of the accent stays readable; a theme whose
    // accent is already dark keeps it.
    return QColor((accent.lightnessF() > 0.3 ? accent.darker(170) : accent).rgb());
}

void WSlider::SetWatched(const QVector<QPair<int, int>>& spans)
{
    if (spans == watched_)
        return;
    watched_ = spans;
    update();
}

int WSlider::Logical(int x) const
{
    return isRightToLeft() ? width() - x : x;
}

void WSlider::SetChapters(const QList<ChapterMark>& chapters)
{
    chapters_ = chapters;
    update();
}

void WSlider::SetLoaded(double fraction)
{
    loaded_ = fraction;
    update();
}

int WSlider::PixelOf(int v) const
{
    const int max = maximum() < 2 ? 1 : maximum();
    return int(std::lround(double(width()) * v / max));
}

int WSlider::LoadedPixel() const
{
    return int(std::lround(width() * loaded_));
}

int WSlider::ValueAtPixel(int x) const
{
    const int max = maximum() < 2 ? 1 : maximum();
    if (width() <= 0)
        return minimum();
    // Inverse of PixelOf: with a maximum of 600 and a width of 300, pixel 100 gives 200. The clamp
    // below also handles a drag that leaves the widget on the left, where x is negative.
    const int v = int(std::lround(double(x) * max / width()));
    return std::clamp(v, minimum(), maximum());
}

int WSlider::ChapterAt(int x) const
{
    const int max = maximum() < 2 ? 1 : maximum();
    int found = -1;
    for (int i = 0; i < chapters_.size(); ++i) {
        const int mark = int(std::lround(double(width() - 2) * chapters_[i].start / max));
        // No early exit: a later match replaces an earlier one, so with chapters in ascending
        // order the last mark at or before x wins.
        if (mark <= x)
            found = i;
    }
    return found;
}

void WSlider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width();
    // The track is drawn in logical pixels (from the start of the range); right to left flips it.
    if (isRightToLeft()) {
        p.save();
        p.translate(w, 0);
        p.scale(-1, 1);
    }
    const int top = height() / 2 - 1;
    const int loadedPx = LoadedPixel();
    const int handlePx = PixelOf(value());
    // Later fills cover earlier ones, each cut to the segment. Both ends are inclusive, hence the
    // + 1 in the widths.
    auto segment = [&](int from, int to) {
        if (to < from)
            return;
        p.fillRect(QRect(from, top, to - from + 1, 2), track_);
        const int dl = std::min(to, loadedPx);
        if (dl >= from)
            p.fillRect(QRect(from, top, dl - from + 1, 2), downloaded_);
        for (const auto& span : qAsConst(watched_)) {
            const int a = std::max(from, PixelOf(span.first)), b = std::min(to, PixelOf(span.second));
            if (b >= a)
                p.fillRect(QRect(a, top, b - a + 1, 2), watchedColor_);
        }
        const int pl = std::min(to, handlePx);
        if (pl >= from)
            p.fillRect(QRect(from, top, pl - from + 1, 2), played_);
    };
    int from = 0;
    for (const ChapterMark& c : chapters_) {
        const int mark = PixelOf(c.start);
        // A mark at pixel 100 ends one segment at 98 and starts the next at 101, leaving a
        // two-pixel gap. A chapter starting at 0 gives an end of -2, which segment skips.
        segment(from, mark - 2);
        from = std::max(from, mark + 1);
    }
    segment(from, w);
    // The flip must end before the handle is drawn, because the style mirrors the handle itself
    // from the option's direction.
    if (isRightToLeft())
        p.restore();

    QStyleOptionSlider opt;
    initStyleOption(&opt);
    opt.subControls = QStyle::SC_SliderHandle;
    style()->drawComplexControl(QStyle::CC_Slider, &opt, &p, this);
}

// Our own pixel mapping (the one the track is painted with) decides where a click lands, so the
// handle can never be put past the downloaded colour.
void WSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || maximum() <= minimum()) {
        event->ignore();
        return;
    }
    const int x = Logical(event->pos().x());
    // A press past the loaded part is accepted without moving anything, so it does not travel on
    // to the parent.
    if (x > LoadedPixel()) {
        event->accept();
        return;
    }
    // The slider must be down before the position changes, since sliderMoved is emitted only in
    // that state.
    setSliderDown(true);
    setSliderPosition(ValueAtPixel(x));
    event->accept();
}

void WSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (!isSliderDown()) {
        QSlider::mouseMoveEvent(event);
        return;
    }
    // Unlike a press, a drag past the loaded part is not dropped: the handle follows as far as the
    // loaded pixel and waits there.
    const int x = std::min(Logical(event->pos().x()), LoadedPixel());
    setSliderPosition(ValueAtPixel(x));
    event->accept();
}

void WSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (isSliderDown() && event->button() == Qt::LeftButton)
        setSliderDown(false);
    event->accept();
}

bool WSlider::event(QEvent* event)
{
    // Ignoring the event and returning false lets Qt offer the wheel to the parent widget.
    if (event->type() == QEvent::Wheel && wheelPassesOn_) {
        event->ignore();
        return false;
    }
    if (event->type() == QEvent::ToolTip && !chapters_.isEmpty()) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int i = ChapterAt(Logical(help->pos().x()));
        if (i >= 0)
            QToolTip::showText(help->globalPos(), chapters_[i].name, this);
        else
            QToolTip::hideText();
        return true;
    }
    return QSlider::event(event);
}
