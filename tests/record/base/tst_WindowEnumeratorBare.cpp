// Without a window manager the windows are the root window's children: a private Xvfb with
// two windows of another process, compared with xdotool and the root's stacking order.
#include "WindowTestSupport.h"
#include "platform/X11Windows.h"
#include "record/base/QWindowEnumerator.h"
#include "record/base/QWndInfo.h"

#include <QGuiApplication>

using namespace windowtest;

class TestWindowEnumeratorBare : public QObject {
    Q_OBJECT
private:
    QProcess m_xvfb;
    QProcess m_helper;

private slots:
    void initTestCase()
    {
        if (!testsupport::toolExists("Xvfb") || !testsupport::toolExists("xdotool"))
            QSKIP("needs Xvfb and xdotool");
        // Xvfb picks a free display and writes its number to the given descriptor.
        m_xvfb.start("Xvfb", { "-displayfd", "1", "-screen", "0", "800x600x24", "-nolisten", "tcp" });
        QVERIFY(m_xvfb.waitForStarted());
        QByteArray number;
        while (!number.contains('\n') && m_xvfb.waitForReadyRead(10000))
            number += m_xvfb.readAllStandardOutput();
        QVERIFY(!number.trimmed().isEmpty());
        // Everything below, the X layer and the tools it runs, talks to the private display.
        qputenv("DISPLAY", ":" + number.trimmed());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        m_helper.setProcessEnvironment(env);
        QVERIFY(startHelper(m_helper, { "Bare Alpha:10,20,300,200", "Bare Beta:400,300,250,150" }));
        QVERIFY(!x11HasWindowManager());
    }
    void cleanupTestCase()
    {
        stopHelper(m_helper);
        m_xvfb.terminate();
        m_xvfb.waitForFinished(5000);
    }

    void listsTheRootChildrenTopmostFirst()
    {
        QWindowEnumerator enumerator;
        const QList<QWndInfo *> list = enumerator.enumerate();
        QMap<QString, QRect> rects;
        QList<WId> listed;
        QSet<QString> titles;
        for (const QWndInfo *w : list) {
            rects.insert(w->title(), w->rect());
            listed.append(w->window());
            if (!w->title().isEmpty())
                titles.insert(w->title());
        }
        qDeleteAll(list);

        QSet<QString> expected;
        for (const QString &title : xdotoolVisibleWindows())
            expected.insert(title);
        QCOMPARE(titles, expected);
        QCOMPARE(titles, (QSet<QString> { "Bare Alpha", "Bare Beta" }));
        // Undecorated windows are captured exactly where they were placed.
        QCOMPARE(rects.value("Bare Alpha"), QRect(10, 20, 300, 200));
        QCOMPARE(rects.value("Bare Beta"), QRect(400, 300, 250, 150));

        // xwininfo lists the root's children topmost first.
        const QString tree = QString::fromLatin1(testsupport::runTool("xwininfo", { "-root", "-children" }));
        QList<WId> stacking;
        const QRegularExpression child(QStringLiteral("^\\s+(0x[0-9a-f]+)"), QRegularExpression::MultilineOption);
        QRegularExpressionMatchIterator it = child.globalMatch(tree);
        while (it.hasNext())
            stacking.append(WId(it.next().captured(1).toULongLong(nullptr, 16)));
        QList<WId> expectedOrder;
        for (WId w : stacking) {
            if (listed.contains(w))
                expectedOrder.append(w);
        }
        QCOMPARE(listed, expectedOrder);
    }
};

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    TestWindowEnumeratorBare test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_WindowEnumeratorBare.moc"
