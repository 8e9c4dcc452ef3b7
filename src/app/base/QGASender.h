// The one place where user actions become usage events: each slot reports one action to the
// analytics manager under its fixed event number. Widgets connect their signals to these slots
// by signature, so the names, "Genral" and "Preferen" included, stay as they are.
#pragma once

#include <QObject>

class QGASender : public QObject {
    Q_OBJECT
public:
    static QGASender *instance();
    static void release();

public slots:
    void OnWatermarkClick();
    void OnAutostopClick();
    void OnHistoryClick();
    void OnPreferencesClick();
    void OnScreenrecordingDisplayClick(int idx);
    void OnRecordingPauseClick();
    void OnRecordingCutClick();
    void OnRecordingSnapshotClick();
    void OnRecordingAutostopClick();
    void OnRecordingMinimizeClick();
    void OnWatermarkTextClick();
    void OnWatermarkImageClick();
    void OnAutostopConditionRecordlengthClick();
    void OnAutostopConditionStoptimeClick();
    void OnHistoryTrimClick();
    void OnHistorySnapshotClick();
    void OnPreferencesGenralCountdownClick(bool checked);
    void OnPreferencesGenralBoundaryClick(bool checked);
    void OnPreferencesGenralHidewebcamClick(bool checked);
    void OnPreferencesGenralHidetoolbarClick(bool checked);
    void OnPreferencesGenralExcludetoolbarClick(bool checked);
    void OnPreferencesGenralOpenhistoryClick(bool checked);
    void OnPreferencesVideoHighqualityClick();
    void OnPreferencesVideoSmallsizeClick();
    void OnPreferencesVideoCustomizedClick();
    void OnPreferencesVideoCustomizedSetClick();
    void OnTaskscheduler();
    void OnScreenShot();
    void OnScreenShotCopy();
    void OnScreenShotSave();
    void OnScreenShotClose();
    void OnRecordingDraw();
    void OnRecordingDrawPen();
    void OnRecordingDrawHighlight();
    void OnRecordingDrawNumber();
    void OnRecordingDrawText();
    void OnHistoryImageEdit();
    void OnHistoryImageCrop();
    void OnPreferenWebcamProperty();
    void OnPreferenWebcamKeyColor(bool bCheck);
    void OnPreferenMouseLeftSound(bool bCheck);
    void OnPreferenMouseRightSound(bool bCheck);
    void OnPreferenMouseAddSound();

private:
    QGASender() = default;
    ~QGASender() override = default;
};
