// Where the keyboard is: the skinned controls draw themselves from images that have no focused
// look, so a user who walks a window with Tab could not see which control takes the next key.
// While the focus came from the keyboard (Tab, Shift+Tab, a shortcut), a 1 px light outline lies
// along the inner edge of the focused control; focus given by a click shows nothing, and a click
// takes the outline away.
#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

class QLVFocusMark : public QObject {
    Q_OBJECT
public:
    // Light enough to show on the dark panels, edits and lists, and apart from the teal of the
    // emphasised buttons and selected rows.
    static inline const QColor kColor { 200, 200, 200 };

    // Watches the whole program from then on; later calls do nothing.
    static void install();
    // The installed mark; null before install(), so asking never installs one.
    static QLVFocusMark *instance();

    // The control that shows the outline now; null when none does.
    QWidget *markedWidget() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLVFocusMark() = default;

    // A key event is on its way; the mark forgets it once the event loop turns.
    void noteKeys();
    void onFocusIn(QWidget *widget, Qt::FocusReason reason);
    void onFocusOut(QWidget *widget, Qt::FocusReason reason);
    void mark(QWidget *widget);
    void forget();
    // Puts the outline over the control as it lies in its window now, or hides it.
    void place();
    bool carriesTarget(QObject *watched) const;

    QPointer<QWidget> m_target;
    bool m_keysAtWork = false;
    // A child of the target, above its other children; made again for each control marked.
    QPointer<QWidget> m_overlay;
};
