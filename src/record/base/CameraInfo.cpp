/*
 * Implements the camera value type, which pairs an optional device record with an availability
 * flag, and an ordering of sizes by area. The text accessors give empty strings when no record is
 * held, so callers can read them without asking first. A static initialiser registers the meta
 * types as the program loads.
 */
#include "record/base/CameraInfo.h"

#include <algorithm>

#include <QCameraInfo>

CameraInfo::CameraInfo(const CameraDescription &device)
    : m_device(device)
{
}

CameraInfo::CameraInfo(const QCameraInfo &camera)
    : m_device(CameraDescription { camera.deviceName(), camera.description() })
{
}

bool CameraInfo::operator==(const CameraInfo &other) const
{
    // The availability flag takes no part, so a camera still equals itself after a probe has
    // changed it.
    if (!m_device || !other.m_device)
        return !m_device && !other.m_device;
    return m_device->deviceName == other.m_device->deviceName && m_device->description == other.m_device->description;
}

bool CameraInfo::isNull() const
{
    return !m_device || m_device->deviceName.isEmpty() || !m_available;
}

QString CameraInfo::description() const
{
    return m_device ? m_device->description : QString();
}

QString CameraInfo::deviceName() const
{
    return m_device ? m_device->deviceName : QString();
}

void registerCameraMetaTypes()
{
    qRegisterMetaType<CameraInfo>("CameraInfo");
    qRegisterMetaType<QList<CameraInfo>>("QList<CameraInfo>");
    qRegisterMetaType<CameraSettings>("CameraSettings");
    qRegisterMetaType<QList<CameraSettings>>("QList<CameraSettings>");
}

QList<QSize> sortSizesByArea(QList<QSize> sizes)
{
    // Widening before the multiplication keeps large sizes from overflowing int.
    const auto area = [](const QSize &size) { return qint64(size.width()) * size.height(); };
    std::stable_sort(sizes.begin(), sizes.end(), [&](const QSize &a, const QSize &b) { return area(a) < area(b); });
    return sizes;
}

// Camera descriptions cross threads in queued signals from the first moment anything uses them.
static const bool s_cameraMetaTypesRegistered = (registerCameraMetaTypes(), true);
