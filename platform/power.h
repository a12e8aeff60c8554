// PowerRequest — keeps the machine from sleeping while the player is open but not playing a
// video, and keeps the screen awake while a video plays. Linux: the freedesktop inhibit
// interfaces on the session bus (org.freedesktop.PowerManagement.Inhibit for sleep,
// org.freedesktop.ScreenSaver for the display). Without a session bus or without those
// services every call is a silent no-op. Interface thread only.
#pragma once

#include <QObject>

class PowerRequest : public QObject {
    Q_OBJECT
public:
    enum class Mode {
        None,          // nothing requested (program ending)
        KeepSystem,    // paused, idle or an audio entry playing: the system must not sleep
        KeepDisplay,   // a video entry plays: the display must not blank
    };

    explicit PowerRequest(QObject* parent = nullptr);
    ~PowerRequest() override;   // withdraws everything

    void Set(Mode mode);
    Mode mode() const { return mode_; }

private:
    void Release();
    Mode mode_ = Mode::None;
    quint32 sleepCookie_ = 0;
    quint32 screenCookie_ = 0;
    bool sleepHeld_ = false;
    bool screenHeld_ = false;
};
