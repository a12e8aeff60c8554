// WLoad
#include "view/progress_ring.h"

#include <QPainter>
#include <QPaintEvent>

#include <cmath>

// Draws a ring whose arc grows and shrinks as it turns, driven by a looping animation. Each tick
// stores the phase, works out the centred square again and asks for a repaint of that square, and
// painting turns the phase and the elapsed time into an arc. Setting a value starts or ends the
// animation, while the show and hide handlers stop it from ticking unseen.
WLoad::WLoad(QWidget* parent, int d, int t, int f, const QColor& ring, const QColor& background)
    : QWidget(parent), d_(d), t_(t), f_(f), ring_(ring), background_(background)
{
    hide();
    setFixedSize(d + t + 2, d + t + 2);
    spin_.setStartValue(0.0);
    spin_.setEndValue(2.0);
    spin_.setDuration(2000);
    spin_.setLoopCount(-1);
    connect(&spin_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        phase_ = v.toDouble();
        Recentre();
        update(repaint_);
    });
}

void WLoad::SetValue(double x)
{
    value_ = x;
    if (x >= 1) {
        spin_.stop();
        hide();
        return;
    }
    if (spin_.state() != QAbstractAnimation::Running)
        spin_.start();
    Recentre();
    show();
    update();
}

QString WLoad::PercentText() const
{
    if (value_ <= 0)
        return QString();
    return QStringLiteral("%1%").arg(std::lround(value_ * 100));
}

void WLoad::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (value_ < 1 && spin_.state() != QAbstractAnimation::Running)
        spin_.start();
}

void WLoad::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    spin_.stop();
}

void WLoad::Recentre()
{
    // The whole ring (pen included) sits in the centred square; the text lies inside it.
    const int side = d_ + t_ + 2;
    repaint_ = QRect((width() - side) / 2, (height() - side) / 2, side, side);
}

void WLoad::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (background_.isValid())
        p.fillRect(event->rect(), background_);
    QPen pen(ring_, t_, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    p.setPen(pen);

    const double b = phase_;
    // At phase 1 both formulas meet at 225 degrees travelled and a length of 315. At phase 2 they
    // reach 720, two full turns, and 45, which matches phase 0, so the loop restarts without a
    // jump.
    const double travelled = b <= 1 ? 225 * b : 225 + 495 * (b - 1);
    const double length = b <= 1 ? 45 + 270 * b : 315 - 270 * (b - 1);
    // currentTime runs on across loops, so it adds a slow drift: drawArc counts sixteenths of a
    // degree, negative being clockwise.
    const int m = spin_.currentTime();
    const QRect square((width() - d_) / 2, (height() - d_) / 2, d_, d_);
    p.drawArc(square, int(-(m / 2) - 16 * travelled), int(-16 * length));

    if (value_ > 0) {
        QFont font = p.font();
        font.setPixelSize(f_);
        font.setWeight(75);
        p.setFont(font);
        p.setPen(QColor(QStringLiteral("#FFF")));
        p.drawText(rect(), Qt::AlignCenter, PercentText());
    }
}
