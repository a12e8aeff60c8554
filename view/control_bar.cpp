// WFoot
#include "view/control_bar.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

// Builds the player's control bar and keeps its widgets in step with playback. User actions leave
// as signals wired in the constructor, while state comes in through the setters. SetItem sets the
// slider range that SetLoaded divides by and the chapter list that SetPosition searches, so it has
// to run first for each item. Slider changes made by the setters are signal-blocked, so that only
// other changes come out as SeekRequested.
QString ElidedRtlLabel(const QString& text, int pixelSize, int width)
{
    QFont font;
    font.setPixelSize(pixelSize);
    font.setBold(true);
    return QFontMetrics(font).elidedText(QChar(0x200F) + text, Qt::ElideRight, width);
}

WFoot::WFoot(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("foot"));
    setFixedHeight(125);
    setStyleSheet(QStringLiteral(
        "WFoot {background: QLinearGradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 rgba(0, 0, 0, 0), stop: 1 rgba(0, 0, 0, 0.8));}"));
    playIcon_ = QIcon(QStringLiteral(":/img/play.svg"));
    pauseIcon_ = QIcon(QStringLiteral(":/img/pause.svg"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 0, 10, 0);
    column->setSpacing(0);
    // The stretch takes the spare height, which keeps the rows at the bottom of the fixed-height
    // bar.
    column->addStretch();

    auto* info = new QHBoxLayout();
    info->setContentsMargins(10, 0, 10, 5);
    time_ = new LTime(this);
    time_->setObjectName(QStringLiteral("time"));
    info->addWidget(time_, 0, Qt::AlignBottom);
    auto* titles = new QVBoxLayout();
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(0);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("title"));
    chapter_ = new QLabel(this);
    chapter_->setObjectName(QStringLiteral("chapter"));
    chapter_->hide();
    titles->addWidget(title_);
    titles->addWidget(chapter_);
    info->addLayout(titles);
    column->addLayout(info);

    seek_ = new WSlider(this);
    seek_->setObjectName(QStringLiteral("seek"));
    seek_->SetWheelPassesOn(true);
    seek_->setRange(0, 0);
    column->addWidget(seek_);

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    play_ = new BButton(QStringLiteral("play"), tr("Play/Pause"), 20, 42, 42, 14, this);
    play_->setObjectName(QStringLiteral("play"));
    gain_ = new WGain(this);
    rate_ = new WRate(this);
    side_ = new BButton(QStringLiteral("side_on"), tr("Open Sidebar"), 22, 42, 42, 14, this);
    side_->setObjectName(QStringLiteral("side"));
    caption_ = new BButton(QStringLiteral("cc"), tr("Captions (C)"), 22, 42, 42, 14, this);
    caption_->setObjectName(QStringLiteral("captions"));
    buttons->addWidget(play_);
    buttons->addWidget(gain_);
    buttons->addStretch();
    buttons->addWidget(rate_);
    buttons->addWidget(caption_);
    buttons->addSpacing(5);
    buttons->addWidget(side_);
    column->addLayout(buttons);

    connect(seek_, &QSlider::sliderPressed, this, [this] { dragging_ = true; });
    connect(seek_, &QSlider::sliderReleased, this, [this] { dragging_ = false; });
    // valueChanged also fires for setValue and setRange calls from code, which is why SetItem and
    // SetPosition block the slider's signals.
    connect(seek_, &QSlider::valueChanged, this, &WFoot::SeekRequested);
    connect(play_, &QPushButton::clicked, this, &WFoot::PlayPauseClicked);
    connect(side_, &QPushButton::clicked, this, &WFoot::SidebarClicked);
    connect(caption_, &QPushButton::clicked, this, &WFoot::CaptionClicked);
    connect(gain_->Slider(), &QSlider::valueChanged, this, &WFoot::VolumeChanged);
    connect(rate_->Slider(), &QSlider::valueChanged, this, &WFoot::RateChanged);
    // Only Tab puts the focus into the bar: while it is there, the volume and speed sliders
    // stay out, so that Tab reaches them as the pointer would.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // now is null when no widget of the program has the focus, which counts as outside.
        const bool inside = now && isAncestorOf(now);
        gain_->SetKeyboardOpen(inside);
        rate_->SetKeyboardOpen(inside);
    });
}

void WFoot::SetItem(const QString& name, int duration, const QList<ChapterMark>& chapters)
{
    {
        // A new item is no seek request.
        QSignalBlocker block(seek_);
        // Shrinking the range can clamp the old value and emit valueChanged, so the range needs
        // the blocker as much as the value does.
        seek_->setRange(0, duration);
        seek_->setValue(0);
    }
    seek_->SetLoaded(0);
    chapters_ = chapters;
    seek_->SetChapters(chapters);
    // Resetting the index makes SetPosition fill the label again even if the new item starts in a
    // chapter with the same number.
    currentChapter_ = -1;
    // The size given here must match the style sheet's below, or the text is elided for a
    // different width than it is drawn at.
    title_->setText(ElidedRtlLabel(name, 17, 300));
    title_->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: bold"));
    chapter_->hide();
    time_->SetDuration(duration);
    time_->SetTime(0);
}

void WFoot::SetPosition(int second)
{
    // During a drag the handle stays with the user, while the time and chapter labels go on
    // following playback.
    if (!dragging_) {
        QSignalBlocker block(seek_);
        seek_->setValue(second);
    }
    time_->SetTime(second);
    // The last chapter starting at or before second wins, which relies on ascending starts: with
    // starts 0, 60 and 120, second 75 gives index 1. Before the first start, or without chapters,
    // it stays -1.
    int current = -1;
    for (int i = 0; i < chapters_.size(); ++i)
        if (chapters_[i].start <= second)
            current = i;
    // Most calls stay within one chapter, so the label is elided and styled again only on a
    // change.
    if (current == currentChapter_)
        return;
    currentChapter_ = current;
    if (current < 0) {
        chapter_->hide();
        return;
    }
    chapter_->setText(ElidedRtlLabel(chapters_[current].name, 13, 300));
    chapter_->setStyleSheet(QStringLiteral("font-size: 13px; font-weight: bold"));
    chapter_->show();
}

void WFoot::SetPlayIcon(bool playing)
{
    // The icon shows what a click will do, not the current state.
    play_->setIcon(playing ? pauseIcon_ : playIcon_);
}

void WFoot::SetLoaded(int second)
{
    const int max = seek_->maximum();
    // The slider takes a fraction: 30 of 120 seconds gives 0.25. A maximum of 0, as before the
    // first item, gives 0 instead of a division by zero.
    seek_->SetLoaded(max == 0 ? 0.0 : double(second) / max);
}
