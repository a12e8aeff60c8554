// The help site string.
#include "view/help_site.h"

#include "build_config.h"
#include "store/settings.h"

namespace {
QString gHelpSite;
}

QString ComposeHelpSite(const QString& publisherHost, const QString& languageName)
{
    return publisherHost + QStringLiteral("/") + languageName.left(2).toLower();
}

QString HelpSite()
{
    if (gHelpSite.isEmpty()) {
        const QString language = gSettings && !gSettings->plang.isEmpty() ? gSettings->plang
                                                                          : QStringLiteral("English");
        gHelpSite = ComposeHelpSite(QString::fromUtf8(BuildConfig::publisherHost), language);
    }
    return gHelpSite;
}

void SetHelpSite(const QString& site)
{
    gHelpSite = site;
}
