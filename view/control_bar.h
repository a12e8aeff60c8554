// WFoot — the control bar over the bottom of the player screen: title and chapter labels, time
// label, seek slider, play/pause, volume, speed, captions and sidebar buttons. It only shows state and
// reports what the user does; the main window controller connects it to the Decoder. While the
// keyboard focus is in the bar, its volume and speed sliders stay shown.
// Positions and durations are whole seconds. Interface thread only.
#pragma once

#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QList>

#include "view/icon_button.h"
#include "view/seek_slider.h"
#include "view/time_label.h"
#include "view/volume_control.h"

class WFoot : public QFrame {
    Q_OBJECT
public:
    explicit WFoot(QWidget* parent = nullptr);

    // A new item: slider range 0..duration at 0 with nothing loaded, its chapters, the title.
    void SetItem(const QString& name, int duration, const QList<ChapterMark>& chapters);
    // Playback reached second (never echoed back as a seek).
    void SetPosition(int second);
    void SetPlayIcon(bool playing);
    // The file is playable up to second.
    void SetLoaded(int second);

    bool Dragging() const { return dragging_; }
    int CurrentChapter() const { return currentChapter_; }

    WSlider* SeekSlider() const { return seek_; }
    LTime* TimeLabel() const { return time_; }
    WGain* Gain() const { return gain_; }
    WRate* Rate() const { return rate_; }
    BButton* PlayButton() const { return play_; }
    BButton* SideButton() const { return side_; }
    BButton* CaptionButton() const { return caption_; }
    QLabel* TitleLabel() const { return title_; }
    QLabel* ChapterLabel() const { return chapter_; }

Q_SIGNALS:
    void SeekRequested(int second);   // the user moved the seek slider
    void PlayPauseClicked();
    void SidebarClicked();
    void CaptionClicked();
    void VolumeChanged(int value);    // 0..100
    void RateChanged(int value);      // 0..35

private:
    bool dragging_ = false;
    QList<ChapterMark> chapters_;
    int currentChapter_ = -1;
    BButton* play_;
    BButton* side_;
    BButton* caption_;
    WSlider* seek_;
    LTime* time_;
    WRate* rate_;
    WGain* gain_;
    QIcon playIcon_, pauseIcon_;
    QLabel* title_;
    QLabel* chapter_;
};

// U+200F + text, elided at the right to width pixels in a bold font of pixelSize.
QString ElidedRtlLabel(const QString& text, int pixelSize, int width);
