// The dialogs on the screen now, in the order they were shown. The application object keeps the
// list (it sees every show and hide); windows below it in the layers read it from here.
#pragma once

#include <QList>

class QDialog;

QList<QDialog *> &shownDialogs();
