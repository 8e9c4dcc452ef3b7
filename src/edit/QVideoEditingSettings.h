// The edit settings a library entry carries: its one edit configuration (trim range, crop,
// tags and the other choices an export of the entry uses), read and replaced as whole values.
#pragma once

#include "media/records/VEEditConfig.h"

#include <QObject>

class QVideoEditingSettings : public QObject {
    Q_OBJECT
public:
    explicit QVideoEditingSettings(QObject *parent = nullptr);
    ~QVideoEditingSettings() override;

    // Whole copies in and out; nobody is told of a change, callers keep their own saved copies.
    void setEditConfig(const VEEditConfig &config);
    void getEditConfig(VEEditConfig &out) const;
    void setAudioTagInfo(const VEAudioTagInfo &tags);
    void getAudioTagInfo(VEAudioTagInfo &out) const;

private:
    VEEditConfig m_config;
};
