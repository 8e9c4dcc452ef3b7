// The self-closing message popup on the test desktop: it shows where it is asked with its text in
// black over the light rect.png box, readable as Qt's own tool tips are, closes itself after 1.5 s
// with nobody touching it, and inherits the stay-on-top hint of its parent's window.
#include "app/base/AppPaths.h"
#include "ui/frame/QCustomToolTip.h"

#include "common/BusyLoops.h"
#include "common/DesktopDriver.h"
#include "common/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QToolTip>
#include <QtTest>

namespace {

// What the popup looked like while it ran modally, read from inside its event loop.
struct SeenTip {
    QPointer<QCustomToolTip> tip;
    bool shown = false;
    QSize size;
    QPoint labelPos;
    QSize labelSize;
    QSize labelSizeHint;
    QString text;
    QPoint xPos;
    bool staysOnTop = false;
    QColor textPixel;
    QColor boxPixel;
    qint64 shownAtMs = -1;
};

// Polls for the modal popup, then records it once it is painted on the screen.
void watchForTip(SeenTip *seen, QElapsedTimer *clock)
{
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [seen, clock, poll] {
        auto *tip = qobject_cast<QCustomToolTip *>(QApplication::activeModalWidget());
        if (!tip || !tip->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        seen->shownAtMs = clock->elapsed();
        seen->tip = tip;
        seen->shown = desktop::waitForPainted(tip);
        seen->size = tip->size();
        seen->labelPos = tip->label()->pos();
        seen->labelSize = tip->label()->size();
        seen->labelSizeHint = tip->label()->sizeHint();
        seen->text = tip->label()->text();
        seen->xPos = desktop::xGeometry(tip).topLeft();
        seen->staysOnTop = tip->windowFlags() & Qt::WindowStaysOnTopHint;
        // The darkest pixel of the label is its black text; the box's fill shows at its middle left.
        // Where the X server has the popup: Qt may not have heard yet where it went.
        const QImage shot = desktop::grabScreen(QRect(desktop::onScreen(tip, tip->label()->pos()), seen->labelSize));
        int darkest = 256;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (c.value() < darkest) {
                    darkest = c.value();
                    seen->textPixel = c;
                }
            }
        seen->boxPixel = desktop::screenPixel(desktop::onScreen(tip, QPoint(10, tip->height() / 2)));
    });
    poll->start();
}

} // namespace

class TestCustomToolTip : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs the test desktop");
        setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
    }

    void showsTextAtThePlaceAndClosesItselfAfterOneAndAHalfSeconds()
    {
        QWidget parent;
        parent.resize(400, 300);
        parent.show();
        QVERIFY(desktop::waitForShown(&parent));

        SeenTip seen;
        QElapsedTimer clock;
        clock.start();
        watchForTip(&seen, &clock);
        const double waitedBefore = testsupport::ownReadyWaitMs();
        const QPoint where(200, 150);
        const int result = QCustomToolTip::showTip(&parent, where, QStringLiteral("The name is not valid."),
            resourcePath(QStringLiteral("/image/common/rect.png")), 280, 30);
        const qint64 closedAtMs = clock.elapsed();
        // What a busy machine alone kept the GUI thread waiting for a processor meanwhile.
        const double heldBack = testsupport::ownReadyWaitMs() - waitedBefore;

        QCOMPARE(result, 0);
        QVERIFY(seen.shown);
        QCOMPARE(seen.size, QSize(340, 53));
        QCOMPARE(seen.labelPos, QPoint(20, 25));
        QCOMPARE(seen.labelSize, QSize(280, 30));
        QCOMPARE(seen.text, QStringLiteral("The name is not valid."));
        QCOMPARE(seen.xPos, where);
        QVERIFY(!seen.staysOnTop);
        // Black text over the light fill of rect.png, as readable as a tool tip of Qt's own.
        QVERIFY2(seen.textPixel.value() < 0x31, qPrintable(seen.textPixel.name()));
        const double contrast = testsupport::contrastRatio(seen.textPixel, seen.boxPixel);
        QVERIFY2(contrast >= 7.0,
            qPrintable(QStringLiteral("%1 on %2: %3").arg(seen.textPixel.name(), seen.boxPixel.name()).arg(contrast)));
        const QPalette tips = QToolTip::palette();
        const double qtContrast
            = testsupport::contrastRatio(tips.color(QPalette::ToolTipText), tips.color(QPalette::ToolTipBase));
        QVERIFY2(contrast >= qtContrast * 0.8, qPrintable(QString::number(qtContrast)));
        // Nobody touched it: it closed on its own timer, not before 1.5 s and not much later than
        // a busy machine made it.
        const qint64 shownForMs = closedAtMs - seen.shownAtMs;
        QVERIFY2(closedAtMs >= QCustomToolTip::kShowMs, qPrintable(QString::number(closedAtMs)));
        QVERIFY2(shownForMs < QCustomToolTip::kShowMs + 1500 + heldBack,
            qPrintable(QStringLiteral("%1 ms, %2 ms waiting for a processor").arg(shownForMs).arg(heldBack)));
        QVERIFY(seen.tip.isNull()); // made and destroyed inside showTip
    }

    void keepsTheLabelsOwnSizeWithoutWidthAndHeightAndStaysOnTopWithItsParent()
    {
        QWidget parent(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
        parent.resize(300, 200);
        parent.show();
        QVERIFY(desktop::waitForShown(&parent));

        SeenTip seen;
        QElapsedTimer clock;
        clock.start();
        watchForTip(&seen, &clock);
        QCOMPARE(QCustomToolTip::showTip(&parent, QPoint(50, 60), QStringLiteral("Short"),
                     resourcePath(QStringLiteral("/image/common/rect.png")), 0, 30),
            0);
        QVERIFY(seen.shown);
        QVERIFY(seen.staysOnTop);
        // Shown without a size, the label keeps the size Qt gave it for its text.
        QCOMPARE(seen.labelSize, seen.labelSizeHint);
        QCOMPARE(seen.text, QStringLiteral("Short"));
    }

    // A text longer than the width asked for is shown whole: the label and the box grow with it.
    void longTextWidensTheLabelAndTheBox()
    {
        QWidget parent;
        parent.resize(400, 300);
        parent.show();
        QVERIFY(desktop::waitForShown(&parent));
        SeenTip seen;
        QElapsedTimer clock;
        clock.start();
        watchForTip(&seen, &clock);
        const QString text = QStringLiteral("Edit failed. The file may be opened in other application.");
        QCOMPARE(QCustomToolTip::showTip(
                     &parent, QPoint(30, 40), text, resourcePath(QStringLiteral("/image/common/rect.png")), 280, 30),
            0);
        QVERIFY(seen.shown);
        QCOMPARE(seen.text, text);
        QVERIFY2(seen.labelSize.width() >= seen.labelSizeHint.width(),
            qPrintable(QStringLiteral("%1 < %2").arg(seen.labelSize.width()).arg(seen.labelSizeHint.width())));
        QVERIFY(seen.labelSize.width() > 280);
        // The box keeps its margin right of the label.
        QCOMPARE(seen.size.width(), seen.labelPos.x() + seen.labelSize.width() + 20);
    }
};

QTEST_MAIN(TestCustomToolTip)
#include "tst_CustomToolTip.moc"
