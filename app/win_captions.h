// WinCaptions — the captions of the lesson now open: which languages it has, the one shown,
// the caption button of the control bar (and key C, through the window), fetching the files
// from the download servers when the lesson streams, and feeding the caption overlay the time
// of the picture being shown.
//
// Files: "<course folder>/<id>.<lang>.vtt" beside the media file. A file already there is used
// (an installed or earlier streamed course works offline); a missing one is fetched when the
// lesson opens (CaptionFetch). A missing or broken file never touches playback: the lesson
// plays without captions and the button's tip says why.
//
// Remembered: on/off ("pcap") and the last language chosen ("pcaplang"); otherwise the
// interface language comes first, then the lesson's languages as listed.
//
// Interface thread only. Owned by the window; the overlay is a child of the player screen.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "media/captions.h"
#include "media/media_item.h"

class CaptionFetch;
class Decoder;
class MCaption;
class QTimer;
class WMain;

class WinCaptions : public QObject {
    Q_OBJECT
public:
    WinCaptions(WMain* screen, Decoder* decoder, QObject* parent = nullptr);
    ~WinCaptions() override;

    // A course opened: its folder and its download base (".<domain>/<lid>/<token>/<cid>/").
    void SetCourse(const QString& folder, const QString& downloadBase);
    // A media lesson opened as decoder generation `generation`.
    void Start(const MediaItem& item, quint32 generation);
    // The lesson closed: nothing shown, fetches dropped.
    void Stop();
    // Key C and the button of a lesson with one language: captions on or off (remembered).
    void Toggle();
    // Shows `lang` (one of Languages()) and remembers it; empty: off.
    void Choose(const QString& lang);
    // The open lesson's picture of media time `ms` is being shown (the window calls this as it
    // hands the picture to the screen); a sound-only lesson follows the audio clock instead.
    // The window's play state: a sound-only lesson's captions follow the sound by a clock that
    // runs only while they are shown and the sound plays.
    void SetPlaying(bool playing);
    void PictureShown(qint64 ms);
    // Plays the open lesson from the seek point at or before `second` (a caption search hit):
    // at once when it has started, else as soon as it starts.
    void SeekTo(int second);

    // The languages of the open lesson, in the order the button offers them.
    QStringList Languages() const { return languages_; }
    // The language shown now; empty when captions are off or the lesson has none.
    QString Shown() const { return shown_; }
    // Why the chosen language shows nothing (empty when it shows, or is off).
    QString Problem() const { return problem_; }
    MCaption* Overlay() const { return overlay_; }
    CaptionFetch* Fetch() const { return fetch_; }

    // The interface language's caption tag ("English" → "en", "Farsi" → "fa", "Kurdi" → "ckb",
    // "Arabic" → "ar"); empty for another name.
    static QString InterfaceTag(const QString& language);
    // Why a caption file was refused, in the interface language.
    static QString RefusalText(CaptionRefusal refusal);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Show();               // loads the chosen file (or waits for its fetch)
    void UpdateButton();
    void OfferMenu();
    void Place();
    void UpdateClock();
    void Tick();

    WMain* screen_;
    Decoder* decoder_;
    MCaption* overlay_;
    CaptionFetch* fetch_;
    QTimer* clock_;
    QString folder_, downloadBase_;
    MediaItem item_;
    quint32 generation_ = 0;
    QStringList languages_;
    QString shown_;
    QString problem_;
    QStringList failed_;       // languages whose fetch failed, with their reason below
    QStringList failedWhy_;
    bool pictures_ = false;    // the lesson's pictures arrive (they set the time)
    bool playing_ = true;      // the window's play state (SetPlaying)
    qint64 lastTimeMs_ = -1;   // the media time last shown
    bool started_ = false;     // the decoder reported the lesson started
    int seekOnStart_ = -1;     // SeekTo before it started  // when the last picture's time arrived (monotonic ms)
};
