// Addresses of the help and support pages, opened in the system browser. The help site is
// "<publisher host>/<language prefix>" (view/theme.h HelpSite()).
#pragma once

#include <QByteArray>
#include <QString>

namespace links {

QString ErrorHelp(const QString& anchor);   // https://<help site>/player/help/<anchor>
QString NewVersion();                       // https://<help site>/player/help/../#p1
QString SettingsHelp();                     // https://<help site>/player/help/setting
QString DownloadsHelp();                    // https://<help site>/player/help/downloads
QString PlayerPage();                       // https://<help site>/player/
QString CourseSupport(const QByteArray& lid, const QByteArray& cid);  // vendor site /<lid>/<cid>

// Opens an address through the platform's URL opener (http/https only).
bool Open(const QString& address);

}  // namespace links
