// The nightly download window: whether it is open at a given local time and when it must be
// looked at again. Pure function; any thread.
#pragma once

#include <QDateTime>

struct NightWindow {
    bool open = false;
    // Milliseconds from `now` until the next evaluation: one second after the closing hour
    // while open, one second after the next opening hour while closed.
    qint64 nextMs = 0;
};

// from: opening hour 0..23; till: closing hour from+1..24 (24 is midnight at the end of the
// day); both in the local time of `now`. Never called with from -1 (downloads off).
NightWindow EvaluateNightWindow(const QDateTime& now, int from, int till);
