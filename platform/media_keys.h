// MediaKeys — the system-wide play/pause key. Linux desktops route media keys to players through
// MPRIS on the session bus, so the player registers "org.mpris.MediaPlayer2.lumboplayer" (or,
// when another copy holds that name, "….lumboplayer.instance<pid>") with the root and Player
// interfaces (PlayPause/Play/Pause/Stop, PlaybackStatus, Metadata with the lesson title). Where no desktop routes the key (a bare X session) the XF86AudioPlay key is
// grabbed on the root window through a private X connection read by a socket notifier.
// Every failure is silent: the key then only reaches the window as an ordinary key press.
// Interface thread only.
#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

class MediaKeys : public QObject {
    Q_OBJECT
public:
    explicit MediaKeys(QObject* parent = nullptr);
    ~MediaKeys() override;

    // Registers the MPRIS service and grabs the X key; both optional.
    void Claim();

    // What MPRIS shows: Stopped with no lesson open, Playing or Paused while one is.
    enum class Playback { Stopped, Paused, Playing };
    void SetPlayback(Playback playback);
    void SetTitle(const QString& title);

    bool mprisRegistered() const { return mpris_; }
    // The bus name registered (empty when none).
    QString serviceName() const { return service_; }
    bool keyGrabbed() const { return display_ != nullptr; }

    // MPRIS properties (read by the adaptor).
    QString playbackStatus() const;
    QString title() const { return title_; }

Q_SIGNALS:
    void PlayPause();    // the hot key, or MPRIS PlayPause
    void Play();         // MPRIS Play
    void Pause();        // MPRIS Pause / Stop
    void Raise();        // MPRIS Raise
    void StateChanged(); // playback status or title changed (drives PropertiesChanged)

private:
    void ReadX();
    bool mpris_ = false;
    QString service_;
    Playback playback_ = Playback::Stopped;
    QString title_;
    void* display_ = nullptr;            // Display* of the private X connection
    QSocketNotifier* notifier_ = nullptr;
    int keycode_ = 0;
};
