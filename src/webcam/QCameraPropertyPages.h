// The two pages of the camera property dialog: image controls ("Video Proc Amp") and camera
// controls ("Camera Control"). Each property is a row of label, slider, number field and "Auto"
// box; a few are a single check box or a combo box. The pages only show and report: every change
// leaves as a signal carrying (property, value, automatic), and the dialog decides what reaches
// the device.
#pragma once

#include "record/base/QLVCamera.h"
#include "ui/frame/QLVFrameWindows.h"

#include <QList>
#include <QMap>

class QLabel;
class QLVBaseButton;
class QLVBaseSlider;
class QLVCheckBox;
class QLVLineEdit;
class QLVSDComboBox;

// The controls of one property row.
struct CameraPropertyRow {
    QLabel *label = nullptr;
    QLVBaseSlider *slider = nullptr;
    QLVLineEdit *edit = nullptr;
    QLVCheckBox *autoBox = nullptr;
};

// What both pages share: the property map, the rows in display order, the "Auto" header and
// the "Reset" button, and the placing of rows.
class QCameraPropertyPage : public QLVWidget {
    Q_OBJECT
public:
    explicit QCameraPropertyPage(QWidget *parent = nullptr);

    // Stores the map, loads every control, enables "Reset" exactly when the map is not empty,
    // then connects the controls (once, however often it is called).
    void setProperties(const QMap<int, CameraPropertyRange> &properties);
    QMap<int, CameraPropertyRange> properties() const { return m_properties; }
    CameraPropertyRow row(int index) const { return m_rows.value(index); }
    QList<int> rowOrder() const { return m_rowOrder; }
    QLVBaseButton *resetButton() const { return m_btnReset; }

    virtual void retranslateUi();

public slots:
    void OnSliderValueChanged(double value);
    void OnAutoValueChanged(bool checked);
    void OnReset();

protected:
    // Builds a row under the object names m_lab<name>, m_slider<name>, m_le<name>, m_chb<name>.
    void addRow(int index, const QString &name);
    void loadProperty(int index);
    // The property as the user set it: a missing entry counts as absent (id -1).
    CameraPropertyRange propertyOf(int index) const;
    // The row's slider position truncated to an integer, and its "Auto" box.
    void emitRow(int index);
    // The value of an absent row's property id.
    static constexpr int kAbsent = -1;

    // Hooks of the page: its single controls, their texts and places, and their signal.
    virtual void loadExtraControls() { }
    virtual void connectExtraControls() { }
    virtual void resetExtraControls() { }
    virtual void placeExtraControls(int nextRowTop) { Q_UNUSED(nextRowTop) }
    virtual void emitProperty(int index, int value, bool automatic) = 0;
    virtual QString rowText(int index) const = 0;
    void relayout() override;

    QMap<int, CameraPropertyRange> m_properties;
    QMap<int, CameraPropertyRow> m_rows;
    QList<int> m_rowOrder;
    QLabel *m_labAuto = nullptr;
    QLVBaseButton *m_btnReset = nullptr;

private:
    int rowIndexOf(QObject *control) const;
};

class QVideoProcAmpWidget : public QCameraPropertyPage {
    Q_OBJECT
public:
    explicit QVideoProcAmpWidget(QWidget *parent = nullptr);
    void retranslateUi() override;

    QLVSDComboBox *powerLineCombo() const { return m_cmbPowerLine; }

signals:
    void emitVideoProcAmpParameterChanged(QLVCamera::LVVideoProcAmpProperty property, int value, bool automatic);

public slots:
    void OnColorEnableChanged(bool checked);
    void OnPowerLineFrequencyChanged(int index);

protected:
    void loadExtraControls() override;
    void connectExtraControls() override;
    void resetExtraControls() override;
    void placeExtraControls(int nextRowTop) override;
    void emitProperty(int index, int value, bool automatic) override;
    QString rowText(int index) const override;

private:
    QLVCheckBox *m_chbColorEnable = nullptr;
    QLabel *m_labColorEnable = nullptr;
    QLVSDComboBox *m_cmbPowerLine = nullptr;
    QLabel *m_labPowerLine = nullptr;
    bool m_loadingPowerLine = false;
};

class QCameraControlWidget : public QCameraPropertyPage {
    Q_OBJECT
public:
    explicit QCameraControlWidget(QWidget *parent = nullptr);
    void retranslateUi() override;

    QLVCheckBox *lowLightBox() const { return m_chbLowBri; }

signals:
    void emitCameraControlParameterChanged(QLVCamera::LVCameraControlProperty property, int value, bool automatic);

public slots:
    void OnExposurePolicyChanged(bool checked);

protected:
    void loadExtraControls() override;
    void connectExtraControls() override;
    void resetExtraControls() override;
    void placeExtraControls(int nextRowTop) override;
    void emitProperty(int index, int value, bool automatic) override;
    QString rowText(int index) const override;

private:
    QLVCheckBox *m_chbLowBri = nullptr;
    QLabel *m_labLowBri = nullptr;
};
