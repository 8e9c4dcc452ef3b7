/*
 * Gives the dialog its object name, its starting size and title.
 */
#include "ui/frame/QAcceptDialog.h"

QAcceptDialog::QAcceptDialog(QWidget *parent)
    : QDialog(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QAcceptDialog"));
    resize(400, 300);
    setWindowTitle(tr("Dialog"));
}
