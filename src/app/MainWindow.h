// The program's main window, created once by main: the recorder's window layers with the main
// screen inside.
#pragma once

#include "app/QVDBaseMainWindow.h"

class MainWindow : public QVDBaseMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
};
