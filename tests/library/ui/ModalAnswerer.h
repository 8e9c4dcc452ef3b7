// Answers the modal windows of a library export as a user does, clicking on the test desktop.
#pragma once

#include "common/DesktopDriver.h"
#include "media/ui/QConvertProgressDlg.h"
#include "ui/controls/QLVCheckBox.h"
#include "ui/frame/QAskTipDlg.h"
#include "ui/frame/QLVMessageBox.h"
#include "ui/style/QLVBaseButton.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>

// Answers each modal window as it comes up: a message box by the button of the text wanted for
// it (a box's check box ticked first when asked to: the export question's "Delete the original
// file"), the progress window by Cancel when asked to. Records what showed, in order: "progress" for
// the progress window (seen by its show event, however short its life), else the box's text. It
// never waits inside its poll: a wait there would run the export's next box in a nested loop
// where the poll could not answer it.
class ModalAnswerer : public QObject {
public:
    QString boxButton = QStringLiteral("OK");
    bool cancelProgress = false;
    bool tickCheckBox = false;
    QStringList seen;

    ModalAnswerer()
    {
        qApp->installEventFilter(this);
        m_poll.setInterval(20);
        connect(&m_poll, &QTimer::timeout, this, &ModalAnswerer::poll);
        m_poll.start();
    }
    ~ModalAnswerer() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QConvertProgressDlg *>(watched))
            seen << QStringLiteral("progress");
        return false;
    }

private:
    static bool isUp(QWidget *window)
    {
        return window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed()
            && !desktop::xGeometry(window).isEmpty();
    }

    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !isUp(modal))
            return;
        if (auto *progress = qobject_cast<QConvertProgressDlg *>(modal)) {
            // Clicked again while it stays up, as a user would, in case a click came too early.
            if (cancelProgress && (modal != m_last || m_sinceClick.elapsed() > 500)) {
                m_last = modal;
                m_sinceClick.start();
                clickButton(progress, tr("Cancel"));
            }
            return;
        }
        if (modal == m_last)
            return;
        m_last = modal;
        if (auto *box = qobject_cast<QLVMessageBox *>(modal)) {
            seen << box->text();
            auto *ask = qobject_cast<QAskTipDlg *>(box);
            clickButton(box, boxButton, tickCheckBox && ask ? ask->checkBox() : nullptr);
        }
    }

    // The click runs from a timer of its own: the driver's wait for the X server runs events, and
    // a box that the click leads to must find this poll free to answer it.
    void clickButton(QWidget *window, const QString &text, QWidget *tickFirst = nullptr)
    {
        QLVBaseButton *target = nullptr;
        for (QLVBaseButton *button : window->findChildren<QLVBaseButton *>())
            if (button->text() == text && button->isVisible())
                target = button;
        auto *box = qobject_cast<QDialog *>(window);
        if (!target) {
            if (box)
                box->reject();
            return;
        }
        const QPoint point = desktop::centreOnScreen(target);
        const QPoint tick = tickFirst && tickFirst->isVisible() ? desktop::centreOnScreen(tickFirst) : QPoint(-1, -1);
        QTimer::singleShot(0, this, [point, tick] {
            if (tick != QPoint(-1, -1))
                desktop::click(tick);
            desktop::click(point);
        });
    }

    QTimer m_poll;
    QPointer<QWidget> m_last;
    QElapsedTimer m_sinceClick;
};
