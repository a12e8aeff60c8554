// Overlays of the player screen that belong to the player view:
//   WLogo  — the idle screen (logo, application name, version);
//   MLoad  — the loading overlay with the progress ring, the retry message and "Network Help";
//   MImage — the cover of audio items: the picture over a blurred, enlarged copy of itself.
// Interface thread only; owned by the player screen.
#pragma once

#include <QDir>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include "view/progress_ring.h"

class WLogo : public QWidget {
    Q_OBJECT
public:
    explicit WLogo(QWidget* parent = nullptr);
};

class MLoad : public QFrame {
    Q_OBJECT
public:
    explicit MLoad(QWidget* parent = nullptr);

    // fraction ≥ 1 finishes and hides; otherwise shows the ring at fraction, and the message
    // and "Network Help" only for a non-empty text.
    void ShowLoading(double fraction, const QString& text);
    bool Finished() const { return finished_; }

    WLoad* Ring() const { return ring_; }
    QLabel* Message() const { return message_; }
    QPushButton* HelpButton() const { return help_; }

private:
    bool finished_ = false;
    WLoad* ring_;
    QLabel* message_;
    QPushButton* help_;
};

class MImage : public QFrame {
    Q_OBJECT
public:
    explicit MImage(QWidget* parent = nullptr);

    // Folder the picture names are read from (the course's "data" folder).
    void SetFolder(const QString& folder);
    // Shows the named picture; an empty name, a name that is not a plain file name, or a
    // picture that does not load hides the overlay.
    void ShowImage(const QString& name);

    const QImage& Picture() const { return picture_; }
    const QImage& Blurred() const { return blurred_; }

    // A copy of image blurred with the given radius in pixels.
    static QImage Blur(const QImage& image, int radius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QDir folder_;
    QImage picture_;
    QImage blurred_;
};
