// The toolkit's free functions: word wrapping by real font metrics, the fuzzy comparison,
// nine-patch drawing and rounded paths, folder builders that cannot create their folder, and
// opening the file manager over D-Bus or xdg-open.
#include "app/base/AppPaths.h"
#include "app/base/CAppInfo.h"
#include "ui/WindowHelpers.h"
#include "ui/frame/QLVMessageBox.h"
#include "ui/frame/ToolkitUtilities.h"

#include "common/TestSupport.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>

// Stands in for the desktop's file manager on the session bus; one that refuses answers every
// call with an error, as a service that cannot start its window does.
class FakeFileManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
    bool refuses = false;
public slots:
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        Q_UNUSED(startupId)
        shown += uris;
        if (refuses)
            sendErrorReply(QDBusError::Failed, QStringLiteral("cannot open a window"));
    }
};

namespace {

// The shown message box with that title, if any.
QLVMessageBox *shownBox(const QString &title)
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QLVMessageBox *>(widget); box && box->isVisible() && box->windowTitle() == title)
            return box;
    return nullptr;
}

} // namespace

class TestToolkitUtilities : public QObject {
    Q_OBJECT

    QFont m_font;

    int width(const QString &text) const
    {
        return QFontMetrics(m_font).boundingRect(QRect(), Qt::TextSingleLine, text).width();
    }

private slots:
    void initTestCase()
    {
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"));
        m_font = QFont(QStringLiteral("Tahoma"));
        m_font.setPixelSize(12);
        initAppIdentity();
    }

    void wrapsText_data()
    {
        QTest::addColumn<QString>("text");
        // The width is the width of this reference text, plus a correction in pixels.
        QTest::addColumn<QString>("widthOf");
        QTest::addColumn<int>("extra");
        QTest::addColumn<QString>("wrapped");
        QTest::newRow("empty") << ""
                               << "abcd" << 0 << "";
        QTest::newRow("fits whole") << "abcd efgh"
                                    << "abcd efgh" << 0 << "abcd efgh";
        QTest::newRow("one word per line") << "abcd efgh"
                                           << "abcd" << 0 << "abcd\nefgh";
        QTest::newRow("two then one") << "aa bb cc"
                                      << "aa bb" << 0 << "aa bb\ncc";
        QTest::newRow("word broken inside") << "abcdefghij"
                                            << "abcde" << 0 << "abcde\nfghij";
        QTest::newRow("broken word then next word") << "abcdefghij kl"
                                                    << "abcde" << 0 << "abcde\nfghij\nkl";
        QTest::newRow("narrower than a letter") << "abc"
                                                << "" << 1 << "a\nb\nc";
        QTest::newRow("negative width ends") << ""
                                             << "" << -5 << "";
        QTest::newRow("negative width, letters") << "ab"
                                                 << "" << -5 << "a\nb";
    }
    void wrapsText()
    {
        QFETCH(QString, text);
        QFETCH(QString, widthOf);
        QFETCH(int, extra);
        QFETCH(QString, wrapped);
        const int maxWidth = (widthOf.isEmpty() ? 0 : width(widthOf)) + extra;
        QCOMPARE(wrapText(text, m_font, maxWidth), wrapped);
        // Every line that can fit does fit.
        for (const QString &line : wrapText(text, m_font, maxWidth).split('\n'))
            QVERIFY2(line.size() <= 1 || width(line) <= maxWidth, qPrintable(line));
    }

    void comparesFuzzily_data()
    {
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<bool>("equal");
        QTest::newRow("half a millionth") << 1.0 << 1.0000005 << true;
        QTest::newRow("ten millionths") << 1.0 << 1.00001 << false;
        QTest::newRow("same") << -3.5 << -3.5 << true;
        QTest::newRow("just inside below") << 0.0 << -0.0000009 << true;
        QTest::newRow("a millionth is not equal") << 0.0 << 0.000001 << false;
        QTest::newRow("a millionth below is not equal") << 0.000001 << 0.0 << false;
    }
    void comparesFuzzily()
    {
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(bool, equal);
        QCOMPARE(fuzzyEqual(a, b), equal);
    }

    // A dialog centres over a panel inside a window by the panel's place on the screen, and a
    // child over a sibling keeps working in their parent's coordinates.
    void centresOverChildrenOnTheScreen()
    {
        QWidget window;
        window.setGeometry(100, 200, 600, 400);
        auto *panel = new QWidget(&window);
        panel->setGeometry(50, 40, 300, 200);
        auto *sibling = new QWidget(&window);
        sibling->resize(100, 50);
        QWidget dialog;
        dialog.resize(100, 50);

        centerWidgetOver(&dialog, panel);
        QCOMPARE(dialog.pos(), panel->mapToGlobal(QPoint(100, 75)));
        centerWidgetOver(sibling, panel);
        QCOMPARE(sibling->pos(), QPoint(150, 115));
        centerWidgetOver(&dialog, &window);
        QCOMPARE(dialog.pos(), window.pos() + QPoint(250, 175));
    }

    void capsRoundedRectRadius()
    {
        const QPainterPath path = roundedRectPath(2, 3, 10, 40, 20);
        // Radius 5 (half the shorter side), not 20: the left side runs from (x, y + 5) to (x, y + h - 5).
        QList<QPointF> points;
        for (int i = 0; i < path.elementCount(); ++i)
            points << QPointF(path.elementAt(i));
        QCOMPARE(points.first(), QPointF(7, 3));
        QVERIFY(points.contains(QPointF(2, 8)));
        QVERIFY(points.contains(QPointF(2, 38)));
        QVERIFY(!points.contains(QPointF(2, 23)));
        QCOMPARE(path.boundingRect(), QRectF(2, 3, 10, 40));
    }

    void cropsNinePatchCornersInSmallTargets()
    {
        // Each pixel carries its own coordinates, so the drawn pixels show where they came from.
        QImage source(90, 90, QImage::Format_RGB32);
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 90; ++x)
                source.setPixel(x, y, qRgb(x, y, 0));
        QImage target(30, 30, QImage::Format_RGB32);
        target.fill(Qt::black);
        {
            QPainter painter(&target);
            drawImageNinePatch(&painter, target.rect(), source, true);
            QVERIFY(painter.testRenderHint(QPainter::SmoothPixmapTransform));
        }
        // Corners are a third of the target (10), cut unscaled from the image's corners.
        QCOMPARE(QColor(target.pixel(5, 5)), QColor(5, 5, 0));
        QCOMPARE(QColor(target.pixel(25, 3)), QColor(85, 3, 0));
        QCOMPARE(QColor(target.pixel(2, 27)), QColor(2, 87, 0));
        QCOMPARE(QColor(target.pixel(29, 29)), QColor(89, 89, 0));
        // Without the nine-patch flag the whole image is stretched: the centre comes from the centre.
        QPainter painter(&target);
        drawImageNinePatch(&painter, target.rect(), source, false);
        painter.end();
        QVERIFY(qAbs(qRed(target.pixel(15, 15)) - 46) <= 2);
    }

    void foldersFallBackWhenTheyCannotBeMade()
    {
        const QString home = qEnvironmentVariable("VIDORRA_TEST_HOME");
        const QString data = home + "/.local/share";
        QDir().mkpath(data);
        QFile blocker(data + "/blocked");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // A regular file where a folder must go: the base folder comes back.
        QCOMPARE(appDataPath("blocked/sub"), data);
        QCOMPARE(commonAppDataPath("blocked", "log"), data + "/blocked/log");

        setFolderName("Override");
        QCOMPARE(appDataPath(), data + "/Override");
        QCOMPARE(appDataPath("Named"), data + "/Named");
        setFolderName(QString());
        QCOMPARE(appDataPath(), data + "/Lumivane Vidorra");
    }

    void opensFolderWithXdgOpenWithoutFileManager()
    {
        QTemporaryDir dir;
        // A folder name a shell would mangle: blanks, a quote, a dollar sign.
        const QString folder = dir.path() + "/it's a $HOME folder";
        QVERIFY(QDir().mkpath(folder));
        QFile file(folder + "/REC_1.mp4");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QString record = dir.path() + "/opened.txt";
        QFile script(dir.path() + "/xdg-open");
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s|' \"$@\" > \"" + record.toUtf8() + ".part\" && mv \"" + record.toUtf8()
            + ".part\" \"" + record.toUtf8() + "\"\n");
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner);
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", dir.path().toUtf8() + ":" + oldPath);
        if (QDBusConnection::sessionBus().isConnected())
            QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered("org.freedesktop.FileManager1"));

        QVERIFY(showFileInExplorer((folder + "/REC_1.mp4").toUtf8()));
        QTRY_VERIFY(QFile::exists(record));
        QFile out(record);
        QVERIFY(out.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(out.readAll()), folder + "|");
        qputenv("PATH", oldPath);

        QVERIFY(!showFileInExplorer(QByteArray("/no/such/file.mp4")));
    }

    // No file manager answers: xdg-open finds nothing to open the folder with, alone or after the
    // service refused. The user is told where the file is.
    void saysWhereTheFileIsWhenNoFileManagerAnswers()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/REC 2.mp4";
        QVERIFY(testsupport::writeFile(path, "x"));
        QFile script(dir.path() + "/xdg-open");
        QVERIFY(script.open(QIODevice::WriteOnly));
        // What xdg-open does on a desktop without any file manager: status 3, no tool found.
        script.write("#!/bin/sh\necho 'xdg-open: no method available for opening' >&2\nexit 3\n");
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner);
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", dir.path().toUtf8() + ":" + oldPath);

        FakeFileManager manager;
        manager.refuses = true;
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "refusing-file-manager");
        for (bool withService : { false, true }) {
            if (withService) {
                if (!bus.isConnected())
                    break;
                QVERIFY(bus.registerObject("/org/freedesktop/FileManager1", &manager, QDBusConnection::ExportAllSlots));
                QVERIFY(bus.registerService("org.freedesktop.FileManager1"));
            }
            QVERIFY(showFileInExplorer(path.toUtf8()));
            QTRY_VERIFY_WITH_TIMEOUT(shownBox("No File Manager"), 10000);
            QLVMessageBox *box = shownBox("No File Manager");
            QVERIFY2(box->text().contains(path), qPrintable(box->text()));
            box->close();
            QTRY_VERIFY(!shownBox("No File Manager"));
        }
        if (bus.isConnected()) {
            QCOMPARE(manager.shown, QStringList(QUrl::fromLocalFile(path).toString()));
            bus.unregisterService("org.freedesktop.FileManager1");
        }
        QDBusConnection::disconnectFromBus("refusing-file-manager");
        qputenv("PATH", oldPath);
    }

    void showsFileThroughTheFileManagerService()
    {
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-file-manager");
        if (!bus.isConnected())
            QSKIP("no session bus");
        FakeFileManager manager;
        QVERIFY(bus.registerObject("/org/freedesktop/FileManager1", &manager, QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService("org.freedesktop.FileManager1"));
        QTemporaryDir dir;
        const QString path = dir.path() + "/a b.png";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        QVERIFY(showFileInExplorer(dir.path().toUtf8() + "//a b.png"));
        QTRY_COMPARE(manager.shown, QStringList(QUrl::fromLocalFile(path).toString()));
        bus.unregisterService("org.freedesktop.FileManager1");
        QDBusConnection::disconnectFromBus("fake-file-manager");
    }
};

QTEST_MAIN(TestToolkitUtilities)
#include "tst_ToolkitUtilities.moc"
