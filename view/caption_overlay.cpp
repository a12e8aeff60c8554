// MCaption
#include "view/caption_overlay.h"

#include <QPainter>
#include <QPainterPath>
#include <QPicture>
#include <QTextLayout>

#include "store/settings.h"

#include <algorithm>
#include <memory>
#include <vector>

MCaption::MCaption(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("captionOverlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
}

void MCaption::SetCues(const QVector<CaptionCue>& cues)
{
    cues_ = cues;
    shown_.clear();
    time_ = -1;
    Relayout();
}

void MCaption::SetTime(qint64 ms)
{
    time_ = ms;
    QVector<int> now = CuesAt(cues_, ms);
    if (now == shown_)
        return;
    shown_ = std::move(now);
    Relayout();
}

void MCaption::SetBottomMargin(int pixels)
{
    if (pixels == bottomMargin_)
        return;
    bottomMargin_ = pixels;
    if (!shown_.isEmpty())
        Relayout();
}

void MCaption::SetArea(const QRect& area)
{
    if (area == area_)
        return;
    area_ = area;
    Relayout();
}

QStringList MCaption::ShownTexts() const
{
    QStringList texts;
    for (int i : shown_)
        texts << cues_.at(i).text;
    return texts;
}

QString MCaption::ShownText() const
{
    return ShownTexts().join(QLatin1Char('\n'));
}

void MCaption::Relayout()
{
    look_ = SettingsLook();
    boxes_.clear();
    const QStringList texts = ShownTexts();
    if (!texts.isEmpty()) {
        // A layout without drawing: a painter on a null picture gives the widget's font.
        QPicture none;
        QPainter painter(&none);
        painter.setFont(font());
        PaintCues(painter, area_.size(), bottomMargin_, texts, Qt::LayoutDirectionAuto, look_, &boxes_);
    }
    QRectF band;
    for (const QRectF& box : qAsConst(boxes_))
        band |= box;
    // A pixel more on each side for the outline drawn without the background.
    const QRect own = band.isEmpty() ? QRect()
                                     : band.toAlignedRect().adjusted(-2, -2, 2, 2) & QRect(QPoint(0, 0), area_.size());
    setGeometry(own.isEmpty() ? QRect(area_.topLeft(), QSize(0, 0)) : own.translated(area_.topLeft()));
    update();
}

CaptionLook MCaption::SettingsLook()
{
    CaptionLook look;
    if (gSettings) {
        look.size = std::max(0, std::min(gSettings->pcapsize.load(), 2));
        look.background = gSettings->pcapbg;
    }
    return look;
}

int MCaption::TextPixels(const QSize& size, int lookSize)
{
    // Readable from the narrow layout to full screen: the size follows the height of a 16:9
    // picture fitted to the screen (a tall screen with bands above and below it does not make
    // the text larger than the picture calls for); small and large are three quarters and four
    // thirds of medium.
    static const int numerator[] = {3, 1, 4};
    static const int denominator[] = {4, 1, 3};
    const int i = std::max(0, std::min(lookSize, 2));
    const int height = std::min(size.height(), size.width() * 9 / 16);
    const int medium = std::max(14, std::min(height / 18, 48));
    return std::max(11, medium * numerator[i] / denominator[i]);
}

void MCaption::PaintCues(QPainter& painter, const QSize& size, int bottomMargin, const QStringList& texts,
                         Qt::LayoutDirection direction, CaptionLook look, QVector<QRectF>* boxes)
{
    if (texts.isEmpty() || size.width() < 40 || size.height() < 40)
        return;
    QFont font = painter.font();
    font.setPixelSize(TextPixels(size, look.size));
    font.setBold(false);
    const qreal lineWidth = size.width() * 0.86;
    const qreal pad = font.pixelSize() * 0.3;

    struct Laid {
        std::unique_ptr<QTextLayout> layout;
        qreal height = 0;
    };
    std::vector<Laid> laid;
    qreal total = 0;
    for (const QString& text : texts) {
        // One paragraph per cue line; each line of a cue keeps the cue's direction.
        QString shown = text;
        shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
        auto layout = std::make_unique<QTextLayout>(shown, font);
        QTextOption option(Qt::AlignHCenter);
        if (direction == Qt::LayoutDirectionAuto)
            option.setTextDirection(CueIsRightToLeft(text) ? Qt::RightToLeft : Qt::LeftToRight);
        else
            option.setTextDirection(direction);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        qreal y = 0;
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(lineWidth);
            line.setPosition(QPointF((size.width() - lineWidth) / 2, y));
            y += line.height() + pad;
        }
        layout->endLayout();
        total += y;
        laid.push_back({std::move(layout), y});
    }

    qreal top = size.height() - bottomMargin - size.height() * 0.04 - total;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Laid& l : laid) {
        const QPointF origin(0, std::max<qreal>(0, top));
        for (int i = 0; i < l.layout->lineCount(); ++i) {
            const QTextLine line = l.layout->lineAt(i);
            QRectF box = line.naturalTextRect().translated(origin);
            box.adjust(-pad, -pad / 2, pad, pad / 2);
            if (boxes)
                boxes->append(box);
            if (look.background)
                painter.fillRect(box, QColor(0, 0, 0, 170));
        }
        // Without the band, a dark outline keeps white text readable on a light picture.
        if (!look.background) {
            painter.setPen(QColor(0, 0, 0, 200));
            for (const QPointF& shift : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1)})
                l.layout->draw(&painter, origin + shift);
        }
        painter.setPen(Qt::white);
        l.layout->draw(&painter, origin);
        top += l.height;
    }
    painter.restore();
}

void MCaption::paintEvent(QPaintEvent*)
{
    if (shown_.isEmpty())
        return;
    const CaptionLook look = SettingsLook();
    if (look.size != look_.size || look.background != look_.background)
        Relayout();  // the settings changed the look unannounced: another band, painted next
    QPainter painter(this);
    painter.translate(area_.topLeft() - pos());
    QVector<QRectF> boxes;
    PaintCues(painter, area_.size(), bottomMargin_, ShownTexts(), Qt::LayoutDirectionAuto, look, &boxes);
    boxes_ = boxes;
}
