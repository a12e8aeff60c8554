/*
 * Turns play and pause requests from the session bus and from a grabbed X key into signals of one
 * MediaKeys object, and publishes its state back to the bus. Claim opens both routes. Bus calls
 * arrive at two adaptors, which emit the owner's signals; key presses arrive through a socket
 * notifier at ReadX. In the other direction, SetPlayback and SetTitle store a value and emit
 * StateChanged, which the player adaptor turns into a property announcement.
 */
#include "platform/media_keys.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QStringList>
#include <QVariantMap>

#include <X11/XF86keysym.h>
#include <X11/Xlib.h>

namespace {

const char kService[] = "org.mpris.MediaPlayer2.lumboplayer";
const char kPath[] = "/org/mpris/MediaPlayer2";

}  // namespace

// org.mpris.MediaPlayer2 — the root interface.
class MprisRoot : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ empty)
    Q_PROPERTY(QStringList SupportedMimeTypes READ empty)
public:
    explicit MprisRoot(MediaKeys* keys) : QDBusAbstractAdaptor(keys), keys_(keys) {}
    bool canQuit() const { return false; }
    bool canRaise() const { return true; }
    bool hasTrackList() const { return false; }
    QString identity() const { return QStringLiteral("LumboPlayer"); }
    QString desktopEntry() const { return QStringLiteral("lumboplayer"); }
    QStringList empty() const { return {}; }
public Q_SLOTS:
    void Raise() { Q_EMIT keys_->Raise(); }
    // Does nothing, in line with CanQuit being false.
    void Quit() {}
private:
    MediaKeys* keys_;
};

// org.mpris.MediaPlayer2.Player — the transport controls.
class MprisPlayer : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(bool CanPlay READ yes)
    Q_PROPERTY(bool CanPause READ yes)
    Q_PROPERTY(bool CanControl READ yes)
    Q_PROPERTY(bool CanSeek READ no)
    Q_PROPERTY(bool CanGoNext READ no)
    Q_PROPERTY(bool CanGoPrevious READ no)
public:
    explicit MprisPlayer(MediaKeys* keys) : QDBusAbstractAdaptor(keys), keys_(keys)
    {
        // Each change of status or title is announced through this connection; the setters know
        // nothing of the bus.
        connect(keys, &MediaKeys::StateChanged, this, &MprisPlayer::announce);
    }
    QString playbackStatus() const { return keys_->playbackStatus(); }
    QVariantMap metadata() const
    {
        QVariantMap m;
        // The track id is the same for every title, so clients can tell lessons apart only by
        // xesam:title.
        m.insert(QStringLiteral("mpris:trackid"),
                 QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/lumbo/lesson"))));
        m.insert(QStringLiteral("xesam:title"), keys_->title());
        return m;
    }
    bool yes() const { return true; }
    bool no() const { return false; }
public Q_SLOTS:
    void PlayPause() { Q_EMIT keys_->PlayPause(); }
    void Play() { Q_EMIT keys_->Play(); }
    void Pause() { Q_EMIT keys_->Pause(); }
    // There is no separate stop signal, so Stop acts as Pause and the lesson stays open.
    void Stop() { Q_EMIT keys_->Pause(); }
    void Next() {}
    void Previous() {}
private:
    void announce()
    {
        // Both properties are sent whichever one changed. The empty list at the end of the message
        // is the one for invalidated properties, since the new values are included.
        QVariantMap changed;
        changed.insert(QStringLiteral("PlaybackStatus"), playbackStatus());
        changed.insert(QStringLiteral("Metadata"), metadata());
        QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kPath),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
        signal << QStringLiteral("org.mpris.MediaPlayer2.Player") << changed << QStringList();
        QDBusConnection::sessionBus().send(signal);
    }
    MediaKeys* keys_;
};

MediaKeys::MediaKeys(QObject* parent) : QObject(parent) {}

MediaKeys::~MediaKeys()
{
    // mpris_ is set only once both the path and a name are registered, so service_ holds a real
    // name here.
    if (mpris_) {
        QDBusConnection::sessionBus().unregisterObject(QString::fromLatin1(kPath));
        QDBusConnection::sessionBus().unregisterService(service_);
    }
    if (display_) {
        Display* d = static_cast<Display*>(display_);
        XUngrabKey(d, keycode_, AnyModifier, DefaultRootWindow(d));
        XCloseDisplay(d);
    }
}

// The two routes are independent: the X key is tried even when the bus is absent or refuses. On a
// repeated call, mpris_ and display_ keep a route that is already open from being opened twice.
void MediaKeys::Claim()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && !mpris_) {
        // The adaptors are children of this object, which deletes them. They must exist before
        // registerObject, which exports the adaptors it finds on the object.
        new MprisRoot(this);
        new MprisPlayer(this);
        // The path comes before the name, so a client that sees the name appear finds the object
        // already there.
        if (bus.registerObject(QString::fromLatin1(kPath), this)) {
            // A second copy of the program takes an instance name, as MPRIS provides for.
            for (const QString& name : {QString::fromLatin1(kService),
                                        QStringLiteral("%1.instance%2").arg(QLatin1String(kService)).arg(QCoreApplication::applicationPid())})
                if (bus.registerService(name)) {
                    // Kept because the destructor must release the name actually obtained. With
                    // the plain name taken, process 4321 gets the one ending in .instance4321.
                    service_ = name;
                    mpris_ = true;
                    break;
                }
        }
    }

    if (display_ || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return;
    keycode_ = XKeysymToKeycode(d, XF86XK_AudioPlay);
    // Zero means that no key on this keyboard produces the symbol. display_ stays null, so a later
    // Claim tries again.
    if (keycode_ == 0) {
        XCloseDisplay(d);
        return;
    }
    // No modifiers: the bare key. A grab refused because another client holds the key arrives
    // as an asynchronous error; Xlib's default handler would exit, so a quiet one is installed
    // for the duration of the grab.
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    XGrabKey(d, keycode_, 0, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync);
    // XGrabKey only queues a request. The round trip brings any refusal back while the quiet
    // handler is still installed; without it the error could reach the restored one.
    XSync(d, False);
    XSetErrorHandler(previous);
    display_ = d;
    notifier_ = new QSocketNotifier(ConnectionNumber(d), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &MediaKeys::ReadX);
}

void MediaKeys::ReadX()
{
    Display* d = static_cast<Display*>(display_);
    // Xlib may read several events from the socket at once, and those left in its queue would not
    // wake the notifier again, so the queue is emptied here.
    while (XPending(d)) {
        XEvent ev;
        XNextEvent(d, &ev);
        // Other events, such as the key's release, are dropped, so that letting go of the key does
        // not toggle a second time.
        if (ev.type == KeyPress && static_cast<int>(ev.xkey.keycode) == keycode_)
            Q_EMIT PlayPause();
    }
}

void MediaKeys::SetPlayback(Playback playback)
{
    // An unchanged state returns early, so repeated calls cause no bus traffic.
    if (playback == playback_)
        return;
    playback_ = playback;
    Q_EMIT StateChanged();
}

QString MediaKeys::playbackStatus() const
{
    switch (playback_) {
    case Playback::Playing: return QStringLiteral("Playing");
    case Playback::Paused: return QStringLiteral("Paused");
    case Playback::Stopped: break;
    }
    return QStringLiteral("Stopped");
}

void MediaKeys::SetTitle(const QString& title)
{
    if (title == title_)
        return;
    title_ = title;
    Q_EMIT StateChanged();
}

// Xlib's macros collide with names in the generated meta-object code.
#undef Bool
#undef Status
#undef None
#undef True
#undef False
#undef Unsorted
#include "media_keys.moc"
