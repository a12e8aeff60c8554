// LTime — the control bar's time label: "played/duration" or "-left/duration", in a format
// chosen from the duration. A click toggles between time played and time left. Seconds
// throughout. Interface thread only.
#pragma once

#include <QLabel>

class LTime : public QLabel {
    Q_OBJECT
public:
    explicit LTime(QWidget* parent = nullptr);

    // Sets the duration (seconds) and chooses the format from it; rewrites the text.
    void SetDuration(int seconds);
    // Sets the position (seconds) and rewrites the text.
    void SetTime(int second);
    bool Remaining() const { return remaining_; }

    // "ss" below 60 s, "m:ss" below 600 s, "mm:ss" below an hour, else "h:mm:ss".
    static QString FormatFor(int duration);
    // second written as a time of day in format.
    static QString Time(int second, const QString& format);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Rewrite();

    int position_ = 0;
    int duration_ = 0;
    bool remaining_ = false;
    QString format_ = QStringLiteral("ss");
};
