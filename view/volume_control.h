// WGain — the volume control: a button that mutes or restores, and a slider (0..100) that shows
// while the pointer is over the control. The button's icon is the volume picture with its two
// sound waves faded by the value. WRate — the speed control: a slider (0..35, speed
// (value + 5) / 10) that shows on hover, and a label with the speed. Both sliders also show while
// the control bar holds the keyboard focus (SetKeyboardOpen), so that Tab reaches them.
// Interface thread only.
#pragma once

#include <QByteArray>
#include <QLabel>
#include <QWidget>

#include "view/icon_button.h"
#include "view/seek_slider.h"

class WGain : public QWidget {
    Q_OBJECT
public:
    explicit WGain(QWidget* parent = nullptr);

    WSlider* Slider() const { return slider_; }
    BButton* Button() const { return button_; }
    // Keeps the slider shown (true) whatever the pointer does, or gives it back to the pointer.
    void SetKeyboardOpen(bool open);

    // The volume picture with the waves faded for value v (0..100).
    static QByteArray IconSvg(const QByteArray& svg, int v);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void Redraw(int v);
    void Open(bool open);

    BButton* button_;
    WSlider* slider_;
    QByteArray svg_;
    bool keyboardOpen_ = false;
};

class WRate : public QWidget {
    Q_OBJECT
public:
    explicit WRate(QWidget* parent = nullptr);

    WSlider* Slider() const { return slider_; }
    QLabel* Label() const { return label_; }
    // Shows text as the speed ("1.5x").
    void SetText(const QString& text);
    // As WGain::SetKeyboardOpen.
    void SetKeyboardOpen(bool open);

    // The speed text for slider value r: (r + 5) / 10 formatted "%01.1fx".
    static QString SpeedText(int r);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void Open(bool open);

    WSlider* slider_;
    QLabel* label_;
    bool keyboardOpen_ = false;
};
