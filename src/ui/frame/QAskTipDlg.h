// A message box with a "Don't remind me" check box in its button bar. The caller adds the
// buttons, binds its own flag and reads the flag after the box has run.
#pragma once

#include "ui/frame/QLVMessageBox.h"

class QLVCheckBox;

class QAskTipDlg : public QLVMessageBox {
    Q_OBJECT
public:
    explicit QAskTipDlg(QWidget *parent = nullptr);
    ~QAskTipDlg() override;

    void setCheckBoxText(const QString &text);
    // The flag receives the box's state now and on every click; null unbinds it.
    void setDontAskResult(bool *result);
    QLVCheckBox *checkBox() const { return m_check; }

    void relayout() override;

public slots:
    void OnDontAskAgain(bool bDont);

private:
    bool *m_result = nullptr;
    QLVCheckBox *m_check;
};
