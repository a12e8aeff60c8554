// SmallVolume — a 2 MiB tmpfs mounted for a test's life, to fill a disk for real. Mounting needs
// root; a test that uses it skips where mounting is not allowed (and the test command, which
// runs as root, counts that skip as a failure).
#pragma once

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

struct SmallVolume {
    QTemporaryDir dir;
    QString path = dir.filePath("small");
    bool mounted = false;
    SmallVolume()
    {
        QDir().mkpath(path);
        QProcess mount;
        mount.start("mount", {"-t", "tmpfs", "-o", "size=2m", "tmpfs", path});
        mounted = mount.waitForFinished(10000) && mount.exitCode() == 0;
    }
    ~SmallVolume()
    {
        if (mounted)
            QProcess::execute("umount", {path});
    }
};
