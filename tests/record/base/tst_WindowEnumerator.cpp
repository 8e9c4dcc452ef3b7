// The recordable windows of a desktop with a window manager, compared with what xdotool,
// xprop and xwininfo report for two windows of another process; filters, rectangles,
// thumbnails and this process's own windows.
#include "WindowTestSupport.h"
#include "platform/X11Windows.h"
#include "record/base/QWindowEnumerator.h"
#include "record/base/QWndInfo.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <memory>

using namespace windowtest;

namespace {

const QString kAlpha = QStringLiteral("Vidorra Test Alpha");
const QString kBeta = QStringLiteral("Vidorra Test Beta");

// Owns the enumerated entries and deletes them with itself, so a pointer from find() is valid only
// as long as the list lives. It is handed around by unique_ptr because a copy would delete the
// same entries twice.
struct WindowList {
    QList<QWndInfo *> items;
    ~WindowList() { qDeleteAll(items); }
    QStringList titles() const
    {
        QStringList result;
        for (const QWndInfo *w : items)
            result.append(w->title());
        return result;
    }
    // Returns the first entry with this title, or null when there is none.
    const QWndInfo *find(const QString &title) const
    {
        for (const QWndInfo *w : items) {
            if (w->title() == title)
                return w;
        }
        return nullptr;
    }
};

// Each call takes a new snapshot of the desktop, which is what lets the polling checks below see
// changes. The enumerator is gone on return; the entries belong to the list.
std::unique_ptr<WindowList> enumerate(int flags = QWindowEnumerator::kDefaultFilter)
{
    QWindowEnumerator enumerator;
    enumerator.setFilterFlags(flags);
    auto list = std::make_unique<WindowList>();
    list->items = enumerator.enumerate();
    return list;
}

} // namespace

// The tests share two windows of one helper process, started in initTestCase() and stopped in
// cleanupTestCase(). A test that changes the state of one of them affects those after it, so
// minimisedWindowsKeptByDefault() activates Beta again before it ends.
class TestWindowEnumerator : public QObject {
    Q_OBJECT
private:
    QProcess m_helper;
    WId m_alpha = 0;
    WId m_beta = 0;

private slots:
    void initTestCase()
    {
        SKIP_WITHOUT_DISPLAY();
        QVERIFY(x11HasWindowManager());
        // Each argument is a title followed by x, y, width and height. Alpha spans x from 100 and
        // is 400 wide while Beta starts at 600, so the two client areas do not overlap.
        QVERIFY(startHelper(m_helper, { kAlpha + ":100,120,400,300", kBeta + ":600,200,500,350" }));
        // The helper's windows reach the window manager's list some time after the process starts,
        // hence the polling. The ids are read only once both titles are present.
        QTRY_VERIFY_WITH_TIMEOUT(enumerate()->titles().contains(kAlpha) && enumerate()->titles().contains(kBeta),
            testsupport::kDesktopAnswerMs);
        auto list = enumerate();
        m_alpha = list->find(kAlpha)->window();
        m_beta = list->find(kBeta)->window();
        // xprop prints "=" only when the property has a value. The window manager sets the frame
        // extents, and the rectangle tests depend on the frame being in place.
        QTRY_VERIFY_WITH_TIMEOUT(
            testsupport::runTool("xprop", { "-id", QString::number(m_beta), "_NET_FRAME_EXTENTS" }).contains("="),
            testsupport::kDesktopAnswerMs);
    }
    void cleanupTestCase() { stopHelper(m_helper); }

    void titlesAreThoseXdotoolSees()
    {
        QSet<QString> expected;
        // Sets ignore order and repeated titles; the stacking order has its own test. Untitled
        // windows are dropped from the enumerated side below.
        for (const QString &title : xdotoolVisibleWindows())
            expected.insert(title);
        QSet<QString> listed;
        auto list = enumerate();
        for (const QWndInfo *w : list->items) {
            if (!w->title().isEmpty())
                listed.insert(w->title());
        }
        QVERIFY(expected.contains(kAlpha) && expected.contains(kBeta));
        QCOMPARE(listed, expected);
    }

    void describesTheHelperWindows()
    {
        auto list = enumerate();
        const QWndInfo *alpha = list->find(kAlpha);
        QVERIFY(alpha);
        QCOMPARE(alpha->processId(), quint32(m_helper.processId()));
        QCOMPARE(alpha->processName(), QStringLiteral("window_helper"));
        QVERIFY(!alpha->className().isEmpty());
        QCOMPARE(alpha->showState(), int(QWndInfo::ShowNormal));
        X11WindowInfo info;
        QVERIFY(x11ReadWindow(alpha->window(), &info));
        // The client area has exactly the size asked of the helper, without the title bar.
        QCOMPARE(info.clientRect.size(), QSize(400, 300));
    }

    void orderIsTheStackingOrderTopmostFirst()
    {
        // Raising both windows in turn forces the order to change at least once, whichever was on
        // top before.
        for (WId raised : { m_alpha, m_beta }) {
            testsupport::runTool("xdotool", { "windowactivate", "--sync", QString::number(raised) });
            QList<WId> stacking = xpropWindowList({ "-root", "_NET_CLIENT_LIST_STACKING" });
            // The window manager's stacking list runs from bottom to top, the enumerator's from
            // top to bottom.
            std::reverse(stacking.begin(), stacking.end());
            auto list = enumerate();
            QList<WId> listed;
            for (const QWndInfo *w : list->items)
                listed.append(w->window());
            // Windows the enumerator filters out, such as panels, are removed from the expected
            // list, so this compares order and not completeness.
            QList<WId> expected;
            for (WId w : stacking) {
                if (listed.contains(w))
                    expected.append(w);
            }
            QCOMPARE(listed, expected);
            QCOMPARE(listed.first(), raised);
        }
    }

    void captureRectKeepsTheTitleBar()
    {
        auto list = enumerate();
        for (const QString &title : { kAlpha, kBeta }) {
            const QWndInfo *w = list->find(title);
            QVERIFY(w);
            const QRect expected = xtoolsCaptureRect(w->window());
            QCOMPARE(w->rect(), expected);
            X11WindowInfo info;
            QVERIFY(x11ReadWindow(w->window(), &info));
            // The title bar stays above the client area.
            QCOMPARE(w->rect().bottom(), info.clientRect.bottom());
            QVERIFY(w->rect().top() < info.clientRect.top());
        }
    }

    void windowsIntersectingARectangle()
    {
        QWindowEnumerator enumerator;
        auto list = enumerate();
        const QRect alpha = list->find(kAlpha)->rect();
        // A 2 x 2 probe at Alpha's centre lies near x = 300, well to the left of Beta.
        const QList<WId> over = enumerator.windowsIntersecting(QRect(alpha.center(), QSize(2, 2)));
        QVERIFY(over.contains(m_alpha));
        QVERIFY(!over.contains(m_beta));
    }

    void thumbnailShowsTheWindowOverAWidget()
    {
        QWidget picker;
        picker.resize(300, 300);
        auto list = enumerate();
        // find() returns a const entry, but thumbnails change it. titles() has one element per
        // entry in the same order, so its index also fits items.
        QWndInfo *alpha = list->items.at(list->titles().indexOf(kAlpha));
        QVERIFY(!alpha->updateThumbnail(0, 0, 200, 200));
        QVERIFY(alpha->registerThumbnail(&picker));
        // A second registration is refused while the first one stands; updates work only between
        // registering and unregistering.
        QVERIFY(!alpha->registerThumbnail(&picker));
        // The thumbnail's source is the client area, although rect() includes the title bar.
        QCOMPARE(alpha->thumbnailSourceSize(), QSize(400, 300));
        // The scale is the smaller of 200/400 and 200/300, so 0.5 gives 200 x 150, and the 50
        // spare rows are split into 25 above and 25 below.
        QVERIFY(alpha->updateThumbnail(0, 0, 200, 200));
        // 400 x 300 fitted into 200 x 200: full width, centred vertically.
        QCOMPARE(alpha->thumbnailView()->geometry(), QRect(0, 25, 200, 150));
        QCOMPARE(alpha->thumbnailView()->pixmap(Qt::ReturnByValue).size(), QSize(200, 150));
        alpha->unregisterThumbnail();
        QVERIFY(!alpha->thumbnailView());
        QVERIFY(!alpha->updateThumbnail(0, 0, 200, 200));
    }

    void copiesKeepIdentityButNoThumbnail()
    {
        // Declared before the list, so the entries, one of them still registered, are destroyed
        // before the widget.
        QWidget picker;
        auto list = enumerate();
        QWndInfo *alpha = list->items.at(list->titles().indexOf(kAlpha));
        QVERIFY(alpha->registerThumbnail(&picker));
        const QWndInfo copy(*alpha);
        QCOMPARE(copy.window(), alpha->window());
        QCOMPARE(copy.title(), alpha->title());
        QCOMPARE(copy.rect(), alpha->rect());
        QCOMPARE(copy.processName(), alpha->processName());
        QVERIFY(!copy.isThumbnailRegistered());
        QWndInfo assigned;
        // assign() has to follow the same rule as the copy constructor: identity is taken over,
        // the registration is not.
        assigned.assign(*alpha);
        QCOMPARE(assigned.window(), alpha->window());
        QVERIFY(!assigned.isThumbnailRegistered());
    }

    void ownWindowsAreLeftOutButFoundOnRequest()
    {
        QWidget own;
        own.setWindowTitle(QStringLiteral("Vidorra Test Own"));
        own.setGeometry(700, 650, 300, 200);
        own.show();
        QVERIFY(QTest::qWaitForWindowExposed(&own, testsupport::kDesktopAnswerMs));
        QWindowEnumerator enumerator;
        // An exposed window may not be in the enumerator's list yet, so this polls until it
        // appears.
        QTRY_VERIFY(
            !enumerator.ownWindowsIntersecting(QRect(0, 0, 1920, 1080), QWindowEnumerator::SkipOwnProcess).isEmpty());
        const QList<WId> mine
            = enumerator.ownWindowsIntersecting(QRect(0, 0, 1920, 1080), QWindowEnumerator::SkipOwnProcess);
        QCOMPARE(mine, QList<WId> { own.winId() });
        // The call supplements an enumeration made with the same flags. With 0 the own windows are
        // already enumerated, as the last check shows, so it returns nothing that would be listed
        // twice.
        QVERIFY(enumerator.ownWindowsIntersecting(QRect(0, 0, 1920, 1080), 0).isEmpty());
        QVERIFY(!enumerate()->titles().contains(own.windowTitle()));
        QVERIFY(enumerate(0)->titles().contains(own.windowTitle()));
    }

    void minimisedWindowsKeptByDefault()
    {
        testsupport::runTool("xdotool", { "windowminimize", "--sync", QString::number(m_beta) });
        QTRY_COMPARE(
            enumerate()->find(kBeta) ? enumerate()->find(kBeta)->showState() : 0, int(QWndInfo::ShowMinimized));
        // The default filter keeps Beta while minimised; only the added flag removes it.
        QVERIFY(!enumerate(QWindowEnumerator::kDefaultFilter | QWindowEnumerator::SkipMinimized)->find(kBeta));
        testsupport::runTool("xdotool", { "windowactivate", "--sync", QString::number(m_beta) });
    }

    void filtersLeaveOutToolClickThroughAndTinyWindows()
    {
        QProcess special;
        // The last part of each argument picks the kind of window. Thin and Tiny are both 5 wide,
        // but Thin is 200 high.
        QVERIFY(startHelper(special,
            { "Vidorra Tool:50,600,200,100:tool", "Vidorra Through:300,600,200,100:through",
                "Vidorra Tiny:600,600,5,5:bare", "Vidorra Thin:700,600,5,200:bare" }));
        QTRY_VERIFY_WITH_TIMEOUT(
            enumerate(0)->titles().contains(QStringLiteral("Vidorra Thin")), testsupport::kDesktopAnswerMs);
        // Both lists are taken while the helper still runs, since its windows vanish with it.
        const QStringList byDefault = enumerate()->titles();
        const QStringList unfiltered = enumerate(0)->titles();
        stopHelper(special);
        QVERIFY(byDefault.contains(QStringLiteral("Vidorra Thin")));
        QVERIFY(!byDefault.contains(QStringLiteral("Vidorra Tool")));
        QVERIFY(!byDefault.contains(QStringLiteral("Vidorra Through")));
        QVERIFY(!byDefault.contains(QStringLiteral("Vidorra Tiny")));
        QVERIFY(unfiltered.contains(QStringLiteral("Vidorra Tool")));
        QVERIFY(unfiltered.contains(QStringLiteral("Vidorra Through")));
        // Tiny is missing even with no flags, so the size limit is not optional. Thin passes, so
        // one small dimension is not enough to drop a window.
        QVERIFY(!unfiltered.contains(QStringLiteral("Vidorra Tiny")));
    }

    void vanishedWindowIsReportedGone()
    {
        QProcess brief;
        QVERIFY(startHelper(brief, { "Vidorra Brief:100,700,200,100" }));
        QTRY_VERIFY_WITH_TIMEOUT(enumerate()->find(QStringLiteral("Vidorra Brief")), testsupport::kDesktopAnswerMs);
        auto list = enumerate();
        QWndInfo *info = list->items.at(list->titles().indexOf(QStringLiteral("Vidorra Brief")));
        stopHelper(brief);
        // The entry outlives its window and keeps the old id. The X server may remove the window
        // slightly after the helper stops, so the first failed read is awaited; from then on,
        // refilling and registering must fail too.
        QTRY_VERIFY(!info->readRect());
        QVERIFY(!info->fillFromWindow(info->window()));
        QWidget picker;
        QVERIFY(!info->registerThumbnail(&picker));
    }
};

int main(int argc, char *argv[])
{
    if (!testsupport::hasDisplay())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The tests create widgets, which need a QApplication and not just a QGuiApplication.
    QApplication app(argc, argv);
    TestWindowEnumerator test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_WindowEnumerator.moc"
