/*
 * Builds the https addresses of the help, player and support pages from HelpBase and the build's
 * constants, and hands an address to the platform's opener.
 */
#include "server/help_links.h"

#include <QUrl>

#include "build_config.h"
#include "platform/desktop.h"
#include "view/theme.h"

namespace links {

namespace {
QString HelpBase()
{
    return QStringLiteral("https://") + HelpSite() + QStringLiteral("/player/");
}
}  // namespace

QString ErrorHelp(const QString& anchor) { return HelpBase() + QStringLiteral("help/") + anchor; }
// arg applies to the literal alone, so a % sign in the base stays as it is; platform number 1
// gives #p1.
QString NewVersion() { return HelpBase() + QStringLiteral("help/../#p%1").arg(BuildConfig::platformNumber); }
QString SettingsHelp() { return HelpBase() + QStringLiteral("help/setting"); }
QString DownloadsHelp() { return HelpBase() + QStringLiteral("help/downloads"); }
QString PlayerPage() { return HelpBase(); }

QString CourseSupport(const QByteArray& lid, const QByteArray& cid)
{
    // The ids are written as lowercase hex: the bytes 0A FF become 0aff.
    return QStringLiteral("https://") + QLatin1String(BuildConfig::vendorHost) + QLatin1Char('/')
        + QString::fromLatin1(lid.toHex()) + QLatin1Char('/') + QString::fromLatin1(cid.toHex());
}

bool Open(const QString& address)
{
    return platform::OpenUrl(QUrl(address));
}

}  // namespace links
