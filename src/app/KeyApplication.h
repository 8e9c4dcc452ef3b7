// The application object: one instance per user and display, the list of dialogs now shown, and
// the native event filter through which global hotkeys arrive.
#pragma once

#include "platform/QtSingleApplication.h"

#include <QAbstractNativeEventFilter>
#include <QList>

class QDialog;

class KeyNativeEventFilter : public QAbstractNativeEventFilter {
public:
    // True when the event was a key press that one of the hotkey items holds.
    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;
};

class KeyApplication : public QtSingleApplication {
    Q_OBJECT
public:
    KeyApplication(int &argc, char **argv);
    ~KeyApplication() override;

    // The socket name of the program's single instance: from the product's name, the user and
    // the display, never from where the program lies, so that a copy of the program's folder
    // elsewhere hands over to the copy that runs. The product's identity is set by then.
    static QString instanceSocketName();

    bool notify(QObject *receiver, QEvent *event) override;
    const QList<QDialog *> &openDialogs() const;

private:
    KeyNativeEventFilter *m_filter;
};
