/*
 * Offers an editor for the auto-stop rule above an OK/Cancel row, or in its place a one-line
 * notice. setTaskMode picks the face and the window height, and relayout places the children from
 * that height. OK leads through the editor's apply() to hiding the window, then to emitAutostop
 * with the resulting state and sigEditFinished. Cancel hides and emits sigEditFinished alone.
 */
#include "mainscreen/QRecordingAutoStopWgt.h"

#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "mainscreen/QAutoStopWgt.h"
#include "ui/style/DarkPalette.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/SkinFunctions.h"

#include <QLabel>
#include <QPainter>

namespace {
constexpr int kWidth = 424;
constexpr int kEditorHeight = 209;
constexpr int kNoticeHeight = 50;
} // namespace

QRecordingAutoStopWgt::QRecordingAutoStopWgt(QWidget *parent)
    : QLVWidget(parent)
    , m_btnOK(new QLVBaseButton(this))
    , m_btnCancel(new QLVBaseButton(this))
{
    setObjectName(QStringLiteral("QRecordingAutoStopWgt"));
    setWindowTitle(QStringLiteral("Form"));
    setResizeEdges(0);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setFixedSize(kWidth, kEditorHeight);
    setBackgroundColor(kPaletteDark);
    m_editor = new QAutoStopWgt(true, this);
    m_editor->setBackgroundColor(kPaletteDark);
    m_editor->setRepeatHidden(true);
    styleCommonColorButton(m_btnOK);
    styleCommonButton(m_btnCancel);
    m_notice = new QLabel(this);
    styleLabel(m_notice, 400, 24, 14, tr("Recording based on the scheduled task setting."), false);
    m_editor->show();
    m_btnOK->show();
    m_btnCancel->show();
    m_notice->hide();
    setFixedSize(kWidth, kEditorHeight);
    m_btnOK->setText(tr("OK"));
    m_btnCancel->setText(tr("Cancel"));
    connect(m_btnOK, &QAbstractButton::clicked, this, &QRecordingAutoStopWgt::on_m_btnOK_clicked);
    connect(m_btnCancel, &QAbstractButton::clicked, this, &QRecordingAutoStopWgt::on_m_btnCancel_clicked);
    relayout();
}

void QRecordingAutoStopWgt::reloadSettings()
{
    m_editor->loadSettings();
}

void QRecordingAutoStopWgt::setTaskMode(bool task)
{
    m_editor->setVisible(!task);
    m_btnOK->setVisible(!task);
    m_btnCancel->setVisible(!task);
    m_notice->setVisible(task);
    // The size is set before relayout, which computes every position from width() and height().
    setFixedSize(kWidth, task ? kNoticeHeight : kEditorHeight);
    relayout();
}

void QRecordingAutoStopWgt::on_m_btnOK_clicked()
{
    // When apply() returns false the window stays open and nothing is emitted, so the edit goes
    // on.
    if (!m_editor->apply())
        return;
    hide();
    QProjectSetting *s = currentProjectSetting();
    // Read only after apply() has succeeded; without a current project setting the signal carries
    // false.
    emit emitAutostop(s && s->oneOffAutoStop.bAutoStop);
    emit sigEditFinished();
}

void QRecordingAutoStopWgt::on_m_btnCancel_clicked()
{
    hide();
    emit sigEditFinished();
}

void QRecordingAutoStopWgt::relayout()
{
    // m_notice is the last child the constructor makes, so a non-null pointer means the others
    // exist too.
    if (!m_notice)
        return;
    const int w = width();
    const int h = height();
    m_editor->setGeometry(0, 0, w, h - 50);
    // Centres the buttons in the bottom 50 pixels: at height 209 the band starts at 159, and a
    // button 26 high would get top 159 + 12 = 171.
    const int top = h - 50 + (50 - m_btnCancel->height()) / 2;
    m_btnCancel->move(w - 21 - m_btnCancel->width(), top);
    m_btnOK->move(m_btnCancel->x() - 17 - m_btnOK->width(), top);
    m_notice->adjustSize();
    m_notice->move((w - m_notice->width()) / 2, (h - m_notice->height()) / 2);
}

void QRecordingAutoStopWgt::paintEvent(QPaintEvent *event)
{
    QLVWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QColor(40, 40, 40));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
