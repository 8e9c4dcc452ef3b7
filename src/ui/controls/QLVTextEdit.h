// Skinned multi-line edit: a framed widget holding a transparent text editor inside margins.
#pragma once

#include "ui/controls/QLVBaseRectImageDraw.h"

#include <QTextEdit>

// The inner editor; it reports when editing starts and ends (focus in and out).
class QLVBaseTextEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit QLVBaseTextEdit(QWidget *parent = nullptr);

signals:
    void emitStartEditing();
    void editingFinished();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

class QLVTextEdit : public QWidget, public QLVBaseRectImageDraw {
    Q_OBJECT
public:
    explicit QLVTextEdit(QWidget *parent = nullptr);

    // Also answers true while the inner editor has focus.
    bool hasFocus() const override;
    bool setFrameImage(const QString &path);
    void setEditMargins(qint16 left, qint16 top, qint16 right, qint16 bottom);
    QLVBaseTextEdit *textEdit() const { return m_edit; }

signals:
    void textChanged(const QString &text);

public slots:
    void textEditChange();
    virtual void editInfocus();
    virtual void editOutfocus();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeEditor();

    QMargins m_editMargins;
    QLVBaseTextEdit *m_edit;
};
