// The help site as the player view uses it: the publisher's host followed by "/" and the first
// two letters of the interface language's name, lower-cased ("www.example.com/fa"). The
// controller hands over the value computed at start-up with SetHelpSite; until then it is
// composed from the build's publisher host and the settings record's language (English when
// there is none), which gives the same value. Interface thread only.
#pragma once

#include <QString>

namespace view {

QString HelpSite();
void SetHelpSite(const QString& site);
QString ComposeHelpSite(const QString& publisherHost, const QString& languageName);

}  // namespace view
