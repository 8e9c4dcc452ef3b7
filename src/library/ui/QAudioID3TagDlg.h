// The library's "Tags" dialog: the audio tag form in a frame of its own layout, with OK and
// Cancel. The form writes every edit into the entry's edit settings; Cancel (and the close
// button) puts the tags back as they were when the dialog was filled.
#pragma once

#include "edit/ui/QAudioTagForm.h"
#include "ui/frame/QLVFrameWindows.h"

class QLVBaseButton;
class QVideoEditingSettings;

// The tag form laid out for the library's dialog; the comments box repaints its frame when its
// inner editor gains or loses the focus.
class QID3InfoWidget : public QAudioTagForm {
    Q_OBJECT
public:
    explicit QID3InfoWidget(QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    template <class T> T *part(const char *name) const { return findChild<T *>(QLatin1String(name)); }
};

class QAudioID3TagDlg : public QLVDialog {
    Q_OBJECT
public:
    explicit QAudioID3TagDlg(QWidget *parent = nullptr);

    void setEditSettings(QVideoEditingSettings *settings);
    // The file whose tags are edited: the form offers the fields its type keeps.
    void setFilePath(const QString &path);
    void relayout() override;

    QID3InfoWidget *tagWidget() const { return m_wgtTag; }
    QLVBaseButton *okButton() const { return m_btnOK; }
    QLVBaseButton *cancelButton() const { return m_btnCancel; }
    QLVBaseButton *closeButton() const { return m_btnClose; }

public slots:
    void OnBtnOK();
    void OnCancel();

private:
    QLVBaseButton *m_btnMin;
    QLVBaseButton *m_btnCancel;
    QLVBaseButton *m_btnRestore;
    QLVBaseButton *m_btnClose = nullptr;
    QLVBaseButton *m_btnMax;
    QLVBaseButton *m_btnOK;
    QID3InfoWidget *m_wgtTag;
};
