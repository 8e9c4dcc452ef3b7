// The program's main window. For now a plain window; the skinned layers and the main screen
// move into it as they are built.
#pragma once

#include <QMainWindow>

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);

    QSize sizeHint() const override;

public slots:
    // A message from a second start (its first argument). Receiving it already raised the window.
    void handleMessage(const QString &message);
};
