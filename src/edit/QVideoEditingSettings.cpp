/*
 * Hands one edit configuration in and out by whole copies, with the tags also reachable alone.
 */
#include "edit/QVideoEditingSettings.h"

QVideoEditingSettings::QVideoEditingSettings(QObject *parent)
    : QObject(parent)
{
}

QVideoEditingSettings::~QVideoEditingSettings() = default;

void QVideoEditingSettings::setEditConfig(const VEEditConfig &config)
{
    if (&config != &m_config)
        m_config = config;
}

void QVideoEditingSettings::getEditConfig(VEEditConfig &out) const
{
    if (&out != &m_config)
        out = m_config;
}

// Replaces the tag part of the configuration and leaves its other fields as setEditConfig last
// stored them.
void QVideoEditingSettings::setAudioTagInfo(const VEAudioTagInfo &tags)
{
    if (&tags != &m_config.tags)
        m_config.tags = tags;
}

void QVideoEditingSettings::getAudioTagInfo(VEAudioTagInfo &out) const
{
    if (&out != &m_config.tags)
        out = m_config.tags;
}
