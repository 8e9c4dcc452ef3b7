// The library player's control bar: play and pause, progress, time, snapshot, volume, full screen,
// and a trim mode whose three-handle slider and two time edits write the trim range into the
// entry's edit settings; Export asks, then announces the export. The bar never calls the engine:
// it speaks through the control signals the player connects.
#pragma once

#include "media/records/VEEditConfig.h"
#include "media/ui/QBasePlayControl.h"

#include <QTime>

class QLabel;
class QLVBaseButton;
class QLVBaseSlider;
class QLVTimeEdit;
class QVEDualSlider;
class QVideoEditingSettings;
class QVolumeWidget;

// Microseconds as the bar shows them.
namespace historytime {
QString clockText(qint64 microseconds); // "hh:mm:ss"
QString durationText(qint64 microseconds); // "hh:mm:ss.zzz"
QTime toTime(qint64 microseconds);
qint64 fromTime(const QTime &time);
} // namespace historytime

class QHistoryPlayControlWgt : public QBasePlayControl {
    Q_OBJECT
public:
    explicit QHistoryPlayControlWgt(QWidget *parent = nullptr);
    ~QHistoryPlayControlWgt() override;

    void setTrimMode(bool trim);
    bool isTrimMode() const { return m_trimMode; }
    void setFullScreenLook(bool full);
    void setSnapshotEnabled(bool enabled);
    void showPosition(qint64 position);
    bool containsCursor(const QPoint &globalPos) const;
    void setMaximizedLayout(bool maximized);
    void setBackgroundColor(const QColor &color);
    qint64 duration() const { return m_duration; }
    QVolumeWidget *volumeWidget() const { return m_volume; }

signals:
    void emitTrimMode(bool bTrim);
    void emitExport(bool deleteSource);

public slots:
    void showPlayOrPause(bool bPlay) override;
    void setPlayProSlider(double value) override;
    void setPlayLabelTime(qulonglong playTime, qulonglong duration) override;
    void setPlayVolumeSlider(quint32 value) override;
    void showFullScreen(bool bFull) override;

    void OnSetEditSettings(QVideoEditingSettings *settings);
    void on_m_btnPlay_clicked();
    void on_m_btnPause_clicked();
    void on_m_btnTrim_clicked();
    void on_m_btnSnapshot_clicked();
    void on_m_btnExport_clicked();
    void on_m_btnCancel_clicked();
    void on_m_teStart_timeChanged(const QTime &time);
    void on_m_teEnd_timeChanged(const QTime &time);
    void on_m_btnVolume_clicked();
    void on_m_btnFullScreen_clicked();
    void OnSliderChanged(double value);
    void OnSliderTrimStartChanged(double value);
    void OnSliderTrimEndChanged(double value);
    void OnVolumeChange(double value);
    void OnSliderMousePressed(QMouseEvent *event);
    void OnSliderMouseReleased(QMouseEvent *event);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setupForm();
    void updateDurationLabel();
    void updateTrimVisibility();
    void relayout();
    // The handles and both edits from the settings' trim range.
    void showTrimRange(const VEEditConfig &config);
    // Start and end of the chosen range in microseconds, as the two time fields show them.
    qint64 rangeStart() const;
    qint64 rangeEnd() const;
    // Percent of the duration; never divides by a duration still 0.
    double percentOf(qint64 microseconds) const;
    void writeTrimStart(qint64 start);
    void writeTrimEnd(qint64 end);
    void showTime(QLVTimeEdit *edit, qint64 microseconds);

    QLVBaseButton *m_btnPlay = nullptr;
    QLVBaseSlider *m_sliderProgress = nullptr;
    QLVBaseButton *m_btnTrim = nullptr;
    QLVBaseButton *m_btnSnapshot = nullptr;
    QLVBaseButton *m_btnVolume = nullptr;
    QLVBaseButton *m_btnFullScreen = nullptr;
    QLVBaseButton *m_btnExport = nullptr;
    QLVBaseButton *m_btnCancel = nullptr;
    QVEDualSlider *m_sliderTrim = nullptr;
    QLabel *m_labTime = nullptr;
    QLabel *m_labStart = nullptr;
    QLabel *m_labDuration = nullptr;
    QLabel *m_labEnd = nullptr;
    QLVTimeEdit *m_teStart = nullptr;
    QLVTimeEdit *m_teEnd = nullptr;
    QLVBaseButton *m_btnPause = nullptr;

    bool m_trimMode = false;
    bool m_fullScreen = false;
    QVolumeWidget *m_volume = nullptr;
    qint64 m_duration = 0;
    QVideoEditingSettings *m_settings = nullptr;
    VEEditConfig m_savedConfig;
    bool m_maximized = false;
};
