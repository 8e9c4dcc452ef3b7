// The small dark toast that tells the user a screenshot was saved (with its path; a click opens
// the folder) or copied to the clipboard. It hides by itself after eight seconds.
#pragma once

#include "ui/frame/QLVFrameWindows.h"

class QTimer;

class QScreenShotHintDlg : public QLVDialog {
    Q_OBJECT
public:
    enum Kind { CopiedKind = 0, SavedKind = 1 };
    static constexpr int kShowMs = 8000;

    explicit QScreenShotHintDlg(QWidget *parent = nullptr);

    void setHintKind(int kind);
    int hintKind() const { return m_kind; }
    void setSavedPath(const QString &path);
    QString savedPath() const { return m_savedPath; }
    QTimer *closeTimer() const { return m_closeTimer; }
    // The two lines of text the toast shows for its kind and path.
    QStringList lines() const;

public slots:
    void showHint();
    void closeHint();

signals:
    void emitOpenLocalFile(QString path);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QTimer *m_closeTimer;
    int m_kind = SavedKind;
    QString m_savedPath;
};
