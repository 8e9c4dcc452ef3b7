// The camera's "Property" dialog: its image and camera controls on two tabs. Every change goes to
// the device at once; OK keeps them, Cancel (or the close button, or Escape) puts back what the
// dialog found, and a camera that goes away closes the dialog without touching anything.
#pragma once

#include "record/base/QLVCamera.h"
#include "ui/frame/QLVStandardDialog.h"

#include <QMap>
#include <QPointer>

class QButtonGroup;
class QCameraControlWidget;
class QLVBaseButton;
class QVideoProcAmpWidget;

class QProSettingDlg : public QLVStandardDialog {
    Q_OBJECT
public:
    explicit QProSettingDlg(QWidget *parent = nullptr);
    ~QProSettingDlg() override;

    // A device is read at once; null leaves every control as built and ignores changes.
    void setCamera(QLVCamera *camera);
    QLVCamera *camera() const { return m_camera; }

    void retranslateUi() override;
    void relayout() override;

    QVideoProcAmpWidget *videoProcAmpPage() const { return m_videoProcAmp; }
    QCameraControlWidget *cameraControlPage() const { return m_cameraControl; }
    QLVBaseButton *okButton() const { return m_btnOK; }
    QLVBaseButton *cancelButton() const { return m_btnCancel; }
    QLVBaseButton *tabButton(int id) const;

public slots:
    void reject() override;
    void OnQuitAccidently();
    void OnSwitchTag(int id);
    void OnVideoProcAmpParameterChanged(QLVCamera::LVVideoProcAmpProperty property, int value, bool automatic);
    void OnCameraControlParameterChanged(QLVCamera::LVCameraControlProperty property, int value, bool automatic);

private:
    void loadProperties();
    // The current record takes value and mode; false when nothing changed or the index is unknown.
    static bool takeChange(QMap<int, CameraPropertyRange> &current, int index, int value, bool automatic);
    void restoreInitial();

    // The device may go with its camera while the dialog is open; the pointer then reads null.
    QPointer<QLVCamera> m_camera;
    QMap<int, CameraPropertyRange> m_initVideoProcAmp;
    QMap<int, CameraPropertyRange> m_curVideoProcAmp;
    QMap<int, CameraPropertyRange> m_initCameraControl;
    QMap<int, CameraPropertyRange> m_curCameraControl;
    QButtonGroup *m_tabs = nullptr;
    QVideoProcAmpWidget *m_videoProcAmp = nullptr;
    QCameraControlWidget *m_cameraControl = nullptr;
    QLVBaseButton *m_btnOK = nullptr;
    QLVBaseButton *m_btnCancel = nullptr;
};
