// The preferences page base: where it puts its title and "Reset" button, and the operations a
// page fills in.
#include "app/base/AppPaths.h"
#include "common/TestSupport.h"
#include "ui/frame/QBaseSettingWgt.h"
#include "ui/style/QLVBaseButton.h"

#include <QLabel>
#include <QPointer>
#include <QtTest>

namespace {

// A page with a fixed title and with counters that show whether a call made through the base
// reached the override.
class Page : public QBaseSettingWgt {
public:
    int applied = 0;
    int reset = 0;
    QString pageTitle() const override { return QStringLiteral("Video"); }
    void apply() override { ++applied; }
    void ResetDefault() override { ++reset; }
};

} // namespace

class tst_BaseSettingPage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR)); }

    void titleAndResetPlaces()
    {
        Page page;
        page.resize(600, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page, testsupport::kDesktopAnswerMs));
        // Called on the finished object: a virtual call in the base constructor would not reach
        // Page's pageTitle().
        page.retranslateUi();
        QCOMPARE(page.titleLabel()->text(), QString("Video"));
        QCOMPARE(page.titleLabel()->pos(), QPoint(30, 30));
        const QRect reset = page.resetButton()->geometry();
        // QRect::right() is the last pixel inside, x + width - 1, hence the extra 1: 600 - 1 - 559
        // = 40.
        QCOMPARE(page.width() - 1 - reset.right(), 40);
        QCOMPARE(page.height() - 1 - reset.bottom(), 12);
        QCOMPARE(page.resetButton()->text(), QString("Reset"));
        page.resize(500, 300);
        // The same gaps hold after a resize: 500 - 1 - 40 = 459 and 300 - 1 - 12 = 287.
        QCOMPARE(page.resetButton()->geometry().bottomRight(), QPoint(500 - 41, 300 - 13));
    }

    void dialogOperations()
    {
        Page page;
        QBaseSettingWgt &base = page;
        base.apply();
        base.cancel(); // nothing to undo on a page that does not override it
        QCOMPARE(page.applied, 1);
        // Page has no Q_OBJECT, so the name is looked up in the base's meta-object and the virtual
        // call then lands in Page.
        QVERIFY(QMetaObject::invokeMethod(&page, "ResetDefault"));
        QCOMPARE(page.reset, 1);
        QBaseSettingWgt plain;
        QVERIFY(plain.pageTitle().isEmpty());
    }

    void listItemsAreDeleted()
    {
        QList<QObject *> items { new QObject, new QObject };
        // A QPointer turns null when its object is deleted, which tells real deletion from a list
        // that was merely emptied.
        QPointer<QObject> first = items.first();
        deleteListItems(items);
        QVERIFY(items.isEmpty());
        QVERIFY(first.isNull());
    }
};

QTEST_MAIN(tst_BaseSettingPage)
#include "tst_BaseSettingPage.moc"
