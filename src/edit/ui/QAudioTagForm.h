// The form on which the user edits a recording's tags: every edit goes straight into the entry's
// edit settings, and the record as loaded is kept so the owner can tell a change and undo it.
#pragma once

#include "media/records/VEAudioTagInfo.h"

#include <QString>
#include <QWidget>

class QLabel;
class QLVBaseButton;
class QLVButtonExtend;
class QLVLineEdit;
class QLVSDComboBox;
class QLVTextEdit;
class QVideoEditingSettings;

class QAudioTagForm : public QWidget {
    Q_OBJECT
public:
    explicit QAudioTagForm(QWidget *parent = nullptr);
    ~QAudioTagForm() override;

    void setEditSettings(QVideoEditingSettings *settings);
    // Offers only the fields that a file of this name's type keeps when its tags are written: the
    // others are disabled, their captions greyed, and their tips say why (a WAV file keeps no
    // cover, for one). Every field is offered until this is called.
    void offerTagsOf(const QString &path);
    void loadTags();
    void restoreOriginalTags();
    bool isModified() const;
    QString coverImagePath() const { return m_coverPath; }

    // Shows the picture and, with settings attached, stores it. Bytes that are no picture change
    // nothing (the cover shown and stored stays); no bytes clear the cover.
    bool setCoverImage(const std::string &bytes, int size);

    // "3/12" or "3\12" into its two parts; an empty part of a pair becomes "0".
    static void splitNumberPair(const QString &text, QString *first, QString *second);
    // "3" and "12" into "3/12"; nothing when the first is not positive, no total unless positive.
    static QString joinNumberPair(const QString &first, const QString &second);
    // Tag bytes as text: UTF-8 when they are valid UTF-8, else Windows-1252.
    static QString toDisplayText(const std::string &bytes);
    static QStringList genreNames();

    // The widgets, for owners that style or test them.
    QLVLineEdit *titleEdit() const { return m_editTitle; }
    QLVButtonExtend *coverButton() const { return m_btnTagImg; }
    QLVBaseButton *deleteButton() const { return m_btnDelete; }

public slots:
    void onTextChanged(const QString &text);
    void genreTextChanged(const QString &text);
    void onCommentsTextChanged();
    void setTagImage();
    void onDeleteImage();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupUi();
    void initControls();
    void fillFields(const VEAudioTagInfo &tags);
    // Reads the settings' record, lets the change act on it and writes it back.
    template <typename Change> void updateTags(Change change);

    QVideoEditingSettings *m_settings = nullptr;
    QString m_coverPath;
    VEAudioTagInfo m_loaded;
    bool m_loadedOnce = false;

    QLabel *m_labTitle = nullptr;
    QLabel *m_labAlbum = nullptr;
    QLabel *m_labArtist = nullptr;
    QLabel *m_labComposer = nullptr;
    QLabel *m_labGrouping = nullptr;
    QLabel *m_labCopyright = nullptr;
    QLabel *m_labComments = nullptr;
    QLabel *m_labDisc = nullptr;
    QLabel *m_labTrack = nullptr;
    QLabel *m_labYear = nullptr;
    QLabel *m_labGenre = nullptr;
    QLabel *m_labCover = nullptr;
    QLabel *m_labDiscOf = nullptr;
    QLabel *m_labTrackOf = nullptr;
    QLVLineEdit *m_editTitle = nullptr;
    QLVLineEdit *m_editAlbum = nullptr;
    QLVLineEdit *m_editArtist = nullptr;
    QLVLineEdit *m_editComposer = nullptr;
    QLVLineEdit *m_editGrouping = nullptr;
    QLVLineEdit *m_editCopyright = nullptr;
    QLVTextEdit *m_editComments = nullptr;
    QLVLineEdit *m_editDisc1 = nullptr;
    QLVLineEdit *m_editDisc2 = nullptr;
    QLVLineEdit *m_editTrack1 = nullptr;
    QLVLineEdit *m_editTrack2 = nullptr;
    QLVLineEdit *m_editYear = nullptr;
    QLVSDComboBox *m_editGenre = nullptr;
    QLVButtonExtend *m_btnTagImg = nullptr;
    QLVBaseButton *m_btnDelete = nullptr;
};
