// The small "Export" window of a trim and export: the percentage on a bar and Cancel.
#pragma once

#include "ui/frame/QLVDialogEx.h"

class QLabel;
class QLVBaseButton;
class QLVBaseProgress;

class QConvertProgressDlg : public QLVDialogEx {
    Q_OBJECT
public:
    explicit QConvertProgressDlg(QWidget *parent = nullptr);

    void setProgress(float percent);
    void relayout() override;

signals:
    void emitCancel();

public slots:
    void onClose();

private:
    QLVBaseButton *m_btnCancel = nullptr;
    QLabel *m_lblConvert = nullptr;
    QLVBaseProgress *m_bpConvert = nullptr;
    QLabel *m_labPro = nullptr;
};
