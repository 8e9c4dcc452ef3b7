// The "Mouse" page: whether the cursor is drawn, its highlight (a disc or an image, size and
// opacity), the left and right click effects (a ring or an image) and click sounds, with a live
// preview. Effect images come from a small popup grid; the user may add an own picture and own
// sound files (at most three per side).
#pragma once

#include "preferences/QClickSoundPlayer.h"
#include "preferences/QCursorImageBox.h"
#include "preferences/QCursorSelectDlg.h"
#include "ui/frame/QBaseSettingWgt.h"

#include <QStringList>

#include <functional>

// Only pointers to these types appear below, so forward declarations are enough; code that calls
// into one of them includes its header. QSoundComboBox is not among them and has to come in
// through the includes above.
class QButtonGroup;
class QColorButton;
class QCursorPreviewWidget;
class QGroupBox;
class QLabel;
class QLVBaseButton;
class QLVBaseSlider;
class QLVCheckBox;
class QLVRadioButton;

class QMouseSettingWgt : public QBaseSettingWgt {
    Q_OBJECT
public:
    using SoundChooser = std::function<QString(QWidget *parent, const QString &start)>;

    explicit QMouseSettingWgt(QWidget *parent = nullptr);
    ~QMouseSettingWgt() override;

    // Doubles as the lookup key in QSettingsDlg::selectPage(), which compares it exactly, so it
    // has to stay the same string as long as the language does.
    QString pageTitle() const override;
    void retranslateUi() override;
    // QSettingsDlg calls this on OK, just before it saves the project settings, so a value written
    // later misses that save. The class does not override cancel(): what a slot changes ahead of
    // apply() is undone on Cancel only as far as the inherited cancel() does it.
    void apply() override;
    void relayout() override;

    // An empty std::function is accepted too, and calling one throws std::bad_function_call, so
    // m_soundChooser needs a test before use.
    void setSoundChooser(const SoundChooser &chooser) { m_soundChooser = chooser; }
    // Hands out a copy, so a list held by the caller does not follow sounds added or deleted
    // later.
    QStringList userSounds(bool left) const { return left ? m_leftSounds : m_rightSounds; }
    QCursorSelectDlg *picker(int which) const; // 0 highlight, 1 left, 2 right

    // The controls are null until they are assigned, so a method that can run before that has to
    // test them first.
    QLVCheckBox *m_chkShowCursor = nullptr;
    QLVCheckBox *m_chkHighlightShow = nullptr;
    QGroupBox *m_groupShow = nullptr;
    QLVRadioButton *m_radioShowColor = nullptr;
    QLVRadioButton *m_radioShowImage = nullptr;
    QColorButton *m_btnShowColor = nullptr;
    QCursorImageBox *m_cmbShowImage = nullptr;
    QLabel *m_labSize = nullptr;
    QLabel *m_labOpacity = nullptr;
    QLVBaseSlider *m_sliderSize = nullptr;
    QLVBaseSlider *m_sliderOpacity = nullptr;
    QLabel *m_labHighlightClick = nullptr;
    QLVCheckBox *m_chkLClick = nullptr;
    QGroupBox *m_groupLClick = nullptr;
    QLVRadioButton *m_radioLColor = nullptr;
    QLVRadioButton *m_radioLImage = nullptr;
    QColorButton *m_btnLColor = nullptr;
    QCursorImageBox *m_cmbLImage = nullptr;
    QLVCheckBox *m_chkRClick = nullptr;
    QGroupBox *m_groupRClick = nullptr;
    QLVRadioButton *m_radioRColor = nullptr;
    QLVRadioButton *m_radioRImage = nullptr;
    QColorButton *m_btnRColor = nullptr;
    QCursorImageBox *m_cmbRImage = nullptr;
    QCursorPreviewWidget *m_wgtPreview = nullptr;
    QLabel *m_labSound = nullptr;
    QLVCheckBox *m_chkLSound = nullptr;
    QLVCheckBox *m_chkRSound = nullptr;
    QSoundComboBox *m_cmbLSound = nullptr;
    QSoundComboBox *m_cmbRSound = nullptr;
    QLVBaseButton *m_btnLPlay = nullptr;
    QLVBaseButton *m_btnLPause = nullptr;
    QLVBaseButton *m_btnLDelete = nullptr;
    QLVBaseButton *m_btnRPlay = nullptr;
    QLVBaseButton *m_btnRPause = nullptr;
    QLVBaseButton *m_btnRDelete = nullptr;

public slots:
    void ResetDefault() override;
    void OnIsShowChanged(bool on);
    void OnIsHighlightMouseChanged(bool on);
    void OnIsHighlightLClickChanged(bool on);
    void OnIsHighlightRClickChanged(bool on);
    void OnCursorShowedImageDlg();
    void OnCursorLClickImageDlg();
    void OnCursorRClickImageDlg();
    void OnCursorShowedImageChanged(int index, bool changed);
    void OnCursorLClickImageChanged(int index, bool changed);
    void OnCursorRClickImageChanged(int index, bool changed);
    void OnBtnColor();
    void OnRadioButton(bool checked);
    void OnSliderPosChanged(double value);
    void OnChkClickSound(bool on);
    void OnCmbClickSound(int index);
    void OnCmbClickSoundChange(bool left);
    void OnAddClickSound(bool left);
    // Unlike OnAddClickSound(), the play, pause and delete slots are not told the side, so a
    // direct call cannot name it.
    void OnBtnPlayClickSound();
    void OnBtnPauseClickSound();
    void OnBtnDeleteClickSound();
    void OnStopClickSound();
    void OnShowPlayOrPause() { }

private:
    // One side's controls and state in a bundle, so that code can be written once for left and
    // right. The members are plain pointers that own nothing: a write through sounds or lastIndex
    // changes the list or index itself, even though side() returns the bundle by value. They have
    // no initialisers, so set every one.
    struct SoundSide {
        QLVCheckBox *check;
        QSoundComboBox *box;
        QLVBaseButton *play;
        QLVBaseButton *pause;
        QLVBaseButton *remove;
        QStringList *sounds;
        int *lastIndex;
    };
    SoundSide side(bool left);
    bool senderIsLeft() const;
    void buildControls();
    void load();
    void fillSoundBox(bool left, const QString &current);
    void showBoxImage(QCursorImageBox *box, const QString &folder, int index);
    void openPicker(QCursorSelectDlg *picker, QCursorImageBox *box);
    void enableSoundSide(bool left, bool on);

    QCursorSelectDlg *m_showPicker = nullptr;
    QCursorSelectDlg *m_leftPicker = nullptr;
    QCursorSelectDlg *m_rightPicker = nullptr;
    int m_showIndex = 0;
    int m_leftIndex = 0;
    int m_rightIndex = 0;
    QStringList m_leftSounds;
    QStringList m_rightSounds;
    int m_leftSoundIndex = 0;
    int m_rightSoundIndex = 0;
    // A single name for both sides, so it can hold only one playing file at a time.
    QString m_playingFile;
    QClickSoundPlayer *m_player = nullptr;
    SoundChooser m_soundChooser;
};
