// The user controls of a V4L2 video device (brightness, exposure, focus ...), read and written
// by their V4L2 control ids.
#pragma once

#include <QString>

struct V4L2ControlRange {
    qint32 minimum = 0;
    qint32 maximum = 0;
    qint32 step = 0;
    qint32 defaultValue = 0;
};

class V4L2ControlDevice {
public:
    // Opens the device node (e.g. "/dev/video0") for control access only.
    explicit V4L2ControlDevice(const QString &devicePath);
    ~V4L2ControlDevice();
    V4L2ControlDevice(const V4L2ControlDevice &) = delete;
    V4L2ControlDevice &operator=(const V4L2ControlDevice &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // False when the device lacks the control or has it disabled.
    bool queryControl(quint32 id, V4L2ControlRange *range) const;
    bool readControl(quint32 id, qint32 *value) const;
    bool writeControl(quint32 id, qint32 value);

private:
    int m_fd = -1;
};
