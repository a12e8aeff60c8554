// WHead — the title bar over the top of the player screen: the application button (opens the
// publisher's site) and the window buttons. It reports clicks; the main window controller acts
// on the window (and asks the platform layer for the topmost band). Interface thread only.
#pragma once

#include <QFrame>
#include <QIcon>
#include <QPushButton>
#include <QUrl>

#include "view/icon_button.h"

class WHead : public QFrame {
    Q_OBJECT
public:
    explicit WHead(QWidget* parent = nullptr);

    void SetPinned(bool pinned);
    void SetWindowState(bool maximized, bool fullScreen);

    BButton* PinButton() const { return pin_; }
    BButton* MinButton() const { return min_; }
    BButton* MaxButton() const { return max_; }
    BButton* NormButton() const { return norm_; }
    BButton* FullButton() const { return full_; }
    BButton* CloseButton() const { return close_; }
    QPushButton* AppButton() const { return app_; }

    // "https://" + the help site without its first label and without its "/xx" language tail.
    static QUrl PublisherSite(const QString& helpSite);

Q_SIGNALS:
    void PinClicked();
    void MinimizeClicked();
    void MaximizeClicked();
    void NormalizeClicked();
    void FullScreenClicked();
    void CloseClicked();

private:
    QPushButton* app_;
    BButton *pin_, *min_, *max_, *norm_, *full_, *close_;
    QIcon pinIcon_, pinOnIcon_;
};
