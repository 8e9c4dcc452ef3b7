// What the audio and the video parameter widgets share: the working copy of the encoder
// parameters, the catalogue preset they came from and which fields sit on "Auto".
#pragma once

#include "format/FormatChunks.h"

#include <QString>

#include <initializer_list>
#include <utility>

class QComboBox;
class QLabel;

class QBaseFormatSet {
public:
    QBaseFormatSet() = default;
    virtual ~QBaseFormatSet() = default;
    QBaseFormatSet(const QBaseFormatSet &) = delete;
    QBaseFormatSet &operator=(const QBaseFormatSet &) = delete;

    // Shows a parameter record in the lists; with bUseAuto the record's automatic flags and
    // quality preset replace the widget's.
    virtual void setDefaultInfo(MediaDefInfo defInfo, bool bUseAuto) = 0;
    // Writes this widget's side of the working copy into the caller's record.
    virtual void getDefaultInfo(MediaDefInfo &defInfo) = 0;
    // Applies a quality preset to the bit rate.
    virtual void OnSetModelChange(FormatSetModel model) = 0;

    // Binds the widget to a catalogue preset: its flags, and its effective parameters.
    void setEncoderChunk(const MEDIA_FORMAT::MediaEncoderChunk &encoder);
    void setDefInfoAndAutoFlags(const MediaDefInfo &d);
    // The preset's own parameters (never the user's saved ones): where "Auto" takes its values.
    MediaDefInfo encoderDefaultInfo() const;
    FormatSetModel currentModel() const { return model; }

    const MediaDefInfo &workingInfo() const { return defInfo; }
    quint32 currentAutoFlags() const { return autoFlags; }
    int customBitRate() const { return lastCustomBitRate; }

protected:
    // The field's bit is allowed by the preset and chosen: the list shows "Auto".
    bool showsAuto(quint32 bit) const { return (formatAuto & bit) && (autoFlags & bit); }
    // The list offers an "Auto" entry: a preset that keeps the source's parameters offers it, and
    // so does a field the preset itself leaves on automatic, which the recording then takes from
    // the source; the list shows that rather than a value the recording would not have.
    bool offersAuto(quint32 bit) const { return (formatAuto & bit) && (sourceFile || (autoFlags & bit)); }
    // The list reported a choice while it had the keyboard focus: the user's, not the program's.
    // Only such a choice sets or clears a field's "Auto"; the steps the program runs while
    // refilling lists never do, whichever list has the focus meanwhile.
    bool userChose(const QComboBox *list) const;
    void noteUserAuto(QComboBox *list, quint32 bit, bool on);

    // Empties a numeric list and gives it its leading "Auto" when the preset offers one.
    void resetList(QComboBox *list, quint32 autoBit, const QString &autoText) const;
    // The list shows "Auto" when its field sits on it, else the value's text, or its first entry
    // when the field has no value.
    void showField(QComboBox *list, quint32 autoBit, bool hasValue, const QString &text, const QString &autoText) const;
    // A quality preset's bit rate (the preset's high or low one, or the last one the user chose)
    // goes into the field, unless there is none; the list shows it, or "Auto".
    void applyModelBitRate(QComboBox *list, quint32 autoBit, const MEDIA_FORMAT::QMediaFormatsParam &preset,
        int &bitRate, const QString &autoText) const;
    static void showFirstEntry(QComboBox *list);
    // Each label takes its text and the size that text needs.
    static void setLabelTexts(std::initializer_list<std::pair<QLabel *, QString>> texts);
    // Marks the list whose change is being handled for as long as the marker lives.
    class UserChoice {
    public:
        UserChoice(QBaseFormatSet *owner, QComboBox *list)
            : m_owner(owner)
            , m_previous(owner->m_userList)
        {
            owner->m_userList = list;
        }
        ~UserChoice() { m_owner->m_userList = m_previous; }
        UserChoice(const UserChoice &) = delete;
        UserChoice &operator=(const UserChoice &) = delete;

    private:
        QBaseFormatSet *m_owner;
        QComboBox *m_previous;
    };

    MediaDefInfo defInfo;
    int editModel = MEDIA_FORMAT::MediaEncoderChunk::EditVideo;
    bool sourceFile = false;
    quint32 formatAuto = 0;
    quint32 autoFlags = 0;
    MEDIA_FORMAT::MediaEncoderChunk encoder;
    int lastCustomBitRate = 0;
    FormatSetModel model = FormatSetCustom;

private:
    QComboBox *m_userList = nullptr;
};

// While one of these lives, the lists' change signals are the widget's own doing and are not
// handled as the user's choices: every step that a change runs is called by name instead.
class QuietLists {
public:
    explicit QuietLists(int &depth)
        : m_depth(depth)
    {
        ++m_depth;
    }
    ~QuietLists() { --m_depth; }
    QuietLists(const QuietLists &) = delete;
    QuietLists &operator=(const QuietLists &) = delete;

private:
    int &m_depth;
};
