/*
 * Asks the desktop over D-Bus not to sleep or blank, and withdraws that request again. Set
 * compares the wanted mode with the last one and calls Inhibit and UnInhibit; a granted request is
 * kept as a cookie plus a held flag, and the destructor uses Release to give back whatever is
 * still held. Both helpers block the calling thread, waiting up to 2000 ms for the service to
 * reply.
 */
#include "platform/power.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

namespace {

const char kAppName[] = "LumboPlayer";

// *cookie is written only on success; after false it is untouched and nothing needs withdrawing.
bool Inhibit(const char* service, const char* path, const char* iface, const QString& reason, quint32* cookie)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Asked first because a call to an unowned name can make the bus try to start that service.
    if (!bus.isConnected() || !bus.interface()
        || !bus.interface()->isServiceRegistered(QString::fromLatin1(service)).value())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
                                                       QString::fromLatin1(iface), QStringLiteral("Inhibit"));
    call << QString::fromLatin1(kAppName) << reason;
    const QDBusReply<quint32> reply = bus.call(call, QDBus::Block, 2000);
    // An error, a timeout and a reply that is not an unsigned 32-bit number all count as a
    // refusal.
    if (!reply.isValid())
        return false;
    *cookie = reply.value();
    return true;
}

void UnInhibit(const char* service, const char* path, const char* iface, quint32 cookie)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
                                                       QString::fromLatin1(iface), QStringLiteral("UnInhibit"));
    call << cookie;
    bus.call(call, QDBus::Block, 2000);
}

const char kPmService[] = "org.freedesktop.PowerManagement";
const char kPmPath[] = "/org/freedesktop/PowerManagement/Inhibit";
const char kPmIface[] = "org.freedesktop.PowerManagement.Inhibit";
const char kSsService[] = "org.freedesktop.ScreenSaver";
const char kSsPath[] = "/org/freedesktop/ScreenSaver";
const char kSsIface[] = "org.freedesktop.ScreenSaver";

}  // namespace

PowerRequest::PowerRequest(QObject* parent) : QObject(parent) {}

PowerRequest::~PowerRequest()
{
    Release();
}

void PowerRequest::Release()
{
    // The flags decide, not the cookies, so a granted cookie of 0 is withdrawn too.
    if (sleepHeld_)
        UnInhibit(kPmService, kPmPath, kPmIface, sleepCookie_);
    if (screenHeld_)
        UnInhibit(kSsService, kSsPath, kSsIface, screenCookie_);
    sleepHeld_ = screenHeld_ = false;
}

void PowerRequest::Set(Mode mode)
{
    if (mode == mode_)
        return;
    mode_ = mode;
    // Take the new request before dropping the old one, so there is no gap in which the
    // machine may sleep.
    if (mode == Mode::KeepSystem && !sleepHeld_)
        sleepHeld_ = Inhibit(kPmService, kPmPath, kPmIface, QStringLiteral("Course player is open"), &sleepCookie_);
    if (mode == Mode::KeepDisplay && !screenHeld_)
        screenHeld_ = Inhibit(kSsService, kSsPath, kSsIface, QStringLiteral("Playing a video lesson"), &screenCookie_);
    // From KeepSystem to KeepDisplay the screen request was made above and the sleep request goes
    // here; with None nothing is taken and whichever is held goes.
    if (mode != Mode::KeepSystem && sleepHeld_) {
        UnInhibit(kPmService, kPmPath, kPmIface, sleepCookie_);
        sleepHeld_ = false;
    }
    if (mode != Mode::KeepDisplay && screenHeld_) {
        UnInhibit(kSsService, kSsPath, kSsIface, screenCookie_);
        screenHeld_ = false;
    }
}
