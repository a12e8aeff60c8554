// WGain, WRate
#include "view/volume_control.h"

#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QList>

#include <algorithm>

#include "view/svg_icon_engine.h"

namespace {

// Out: the control widens to show its slider; in: only its button, `closedWidth` wide.
void Unfold(QWidget* control, QWidget* slider, bool open, int closedWidth)
{
    if (open) {
        // At 170 the slider gets what the fixed-size neighbour leaves: 128 beside the 42-wide
        // button, 134 beside the 36-wide label.
        control->setFixedWidth(170);
        slider->show();
    } else {
        // A hidden widget takes no space in the row layout, so the narrowed control belongs to the
        // button or label alone.
        slider->hide();
        control->setFixedWidth(closedWidth);
    }
}

}  // namespace

WGain::WGain(QWidget* parent) : QWidget(parent)
{
    setFixedSize(42, 42);
    button_ = new BButton(QStringLiteral("volume"), tr("Mute/Unmute"), 24, 42, 42, 14, this);
    button_->setObjectName(QStringLiteral("volume"));
    slider_ = new WSlider(this);
    slider_->setObjectName(QStringLiteral("gain"));
    slider_->setRange(0, 100);
    // Set before valueChanged is connected below, so this draws nothing; the explicit Redraw at
    // the end of the constructor makes the first icon.
    slider_->setValue(50);
    slider_->setFixedHeight(28);
    slider_->hide();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(button_);
    row->addWidget(slider_, 0, Qt::AlignTop);

    QFile file(QStringLiteral(":/img/volume.svg"));
    // If the resource can't be opened, svg_ stays empty and Redraw leaves the button's icon as it
    // is.
    if (file.open(QIODevice::ReadOnly))
        svg_ = file.readAll();

    connect(button_, &QPushButton::clicked, this, [this] {
        // The level before muting isn't kept: 80 goes to 0, and the next click gives 50. The icon
        // follows through valueChanged.
        slider_->setValue(slider_->value() <= 0 ? 50 : 0);
    });
    connect(slider_, &QSlider::valueChanged, this, &WGain::Redraw);
    Redraw(slider_->value());
}

QByteArray WGain::IconSvg(const QByteArray& svg, int v)
{
    const QByteArray on("opacity: 1;"), off("opacity: 0;");
    // Both places are found in the original text: once the inner wave reads "opacity: 0;"
    // (v = 0) it must not be taken for the outer one.
    struct Edit { int at; int length; QByteArray text; };
    QList<Edit> edits;
    // The wave that starts opaque fades over the lower half and the other over the upper: v = 25
    // gives 0.5 and -0.5, v = 80 gives 1.6 and 0.6. SVG clamps opacity to 0..1, so those act as
    // 0.5 and 0, then 1 and 0.6.
    if (const int at = svg.indexOf(on); at >= 0)
        edits.append({at, int(on.size()), "opacity: " + QByteArray::number(v / 50.0) + ";"});
    if (const int at = svg.indexOf(off); at >= 0)
        edits.append({at, int(off.size()), "opacity: " + QByteArray::number((v - 50) / 50.0) + ";"});
    // Replaces from the back, since a new text may differ in length ("opacity: 1;" to "opacity:
    // 0.5;") and would shift any offset after it.
    std::sort(edits.begin(), edits.end(), [](const Edit& x, const Edit& y) { return x.at > y.at; });
    QByteArray out = svg;
    for (const Edit& e : edits)
        out.replace(e.at, e.length, e.text);
    return out;
}

void WGain::Redraw(int v)
{
    if (svg_.isEmpty())
        return;
    // QIcon takes ownership of the engine.
    button_->setIcon(QIcon(new SVGIconEngine(IconSvg(svg_, v))));
}

void WGain::Open(bool open)
{
    Unfold(this, slider_, open, 42);
}

void WGain::SetKeyboardOpen(bool open)
{
    keyboardOpen_ = open;
    // When keyboard focus goes, the slider stays open if the pointer is still over the control.
    Open(open || underMouse());
}

void WGain::enterEvent(QEvent*)
{
    Open(true);
}

void WGain::leaveEvent(QEvent*)
{
    if (!keyboardOpen_)
        Open(false);
}

WRate::WRate(QWidget* parent) : QWidget(parent)
{
    setFixedSize(36, 40);
    slider_ = new WSlider(this);
    slider_->setObjectName(QStringLiteral("rate"));
    slider_->setRange(0, 35);
    // Value 5 is normal speed, matching the label's initial "1.0x".
    slider_->setValue(5);
    slider_->hide();
    label_ = new QLabel(QStringLiteral("1.0x"), this);
    label_->setObjectName(QStringLiteral("rateLabel"));
    label_->setFixedSize(36, 16);
    label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label_->setStyleSheet(QStringLiteral(
        "background: #DDD; color: #111; border-radius: 3px; font-size: 12px; padding: 2px 3px; font-weight: bold"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 14);
    row->setSpacing(0);
    row->addWidget(slider_);
    row->addWidget(label_);
}

void WRate::SetText(const QString& text)
{
    label_->setText(text);
}

QString WRate::SpeedText(int r)
{
    // The range 0..35 gives "0.5x" to "4.0x"; r = 10 gives "1.5x".
    return QString::asprintf("%01.1fx", (r + 5) / 10.0);
}

void WRate::Open(bool open)
{
    Unfold(this, slider_, open, 36);
}

void WRate::SetKeyboardOpen(bool open)
{
    keyboardOpen_ = open;
    Open(open || underMouse());
}

void WRate::enterEvent(QEvent*)
{
    Open(true);
}

void WRate::leaveEvent(QEvent*)
{
    // While the keyboard holds the control open, only SetKeyboardOpen(false) can fold it.
    if (!keyboardOpen_)
        Open(false);
}
