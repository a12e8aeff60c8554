// LTime
#include "view/time_label.h"

#include <QTime>

#include <algorithm>

// Holds a position and a duration in seconds and rebuilds the whole text from them at every setter
// call or mouse release. The format depends on the duration alone, so both halves of the text
// share it.
LTime::LTime(QWidget* parent) : QLabel(parent)
{
    setFixedSize(110, 18);
    setContentsMargins(0, 0, 0, 0);
    setStyleSheet(QStringLiteral("font-size: 14px"));
    setText(QStringLiteral("00:00:00"));
}

QString LTime::FormatFor(int duration)
{
    if (duration < 60)
        return QStringLiteral("ss");
    if (duration < 600)
        return QStringLiteral("m:ss");
    if (duration < 3600)
        return QStringLiteral("mm:ss");
    return QStringLiteral("h:mm:ss");
}

QString LTime::Time(int second, const QString& format)
{
    // QTime covers one day, so 86400 wraps round to zero. With "m:ss", 125 gives "2:05".
    return QTime(0, 0).addSecs(second).toString(format);
}

void LTime::SetDuration(int seconds)
{
    duration_ = seconds;
    format_ = FormatFor(seconds);
    Rewrite();
}

void LTime::SetTime(int second)
{
    position_ = second;
    Rewrite();
}

void LTime::Rewrite()
{
    // A position reported past the stated duration would otherwise wrap to a time near midnight.
    const QString shown = remaining_
        ? QStringLiteral("-") + Time(std::max(0, duration_ - position_), format_)
        : Time(position_, format_);
    // With time left chosen, duration 600 and position 65 give "-08:55/10:00".
    setText(shown + QStringLiteral("/") + Time(duration_, format_));
}

void LTime::mouseReleaseEvent(QMouseEvent*)
{
    remaining_ = !remaining_;
    Rewrite();
}
