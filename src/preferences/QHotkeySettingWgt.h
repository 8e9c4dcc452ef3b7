// The "Hotkeys" page: one capture field per global hot key. A new combination re-registers that
// action's hot key at once; a field whose hot key could not be registered is marked with the
// conflict icon. OK stores the hot keys and writes the user's shortcut file, Cancel registers
// the stored ones again.
#pragma once

#include "config/QLVAppShortcutManager.h"
#include "ui/controls/QLVLineEdit.h"
#include "ui/frame/QBaseSettingWgt.h"

#include <QImage>
#include <QMap>

class QLabel;
class QLVShortCutItem;

// A read-only field that reports each completed key combination instead of typing it. While it
// has the focus it holds the keyboard grab, so that a combination another program (or this one)
// holds as a global hot key still reaches it.
class QKeyListenerLineEdit : public QLVLineEdit {
    Q_OBJECT
public:
    explicit QKeyListenerLineEdit(QWidget *parent = nullptr);

signals:
    // false while the field has the focus: hot keys must not act then.
    void emitFocusState(bool hotkeysMayAct);
    void eimtShortcutChange(Qt::Key key, Qt::KeyboardModifiers modifiers);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    bool m_mousePressed = false;
};

// The action names the shortcut manager shows for the program's six hot keys.
class QVDShortCutDelegate : public QLVStInfoDelegate {
public:
    ~QVDShortCutDelegate() override = default;
};

class QHotkeySettingWgt : public QBaseSettingWgt {
    Q_OBJECT
public:
    explicit QHotkeySettingWgt(QWidget *parent = nullptr);
    ~QHotkeySettingWgt() override;

    QString pageTitle() const override;
    void retranslateUi() override;
    void apply() override;
    void cancel() override;
    void relayout() override;

    // Some visible field's hot key failed to register.
    bool hasFailedHotkey() const;
    // By action id (1 to 6) on the shortcut manager's active set.
    bool applyShortcutText(int id, const QString &text);
    QString shortcutValue(int id) const;
    void resetShortcut(int id);

    // The field of an action id (1 to 6); null for any other id.
    QKeyListenerLineEdit *field(int id) const;
    // Where the shortcut file is written; the per-user data folder unless a test says otherwise.
    static void setShortcutFilePath(const QString &path);
    static QString shortcutFilePath();

    QKeyListenerLineEdit *m_leStart = nullptr;
    QKeyListenerLineEdit *m_lePause = nullptr;
    QKeyListenerLineEdit *m_leSnapshot = nullptr;
    QKeyListenerLineEdit *m_leCut = nullptr;
    QKeyListenerLineEdit *m_leWebcam = nullptr;
    QKeyListenerLineEdit *m_leToolbar = nullptr;

signals:
    void emitHotkeyEnabled(bool enabled);
    void emitJumpToHotkeyWgt();
    // After the occupied message was shown (for tests and the log).
    void emitDuplicateShown();

public slots:
    void ResetDefault() override;
    void OnDuplicateHotkey();
    void OnHotkeyChanged(Qt::Key key, Qt::KeyboardModifiers modifiers);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<QKeyListenerLineEdit *> fields() const;
    QLVShortCutItem *itemOf(int id) const;
    QString *storedText(int id) const;

    QMap<QKeyListenerLineEdit *, QLVShortCutItem *> m_fieldItems;
    QList<QLabel *> m_labels;
    QImage *m_conflictIcon = nullptr;
};
