// A folder of this machine served through sshfs, from the local sftp-server with no ssh daemon: a
// share as a user mounts one over the network. sshfs numbers its files afresh at each mount, in
// the order they are looked up (and again once the kernel drops them from its cache), as GVFS and
// CIFS without the server's numbers do: a file keeps its bytes there, not its inode number.
// Unmounted when it goes.
#pragma once

#include "common/MirroredShare.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace testsupport {

class SftpShare {
public:
    ~SftpShare() { unmount(); }

    // Mounts source (made when missing) at mountPoint (made when missing); false, with the reason
    // in *why, when sshfs cannot mount here.
    bool mount(const QString &source, const QString &mountPoint, QString *why)
    {
        unmount();
        const QString sshfs = QStringLiteral("/usr/bin/sshfs");
        const QString server = QStringLiteral("/usr/lib/openssh/sftp-server");
        if (!QFileInfo(sshfs).isExecutable() || !QFileInfo(server).isExecutable()) {
            *why = QStringLiteral("needs sshfs and openssh-sftp-server");
            return false;
        }
        if (!QFileInfo::exists(QStringLiteral("/dev/fuse"))) {
            *why = QStringLiteral("this machine has no /dev/fuse");
            return false;
        }
        QDir().mkpath(source);
        QDir().mkpath(mountPoint);
        // What sshfs runs in place of ssh, whatever it is told: the server itself, on its pipes.
        const QString command = m_scripts.filePath(QStringLiteral("sftp-command"));
        if (!writeFile(command, "#!/bin/sh\nexec " + server.toUtf8() + "\n")
            || !QFile::setPermissions(command, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
            *why = QStringLiteral("cannot write %1").arg(command);
            return false;
        }
        QProcess mounting;
        mounting.setProcessChannelMode(QProcess::MergedChannels);
        mounting.start(sshfs,
            { QStringLiteral("-o"), QStringLiteral("ssh_command=") + command,
                QStringLiteral("localhost:") + QDir(source).absolutePath(), mountPoint });
        if (!mounting.waitForFinished(20000) || mounting.exitCode() != 0 || !isFuseMountedAt(mountPoint)) {
            *why = QStringLiteral("sshfs cannot mount here: %1")
                       .arg(QString::fromLocal8Bit(mounting.readAll()).trimmed());
            mounting.kill();
            mounting.waitForFinished(5000);
            return false;
        }
        m_mountPoint = mountPoint;
        return true;
    }

    // Unmounts it; its mount point stays, an empty folder, as an fstab mount's does.
    void unmount()
    {
        if (m_mountPoint.isEmpty())
            return;
        if (QProcess::execute(QStringLiteral("fusermount3"), { QStringLiteral("-u"), m_mountPoint }) != 0)
            QProcess::execute(
                QStringLiteral("fusermount3"), { QStringLiteral("-u"), QStringLiteral("-z"), m_mountPoint });
        m_mountPoint.clear();
    }

private:
    QTemporaryDir m_scripts;
    QString m_mountPoint;
};

} // namespace testsupport
