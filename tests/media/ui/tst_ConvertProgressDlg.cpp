// The "Export" window on the test display: its size as the window system has it, the percentage
// text, the places of its controls, and Cancel pressed with xdotool.
#include "app/base/AppPaths.h"
#include "common/DesktopDriver.h"
#include "common/TestSupport.h"
#include "media/ui/QConvertProgressDlg.h"
#include "ui/controls/QLVBaseProgress.h"
#include "ui/style/QLVBaseButton.h"

#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Width and height of the window as xwininfo reports them.
QSize xwininfoSize(WId window)
{
    const QString out = QString::fromUtf8(testsupport::runTool("xwininfo", { "-id", QString::number(window) }));
    const auto width = QRegularExpression("Width: (\\d+)").match(out);
    const auto height = QRegularExpression("Height: (\\d+)").match(out);
    // If either line is missing from the output, the invalid default size is returned and the
    // caller's comparison fails.
    return width.hasMatch() && height.hasMatch() ? QSize(width.captured(1).toInt(), height.captured(1).toInt())
                                                 : QSize();
}

} // namespace

// Each test builds its own dialog, waits until the window system has shown it, and closes it by a
// real mouse click. The first compares the layout with the fixed 438x146 window; both check that a
// click sends emitCancel and hides the dialog.
class tst_ConvertProgressDlg : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        SKIP_WITHOUT_DISPLAY();
        // A skip in initTestCase makes Qt Test leave out all tests of the class.
        if (!testsupport::toolExists("xdotool") || !testsupport::toolExists("xwininfo"))
            QSKIP("needs xdotool and xwininfo");
        setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
    }

    void showsTheExportWindow()
    {
        QConvertProgressDlg dialog;
        dialog.show();
        QVERIFY(desktop::waitForShown(&dialog));
        QVERIFY(desktop::waitForPainted(&dialog));
        QCOMPARE(xwininfoSize(dialog.winId()), QSize(438, 146));
        QCOMPARE(dialog.windowTitle(), QString("Export"));

        auto *percent = dialog.findChild<QLabel *>("m_labPro");
        auto *text = dialog.findChild<QLabel *>("m_lblConvert");
        auto *bar = dialog.findChild<QLVBaseProgress *>("m_bpConvert");
        auto *cancel = dialog.findChild<QLVBaseButton *>("m_btnCancel");
        // findChild goes by object name and gives null when nothing matches, so the pointers are
        // checked before use.
        QVERIFY(percent && text && bar && cancel);
        QCOMPARE(percent->text(), QString("0%"));
        QCOMPARE(text->text(), QString("Exporting file, please wait..."));
        dialog.setProgress(37.9f);
        // The text drops the fraction instead of rounding it, which would give 38%.
        QCOMPARE(percent->text(), QString("37%"));
        // The bar keeps the fraction. The expected value is widened from the float because 37.9
        // written as a double is a slightly different number.
        QCOMPARE(bar->value(), double(37.9f));
        // The bar spans the window less 28 pixels each side; the percentage ends where it ends.
        QCOMPARE(bar->geometry().left(), 28);
        QCOMPARE(bar->width(), 438 - 56);
        // The bar is centred in what is left after 38 pixels above and 8 below: a bar 10 high
        // would sit at (146 - 10 - 46) / 2 + 38 = 83.
        QCOMPARE(bar->y(), (146 - bar->height() - 46) / 2 + 38);
        QCOMPARE(percent->geometry().right(), bar->geometry().right());
        QCOMPARE(percent->y(), text->y());
        QCOMPARE(text->pos(), QPoint(28, 58));
        // QRect::right() is the last column inside the rectangle, hence the extra 1: 438 - 28 - 1
        // = 409.
        QCOMPARE(cancel->geometry().right(), 438 - 28 - 1);
        QCOMPARE(cancel->geometry().bottom(), 146 - 20 - 1);
        QVERIFY(dialog.closeButton());
        QCOMPARE(dialog.closeButton()->pos(), QPoint(438 - dialog.closeButton()->width() - 8, 8));
        desktop::saveScreenshot(desktop::xGeometry(&dialog), desktop::artifactFolder("media") + "/export-dialog.png");

        // The spy has to exist before the click, or the signal could be missed.
        QSignalSpy cancelled(&dialog, &QConvertProgressDlg::emitCancel);
        QVERIFY(desktop::click(desktop::centreOnScreen(cancel)));
        // The click may already have been handled by now; wait() needs a further emission, so the
        // count is looked at first.
        QVERIFY(cancelled.count() == 1 || cancelled.wait(testsupport::kDesktopAnswerMs));
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), testsupport::kDesktopAnswerMs);
    }

    void titleCloseButtonCancelsToo()
    {
        QConvertProgressDlg dialog;
        dialog.show();
        QVERIFY(desktop::waitForShown(&dialog));
        QSignalSpy cancelled(&dialog, &QConvertProgressDlg::emitCancel);
        QVERIFY(desktop::click(desktop::centreOnScreen(dialog.closeButton())));
        QVERIFY(cancelled.count() == 1 || cancelled.wait(testsupport::kDesktopAnswerMs));
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), testsupport::kDesktopAnswerMs);
    }
};

QTEST_MAIN(tst_ConvertProgressDlg)
#include "tst_ConvertProgressDlg.moc"
