// The encoder settings panel of the output-format preference pages: the encoder parameter panel
// as a dark rounded box over the page's format list, with a Video and an Audio switch and a close
// button. The page's own preset box drives its quality preset.
#pragma once

#include "format/ui/QAudioSetWidget.h"
#include "format/ui/QFormatSetWidget.h"
#include "format/ui/QVideoSetWidget.h"

class QLVBaseButton;

// The video parameters in one row of five label-and-list columns; the quality list is always
// shown, and a quality preset also picks the quality step of quality-scale codecs.
class QVideoSetWgtEx : public QVideoSetWidget {
    Q_OBJECT
public:
    explicit QVideoSetWgtEx(QWidget *parent = nullptr);

    void OnSetModelChange(FormatSetModel model) override;
    void relayout() override;
};

// The audio parameters in one row of four label-and-list columns.
class QAudioSetWgtEx : public QAudioSetWidget {
    Q_OBJECT
public:
    explicit QAudioSetWgtEx(QWidget *parent = nullptr);

    void relayout() override;
};

class QFormatSetWgt : public QFormatSetWidget {
    Q_OBJECT
public:
    explicit QFormatSetWgt(QWidget *parent = nullptr);
    ~QFormatSetWgt() override;

    void setEncoderInfo(MEDIA_FORMAT::MediaEncoderChunk *chunk, bool bCustom) override;
    void setCostomEncoder(MEDIA_FORMAT::QFECostomEncoder &chunk) override;
    void retranslateUi() override;
    void relayout() override;

    // The preset the panel's values follow: the video widget's for a preset with video, the
    // audio widget's for an audio-only one.
    int presetValue() const;
    void setAudioOnly(bool audioOnly);
    void clickSwitchButton(bool video);
    // Back to the preset's catalogue values and the preferred preset, on the preset's own side.
    void restoreDefaults();
    int shownEditModel() const { return editModel; }

    QLVBaseButton *videoButton() const { return m_btnVideo; }
    QLVBaseButton *audioButton() const { return m_btnAudio; }
    QLVBaseButton *closeButton() const { return m_btnClose; }

signals:
    void sigFormatSetChanged();

public slots:
    void setEncoderInfo(MEDIA_FORMAT::MediaEncoderChunk *chunk) { setEncoderInfo(chunk, false); }
    void OnSetFormatSetMode(FormatSetModel mode);
    void OnFormatChange() override;
    void OnBtnVideo();
    void OnBtnAudio();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLVBaseButton *m_btnClose = nullptr;
    QLVBaseButton *m_btnVideo = nullptr;
    QLVBaseButton *m_btnAudio = nullptr;
    int editModel = MEDIA_FORMAT::MediaEncoderChunk::EditVideo;
};
