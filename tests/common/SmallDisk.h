// A small disk of the test's own at a folder (a tmpfs, which needs root), with all but room bytes
// taken by a hidden filler, so that a write into it runs out of space at once or within seconds;
// or, read-only, a disk that takes no file even for root. Unmounted at the end.
#pragma once

#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <sys/mount.h>
#include <sys/statvfs.h>

namespace testsupport {

class SmallDisk {
public:
    enum Access { Writable, ReadOnly };
    SmallDisk(const QString &folder, qint64 size, qint64 room, Access access = Writable)
        : m_folder(folder)
    {
        QDir().mkpath(folder);
        // A disk an interrupted run left mounted there goes first.
        ::umount2(folder.toLocal8Bit().constData(), MNT_DETACH);
        const QByteArray options = "size=" + QByteArray::number(size);
        m_mounted = ::mount("tmpfs", folder.toLocal8Bit().constData(), "tmpfs", access == ReadOnly ? MS_RDONLY : 0,
                        options.constData())
            == 0;
        struct statvfs disk = {};
        if (!m_mounted || access == ReadOnly || ::statvfs(folder.toLocal8Bit().constData(), &disk) != 0)
            return;
        const qint64 free = qint64(disk.f_bavail) * qint64(disk.f_frsize);
        m_mounted = writeFile(folder + QStringLiteral("/.filler"), QByteArray(int(free - room), 'x'));
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(m_folder.toLocal8Bit().constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;
    bool mounted() const { return m_mounted; }
    // Takes the room left on the disk at the folder, all but room bytes, with one more hidden filler.
    // A recording may write there meanwhile: what it takes is taken, and the filler takes the rest
    // until the disk has at most room bytes left.
    static bool fill(const QString &folder, qint64 room = 0)
    {
        const QByteArray path = folder.toLocal8Bit();
        const auto roomLeft = [&path]() -> qint64 {
            struct statvfs disk = {};
            return ::statvfs(path.constData(), &disk) == 0 ? qint64(disk.f_bavail) * qint64(disk.f_frsize) : -1;
        };
        const qint64 before = roomLeft();
        if (before < 0)
            return false;
        qint64 take = before - room;
        QFile filler(folder + QStringLiteral("/.filler-rest"));
        if (take > 0 && !filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return false;
        const QByteArray chunk(64 << 10, 'x');
        while (take > 0) {
            const qint64 written = filler.write(chunk.constData(), qMin(take, qint64(chunk.size())));
            if (written <= 0)
                break; // no room: the rest went to the recording
            take -= written;
        }
        filler.close();
        const qint64 left = roomLeft();
        return left >= 0 && left <= room;
    }

private:
    QString m_folder;
    bool m_mounted = false;
};

} // namespace testsupport
