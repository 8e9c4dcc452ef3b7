// The Video and Audio output-format pages of the preferences. Each works on one format manager:
// the formats of a category as tiles, a quality preset box and the encoder settings panel
// behind the settings button. Nothing reaches the manager before apply, which makes the chosen
// format current and keeps the panel's values as the preset's saved parameters.
#pragma once

#include "format/FormatChunks.h"
#include "format/ui/QBaseFormatSettingWgt.h"

#include <QStringList>

class QLabel;
class QLVBaseButton;
class QLVSDComboBox;
class QFormatSetWgt;
class QFormatType;
class QFormatWidget;

namespace MEDIA_FORMAT {
class QLVFormatManager;
}

// What the two pages share: the controls, the page's format and the steps they take alike.
class QFormatSettingPage : public QBaseFormatSettingWgt {
    Q_OBJECT
public:
    ~QFormatSettingPage() override;

    void retranslateUi() override;
    void relayout() override;

    // Preset box rows to quality presets: "High Quality" 0, "Small Size" 2, "Customized" 1.
    static FormatSetModel presetOfRow(int row);

    const MEDIA_FORMAT::QFEFormatChunk &pageFormat() const { return m_format; }
    QLVSDComboBox *presetBox() const { return m_cmbPreset; }
    QLVBaseButton *settingButton() const { return m_btnSetting; }
    QFormatWidget *formatList() const { return m_formatList; }
    QFormatSetWgt *formatPanel() const { return m_formatSet; }

public slots:
    void OnBtnSetting();
    void OnNodeChange(QFEBaseChunk *node);
    void OnFormatSetChanged();

protected:
    QFormatSettingPage(MEDIA_FORMAT::QLVFormatManager *manager, QWidget *parent, bool video);
    // The construction steps after the subclass has made its own parts.
    void finishConstruction();
    virtual void initFromCurrentFormat();
    // The first category that holds a media type of that name; empty when none does.
    QString categoryHolding(const QString &mediaType) const;
    QFEBaseChunk *catalogueRoot() const;
    // Shows a preset in the panel and takes it as the page's format.
    void takePreset(MEDIA_FORMAT::MediaEncoderChunk *preset);
    void setPresetRow(int row);
    // The preset a clicked tile stands for.
    virtual MEDIA_FORMAT::MediaEncoderChunk *presetOfNode(QFEBaseChunk *node) const;
    void logReset(const char *message) const;
    // Apply's common steps: the panel's values into the preset's saved parameters (made and
    // handed to the custom store the first time), then the page's format made current.
    void applyFormat();
    // Reset's last steps once the preset is found.
    void restoreShownPreset();
    // A row of the preset box chosen by the user: "High Quality" and "Small Size" show the
    // catalogue preset of that name of the shown media type with its own codecs and values (the
    // shown preset's defaults when the media type has no such preset); "Customized" keeps what
    // the panel shows. The row's quality rule follows.
    void pickPresetRow(int row);
    // The catalogue preset of the shown format that a preset box row names; null for
    // "Customized" and when the page shows no preset.
    MEDIA_FORMAT::MediaEncoderChunk *presetNamedByRow(int row) const;

    MEDIA_FORMAT::QLVFormatManager *m_manager;
    bool m_video;
    QLabel *m_labPreset = nullptr;
    QLVSDComboBox *m_cmbPreset = nullptr;
    QLVBaseButton *m_btnSetting = nullptr;
    QStringList m_categories;
    QFormatWidget *m_formatList = nullptr;
    QFormatSetWgt *m_formatSet = nullptr;
    MEDIA_FORMAT::QFEFormatChunk m_format;
};

class QVideoFormatSettingWgt : public QFormatSettingPage {
    Q_OBJECT
public:
    explicit QVideoFormatSettingWgt(MEDIA_FORMAT::QLVFormatManager *manager, QWidget *parent = nullptr);

    QString pageTitle() const override;
    void apply() override;
    void relayout() override;
    QFormatType *categoryTabs() const { return m_formatType; }

signals:
    void sigCurrentPresetMode(int mode);

public slots:
    void ResetDefault() override;
    void OnPresetActived(int index);
    void OnPresetChange(int index);
    void changeCategories(QString name);

protected:
    void initFromCurrentFormat() override;
    MEDIA_FORMAT::MediaEncoderChunk *presetOfNode(QFEBaseChunk *node) const override;

private:
    QFormatType *m_formatType = nullptr;
};

class QAudioFormatSettingWgt : public QFormatSettingPage {
    Q_OBJECT
public:
    explicit QAudioFormatSettingWgt(MEDIA_FORMAT::QLVFormatManager *manager, QWidget *parent = nullptr);

    QString pageTitle() const override;
    void apply() override;

public slots:
    void ResetDefault() override;
    void OnPresetChange(int index);

protected:
    void initFromCurrentFormat() override;

private:
    QString shownCategory() const;
};
