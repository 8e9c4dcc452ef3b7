// The grid view's overlay: a child overlay covers the viewport, a window overlay sits at the
// view's global top-left, wheel turns over the overlay scroll the list, and moving items are
// announced.
#include "common/TestSupport.h"
#include "ui/itemviews/QLVTableView.h"

#include <QScrollBar>
#include <QStandardItemModel>
#include <QWheelEvent>
#include <QtTest>

// Shows a grid view inside a real top-level window and compares the overlay's geometry with the
// view's. Both tests wait until that window is exposed before they compare, so the sizes and
// global positions are those of a shown window. In the child case the wheel event is sent to the
// overlay itself, so the list can scroll only if the view picks the event up from there.
class TestGridOverlay : public QObject {
    Q_OBJECT

private slots:
    void childOverlayCoversTheViewportAndPassesTheWheel()
    {
        QWidget top;
        top.resize(400, 300);
        auto *view = new QLVGridListView(&top);
        view->setGeometry(10, 20, 300, 200);
        QStandardItemModel model;
        // Enough items to overflow a 300 x 200 view; otherwise the scroll bar has no range and the
        // wheel has nothing to move.
        for (int i = 0; i < 200; ++i)
            model.appendRow(new QStandardItem(QStringLiteral("item %1").arg(i)));
        view->setModel(&model);
        view->setOverlayWidget(nullptr);
        QVERIFY(!view->overlayWidget());
        auto *overlay = new QWidget(view->viewport());
        view->setOverlayWidget(overlay);
        top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&top, testsupport::kDesktopAnswerMs));
        QCOMPARE(overlay->geometry(), QRect(QPoint(0, 0), view->viewport()->size()));

        QSignalSpy moved(view, &QLVGridListView::emitItemGeometryChange);
        QScrollBar *bar = view->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        const int before = bar->value();
        QWheelEvent wheel(QPointF(50, 50), QPointF(overlay->mapToGlobal(QPoint(50, 50))), QPoint(), QPoint(0, -120),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QVERIFY(QCoreApplication::sendEvent(overlay, &wheel));
        QVERIFY(wheel.isAccepted());
        QVERIFY(bar->value() > before);
        QVERIFY(moved.count() > 0);

        // The overlay must follow later resizes too, not just take the viewport's size when it is
        // set.
        view->resize(250, 150);
        QCOMPARE(overlay->size(), view->viewport()->size());
    }

    void windowOverlaySitsAtTheViewsGlobalOrigin()
    {
        QWidget top;
        top.setGeometry(100, 100, 400, 300);
        auto *view = new QLVGridListView(&top);
        view->setGeometry(10, 20, 300, 200);
        QWidget overlay(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&top, testsupport::kDesktopAnswerMs));
        view->setOverlayWidget(&overlay);
        // The position comes from the view, the size from its viewport, which is smaller once a
        // frame or scroll bar takes room.
        QCOMPARE(overlay.geometry(), QRect(view->mapToGlobal(QPoint(0, 0)), view->viewport()->size()));
    }
};

QTEST_MAIN(TestGridOverlay)
#include "tst_GridOverlay.moc"
