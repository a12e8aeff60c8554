// WSlider — the horizontal slider of the control bar (seek, volume, speed): paints its own
// track in four colours (track, downloaded, watched, played) split by chapter gaps, lets a click
// move the handle straight to the pointer, and refuses positions beyond the downloaded part.
// Right to left (layoutDirection) mirrors the whole bar: painting, clicks and chapter tips.
// SClickable — the style proxy that makes a left click jump to the clicked position.
// Interface thread only.
#pragma once

#include <QColor>
#include <QList>
#include <QProxyStyle>
#include <QSlider>
#include <QString>
#include <QPair>
#include <QVector>

#include "media/media_item.h"

// A chapter as the control bar shows it: the media item's own chapter value.
using ChapterMark = MediaChapter;

class SClickable : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};

class WSlider : public QSlider {
    Q_OBJECT
public:
    explicit WSlider(QWidget* parent = nullptr);

    void SetChapters(const QList<ChapterMark>& chapters);
    const QList<ChapterMark>& Chapters() const { return chapters_; }
    // Downloaded fraction of the range, 0..1 (1 at creation); repaints.
    void SetLoaded(double fraction);
    double Loaded() const { return loaded_; }
    // Parts the learner has watched, as [from, to) in slider values (seconds), sorted and
    // disjoint; painted over the downloaded part, under the played part. Repaints.
    void SetWatched(const QVector<QPair<int, int>>& spans);
    const QVector<QPair<int, int>>& Watched() const { return watched_; }
    // The watched parts' colour: the theme's accent, darkened until it reads clearly over the
    // downloaded colour.
    static QColor WatchedColor();
    static QColor DownloadedColor();

    // Pixel of value v across width w: round(w × v / maximum), a maximum below 2 counting as 1.
    int PixelOf(int v) const;
    int LoadedPixel() const;
    // Index of the chapter whose mark lies at or left of pixel x, -1 when none.
    int ChapterAt(int x) const;
    // The wheel does not move this slider: its events go on to the parent (the seek bar, over
    // which the wheel changes the volume like anywhere on the player).
    void SetWheelPassesOn(bool on) { wheelPassesOn_ = on; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    int ValueAtPixel(int x) const;
    // Logical pixel (from the start of the range) of a pointer x, mirrored right to left.
    int Logical(int x) const;

    QList<ChapterMark> chapters_;
    QColor track_{QStringLiteral("#555")};
    QColor downloaded_{QStringLiteral("#CCC")};
    QColor played_;
    QColor watchedColor_;
    QVector<QPair<int, int>> watched_;
    double loaded_ = 1.0;
    bool wheelPassesOn_ = false;
};
