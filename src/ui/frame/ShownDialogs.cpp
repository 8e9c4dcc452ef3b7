/*
 * Holds the one list of dialog pointers that all callers share by reference, so a change by one is
 * seen by the others.
 */
#include "ui/frame/ShownDialogs.h"

QList<QDialog *> &shownDialogs()
{
    static QList<QDialog *> dialogs;
    return dialogs;
}
