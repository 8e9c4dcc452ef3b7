// What the on-screen tests of the format panels share: picking a list entry with the pointer,
// and a short recording by the recording object with the current output format.
#pragma once

#include "common/DesktopDriver.h"
#include "engine/EngineTestSupport.h"

#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "engine/nxc_record.h"
#include "record/QRecordObject.h"
#include "record/base/CurrentRecordScreen.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

namespace formatdesktop {

// One try at a pick: opens the list and clicks the row until the popup closes. The popup takes a
// row's release only once it has the pointer over that row, so the pointer rests on the row until
// the popup has it and a click that went past is given again.
inline void openAndClickRow(QComboBox *list, int row)
{
    QAbstractItemView *view = desktop::openList(list);
    if (!view)
        return;
    const QModelIndex index = view->model()->index(row, list->modelColumn(), view->rootIndex());
    view->scrollTo(index);
    (void)QTest::qWaitFor(
        [&] { return view->visualRect(index).intersects(view->viewport()->rect()); }, testsupport::kDesktopAnswerMs);
    const QPoint at = view->viewport()->mapToGlobal(view->visualRect(index).center());
    if (!desktop::hover(at, [&] { return view->currentIndex() == index; }))
        return;
    // A click returns once Qt has handled it; one the popup took closes it within this time.
    constexpr int kClickAgainMs = 3000;
    for (QDeadlineTimer deadline(testsupport::kDesktopAnswerMs); view->isVisible() && !deadline.hasExpired();) {
        desktop::clickButton();
        (void)QTest::qWaitFor([&] { return !view->isVisible(); }, kClickAgainMs);
    }
}

// Picks the entry of the list as a user does, with the pointer, and returns once the list has
// taken the pick: its activated signal, which a pick gives also when the entry was the one shown
// already, so the shown text alone proves nothing (a popup that closed without a pick leaves it
// as it was). A try that ended without the pick is made again. Whatever the pick sets off has run
// when this returns.
inline bool pickOnScreen(QComboBox *list, const QString &entry)
{
    const int row = list->findText(entry);
    if (row < 0)
        return false;
    QSignalSpy picks(list, QOverload<int>::of(&QComboBox::activated));
    const auto picked = [&] { return picks.contains(QVariantList { row }); };
    constexpr int kTries = 3;
    for (int attempt = 0; attempt < kTries && !picked(); ++attempt)
        openAndClickRow(list, row);
    return picked() && !list->view()->isVisible() && list->currentText() == entry;
}

// Records about the given seconds of a screen area (or of system sound alone) with the current
// output format into path; false when the recording did not start or not reach that length.
inline bool recordFor(const QString &path, double seconds, bool audioOnly)
{
    QProjectSetting *project = CSettingHolder::instance()->projectSetting();
    project->mouse.bShow = false;
    project->record.posRec = QPoint(100, 100);
    project->record.szRec = QSize(320, 240);
    project->record.bSystemAudio = audioOnly;
    project->record.bMicAudio = false;
    QString screenName;
    QRect screen;
    locateScreenAt(QPoint(0, 0), screenName, screen);
    setCurrentRecordScreenName(screenName);
    setCurrentRecordScreenRect(screen.left(), screen.top(), screen.right(), screen.bottom());
    QRecordObject recorder;
    recorder.setRecordMode(audioOnly ? RecordModeAudio : RecordModeScreen);
    if (!recorder.startRecord(path, 100, !audioOnly))
        return false;
    QElapsedTimer clock;
    clock.start();
    while (double(nxc_recorder_get_time(recorder.recorder())) / 1e6 < seconds && clock.elapsed() < 20000)
        QTest::qWait(20);
    const bool reached = double(nxc_recorder_get_time(recorder.recorder())) / 1e6 >= seconds;
    recorder.stopRecord();
    return reached;
}

} // namespace formatdesktop
