// The help site: the publisher's host followed by "/" and the first two letters of the interface
// language's name, lower-cased ("www.example.com/fa"). Computed once at start-up; a language
// change applies after the restart. Interface thread only.
#pragma once

#include <QString>

// The value set by SetHelpSite; before that, composed from the build's publisher host and the
// language in the settings record (English when there is none).
QString HelpSite();
void SetHelpSite(const QString& site);
QString ComposeHelpSite(const QString& publisherHost, const QString& languageName);
