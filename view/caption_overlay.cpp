// MCaption
#include "view/caption_overlay.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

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
    update();
}

void MCaption::SetTime(qint64 ms)
{
    time_ = ms;
    QVector<int> now = CuesAt(cues_, ms);
    if (now == shown_)
        return;
    shown_ = std::move(now);
    update();
}

void MCaption::SetBottomMargin(int pixels)
{
    if (pixels == bottomMargin_)
        return;
    bottomMargin_ = pixels;
    if (!shown_.isEmpty())
        update();
}

QString MCaption::ShownText() const
{
    QStringList texts;
    for (int i : shown_)
        texts << cues_.at(i).text;
    return texts.join(QLatin1Char('\n'));
}

void MCaption::PaintCues(QPainter& painter, const QSize& size, int bottomMargin, const QStringList& texts,
                         Qt::LayoutDirection direction)
{
    if (texts.isEmpty() || size.width() < 40 || size.height() < 40)
        return;
    // Readable from the narrow layout to full screen: the size follows the picture's height.
    QFont font = painter.font();
    font.setPixelSize(std::max(14, std::min(size.height() / 18, 48)));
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
            painter.fillRect(box, QColor(0, 0, 0, 170));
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
    QStringList texts;
    for (int i : shown_)
        texts << cues_.at(i).text;
    QPainter painter(this);
    PaintCues(painter, size(), bottomMargin_, texts);
}
