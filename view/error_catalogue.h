// The error catalogue: what the error overlay shows for an error triple (code, value, text).
// The code alone picks the message key, icon, buttons and help link; value and text only fill
// the placeholders. Pure function of its arguments and the installed translation catalogue
// (context "MError"); interface thread only because it translates.
#pragma once

#include <QString>

struct ErrorEntry {
    bool hidden = false;      // code 0: nothing is shown
    bool warning = false;     // warning icon instead of the error icon
    QString message;          // translated, placeholders filled
    bool redownload = false;
    bool retry = false;
    bool goToExam = false;
    bool support = false;
    QString helpCaption;      // translated caption; empty: no help button
    QString helpAnchor;       // appended to "https://<help site>/player/help/"

    bool HasButtonRow() const { return redownload || retry || goToExam || support || !helpCaption.isEmpty(); }
};

ErrorEntry LookupError(int code, int value, const QString& text);
