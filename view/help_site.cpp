// The player view's copy of the help site.
#include "view/help_site.h"

#include "build_config.h"
#include "store/settings.h"
#include "view/theme.h"

namespace view {

namespace {
// Keeps the help site in one variable: HelpSite composes it when it finds the variable empty and
// returns the stored value from then on, even if the language setting changes.
QString gSite;
}

QString ComposeHelpSite(const QString& publisherHost, const QString& languageName)
{
    return MakeHelpSite(publisherHost, languageName);
}

QString HelpSite()
{
    if (gSite.isEmpty()) {
        const QString language = gSettings && !gSettings->plang.isEmpty() ? gSettings->plang
                                                                          : QStringLiteral("English");
        gSite = ComposeHelpSite(QString::fromUtf8(BuildConfig::publisherHost), language);
    }
    return gSite;
}

void SetHelpSite(const QString& site)
{
    // An empty site makes the next HelpSite call compose it again.
    gSite = site;
}

}  // namespace view
