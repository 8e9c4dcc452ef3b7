/*
 * Holds the steps that the audio and video parameter widgets have in common: binding a preset,
 * tracking which fields are on "Auto", and showing a value in its list. These helpers work on the
 * working copy in defInfo and autoFlags, while the bound preset in encoder stays unchanged as the
 * source of "Auto" values.
 */
#include "format/ui/QBaseFormatSet.h"

#include "format/ui/FormatSetRules.h"

#include <QComboBox>
#include <QLabel>

using namespace MEDIA_FORMAT;

void QBaseFormatSet::setEncoderChunk(const MediaEncoderChunk &chunk)
{
    encoder = chunk;
    sourceFile = chunk.sourceFile;
    formatAuto = chunk.formatAuto;
    editModel = chunk.editModel;
    // The effective parameters go into the working copy; encoder.defInfo keeps the preset's own.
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
    // Both tests count: the mark names the list being handled, and the focus tells a user's pick
    // from a change made by the program.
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

void QBaseFormatSet::resetList(QComboBox *list, quint32 autoBit, const QString &autoText) const
{
    list->clear();
    if (offersAuto(autoBit))
        list->addItem(autoText);
}

void QBaseFormatSet::showField(
    QComboBox *list, quint32 autoBit, bool hasValue, const QString &text, const QString &autoText) const
{
    if (showsAuto(autoBit))
        list->setCurrentText(autoText);
    else if (hasValue)
        list->setCurrentText(text);
    else
        showFirstEntry(list);
}

void QBaseFormatSet::applyModelBitRate(
    QComboBox *list, quint32 autoBit, const QMediaFormatsParam &preset, int &bitRate, const QString &autoText) const
{
    int value = bitRate;
    if (model == FormatSetCustom)
        value = lastCustomBitRate;
    else if (model == FormatSetHighQuality)
        value = preset.high();
    else if (model == FormatSetSmallSize)
        value = preset.low();
    // A rate of 0 means there is none, so the field and the list keep what they have.
    if (value > 0)
        bitRate = value;
    if (showsAuto(autoBit))
        list->setCurrentText(autoText);
    else if (value > 0)
        list->setCurrentText(formatset::bitRateText(value));
}

void QBaseFormatSet::showFirstEntry(QComboBox *list)
{
    if (list->count() > 0)
        list->setCurrentIndex(0);
}

void QBaseFormatSet::setLabelTexts(std::initializer_list<std::pair<QLabel *, QString>> texts)
{
    for (const auto &[label, text] : texts) {
        label->setText(text);
        label->adjustSize();
    }
}
