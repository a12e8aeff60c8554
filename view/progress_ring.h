// WLoad — the circular busy and progress ring: an arc that spins once per two seconds, with the
// percentage in its centre once a value above 0 is set. Interface thread only.
#pragma once

#include <QColor>
#include <QRect>
#include <QVariantAnimation>
#include <QWidget>

class WLoad : public QWidget {
    Q_OBJECT
public:
    // d: ring diameter, t: line width, f: text pixel size (all pixels). An invalid background
    // colour means none. Starts hidden with a fixed size of (d + t + 2) square.
    WLoad(QWidget* parent, int d, int t, int f, const QColor& ring, const QColor& background = QColor());

    // x in 0..1; 1 or more stops the spin and hides the ring, anything below shows it spinning.
    void SetValue(double x);
    double Value() const { return value_; }
    bool Spinning() const { return spin_.state() == QAbstractAnimation::Running; }

    // The text drawn in the centre for the current value ("" for 0).
    QString PercentText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    // The spin runs only while the ring can be seen (the loading overlay is hidden for most of
    // playback and must not tick a 60 Hz animation meanwhile).
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Recentre();

    int d_, t_, f_;
    QColor ring_, background_;
    double value_ = 0;
    double phase_ = 0;   // 0..2, driven by spin_
    QRect repaint_;
    QVariantAnimation spin_;
};
