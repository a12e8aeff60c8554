// BLoad — the exam screen's text button with a busy state: a caption between two stretches and
// a small white spinner beside it while busy. Emits Clicked on a mouse button release unless
// busy. Interface thread only; owned by its parent.
#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class WLoad;

class BLoad : public QFrame {
    Q_OBJECT
public:
    BLoad(const QString& caption, QWidget* parent = nullptr);

    // Busy: spinner shown and clicks ignored.
    void SetBusy(bool busy);
    bool Busy() const { return busy_; }
    QString Caption() const;

Q_SIGNALS:
    void Clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    WLoad* spinner_;
    QLabel* caption_;
    bool busy_ = false;
};
