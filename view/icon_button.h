// BButton — the icon button of every toolbar and window button: flat, no keyboard focus of
// its own (the main window gives it Tab focus), pointing-hand cursor, icon
// ":/img/<name>.svg". Its accessible name follows its tool tip, which says what it does.
// Interface thread only; owned by its parent.
#pragma once

#include <QPushButton>
#include <QString>

class BButton : public QPushButton {
    Q_OBJECT
public:
    // icon: name inside ":/img/" without ".svg"; tip: already translated; iconSize, w, h in
    // pixels (h 0 means square); padding: bottom padding in pixels, 0 for no style sheet.
    BButton(const QString& icon, const QString& tip, int iconSize, int w, int h = 0,
            int padding = 0, QWidget* parent = nullptr);

    // Replaces the icon by ":/img/<name>.svg".
    void SetIconName(const QString& icon);

    static QString IconPath(const QString& icon);

protected:
    bool event(QEvent* event) override;
};
