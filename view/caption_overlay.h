// MCaption — the caption overlay of the player screen: draws the cues showing at the current
// time over the bottom of the picture (or the cover of an audio lesson), each cue laid out on
// its own with the base direction of its own text (CueIsRightToLeft), so Farsi, Kurdish and
// Arabic cues read right to left with their punctuation where a reader expects it, and a mixed
// cue follows its first strong letter. Text only: nothing in a cue is interpreted.
//
// Interface thread only. Transparent for the pointer; its owner gives it the player screen's
// rectangle (SetArea) and keeps it under the control bar. The widget itself covers only the
// band its cues take (nothing while none shows), so a picture the cues leave free, as when they
// sit in the black band below it, can still be put straight into the window. Times are
// milliseconds of the media.
#pragma once

#include <QRectF>
#include <QVector>
#include <QWidget>

#include "media/captions.h"

// How cues are drawn: the text size (0 small, 1 medium, 2 large) and whether a dark band lies
// under each line. The overlay takes the settings' values (pcapsize, pcapbg) at every paint.
struct CaptionLook {
    int size = 1;
    bool background = true;
};

class MCaption : public QWidget {
    Q_OBJECT
public:
    explicit MCaption(QWidget* parent = nullptr);

    // The cues of the lesson's chosen language (sorted by start, as ReadCaptions gives them);
    // an empty list shows nothing.
    void SetCues(const QVector<CaptionCue>& cues);
    // The media time now shown; repaints only when the set of cues showing changes.
    void SetTime(qint64 ms);
    // Space kept free at the bottom (the control bar while it shows), in pixels.
    void SetBottomMargin(int pixels);
    // The rectangle the cues are laid out in (the player screen), in the parent's coordinates.
    void SetArea(const QRect& area);
    QRect Area() const { return area_; }
    // Lays the cues out again with the look the settings hold now (after they changed).
    void Refresh() { Relayout(); }

    // The cues showing now (indexes into the cues), and their text joined by newlines.
    const QVector<int>& Shown() const { return shown_; }
    QString ShownText() const;
    qint64 Time() const { return time_; }
    // Where the last paint put each line of the cues shown (see PaintCues), in the area's
    // coordinates.
    const QVector<QRectF>& PaintedBoxes() const { return boxes_; }

    // Draws `texts` as the overlay draws its cues into a painter of the given size: the one
    // layout rule. `direction` forces every cue's base direction (tests build reference
    // pictures with it); Qt::LayoutDirectionAuto takes each cue's own (CueIsRightToLeft).
    // `boxes`, when given, receives the band of every line drawn, in the painter's coordinates.
    static void PaintCues(QPainter& painter, const QSize& size, int bottomMargin, const QStringList& texts,
                          Qt::LayoutDirection direction = Qt::LayoutDirectionAuto, CaptionLook look = {},
                          QVector<QRectF>* boxes = nullptr);
    // The look the settings ask for (the defaults before the settings exist).
    static CaptionLook SettingsLook();
    // Pixel size of the cue text over a screen of `size` (see TextPixels in the source).
    static int TextPixels(const QSize& size, int lookSize);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList ShownTexts() const;
    // Lays the cues shown out in the area and takes the band they need as the geometry.
    void Relayout();

private:
    QVector<CaptionCue> cues_;
    QVector<int> shown_;
    qint64 time_ = -1;
    int bottomMargin_ = 0;
    QRect area_;
    CaptionLook look_;  // of the last layout
    QVector<QRectF> boxes_;
};
