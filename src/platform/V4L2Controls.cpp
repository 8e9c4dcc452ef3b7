/*
 * Opens a V4L2 device node once and runs its control queries, reads and writes on that descriptor
 * until the object is destroyed. A failed open leaves the descriptor at -1, and those calls then
 * return false without reaching the driver. Results go out through the caller's pointers, which
 * are written only on success.
 */
#include "platform/V4L2Controls.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

int retryIoctl(int fd, unsigned long request, void *arg)
{
    // A signal can interrupt the ioctl with EINTR, so the same request is issued again; any other
    // error goes back to the caller.
    int result;
    do {
        result = ::ioctl(fd, request, arg);
    } while (result < 0 && errno == EINTR);
    return result;
}

} // namespace

V4L2ControlDevice::V4L2ControlDevice(const QString &devicePath)
{
    // O_CLOEXEC keeps the descriptor from leaking into programs the process executes.
    if (!devicePath.isEmpty())
        m_fd = ::open(QFile::encodeName(devicePath).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
}

V4L2ControlDevice::~V4L2ControlDevice()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool V4L2ControlDevice::queryControl(quint32 id, V4L2ControlRange *range) const
{
    if (m_fd < 0)
        return false;
    v4l2_queryctrl query = {};
    query.id = id;
    if (retryIoctl(m_fd, VIDIOC_QUERYCTRL, &query) < 0 || (query.flags & V4L2_CTRL_FLAG_DISABLED))
        return false;
    range->minimum = query.minimum;
    range->maximum = query.maximum;
    range->step = query.step;
    range->defaultValue = query.default_value;
    return true;
}

bool V4L2ControlDevice::readControl(quint32 id, qint32 *value) const
{
    if (m_fd < 0)
        return false;
    v4l2_control control = {};
    control.id = id;
    if (retryIoctl(m_fd, VIDIOC_G_CTRL, &control) < 0)
        return false;
    *value = control.value;
    return true;
}

bool V4L2ControlDevice::writeControl(quint32 id, qint32 value)
{
    if (m_fd < 0)
        return false;
    v4l2_control control = {};
    control.id = id;
    control.value = value;
    return retryIoctl(m_fd, VIDIOC_S_CTRL, &control) == 0;
}
