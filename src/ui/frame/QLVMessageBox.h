// The application's message box: a skinned frameless dialog with a title bar, an optional
// icon, a word-wrapped text, an optional widget under it and a row of buttons that each end
// the dialog with their own result code. The note box adds "Don't remind me again."
#pragma once

#include "ui/frame/QLVFrameWindows.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QMargins>
#include <QPalette>
#include <QString>

class QLVBaseButton;
class QLVCheckBox;

// The look of a message box. A process-wide customiser adjusts every new box's record.
// clang-tidy takes the index clang gives the implicit copy of the colour arrays for ours.
struct MessageBoxConfig { // NOLINT(bugprone-reserved-identifier)
    MessageBoxConfig();

    QString okText;
    QString cancelText;
    QString yesText;
    QString noText;
    QFont buttonFont;
    // Normal, hover, pressed, disabled.
    QColor buttonTextColors[4];
    QColor emphasisedTextColors[4];
    QString emphasisedImage;
    int buttonRowPadding = 20;
    int buttonSpacing = 15;
    QPalette palette;
    QFont titleFont;
    QFont textFont;
    int titleBarHeight;
    int buttonBarHeight;
    QMargins margins;
    int closeOffsetX = 0;
    int closeOffsetY = 0;
    bool closeEnabled = true;
    // 0 or less: the box sizes itself.
    int fixedWidth = -1;
    int fixedHeight = -1;
    // The icon is drawn this many pixels above the centre of its area.
    int iconOffsetY = 5;
    QString imageFolder;
    bool showTitleIcon = true;
    bool keepDefaultTitle = true;
};

using MessageBoxCustomizer = void (*)(MessageBoxConfig *config);

// Installs the customiser that every later box constructor runs on its configuration.
void setMessageBoxCustomizer(MessageBoxCustomizer customizer);

class QLVMessageBox : public QLVDialog {
    Q_OBJECT
public:
    enum IconType { NoIcon = 0, WarningIcon = 1, SuccessIcon = 3, ErrorIcon = 4, HelpIcon = 5 };
    // Button kinds; bit value 8 emphasises OK or Yes, 16 Cancel or No.
    enum ButtonKind { OkButton = 1, CancelButton = 2, YesNoButtons = 4, EmphasiseFirst = 8, EmphasiseSecond = 16 };
    // The result codes are those of QMessageBox::StandardButton.
    enum ResultCode {
        ResultOk = 0x400,
        ResultCancel = 0x400000,
        ResultYes = 0x4000,
        ResultNo = 0x10000,
        ResultClose = 0x200000
    };

    explicit QLVMessageBox(QWidget *parent = nullptr);
    ~QLVMessageBox() override;

    void setConfig(const MessageBoxConfig &config);
    MessageBoxConfig config() const;
    void setTitle(const QString &text);
    void setText(const QString &text);
    QString text() const { return m_text; }
    QString laidOutText() const { return m_laidOutText; }
    QSize textSize() const { return QSize(m_textWidth, m_textHeight); }
    // The blank pixels between two lines of the message.
    int lineGap() const;
    void setIconType(int type);
    int iconType() const { return m_iconType; }
    void setContentWidget(QWidget *widget);
    QLVBaseButton *addButton(const QString &text, int resultCode, bool emphasised);
    void setButtonKind(int kind);
    void createButtons();
    void clearButtons();
    QList<QLVBaseButton *> buttons() const { return m_buttons; }
    QLVBaseButton *closeButton() const { return m_btnClose; }
    QRect textRect() const { return m_textRect; }
    int textIndent() const { return m_textIndent; }
    QSize defaultSize() const { return QSize(m_defaultWidth, m_defaultHeight); }

    // What a box says: its title (an empty one keeps the default title unless the look drops it),
    // icon, text and the buttons of buttonKind.
    void setUp(const QString &text, const QString &title, int iconType, int buttonKind);
    // Runs a box modally; returns the pressed button's code, ResultClose for the close button,
    // 0 when closed otherwise (Escape).
    static int exec(QWidget *parent, const QString &text, const QString &title, int iconType, int buttonKind);
    using QLVDialog::exec;
    // Shows a warning with an OK button without waiting for it; the box goes away with its window.
    static QLVMessageBox *showWarning(QWidget *parent, const QString &text, const QString &title);

    void relayout() override;

public slots:
    void OnBtnClose();
    void OnBtnDone();

protected:
    virtual void drawIcon(QPainter *painter);
    virtual void drawText(QPainter *painter);
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void loadIcon();
    void placeContents();

    QString m_defaultTitle;
    QImage m_icon;
    QString m_text;
    int m_iconType = 0;
    QRect m_iconRect;
    QWidget *m_content = nullptr;
    QLVBaseButton *m_btnClose = nullptr;
    QList<QLVBaseButton *> m_buttons;
    int m_buttonKind = OkButton;
    MessageBoxConfig m_config;
    int m_minButtonWidth = 80;
    int m_defaultWidth = 0;
    int m_defaultHeight = 0;
    bool m_centred = false;
    int m_textWidth = -1;
    int m_textHeight = -1;
    QString m_laidOutText;
    QRect m_textRect;
    int m_maxTextWidth = 500;
    int m_textIndent = 0;
};

// A message box with fixed OK and Cancel buttons and a "Don't remind me again." check box.
// exec() returns 1 for OK, 0 for Cancel and ResultClose for the close button.
class QJXNoteMessageBox : public QLVMessageBox {
    Q_OBJECT
public:
    explicit QJXNoteMessageBox(QWidget *parent = nullptr);

    void setIconType(int type);
    void setMessage(const QString &text);
    void setCancelVisible(bool visible);
    bool isDontRemind() const { return m_dontRemind; }
    void setDontRemind(bool value);
    QLVBaseButton *okButton() const { return m_btnOk; }
    QLVBaseButton *cancelButton() const { return m_btnCancel; }
    QLVCheckBox *checkBox() const { return m_check; }

    void relayout() override;

public slots:
    void OnBtnChecked(bool bCheck);

private:
    void InitCtrl();

    QLVBaseButton *m_btnOk;
    QLVBaseButton *m_btnCancel;
    QLVCheckBox *m_check;
    bool m_dontRemind = false;
};
