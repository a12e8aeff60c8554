/*
 * Thin wrappers that pass single requests to Qt's desktop, dialog, storage and process classes.
 * They share no state and need no order of calls; refusals and failures come back in the return
 * value.
 */
#include "platform/desktop.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStorageInfo>

namespace platform {

bool OpenUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    return QDesktopServices::openUrl(url);
}

bool ShowFolder(const QString& path)
{
    // Without the folder check, a path to a file would open that file in its associated
    // application.
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void CopyText(const QString& text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

QString ChooseFolder(QWidget* parent, const QString& title, const QString& start)
{
    return QFileDialog::getExistingDirectory(parent, title, start, QFileDialog::ShowDirsOnly);
}

FreeSpace FreeSpaceAt(const QString& path)
{
    // QStorageInfo needs an existing path: walk up to the nearest existing folder.
    QFileInfo info(path);
    // Made absolute so that the climb can reach the root. With only /data existing, /data/a/b is
    // probed as /data/a/b, /data/a, then /data.
    QString probe = info.absoluteFilePath();
    while (!probe.isEmpty() && !QFileInfo::exists(probe)) {
        const QString parent = QFileInfo(probe).absolutePath();
        // The root is its own parent, so the climb ends here.
        if (parent == probe)
            break;
        probe = parent;
    }
    FreeSpace result;
    QStorageInfo storage(probe);
    // known stays false, which tells an unreadable volume from a full one.
    if (!storage.isValid() || !storage.isReady())
        return result;
    result.known = true;
    result.available = storage.bytesAvailable();
    result.root = storage.rootPath();
    return result;
}

bool StartDetachedCopy()
{
    return QProcess::startDetached(QCoreApplication::applicationFilePath(), QStringList());
}

}  // namespace platform
