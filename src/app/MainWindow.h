// The program's main window. For now a plain window that hosts the main screen: it switches
// between the panel form and the recording toolbar's strip, quits when closed and tells the main
// screen when it shows, hides or moves. The skinned layers and the tray come later.
#pragma once

#include "config/RecordMode.h"

#include <QMainWindow>
#include <QPoint>

class QMainWgt;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    QSize sizeHint() const override;
    QMainWgt *mainScreen() const { return m_pMainWgt; }

public slots:
    // A message from a second start (its first argument). Receiving it already raised the window.
    void handleMessage(const QString &message);
    void OnSwitchUI(bool recording, Record_Mode mode);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QMainWgt *m_pMainWgt = nullptr;
    QPoint m_savedPos;
    QPoint m_pressPos;
};
