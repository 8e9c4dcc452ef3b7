#include "format/ui/QBaseFormatSet.h"

#include <QComboBox>

using namespace MEDIA_FORMAT;

void QBaseFormatSet::setEncoderChunk(const MediaEncoderChunk &chunk)
{
    encoder = chunk;
    sourceFile = chunk.sourceFile;
    formatAuto = chunk.formatAuto;
    editModel = chunk.editModel;
    setDefInfoAndAutoFlags(chunk.effectiveDefInfo());
}

void QBaseFormatSet::setDefInfoAndAutoFlags(const MediaDefInfo &d)
{
    defInfo = d;
    autoFlags = d.useAutoFlags;
}

MediaDefInfo QBaseFormatSet::encoderDefaultInfo() const
{
    return encoder.defInfo;
}

bool QBaseFormatSet::userChose(const QComboBox *list) const
{
    return list && list == m_userList && list->hasFocus();
}

void QBaseFormatSet::noteUserAuto(QComboBox *list, quint32 bit, bool on)
{
    if (!userChose(list))
        return;
    if (on)
        autoFlags |= bit;
    else
        autoFlags &= ~bit;
}
