// MText — the text viewer overlay: a read-only rich-text browser showing a text entry's body
// under its centred title, pictures in centred paragraphs of their own, scaled down to the
// viewer's width (minus 42 px) on every resize and never above their natural width.
//
// Pictures load only from the open course's "data" folder (plain file names directly inside it;
// anything else, "../" tricks and symlinks out included, shows the empty picture). Only http and
// https links leave the program, through the system browser.
//
// Interface thread only; owned by the player screen.
#pragma once

#include <QTextBrowser>
#include <QVector>

#include "library/content.h"

class MText : public QTextBrowser {
    Q_OBJECT
public:
    explicit MText(QWidget* parent = nullptr);

    // Replaces the document with the entry's title and body and shows the viewer.
    void Show(const ContentEntry& entry);
    // The course closed: empties the document and hides.
    void Close();

    // Document positions of the pictures, in order (valid until the next Show).
    const QVector<int>& Pictures() const { return pictures_; }
    // Natural pixel width of a picture file inside the data folder; 0 when unreadable or
    // outside it.
    int NaturalWidth(const QString& name) const;

    // The user property of an image format holding its remembered natural width.
    static constexpr int kNaturalWidthProperty = QTextFormat::UserProperty + 1;

protected:
    void resizeEvent(QResizeEvent* event) override;
    QVariant loadResource(int type, const QUrl& name) override;

private:
    void SizePictures();
    // The local file a picture name stands for, or empty when it is not directly in the
    // data folder.
    QString PicturePath(const QString& name) const;

    QVector<int> pictures_;
    QString dataFolder_;
};
