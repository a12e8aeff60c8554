// MError — the overlay of the player screen that shows one error or notice at a time: icon,
// message and a row of action buttons (Redownload, Retry, Go to Exam, Support, help). The
// action buttons are reported to the main window controller; the help button opens the help
// page itself. Hidden at creation. Interface thread only; owned by the player screen.
//
// The panel holding icon, message and buttons is centred, 350 px wide, and as tall as its
// content. Where the overlay is too low for that (the narrow layout puts a short player above
// the sidebar), the panel first grows wider, so the message takes fewer lines, and then the
// icon gets smaller; it keeps clear of the title bar while that leaves room enough. The
// message is never cut while any of these fit.
#pragma once

#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

class MError : public QFrame {
    Q_OBJECT
public:
    explicit MError(QWidget* parent = nullptr);

    // Applies the catalogue entry for the triple and shows the overlay; code 0 hides it.
    void ShowError(int code, int value, const QString& text);

    const QString& HelpAnchor() const { return anchor_; }
    // "https://" + help site + "/player/help/" + the current help anchor.
    QUrl HelpUrl() const;
    bool Warning() const { return warning_; }

    QLabel* Icon() const { return icon_; }
    QLabel* Message() const { return message_; }
    QWidget* Foot() const { return foot_; }
    QPushButton* RedownloadButton() const { return redownload_; }
    QPushButton* RetryButton() const { return retry_; }
    QPushButton* ExamButton() const { return exam_; }
    QPushButton* SupportButton() const { return support_; }
    QPushButton* HelpButton() const { return help_; }

Q_SIGNALS:
    void RetryClicked();
    void RedownloadClicked();
    void GoToExamClicked();
    void SupportClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Chooses the panel's width and the icon's size for the current content and places the
    // panel in the middle.
    void FitPanel();
    // The panel's height at `width` with an icon of `icon` pixels (0: none).
    int PanelHeight(int width, int icon) const;
    // How far the player screen's title bar reaches into the overlay from its top (0: none).
    int TitleBand() const;
    void SetIconSize(int pixels);

    QIcon errorIcon_, warningIcon_;
    int iconKey_ = -1;   // size and kind of the icon shown; -1 before the first
    QWidget* panel_;
    QLabel* icon_;
    QLabel* message_;
    QWidget* foot_;
    QPushButton *redownload_, *retry_, *exam_, *support_, *help_;
    QString anchor_;
    bool warning_ = false;
};
