// The application object: one instance per user, the list of dialogs now shown, and the
// native event filter through which global hotkeys arrive.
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

    bool notify(QObject *receiver, QEvent *event) override;
    const QList<QDialog *> &openDialogs() const;

private:
    KeyNativeEventFilter *m_filter;
};
