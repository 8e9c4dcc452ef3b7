// The library list on the test desktop, driven by xdotool as a user drives it: renaming through
// the menu and the in-place editor (the real suffix kept, refused names shown in the self-closing
// popup, Enter in the editor confirming the name without playing the row), removal with and
// without the files, and the tag dialog writing a title that mutagen reads back (Cancel keeps the
// old one).
#include "app/base/AppPaths.h"
#include "edit/QVideoEditingSettings.h"
#include "library/ui/QAudioID3TagDlg.h"
#include "library/ui/QHistoryListWgtEx.h"
#include "library/ui/QTableViewEx.h"
#include "ui/controls/QLVCheckBox.h"
#include "ui/controls/QLVLineEdit.h"
#include "ui/frame/QAskTipDlg.h"
#include "ui/frame/QCustomToolTip.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/QLVMenu.h"

#include "LibraryFixtures.h"
#include "common/DesktopDriver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <QtTest>
#include <functional>

using namespace libraryfixtures;

namespace {

// Once a modal window of kind T is up, runs act on it (from the event loop of its exec). The poll
// stops before it waits for the window, so the nested wait cannot run it twice, and it gives up
// after 20 s, so it never outlives the test that set it.
template <class T> void whenModal(std::function<void(T *)> act)
{
    auto *poll = new QTimer;
    poll->setInterval(20);
    auto *clock = new QElapsedTimer;
    clock->start();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, clock, act] {
        auto *modal = qobject_cast<T *>(QApplication::activeModalWidget());
        const bool expired = clock->elapsed() > testsupport::kDesktopAnswerMs;
        if (!modal && !expired)
            return;
        poll->stop();
        poll->deleteLater();
        delete clock;
        if (modal && desktop::waitForShown(modal))
            act(modal);
    });
    poll->start();
}

QPoint rowPoint(QHistoryListWgtEx &list, int row, int column = 1)
{
    QTableViewEx *view = list.view();
    const QRect cell = view->visualRect(list.sortModel()->index(row, column));
    return desktop::onScreen(view->viewport(), cell.center());
}

int rowOf(QHistoryListWgtEx &list, const QString &path)
{
    for (int row = 0; row < list.sortModel()->rowCount(); ++row) {
        const QHistoryChunk *chunk
            = QHistoryModelEx::chunkOf(list.sortModel()->mapToSource(list.sortModel()->index(row, 0)));
        if (chunk && chunk->filePath() == path)
            return row;
    }
    return -1;
}

QAction *menuAction(QHistoryListWgtEx &list, const QString &text)
{
    for (QAction *action : list.menu()->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// How long the list is given to answer a click or a key: it answers at once, but a busy machine
// may hold the program and the window manager for seconds.
constexpr int kAnswerMs = 30000;

// Right-click on the row, then a click on the menu entry; true once the entry has acted.
bool chooseFromMenu(QHistoryListWgtEx &list, int row, const QString &text)
{
    if (!desktop::click(rowPoint(list, row), 1) || !desktop::click(rowPoint(list, row), 3))
        return false;
    QLVMenu *menu = list.menu();
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, kAnswerMs) || !desktop::waitForShown(menu, kAnswerMs))
        return false;
    QAction *action = menuAction(list, text);
    if (!action)
        return false;
    QSignalSpy chosen(action, &QAction::triggered);
    return desktop::click(menu->mapToGlobal(menu->actionGeometry(action).center()))
        && QTest::qWaitFor([&] { return chosen.count() == 1; }, kAnswerMs);
}

// The row's in-place editor that a rename opens, once it holds the keyboard (keys typed then go
// into it).
QLineEdit *openEditor(QHistoryListWgtEx &list)
{
    QLineEdit *editor = nullptr;
    const bool opened = QTest::qWaitFor(
        [&] {
            editor = nullptr;
            for (QLineEdit *child : list.view()->viewport()->findChildren<QLineEdit *>())
                if (child->isVisible())
                    editor = child;
            return editor && editor->hasFocus();
        },
        kAnswerMs);
    return opened ? editor : nullptr;
}

QLVBaseButton *buttonNamed(QWidget *box, const QString &text)
{
    for (QLVBaseButton *button : box->findChildren<QLVBaseButton *>())
        if (button->text() == text && button->isVisible())
            return button;
    return nullptr;
}

} // namespace

class TestHistoryListOnScreen : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_media;

    QString media(const QString &name) const { return m_media.filePath(name); }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs the test desktop");
        setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
    }

    void init() { QFile::remove(QHistoryListWgtEx::libraryFilePath()); }

    void renamesInPlaceKeepingTheRealSuffix()
    {
        const QString clip = media("clip.final.mp4");
        const QString keep = media("take.v2.final.mp4");
        QVERIFY(makeClip(clip));
        QVERIFY(makeClip(keep));
        const QString library = QHistoryListWgtEx::libraryFilePath();
        QVERIFY(writeLibrary(library, { { clip, "Video", 200 }, { keep, "Video", 100 } }));
        {
            QHistoryListWgtEx list;
            list.resize(420, 400);
            list.show();
            QVERIFY(desktop::waitForPainted(&list));
            // Newest first.
            QCOMPARE(rowOf(list, clip), 0);
            QCOMPARE(rowOf(list, keep), 1);

            // Rename from the menu: the editor shows the name before the last dot; "x" gives x.mp4.
            QVERIFY(chooseFromMenu(list, rowOf(list, clip), "Rename"));
            // The view deletes a closed editor later: the test holds it by a guarded pointer.
            QPointer<QLineEdit> editor = openEditor(list);
            QVERIFY(editor);
            QCOMPARE(editor->text(), QString("clip.final"));
            QVERIFY(desktop::pressKeys("ctrl+a"));
            QVERIFY(desktop::typeText("x"));
            QVERIFY(desktop::pressKeys("Return"));
            QTRY_VERIFY(QFile::exists(media("x.mp4")));
            QVERIFY(!QFile::exists(clip));
            QCOMPARE(list.sortModel()->index(rowOf(list, media("x.mp4")), 1).data().toString(), QString("x.mp4"));

            // Confirming a multi-dot name unchanged renames nothing.
            list.OnChangeName(list.sortModel()->index(rowOf(list, keep), 1));
            editor = openEditor(list);
            QVERIFY(editor);
            QCOMPARE(editor->text(), QString("take.v2.final"));
            QVERIFY(desktop::pressKeys("Return"));
            QTRY_VERIFY(!editor || !editor->isVisible());
            QVERIFY(QFile::exists(keep));

            // A refused name shows the popup, which closes itself, and renames nothing.
            QString shownText;
            double textContrast = 0;
            QElapsedTimer clock;
            whenModal<QCustomToolTip>([&](QCustomToolTip *tip) {
                shownText = tip->label()->text();
                // The words as the screen shows them over the popup's box: they must read.
                if (desktop::waitForPainted(tip))
                    textContrast = testsupport::textContrast(desktop::grabScreen(
                        QRect(desktop::onScreen(tip->label(), QPoint(0, 0)), tip->label()->size())));
            });
            list.OnChangeName(list.sortModel()->index(rowOf(list, keep), 1));
            editor = openEditor(list);
            QVERIFY(editor);
            QVERIFY(desktop::pressKeys("ctrl+a"));
            QVERIFY(desktop::typeText("a/b"));
            clock.start();
            QVERIFY(desktop::pressKeys("Return"));
            QTRY_COMPARE(shownText, QString("Edit failed. The file name contains special characters."));
            QVERIFY2(textContrast >= 7.0, qPrintable(QString::number(textContrast)));
            // It closes on its own after 1.5 s. The test notices the popup only at its next look, so
            // the time is counted from the key that brought it up, which came before it showed.
            QTRY_VERIFY_WITH_TIMEOUT(
                !qobject_cast<QCustomToolTip *>(QApplication::activeModalWidget()), testsupport::kDesktopAnswerMs);
            QVERIFY2(clock.elapsed() >= QCustomToolTip::kShowMs, qPrintable(QString::number(clock.elapsed())));
            QVERIFY(QFile::exists(keep));
            QCOMPARE(QDir(m_media.path()).entryList({ "*.mp4" }, QDir::Files).size(), 2);
        }
        // The library file names the new file after the list is gone.
        QCOMPARE(xpath(library, QString("count(//HISTORY_ITEM[@FilePath='%1'])").arg(media("x.mp4"))), QString("1"));
        QCOMPARE(xpath(library, QString("count(//HISTORY_ITEM[@FilePath='%1'])").arg(clip)), QString("0"));
    }

    void enterConfirmsANameWithoutPlaying_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("renamedTo");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("renamed") << "renamed"
                                 << "Return"
                                 << "renamed.mp4" << QString();
        QTest::newRow("keypad Enter") << "renamed"
                                      << "KP_Enter"
                                      << "renamed.mp4" << QString();
        QTest::newRow("unchanged") << "enter-second"
                                   << "Return"
                                   << "enter-second.mp4" << QString();
        QTest::newRow("special characters") << "a:b"
                                            << "Return"
                                            << "enter-second.mp4"
                                            << "Edit failed. The file name contains special characters.";
        QTest::newRow("duplicated") << "enter-first"
                                    << "Return"
                                    << "enter-second.mp4"
                                    << "Edit failed. The file name is duplicated.";
    }

    // Enter in the name editor confirms the name and nothing more; on the list it plays the row.
    void enterConfirmsANameWithoutPlaying()
    {
        QFETCH(QString, typed);
        QFETCH(QString, key);
        QFETCH(QString, renamedTo);
        QFETCH(QString, refusal);
        QTemporaryDir folder;
        const QString first = folder.filePath("enter-first.mp4");
        const QString second = folder.filePath("enter-second.mp4");
        QVERIFY(makeClip(first));
        QVERIFY(makeClip(second));
        QVERIFY(
            writeLibrary(QHistoryListWgtEx::libraryFilePath(), { { first, "Video", 200 }, { second, "Video", 100 } }));
        QHistoryListWgtEx list;
        list.resize(420, 400);
        list.show();
        QVERIFY(desktop::waitForPainted(&list));
        QStringList started;
        connect(
            &list, &QHistoryListWgtEx::emitPlayFile, this, [&started](const QString &path, bool, bool start, qint64) {
                if (start)
                    started.append(path);
            });
        QString shownText;
        if (!refusal.isEmpty())
            whenModal<QCustomToolTip>([&](QCustomToolTip *tip) { shownText = tip->label()->text(); });

        QVERIFY(chooseFromMenu(list, rowOf(list, second), "Rename"));
        QPointer<QLineEdit> editor = openEditor(list);
        QVERIFY(editor);
        QVERIFY(desktop::pressKeys("ctrl+a"));
        QVERIFY(desktop::typeText(typed));
        QVERIFY(desktop::pressKeys(key));
        QTRY_VERIFY(!editor || !editor->isVisible());
        const QString renamed = folder.filePath(renamedTo);
        QTRY_COMPARE(rowOf(list, renamed), 1);
        QVERIFY(QFile::exists(renamed));
        if (!refusal.isEmpty()) {
            QTRY_COMPARE(shownText, refusal);
            QTRY_VERIFY_WITH_TIMEOUT(
                !qobject_cast<QCustomToolTip *>(QApplication::activeModalWidget()), testsupport::kDesktopAnswerMs);
        }
        QCOMPARE(started, QStringList());

        // The list has the keys again: Enter now plays the highlighted row, and only that Enter
        // does (the keys arrive in order, so a play from the first would come before it).
        QTRY_VERIFY(list.view()->hasFocus());
        QVERIFY(desktop::pressKeys(key));
        QTRY_COMPARE(started, QStringList { renamed });
    }

    // Names typed into the row's editor: a name with dots and blanks keeps every part up to the
    // extension on disk, in the entry and in the row (also once the list opens again); a name of
    // only dots, which would hide the file behind a row showing its extension alone, and a name
    // longer than the file system takes (counted in bytes: 126 of "é" are 252) are refused with
    // their reason, the file and its entry unchanged.
    void typedNamesAreKeptWholeOrRefusedWithTheReason_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("refusal");
        const QString onlyDots = QStringLiteral("Edit failed. The file name cannot be only dots.");
        const QString tooLong = QStringLiteral("Edit failed. The file name is too long.");
        const QString e = QStringLiteral("\u00e9");
        QTest::newRow("dots and blanks") << "v1.2 final.cut"
                                         << "v1.2 final.cut.mp4" << QString();
        QTest::newRow("one dot") << "."
                                 << "take.mp4" << onlyDots;
        QTest::newRow("two dots") << ".."
                                  << "take.mp4" << onlyDots;
        QTest::newRow("only dots") << "....."
                                   << "take.mp4" << onlyDots;
        QTest::newRow("a leading dot keeps the rest") << ".x"
                                                      << ".x.mp4" << QString();
        QTest::newRow("251 letters, the longest that fits")
            << QString(251, 'a') << QString(251, 'a') + ".mp4" << QString();
        QTest::newRow("300 letters") << QString(300, 'a') << "take.mp4" << tooLong;
        QTest::newRow("125 of e-acute fit") << e.repeated(125) << e.repeated(125) + ".mp4" << QString();
        QTest::newRow("126 of e-acute") << e.repeated(126) << "take.mp4" << tooLong;
        QTest::newRow("200 of e-acute") << e.repeated(200) << "take.mp4" << tooLong;
    }
    void typedNamesAreKeptWholeOrRefusedWithTheReason()
    {
        QFETCH(QString, typed);
        QFETCH(QString, fileName);
        QFETCH(QString, refusal);
        QTemporaryDir folder;
        const QString take = folder.filePath("take.mp4");
        const QString expected = folder.filePath(fileName);
        // Only the name counts: no media is made.
        QVERIFY(testsupport::writeFile(take, QByteArray(4096, '\0')));
        const QString library = QHistoryListWgtEx::libraryFilePath();
        QVERIFY(writeLibrary(library, { { take, "Video", 100 } }));
        {
            QHistoryListWgtEx list;
            list.resize(420, 400);
            list.show();
            QVERIFY(desktop::waitForPainted(&list));
            QSignalSpy refused(&list, &QHistoryListWgtEx::emitChangeNameFailureToolTip);
            QString shownText;
            if (!refusal.isEmpty())
                whenModal<QCustomToolTip>([&](QCustomToolTip *tip) { shownText = tip->label()->text(); });

            QVERIFY(chooseFromMenu(list, rowOf(list, take), "Rename"));
            QPointer<QLineEdit> editor = openEditor(list);
            QVERIFY(editor);
            QVERIFY(desktop::pressKeys("ctrl+a"));
            // Short names are typed key by key; a long one is put in whole, as a paste does.
            if (typed.size() <= 20)
                QVERIFY(desktop::typeText(typed));
            else
                editor->setText(typed);
            QCOMPARE(editor->text(), typed);
            QVERIFY(desktop::pressKeys("Return"));
            QTRY_VERIFY(!editor || !editor->isVisible());
            if (refusal.isEmpty()) {
                QTRY_COMPARE(rowOf(list, expected), 0);
                QCOMPARE(refused.count(), 0);
            } else {
                QTRY_COMPARE(shownText, refusal);
                QTRY_VERIFY_WITH_TIMEOUT(
                    !qobject_cast<QCustomToolTip *>(QApplication::activeModalWidget()), testsupport::kDesktopAnswerMs);
                QCOMPARE(refused.count(), 1);
            }
            QCOMPARE(list.sortModel()->index(0, 1).data().toString(), fileName);
            QCOMPARE(list.manager()->count(), 1);
            QCOMPARE(list.manager()->chunks().front()->filePath(), expected);
        }
        // The file on disk (hidden ones too), the library file and the row of the list opened again.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList { fileName });
        QCOMPARE(xpath(library, "count(//HISTORY_ITEM)"), QString("1"));
        QCOMPARE(xpath(library, "string(//HISTORY_ITEM/@FilePath)"), expected);
        QHistoryListWgtEx reopened;
        QCOMPARE(reopened.sortModel()->index(0, 1).data().toString(), fileName);
        QCOMPARE(QFileInfo::exists(library + ".rename"), false);
    }

    // The rename of an entry whose file has gone is refused with that reason, and the popup
    // holds the whole sentence: its label as wide as the text, inside the box.
    void renameOfAGoneFileSaysSoInFull()
    {
        QTemporaryDir folder;
        const QString kept = folder.filePath("gone-kept.mp4");
        const QString gone = folder.filePath("gone-renamed.mp4");
        QVERIFY(makeClip(kept));
        QVERIFY(makeClip(gone));
        QVERIFY(writeLibrary(QHistoryListWgtEx::libraryFilePath(), { { kept, "Video", 200 }, { gone, "Video", 100 } }));
        QHistoryListWgtEx list;
        list.resize(420, 400);
        list.show();
        QVERIFY(desktop::waitForPainted(&list));
        QVERIFY(QFile::remove(gone));
        QString shownText;
        int labelWidth = 0;
        int labelRight = 0;
        int boxWidth = 0;
        int textWidth = -1;
        whenModal<QCustomToolTip>([&](QCustomToolTip *tip) {
            QLabel *label = tip->label();
            shownText = label->text();
            labelWidth = label->width();
            labelRight = label->geometry().right();
            boxWidth = tip->width();
            textWidth = label->fontMetrics().horizontalAdvance(shownText);
        });
        list.OnChangeName(list.sortModel()->index(rowOf(list, gone), 1));
        QPointer<QLineEdit> editor = openEditor(list);
        QVERIFY(editor);
        QVERIFY(desktop::pressKeys("ctrl+a"));
        QVERIFY(desktop::typeText("renamed-gone"));
        QVERIFY(desktop::pressKeys("Return"));
        QTRY_COMPARE(shownText, QString("Edit failed. The file has been moved or deleted."));
        QVERIFY2(labelWidth >= textWidth, qPrintable(QString("%1 < %2").arg(labelWidth).arg(textWidth)));
        QVERIFY2(labelRight < boxWidth, qPrintable(QString("%1 >= %2").arg(labelRight).arg(boxWidth)));
        QTRY_VERIFY_WITH_TIMEOUT(
            !qobject_cast<QCustomToolTip *>(QApplication::activeModalWidget()), testsupport::kDesktopAnswerMs);
        QVERIFY(!QFile::exists(folder.filePath("renamed-gone.mp4")));
        QCOMPARE(rowOf(list, gone), 1);
    }

    // A right-click before a row's tip is due opens the menu; the tip never comes over it.
    void rowMenuIsNotCoveredByTheToolTip()
    {
        const QString first = media("tip-first.mp4");
        const QString second = media("tip-second.mp4");
        QVERIFY(makeClip(first));
        QVERIFY(makeClip(second));
        QVERIFY(
            writeLibrary(QHistoryListWgtEx::libraryFilePath(), { { first, "Video", 200 }, { second, "Video", 100 } }));
        QHistoryListWgtEx list;
        list.resize(420, 400);
        list.show();
        QVERIFY(desktop::waitForPainted(&list));
        // Resting on a row brings its tip.
        QVERIFY(desktop::movePointer(rowPoint(list, 1)));
        QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), testsupport::kDesktopAnswerMs);
        // On to the other row, and its menu at once.
        QVERIFY(desktop::movePointer(rowPoint(list, 0)));
        QVERIFY(desktop::clickButton(3));
        QLVMenu *menu = list.menu();
        QTRY_VERIFY(menu->isVisible());
        // Well past the tip's delay (1 s, looked at every 100 ms), the menu is still alone.
        QElapsedTimer open;
        open.start();
        while (open.elapsed() < 2500) {
            QTest::qWait(50);
            QVERIFY2(!QToolTip::isVisible(), qPrintable(QString::number(open.elapsed())));
        }
        QVERIFY(menu->isVisible());
        QVERIFY(desktop::pressKeys("Escape"));
        QTRY_VERIFY(!menu->isVisible());
    }

    void removesEntriesWithOrWithoutTheirFiles()
    {
        const QString kept = media("kept.mp4");
        const QString gone = media("deleted.mp4");
        QVERIFY(makeClip(kept));
        QVERIFY(makeClip(gone));
        const QString library = QHistoryListWgtEx::libraryFilePath();
        QVERIFY(writeLibrary(library, { { kept, "Video", 200 }, { gone, "Video", 100 } }));
        QHistoryListWgtEx list;
        list.resize(420, 400);
        list.show();
        QVERIFY(desktop::waitForPainted(&list));

        // Without the box ticked: the entry goes, the file stays.
        bool answered = false;
        whenModal<QAskTipDlg>(
            [&](QAskTipDlg *box) { answered = desktop::click(desktop::centreOnScreen(buttonNamed(box, "OK"))); });
        QVERIFY(chooseFromMenu(list, rowOf(list, kept), "&Delete"));
        QTRY_VERIFY(answered);
        QTRY_COMPARE(rowOf(list, kept), -1);
        QVERIFY(QFile::exists(kept));
        QCOMPARE(xpath(library, "count(//HISTORY_ITEM)"), QString("1"));

        // Ticked: the file goes too.
        answered = false;
        whenModal<QAskTipDlg>([&](QAskTipDlg *box) {
            QLVCheckBox *check = box->checkBox();
            answered = desktop::click(desktop::centreOnScreen(check))
                && QTest::qWaitFor([check] { return check->isChecked(); }, kAnswerMs)
                && desktop::click(desktop::centreOnScreen(buttonNamed(box, "OK")));
        });
        QVERIFY(chooseFromMenu(list, rowOf(list, gone), "&Delete"));
        QTRY_VERIFY(answered);
        QTRY_VERIFY(!QFile::exists(gone));
        QVERIFY(list.isListEmpty());
        QVERIFY(list.view()->isHidden());
        QCOMPARE(xpath(library, "count(//HISTORY_ITEM)"), QString("0"));
    }

    void tagDialogWritesTheTypedTitleAndCancelKeepsIt()
    {
        const QString song = media("tagged.mp3");
        const QString cover = media("cover.png");
        QVERIFY(makeTone(song));
        QVERIFY(makePicture(cover, "32x32"));
        QVERIFY(tagMp3(song, "Old Title", cover));
        QVERIFY(writeLibrary(QHistoryListWgtEx::libraryFilePath(), { { song, "Audio", 100 } }));
        QHistoryListWgtEx list;
        QVERIFY(list.selectFile(song));
        QVideoEditingSettings *settings = list.currentEditSettings();
        QVERIFY(settings);

        const auto typeTitle = [](QAudioID3TagDlg *dialog, const QString &title, QLVBaseButton *finish) {
            QLVLineEdit *edit = dialog->tagWidget()->titleEdit();
            return desktop::click(desktop::centreOnScreen(edit)) && desktop::pressKeys("ctrl+a")
                && desktop::typeText(title) && desktop::click(desktop::centreOnScreen(finish));
        };
        {
            QAudioID3TagDlg dialog;
            dialog.setEditSettings(settings);
            QCOMPARE(dialog.size(), QSize(474, 383));
            QCOMPARE(dialog.tagWidget()->titleEdit()->text(), QString("Old Title"));
            bool typed = false;
            whenModal<QAudioID3TagDlg>([&](QAudioID3TagDlg *d) { typed = typeTitle(d, "New Title", d->okButton()); });
            QCOMPARE(dialog.exec(), 1);
            QVERIFY(typed);
        }
        list.saveAudioTags();
        QCOMPARE(mp3Title(song), QString("New Title"));
        {
            QAudioID3TagDlg dialog;
            dialog.setEditSettings(settings);
            bool typed = false;
            whenModal<QAudioID3TagDlg>(
                [&](QAudioID3TagDlg *d) { typed = typeTitle(d, "Discarded", d->cancelButton()); });
            QCOMPARE(dialog.exec(), 0);
            QVERIFY(typed);
        }
        VEAudioTagInfo tags;
        settings->getAudioTagInfo(tags);
        QCOMPARE(QString::fromStdString(tags.title), QString("New Title"));
        QCOMPARE(mp3Title(song), QString("New Title"));
    }
};

QTEST_MAIN(TestHistoryListOnScreen)
#include "tst_HistoryListOnScreen.moc"
