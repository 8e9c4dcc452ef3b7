// The main screen's area panel driven as a user drives it, for the test programs that link the
// main screen.
#pragma once

#include "common/DesktopDriver.h"
#include "mainscreen/SelectRecordAreaWgt.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/QLVMenu.h"

#include <QAction>
#include <QtTest>

namespace desktop {

// Picks "Select area to record" in the panel's size menu: a click on the size button, then one on
// the item in the menu it opens. False, with a warning naming the step, when a step fails.
inline bool pickSelectAreaToRecord(SelectRecordAreaWgt *panel)
{
    QLVBaseButton *button = panel->sizeButton();
    if (!waitForShown(button) || !click(centreOnScreen(button))) {
        qWarning("The area panel's size button could not be clicked");
        return false;
    }
    QLVMenu *menu = panel->sizeMenu();
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, testsupport::kDesktopAnswerMs)) {
        qWarning("The size menu did not open");
        return false;
    }
    QAction *select = nullptr;
    for (QAction *action : menu->actions())
        if (action->text() == QLatin1String("Select area to record"))
            select = action;
    if (!select) {
        qWarning("The size menu has no \"Select area to record\"");
        return false;
    }
    return click(menu->mapToGlobal(menu->actionGeometry(select).center()));
}

} // namespace desktop
