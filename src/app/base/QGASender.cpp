/*
 * Turns each user action into an event number with an optional text value and passes it to the
 * analytics manager. The slots hold no logic of their own: plain actions go through send(), check
 * boxes through sendChecked(), and both end in QLVGAManager::sendEvent(), which looks the number
 * up in its table. The numbers are therefore a contract with the configured table, and changing
 * one here reports a different event or none. The single QGASender is made on first use and lives
 * until release().
 */
#include "app/base/QGASender.h"

#include "app/base/QLVGAManager.h"

namespace {

QGASender *g_sender = nullptr;

// The manager is fetched on every call, so the slots work whether or not it has started.
void send(int event, const QString &value = QString())
{
    // instance() makes a manager when there is none. Such a manager has an empty table and no
    // sender, so the event is simply dropped.
    QLVGAManager::instance()->sendEvent(event, value);
}

// A check box reports only being set; clearing it sends nothing.
void sendChecked(int event, bool checked)
{
    if (checked)
        send(event, QStringLiteral("1"));
}

} // namespace

QGASender *QGASender::instance()
{
    if (!g_sender)
        g_sender = new QGASender;
    return g_sender;
}

void QGASender::release()
{
    // Deleting the object also ends the signal connections to its slots; an object made by a later
    // instance() has to be connected anew.
    delete g_sender;
    g_sender = nullptr;
}

void QGASender::OnWatermarkClick()
{
    // Sent without a value; the request body then carries "-" in its place.
    send(1);
}

void QGASender::OnAutostopClick()
{
    send(2);
}

void QGASender::OnHistoryClick()
{
    send(3);
}

void QGASender::OnPreferencesClick()
{
    send(4);
}

void QGASender::OnScreenrecordingDisplayClick(int idx)
{
    // Index 0 travels as "0", which is not empty and so stays distinct from the "-" of an event
    // without a value.
    send(5, QString::number(idx));
}

void QGASender::OnRecordingPauseClick()
{
    send(6);
}

void QGASender::OnRecordingCutClick()
{
    send(7);
}

void QGASender::OnRecordingSnapshotClick()
{
    send(8);
}

void QGASender::OnRecordingAutostopClick()
{
    send(9);
}

void QGASender::OnRecordingMinimizeClick()
{
    send(10);
}

void QGASender::OnWatermarkTextClick()
{
    send(11);
}

void QGASender::OnWatermarkImageClick()
{
    send(12);
}

void QGASender::OnAutostopConditionRecordlengthClick()
{
    send(13);
}

void QGASender::OnAutostopConditionStoptimeClick()
{
    send(14);
}

void QGASender::OnHistoryTrimClick()
{
    send(15);
}

void QGASender::OnHistorySnapshotClick()
{
    send(16);
}

void QGASender::OnPreferencesGenralCountdownClick(bool checked)
{
    // The even numbers from 18 to 28 are not sent by this class.
    sendChecked(17, checked);
}

void QGASender::OnPreferencesGenralBoundaryClick(bool checked)
{
    sendChecked(19, checked);
}

void QGASender::OnPreferencesGenralHidewebcamClick(bool checked)
{
    sendChecked(21, checked);
}

void QGASender::OnPreferencesGenralHidetoolbarClick(bool checked)
{
    sendChecked(23, checked);
}

void QGASender::OnPreferencesGenralExcludetoolbarClick(bool checked)
{
    sendChecked(25, checked);
}

void QGASender::OnPreferencesGenralOpenhistoryClick(bool checked)
{
    sendChecked(27, checked);
}

void QGASender::OnPreferencesVideoHighqualityClick()
{
    send(29);
}

void QGASender::OnPreferencesVideoSmallsizeClick()
{
    send(30);
}

void QGASender::OnPreferencesVideoCustomizedClick()
{
    send(31);
}

void QGASender::OnPreferencesVideoCustomizedSetClick()
{
    send(32);
}

void QGASender::OnTaskscheduler()
{
    // Numbers 33 to 35 are not sent by this class either. A new slot needs a number that the
    // configured table holds, or sendEvent() drops it.
    send(36);
}

void QGASender::OnScreenShot()
{
    send(37);
}

void QGASender::OnScreenShotCopy()
{
    send(38);
}

void QGASender::OnScreenShotSave()
{
    send(39);
}

void QGASender::OnScreenShotClose()
{
    send(40);
}

void QGASender::OnRecordingDraw()
{
    send(41);
}

void QGASender::OnRecordingDrawPen()
{
    send(42);
}

void QGASender::OnRecordingDrawHighlight()
{
    send(43);
}

void QGASender::OnRecordingDrawNumber()
{
    send(44);
}

void QGASender::OnRecordingDrawText()
{
    send(45);
}

void QGASender::OnHistoryImageEdit()
{
    send(46);
}

void QGASender::OnHistoryImageCrop()
{
    send(47);
}

void QGASender::OnPreferenWebcamProperty()
{
    send(48);
}

void QGASender::OnPreferenWebcamKeyColor(bool bCheck)
{
    sendChecked(49, bCheck);
}

void QGASender::OnPreferenMouseLeftSound(bool bCheck)
{
    sendChecked(50, bCheck);
}

void QGASender::OnPreferenMouseRightSound(bool bCheck)
{
    sendChecked(51, bCheck);
}

void QGASender::OnPreferenMouseAddSound()
{
    send(52);
}
