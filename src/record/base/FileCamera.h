// A camera made of a media file, for machines without one (tests, the benchmark, the harness):
// the file plays in a loop at its own rate through the engine's player and each picture reaches
// the viewfinder as a camera frame. Its one size and rate are the file's; it offers the frames as
// 32-bit RGB or as planar YUV 4:2:0, so both ways of turning frames into pictures get exercised.
#pragma once

#include "record/base/CameraBackend.h"

#include <QString>

// The variable naming the file; the camera back-end plays it when it is set.
constexpr char kFileCameraVariable[] = "VIDORRA_FILE_CAMERA";
// The device node and name under which the file camera is listed.
constexpr char kFileCameraDevice[] = "file-camera";
constexpr char kFileCameraName[] = "File Camera";

class FileCameraBackend : public CameraBackend {
public:
    explicit FileCameraBackend(const QString &path);
    QList<CameraDescription> availableCameras() override;
    CameraDescription defaultCamera() override;
    // A session even for a missing or damaged file: it lists no format and never starts.
    std::unique_ptr<CameraSession> open(const CameraDescription &camera) override;
    QString path() const { return m_path; }

private:
    QString m_path;
};
