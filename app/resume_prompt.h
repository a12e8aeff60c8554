// WResume — the small "Continue at 12:30" action over the player, offered when a lesson had to
// start from 0 because its saved second was not downloaded yet. Clicking it asks for the jump
// (the controller makes it as soon as that second is downloaded); its close button dismisses it.
// It keeps its place in the player's top reading corner (top left, top right when the interface
// is written right to left) across resizes. Interface thread only.
#pragma once

#include <QFrame>

class BButton;
class QPushButton;

class WResume : public QFrame {
    Q_OBJECT
public:
    // Made hidden, as a child of the player screen it floats over.
    explicit WResume(QWidget* player);

    // Offers the saved second (shown as m:ss or h:mm:ss) and shows the action.
    void Offer(int second);
    // Hides the action (the offer ended: reached, dismissed or the lesson stopped).
    void Withdraw();
    int Second() const { return second_; }
    QPushButton* Button() const { return button_; }
    BButton* DismissButton() const { return dismiss_; }

Q_SIGNALS:
    void ContinueClicked(int second);
    void Dismissed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Place();
    int second_ = -1;
    QPushButton* button_;
    BButton* dismiss_;
};
