// The platform layer against real peers: a private session bus (with a stand-in screen saver /
// power manager service that records what it is asked), the MPRIS interface called over the
// bus, and the topmost state read back from the X server.
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "platform/desktop.h"
#include "platform/media_keys.h"
#include "platform/power.h"
#include "platform/window_system.h"

// Last: Xlib's macros would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// Records Inhibit/UnInhibit calls for one inhibit interface.
class InhibitRecorder : public QObject {
    Q_OBJECT
public:
    // Calls in order of arrival, as text: "screen+" or "sleep+" and the application's name when an
    // inhibit is asked for, "screen-" or "sleep-" and the cookie when it is withdrawn.
    QStringList calls;
    // Raised before it is handed out, so a recorder's first cookie is 41. Each recorder counts for
    // itself: both services give out 41 first.
    quint32 next = 40;
};

// Puts the recorder on the bus under the interface named in Q_CLASSINFO; D-Bus callers see that
// name, not the C++ class name.
class ScreenSaverAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    // The recorder is also the QObject parent, so it deletes the adaptor and r_ cannot outlive
    // what it points to.
    explicit ScreenSaverAdaptor(InhibitRecorder* r) : QDBusAbstractAdaptor(r), r_(r) {}
public Q_SLOTS:
    // The second argument is accepted because callers send two strings, but it is neither named
    // nor recorded, so no test depends on its wording.
    uint Inhibit(const QString& app, const QString&) { r_->calls << "screen+" + app; return ++r_->next; }
    void UnInhibit(uint cookie) { r_->calls << QStringLiteral("screen-%1").arg(cookie); }
private:
    InhibitRecorder* r_;
};

class PowerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.PowerManagement.Inhibit")
public:
    explicit PowerAdaptor(InhibitRecorder* r) : QDBusAbstractAdaptor(r), r_(r) {}
public Q_SLOTS:
    uint Inhibit(const QString& app, const QString&) { r_->calls << "sleep+" + app; return ++r_->next; }
    void UnInhibit(uint cookie) { r_->calls << QStringLiteral("sleep-%1").arg(cookie); }
private:
    InhibitRecorder* r_;
};

bool HaveBus()
{
    return QDBusConnection::sessionBus().isConnected();
}

}  // namespace

TEST(Platform, PowerRequestsFollowTheModeAndAreWithdrawn)
{
    if (!HaveBus())
        GTEST_SKIP() << "no session bus (run through scripts/test.sh)";
    // The services live on a second connection, as another process's would.
    QDBusConnection peer = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "inhibit-peer");
    // The name "inhibit-peer" keeps this connection apart from the shared sessionBus() one;
    // connecting again under the same name would return this same connection.
    ASSERT_TRUE(peer.isConnected());
    InhibitRecorder screen, sleep;
    new ScreenSaverAdaptor(&screen);
    new PowerAdaptor(&sleep);
    // Objects are registered before the service names, so a caller that finds a name on the bus
    // also finds the object behind it.
    ASSERT_TRUE(peer.registerObject("/org/freedesktop/ScreenSaver", &screen));
    ASSERT_TRUE(peer.registerObject("/org/freedesktop/PowerManagement/Inhibit", &sleep));
    ASSERT_TRUE(peer.registerService("org.freedesktop.ScreenSaver"));
    ASSERT_TRUE(peer.registerService("org.freedesktop.PowerManagement"));

    // The peer answers from this thread's event loop, so calls are made from a helper thread.
    auto run = [](auto&& fn) {
        // Set only after fn has returned. This thread serves the bus until then, and the join
        // makes everything fn wrote visible to the checks that follow.
        std::atomic<bool> done{false};
        std::thread t([&] { fn(); done = true; });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        t.join();
    };
    {
        // A plain pointer, because the destructor withdraws the request over the bus and so must
        // also go through run(), not happen at the end of the scope.
        PowerRequest* request = nullptr;
        run([&] { request = new PowerRequest; request->Set(PowerRequest::Mode::KeepSystem); });
        EXPECT_EQ(sleep.calls, QStringList({"sleep+LumboPlayer"}));
        EXPECT_TRUE(screen.calls.isEmpty());
        run([&] { request->Set(PowerRequest::Mode::KeepDisplay); });
        EXPECT_EQ(screen.calls, QStringList({"screen+LumboPlayer"}));
        // Changing to KeepDisplay gives back the first request with its own cookie, 40 + 1 = 41.
        // The two lists are separate, so the order of the new inhibit and the withdrawal is not
        // checked.
        EXPECT_EQ(sleep.calls, QStringList({"sleep+LumboPlayer", "sleep-41"}));
        run([&] { delete request; });
        // Destruction alone withdraws the display request. The cookie is 41 again because the
        // screen recorder has its own counter.
        EXPECT_EQ(screen.calls, QStringList({"screen+LumboPlayer", "screen-41"}));
    }
    peer.unregisterService("org.freedesktop.ScreenSaver");
    peer.unregisterService("org.freedesktop.PowerManagement");
    QDBusConnection::disconnectFromBus("inhibit-peer");
}

TEST(Platform, MprisPlayPauseReachesThePlayer)
{
    if (!HaveBus())
        GTEST_SKIP() << "no session bus (run through scripts/test.sh)";
    MediaKeys keys;
    keys.Claim();
    ASSERT_TRUE(keys.mprisRegistered());
    keys.SetTitle("Lesson one");
    EXPECT_EQ(keys.playbackStatus(), "Stopped");
    keys.SetPlayback(MediaKeys::Playback::Playing);
    // Created before the caller thread starts, so a toggle arriving over the bus cannot be missed.
    QSignalSpy toggles(&keys, &MediaKeys::PlayPause);

    std::atomic<bool> done{false};
    QString status, title;
    // The caller blocks on its replies while this thread's event loop answers them. A connection
    // of its own makes the calls travel over the bus as another program's would.
    std::thread caller([&] {
        QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "mpris-caller");
        // Constructing the interface already asks the remote object to describe itself, so this
        // too needs the other thread's loop to be running.
        QDBusInterface player(keys.serviceName(), "/org/mpris/MediaPlayer2",
                              "org.mpris.MediaPlayer2.Player", other);
        player.call("PlayPause");
        status = player.property("PlaybackStatus").toString();
        title = player.property("Metadata").toMap().value("xesam:title").toString();
        QDBusConnection::disconnectFromBus("mpris-caller");
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    caller.join();
    // One more pass, so that an event left over when the caller finished is still counted by the
    // spy.
    QCoreApplication::processEvents();
    EXPECT_EQ(toggles.count(), 1);
    // Still "Playing" after PlayPause: the call only emits the signal, and the reported status
    // follows SetPlayback.
    EXPECT_EQ(status, "Playing");
    EXPECT_EQ(title, "Lesson one");
}

TEST(Platform, TopmostStateIsSetAndClearedWithoutMovingTheWindow)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X display (run through scripts/test.sh)";
    QWidget window;
    window.setGeometry(40, 50, 320, 200);
    window.show();
    QCoreApplication::processEvents();
    const QRect before = window.geometry();

    // Looks through a fresh connection, so it sees only what has reached the X server, not what Qt
    // believes about the window.
    auto above = [&] {
        Display* d = XOpenDisplay(nullptr);
        Atom state = XInternAtom(d, "_NET_WM_STATE", False);
        Atom aboveAtom = XInternAtom(d, "_NET_WM_STATE_ABOVE", False);
        Atom type;
        int format;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        bool found = false;
        // The length 16 is in 32-bit units, so up to 16 atoms are read. A window without the
        // property still gives Success, but with no data, and counts as not above.
        if (XGetWindowProperty(d, window.winId(), state, 0, 16, False, XA_ATOM, &type, &format, &count, &after, &data) == Success && data) {
            for (unsigned long i = 0; i < count; ++i)
                found |= reinterpret_cast<Atom*>(data)[i] == aboveAtom;
            XFree(data);
        }
        XCloseDisplay(d);
        return found;
    };
    ASSERT_TRUE(platform::SetTopmost(&window, true));
    // No events are handled in between, so the change has to be visible at the server when
    // SetTopmost returns.
    EXPECT_TRUE(above());
    ASSERT_TRUE(platform::SetTopmost(&window, false));
    EXPECT_FALSE(above());
    // Lets Qt take in any move or resize the server reported; otherwise geometry() could still
    // hold the old values and the comparison would prove nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.geometry(), before);
}

// The desktop's stated text DPI, read as the resource string on the root window holds it (what
// xrdb or a settings daemon writes): the start-up takes fractional scales only from it.
TEST(Platform, DesktopDpiIsReadFromTheDisplaysResources)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X display (run through scripts/test.sh)";
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    const Atom resources = XInternAtom(d, "RESOURCE_MANAGER", False);
    // A null text deletes the property, which is a different state from a property holding other
    // resources; the first two cases need both.
    auto set = [&](const char* text) {
        if (text)
            XChangeProperty(d, DefaultRootWindow(d), resources, XA_STRING, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text), int(std::strlen(text)));
        else
            XDeleteProperty(d, DefaultRootWindow(d), resources);
        // Waits until the server has carried out the change. Without it the request could still
        // sit in this connection's buffer when DesktopDpi() reads.
        XSync(d, False);
    };
    const struct {
        const char* resources;
        // 0 stands for "no DPI stated", whether the property is absent or lacks an Xft.dpi line.
        // The other cases vary the line's position and use a tab or a space after the colon.
        int dpi;
    } cases[] = {
        {nullptr, 0},
        {"Xft.antialias:\t1\nXft.hinting:\t1\n", 0},
        {"Xft.dpi:\t96\n", 96},
        {"Xft.antialias:\t1\nXft.dpi:\t120\n", 120},
        {"Xft.dpi: 144\n", 144},
    };
    // The root window's property outlives this connection, so the last case's value is deleted
    // after the loop.
    for (const auto& c : cases) {
        set(c.resources);
        EXPECT_EQ(platform::DesktopDpi(), c.dpi) << (c.resources ? c.resources : "(none)");
    }
    set(nullptr);
    XCloseDisplay(d);
}

TEST(Platform, OnlyWebAddressesOpenAndFreeSpaceWalksUp)
{
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://x/y", "", "mailto:a@b"})
        EXPECT_FALSE(platform::OpenUrl(QUrl(url))) << url;
    QTemporaryDir dir;
    // Only the temporary folder exists. The lookup has to climb past there.vexa, yet and not,
    // three levels, before it finds a path whose file system can be asked.
    const platform::FreeSpace space = platform::FreeSpaceAt(dir.path() + "/not/yet/there.vexa");
    EXPECT_TRUE(space.known);
    EXPECT_GT(space.available, 0);
    EXPECT_FALSE(space.root.isEmpty());
}

#undef Bool
#undef Status
#undef None
#undef True
#undef False
#include "platform_test.moc"
