// Desktop services the player asks of the platform: the system browser, the folder view, the
// clipboard, the folder chooser, the free space of a volume and a detached copy of the program.
// Interface thread only (the free-space query is safe from any thread).
#pragma once

#include <QString>
#include <QUrl>

class QWidget;

namespace platform {

// Opens an http/https address in the system browser. Any other scheme (file:, javascript:,
// custom handlers) is refused, since addresses may come from course documents. Returns whether
// the desktop accepted the request.
bool OpenUrl(const QUrl& url);

// Asks the desktop's file manager to show a folder. False when the desktop reports failure.
bool ShowFolder(const QString& path);

// Puts text on the clipboard.
void CopyText(const QString& text);

// Modal folder chooser (directories only). Empty when cancelled.
QString ChooseFolder(QWidget* parent, const QString& title, const QString& start);

struct FreeSpace {
    bool known = false;     // the volume holding the path could be examined
    qint64 available = 0;   // bytes available to this user
    QString root;           // the volume's root path (mount point)
};

// Free space of the volume holding path (the path itself or its nearest existing parent).
FreeSpace FreeSpaceAt(const QString& path);

// Starts the program's own executable as a new detached process without arguments.
bool StartDetachedCopy();

}  // namespace platform
