// An empty dialog the main screen keeps beside its hotkeys; it is never shown.
#pragma once

#include <QDialog>

class QAcceptDialog : public QDialog {
    Q_OBJECT
public:
    explicit QAcceptDialog(QWidget *parent = nullptr);
};
